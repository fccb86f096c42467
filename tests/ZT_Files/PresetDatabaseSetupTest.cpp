// Setting a preset database up: a new file over the factory bank as the
// sqlite3 shell and python3 read it, migrations from older schema versions
// (fixtures made by sqlite3 scripts), files at the database path that are no
// usable preset database, a set-up that fails (all or nothing), the tags
// database rebuild, ownership and the lock file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_FileLock.h"
#include "tests/support/PresetLibrary.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Test::PresetLibrary;

std::vector<std::string> setupTestSortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// "folder/name=mark" of every marked preset, sorted.
std::string setupTestDescribeMarks(ZT_Presets::Database& db) {
    std::vector<std::string> lines;
    for (const auto& record : db.queryPresets(ZT_Presets::sqlPresets(
             "p.presetID IN (SELECT presetID FROM main.tagMap WHERE tagID < 10000)", true,
             std::nullopt))) {
        lines.push_back(record->databaseFolder + "/" + record->name + "=" +
                        std::to_string(record->mark) + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

TEST(PresetDatabaseSetup, ANewFileOverTheFactoryBankHoldsWhatPythonReadsFromTheFiles) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local);
    auto db = lib.open();
    lib.setUp(*db);
    // A new file: its first scan runs as a recovery of the pending scan, in
    // the state "rebuilding", owned by this process.
    EXPECT_EQ(db->state(), ZT_Presets::kRebuilding);
    EXPECT_TRUE(db->isOwner());
    EXPECT_NE(lib.log().find("ALERT! Recovering database from crash or misbehaving host..."),
              std::string::npos);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
    EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kCompleted);
    EXPECT_EQ(db->scanProgress(), 1.0f);

    const auto shell = lib.shell("PRAGMA journal_mode; PRAGMA integrity_check;");
    if (!shell) GTEST_SKIP() << "the sqlite3 shell is not installed (package sqlite3)";
    EXPECT_EQ(*shell, "wal\nok\n");
    EXPECT_TRUE(
        ZT_Test::matchesGolden("ZT_Files/golden/presetdb_schema.txt", *lib.shell(".schema")));
    EXPECT_EQ(
        *lib.shell("SELECT version, product, count, dbcc, scan, tagCreate > 0, creation = lastUp "
                   "FROM globals; PRAGMA application_id;"),
        "10|" + lib.databaseFile.string() + "|1|1|0|1|1\n1349338210\n");
    EXPECT_EQ(*lib.shell("SELECT min(presetID), count(*) FROM presets;"), "1|48\n");

    // Rows, authors, banks and tags as python3 reads them from the files.
    const fs::path scratch = lib.home() / "oracle.txt";
    const ZT_Test::ProgramRun oracle = ZT_Test::runProgramWithOutput(
        {"/usr/bin/python3",
         (ZT_Test::sourceDir() / "tests/ZT_Files/data/preset_meta_oracle.py").string(),
         lib.local.string(), "/Local"},
        {}, scratch, 30);
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    const std::string stored = *lib.shell(
        "ATTACH '" + (lib.scripts / "Pulsemire_Presets.tagsdb").string() +
        "' AS t; "
        "SELECT 'P|'||path||'|'||name||'|'||ifnull(author,'')||'|'||ifnull(bank,'') FROM presets; "
        "SELECT 'T|'||p.path||'|'||p.name||'|'||g.name||':'||x.name FROM presets p JOIN tagMap m "
        "ON "
        "m.presetID=p.presetID JOIN t.tags x ON x.tagID=m.tagID JOIN t.tagGroups g ON "
        "g.tagGroupID=x.tagGroupID;");
    EXPECT_EQ(setupTestSortedLines(stored), setupTestSortedLines(oracle.output));
    EXPECT_GT(setupTestSortedLines(oracle.output).size(), 200u);
}

