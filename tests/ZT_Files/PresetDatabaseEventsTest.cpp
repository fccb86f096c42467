// Keeping the catalogue in step with the disk and with other openings of the
// same file: files renamed, moved, modified, removed and created on disk keep
// their ids and marks; events during a scan are owed a rescan; a database
// that does not own the file follows the owner and hears of its changes.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "tests/support/FrameTicks.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Test::PresetLibrary;

// Counts what a list model would hear.
class EventsTestDelegate final : public ZT_Presets::DatabaseUpdatesDelegate {
public:
    std::map<std::string, int> heard;
    std::vector<int32_t> states;

    void handleDatabaseStateChanged(ZT_Presets::Database*, int32_t state) override {
        states.push_back(state);
    }
    void handlePresetCountsChanged(ZT_Presets::Database*) override { ++heard["counts"]; }
    void handlePresetListChanged(ZT_Presets::Database*) override { ++heard["list"]; }
    void handlePresetFoldersChanged(ZT_Presets::Database*, bool) override { ++heard["folders"]; }
    void handlePresetTagChanged(ZT_Presets::Database*) override {}
    void handlePresetMetaDataChanged(ZT_Presets::Database*, ZT_PresetMetaDataType) override {}
    void handleSearchListChanged(ZT_Presets::Database*) override { ++heard["searches"]; }
    void handleSearchItemChanged(ZT_Presets::Database*) override {}
    void detachFromDatabase(ZT_Presets::Database*) override {}
    void handleContentInstalled(ZT_Presets::Database*) override {}
};

int64_t eventsTestId(ZT_Presets::Database& db, const std::string& folder, const std::string& name) {
    return db.findPresetIDByName(name, ".vpt", folder).value_or(-1);
}

TEST(PresetDatabaseEvents, FilesChangedOnDiskKeepTheirIdsAndMarks) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 3);  // Arpeggio, Bass, Brass
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    EventsTestDelegate delegate;
    db->addDelegate(&delegate);
    const int64_t renamed = eventsTestId(*db, "/Local/Bass", "Acid Line");
    const int64_t moved = eventsTestId(*db, "/Local/Bass", "Deep Sub");
    const int64_t removed = eventsTestId(*db, "/Local/Bass", "FM Bass");
    const int64_t modified = eventsTestId(*db, "/Local/Brass", "Synth Brass");
    db->setFavourite(renamed, 2);
    db->setFavourite(moved, 0);
    db->setFavourite(removed, 1);
    db->setFavourite(modified, 3);

    // A batch of what a user does in a file manager. (A rename and a move in
    // one batch cannot be told apart by their names; the move comes next.)
    fs::rename(lib.local / "Bass" / "Acid Line.vpt", lib.local / "Bass" / "Acid Slide.vpt");
    fs::remove(lib.local / "Bass" / "FM Bass.vpt");
    lib.writePreset(lib.local, "Brass/Synth Brass.vpt", "Author:\n'Edited'\nFeatures:\n'Poly'\n");
    ZT_Test::copyFile(lib.local / "Brass" / "Soft Horns.vpt",
                      lib.local / "Brass" / "Softer Horns.vpt");
    ASSERT_TRUE(PresetLibrary::tickUntil(*db, [&] {
        return eventsTestId(*db, "/Local/Brass", "Softer Horns") > 0 &&
               eventsTestId(*db, "/Local/Bass", "Acid Slide") > 0 &&
               db->getMetaData(modified)->author == "Edited";
    })) << lib.log();
    fs::rename(lib.local / "Bass" / "Deep Sub.vpt", lib.local / "Arpeggio" / "Deep Sub.vpt");
    ASSERT_TRUE(PresetLibrary::tickUntil(*db, [&] {
        return eventsTestId(*db, "/Local/Arpeggio", "Deep Sub") > 0;
    })) << lib.log();
    EXPECT_EQ(eventsTestId(*db, "/Local/Bass", "Acid Slide"), renamed);
    EXPECT_EQ(db->getFavourite(renamed), 2);
    EXPECT_EQ(eventsTestId(*db, "/Local/Arpeggio", "Deep Sub"), moved);
    EXPECT_EQ(db->getFavourite(moved), 0);
    EXPECT_FALSE(db->getPreset(removed));
    EXPECT_EQ(db->connection().queryInt64(
                  "SELECT count(*) FROM tagMap WHERE presetID=" + std::to_string(removed) + ";"),
              0);
    EXPECT_EQ(db->getFavourite(modified), 3);
    const ZT_Tags::TagGroup* features = db->tagDescription().findGroup("Features");
    EXPECT_EQ(ZT_Tags::joinTagNames(db->tagDescription(), db->getMetaData(modified)->tagsByGroup.at(
                                                              features->tagGroupID)),
              "Poly");
    EXPECT_GT(delegate.heard["counts"], 0);
    EXPECT_GT(delegate.heard["list"], 0);

    // A new folder with presets: listed at once, its presets come from an
    // add-only scan.
    fs::create_directories(lib.local / "Fresh");
    lib.writePreset(lib.local, "Fresh/One.vpt");
    ASSERT_TRUE(PresetLibrary::tickUntil(*db, [&] {
        return eventsTestId(*db, "/Local/Fresh", "One") > 0 &&
               db->lastToldState() == ZT_Presets::kReady;
    }));
    EXPECT_GT(delegate.heard["folders"], 0);
    EXPECT_EQ(db->getFavourite(renamed), 2);

    // A folder removed takes its rows and their marks.
    fs::remove_all(lib.local / "Bass");
    ASSERT_TRUE(PresetLibrary::tickUntil(*db, [&] {
        return db->count(ZT_Presets::sqlCountPresets("", true, std::string("/Local/Bass"))) == 0;
    }));
    EXPECT_FALSE(db->getFavourite(renamed));
    db->removeDelegate(&delegate);
}

