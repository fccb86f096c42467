// The preset manager: the main patch list over the shared preset database
// (roots, migration of the earlier file name, the in-memory fallback for a
// file that cannot be opened or set up, or whose locks nobody can hold),
// module and tuning lists over their folders with one observer per module,
// the old user module folder, folder expansion, and the file-system folder
// that module and tuning lists show.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <deque>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetFSFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetManager.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/LockFileNodes.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

using namespace ZT_Test;

// A process of its own (isolated home, log, manager) with an editor over
// the product's engine whose "Scripts" folder holds the tag set.
class ManagerRigPM {
public:
    ManagerRigPM() {
        const fs::path content = sourceDir() / "Content" / "Vorn" / "Pulsemire" / "Scripts";
        scripts = home() / "data" / "Scripts";
        fs::create_directories(scripts);
        ZT_Test::copyFile(content / "Pulsemire_Presets.tags", scripts / "Pulsemire_Presets.tags");
        ZT_Test::copyFile(content / "Pulsemire.nksmap", scripts / "Pulsemire.nksmap");
        editor.registeredFolders[3] = scripts.string();
        localPresets = home() / "local-domain" / "Audio" / "Presets" / "Vorn" / "Pulsemire";
        databaseFolder = home() / ".local" / "share" / "Vorn" / "Pulsemire" / "PresetDatabase";
        localModules = home() / "local-domain" / "Vorn" / "Pulsemire" / "Modules";
        userModules = home() / ".local" / "share" / "Vorn" / "Pulsemire" / "Modules";
        // The installation's tunings folder: the tuning list finds it, it
        // never makes it.
        fs::create_directories(home() / "local-domain" / "Vorn" / "Tunefiles");
    }
    ~ManagerRigPM() {
        lists.clear();
        editors.clear();
        manager.reset();
    }

    const fs::path& home() const { return log.home().home(); }
    ModulePresetList& make(const std::string& name, const std::string& shortName, int32_t kind,
                           RecordingEditor* on = nullptr) {
        lists.push_back(
            manager->createModulePresetList(on ? on : &editor, name, shortName, kind, 64));
        return *lists.back();
    }
    bool ready(ModulePresetList& list) {
        return waitUntil([&] {
            ZT_Platform::RunLoop::main().runDue();
            editor.tick();
            return list.database && list.database->lastToldState() == ZT_Presets::kReady;
        });
    }

    LogCapture log;
    EngineHost host;
    RecordingEditor editor{&host};
    // Editors of further instances; they outlive their lists.
    std::deque<RecordingEditor> editors;
    std::unique_ptr<ZT_PresetManagerImpl> manager = std::make_unique<ZT_PresetManagerImpl>();
    std::vector<std::unique_ptr<ModulePresetList>> lists;
    fs::path scripts, localPresets, databaseFolder, localModules, userModules;
};

std::vector<std::string> childNamesPM(PresetFolder* folder) {
    std::vector<std::string> names;
    for (PresetFolder* f : folder->getChildren()) names.push_back(f->getName());
    return names;
}

}  // namespace

