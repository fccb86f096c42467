/*
 * Checks how FSEventObserver turns batches of raw file system flags into begin, change and end
 * calls on its listeners. Several tests hand a made-up batch straight to eventCallback through
 * feed, but put files on disk first, because what exists now helps to decide how an event is read.
 * A Recorder keeps the calls as lines of text, which are compared with fixed lists. Other tests
 * cover starting, stopping and linked roots, and the last one sends real disk changes through a
 * run loop.
 */
#include <gtest/gtest.h>

#include "Platform/ZT_FileEventStream.h"
#include "ZT_Files/ZT_FilesystemObserver.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <functional>
#include <stdexcept>

namespace fs = boost::filesystem;
namespace Flag = ZT_Platform::FileEventFlag;
using namespace ZT_FilesystemObserver;
using ZT_Platform::RunLoop;

namespace {
// Writes every call as one line of text.
struct Recorder : Listener {
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;

    // The line is stored before the hook runs, so a call whose hook throws or destroys the
    // observer still counts. The numbers of calls expected further down rest on this order.
    void note(const std::string& s) {
        calls.push_back(s);
        if (onCall) onCall(s);
    }
    static const char* k(ItemKind kind) { return kind == ItemKind::Directory ? "dir" : "file"; }
    void fileCreated(const std::string& p, ItemKind kind) override {
        note(std::string("created ") + k(kind) + " " + p);
    }
    void fileRemoved(const std::string& p, ItemKind kind) override {
        note(std::string("removed ") + k(kind) + " " + p);
    }
    void fileModified(const std::string& p, ItemKind kind) override {
        note(std::string("modified ") + k(kind) + " " + p);
    }
    void fileRenamed(const std::string& a, const std::string& b, ItemKind kind) override {
        note(std::string("renamed ") + k(kind) + " " + a + " -> " + b);
    }
    void fileMoved(const std::string& a, const std::string& b, ItemKind kind) override {
        note(std::string("moved ") + k(kind) + " " + a + " -> " + b);
    }
    // A batch with nothing to tell gives neither line. "end rescan" marks a batch whose changes
    // could not be told for sure.
    void beginEvents() override { note("begin"); }
    void endEvents(bool inconclusive) override { note(inconclusive ? "end rescan" : "end"); }
};

struct Event {
    std::string path;  // relative to the test folder; "$" is replaced by it
    std::uint32_t flags;
};

void feed(FSEventObserver& o, const fs::path& base, const std::vector<Event>& events) {
    std::vector<std::string> paths;
    std::vector<const char*> cpaths;
    std::vector<std::uint32_t> flags;
    std::vector<std::uint64_t> ids;
    for (const Event& e : events) {
        paths.push_back((base / e.path).string());
        flags.push_back(e.flags);
        // The size is read before the push, so the ids rise from 0x100: the second event gets
        // 0x101.
        ids.push_back(ids.size() + 0x100);
    }
    // The pointers are taken only once paths has its final size. Taken in the loop above they
    // could dangle, since a growing vector moves its strings and short ones hold their text inside
    // the object.
    for (const std::string& p : paths) cpaths.push_back(p.c_str());
    // A listener may destroy the observer during this call, as one test does, so nothing here may
    // touch o afterwards.
    o.eventCallback(events.size(), cpaths.data(), flags.data(), ids.data());
}

// Cuts the folder out wherever it occurs, so both paths of a rename become relative. With base
// /tmp/t, "moved file /tmp/t/a/x -> /tmp/t/x" becomes "moved file a/x -> x".
std::string relative(std::string line, const fs::path& base) {
    const std::string prefix = base.string() + "/";
    for (size_t at; (at = line.find(prefix)) != std::string::npos;) line.erase(at, prefix.size());
    return line;
}

constexpr std::uint32_t kFile = Flag::ItemIsFile;
constexpr std::uint32_t kDir = Flag::ItemIsDir;
}  // namespace