// Fixtures of older (and one newer) schema made by sqlite3 scripts. Older
// ones are rebuilt and their marks carried over the first scan by the
// favourites dump; version 8 is brought up to 10 in place; the newer one is
// used as current. Every one ends with the search-text table and the
// trigram index in step with the presets.
TEST(PresetDatabaseSetup, OlderSchemasAreRebuiltAndKeepTheirMarks) {
    struct Case {
        int version;
        const char* count;  // globals.count after set-up
        const char* marks;  // marks after the first scan
    } const cases[] = {
        {2, "1", "/Local/Bass/Acid Line=2\n"},
        {5, "1", "/Local/Bass/Acid Line=2\n/Local/Bass/Deep Sub=0\n"},
        {7, "1", "/Local/Bass/Acid Line=2\n"},
        {8, "6", "/Local/Bass/Acid Line=2\n"},
        {11, "4", "/Local/Bass/Acid Line=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        PresetLibrary lib;
        lib.copyFactoryBank(lib.local, 2);  // Arpeggio, Bass
        const fs::path script = ZT_Test::sourceDir() / "tests/ZT_Files/data" /
                                ("presetdb_v" + std::to_string(c.version) + ".sql");
        if (!lib.shell(".read '" + script.string() + "'")) GTEST_SKIP() << "no sqlite3 shell";
        {
            auto db = lib.open();
            lib.setUp(*db);
            EXPECT_EQ(db->state(), ZT_Presets::kRebuilding);
            ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
            EXPECT_EQ(setupTestDescribeMarks(*db), c.marks);
        }
        const std::string expectedVersion = c.version > 10 ? std::to_string(c.version) : "10";
        EXPECT_EQ(*lib.shell("SELECT version, count, scan FROM globals;"),
                  expectedVersion + "|" + c.count + "|0\n");
        // The old tag tables (version 2) and search table (version 5) are gone.
        EXPECT_EQ(*lib.shell("SELECT count(*) FROM sqlite_master WHERE name IN ('tags', "
                             "'tagGroups', 'search');"),
                  "0\n");
        EXPECT_EQ(*lib.shell("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                             "('idi','idb','idx','idp','idt','idtp','idpt');"),
                  "7\n");
        EXPECT_EQ(
            *lib.shell("SELECT count(*) FROM presets; SELECT count(*) FROM presets p JOIN "
                       "searchText s USING (presetID) WHERE s.fields = lower(p.name)||char(31)"
                       "||lower(p.author)||char(31)||lower(p.desc)||char(31)||lower(p.use)||"
                       "char(31)||lower(p.bank) AND s.missing = 0; SELECT count(*) FROM "
                       "searchText;"),
            "9\n9\n9\n");
        EXPECT_EQ(*lib.shell("PRAGMA integrity_check; SELECT count(*) FROM favDump;"), "ok\n0\n");
        // FTS5's own check that the index holds exactly the presets' text.
        EXPECT_EQ(
            lib.shell("INSERT INTO searchIndex(searchIndex) VALUES('integrity-check'); SELECT "
                      "(SELECT count(*) FROM searchIndex WHERE searchIndex MATCH '\"lin\"') = "
                      "(SELECT count(*) FROM presets WHERE name LIKE '%lin%' OR author LIKE "
                      "'%lin%' OR desc LIKE '%lin%' OR use LIKE '%lin%' OR bank LIKE '%lin%');"),
            std::optional<std::string>("1\n"));
        if (c.version == 11) {
            EXPECT_NE(lib.log().find("WARNING: index idx didn't exist. Trying to create."),
                      std::string::npos);
            EXPECT_NE(lib.log().find("TagsDB and PresetDB out of sync (tag creation changed). "
                                     "Requires scanning..."),
                      std::string::npos);
        }
    }
}

// The marks of a rebuilt schema live only in the favourites dump until the
// first scan has written them back; a host that quits during that scan, and
// the next set-up (which dumps the then empty catalogue), keep them there.
TEST(PresetDatabaseSetup, AMigrationsMarksSurviveAnInterruptedFirstScan) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 2);
    if (!lib.shell(".read '" +
                   (ZT_Test::sourceDir() / "tests/ZT_Files/data/presetdb_v7.sql").string() + "'")) {
        GTEST_SKIP() << "no sqlite3 shell";
    }
    {
        auto db = lib.open();
        db->setup(lib.tagDefinition().string(), lib.nksMap().string(), false, false, true);
        db->abortScan();  // the slow scan's pause ends at once
        EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kAborted);
    }
    EXPECT_EQ(*lib.shell("SELECT count(*) FROM presets; SELECT path, name, tagID FROM favDump;"),
              "0\n/Local/Bass|Acid Line|2\n");
    auto db = lib.open();
    lib.setUp(*db);
    EXPECT_NE(lib.log().find("Recovering database from quitting while scanning..."),
              std::string::npos);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
    EXPECT_EQ(setupTestDescribeMarks(*db), "/Local/Bass/Acid Line=2\n");
}