TEST(PresetManager, MainListsShareOneDatabaseWithItsRootsAndSelectLocal) {
    ManagerRigPM rig;
    writeFile(rig.localPresets / "Factory" / "Pad.vpt", PresetLibrary::patchBody());
    ModulePresetList& first = rig.make("Presets", "main", ModulePresetList::kMainPatches);
    ASSERT_TRUE(first.database);
    EXPECT_EQ(childNamesPM(first.rootFolder.get()),
              (std::vector<std::string>{"Local", "User", "Search History", "Saved Searches", "Bank",
                                        "Favourites", "Junk", "Tags", "Author"}));
    // Tags: the categories' sub-groups, features, character (the one
    // selectable), the untagged presets.
    PresetFolder* tags = first.rootFolder->find("Tags", false);
    ASSERT_NE(tags, nullptr);
    const std::vector<std::string> tagFolders = childNamesPM(tags);
    ASSERT_EQ(tagFolders.size(), 4u);
    EXPECT_EQ(tagFolders[0], "Categories");
    EXPECT_EQ(tagFolders[3], "[no Tags]");
    EXPECT_FALSE(tags->getChildren()[1]->selectable);
    EXPECT_TRUE(tags->getChildren()[2]->selectable);
    EXPECT_FALSE(childNamesPM(tags->getChildren()[0]).empty());
    EXPECT_FALSE(childNamesPM(first.rootFolder->find("Favourites", false)).empty());
    EXPECT_EQ(first.selectedFolderPath, "/Local");
    EXPECT_EQ(first.maxNameLength, 64u);
    EXPECT_TRUE(fs::exists(rig.databaseFolder / "Pulsemire_Presets.presetsdb"));
    ASSERT_TRUE(rig.ready(first));

    // A second editor's main list: the same database, the list a delegate;
    // its preference adds the duplicate-names folder.
    RecordingEditor& second = rig.editors.emplace_back(&rig.host);
    second.registeredFolders = rig.editor.registeredFolders;
    second.preferences[{"PresetBrowser", "Duplicate Names Folder", 0}] = "YES";
    ModulePresetList& other = rig.make("Presets", "main", ModulePresetList::kMainPatches, &second);
    EXPECT_EQ(other.database, first.database);
    EXPECT_EQ(childNamesPM(other.rootFolder.get()).back(), "Duplicate Names");
    EXPECT_EQ(rig.manager->databases.size(), 1u);
    EXPECT_EQ(first.database->delegates().size(), 2u);
    EXPECT_NE(std::find(second.timerClients.begin(), second.timerClients.end(),
                        first.database->timerClient()),
              second.timerClients.end());
    ASSERT_TRUE(rig.ready(other));
    other.setSelectedFolder(other.folderAtPath("/Local/Factory", false), true);
    ASSERT_EQ(other.displayedPresets.size(), 1u);
    EXPECT_EQ(other.displayedPresets[0].record->name, "Pad");

    // Only the exact name gets a database; no "Scripts" folder, no database.
    EXPECT_FALSE(rig.make("presets", "main", ModulePresetList::kModulePresets).database);
    ModulePresetList& without =
        rig.make("Presets", "main", 0, &rig.editors.emplace_back(&rig.host));
    EXPECT_FALSE(without.database);
    EXPECT_FALSE(without.rootFolder);
    EXPECT_EQ(without.maxNameLength, 64u);
}

TEST(PresetManager, EarlierDatabaseFileMovesToTheNewNameOnlyWhenAlone) {
    for (const bool both : {false, true}) {
        ManagerRigPM rig;
        fs::create_directories(rig.databaseFolder);
        const fs::path earlier = rig.databaseFolder / "Pulsemire_Presets.db";
        const fs::path current = rig.databaseFolder / "Pulsemire_Presets.presetsdb";
        {
            ZT_Presets::Database made(earlier.string());
            if (both) ZT_Presets::Database other(current.string());
        }
        const std::string before = readFile(earlier);
        ModulePresetList& list = rig.make("Presets", "main", ModulePresetList::kMainPatches);
        ASSERT_TRUE(list.database);
        EXPECT_TRUE(fs::exists(current));
        EXPECT_EQ(fs::exists(earlier), both) << both;
        if (both) {
            EXPECT_EQ(readFile(earlier), before);
        }
    }
}

