// Database folders over the factory bank: the tree mirrors the library, each
// folder counts and lists exactly its own presets (as the sqlite3 shell
// counts them), names with quotes and pattern characters select themselves
// only, junk and favourite marks, disk changes reaching the tree through
// the database's events, a rename that keeps ids and marks, and failures
// during timer-driven counts and rebuilds that stay inside the folders.
#include <gtest/gtest.h>

#include <chrono>

#include <boost/filesystem.hpp>
#include <map>
#include <sstream>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

// The shell's "path|count" lines as a map.
std::map<std::string, int> dbFolderShellCounts(PresetLibrary& lib) {
    std::map<std::string, int> counts;
    const std::optional<std::string> out =
        lib.shell("SELECT path, count(*) FROM presets GROUP BY path;");
    if (!out) return counts;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.rfind('|');
        if (bar != std::string::npos) counts[line.substr(0, bar)] = std::stoi(line.substr(bar + 1));
    }
    return counts;
}

std::vector<std::string> dbFolderNames(PresetFolder* folder) {
    std::vector<std::string> names;
    for (PresetFolder* c : folder->getChildren()) names.push_back(c->getName());
    return names;
}

TEST(PresetFolderDatabase, TheFactoryBankTreeCountsAsTheShellDoes) {
    PresetListFixture rig;
    ASSERT_TRUE(rig.database) << rig.lib.log();
    ModulePresetList& list = *rig.list;
    PresetFolder* local = rig.folder("/Local");
    ASSERT_TRUE(local);
    EXPECT_EQ(dbFolderNames(local),
              (std::vector<std::string>{"Arpeggio", "Bass", "Brass", "Drone", "Effects", "Keys",
                                        "Lead", "Pad", "Percussion", "Pluck", "Sequence"}));
    const std::map<std::string, int> shell = dbFolderShellCounts(rig.lib);
    if (shell.empty()) GTEST_SKIP() << "the sqlite3 shell is not installed";
    int total = 0;
    for (PresetFolder* f : local->getChildren()) {
        SCOPED_TRACE(f->getPath());
        EXPECT_EQ(f->getDepth(), 2);
        EXPECT_EQ(f->getPresetCount(), shell.at(f->getPath()));
        const std::vector<PresetListItem> rows = f->getPresets();
        EXPECT_EQ(int(rows.size()), f->getPresetCount());
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_LT(compareNamesLocalized(rows[i - 1].label(), rows[i].label()), 0);
        for (const PresetListItem& row : rows) {
            EXPECT_EQ(row.folder, f);
            EXPECT_TRUE(fs::exists(row.getFullPath())) << row.getFullPath();
        }
        total += f->getPresetCount();
    }
    EXPECT_EQ(local->getPresetCount(), 0);  // only sub-folders' presets
    EXPECT_GT(total, 30);

    // Next and previous across the bank's folders, a collapsed folder with
    // a sub-folder among them.
    fs::create_directories(rig.lib.local / "Bass" / "Sub");
    rig.database->updateFolderCache();
    list.rebuildFolderTree();
    PresetFolder* bass = rig.folder("/Local/Bass");
    PresetFolder* brass = rig.folder("/Local/Brass");
    ASSERT_TRUE(bass && brass && rig.folder("/Local/Bass/Sub"));
    bass->setExpanded(false);
    EXPECT_EQ(bass->getNextFolder(false), brass);
    EXPECT_EQ(bass->getNextFolder(true)->getPath(), "/Local/Bass/Sub");
    EXPECT_EQ(brass->getPreviousFolder(false), bass);
    EXPECT_EQ(brass->getPreviousFolder(true)->getPath(), "/Local/Bass/Sub");
    EXPECT_EQ(rig.folder("/Local/Sequence")->getNextFolder(false), rig.folder("/User"));
    EXPECT_EQ(rig.folder("/Local/Bass/Sub")->getDepth(), 3);

    // The time-sliced recount: only shown, stale folders; idle once all are.
    // A clock that stands keeps every folder in one slice, however loaded
    // the machine (the slice's end has its own test).
    list.folderCountClock = [] { return std::chrono::steady_clock::time_point{}; };
    list.folderCountState = 1;
    PresetFolder::forEachFolder(list.rootFolder.get(), [](PresetFolder* f) { f->shown = true; });
    rig.folder("/Local/Pad")->shown = false;
    EXPECT_TRUE(list.updateFolderCounts(true));
    EXPECT_FALSE(rig.folder("/Local/Bass")->countStale);
    EXPECT_TRUE(rig.folder("/Local/Pad")->countStale);
    EXPECT_EQ(list.folderCountState, 2);  // Pad is waiting to be drawn
    EXPECT_FALSE(list.updateFolderCounts(false));
    // A walk that finds only Pad waiting is not made again (its clock not
    // even read) until a folder tree paints.
    int clockReads = 0;
    list.folderCountClock = [&] {
        ++clockReads;
        return std::chrono::steady_clock::time_point{};
    };
    EXPECT_FALSE(list.updateFolderCounts(true));
    const int walked = clockReads;
    EXPECT_GE(walked, 1);
    EXPECT_FALSE(list.updateFolderCounts(true));
    EXPECT_EQ(clockReads, walked) << "walked again with nothing drawn";
    rig.folder("/Local/Pad")->shown = true;
    ++list.folderDrawCount;  // the tree painted it
    EXPECT_TRUE(list.updateFolderCounts(true));
    EXPECT_EQ(list.folderCountState, 0);
    EXPECT_FALSE(list.updateFolderCounts(true));
}