// A file at the database path that is not a usable preset database is
// reported, moved aside under a dated name with its bytes, and a new
// database is made in its place.
TEST(PresetDatabaseSetup, UnusableFilesAreReportedAndMovedAsideNeverDeleted) {
    struct Case {
        const char* what;
        const char* shellScript;  // made by the sqlite3 shell, or plain bytes
        const char* bytes;
        const char* reason;
    } const cases[] = {
        {"text", nullptr, "just some text, not a database at all", "file is not a database"},
        {"foreign", "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine');", nullptr,
         "another program's database (no globals table)"},
        {"application id",
         "PRAGMA application_id=1234; CREATE TABLE globals(version INT);INSERT INTO globals "
         "VALUES(8);",
         nullptr, "another program's database (application_id 0x4d2)"},
        {"damaged page",
         "CREATE TABLE globals(version INT);INSERT INTO globals VALUES(8);"
         "CREATE TABLE presets(x TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
         "INSERT INTO presets SELECT hex(randomblob(200)) FROM n;",
         nullptr, "corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetLibrary lib;
        if (c.shellScript) {
            if (!lib.shell(c.shellScript)) GTEST_SKIP() << "no sqlite3 shell";
        } else {
            std::ofstream(lib.databaseFile.string()) << c.bytes;
        }
        if (std::string(c.what) == "damaged page") {
            // Scribble over the middle of the file (a page of the table).
            std::fstream f(lib.databaseFile.string(),
                           std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4096 * 5 + 100);
            f << std::string(600, '\x7f');
        }
        const std::string original = ZT_Test::readFile(lib.databaseFile);
        {
            auto db = lib.open();
            lib.setUp(*db);
            ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
            EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kCompleted);
        }
        const std::string log = lib.log();
        EXPECT_NE(log.find("ERROR: the preset database '" + lib.databaseFile.string() +
                           "' is not usable: " + c.reason),
                  std::string::npos)
            << log;
        std::vector<fs::path> aside;
        for (const fs::directory_entry& e :
             fs::directory_iterator(lib.databaseFile.parent_path())) {
            if (e.path().extension() == ".unusable") aside.push_back(e.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ZT_Test::readFile(aside[0]), original);
        EXPECT_NE(aside[0].filename().string().find("Pulsemire_Presets.presetsdb.20"),
                  std::string::npos);
        EXPECT_EQ(*lib.shell("PRAGMA integrity_check; SELECT version FROM globals;"), "ok\n10\n");
    }
}

// A set-up that fails leaves the file exactly as it was (a version-5 file
// keeps its old tables, rows and marks, and is migrated by the next set-up
// once the cause is gone), says so in its state and throws.
TEST(PresetDatabaseSetup, ASetUpThatFailsLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        const char* shellScript;     // run on the version-5 file
        const char* definitionLine;  // appended to the tag definition
        const char* cure;            // shell script that removes the cause
    } const cases[] = {
        // The new preset tables cannot be made after the old ones were
        // dropped: a table holds the name of one of their indexes.
        {"new tables", "CREATE TABLE idb(x);", nullptr, "DROP TABLE idb;"},
        // The tag set cannot be built (a tag twice in one group).
        {"tag set", nullptr, "\nMood:\n'Calm, Calm'\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetLibrary lib;
        lib.copyFactoryBank(lib.local, 2);
        const fs::path script = ZT_Test::sourceDir() / "tests/ZT_Files/data/presetdb_v5.sql";
        if (!lib.shell(".read '" + script.string() + "'")) GTEST_SKIP() << "no sqlite3 shell";
        if (c.shellScript) lib.shell(c.shellScript);
        const fs::path definition = lib.tagDefinition();
        const std::string goodDefinition = ZT_Test::readFile(definition);
        if (c.definitionLine) std::ofstream(definition.string(), std::ios::app) << c.definitionLine;
        const std::string before = *lib.shell(".dump");
        {
            auto db = lib.open();
            EXPECT_THROW(lib.setUp(*db), std::runtime_error);
            EXPECT_EQ(db->state(), ZT_Presets::kSettingUp);
        }
        EXPECT_EQ(*lib.shell(".dump"), before);
        EXPECT_EQ(*lib.shell("PRAGMA integrity_check;"), "ok\n");

        if (c.cure) lib.shell(c.cure);
        if (c.definitionLine) std::ofstream(definition.string()) << goodDefinition;
        auto db = lib.open();
        lib.setUp(*db);
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
        EXPECT_EQ(setupTestDescribeMarks(*db), "/Local/Bass/Acid Line=2\n/Local/Bass/Deep Sub=0\n");
    }
}

TEST(PresetDatabaseSetup, OneOwnerTheLockFileStaysAndAReopenedCurrentFileNeedsNoScan) {
    PresetLibrary lib;
    // A folder that does not exist fails at once (there is no lock to wait
    // for).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ZT_Presets::Database((lib.home() / "no" / "such.presetsdb").string()),
                 ZT_Sqlite::exceptions::cantopen);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    lib.copyFactoryBank(lib.local, 1);
    auto first = lib.open();
    lib.setUp(*first);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*first));
    const fs::path lockFile = lib.databaseFile.string() + ".lock";
    EXPECT_TRUE(fs::exists(lockFile));

    // A second opening of the same file (another instance, or another
    // process) follows the owner.
    auto second = lib.open();
    lib.setUp(*second);
    EXPECT_FALSE(second->isOwner());
    EXPECT_EQ(second->state(), ZT_Presets::kForeignScan);
    ASSERT_TRUE(PresetLibrary::tickUntil(
        *second, [&] { return second->lastToldState() == ZT_Presets::kReady; }));
    EXPECT_FALSE(second->isOwner());

    // The owner goes; its lock file stays (deleting it could let two
    // processes own the database), and the follower can take the lock over.
    EXPECT_FALSE(second->tryToOwn());
    first.reset();
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_TRUE(second->tryToOwn());
    EXPECT_TRUE(second->isOwner());
    second.reset();
    {
        ZT_FileLock probe(lockFile.string());
        EXPECT_TRUE(probe.lock());
    }

    // A current file, scanned, same tags database, no scan on start-up: the
    // owner is ready at once and tells it at the next tick. It leaves the
    // change counter as it is (other processes compare it with their copy).
    const std::string changes = *lib.shell("SELECT dbcc FROM globals;");
    EXPECT_NE(changes, "0\n");
    auto third = lib.open();
    lib.setUp(*third);
    EXPECT_EQ(*lib.shell("SELECT dbcc FROM globals;"), changes);
    EXPECT_TRUE(third->isOwner());
    EXPECT_EQ(third->state(), ZT_Presets::kReady);
    EXPECT_EQ(third->lastToldState(), ZT_Presets::kRebuilding);
    third->timerTick();
    EXPECT_EQ(third->lastToldState(), ZT_Presets::kReady);
    EXPECT_EQ(*lib.shell("SELECT count FROM globals;"), "3\n");
}

