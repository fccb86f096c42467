// Several processes on one preset database: a forked helper owns and scans
// while this process follows it, both write while the scan runs and while
// the sqlite3 shell holds the write lock; a helper killed in the middle of
// its scan's write phase leaves the last commit, and the next set-up scans
// again; an install registers its files under a write lock of its own; a
// process that may not write the file never owns it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "tests/support/PresetLibrary.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Test::PresetLibrary;

// One-byte messages through a pipe, with a timeout on reading.
class ProcessesTestPipe {
public:
    ProcessesTestPipe() { EXPECT_EQ(::pipe(m_fds), 0); }
    ~ProcessesTestPipe() {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    void send(char c) const { EXPECT_EQ(::write(m_fds[1], &c, 1), 1); }
    // The next byte, or 0 when none comes within `seconds`.
    char receive(double seconds = 30.0) const {
        pollfd p{m_fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(seconds * 1000)) != 1) return 0;
        char c = 0;
        return ::read(m_fds[0], &c, 1) == 1 ? c : 0;
    }

private:
    int m_fds[2] = {-1, -1};
};

// Runs `body` in a forked child, which ends with its result (no exit
// handlers, no leak check of the parent's copy); an exception ends it with
// 98, its text on the test's output.
pid_t processesTestFork(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "helper process %d: %s\n", int(::getpid()), e.what());
            code = 98;
        } catch (...) {
            std::fprintf(stderr, "helper process %d: an exception of another type\n",
                         int(::getpid()));
            code = 98;
        }
        ::_exit(code);
    }
    return pid;
}

