// The preset views' tests' editor: the headless view manager over the fake
// view interface, with the real preset list "Presets" over a temporary
// copy of the factory bank (its database scanned and ready, the list made
// for this editor, so its messages reach the views), and a folder tree
// and a preset selector under the editor root. With a GUI script the
// script reader builds the editor instead, and its views named
// "_PresetManagerView" and "_PresetSelectorView" (the preset browser's
// names) are the tree and the selector; the editor is told it was
// initialised again once the list exists. The script's control types must
// be registered beforehand.
#pragma once

#include <boost/filesystem.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/TestSupport.h"

namespace ZT_PresetViewsTest {

// The editor's main list "Presets" over the library's folders, adopted by
// the editor's view interface, and given `database` (when there is one)
// as the preset manager gives it.
inline ModulePresetList* adoptPresetsList(ZT_ViewMan& vm, ZT_Test::FakeViewInterface& door,
                                          const ZT_Test::PresetLibrary& lib,
                                          const std::shared_ptr<ZT_Presets::Database>& database) {
    auto owned = std::make_unique<ModulePresetList>(vm.getPresetEditor(), "Presets", "main",
                                                    ModulePresetList::kMainPatches, 64);
    ZT_Test::makeDatabaseTree(*owned, lib.local.string(), lib.user.string());
    ModulePresetList* list = owned.get();
    door.adoptModulePresetList(owned.release());
    if (database) {
        list->database = database;
        vm.addTimerClient(database->timerClient());
        database->addDelegate(list);
    }
    return list;
}

// The factory folders copied (all by default) and the views' bounds. Every
// member has its default, so a rig names only the first few.
struct PresetViewsOptions {
    int categories = 1000;
    ZT_Rect tree{0, 0, 160, 160};
    ZT_Rect selector{170, 0, 200, 160};
    // Every factory preset also in one folder "/Local/All" (48 rows).
    bool allInOne = false;
    float gscale = 0.0f;   // the editor's GScale: 0 is 100 %, 10 is 200 %
    std::string script{};  // the product's main script; empty: none
    // Files of a few bytes made under the local root before the scan
    // (paths relative to it): presets of other kinds.
    std::vector<std::string> extraFiles{};
    // The tag set's categories without displayed sub-groups (the tag file's
    // "CategoriesHidden:").
    bool categoriesHidden = false;
};

struct PresetViewsRig {
    using Options = PresetViewsOptions;

    explicit PresetViewsRig(Options options = {}) : rig("TestProduct", options.gscale) {
        lib.copyFactoryBank(lib.local, options.categories);
        if (options.allInOne) {
            namespace fs = boost::filesystem;
            fs::create_directories(lib.local / "All");
            for (const fs::directory_entry& folder : fs::directory_iterator(lib.factoryBank()))
                for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
                    ZT_Test::copyFile(e.path(), lib.local / "All" / e.path().filename());
        }
        if (options.categoriesHidden) {
            std::string tags = ZT_Test::readFile(lib.tagDefinition());
            tags.replace(tags.find("\nCategories:"), 12, "\nCategoriesHidden:");
            ZT_Test::writeFile(lib.tagDefinition(), tags);
        }
        for (const std::string& file : options.extraFiles) {
            boost::filesystem::create_directories((lib.local / file).parent_path());
            ZT_Test::writeFile(lib.local / file, "not a text preset");
        }
        // The text of the pictures in one known face.
        rig.data.write("Fonts/DejaVuSans.ttf",
                       ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (options.script.empty()) {
            vm = &rig.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
                tree = static_cast<ZT_View_PresetManager*>(
                    ZT_View_PresetManager::create(&v, &options.tree));
                root->addControl(tree, ZT_ViewControl::kAllLayers, false);
                selector = static_cast<ZT_View_PresetSelector*>(
                    ZT_View_PresetSelector::create(&v, &options.selector));
                root->addControl(selector, ZT_ViewControl::kAllLayers, false);
            });
        } else {
            rig.writeScript("EditorSetup.txt", "// panes\n");
            rig.writeScript("TestProduct.txt", options.script);
            vm = &rig.openReadingScripts();
            tree = dynamic_cast<ZT_View_PresetManager*>(
                ZT_ViewMan::findViewNode(vm->getRootControl(), "_PresetManagerView"));
            selector = dynamic_cast<ZT_View_PresetSelector*>(
                ZT_ViewMan::findViewNode(vm->getRootControl(), "_PresetSelectorView"));
        }
        database = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        list = adoptPresetsList(*vm, rig.door, lib, database);
        list->subProductName = "Pulsemire";  // the factory presets' product
        if (tree != nullptr) tree->setList("Presets", list);
        if (selector != nullptr) selector->setList("Presets", nullptr, list);
        if (!options.script.empty())
            vm->getRootControl()->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ViewInitialized,
                                              0, &m_openCount);
    }

    // The main loop's due work, then one frame of the editor.
    void tick() {
        ZT_Platform::RunLoop::main().runDue();
        vm->timerUpdate();
    }
    PresetFolder* folder(const std::string& path) { return list->folderAtPath(path, false); }
    // Selects the folder at `path`; its presets are displayed.
    void show(const std::string& path) {
        if (PresetFolder* f = folder(path)) list->setSelectedFolder(f, true);
    }
    std::vector<std::string> displayedNames() const {
        std::vector<std::string> names;
        for (const PresetListItem& row : list->displayedPresets) names.push_back(row.record->name);
        return names;
    }
    std::vector<std::string> selectedNames() const {
        std::vector<std::string> names;
        for (const std::string& p : list->selectedPaths)
            names.push_back(boost::filesystem::path(p).stem().string());
        return names;
    }
    // The centre of displayed row `index` as the selector lays it out.
    vec2 rowCentre(int32_t index) {
        const ZT_Rect r = selector->rowRect(index);
        return {r.x + r.w * 0.5f, r.y + 2.0f + r.h * 0.5f};
    }

    ZT_Test::PresetLibrary lib;  // first: its home is the editor's
    ZT_Test::ViewRig rig;        // after lib: opened in its home
    ZT_Test::TestViewMan* vm = nullptr;
    ZT_View_PresetManager* tree = nullptr;
    ZT_View_PresetSelector* selector = nullptr;
    std::shared_ptr<ZT_Presets::Database> database;
    ModulePresetList* list = nullptr;

private:
    int32_t m_openCount = 1;
};

}  // namespace ZT_PresetViewsTest
