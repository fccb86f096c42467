// The background scan: a full rebuild keeps every mark, also those set while
// it ran; add-only scans; a write phase that fails keeps the previous
// catalogue and says so; a full disk at the write that records a scan's
// end holds nobody for ever; an abort ends a slow scan's pause at once;
// legacy favourites lists; links and missing roots; files cut short while
// read.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/ZT_ThreadName.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/PresetLibrary.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Test::PresetLibrary;

// Every row of the catalogue as text: "folder/name|marks and tags".
std::string scanTestCatalogue(ZT_Presets::Database& db) {
    std::vector<std::string> lines;
    ZT_Sqlite::Statement rows(db.connection(),
                              "SELECT p.path||'/'||p.name||'|'||ifnull((SELECT group_concat(tagID) "
                              "FROM (SELECT tagID FROM tagMap m WHERE m.presetID=p.presetID ORDER "
                              "BY tagID)), '') FROM presets p;");
    while (rows.nextRow()) lines.push_back(rows.getString(0));
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

int64_t scanTestId(ZT_Presets::Database& db, const char* folder, const char* name) {
    return db.findPresetIDByName(name, ".vpt", folder).value_or(-1);
}

TEST(PresetDatabaseScan, AFullRebuildKeepsEveryMarkAlsoThoseSetWhileItRan) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 3);
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    db->setFavourite(scanTestId(*db, "/Local/Bass", "Acid Line"), 2);
    db->setFavourite(scanTestId(*db, "/Local/Bass", "Deep Sub"), 0);

    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    std::string threadName;
    db->impl().scanPhaseHook = [&](const char* phase) {
        if (std::string(phase) != "parsed") return;
        threadName = ZT_Platform::currentThreadName();
        reached.set_value();
        released.wait();
    };
    db->rescan(false, false, false);
    EXPECT_EQ(db->lastToldState(), ZT_Presets::kScanning);
    reached.get_future().wait();
    // While the scan runs (walked and parsed, not yet written), marks change.
    db->setFavourite(scanTestId(*db, "/Local/Bass", "Acid Line"), 4);
    db->setFavourite(scanTestId(*db, "/Local/Bass", "FM Bass"), 5);
    release.set_value();
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));

    EXPECT_EQ(threadName, "Vorn preset sca");  // "Vorn preset scan" cut to 15 bytes
    EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kCompleted);
    EXPECT_EQ(db->getFavourite(scanTestId(*db, "/Local/Bass", "Acid Line")), 4);
    EXPECT_EQ(db->getFavourite(scanTestId(*db, "/Local/Bass", "Deep Sub")), 0);
    EXPECT_EQ(db->getFavourite(scanTestId(*db, "/Local/Bass", "FM Bass")), 5);
    EXPECT_EQ(db->connection().queryInt64("SELECT count(*) FROM tagMap WHERE tagID < 10000;"), 3);
    EXPECT_EQ(db->connection().queryInt64("SELECT count(*) FROM favDump;"), 0);
    EXPECT_EQ(db->connection().queryInt64("SELECT min(presetID) FROM presets;"), 1);
    EXPECT_EQ(db->getScanState(), ZT_Presets::kScanComplete);
}

TEST(PresetDatabaseScan, AnAddOnlyScanIndexesTheNewFilesAndTouchesNothingElse) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);  // Arpeggio: 3 presets
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    const int64_t marked = scanTestId(*db, "/Local/Arpeggio", "Major Arp Up");
    db->setFavourite(marked, 1);
    db->addTag(marked, 50000);  // a tag no file names: only the catalogue has it
    const std::string before = scanTestCatalogue(*db);
    lib.writePreset(lib.user, "New/First.vpt", "Features:\n'Poly'\n");
    lib.writePreset(lib.user, "New/Second.vpt");

    // The new files' events are left undelivered: arriving while the scan
    // runs they are blocked and call for a full scan after it, which would
    // read every file again; this looks at the add-only scan alone.
    db->rescan(true, false, true);
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        db->timerTick();
        return db->lastToldState() == ZT_Presets::kReady;
    }));
    const std::string after = scanTestCatalogue(*db);
    for (std::string line; const char c : before) {
        line += c;
        if (c == '\n') {
            EXPECT_NE(after.find(line), std::string::npos) << line << "after the scan:\n" << after;
            line.clear();
        }
    }
    EXPECT_EQ(db->connection().queryInt64("SELECT count(*) FROM presets;"), 5);
    // The new ids continue after the largest one; which new file gets which
    // follows the folder listing, whose order is the file system's.
    EXPECT_EQ(std::minmax(
                  {scanTestId(*db, "/User/New", "First"), scanTestId(*db, "/User/New", "Second")}),
              std::make_pair(int64_t(4), int64_t(5)));
    const std::string log = lib.log();
    EXPECT_NE(log.find("preset library stats"), std::string::npos);
    EXPECT_NE(log.find("  presets:3"), std::string::npos);
    EXPECT_NE(log.find("scan vpt preset '" + (lib.user / "New").string()), std::string::npos);
    EXPECT_NE(log.find("  parse  time min "), std::string::npos);
}

