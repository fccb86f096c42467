#include <gtest/gtest.h>

#include "Platform/ZT_LockFile.h"
#include "ZT_Files/ZT_FileLock.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/LockFileNodes.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {
unsigned modeOf(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool haveFlockTool() {
    return ZT_Test::runProgram({"flock", "--version"}) == 0;
}
}  // namespace

TEST(FileLock, OneHolderPerPathUntilItIsDestroyed) {
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "presets.presetsdb.lock").string();
    const mode_t oldMask = ::umask(077);  // the bits must not depend on it
    auto first = std::make_unique<ZT_FileLock>(path);
    EXPECT_TRUE(first->lock());
    ::umask(oldMask);
    EXPECT_FALSE(first->lock()) << "a second lock on the holder fails and keeps the lock";
    EXPECT_TRUE(first->isHeld());
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(fs::file_size(path), 0u);

    ZT_FileLock second(path);
    EXPECT_FALSE(second.lock());
    EXPECT_FALSE(second.isHeld());
    first.reset();
    EXPECT_TRUE(fs::exists(path)) << "the lock file stays after the lock ends";
    EXPECT_TRUE(second.lock());
}

// Deleting the lock file when the lock ends made two owners possible: B
// opens the file, A unlocks and deletes it, B locks the deleted file and C
// creates and locks a new one.
TEST(FileLock, EndingALockNeverLetsTwoOwnersIn) {
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "db.lock").string();
    auto a = std::make_unique<ZT_FileLock>(path);
    ASSERT_TRUE(a->lock());
    const int b = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // B has opened, not yet locked
    ASSERT_GE(b, 0);
    a.reset();
    ASSERT_EQ(::flock(b, LOCK_EX | LOCK_NB), 0);  // B owns it now
    ZT_FileLock c(path);
    EXPECT_FALSE(c.lock()) << "C must see B's lock";
    ::close(b);
    EXPECT_TRUE(c.lock());
}

TEST(FileLock, NeverOpensThroughASymbolicLink) {
    ZT_Test::TempDir dir;
    const fs::path target = dir.write("precious.txt", "keep");
    fs::permissions(target, fs::perms(0600));
    const fs::path link = dir.path() / "db.lock";
    fs::create_symlink(target, link);
    ZT_FileLock lock(link.string());
    EXPECT_FALSE(lock.lock());
    EXPECT_EQ(modeOf(target), 0600u) << "the link's target is not touched";
    EXPECT_EQ(ZT_Test::readFile(target), "keep");
}

TEST(FileLock, MissingFolderFails) {
    ZT_Test::TempDir dir;
    ZT_FileLock lock((dir.path() / "missing/db.lock").string());
    EXPECT_FALSE(lock.lock());
    EXPECT_FALSE(lock.isHeld());
}

TEST(FileLock, ReadOnlyLockFileStillTakesPartInTheElection) {
    ZT_Test::TempDir dir;
    const fs::path path = dir.write("db.lock", "");
    if (::geteuid() != 0) {
        // Our own file, read-only: opened read-only, its bits set back.
        fs::permissions(path, fs::perms(0444));
        ZT_FileLock lock(path.string());
        EXPECT_TRUE(lock.lock());
        EXPECT_EQ(modeOf(path), 0644u);
        return;
    }
    // Running as root: another user's lock file, as seen by "nobody" in a
    // child process. It cannot be written or have its bits set, and the lock
    // is still taken.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
            ZT_FileLock lock(path.string());
            std::_Exit(lock.lock() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "could not set privileges to file .*db.lock error 1");
}

// util-linux's flock(1) is the outside party: it must see our lock, and we
// must see its lock.
TEST(FileLock, AgreesWithTheFlockTool) {
    if (!haveFlockTool()) GTEST_SKIP() << "flock(1) from util-linux is not installed";
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "db.lock").string();
    {
        ZT_FileLock ours(path);
        ASSERT_TRUE(ours.lock());
        EXPECT_EQ(ZT_Test::runProgram({"flock", "-n", path, "true"}), 1);
    }
    EXPECT_EQ(ZT_Test::runProgram({"flock", "-n", path, "true"}), 0);

    // flock holds the lock while its command sleeps (-o: the command itself
    // does not inherit the descriptor).
    const pid_t holder = ZT_Test::startProgram({"flock", "-o", path, "sleep", "60"});
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        return ZT_Test::runProgram({"flock", "-n", path, "true"}) == 1;
    }));
    ZT_FileLock ours(path);
    EXPECT_FALSE(ours.lock());
    ::kill(-holder, SIGTERM);
    ZT_Test::waitForProgram(holder);
    // flock's child may still hold a copy of the descriptor for a moment
    // (between its fork and closing it); it dies from the same signal.
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return ours.lock(); }));
}

// Only a regular file is a lock file. A folder at its name was opened
// read-only and given the bits 0644 (losing its search bits), a FIFO
// became readable by others, a device was opened and locked. Each is
// refused without being opened, with one log line however often the lock
// is tried, and keeps its bits.
TEST(FileLock, NoRegularFileAtItsNameIsRefusedAndKeepsItsBits) {
    enum class Node { Folder, Fifo, Device, Link };
    const struct {
        Node node;
        const char* kind;
        unsigned mode;
    } rows[] = {
        {Node::Folder, "a folder", 0755},
        {Node::Fifo, "a FIFO", 0600},
        {Node::Device, "a character device", 0600},
        {Node::Link, "a link", 0},
    };
    std::string skipped;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ZT_Test::LogCapture log;
        ZT_Test::TempDir dir;
        const fs::path path = dir.path() / "db.lock";
        switch (row.node) {
            case Node::Folder:
                fs::create_directory(path);
                break;
            case Node::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
            case Node::Device:
                skipped = ZT_Test::makeNullDevice(path);
                break;
            case Node::Link:
                fs::create_symlink(dir.write("file", ""), path);
                break;
        }
        if (!fs::exists(fs::symlink_status(path))) continue;
        if (row.mode != 0) ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        ZT_FileLock lock(path.string());
        EXPECT_FALSE(lock.lock());
        EXPECT_TRUE(lock.unavailable());
        EXPECT_FALSE(lock.lock());
        if (row.mode != 0) EXPECT_EQ(modeOf(path), row.mode);
        const std::string why = "'" + path.string() + "' is " + row.kind + ", not a regular file";
        EXPECT_EQ(lock.problem(), why);
        const std::string line = "Not locked: " + why;
        std::istringstream lines(log.text());
        int told = 0;
        for (std::string l; std::getline(lines, l);) told += l == line;
        EXPECT_EQ(told, 1) << log.text();
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device row: " << skipped;
}

