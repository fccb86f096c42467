// Every lock file the programs take, as each program meets it: a lock that
// nobody can hold (a folder, a FIFO, a link to nowhere or to another file
// at its name) ends the work at once with a line saying why, or, where
// nothing can be lost, lets it go on; and a lock another process really
// holds is waited for, then taken.
#include <gtest/gtest.h>

#include <signal.h>

#include <boost/filesystem.hpp>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LockFileNodes.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

// A guard on each run, far beyond the second or two a run takes: a
// program still running then is a program that waits for good.
constexpr int kRunGuardSeconds = 120;

// Where the programs keep their locks below a home.
fs::path lockTestDatabase(const fs::path& home) {
    return home / ".local/share/Vorn/Pulsemire/PresetDatabase/Pulsemire_Presets.presetsdb";
}
fs::path lockTestPreferenceLock(const fs::path& home) {
    return home / ".local/share/Vorn/com.Vorn.Pulsemire.Preferences.txt.lock";
}

bool lockTestHasLine(const std::string& output, const std::string& line) {
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);)
        if (l == line) return true;
    return false;
}

// One program run in a home of its own, over the staged product data.
ZT_Test::ProgramRun lockTestRun(const fs::path& home, std::vector<std::string> args) {
    return ZT_Test::runProgramWithOutput(
        args, {"HOME=" + home.string(), std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE},
        home / "output.txt", kRunGuardSeconds);
}

}  // namespace

// Each lock name of each program that takes it, with each kind of node at
// the name: the preset database's owner lock and set-up lock (a new
// database, whose first scan nobody could make) end pulsemire-presets'
// scan, list and search with status 1 and the reason; the editor (the
// screenshot tool runs the plug-in's editor) tells it as the plug-in's
// alert and goes on over a database in memory, the file untouched. The
// preference lock is passed over with a log line: the file is replaced in
// one rename either way. Before, the presets tool waited for good and
// the editor showed "updating database..." for ever. Every node stays as
// it was.
TEST(ToolsLockFiles, EveryLockNobodyCanHoldEndsOrPassesWithItsLine) {
    ZT_Test::ScopedHome outer;
    enum class Lock { kOwner, kSetUp, kPreferences };
    struct Program {
        const char* name;
        std::vector<std::string> args;
        bool editor;
    };
    const Program programs[] = {
        {"scan", {ZT_PRESETS_PROGRAM, "scan"}, false},
        {"list", {ZT_PRESETS_PROGRAM, "list", "/Local"}, false},
        {"search", {ZT_PRESETS_PROGRAM, "search", "bass"}, false},
        {"editor", {ZT_EDITOR_SHOT_PROGRAM, "--verbose"}, true},
    };
    struct Row {
        std::string what;
        fs::path home;
        std::vector<std::string> args;
        ZT_Test::PlacedLockNode node;
        int status;
        std::string line;
        ZT_Test::ProgramRun run;
    };
    std::vector<Row> rows;
    int n = 0;
    for (const Lock lock : {Lock::kOwner, Lock::kSetUp, Lock::kPreferences})
        for (const Program& program : programs) {
            // Only the editor takes the preference lock.
            if (lock == Lock::kPreferences && !program.editor) continue;
            for (const ZT_Test::LockNode node : ZT_Test::kLockNodes) {
                Row row;
                row.home = outer.home() / ("row" + std::to_string(n++));
                const fs::path database = lockTestDatabase(row.home);
                const fs::path at = lock == Lock::kOwner   ? database.string() + ".lock"
                                    : lock == Lock::kSetUp ? database.string() + ".setup.lock"
                                                           : lockTestPreferenceLock(row.home);
                row.what = std::string(program.name) + ", " + at.filename().string() + " " +
                           ZT_Test::lockNodeRow(node);
                row.node = ZT_Test::placeLockNode(at, node);
                row.args = program.args;
                if (program.editor)
                    row.args.insert(row.args.end(), {"-o", (row.home / "shot.png").string()});
                const std::string why =
                    "the preset database '" + database.string() + "' cannot be " +
                    (lock == Lock::kOwner ? "scanned: its lock " : "set up: its set-up lock ") +
                    row.node.refusal();
                if (lock == Lock::kPreferences) {
                    row.status = 0;
                    row.line = "WARNING: preference lock not taken, going on without it: " +
                               row.node.refusal();
                } else if (program.editor) {
                    row.status = 0;
                    row.line =
                        "pulsemire-editor-shot: Preset Database not accessable: Please fix "
                        "permission, then restart. path: " +
                        database.string() + ", error: " + why + ".";
                } else {
                    row.status = 1;
                    row.line = "pulsemire-presets: " + why;
                }
                rows.push_back(std::move(row));
            }
        }

    // Four runs at a time: each waits for its program to end by itself.
    std::vector<std::thread> runners;
    std::atomic<size_t> next{0};
    for (int t = 0; t < 4; ++t)
        runners.emplace_back([&] {
            for (size_t i; (i = next++) < rows.size();)
                rows[i].run = lockTestRun(rows[i].home, rows[i].args);
        });
    for (std::thread& t : runners) t.join();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NE(row.run.status, -1) << "still running after " << kRunGuardSeconds << " s";
        EXPECT_EQ(row.run.status, row.status) << row.run.output;
        EXPECT_TRUE(lockTestHasLine(row.run.output, row.line)) << "no line:\n"
                                                               << row.line << "\nin:\n"
                                                               << row.run.output;
        EXPECT_TRUE(ZT_Test::lockNodeKept(row.node));
    }
}