// Whatever fails in the write phase, the previous catalogue stays, marks
// and all; the scan ends as failed (scan state 3, to be scanned again), not
// as completed.
TEST(PresetDatabaseScan, AWritePhaseThatFailsKeepsThePreviousCatalogue) {
    const char* triggers[] = {
        "CREATE TRIGGER refuse BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END;",
        "CREATE TRIGGER refuse BEFORE INSERT ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END;",
        ("CREATE TRIGGER refuse BEFORE INSERT ON tagMap WHEN NEW.tagID >= 10000 BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END;"),  // one text over two lines
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        PresetLibrary lib;
        lib.copyFactoryBank(lib.local, 2);
        auto db = lib.openReady();
        ASSERT_TRUE(db);
        db->setFavourite(scanTestId(*db, "/Local/Bass", "Acid Line"), 3);
        const std::string before = scanTestCatalogue(*db);
        const int64_t changes = db->connection().queryInt64("SELECT dbcc FROM globals;");
        db->connection().exec(trigger);

        db->rescan(false, false, false);
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
        EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kFailed);
        EXPECT_EQ(scanTestCatalogue(*db), before);
        EXPECT_EQ(db->getScanState(), ZT_Presets::kScanAbandoned);
        // Told once: the folder tree reads and clears it.
        EXPECT_TRUE(db->takeNotUpdated());
        EXPECT_FALSE(db->takeNotUpdated());
        EXPECT_EQ(db->connection().queryInt64("SELECT dbcc FROM globals;"), changes);
        const std::string log = lib.log();
        EXPECT_NE(log.find("ERROR: preset scan failed, the catalogue is kept as it was - "),
                  std::string::npos);
        size_t completed = 0;
        for (size_t at = log.find("preset scan completed"); at != std::string::npos;
             at = log.find("preset scan completed", at + 1)) {
            ++completed;
        }
        EXPECT_EQ(completed, 1u);  // the first scan only

        // Once the cause is gone, a scan from the abandoned state succeeds.
        db->connection().exec("DROP TRIGGER refuse;");
        db->rescan(false, false, false);
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
        EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kCompleted);
        EXPECT_EQ(scanTestCatalogue(*db), before);
        EXPECT_FALSE(db->takeNotUpdated());
    }
}

size_t scanTestCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Two openings of one library's database, as two processes have it: the
// owner, its first scan done, and a follower.
struct ScanTestOwnerAndFollower {
    PresetLibrary lib;
    std::unique_ptr<ZT_Presets::Database> owner, follower;
    ScanTestOwnerAndFollower() {
        lib.copyFactoryBank(lib.local, 1);
        owner = lib.openReady();
        follower = lib.open();
        lib.setUp(*follower);
    }
    // Both ready.
    bool ready() { return owner && PresetLibrary::tickUntilReady(*follower); }
};