// The one rule of every lock the program takes: waited for only while
// another holder has it. A lock nobody can hold (a folder, a FIFO or a link
// at its name, or a folder that is missing) is answered at once with its
// reason, however long the taker would wait for a holder (an hour here: a
// guard far shorter than that ends the test if it waits); a held one is
// tried again and again (seen as its opens of the file) and taken once the
// holder lets go.
TEST(FileLock, OnlyAnotherHolderIsWaitedFor) {
    constexpr auto kPatience = std::chrono::hours(1);
    for (const ZT_Test::LockNode node : ZT_Test::kLockNodes) {
        SCOPED_TRACE(ZT_Test::lockNodeRow(node));
        ZT_Test::TempDir dir;
        const ZT_Test::PlacedLockNode placed = ZT_Test::placeLockNode(dir.path() / "db.lock", node);
        ZT_FileLock lock(placed.path.string());
        std::future<bool> taken =
            std::async(std::launch::async, [&] { return lock.lockWaiting(kPatience); });
        ASSERT_EQ(taken.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "waited for a lock nobody can hold";
        EXPECT_FALSE(taken.get());
        EXPECT_EQ(lock.problem(), placed.refusal());
        EXPECT_TRUE(ZT_Test::lockNodeKept(placed));
    }
    {
        ZT_Test::TempDir dir;
        const fs::path path = dir.path() / "missing" / "db.lock";
        ZT_FileLock lock(path.string());
        std::future<bool> taken =
            std::async(std::launch::async, [&] { return lock.lockWaiting(kPatience); });
        ASSERT_EQ(taken.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_FALSE(taken.get());
        EXPECT_EQ(lock.problem(),
                  "'" + path.string() + "' cannot be made or opened: No such file or directory");
    }

    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "db.lock").string();
    auto holder = std::make_unique<ZT_FileLock>(path);
    ASSERT_TRUE(holder->lock());
    ZT_Test::FileOpenWatch opens(path);
    ZT_FileLock waiter(path);
    std::future<bool> taken =
        std::async(std::launch::async, [&] { return waiter.lockWaiting(kPatience); });
    ASSERT_TRUE(opens.waitForOpens(3));
    EXPECT_EQ(taken.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "gave up on a held lock";
    holder.reset();
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(taken.get());
    EXPECT_TRUE(waiter.isHeld());
    EXPECT_TRUE(waiter.problem().empty());
}

namespace {
// Whether another open description of `path` can take its lock now.
bool fileLockFreeAt(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// What the row puts at the lock's name between the open and the lock.
std::function<void()> fileLockSwap;
void fileLockSwapOnce() {
    if (!fileLockSwap) return;
    const std::function<void()> swap = std::move(fileLockSwap);
    fileLockSwap = nullptr;
    swap();
}
}  // namespace

// A lock is held only on the file its name leads to when it is taken: the
// lock file renamed away between the open and the lock, and in its place
// every kind of thing nobody can lock, another regular file, or nothing.
// The file renamed away is never the one held; a name without a lock file
// is refused with its reason; a new regular file (or one made anew) is
// locked.
TEST(FileLock, OnlyTheFileItsNameLeadsToIsHeld) {
    struct Row {
        std::string what;
        std::optional<ZT_Test::LockNode> node;  // else a regular file, or nothing
        bool leaveNothing = false;
    };
    std::vector<Row> rows;
    for (const ZT_Test::LockNode node : ZT_Test::kLockNodes)
        rows.push_back({ZT_Test::lockNodeRow(node), node});
    rows.push_back({"another regular file", std::nullopt});
    rows.push_back({"nothing", std::nullopt, true});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZT_Test::LogCapture log;
        ZT_Test::TempDir dir;
        const fs::path path = dir.path() / "db.lock", old = dir.path() / "old.lock";
        std::optional<ZT_Test::PlacedLockNode> placed;
        fileLockSwap = [&] {
            fs::rename(path, old);
            if (row.node)
                placed = ZT_Test::placeLockNode(path, *row.node);
            else if (!row.leaveNothing)
                dir.write("db.lock", "");
        };
        ZT_Platform::detail::beforeLockForTesting = fileLockSwapOnce;
        ZT_FileLock lock(path.string());
        const bool taken = lock.lock();
        ZT_Platform::detail::beforeLockForTesting = nullptr;
        ASSERT_FALSE(fileLockSwap) << "the lock file was never opened";
        EXPECT_TRUE(fileLockFreeAt(old)) << "held the file renamed away";
        if (placed) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(lock.problem(), placed->refusal());
            EXPECT_TRUE(ZT_Test::lockNodeKept(*placed));
        } else {
            EXPECT_TRUE(taken);
            EXPECT_FALSE(fileLockFreeAt(path)) << "the file at the name is not held";
        }
    }
}