// Events that arrive while a scan runs change nothing then; the batch owes a
// full rescan, which runs when the scan has ended.
TEST(PresetDatabaseEvents, EventsDuringAScanAreOwedARescan) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    ZT_Platform::RunLoop::main().runDue();  // the observer is watching

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> scans{0};
    db->impl().scanPhaseHook = [&](const char* phase) {
        if (std::string(phase) == "parsed" && scans++ == 0) released.wait();
    };
    db->rescan(false, false, false);
    const fs::path late = lib.writePreset(lib.local, "Late/Late.vpt");
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        ZT_Platform::RunLoop::main().runDue();
        return lib.log().find("-creation of '" + (lib.local / "Late").string()) !=
               std::string::npos;
    }));
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        ZT_Platform::RunLoop::main().runDue();
        return lib.log().find("NOTE: file system changes blocked by database scan.") !=
               std::string::npos;
    }));
    release.set_value();
    ASSERT_TRUE(PresetLibrary::tickUntil(
        *db, [&] { return scans >= 2 && db->lastToldState() == ZT_Presets::kReady; }));
    EXPECT_GT(eventsTestId(*db, "/Local/Late", "Late"), 0);
}

// A batch that settles blocked events starts a full rescan; its own folder
// change then waits for nothing: the running scan writes the folder cache.
TEST(PresetDatabaseEvents, TheEndOfABatchNeverWaitsForTheScanItStarts) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    db->impl().scanPhaseHook = [&](const char* phase) {
        if (std::string(phase) != "parsed") return;
        held = true;
        released.wait();
    };
    ZT_Presets::Database::Impl& impl = db->impl();
    impl.eventsBlocked = true;  // events came during an earlier scan
    fs::create_directories(lib.local / "Added");
    impl.beginEvents();
    impl.fileCreated((lib.local / "Added").string(), ZT_FilesystemObserver::ItemKind::Directory);
    const auto start = std::chrono::steady_clock::now();
    impl.endEvents(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(db->lastToldState(), ZT_Presets::kScanning);
    EXPECT_FALSE(impl.eventsBlocked);
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return held.load(); }));
    release.set_value();
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
    EXPECT_EQ(
        db->connection().queryInt64("SELECT count(*) FROM dirCache WHERE dbPath='/Local/Added';"),
        1);
}

// Two openings of one file (as two processes would have): the second does
// not own it, ignores file events, follows the owner's scan state and hears
// of the owner's changes through the change counter.
TEST(PresetDatabaseEvents, ADatabaseThatDoesNotOwnTheFileFollowsTheOwner) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    auto owner = lib.open();
    // The owner's scans wait at the end of their parse until released.
    std::promise<void> firstRelease, secondRelease;
    std::shared_future<void> releases[] = {firstRelease.get_future().share(),
                                           secondRelease.get_future().share()};
    std::atomic<int> scans{0};
    owner->impl().scanPhaseHook = [&](const char* phase) {
        if (std::string(phase) == "parsed") releases[std::min(scans++, 1)].wait();
    };
    lib.setUp(*owner);
    auto follower = lib.open();
    lib.setUp(*follower);
    EXPECT_FALSE(follower->isOwner());
    EXPECT_EQ(follower->state(), ZT_Presets::kRebuilding);  // the first scan is pending
    follower->timerTick();
    EXPECT_EQ(follower->lastToldState(), ZT_Presets::kForeignScan);
    firstRelease.set_value();
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*owner));
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*follower));

    EXPECT_TRUE(follower->pollExternalChanges());  // its first look
    EXPECT_FALSE(follower->pollExternalChanges());
    owner->renamePreset(eventsTestId(*owner, "/Local/Arpeggio", "Octave Jumper"), "Octaves");
    EXPECT_TRUE(follower->pollExternalChanges());
    EXPECT_FALSE(follower->pollExternalChanges());
    EXPECT_GT(eventsTestId(*follower, "/Local/Arpeggio", "Octaves"), 0);
    ASSERT_TRUE(follower->cachedFolderTreeValid());
    EXPECT_EQ(follower->cachedFolderTree().children.at(0).dbPath, "/Local");

    // The owner's rescan: the follower sits in "foreign scan" (from its next
    // look at the database, a few times a second), then ready.
    owner->rescan(false, false, false);
    EXPECT_TRUE(PresetLibrary::tickUntil(
        *follower, [&] { return follower->lastToldState() == ZT_Presets::kForeignScan; }));
    secondRelease.set_value();
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*owner));
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*follower));

    // Events reaching the follower change nothing and log nothing.
    follower->impl().beginEvents();
    follower->impl().fileRemoved((lib.local / "Arpeggio" / "Octave Jumper.vpt").string(),
                                 ZT_FilesystemObserver::ItemKind::File);
    follower->impl().endEvents(false);
    // (the owner's rescan read the name from the file again)
    EXPECT_GT(eventsTestId(*owner, "/Local/Arpeggio", "Octave Jumper"), 0);
}