int processesTestWait(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

int64_t processesTestId(ZT_Presets::Database& db, const std::string& folder,
                        const std::string& name) {
    return db.findPresetIDByName(name, ".vpt", folder).value_or(-1);
}

TEST(PresetDatabaseProcesses, TwoProcessesWriteDuringAScanAndAShellLockAndLoseNothing) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 4);  // Arpeggio, Bass, Brass, Drone
    if (!lib.shell("SELECT 1;")) GTEST_SKIP() << "no sqlite3 shell";
    ProcessesTestPipe commands, release, reports;

    const pid_t helper = processesTestFork([&] {
        auto db = lib.open();
        std::atomic<int> scans{0};
        db->impl().scanPhaseHook = [&](const char* phase) {
            if (std::string(phase) != "parsed" || scans++ == 0) return;
            reports.send('P');
            release.receive();
        };
        lib.setUp(*db);
        if (!db->isOwner() || !PresetLibrary::tickUntilReady(*db)) return 1;
        reports.send('O');
        for (;;) {
            const char command = commands.receive();
            if (command == 'S') {
                db->rescan(false, false, false);
            } else if (command == 'M' || command == 'N') {
                const bool first = command == 'M';
                db->setFavourite(
                    processesTestId(*db, "/Local/Brass", first ? "Synth Brass" : "Soft Horns"),
                    first ? 2 : 4);
                const std::string name = first ? "helper during scan" : "helper during lock";
                if (!db->savedSearches()->addSearch(first ? "pad" : "lead", {}, {}, &name))
                    return 2;
                reports.send('m');
            } else if (command == 'T') {
                if (!PresetLibrary::tickUntilReady(*db)) return 3;
                reports.send('t');
            } else {
                return command == 'Q' ? 0 : 4;
            }
        }
    });
    ASSERT_GT(helper, 0);
    ASSERT_EQ(reports.receive(), 'O');

    // This process comes up following the owner.
    auto db = lib.open();
    lib.setUp(*db);
    EXPECT_FALSE(db->isOwner());
    EXPECT_EQ(db->state(), ZT_Presets::kForeignScan);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
    EXPECT_TRUE(db->pollExternalChanges());
    const int64_t changesBefore = db->connection().queryInt64("SELECT dbcc FROM globals;");

    // The owner's rescan walks and parses, then waits.
    commands.send('S');
    ASSERT_EQ(reports.receive(), 'P');
    EXPECT_TRUE(PresetLibrary::tickUntil(
        *db, [&] { return db->lastToldState() == ZT_Presets::kForeignScan; }));
    db->setFavourite(processesTestId(*db, "/Local/Bass", "Acid Line"), 1);
    const std::string during = "follower during scan";
    ASSERT_TRUE(db->savedSearches()->addSearch("bass", {}, {}, &during));
    commands.send('M');
    ASSERT_EQ(reports.receive(), 'm');

    // The sqlite3 shell takes the write lock (waiting, as the processes do,
    // while the probe below holds it for a moment) and holds it until the
    // test lets it go, a second after it saw the lock taken; both processes
    // write meanwhile, and wait for it instead of failing. (A shell that
    // held it for a fixed second from its start could lose its lock to the
    // probe, or give it up before a loaded machine ran the probe again.)
    const std::string hold = (lib.databaseFile.parent_path() / "hold-lock").string();
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    // Lets the shell's lock go: a second after the test saw it taken (the
    // span both processes wait in), or at once when an assertion ends the
    // test before that.
    struct LockRelease {
        std::string fifo;
        std::thread thread;
        void after(std::chrono::steady_clock::time_point when) {
            thread = std::thread([this, when] {
                std::this_thread::sleep_until(when);
                letGo();
            });
        }
        void letGo() const {
            ZT_Test::waitUntil([&] {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                return fd >= 0 || errno != ENXIO;
            });
        }
        ~LockRelease() {
            if (thread.joinable())
                thread.join();
            else
                letGo();
        }
    } lockRelease{hold, {}};
    const pid_t shell = ZT_Test::startProgram({"sqlite3", lib.databaseFile.string(),
                                               ".timeout 60000", "BEGIN IMMEDIATE;",
                                               ".shell cat '" + hold + "' >/dev/null", "COMMIT;"});
    ASSERT_GT(shell, 0);
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        sqlite3* probe = nullptr;
        sqlite3_open(lib.databaseFile.c_str(), &probe);
        const bool locked =
            sqlite3_exec(probe, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        sqlite3_exec(probe, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(probe);
        return locked;
    }));
    const auto locked = std::chrono::steady_clock::now();
    lockRelease.after(locked + std::chrono::seconds(1));
    commands.send('N');
    db->setFavourite(processesTestId(*db, "/Local/Bass", "Deep Sub"), 3);
    const std::string lockName = "follower during lock";
    ASSERT_TRUE(db->savedSearches()->addSearch("keys", {}, {}, &lockName));
    EXPECT_GT(std::chrono::steady_clock::now() - locked, std::chrono::milliseconds(300));
    ASSERT_EQ(reports.receive(), 'm');
    EXPECT_EQ(ZT_Test::waitForProgram(shell), 0);

    // The scan goes on and writes; every mark set meanwhile survives it.
    release.send('R');
    commands.send('T');
    ASSERT_EQ(reports.receive(), 't');
    ASSERT_TRUE(
        PresetLibrary::tickUntil(*db, [&] { return db->lastToldState() == ZT_Presets::kReady; }));
    EXPECT_TRUE(db->pollExternalChanges());
    commands.send('Q');
    EXPECT_EQ(processesTestWait(helper), 0);

    EXPECT_EQ(*lib.shell("PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(*lib.shell("SELECT p.name||'='||m.tagID FROM presets p JOIN tagMap m ON "
                         "m.presetID=p.presetID WHERE m.tagID < 10000 ORDER BY p.name;"),
              "Acid Line=1\nDeep Sub=3\nSoft Horns=4\nSynth Brass=2\n");
    EXPECT_EQ(
        *lib.shell("SELECT name FROM savedSearches ORDER BY name;"),
        "follower during lock\nfollower during scan\nhelper during lock\nhelper during scan\n");
    // Eight recorded changes (four marks, four searches) and the scan's one.
    EXPECT_EQ(db->connection().queryInt64("SELECT dbcc FROM globals;"), changesBefore + 9);
}