TEST(PresetManager, DatabaseThatCannotBeOpenedFallsBackToMemoryWithAnAlert) {
    ManagerRigPM rig;
    // A directory where the file should be: no SQLite can open it, and the
    // database layer does not move a directory aside.
    fs::create_directories(rig.databaseFolder / "Pulsemire_Presets.presetsdb" / "x");
    ScopedAlerts alerts({"OK"});
    ModulePresetList& list = rig.make("Presets", "main", ModulePresetList::kMainPatches);
    ASSERT_TRUE(list.database);
    EXPECT_TRUE(list.database->connection().fileName().empty());
    ASSERT_EQ(alerts->asked().size(), 1u);
    EXPECT_NE(alerts->asked()[0].find("Preset Database not accessable"), std::string::npos);
    EXPECT_NE(rig.log.text().find("ERROR: Preset Database not accessable at"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(rig.databaseFolder / "Pulsemire_Presets.presetsdb" / "x"));
    ASSERT_TRUE(rig.ready(list));

    // The next main list tries the file again rather than share the memory.
    ModulePresetList& next = rig.make("Presets", "main", ModulePresetList::kMainPatches);
    EXPECT_NE(next.database, list.database);
    EXPECT_EQ(rig.manager->databases.size(), 2u);
}

// A file that opens but cannot be set up (its new tables cannot be made)
// is left as it was; the list works on a database in memory that is set up
// and ready, and the user is told once, not at every editor that opens.
TEST(PresetManager, DatabaseWhoseSetUpFailsFallsBackToMemoryAndTellsTheUserOnce) {
    ManagerRigPM rig;
    fs::create_directories(rig.databaseFolder);
    const fs::path file = rig.databaseFolder / "Pulsemire_Presets.presetsdb";
    ZT_Sqlite::Database(file.string())
        .exec(readFile(sourceDir() / "tests/ZT_Files/data/presetdb_v5.sql") +
              "CREATE TABLE idb(x);");
    ScopedAlerts alerts({"OK"});
    ModulePresetList& list = rig.make("Presets", "main", ModulePresetList::kMainPatches);
    ASSERT_TRUE(list.database);
    EXPECT_TRUE(list.database->connection().fileName().empty());
    ASSERT_TRUE(rig.ready(list));
    ASSERT_EQ(alerts->asked().size(), 1u);
    EXPECT_NE(alerts->asked()[0].find("Preset Database not accessable"), std::string::npos);
    EXPECT_NE(rig.log.text().find("ERROR: setting up the preset database " + file.string()),
              std::string::npos);
    EXPECT_EQ(ZT_Sqlite::Database(file.string()).queryInt64("SELECT version FROM globals;"), 5);

    // The next main list tries the file again, and falls back again in
    // silence.
    ModulePresetList& next = rig.make("Presets", "main", ModulePresetList::kMainPatches);
    ASSERT_TRUE(next.database);
    EXPECT_TRUE(next.database->connection().fileName().empty());
    ASSERT_TRUE(rig.ready(next));
    EXPECT_EQ(alerts->asked().size(), 1u);
    EXPECT_EQ(rig.manager->databases.size(), 2u);
}

// The plug-in's main list over a database whose lock nobody can hold (a
// folder, a FIFO or a link at the owner's "<database>.lock" or the
// set-up's "<database>.setup.lock"): the new database could never be
// scanned, and the browser showed "updating database..." for good. The
// list is made at once, the user is told why, and the list works on a
// database in memory, the file and the node left as they were. A scanned
// file read without a scan at start-up needs no owner: its list reads it as
// it stands, in silence (nothing can be lost by that).
TEST(PresetManager, ALockNobodyCanHoldIsToldAndTheListWorksInMemory) {
    for (const std::string suffix : {".lock", ".setup.lock"})
        for (const LockNode node : kLockNodes) {
            SCOPED_TRACE(suffix + " " + lockNodeRow(node));
            ManagerRigPM rig;
            writeFile(rig.localPresets / "Factory" / "Pad.vpt", PresetLibrary::patchBody());
            const fs::path database = rig.databaseFolder / "Pulsemire_Presets.presetsdb";
            const PlacedLockNode placed = placeLockNode(database.string() + suffix, node);
            ScopedAlerts alerts({"OK"});
            ModulePresetList& list = rig.make("Presets", "main", ModulePresetList::kMainPatches);
            ASSERT_TRUE(list.database);
            EXPECT_TRUE(list.database->connection().fileName().empty());
            ASSERT_TRUE(rig.ready(list));
            list.setSelectedFolder(list.folderAtPath("/Local/Factory", false), true);
            EXPECT_EQ(list.displayedPresets.size(), 1u);
            ASSERT_EQ(alerts->asked().size(), 1u);
            const std::string why = suffix == ".lock" ? "cannot be scanned: its lock "
                                                      : "cannot be set up: its set-up lock ";
            EXPECT_NE(alerts->asked()[0].find("Preset Database not accessable"), std::string::npos);
            EXPECT_NE(alerts->asked()[0].find(why + placed.refusal()), std::string::npos)
                << alerts->asked()[0];
            EXPECT_TRUE(lockNodeKept(placed));
        }

    ManagerRigPM rig;
    writeFile(rig.localPresets / "Factory" / "Pad.vpt", PresetLibrary::patchBody());
    rig.editor.preferences[{"PresetBrowser", "Scan On Startup", 0}] = "NO";
    {
        ModulePresetList& scanned = rig.make("Presets", "main", ModulePresetList::kMainPatches);
        ASSERT_TRUE(rig.ready(scanned));
    }
    // The first process goes (its lock file stays); the next one finds a
    // folder at the lock's name.
    rig.lists.clear();
    rig.manager = std::make_unique<ZT_PresetManagerImpl>();
    const fs::path database = rig.databaseFolder / "Pulsemire_Presets.presetsdb";
    fs::remove(database.string() + ".lock");
    const PlacedLockNode placed = placeLockNode(database.string() + ".lock", LockNode::kFolder);
    ScopedAlerts alerts({"OK"});
    ModulePresetList& list = rig.make("Presets", "main", ModulePresetList::kMainPatches);
    ASSERT_TRUE(list.database);
    EXPECT_EQ(list.database->connection().fileName(), database.string());
    ASSERT_TRUE(rig.ready(list));
    EXPECT_FALSE(list.database->isOwner());
    EXPECT_EQ(list.database->ownerLockProblem(), placed.refusal());
    list.setSelectedFolder(list.folderAtPath("/Local/Factory", false), true);
    EXPECT_EQ(list.displayedPresets.size(), 1u);
    EXPECT_TRUE(alerts->asked().empty());
    EXPECT_TRUE(lockNodeKept(placed));
}

TEST(PresetManager, ModuleListsShareObserverFolderAndShortName) {
    ManagerRigPM rig;
    ModulePresetList& amp = rig.make("Amp Envelope 1", "AmpEnv1", ModulePresetList::kModulePresets);
    ModulePresetList& mod = rig.make("Mod Envelope", "ModEnv", ModulePresetList::kModulePresets);
    ModulePresetList& lfo = rig.make("LFO 2", "LFO2", ModulePresetList::kModulePresets);
    ASSERT_TRUE(amp.filesystemObserver);
    EXPECT_EQ(amp.filesystemObserver, mod.filesystemObserver);
    EXPECT_NE(amp.filesystemObserver, lfo.filesystemObserver);
    EXPECT_EQ(rig.manager->observers.size(), 2u);
    EXPECT_FALSE(amp.database);
    auto* local = dynamic_cast<PresetFSFolder*>(amp.rootFolder->find("Local", false));
    ASSERT_NE(local, nullptr);
    EXPECT_FALSE(local->selectable);
    EXPECT_EQ(fs::path(local->fsPath), rig.localModules / "Envelope");
    EXPECT_TRUE(fs::is_directory(rig.localModules / "Envelope"));
    EXPECT_EQ(moduleShortNames().at("Envelope"), "Env");

    // The tuning list lists the maker's "Tunefiles" folder.
    ModulePresetList& tunings = rig.make("Tuning", "Tuning", ModulePresetList::kTunings);
    auto* tunefiles = dynamic_cast<PresetFSFolder*>(tunings.rootFolder->find("Local", false));
    ASSERT_NE(tunefiles, nullptr);
    EXPECT_EQ(fs::path(tunefiles->fsPath), rig.home() / "local-domain" / "Vorn" / "Tunefiles");
}

TEST(PresetManager, FirstFolderPrefersAFactoryFolderWithPresets) {
    struct Case {
        std::vector<std::string> files;  // below the module folder
        std::string selected;
    };
    const Case cases[] = {
        {{"Factory A/", "Factory B/x.vpt", "Other/y.vpt"}, "/Local/Factory B"},
        {{"Factory A/", "Mine/y.vpt", "Zed/z.vpt"}, "/Local/Mine"},
        {{"Factory A/", "Mine/"}, "/Local"},
        {{"top.vpt", "Factory/x.vpt"}, "/Local"},
    };
    for (const Case& c : cases) {
        ManagerRigPM rig;
        for (const std::string& f : c.files) {
            const fs::path p = rig.localModules / "LFO" / f;
            if (f.back() == '/') {
                fs::create_directories(p);
            } else {
                writeFile(p, "x");
            }
        }
        ModulePresetList& list = rig.make("LFO 1", "LFO1", ModulePresetList::kModulePresets);
        EXPECT_EQ(list.selectedFolderPath, c.selected) << c.files[1];
    }
}

TEST(PresetManager, OldUserModuleFolderIsMigratedThenTrashedNeverDeleted) {
    const fs::path trashFiles = ".local/share/Trash/files";
    {
        // Content: copied to "User" in the local module folder, then trashed.
        ManagerRigPM rig;
        writeFile(rig.userModules / "LFO" / "Mine" / "Wobble.vpt", "a");
        ModulePresetList& list = rig.make("LFO", "LFO", ModulePresetList::kModulePresets);
        EXPECT_EQ(readFile(rig.localModules / "LFO" / "User" / "Mine" / "Wobble.vpt"), "a");
        EXPECT_FALSE(fs::exists(rig.userModules / "LFO"));
        EXPECT_TRUE(fs::exists(rig.home() / trashFiles / "LFO" / "Mine" / "Wobble.vpt"));
        EXPECT_NE(list.folderAtPath("/Local/User/Mine", false), nullptr);
    }
    {
        // "User" exists already: the old folder stays where it is.
        ManagerRigPM rig;
        writeFile(rig.userModules / "LFO" / "a.vpt", "a");
        fs::create_directories(rig.localModules / "LFO" / "User");
        rig.make("LFO", "LFO", ModulePresetList::kModulePresets);
        EXPECT_TRUE(fs::exists(rig.userModules / "LFO" / "a.vpt"));
        EXPECT_FALSE(fs::exists(rig.localModules / "LFO" / "User" / "a.vpt"));
    }
    {
        // Only files without a dot: nothing to migrate, the folder goes to
        // the trash whole.
        ManagerRigPM rig;
        writeFile(rig.userModules / "LFO" / "Icon", "i");
        rig.make("LFO", "LFO", ModulePresetList::kModulePresets);
        EXPECT_FALSE(fs::exists(rig.userModules / "LFO"));
        EXPECT_EQ(readFile(rig.home() / trashFiles / "LFO" / "Icon"), "i");
        EXPECT_FALSE(fs::exists(rig.localModules / "LFO" / "User"));
    }
}

TEST(PresetManager, FolderExpansionLevelFromThePreference) {
    struct Case {
        const char* value;  // null: unset
        int32_t level;
        bool depth2Expanded;
    };
    const Case cases[] = {{nullptr, 1, false},   {"all levels", 999, true}, {"7", 999, true},
                          {"one down", 2, true}, {"none", 0, false},        {"deep", -1, false}};
    for (const Case& c : cases) {
        ManagerRigPM rig;
        fs::create_directories(rig.localModules / "LFO" / "A" / "B");
        if (c.value)
            rig.editor.preferences[{"PresetManager", "Folder Expansion Level", 1}] = c.value;
        ModulePresetList& list = rig.make("LFO", "LFO", ModulePresetList::kModulePresets);
        EXPECT_EQ(list.folderExpansionLevel(), c.level);
        EXPECT_TRUE(list.rootFolder->isExpanded());
        EXPECT_EQ(list.folderAtPath("/Local", false)->isExpanded(), c.level >= 1);
        EXPECT_EQ(list.folderAtPath("/Local/A", false)->isExpanded(), c.depth2Expanded)
            << (c.value ? c.value : "unset");
    }
}

TEST(PresetManager, FileSystemFolderListsByKindAndSurvivesLinks) {
    ManagerRigPM rig;
    const fs::path dir = rig.localModules / "LFO";
    for (const char* f :
         {"c.vpt", "A.vpt", "b10.vpt", "b9.vpt", "Pad.VPT", "Pad.vpt.bak", "Scale.tun", "Host.fxp"})
        writeFile(dir / f, "x");
    fs::create_directories(dir / "Folder.vpt");
    fs::create_symlink(dir / "A.vpt", dir / "Linked.vpt");
    fs::create_symlink(dir / "gone.vpt", dir / "Dangling.vpt");
    fs::create_directories(dir / "Sub");
    fs::create_directory_symlink(dir, dir / "Sub" / "Back");  // a cycle

    ModulePresetList& list = rig.make("LFO", "LFO", ModulePresetList::kModulePresets);
    PresetFolder* local = list.folderAtPath("/Local", false);
    ASSERT_NE(local, nullptr);
    std::vector<std::string> names;
    for (const PresetListItem& row : local->getPresets()) {
        names.push_back(row.record->name);
        EXPECT_EQ(row.record->mark, -1);
        EXPECT_EQ(row.record->databaseFolder, "/Local");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b9", "b10", "c", "Linked"}));
    EXPECT_EQ(local->getPresetCount(), 5);
    EXPECT_EQ(childNamesPM(local), (std::vector<std::string>{"Folder.vpt", "Sub"}));
    EXPECT_TRUE(list.folderAtPath("/Local/Sub", false)->getChildren().empty());
    EXPECT_NE(rig.log.text().find("leads back to a folder above it"), std::string::npos);

    // Tunings count ".tun" only, the main kinds every preset format.
    ModulePresetList& tunings = rig.make("Tuning", "Tuning", ModulePresetList::kTunings);
    auto* tunefiles = dynamic_cast<PresetFSFolder*>(tunings.rootFolder->find("Local", false));
    ASSERT_NE(tunefiles, nullptr);
    writeFile(fs::path(tunefiles->fsPath) / "Just.tun", "x");
    writeFile(fs::path(tunefiles->fsPath) / "Pad.vpt", "x");
    EXPECT_EQ(tunefiles->getPresetCount(), 1);
    EXPECT_FALSE(hasTextPresetExtension("Pad.vpt.bak"));

    // A folder whose directory went: no rows, the notice and a refresh.
    fs::remove_all(dir);
    EXPECT_TRUE(local->getPresets().empty());
    EXPECT_FALSE(local->hasPresets());
    EXPECT_EQ(local->getPresetCount(), 0);
    EXPECT_TRUE(list.refreshRequested);
}