// The ticks of a database that follows another's file run no statement
// while nothing is written (an open editor ticks 30 times a second, 10 at
// rest), and the owner's scan shows within two looks of its start: the look
// finds the file moved and only then reads the scan state. The looks come
// 0.27 s apart at either pace (counted in ticks, 0.8 s at rest).
TEST(PresetDatabaseEvents, AFollowerAsksNothingWhileIdleAndSeesAScanWithinTwoLooks) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    auto owner = lib.openReady();
    ASSERT_TRUE(owner);
    auto follower = lib.open();
    lib.setUp(*follower);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*follower));
    constexpr std::chrono::milliseconds kLook = ZT_Presets::kScanStateLookPeriod;
    for (const std::chrono::nanoseconds pace : {ZT_Test::kFrameTick, ZT_Test::kRestingTick}) {
        SCOPED_TRACE(testing::Message() << "a tick every " << pace.count() << " ns");
        // Ticks at the pace for `span`, on a clock of the test's own.
        auto now = std::chrono::steady_clock::now();
        const auto tickFor = [&](std::chrono::nanoseconds span) {
            for (const auto end = now + span; now < end;) follower->timerTick(now += pace);
        };
        tickFor(3 * kLook);  // the looks after set-up
        int statements = 0;
        sqlite3_trace_v2(
            follower->connection().handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* count, void*, void*) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &statements);
        tickFor(20 * kLook);
        EXPECT_EQ(statements, 0);

        std::promise<void> parsed, release;
        std::shared_future<void> released = release.get_future().share();
        owner->impl().scanPhaseHook = [&, once = true](const char* phase) mutable {
            if (std::string(phase) != "parsed" || !std::exchange(once, false)) return;
            parsed.set_value();
            released.wait();
        };
        owner->rescan(false, false, false);
        parsed.get_future().wait();
        tickFor(2 * kLook + pace);
        EXPECT_EQ(follower->lastToldState(), ZT_Presets::kForeignScan);
        EXPECT_GT(statements, 0);
        release.set_value();
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*owner));
        ASSERT_TRUE(PresetLibrary::tickUntilReady(*follower));
        sqlite3_trace_v2(follower->connection().handle(), 0, nullptr, nullptr);
        owner->impl().scanPhaseHook = nullptr;

        // With the file's stamp moved before every tick, every look asks the
        // database: 8 s of ticks make 30 looks.
        now = std::chrono::steady_clock::now();
        const boost::filesystem::path file = follower->impl().databasePath;
        std::time_t stamp = boost::filesystem::last_write_time(file);
        const uint64_t asked = follower->impl().scanStateQueries;
        for (const auto end = now + std::chrono::seconds(8); now < end;) {
            boost::filesystem::last_write_time(file, ++stamp);
            follower->timerTick(now += pace);
        }
        EXPECT_NEAR(double(follower->impl().scanStateQueries - asked), 30.0, 1.0) << "looks in 8 s";
    }
}

TEST(PresetDatabaseEvents, AnInconclusiveBatchRebuildsTheFolderCacheOnly) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    EventsTestDelegate delegate;
    db->addDelegate(&delegate);
    fs::create_directories(lib.local / "Quiet");
    ZT_Presets::Database::Impl& impl = db->impl();
    impl.beginEvents();
    impl.fileCreated((lib.local / "Quiet").string(), ZT_FilesystemObserver::ItemKind::Directory);
    impl.fileRenamed((lib.local / "Arpeggio").string(), "",
                     ZT_FilesystemObserver::ItemKind::Directory);
    impl.endEvents(true);
    EXPECT_NE(
        lib.log().find("NOTE: Encountered inconclusive filesystem event, rescan is required."),
        std::string::npos);
    EXPECT_TRUE(delegate.heard.empty());
    EXPECT_EQ(
        db->connection().queryInt64("SELECT count(*) FROM dirCache WHERE dbPath='/Local/Quiet';"),
        1);
    EXPECT_EQ(db->count(ZT_Presets::sqlCountPresets("", true, std::string("/Local/Arpeggio"))), 3);
    db->removeDelegate(&delegate);
}

}  // namespace
