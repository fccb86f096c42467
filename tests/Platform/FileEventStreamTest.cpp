/*
 * Drives a FileEventStream over real temporary folders and checks which flags arrive for which
 * path. Each test starts the stream on a RunLoop, changes the disk while the loop is idle, then
 * runs the loop until the Recorder holds the expected flags or the timeout passes. The checks
 * after such a wait read what has been recorded by then, so they also pin which events may not
 * come later than the awaited one.
 */
#include <gtest/gtest.h>

#include "Platform/ZT_FileEventStream.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace fs = boost::filesystem;
namespace Flag = ZT_Platform::FileEventFlag;
using ZT_Platform::FileEventStream;
using ZT_Platform::RunLoop;

namespace {
// Collects the flags seen per path (OR-ed over all batches).
struct Recorder {
    std::map<std::string, std::uint32_t> flags;
    int batches = 0;
    FileEventStream::Callback callback() {
        // The lambda keeps a pointer to this Recorder, so the Recorder must neither move nor die
        // before the stream. The tests declare it ahead of the stream, which is therefore
        // destroyed first.
        return [this](size_t n, const char* const* paths, const std::uint32_t* f,
                      const std::uint64_t*) {
            ++batches;
            for (size_t i = 0; i < n; ++i) flags[paths[i]] |= f[i];
        };
    }
    bool has(const fs::path& p, std::uint32_t want) const {
        auto it = flags.find(p.string());
        // All wanted bits must be set, and extra ones are ignored: a path seen as ItemCreated |
        // ItemIsFile satisfies a want of ItemCreated alone. A path never reported gives false.
        return it != flags.end() && (it->second & want) == want;
    }
};

// Generous: the events normally arrive within one poll interval.
constexpr double kTimeout = 20.0;
}  // namespace

TEST(FileEventStream, ReportsItemsInNewSubfoldersAndRenames) {
    ZT_Test::TempDir dir;
    RunLoop loop;
    Recorder rec;
    FileEventStream stream({dir.path().string()}, 0.0, ZT_Platform::FileEventStreamFlag::NoDefer,
                           rec.callback());
    ASSERT_TRUE(stream.start(loop));

    // The deep file is written before the stream has read the creation of
    // its folders: it must still be reported.
    const fs::path deep = dir.write("a/b/c/deep.vpt", "x");
    EXPECT_TRUE(loop.runUntil([&] { return rec.has(deep, Flag::ItemCreated | Flag::ItemIsFile); },
                              kTimeout));
    // No further wait: the parent folders must have been reported by the time the file in them
    // was.
    EXPECT_TRUE(rec.has(dir.path() / "a", Flag::ItemCreated | Flag::ItemIsDir));
    EXPECT_TRUE(rec.has(dir.path() / "a/b/c", Flag::ItemCreated | Flag::ItemIsDir));

    // The new folders are watched now.
    const fs::path later = dir.write("a/b/c/later.vpt", "y");
    // The rename comes before the loop runs again, so the creation of later.vpt is still unread
    // when its path changes. It is expected under the old name all the same.
    fs::rename(dir.path() / "a/b", dir.path() / "a/renamed");
    EXPECT_TRUE(loop.runUntil(
        [&] { return rec.has(dir.path() / "a/renamed", Flag::ItemRenamed | Flag::ItemIsDir); },
        kTimeout));
    EXPECT_TRUE(rec.has(later, Flag::ItemCreated));
    EXPECT_TRUE(rec.has(dir.path() / "a/b", Flag::ItemRenamed | Flag::ItemIsDir));

    // Events inside the renamed folder arrive under its new name.
    rec.flags.clear();
    // Only the grandparent folder was renamed, so the path reported for c has to follow a change
    // above it.
    const fs::path inside = dir.write("a/renamed/c/inside.vpt", "z");
    EXPECT_TRUE(loop.runUntil([&] { return rec.has(inside, Flag::ItemCreated); }, kTimeout));
    EXPECT_EQ(rec.flags.count((dir.path() / "a/b/c/inside.vpt").string()), 0u);
}

TEST(FileEventStream, CoalescesFlagsPerPathWithinTheLatency) {
    ZT_Test::TempDir dir;
    RunLoop loop;
    Recorder rec;
    // Without NoDefer a batch waits the whole latency after its first event.
    FileEventStream stream({dir.path().string()}, 0.3, 0, rec.callback());
    ASSERT_TRUE(stream.start(loop));
    const fs::path f = dir.write("brief.vpt", "x");
    fs::remove(f);
    const fs::path kept = dir.write("kept.vpt", "y");
    EXPECT_TRUE(loop.runUntil([&] { return rec.batches > 0; }, kTimeout));
    // The Recorder merges flags across batches itself, so only a single batch proves that the
    // stream did the merging.
    EXPECT_EQ(rec.batches, 1);
    EXPECT_TRUE(rec.has(f, Flag::ItemCreated | Flag::ItemRemoved));
    EXPECT_TRUE(rec.has(kept, Flag::ItemCreated | Flag::ItemModified));
}

TEST(FileEventStream, RootThatAppearsLaterIsWatchedAndRootRemovalIsReported) {
    ZT_Test::TempDir dir;
    const fs::path root = dir.path() / "not-yet";
    RunLoop loop;
    Recorder rec;
    FileEventStream stream({root.string()}, 0.0, 0, rec.callback());
    ASSERT_TRUE(stream.start(loop));
    EXPECT_EQ(stream.watchCount(), 0u);

    // Both levels exist before the loop runs again, so sub must be reported although it was made
    // while its parent was not yet watched.
    fs::create_directories(root / "sub");
    EXPECT_TRUE(loop.runUntil([&] { return rec.has(root / "sub", Flag::ItemCreated); }, kTimeout));
    EXPECT_TRUE(rec.has(root, Flag::ItemCreated | Flag::ItemIsDir));

    // Children are deleted before their parent, so the removal of sub is due by the time that of
    // the root is seen.
    fs::remove_all(root);
    EXPECT_TRUE(loop.runUntil([&] { return rec.has(root, Flag::ItemRemoved | Flag::ItemIsDir); },
                              kTimeout));
    EXPECT_TRUE(rec.has(root / "sub", Flag::ItemRemoved));
}

TEST(FileEventStream, QueueOverflowAsksForAFullRescan) {
    ZT_Test::TempDir dir;
    RunLoop loop;
    Recorder rec;
    FileEventStream stream({dir.path().string()}, 0.0, 0, rec.callback());
    ASSERT_TRUE(stream.start(loop));
    // More events than the kernel queues by default (16384), written while
    // nobody reads them.
    int limit = 16384;
    if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(f, "%d", &limit) != 1) limit = 16384;
        std::fclose(f);
    }
    if (limit > 100000) GTEST_SKIP() << "inotify queue limit too high to overflow cheaply";
    // One file more than the limit, each with its own name because inotify merges identical
    // successive events: a limit of 16384 gives 16385 creations.
    for (int i = 0; i <= limit; ++i) {
        const std::string p = (dir.path() / ("f" + std::to_string(i))).string();
        const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Dropped events name no paths, so the rescan request is expected on the watched root.
    EXPECT_TRUE(loop.runUntil(
        [&] { return rec.has(dir.path(), Flag::MustScanSubDirs | Flag::KernelDropped); },
        kTimeout));
}