// A lock that another process holds (util-linux's flock(1), an outside
// party) is waited for: the program comes back to it while it is held
// (seen as its opens of the lock file) and takes it once it is free, and
// scans or lists as if it had been free. When the holder leaves something
// that is no lock file at the name instead, the wait ends with the reason.
TEST(ToolsLockFiles, ALockAnotherProcessHoldsIsWaitedForThenTaken) {
    if (ZT_Test::runProgram({"flock", "--version"}) != 0)
        GTEST_SKIP() << "flock(1) from util-linux is not installed";
    ZT_Test::ScopedHome outer;
    int n = 0;
    for (const std::string suffix : {".lock", ".setup.lock"})
        for (const char* command : {"scan", "list"})
            for (const bool leavesAFolder : {false, true}) {
                const fs::path home = outer.home() / ("row" + std::to_string(n++));
                const fs::path database = lockTestDatabase(home);
                const fs::path lock = database.string() + suffix;
                SCOPED_TRACE(std::string(command) + ", " + lock.filename().string() +
                             (leavesAFolder ? " held, then a folder" : " held, then free"));
                fs::create_directories(database.parent_path());
                const pid_t holder =
                    ZT_Test::startProgram({"flock", "-o", lock.string(), "sleep", "600"});
                ASSERT_GT(holder, 0);
                ASSERT_TRUE(ZT_Test::waitUntil([&] {
                    return ZT_Test::runProgram({"flock", "-n", lock.string(), "true"}) == 1;
                }));
                ZT_Test::FileOpenWatch opens(lock);
                std::vector<std::string> args = {ZT_PRESETS_PROGRAM, command};
                if (std::string(command) == "list") args.push_back("/Local");
                std::future<ZT_Test::ProgramRun> run =
                    std::async(std::launch::async, [&] { return lockTestRun(home, args); });
                // Three tries on the held lock, and the program still there.
                const bool cameBack = opens.waitForOpens(3);
                const bool waiting =
                    run.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
                if (leavesAFolder) {
                    fs::rename(lock, lock.string() + ".gone");
                    fs::create_directory(lock);
                }
                ::kill(-holder, SIGTERM);
                ZT_Test::waitForProgram(holder);
                const ZT_Test::ProgramRun result = run.get();
                EXPECT_TRUE(cameBack);
                EXPECT_TRUE(waiting) << result.output;
                EXPECT_NE(result.status, -1) << "still running after " << kRunGuardSeconds << " s";
                if (leavesAFolder) {
                    EXPECT_EQ(result.status, 1) << result.output;
                    const std::string folder =
                        "'" + lock.string() + "' is a folder, not a regular file";
                    const std::string line =
                        suffix == ".lock"
                            ? "pulsemire-presets: '" + database.string() +
                                  "': the database cannot be scanned: its lock " + folder
                            : "pulsemire-presets: the preset database '" + database.string() +
                                  "' cannot be set up: its set-up lock " + folder;
                    EXPECT_TRUE(lockTestHasLine(result.output, line)) << "no line:\n"
                                                                      << line << "\nin:\n"
                                                                      << result.output;
                    continue;
                }
                EXPECT_EQ(result.status, 0) << result.output;
                if (std::string(command) == "scan") {
                    EXPECT_NE(result.output.find(".presetsdb: "), std::string::npos)
                        << result.output;
                    EXPECT_EQ(result.output.find("scanned by another process"), std::string::npos)
                        << result.output;
                } else {
                    EXPECT_NE(result.output.find("/Bass/"), std::string::npos) << result.output;
                }
            }
}