TEST(PresetDatabaseProcesses, AScanKilledInItsWritePhaseLeavesTheLastCommitAndIsRedone) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 3);
    if (!lib.shell("SELECT 1;")) GTEST_SKIP() << "no sqlite3 shell";
    ProcessesTestPipe commands, reports;
    const pid_t helper = processesTestFork([&] {
        auto db = lib.open();
        std::atomic<int> writes{0};
        db->impl().scanPhaseHook = [&](const char* phase) {
            if (std::string(phase) != "written" || writes++ == 0) return;
            reports.send('W');  // every row deleted and written again, not committed
            for (;;) ::pause();
        };
        lib.setUp(*db);
        if (!PresetLibrary::tickUntilReady(*db)) return 1;
        db->setFavourite(processesTestId(*db, "/Local/Bass", "Acid Line"), 2);
        db->setFavourite(processesTestId(*db, "/Local/Brass", "Soft Horns"), 0);
        reports.send('O');
        if (commands.receive() != 'S') return 2;
        db->rescan(false, false, false);
        for (;;) {
            db->timerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_GT(helper, 0);
    ASSERT_EQ(reports.receive(), 'O');
    const std::string committed =
        *lib.shell("SELECT presetID, name, path FROM presets ORDER BY presetID;");
    commands.send('S');
    ASSERT_EQ(reports.receive(), 'W');
    ::kill(helper, SIGKILL);
    EXPECT_EQ(processesTestWait(helper), 1000 + SIGKILL);

    EXPECT_EQ(*lib.shell("PRAGMA integrity_check; SELECT scan FROM globals;"), "ok\n2\n");
    EXPECT_EQ(*lib.shell("SELECT presetID, name, path FROM presets ORDER BY presetID;"), committed);
    const std::string marks =
        "SELECT p.name||'='||m.tagID FROM presets p JOIN tagMap m ON "
        "m.presetID=p.presetID WHERE m.tagID < 10000 ORDER BY p.name;";
    EXPECT_EQ(*lib.shell(marks), "Acid Line=2\nSoft Horns=0\n");

    // The next set-up takes the lock over, scans again and keeps the marks.
    auto db = lib.open();
    lib.setUp(*db);
    EXPECT_TRUE(db->isOwner());
    EXPECT_NE(lib.log().find("ALERT! Recovering database from crash or misbehaving host..."),
              std::string::npos);
    ASSERT_TRUE(PresetLibrary::tickUntilReady(*db));
    EXPECT_EQ(db->lastScanOutcome(), ZT_Presets::ScanOutcome::kCompleted);
    EXPECT_EQ(*lib.shell(marks), "Acid Line=2\nSoft Horns=0\n");
    EXPECT_EQ(*lib.shell("PRAGMA integrity_check; SELECT scan, count(*) FROM globals, presets;"),
              "ok\n0|11\n");
}

// Two processes set up an old database at the same moment: the migration
// runs once (the set-up lock and an IMMEDIATE transaction), the other
// process finds it done, one of them owns and scans, and the marks of the
// old catalogue come through.
TEST(PresetDatabaseProcesses, TwoSetUpsAtOnceMigrateOnce) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 2);
    if (!lib.shell(".read '" +
                   (ZT_Test::sourceDir() / "tests/ZT_Files/data/presetdb_v5.sql").string() + "'")) {
        GTEST_SKIP() << "no sqlite3 shell";
    }
    ProcessesTestPipe go, reports, commands;
    const pid_t helper = processesTestFork([&] {
        if (go.receive() != 'G') return 1;
        auto db = lib.open();
        lib.setUp(*db);
        reports.send(db->isOwner() ? 'o' : 'f');
        while (commands.receive(0.005) != 'Q') db->timerTick();
        return 0;
    });
    ASSERT_GT(helper, 0);
    go.send('G');
    auto db = lib.open();
    lib.setUp(*db);
    const char helperRole = reports.receive();
    EXPECT_TRUE(helperRole == 'o' || helperRole == 'f');
    EXPECT_NE(db->isOwner(), helperRole == 'o');
    ASSERT_TRUE(PresetLibrary::tickUntil(*db, [&] {
        return db->lastToldState() == ZT_Presets::kReady &&
               db->getScanState() == ZT_Presets::kScanComplete;
    }));
    commands.send('Q');
    EXPECT_EQ(processesTestWait(helper), 0);
    EXPECT_EQ(*lib.shell("SELECT count(*), version, count FROM globals;"), "1|10|2\n");
    EXPECT_EQ(*lib.shell("SELECT p.name||'='||m.tagID FROM presets p JOIN tagMap m ON "
                         "m.presetID=p.presetID WHERE m.tagID < 10000 ORDER BY p.name;"),
              "Acid Line=2\nDeep Sub=0\n");
    EXPECT_EQ(lib.log().find("could not create tables"), std::string::npos);
}

