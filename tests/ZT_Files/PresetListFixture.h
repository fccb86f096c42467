// A main preset list ("Presets") over a real engine and a preset database
// of a temporary library, as an editor would have it once its database is
// ready: the test files of the preset list model and the folder tree share
// it.
#pragma once

#include <boost/filesystem.hpp>
#include <memory>
#include <string>

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"

namespace ZT_Test {

class PresetListFixture {
public:
    // The first `categories` factory folders below "Local" (all by
    // default; in the folder `bankFolder` of "Local" when one is named),
    // scanned, and the list attached: its ready procedure has run.
    explicit PresetListFixture(int categories = 1000, const std::string& bankFolder = {}) {
        lib.copyFactoryBank(bankFolder.empty() ? lib.local : lib.local / bankFolder, categories);
        std::unique_ptr<ZT_Presets::Database> ready = lib.openReady();
        database = std::shared_ptr<ZT_Presets::Database>(std::move(ready));
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                  ModulePresetList::kMainPatches, 64);
        makeDatabaseTree(*list, lib.local.string(), lib.user.string());
        if (database) attachDatabase(*list, editor, database);
    }
    // After a user install: the factory bank (its first `categories`
    // folders) in "Factory" below the user's presets, the one preset root
    // "/User", scanned, and the list attached (its ready procedure opened
    // the browser on the bank's first folder).
    struct UserInstall {
        int categories = 1000;
    };
    explicit PresetListFixture(UserInstall install) {
        lib.copyFactoryBank(lib.user / "Factory", install.categories);
        auto db = std::make_unique<ZT_Presets::Database>(lib.databaseFile.string());
        db->addPresetRoot("/User", lib.user.string());
        lib.setUp(*db);
        if (PresetLibrary::tickUntilReady(*db)) database = std::move(db);
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                  ModulePresetList::kMainPatches, 64);
        makeDatabaseTree(*list, "", lib.user.string());
        if (database) attachDatabase(*list, editor, database);
    }
    ~PresetListFixture() { list.reset(); }

    // One frame tick of the editor (its timer clients: the list and the
    // database) after the main run loop's due work (file-system events).
    void tick() {
        ZT_Platform::RunLoop::main().runDue();
        editor.tick();
    }
    // Ticks until `done` holds; false after `seconds`.
    bool tickUntil(const std::function<bool()>& done, double seconds = 20.0) {
        return waitUntil(
            [&] {
                tick();
                return done();
            },
            seconds);
    }

    PresetFolder* folder(const std::string& path) { return list->folderAtPath(path, false); }
    // Selects the folder at `path` and answers its displayed row `name`.
    const PresetListItem* row(const std::string& path, const std::string& name) {
        if (PresetFolder* f = folder(path)) list->setSelectedFolder(f, true);
        for (const PresetListItem& r : list->displayedPresets) {
            if (r.record && r.record->name == name) return &r;
        }
        return nullptr;
    }

    PresetLibrary lib;
    EngineHost host;
    RecordingEditor editor{&host};
    std::shared_ptr<ZT_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
};

}  // namespace ZT_Test