TEST(PresetFolderDatabase, FolderNamesNeverReachSqlAsText) {
    PresetListFixture rig(1);
    ASSERT_TRUE(rig.database);
    // Quotes, GLOB and LIKE characters: each folder its own presets only.
    const char* const names[] = {"Rock'n'Roll", "A*", "A[x]", "100%", "A_B"};
    for (const char* n : names) rig.lib.writePreset(rig.lib.user, std::string(n) + "/One.vpt");
    rig.lib.writePreset(rig.lib.user, "Ab/Other.vpt");
    rig.lib.writePreset(rig.lib.user, "AxB/Other.vpt");
    rig.database->rescan(false, false, false);
    ASSERT_TRUE(rig.tickUntil([&] {
        return rig.database->lastToldState() == ZT_Presets::kReady && rig.folder("/User/A*") &&
               rig.folder("/User/A*")->getPresetCount() == 1;
    })) << rig.lib.log();
    for (const char* n : names) {
        SCOPED_TRACE(n);
        PresetFolder* f = rig.folder(std::string("/User/") + n);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->getPresetCount(), 1);
        const std::vector<PresetListItem> rows = f->getPresets();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].record->name, "One");
        EXPECT_EQ(static_cast<PresetDBFolder*>(f)->condition(), "p.path = ?1");
    }
}

TEST(PresetFolderDatabase, JunkAndMarksFollowTheShowJunkPreference) {
    PresetListFixture rig(2);  // Arpeggio, Bass
    ASSERT_TRUE(rig.database);
    ZT_Presets::Database& db = *rig.database;
    PresetFolder* bass = rig.folder("/Local/Bass");
    const int all = bass->getPresetCount();
    db.setFavourite(*db.findPresetIDByName("FM Bass", ".vpt", "/Local/Bass"), 0);
    db.setFavourite(*db.findPresetIDByName("Deep Sub", ".vpt", "/Local/Bass"), 3);
    EXPECT_EQ(bass->getPresetCount(), all - 1);
    std::map<std::string, int> marks;
    for (const PresetListItem& row : bass->getPresets()) marks[row.record->name] = row.record->mark;
    EXPECT_EQ(marks.count("FM Bass"), 0u);
    EXPECT_EQ(marks.at("Deep Sub"), 3);
    EXPECT_EQ(marks.at("Acid Line"), -1);
    rig.editor.setPreference("PresetBrowser", "ShowJunk", "YES", 0, true);
    EXPECT_EQ(bass->getPresetCount(), all);
    marks.clear();
    for (const PresetListItem& row : bass->getPresets()) marks[row.record->name] = row.record->mark;
    EXPECT_EQ(marks.at("FM Bass"), 0);
}