// The helper of the journal test: its first connection (the check of the
// file, which the set-up lock covers) says so and waits for the test's go,
// so that the lock is held for as long as the test looks.
const ProcessesTestPipe* g_journalTestReports = nullptr;
const ProcessesTestPipe* g_journalTestGo = nullptr;

int journalTestPauseAtFirstOpen(sqlite3*, const char**, const sqlite3_api_routines*) {
    static bool paused = false;
    if (!paused) {
        paused = true;
        g_journalTestReports->send('o');
        g_journalTestGo->receive();
    }
    return SQLITE_OK;
}

// An old file's journal (a rollback journal) goes to write-ahead mode while
// the opening process holds the set-up lock: the switch needs the file to
// itself, and of two processes switching at once SQLite refused one
// without waiting ("database is locked"), which could then not use the
// file. So when the lock comes free after a process opened the file, the
// file has its write-ahead log. The helper stops at its first connection
// until this process has seen the lock held; catching a holder that is not
// stopped depended on the machine's speed (a fast one let five attempts
// pass unseen).
TEST(PresetDatabaseProcesses, AnOldFilesJournalIsSwitchedUnderTheSetUpLock) {
    PresetLibrary lib;
    if (!lib.shell(".read '" +
                   (ZT_Test::sourceDir() / "tests/ZT_Files/data/presetdb_v5.sql").string() + "'")) {
        GTEST_SKIP() << "no sqlite3 shell";
    }
    // Byte 18 of a database's header: 1 with a rollback journal, 2 with a
    // write-ahead log.
    const auto journalVersion = [](const fs::path& file) {
        std::ifstream in(file.string(), std::ios::binary);
        char header[20] = {};
        in.read(header, sizeof header);
        return int(header[18]);
    };
    ASSERT_EQ(journalVersion(lib.databaseFile), 1);
    const int fd = ::open((lib.databaseFile.string() + ".setup.lock").c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ProcessesTestPipe reports, go;
    const pid_t helper = processesTestFork([&] {
        g_journalTestReports = &reports;
        g_journalTestGo = &go;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&journalTestPauseAtFirstOpen));
        ZT_Presets::Database db(lib.databaseFile.string());
        return 0;
    });
    ASSERT_GT(helper, 0);
    ASSERT_EQ(reports.receive(), 'o') << "the helper never opened the file";
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) ::flock(fd, LOCK_UN);
    EXPECT_TRUE(held) << "the helper opened the file without the set-up lock";
    EXPECT_EQ(journalVersion(lib.databaseFile), 1);
    go.send('g');
    // Waiting in the kernel until the helper lets go of the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(journalVersion(lib.databaseFile), 2) << "the lock came free before the switch";
    ::close(fd);
    EXPECT_EQ(processesTestWait(helper), 0);
    EXPECT_EQ(journalVersion(lib.databaseFile), 2);
}