// The disk fills exactly at the write that records how the owner's scan
// ended: its catalogue committed (scan state 0), or its write phase failed
// (3). The file then still says "running". The owner never takes that for
// another process's scan: it stays ready and writes the mark again at its
// ticks, which succeed once there is room; the follower waits for the
// owner until then, and goes on with it.
TEST(PresetDatabaseScan, AScanEndThatCannotBeWrittenIsWrittenAgainUntilItIs) {
    struct Case {
        const char* name;
        const char* refusal;  // makes the write phase fail, or null
        const char* endWrite;
        ZT_Presets::ScanOutcome outcome;
        int32_t scanState;
    };
    const Case cases[] = {
        {"completed", nullptr, "UPDATE main.globals SET scan=0",
         ZT_Presets::ScanOutcome::kCompleted, ZT_Presets::kScanComplete},
        {"failed",
         "CREATE TRIGGER refuse BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, "
         "'refused'); END;",
         "UPDATE main.globals SET scan=3", ZT_Presets::ScanOutcome::kFailed,
         ZT_Presets::kScanAbandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZT_Test::FullDiskVfs disk;  // before any connection is opened
        ScanTestOwnerAndFollower two;
        ASSERT_TRUE(two.ready());
        PresetLibrary& lib = two.lib;
        ZT_Presets::Database* owner = two.owner.get();
        ZT_Presets::Database* follower = two.follower.get();
        if (c.refusal) owner->connection().exec(c.refusal);

        disk.armAt(c.endWrite);
        owner->rescan(false, false, false);
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*owner));
        EXPECT_TRUE(disk.armed());
        EXPECT_EQ(owner->lastScanOutcome(), c.outcome);
        EXPECT_EQ(owner->unrecordedScanEnd(), "database or disk is full");
        ASSERT_TRUE(PresetLibrary::tickUntil(
            *follower, [&] { return follower->lastToldState() == ZT_Presets::kForeignScan; }));
        // Each tick of the owner tries again and fails: it stays ready.
        for (int i = 0; i < 5; ++i) {
            owner->timerTick();
            EXPECT_EQ(owner->lastToldState(), ZT_Presets::kReady) << i;
            EXPECT_EQ(owner->state(), ZT_Presets::kReady) << i;
        }
        EXPECT_EQ(owner->getScanState(), ZT_Presets::kScanRunning);
        EXPECT_EQ(scanTestCount(lib.log(),
                                "ERROR: could not record the end of the preset scan - "
                                "database or disk is full"),
                  1u)
            << lib.log();

        disk.disarm();
        owner->timerTick();
        EXPECT_EQ(owner->unrecordedScanEnd(), "");
        EXPECT_EQ(owner->getScanState(), c.scanState);
        EXPECT_EQ(owner->lastToldState(), ZT_Presets::kReady);
        EXPECT_NE(lib.log().find("NOTE: the end of the preset scan is recorded now."),
                  std::string::npos);
        if (c.refusal) {
            // An abandoned scan is scanned again (the owner's list does so);
            // the follower waits for that one.
            owner->connection().exec("DROP TRIGGER refuse;");
            owner->rescan(false, false, false);
            ASSERT_TRUE(PresetLibrary::tickUntilReady(*owner));
        }
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*follower));
        EXPECT_EQ(follower->getScanState(), ZT_Presets::kScanComplete);
    }
}

// An owner that goes while the end of its scan is still owed (the disk
// full to the last) leaves the file saying "running" and the lock free: the
// follower that takes the lock over scans again, as a set-up would, instead
// of waiting for a scan that nobody runs.
TEST(PresetDatabaseScan, AFollowerTakingOverAScanNobodyEndsScansAgain) {
    ZT_Test::FullDiskVfs disk;
    ScanTestOwnerAndFollower two;
    ASSERT_TRUE(two.ready());
    ZT_Presets::Database* follower = two.follower.get();
    disk.armAt("UPDATE main.globals SET scan=0");
    two.owner->rescan(false, false, false);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*two.owner));
    EXPECT_FALSE(two.owner->unrecordedScanEnd().empty());
    two.owner.reset();
    disk.disarm();

    ASSERT_TRUE(PresetLibrary::tickUntil(
        *follower, [&] { return follower->lastToldState() == ZT_Presets::kForeignScan; }));
    EXPECT_EQ(follower->getScanState(), ZT_Presets::kScanRunning);
    ASSERT_TRUE(follower->tryToOwn());
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*follower));
    EXPECT_EQ(follower->lastScanOutcome(), ZT_Presets::ScanOutcome::kCompleted);
    EXPECT_EQ(follower->getScanState(), ZT_Presets::kScanComplete);
    EXPECT_EQ(follower->connection().queryInt64("SELECT count(*) FROM presets;"), 3);
    EXPECT_NE(two.lib.log().find("ALERT! Recovering database from crash or misbehaving host..."),
              std::string::npos);
}