// The tags database is rebuilt when its definition is newer, by renaming a
// complete new file over it: a connection that has the old file attached
// keeps reading the old one. Predefined searches are installed once.
TEST(PresetDatabaseSetup, TagsDatabaseRebuildsByRenameAndPredefinedSearchesInstallOnce) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 2);
    std::ofstream(lib.predefinedSearches().string()) << R"({"predefinedSearches": [
              {"id": "p.bass", "name": "All Basses", "search": "#Bass:*"},
              {"id": "p.broken", "name": 7, "search": "x"},
              {"id": "p.mono", "name": "Mono Leads", "search": "lead #Features:Mono"}]})";
    {
        auto db = lib.openReady();
        ASSERT_TRUE(db);
        const auto saved = db->savedSearches();
        ASSERT_EQ(saved->getItems().size(), 2u);
        EXPECT_EQ(saved->getItems()[0]->name, "All Basses");
        const ZT_Tags::TagGroup* bass = db->tagDescription().findGroup("Bass");
        ASSERT_NE(bass, nullptr);
        EXPECT_EQ(saved->getItems()[0]->allInGroup, std::vector<int64_t>{bass->tagGroupID});
        EXPECT_EQ(saved->getItems()[1]->searchString, "lead");
        EXPECT_EQ(saved->getItems()[1]->tagsIncluded.size(), 1u);
        EXPECT_NE(lib.log().find("predefined search 2 in '"), std::string::npos);
    }
    const fs::path tagsdb = lib.scripts / "Pulsemire_Presets.tagsdb";
    ZT_Sqlite::Database reader(":memory:");
    ZT_Sqlite::Statement attach(reader, "ATTACH DATABASE ? AS old;");
    attach.bindText(1, tagsdb.string());
    attach.execute();
    const int64_t groups = reader.queryInt64("SELECT count(*) FROM old.tagGroups;");

    // A newer definition with one more group, and one more predefined search,
    // built in a later second (the tags database's creation stamp counts
    // whole seconds).
    const std::time_t built = std::time(nullptr);
    while (std::time(nullptr) <= built) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::ofstream(lib.tagDefinition().string(), std::ios::app) << "\nMood:\n'Happy, Sad'\n";
        fs::last_write_time(lib.tagDefinition(), fs::last_write_time(tagsdb) + 5);
        std::ofstream(lib.predefinedSearches().string()) << R"({"predefinedSearches": [
                  {"id": "p.bass", "name": "All Basses", "search": "#Bass:*"},
                  {"id": "p.happy", "name": "Happy", "search": "#Mood:Happy"}]})";
    }
    {
        auto db = lib.open();
        db->setup(lib.tagDefinition().string(), lib.nksMap().string(), false, false, false);
        EXPECT_EQ(db->state(), ZT_Presets::kRebuilding);
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
        std::vector<std::string> names;
        for (const auto& item : db->savedSearches()->getItems()) names.push_back(item->name);
        EXPECT_EQ(names, (std::vector<std::string>{"All Basses", "Happy", "Mono Leads"}));
        // The user deletes one; it never comes back.
        db->savedSearches()->removeItem(db->savedSearches()->getItems()[0]->ID);
    }
    EXPECT_EQ(reader.queryInt64("SELECT count(*) FROM old.tagGroups;"), groups);
    ZT_Sqlite::Database fresh(tagsdb.string());
    EXPECT_EQ(fresh.queryInt64("SELECT count(*) FROM tagGroups;"), groups + 1);
    {
        fs::last_write_time(lib.tagDefinition(), fs::last_write_time(tagsdb) + 5);
        auto db = lib.openReady();
        ASSERT_TRUE(db);
        std::vector<std::string> names;
        for (const auto& item : db->savedSearches()->getItems()) names.push_back(item->name);
        EXPECT_EQ(names, (std::vector<std::string>{"Happy", "Mono Leads"}));
    }
    // No temporary file is left beside the tags database.
    for (const fs::directory_entry& e : fs::directory_iterator(lib.scripts)) {
        EXPECT_EQ(e.path().extension().string() == ".tmp", false) << e.path();
    }
}

}  // namespace