// An install's files are registered on a connection of the job's own that
// holds the write lock from its begin: a writer elsewhere waits for it
// rather than make the registration fail ("database is locked" at its first
// write, once another connection committed after its first read), and the
// main connection, which other code of this process uses meanwhile, never
// joins the registration's transaction.
TEST(PresetDatabaseProcesses, AnInstallRegistersItsFilesUnderAWriteLockOfItsOwn) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    const fs::path added = lib.writePreset(lib.user, "Installed/New.vpt");
    const fs::path hidden = lib.writePreset(lib.user, "Installed/._New.vpt");  // passed over
    // A writer that does not wait: it shows whether the lock is held.
    ZT_Sqlite::Database other(lib.databaseFile.string());
    sqlite3_busy_timeout(other.handle(), 0);
    bool mainInTransaction = true;
    std::string otherWrite, failure;
    db->beginInstall();
    std::thread job([&] {
        try {
            // An unknown replaced file is looked up (a read) and passed
            // over; the hidden file is a step without a write.
            db->reindexInstalledFiles(
                {(lib.local / "Gone.vpt").string()}, {hidden.string(), added.string()}, [&](float) {
                    if (!otherWrite.empty()) return;
                    mainInTransaction = sqlite3_get_autocommit(db->connection().handle()) == 0;
                    try {
                        other.exec("UPDATE globals SET lastUp = lastUp + 1;");
                        otherWrite = "stored";
                    } catch (const std::exception& e) {
                        otherWrite = e.what();
                    }
                });
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    job.join();
    db->endInstall();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(otherWrite, "database is locked");
    EXPECT_FALSE(mainInTransaction);
    EXPECT_TRUE(db->findPresetID(added.string()));
}

// A file an install writes over a preset of the catalogue is registered
// under that preset's id (the one lists and marks refer to), in place of a
// new row.
TEST(PresetDatabaseProcesses, AnInstallKeepsTheIdAndMarkOfEveryPresetItReplaces) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);  // Arpeggio: 3 presets
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    // The first row: a new row would get another id.
    int64_t id = -1;
    std::string name;
    {
        ZT_Sqlite::Statement first(db->connection(),
                                   "SELECT presetID, name FROM presets ORDER BY presetID LIMIT 1;");
        ASSERT_TRUE(first.nextRow());
        id = first.getInt64(0, -1);
        name = first.getString(1);
    }
    db->setFavourite(id, 3);
    const fs::path replaced =
        lib.writePreset(lib.local, "Arpeggio/" + name + ".vpt", "Author:\n'Me'\n");
    db->beginInstall();
    db->reindexInstalledFiles({replaced.string()}, {}, nullptr);
    db->endInstall();
    EXPECT_EQ(db->findPresetID(replaced.string()), id);
    EXPECT_EQ(db->getFavourite(id), 3);
    EXPECT_EQ(db->connection().queryInt64("SELECT count(*) FROM presets;"), 3);
}

// A process that may not write the file (another user's database, or a
// write-protected one) takes part as a follower and never owns it: owning
// means scanning and applying file events, which it could not store.
TEST(PresetDatabaseProcesses, AProcessThatCannotWriteTheDatabaseNeverOwnsIt) {
    PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 1);
    {
        auto db = lib.openReady();
        ASSERT_TRUE(db);
    }
    const fs::path lockFile = lib.databaseFile.string() + ".lock";
    if (::geteuid() != 0) {
        fs::permissions(lib.databaseFile, fs::owner_read | fs::group_read | fs::others_read);
        auto db = lib.open();
        lib.setUp(*db);
        EXPECT_FALSE(db->isOwner());
        EXPECT_FALSE(db->tryToOwn());
        EXPECT_EQ(db->state(), ZT_Presets::kForeignScan);
        return;
    }
    // As root (which may write any file) the follower runs as "nobody" in a
    // child; the folders it reads are opened to it, the database stays
    // root's (its folder writable, for the shared-memory index).
    for (fs::path p = lib.home(); !p.empty() && p != "/tmp" && p != "/"; p = p.parent_path()) {
        fs::permissions(p, fs::add_perms | fs::others_read | fs::others_exe);
    }
    for (const fs::path& p : {lib.scripts, lib.local, lib.user}) {
        fs::permissions(p, fs::add_perms | fs::others_read | fs::others_exe);
    }
    fs::permissions(lib.databaseFile.parent_path(), fs::all_all);
    const pid_t child = processesTestFork([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
        try {
            auto db = lib.open();
            lib.setUp(*db);
            if (db->isOwner() || db->tryToOwn()) return 11;
            return db->state() == ZT_Presets::kForeignScan ? 0 : 12;
        } catch (const std::exception&) {
            return 13;  // could not even read it: not the owner either
        }
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(processesTestWait(child), 0);
    // The lock was free all the time; nobody took it.
    ZT_FileLock probe(lockFile.string());
    EXPECT_TRUE(probe.lock());
}

}  // namespace