// A slow scan pauses before its write phase until a minute after its start;
// an abort (a host that quits) ends the pause at once.
TEST(PresetDatabaseScan, AnAbortEndsASlowScansPauseAtOnce) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    std::atomic<bool> pausing{false};
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    const std::string before = scanTestCatalogue(*db);
    db->impl().scanPhaseHook = [&](const char* phase) {
        if (std::string(phase) == "pausing") pausing = true;
    };
    db->rescan(false, true, false);
    // The abort comes during the pause.
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return pausing.load(); }, 60.0));
    const auto start = std::chrono::steady_clock::now();
    db->abortScan();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kAborted);
    EXPECT_EQ(db->getScanState(), ZT_Presets::kScanAbandoned);
    EXPECT_EQ(scanTestCatalogue(*db), before);
    EXPECT_NE(lib.log().find("waiting for preset scan to abort..."), std::string::npos);
    // Destroying a database with a slow scan running does not wait it out
    // either.
    db->rescan(false, true, false);
    const auto destroyed = std::chrono::steady_clock::now();
    db.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - destroyed, std::chrono::seconds(2));
}

TEST(PresetDatabaseScan, ANewDatabaseTakesTheLegacyFavouritesLists) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 2);
    std::ofstream((lib.local / "Favourites.db.txt").string())
        << "Growl Bass.vpt\n/Bass/\nAcid Line.vpt\r\nNope.vpt\n/Arpeggio/\nOctave Jumper.vpt";
    std::ofstream((lib.local / "Junk.db.txt").string()) << "/Bass/\tDeep Sub.vpt";
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->getFavourite(scanTestId(*db, "/Local/Bass", "Acid Line")), 1);
    EXPECT_EQ(db->getFavourite(scanTestId(*db, "/Local/Arpeggio", "Octave Jumper")), 1);
    EXPECT_EQ(db->getFavourite(scanTestId(*db, "/Local/Bass", "Deep Sub")), 0);
    // A name before any folder line matches nothing.
    EXPECT_FALSE(db->getFavourite(scanTestId(*db, "/Local/Bass", "Growl Bass")));
}

TEST(PresetDatabaseScan, LinksToWalkedFoldersAreWalkedOnceAndMissingRootsSkipped) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 2);
    fs::create_directory_symlink(lib.local, lib.local / "Bass" / "Loop");
    fs::remove_all(lib.user);
    // A soundset install's staging folder and the work folder of an unpack
    // (left over by a killed install or unpack) are not walked: neither a
    // folder of the tree nor a place of presets.
    for (const char* left : {".vorn-install-k1X2y3", ".Pads.unpacking-4242-k1X2y3/Pads/Bass"}) {
        fs::create_directories(lib.local / left);
        std::ofstream((lib.local / left / "Left.vpt").string())
            << "#ZT=Pulsemire\n#cm=main\nCcOp=100\n";
    }
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->connection().queryInt64("SELECT count(*) FROM presets;"), 9);
    const auto shell = lib.shell("SELECT level, dbPath FROM dirCache ORDER BY dbPath;");
    if (!shell) GTEST_SKIP() << "no sqlite3 shell";
    EXPECT_EQ(*shell, "0|/\n1|/Local\n2|/Local/Arpeggio\n2|/Local/Bass\n");
    ASSERT_TRUE(db->scannedFolderTreeValid());
    ASSERT_EQ(db->scannedFolderTree().children.size(), 1u);
    EXPECT_EQ(db->scannedFolderTree().children[0].children.size(), 2u);
}

// Reading never maps a file: another program that cuts or rewrites a preset
// while it is read gives a shorter text, never a SIGBUS that ends the host.
TEST(PresetDatabaseScan, FilesCutShortWhileTheyAreReadNeverFault) {
    ZT_Test::TempDir dir;
    const fs::path file = dir.write("Cut.vpt", std::string(256 * 1024, 'x'));
    std::atomic<bool> stop{false};
    std::thread cutter([&] {
        for (int i = 0; !stop; ++i) {
            fs::resize_file(file, i % 2 ? 0 : 256 * 1024);
        }
    });
    std::string text;
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(ZT_Presets::readPresetText(file.string(), text, nullptr));
        EXPECT_LE(text.size(), 256u * 1024u);
    }
    stop = true;
    cutter.join();
    std::string error;
    EXPECT_FALSE(ZT_Presets::readPresetText((dir.path() / "missing.vpt").string(), text, &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(ZT_Presets::readPresetText(dir.path().string(), text, &error));
}

}  // namespace