TEST(PresetFolderDatabase, TheTreeComesFromTheCacheOrTheDisk) {
    PresetListFixture rig(1);
    ASSERT_TRUE(rig.database);
    PresetDBFolder* user = static_cast<PresetDBFolder*>(rig.folder("/User"));
    // From a cache node: sorted by the tree's name order, paths from names.
    ZT_Presets::FolderNode node;
    for (const char* n : {"B", "a10", "a2"}) {
        ZT_Presets::FolderNode child;
        child.fsPath = (rig.lib.user / n).string();
        child.dbPath = std::string("/Elsewhere/") + n;
        node.children.push_back(child);
    }
    node.children[0].children.push_back(ZT_Presets::FolderNode{});
    node.children[0].children[0].fsPath = (rig.lib.user / "B" / "Inner").string();
    user->buildFromFolderCache(&node);
    EXPECT_EQ(dbFolderNames(user), (std::vector<std::string>{"a2", "a10", "B"}));
    EXPECT_TRUE(rig.folder("/User/B/Inner"));
    user->buildFromFolderCache(nullptr);
    EXPECT_TRUE(user->getChildren().empty());

    // From the disk: folders and links to folders, no files; a link back to
    // a folder above is listed once, not without end.
    fs::create_directories(rig.lib.user / "Real" / "Inner");
    rig.lib.writePreset(rig.lib.user, "Loose.vpt");
    fs::create_directory_symlink(rig.lib.local, rig.lib.user / "Linked");
    fs::create_directory_symlink(rig.lib.user, rig.lib.user / "Real" / "Inner" / "Up");
    user->rescanDirectory();
    EXPECT_EQ(dbFolderNames(user), (std::vector<std::string>{"Linked", "Real"}));
    EXPECT_TRUE(rig.folder("/User/Linked/Arpeggio"));
    EXPECT_TRUE(rig.folder("/User/Real/Inner"));
    EXPECT_FALSE(rig.folder("/User/Real/Inner/Up"));
    EXPECT_NE(rig.lib.log().find("leads back to a folder above it"), std::string::npos);

    // A directory that vanished: one warning, no children.
    PresetDBFolder gone("Gone", (rig.lib.user / "Gone").string());
    gone.rescanDirectory();
    EXPECT_TRUE(gone.getChildren().empty());
    EXPECT_NE(rig.lib.log().find("Warning: Can't access directory: " + gone.fsPath),
              std::string::npos);
}

TEST(PresetFolderDatabase, DiskChangesReachTheTreeAfterTheDatabasesEvents) {
    PresetListFixture rig(2);
    ASSERT_TRUE(rig.database);
    fs::create_directories(rig.lib.local / "Bass" / "Fresh");
    rig.lib.writePreset(rig.lib.local, "Bass/Fresh/New One.vpt");
    ASSERT_TRUE(rig.tickUntil([&] {
        PresetFolder* f = rig.folder("/Local/Bass/Fresh");
        return f && f->getPresetCount() == 1;
    })) << rig.lib.log();
    EXPECT_TRUE(rig.editor.sent(kMessageFoldersChanged));
    fs::remove_all(rig.lib.local / "Arpeggio");
    ASSERT_TRUE(rig.tickUntil([&] { return !rig.folder("/Local/Arpeggio"); })) << rig.lib.log();
}