// A folder or a FIFO at one of the database's lock files' names (the
// owner's "<database>.lock", the set-up's "<database>.setup.lock"): a
// folder was opened read-only and taken as the lock, losing its search
// bits to the lock's 0644, a FIFO became readable by others; then the
// set-up ran without its lock, and a new database waited for an owner that
// could never come. Each is refused and keeps its bits, and the set-up
// ends at once saying why: nobody can hold the set-up lock, nor own a
// database whose first scan is pending. A scanned database needs no owner
// to be read: with the owner's lock blocked it is set up and followed as it
// stands, and says why nobody owns it.
TEST(PresetDatabaseSetup, NoRegularFileAtALocksNameIsRefusedAndKeepsItsBits) {
    for (const std::string suffix : {".lock", ".setup.lock"}) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(suffix + (folder ? ": a folder" : ": a FIFO"));
            PresetLibrary lib;
            const fs::path node = lib.databaseFile.string() + suffix;
            const auto block = [&] {
                if (folder) {
                    fs::create_directory(node);
                    ::chmod(node.c_str(), 0755);
                } else {
                    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
                }
            };
            const auto keptItsBits = [&] {
                struct stat st {};
                ASSERT_EQ(::lstat(node.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, folder ? 0755u : 0600u);
                EXPECT_EQ(folder ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode), true);
            };
            const std::string why = "'" + node.string() + "' is " +
                                    (folder ? "a folder" : "a FIFO") + ", not a regular file";
            const bool ownersLock = suffix == ".lock";
            block();
            std::string said;
            try {
                auto db = lib.open();
                lib.setUp(*db);
            } catch (const std::runtime_error& e) {
                said = e.what();
            }
            EXPECT_EQ(said, "the preset database '" + lib.databaseFile.string() + "' cannot be " +
                                (ownersLock ? "scanned: its lock " : "set up: its set-up lock ") +
                                why);
            keptItsBits();
            const std::vector<std::string> lines = setupTestSortedLines(lib.log());
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "Not locked: " + why), 1) << lib.log();
            if (!ownersLock) continue;

            // Scanned first, then blocked: read as it stands, owned by nobody.
            fs::remove(node);
            ASSERT_TRUE(lib.openReady());
            fs::remove(node);
            block();
            auto db = lib.open();
            EXPECT_NO_THROW(lib.setUp(*db));
            EXPECT_FALSE(db->isOwner());
            EXPECT_FALSE(db->tryToOwn());
            EXPECT_EQ(db->ownerLockProblem(), why);
            EXPECT_TRUE(PresetLibrary::tickUntilReady(*db));
            keptItsBits();
        }
    }
}