// Batches of platform flags and what the listeners hear of them. The folder
// holds: new.vpt (3 bytes), empty.vpt (0 bytes), the folders Sub, Other,
// A, B, C, D, and C/x, D/x.
TEST(FilesystemObserver, ClassifiesAndPairsEventsOfOneBatch) {
    // These files decide the outcome as much as the flags do. A lone rename event for new.vpt,
    // which exists, reads as created, while one for gone.vpt, which does not, reads as removed.
    ZT_Test::TempDir dir;
    dir.write("new.vpt", "abc");
    dir.write("empty.vpt", "");
    dir.write("C/x", "1");
    dir.write("D/x", "2");
    for (const char* d : {"Sub", "Other", "A", "B"}) fs::create_directories(dir.path() / d);

    // Two rename events pair up when they share the folder (a rename) or the name (a move); in
    // these cases the path no longer on disk is the old one. Where neither is shared, or several
    // pairings are possible, as with A/x and B/x gone and C/x and D/x present, each path is
    // reported with an empty new name and the batch ends with a rescan. An empty heard list means
    // that not even begin and end are sent.
    struct Case {
        const char* why;
        std::vector<Event> events;
        std::vector<std::string> heard;
    } cases[] = {
        {"Finder droppings and metadata-only changes are not reported",
         {{".DS_Store", Flag::ItemCreated | kFile},
          {"new.vpt", Flag::ItemFinderInfoMod | kFile},
          {"new.vpt", Flag::ItemXattrMod | kFile}},
         {}},
        {"created and removed within one batch is no change",
         {{"brief.vpt", Flag::ItemCreated | Flag::ItemRemoved | kFile}},
         {}},
        {"an empty new file is not reported yet", {{"empty.vpt", Flag::ItemCreated | kFile}}, {}},
        {"created and written: one creation",
         {{"new.vpt", Flag::ItemCreated | kFile}, {"new.vpt", Flag::ItemModified | kFile}},
         {"begin", "created file new.vpt", "end"}},
        {"a created folder is reported whatever its size",
         {{"Sub", Flag::ItemCreated | kDir}},
         {"begin", "created dir Sub", "end"}},
        {"renamed within its folder",
         {{"gone.vpt", Flag::ItemRenamed | kFile}, {"new.vpt", Flag::ItemRenamed | kFile}},
         {"begin", "renamed file gone.vpt -> new.vpt", "end"}},
        {"moved to another folder under its name",
         {{"Other/new.vpt", Flag::ItemRenamed | kFile}, {"new.vpt", Flag::ItemRenamed | kFile}},
         {"begin", "moved file Other/new.vpt -> new.vpt", "end"}},
        {"renamed and moved at once cannot be told",
         {{"Other/gone.vpt", Flag::ItemRenamed | kFile}, {"new.vpt", Flag::ItemRenamed | kFile}},
         {"begin", "renamed file Other/gone.vpt -> ", "renamed file new.vpt -> ", "end rescan"}},
        {"moved out of the watched folders",
         {{"gone.vpt", Flag::ItemRenamed | kFile}},
         {"begin", "removed file gone.vpt", "end"}},
        {"moved in",
         {{"new.vpt", Flag::ItemRenamed | kFile}},
         {"begin", "created file new.vpt", "end"}},
        {"two files of one name moved between four folders",
         {{"A/x", Flag::ItemRenamed | kFile},
          {"B/x", Flag::ItemRenamed | kFile},
          {"C/x", Flag::ItemRenamed | kFile},
          {"D/x", Flag::ItemRenamed | kFile}},
         {"begin", "renamed file A/x -> ", "renamed file B/x -> ", "renamed file C/x -> ",
          "renamed file D/x -> ", "end rescan"}},
        {"a permission change alone asks for a rescan",
         {{"new.vpt", Flag::ItemInodeMetaMod | kFile}},
         {"begin", "end rescan"}},
        {"a link created and removed counts by whether it exists now",
         {{"new.vpt", Flag::ItemCreated | Flag::ItemRemoved | Flag::ItemIsSymlink},
          {"lost", Flag::ItemCreated | Flag::ItemRemoved | Flag::ItemIsSymlink}},
         {"begin", "created file new.vpt", "removed file lost", "end"}},
        {"modified and removed",
         {{"new.vpt", Flag::ItemModified | kFile}, {"gone", Flag::ItemRemoved | kDir}},
         {"begin", "modified file new.vpt", "removed dir gone", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh observer for each case, so nothing left from one batch can reach the next.
        // eventCallback works here without observe having been called.
        FSEventObserver observer(1.0, false);
        Recorder r;
        observer.addListener(&r);
        feed(observer, dir.path(), c.events);
        std::vector<std::string> heard;
        for (const std::string& line : r.calls) heard.push_back(relative(line, dir.path()));
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(FilesystemObserver, NamesFlags) {
    EXPECT_EQ(flagsToText(0), "");
    EXPECT_EQ(flagsToText(Flag::ItemCreated | Flag::ItemIsFile | Flag::MustScanSubDirs),
              "MustScanSubDirs, ItemCreated, ItemIsFile");
    EXPECT_EQ(flagsToText(Flag::ItemCloned | 0x80000000u), "ItemCloned");  // unknown bit left out
}

TEST(FilesystemObserver, ListenersAreKeptOnceAndFailuresOfOneDoNotStopTheOthers) {
    ZT_Test::TempDir dir;
    dir.write("new.vpt", "abc");
    FSEventObserver observer(1.0, false);
    Recorder a, b;
    observer.addListener(&a);
    observer.addListener(&b);
    // Were a listed twice, it would hear six calls instead of the three expected below.
    observer.addListener(&a);                                    // already there
    observer.removeListener(reinterpret_cast<Listener*>(&dir));  // unknown: ignored
    // Throws on the middle call only. a still counts begin, created and end, so a listener that
    // failed goes on being told, and b, added after it, misses nothing.
    a.onCall = [](const std::string& s) {
        if (s.rfind("created", 0) == 0) throw std::runtime_error("listener failed");
    };
    feed(observer, dir.path(), {{"new.vpt", Flag::ItemCreated | kFile}});
    EXPECT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(b.calls.size(), 3u);
    EXPECT_EQ(b.calls.back(), "end");
}

TEST(FilesystemObserver, ListenersMayChangeTheListOrDestroyTheObserverWhileHearing) {
    ZT_Test::TempDir dir;
    dir.write("new.vpt", "abc");
    auto observer = std::make_unique<FSEventObserver>(1.0, false);
    Recorder a, b, c;
    observer->addListener(&a);
    observer->addListener(&b);
    observer->addListener(&c);
    // a hears begin first and takes b out before b's turn. The observer therefore has to notice
    // removals while it is still going through its listeners.
    a.onCall = [&](const std::string& s) {
        if (s == "begin") observer->removeListener(&b);
    };
    // c destroys the observer during the first of two events. The second event and the end call
    // must go unheard, and the observer's code must not use its own members once c returns.
    c.onCall = [&](const std::string& s) {
        if (s.rfind("created", 0) == 0) observer.reset();
    };
    feed(*observer, dir.path(),
         {{"new.vpt", Flag::ItemCreated | kFile}, {"Sub", Flag::ItemCreated | kDir}});
    EXPECT_EQ(b.calls.size(), 0u) << "removed before its turn";
    EXPECT_EQ(a.calls.size(), 2u);  // begin, created; then the observer was gone
    EXPECT_EQ(c.calls.size(), 2u);
    EXPECT_FALSE(observer);
}

TEST(FilesystemObserver, WatchedPathsThatAreNotFolders) {
    ZT_Test::TempDir dir;
    RunLoop loop(RunLoop::ClockMode::Manual);
    FSEventObserver observer(1.0, false, loop);
    // The type is spelled out because observe also takes a single path, and a bare {} could mean
    // either.
    EXPECT_FALSE(observer.observe(std::vector<std::string>{}));
    EXPECT_FALSE(observer.isRunning());

    // A folder that does not exist yet is watched, but is no root, so a
    // restart no longer watches it.
    EXPECT_TRUE(observer.observe((dir.path() / "later").string()));
    EXPECT_TRUE(observer.isRunning());
    EXPECT_TRUE(observer.roots().empty());
    EXPECT_FALSE(observer.restart());
    EXPECT_FALSE(observer.isRunning());

    EXPECT_TRUE(observer.observe(dir.path().string()));
    EXPECT_EQ(observer.roots(), std::vector<std::string>{dir.path().string()});
    // Stopping keeps the roots, so the restart below has a folder to watch again.
    EXPECT_TRUE(observer.stop());
    EXPECT_FALSE(observer.isRunning());
    EXPECT_TRUE(observer.restart());
}

TEST(FilesystemObserver, LinkedRootsAreWatchedAtTheirTargetAndReportedUnderTheLink) {
    ZT_Test::TempDir dir;
    const fs::path target = dir.path() / "real/Presets";
    // Its name begins with the target's name. A plain text match would report
    // real/PresetsOld/b.vpt as UserOld/b.vpt.
    const fs::path sibling = dir.path() / "real/PresetsOld";
    fs::create_directories(target / "Pads");
    fs::create_directories(sibling);
    dir.write("real/Presets/Pads/a.vpt", "abc");
    dir.write("real/PresetsOld/b.vpt", "abc");
    const fs::path link = dir.path() / "User";
    fs::create_symlink(target, link);

    RunLoop loop(RunLoop::ClockMode::Manual);
    FSEventObserver observer(1.0, false, loop);
    Recorder r;
    observer.addListener(&r);
    ASSERT_TRUE(observer.observe(std::vector<std::string>{link.string(), sibling.string()}));
    // Only the linked root gets an entry. A failure ends the test here, since the next line reads
    // element 0.
    ASSERT_EQ(observer.symbolicLinkMapping().size(), 1u);
    EXPECT_EQ(observer.symbolicLinkMapping()[0].second, link.string());

    feed(observer, fs::path(),
         {{(target / "Pads/a.vpt").string(), Flag::ItemModified | kFile},
          // the target's name is a leading part of this path, but not a
          // whole folder of it
          {(sibling / "b.vpt").string(), Flag::ItemModified | kFile}});
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"begin", "modified file " + (link / "Pads/a.vpt").string(),
                                        "modified file " + (sibling / "b.vpt").string(), "end"}));
}

// The whole road on the real event stream, with the preset database's
// latency of 1.0 s: create, rename, move, delete.
TEST(FilesystemObserver, ChangesOnDiskArriveAsOperations) {
    ZT_Test::TempDir dir;
    fs::create_directories(dir.path() / "Bank");
    RunLoop loop;
    FSEventObserver observer(1.0, false, loop);
    Recorder r;
    observer.addListener(&r);
    ASSERT_TRUE(observer.observe(dir.path().string()));

    // Waits for one whole batch and expects a single change in it. Both "end" and "end rescan"
    // stop the wait, so an unsure batch fails at the comparison instead of running into the 20
    // seconds.
    const auto expectNext = [&](const std::string& line) {
        // Without this, the end line of the batch before would satisfy the wait at once.
        r.calls.clear();
        const auto start = std::chrono::steady_clock::now();
        // Generous for a loaded machine; normally within latency + 50 ms.
        const bool arrived = loop.runUntil(
            [&] { return !r.calls.empty() && r.calls.back().rfind("end", 0) == 0; }, 20.0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::testing::Test::RecordProperty(line.substr(0, line.find(' ')) + "_ms",
                                        static_cast<int>(seconds * 1000));
        // This leaves only the lambda, so the later steps of the test still run after a failure.
        ASSERT_TRUE(arrived) << line;
        std::vector<std::string> heard;
        for (const std::string& c : r.calls) heard.push_back(relative(c, dir.path()));
        EXPECT_EQ(heard, (std::vector<std::string>{"begin", line, "end"}));
    };

    // The file needs content, since an empty new file is not reported yet. Each change waits for
    // its batch before the next is made, because changes within one batch can merge or cancel out.
    dir.write("Pad.vpt", "patch");
    expectNext("created file Pad.vpt");
    fs::rename(dir.path() / "Pad.vpt", dir.path() / "Lead.vpt");
    expectNext("renamed file Pad.vpt -> Lead.vpt");
    // The name stays the same here, because a change of folder and name in one step cannot be
    // paired and ends in a rescan.
    fs::rename(dir.path() / "Lead.vpt", dir.path() / "Bank/Lead.vpt");
    expectNext("moved file Lead.vpt -> Bank/Lead.vpt");
    fs::remove(dir.path() / "Bank/Lead.vpt");
    expectNext("removed file Bank/Lead.vpt");
}