TEST(PresetFolderDatabase, RenamingAFolderKeepsIdsAndMarks) {
    PresetListFixture rig(2);
    ASSERT_TRUE(rig.database);
    ZT_Presets::Database& db = *rig.database;
    ModulePresetList& list = *rig.list;
    fs::create_directories(rig.lib.local / "Bass" / "Soft");
    db.updateFolderCache();
    list.rebuildFolderTree();
    const int64_t acid = *db.findPresetIDByName("Acid Line", ".vpt", "/Local/Bass");
    db.setFavourite(acid, 2);
    list.setSelectedFolder(rig.folder("/Local/Bass/Soft"), true);

    PresetFolder* bass = rig.folder("/Local/Bass");
    ASSERT_TRUE(bass->canRename());
    bass->rename(&rig.editor, "  Basses ");
    EXPECT_TRUE(fs::is_directory(rig.lib.local / "Basses"));
    EXPECT_FALSE(fs::exists(rig.lib.local / "Bass"));
    EXPECT_EQ(db.findPresetIDByName("Acid Line", ".vpt", "/Local/Basses"), acid);
    EXPECT_EQ(db.getFavourite(acid), 2);
    EXPECT_EQ(list.selectedFolderPath, "/Local/Basses/Soft");
    EXPECT_TRUE(rig.folder("/Local/Basses/Soft"));
    EXPECT_FALSE(rig.folder("/Local/Bass"));
    EXPECT_TRUE(rig.editor.messageBoxes.empty());

    // The refusals: a name no file may have, an existing folder.
    PresetFolder* basses = rig.folder("/Local/Basses");
    basses->rename(&rig.editor, "Bass:Line");
    basses->rename(&rig.editor, "Arpeggio");
    ASSERT_EQ(rig.editor.messageBoxes.size(), 2u);
    EXPECT_EQ(rig.editor.messageBoxes[0],
              "Renaming folder failed|The name 'Bass:Line' can't be used.");
    EXPECT_EQ(rig.editor.messageBoxes[1],
              "Rename Preset Folder Error|Can not rename folder from "
              "'Basses' to 'Arpeggio'. Folder already exists.");
    EXPECT_TRUE(fs::is_directory(rig.lib.local / "Basses"));

    // The database cannot follow (it may not write): the user is told, and
    // the tree shows the disk as it is now.
    rig.editor.messageBoxes.clear();
    db.connection().exec("PRAGMA query_only=1;");
    basses->rename(&rig.editor, "Low");
    db.connection().exec("PRAGMA query_only=0;");
    EXPECT_TRUE(fs::is_directory(rig.lib.local / "Low"));
    ASSERT_EQ(rig.editor.messageBoxes.size(), 1u);
    EXPECT_EQ(rig.editor.messageBoxes[0].rfind("Rename Preset Folder Error|The folder 'Basses' was "
                                               "renamed to 'Low' on disk",
                                               0),
              0u)
        << rig.editor.messageBoxes[0];
    EXPECT_TRUE(rig.folder("/Local/Low"));
    EXPECT_FALSE(rig.folder("/Local/Basses"));
    // The rescan it started puts the rows where the files are, marks kept.
    ASSERT_TRUE(rig.tickUntil([&] {
        return db.lastToldState() == ZT_Presets::kReady &&
               db.findPresetIDByName("Acid Line", ".vpt", "/Local/Low").has_value();
    })) << rig.lib.log();
    EXPECT_EQ(db.getFavourite(*db.findPresetIDByName("Acid Line", ".vpt", "/Local/Low")), 2);
}

TEST(PresetFolderDatabase, FailuresDuringTimerWorkStayInsideTheFolders) {
    PresetListFixture rig(1);
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    PresetFolder* arpeggio = rig.folder("/Local/Arpeggio");
    ASSERT_GT(arpeggio->getPresetCount(), 0);
    // The catalogue answers nothing: counts, lists and the recount go on
    // with nothing and a log line, never an exception into the host.
    rig.database->connection().exec("ALTER TABLE main.presets RENAME TO presets_away;");
    EXPECT_EQ(arpeggio->getPresetCount(), 0);
    EXPECT_TRUE(arpeggio->getPresets().empty());
    list.folderCountState = 1;
    PresetFolder::forEachFolder(list.rootFolder.get(), [](PresetFolder* f) {
        f->shown = true;
        f->countStale = true;
    });
    EXPECT_NO_THROW(list.updateFolderCounts(true));
    EXPECT_NE(rig.lib.log().find("ERROR: could not count the presets of '/Local/Arpeggio'"),
              std::string::npos);
    EXPECT_NE(rig.lib.log().find("ERROR: could not list the presets of '/Local/Arpeggio'"),
              std::string::npos);
    rig.database->connection().exec("ALTER TABLE main.presets_away RENAME TO presets;");
    EXPECT_GT(arpeggio->getPresetCount(), 0);

    // A preset root that cannot be made (below a file): the rebuild on the
    // timer logs it and carries on.
    const fs::path blocker = writeFile(rig.lib.home() / "blocker", "x");
    auto stray = std::make_unique<PresetDBFolder>("User", (blocker / "User").string());
    PresetFolder* user = rig.folder("/User");
    stray->setParent(list.rootFolder.get(), true);
    list.rootFolder->removeChild(user);
    list.rootFolder->appendChild(std::move(stray));
    EXPECT_NO_THROW(list.handlePresetFoldersChanged(rig.database.get(), true));
    EXPECT_NE(rig.lib.log().find("ERROR: could not create the preset folder '" +
                                 (blocker / "User").string()),
              std::string::npos);
    EXPECT_TRUE(rig.folder("/Local/Arpeggio"));
}

}  // namespace
