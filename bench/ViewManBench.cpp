// The view manager's painting costs: merging many small dirty rectangles
// into the 8 slots, and a full repaint of a 1000 x 700 view holding about
// 300 controls through the software context at GUI scales 1 and 2. The
// frame timer runs at 30 frames per second, so one repaint at scale 2
// should stay within 33 ms.
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <random>
#include <vector>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;

namespace {

// An editor whose script is a 1000 x 700 background with a grid of panels
// (containers) holding test controls: 1 + 20 + 280 = 301 controls.
class BenchViewMan : public TestViewMan {
public:
    using TestViewMan::TestViewMan;
    void clearDirtyRects() {
        for (ZT_Rect& r : m_dirtyRects) r = {0, 0, 0, 0};
    }
};

struct BenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<BenchViewMan> vm;

    explicit BenchEditor(float gscale) {
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        vm = std::make_unique<BenchViewMan>(&door, &description);
        TestControl::registerType(*vm);
        vm->script = [](TestViewMan& v, ZT_ViewControl* root) {
            TestControl* background = TestControl::make(v, {0, 0, 1000, 700});
            background->fillRgba = 0x202830FF;
            root->addControl(background, ZT_ViewControl::kAllLayers, false);
            for (int panel = 0; panel < 20; ++panel) {
                const float px = 10.0f + static_cast<float>(panel % 5) * 197.0f;
                const float py = 10.0f + static_cast<float>(panel / 5) * 172.0f;
                TestControl* box = TestControl::make(v, {px, py, 190, 165}, true);
                box->fillRgba = 0x303C48FF;
                root->addControl(box, ZT_ViewControl::kAllLayers, false);
                for (int i = 0; i < 14; ++i) {
                    const float x = px + 5.0f + static_cast<float>(i % 4) * 46.0f;
                    const float y = py + 5.0f + static_cast<float>(i / 4) * 40.0f;
                    TestControl* c = TestControl::make(v, {x, y, 42.5f, 36.0f});
                    c->fillRgba = (i % 3 == 0) ? 0x3366CCFF : 0xCC663390;
                    c->level = 0.3f + 0.05f * static_cast<float>(i % 10);
                    c->mode = i % 2;
                    box->addControl(c, ZT_ViewControl::kAllLayers, false);
                }
            }
        };
        vm->setUpGUI(data.path().string());
    }
};

void BM_RedrawRectMerge(benchmark::State& state) {
    BenchEditor editor(0.0f);
    std::mt19937 random(12001);
    std::uniform_real_distribution<float> x(0.0f, 990.0f), y(0.0f, 690.0f), side(2.0f, 12.0f);
    std::vector<ZT_Rect> rects(1000);
    for (ZT_Rect& r : rects) r = {x(random), y(random), side(random), side(random)};
    for (auto _ : state) {
        editor.vm->clearDirtyRects();
        for (const ZT_Rect& r : rects) editor.vm->redrawRect(&r);
        benchmark::DoNotOptimize(editor.vm->countDirtyRects());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rects.size()));
}
BENCHMARK(BM_RedrawRectMerge)->Unit(benchmark::kMicrosecond);

// range(0): the GScale engine value (0: scale 1, 10: scale 2).
void BM_FullRepaint(benchmark::State& state) {
    BenchEditor editor(static_cast<float>(state.range(0)));
    editor.vm->timerUpdate();
    for (auto _ : state) editor.vm->redrawAll();
    state.counters["scale"] = editor.vm->getGuiScale();
    state.counters["pixels"] =
        static_cast<double>(editor.vm->getViewWidth()) * editor.vm->getViewHeight();
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
