// The preset views at GUI scale 2: a paint of the folder tree over 5,000
// folders and of the preset selector over 10,000 rows, a hit test of each,
// and the selector's refresh after the list changed (the message, its new
// layout and its paint); beside them, the paint of as many plain labels as
// the selector shows rows, in the same editor. Targets: a paint within
// 8 ms, a hit test within 0.1 ms, a refresh within one frame (16 ms).
//
// The list is built in memory (no database): the views read only its
// folder tree and displayed rows, and the size of those is what is
// measured.
#include <benchmark/benchmark.h>

#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetVirtualFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestLabel.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct PresetViewsBenchEditor {
    static constexpr int kFolders = 5000;  // 50 groups of 99 and the groups
    static constexpr int kRows = 10000;

    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig{"TestProduct", 10.0f};  // GScale 10: 200 %
    ZT_Test::TestViewMan* vm = nullptr;
    ZT_View_PresetManager* tree = nullptr;
    ZT_View_PresetSelector* selector = nullptr;
    std::vector<ZT_ViewControl*> labels;
    ModulePresetList* list = nullptr;

    PresetViewsBenchEditor() {
        rig.data.write("Fonts/DejaVuSans.ttf",
                       ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        vm = &rig.open([this](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect treeBounds{0, 0, 240, 480}, selectorBounds{250, 0, 600, 480};
            tree =
                static_cast<ZT_View_PresetManager*>(ZT_View_PresetManager::create(&v, &treeBounds));
            root->addControl(tree, ZT_ViewControl::kAllLayers, false);
            selector = static_cast<ZT_View_PresetSelector*>(
                ZT_View_PresetSelector::create(&v, &selectorBounds));
            root->addControl(selector, ZT_ViewControl::kAllLayers, false);
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 30; ++r) {
                    const ZT_Rect b{860.0f + c * 60.0f, r * 16.0f, 58, 16};
                    ZT_ViewControl* label = ZT_Test::TestLabel::create(&v, &b);
                    static_cast<ZT_Test::TestLabel*>(label)->text = "Preset " + std::to_string(r);
                    label->setProperty("font", 0, "DejaVuSans");
                    root->addControl(label, ZT_ViewControl::kAllLayers, false);
                    labels.push_back(label);
                }
        });
        auto owned = std::make_unique<ModulePresetList>(vm->getPresetEditor(), "Presets", "main",
                                                        ModulePresetList::kMainPatches, 64);
        auto* root = new PresetRootFolder(*owned);
        for (int g = 0; g < 50; ++g) {
            auto group = std::make_unique<PresetVirtualFolder>("Group " + std::to_string(g));
            group->setParent(root, true);
            PresetFolder* added = root->appendChild(std::move(group));
            for (int k = 0; k < kFolders / 50 - 1; ++k) {
                auto child = std::make_unique<PresetVirtualFolder>("Folder " + std::to_string(k));
                child->setParent(added, true);
                added->appendChild(std::move(child));
            }
            added->setExpanded(true);
        }
        const std::vector<ZT_Presets::PresetRoot> roots{{"Local", "/tmp/presets"}};
        for (int i = 0; i < kRows; ++i) {
            PresetListItem row(
                ZT_Presets::makePresetRecord(i + 1, 0, "Preset " + std::to_string(i),
                                             "/tmp/presets/All", i % 7 == 0 ? 2 : -1, roots),
                root);
            row.makeDisplayName();
            owned->displayedPresets.push_back(std::move(row));
        }
        list = owned.get();
        rig.door.adoptModulePresetList(owned.release());
        tree->setList("Presets", list);
        selector->setList("Presets", nullptr, list);
        selector->setColumns(3);
        selector->setScrollType(ZT_View_PresetSelector::kScrollHorizontal);
        vm->redrawAll();
        vm->paint(nullptr);
    }
};

PresetViewsBenchEditor& presetViewsEditor() {
    static PresetViewsBenchEditor editor;
    return editor;
}

void paintOnce(ZT_ViewMan* vm, ZT_ViewControl* control) {
    const ZT_Rect bounds = control->getBounds();
    control->redraw();
    vm->paint(&bounds);
}

void BM_PaintFolderTree5000(benchmark::State& state) {
    PresetViewsBenchEditor& e = presetViewsEditor();
    for (auto _ : state) paintOnce(e.vm, e.tree);
    state.counters["rows"] = e.tree->getRowCount();
}
BENCHMARK(BM_PaintFolderTree5000)->Unit(benchmark::kMillisecond);

void BM_PaintSelector10000(benchmark::State& state) {
    PresetViewsBenchEditor& e = presetViewsEditor();
    for (auto _ : state) paintOnce(e.vm, e.selector);
}
BENCHMARK(BM_PaintSelector10000)->Unit(benchmark::kMillisecond);

// The reference: the same editor paints as many plain labels as the
// selector shows rows (three columns of 29 or 30).
void BM_PaintPlainLabels(benchmark::State& state) {
    PresetViewsBenchEditor& e = presetViewsEditor();
    const ZT_Rect all{860, 0, 180, 480};
    for (auto _ : state) {
        for (ZT_ViewControl* label : e.labels) label->redraw();
        e.vm->paint(&all);
    }
    state.counters["labels"] = static_cast<double>(e.labels.size());
}
BENCHMARK(BM_PaintPlainLabels)->Unit(benchmark::kMillisecond);

void BM_HitTestFolderTree(benchmark::State& state) {
    PresetViewsBenchEditor& e = presetViewsEditor();
    for (auto _ : state) benchmark::DoNotOptimize(e.tree->rowAtPoint({40, 200}));
}
BENCHMARK(BM_HitTestFolderTree)->Unit(benchmark::kMicrosecond);

void BM_HitTestSelector(benchmark::State& state) {
    PresetViewsBenchEditor& e = presetViewsEditor();
    for (auto _ : state) benchmark::DoNotOptimize(e.selector->rowAt({500, 200}));
}
BENCHMARK(BM_HitTestSelector)->Unit(benchmark::kMicrosecond);

// The list told the views of new presets (a rescan's refresh): the
// selector's message, new layout and paint; the tree rebuilds its rows.
void BM_RefreshAfterRescan(benchmark::State& state) {
    PresetViewsBenchEditor& e = presetViewsEditor();
    for (auto _ : state) {
        e.selector->receiveMessage(nullptr, kMessagePresetsChanged, 0,
                                   const_cast<char*>("Presets"));
        e.tree->receiveMessage(nullptr, kMessageFoldersChanged, 0, const_cast<char*>("Presets"));
        e.selector->setScrollPosition(e.selector->getScrollPosition() == 0 ? 1 : 0);
        paintOnce(e.vm, e.selector);
        paintOnce(e.vm, e.tree);
    }
}
BENCHMARK(BM_RefreshAfterRescan)->Unit(benchmark::kMillisecond);

}  // namespace
