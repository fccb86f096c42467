// Staged installs: a new version of a soundset installed over an older one
// by a process that is killed (SIGKILL) while it copies, or while it moves
// the staged files in. The library then holds exactly the old presets or,
// once the next install has completed what was committed, exactly the new
// ones; never a mix, and no staging folder is left behind. A package that
// fails half way is the same as one that was never installed.
//
// The child process is stopped where the test wants it by a progress object
// (after a given number of staged files) or by the staging's item observer
// (after a given number of files moved in): it writes one byte into a pipe
// and waits; the parent reads the byte and kills it. No sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <boost/filesystem.hpp>
#include <fmt/format.h>

#include "ZT_Files/Archive/ZT_InstallJob.h"
#include "ZT_Files/Archive/ZT_InstallStaging.h"
#include "tests/ZT_Files/InstallTestSupport.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {

constexpr int kStagedPresetCount = 24;

// Version `version` of a soundset of presets in three banks; version 2
// changes every preset and adds one.
std::vector<ZT_Test::SoundsetMember> stagedSoundset(int version) {
    std::vector<ZT_Test::SoundsetMember> members = {{"config.json", ZT_Test::soundsetConfig()}};
    const char* banks[] = {"Bass", "Keys", "Pads"};
    const int count = kStagedPresetCount + (version == 2 ? 1 : 0);
    for (int i = 0; i < count; ++i)
        members.push_back({fmt::format("Presets/S/{}/P{:02}.vpt", banks[i % 3], i),
                           fmt::format("preset {} of version {}", i, version)});
    members.push_back({"Tunefiles/Just.tun", fmt::format("tuning of version {}", version)});
    return members;
}

// A test home with version 1 installed, and both versions as folders.
// Version 1's files are dated long before: the next install compares them
// by content (a file untouched since the last install counts as equal
// without being read).
struct StagedLibrary {
    StagedLibrary() {
        ZT_Test::writeSoundsetFolder(v1, stagedSoundset(1));
        ZT_Test::writeSoundsetFolder(v2, stagedSoundset(2));
        EXPECT_TRUE(ZT_Test::runInstall({v1}, 3).completed);
        for (const fs::path& root : {p.presets(), p.local() / "Vorn/Tunefiles"})
            for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
                if (fs::is_regular_file(it->path()))
                    fs::last_write_time(it->path(), std::time(nullptr) - 100000);
    }

    ZT_Test::LogCapture log;
    const ZT_Test::Places p{log.home().home()};
    ZT_Test::TempDir dir;
    const fs::path v1 = dir.path() / "v1";
    const fs::path v2 = dir.path() / "v2";
};

// The presets and tunings a version installs, as the library shows them.
std::string stagedLibraryTree(const fs::path& package) {
    return "[presets]\n" + ZT_Test::treeOf(package / "Presets/S") + "[tunefiles]\n" +
           ZT_Test::treeOf(package / "Tunefiles");
}

std::string stagedInstalledTree(const ZT_Test::Places& p, const std::vector<std::string>& skip) {
    return "[presets]\n" + ZT_Test::treeOf(p.presets(), skip) + "[tunefiles]\n" +
           ZT_Test::treeOf(p.local() / "Vorn/Tunefiles", skip);
}

// Staging folders left below the presets folder (relative paths).
std::vector<std::string> stagingLeftovers(const ZT_Test::Places& p) {
    std::vector<std::string> names;
    boost::system::error_code ec;
    for (fs::directory_iterator it(p.presets(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(kStagingPrefix, 0) == 0)
            names.push_back(it->path().filename().string());
    for (fs::directory_iterator it(p.local() / "Vorn/Tunefiles", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().filename().string().rfind(kStagingPrefix, 0) == 0)
            names.push_back(it->path().filename().string());
    return names;
}

// In the child: tells the parent it may kill now, and waits for it.
[[noreturn]] void stagedKillPoint(int fd) {
    const char byte = 'k';
    if (::write(fd, &byte, 1) != 1) ::_exit(4);
    for (;;) ::pause();
}

// Runs `body` in a child process, which calls stagedKillPoint where it is
// to die. True when it got there and was killed.
bool stagedRunAndKill(const std::function<void(int fd)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(3);  // the kill point was never reached
    }
    ::close(fds[1]);
    char byte = 0;
    const ssize_t n = ::read(fds[0], &byte, 1);
    ::close(fds[0]);
    if (n == 1) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return n == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A progress that acts once, after `at` staged files: the install reports
// progress after every item it stages.
class StagedStepProgress final : public Progress {
public:
    StagedStepProgress(int at, std::function<void()> action)
        : m_at(at), m_action(std::move(action)) {}
    void addMessage(const std::string& m) override { messages.push_back(m); }
    void setProgress(float) override {
        if (++m_items == m_at) m_action();
    }
    void finish() override {}
    void setCurrent(int) override {}
    void setTotal(int) override {}
    const char* getMessage() const override { return ""; }
    float getProgress() const override { return 0; }
    bool isFinished() const override { return false; }
    int getCurrent() const override { return 0; }
    int getTotal() const override { return 0; }

    std::vector<std::string> messages;

private:
    int m_at;
    std::function<void()> m_action;
    int m_items = 0;
};

std::shared_ptr<InstallThreadContext> stagedContext() {
    auto context = std::make_shared<InstallThreadContext>();
    context->answer = 3;  // replace, keeping the old files
    context->makerName = "Vorn";
    context->productName = "Pulsemire";
    return context;
}

}  // namespace

// Killed while it copies: the old soundset stays whole; the next install
// removes the leftovers and installs the new one whole.
TEST(SoundsetJobsStagedInstall, KilledWhileCopyingLeavesTheOldSoundset) {
    StagedLibrary library;
    const ZT_Test::Places& p = library.p;
    const fs::path &v1 = library.v1, &v2 = library.v2;
    const std::string oldTree = stagedLibraryTree(v1);
    ASSERT_EQ(stagedInstalledTree(p, {}), oldTree);

    for (const int killAfter : {1, kStagedPresetCount / 2, kStagedPresetCount + 1}) {
        SCOPED_TRACE(killAfter);
        ASSERT_TRUE(stagedRunAndKill([&](int fd) {
            std::vector<std::unique_ptr<Reader>> readers;
            readers.push_back(createReader(FolderPackage));
            if (!readers.back()->load(v2)) ::_exit(5);
            install(readers, 1,
                    std::make_shared<StagedStepProgress>(killAfter, [fd] { stagedKillPoint(fd); }),
                    stagedContext(), {});
        }));
        const std::vector<std::string> leftovers = stagingLeftovers(p);
        EXPECT_FALSE(leftovers.empty()) << "the child died before it staged anything";
        EXPECT_EQ(stagedInstalledTree(p, leftovers), oldTree);
    }

    const ZT_Test::InstallResult next = ZT_Test::runInstall({v2}, 3);
    EXPECT_TRUE(next.completed);
    EXPECT_EQ(next.context->errorCount, 0) << next.context->firstError;
    EXPECT_TRUE(stagingLeftovers(p).empty());
    EXPECT_EQ(stagedInstalledTree(p, {}), stagedLibraryTree(v2));
    // The old presets went to one dated backup folder, nowhere else.
    ASSERT_TRUE(fs::is_directory(p.backups()));
    std::vector<fs::path> backups;
    for (const fs::directory_entry& e : fs::directory_iterator(p.backups()))
        backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ("[presets]\n" + ZT_Test::treeOf(backups[0] / "Presets/S") + "[tunefiles]\n" +
                  ZT_Test::treeOf(backups[0] / "Tunefiles"),
              oldTree);
}

// Killed while it moves the staged files in (after the commit mark): the
// next install completes the move before it plans, so the library holds the
// new soundset and every old file is in the backup.
TEST(SoundsetJobsStagedInstall, KilledWhileMovingInIsCompletedByTheNextInstall) {
    StagedLibrary library;
    const ZT_Test::Places& p = library.p;
    const fs::path &v1 = library.v1, &v2 = library.v2;
    const fs::path backup = p.backups() / "Y-staged";

    // The install's own staging, stopped after three presets were moved in;
    // the tuning waits in the staging folder of its own destination folder,
    // the commit mark lies in the presets' one.
    ASSERT_TRUE(stagedRunAndKill([&](int fd) {
        InstallStaging staging(p.backups());
        std::vector<std::string> entries;
        for (const auto& m : stagedSoundset(2))
            if (m.name != "config.json") entries.push_back(m.name);
        for (const std::string& entry : entries) {
            const bool tuning = entry.rfind("Tunefiles/", 0) == 0;
            const fs::path root = tuning ? p.local() / "Vorn/Tunefiles" : p.presets();
            const fs::path relative =
                fs::path(entry).lexically_relative(tuning ? "Tunefiles" : "Presets/S");
            std::string error;
            const std::optional<fs::path> file = staging.newStagedFile(root, error);
            if (!file) ::_exit(5);
            ZT_Test::copyFile(v2 / entry, *file);
            StagedItem item;
            item.relativePath = relative;
            item.stagedName = file->filename().string();
            item.entryPath = entry;
            item.old = fs::exists(root / relative) ? OldFile::Backup : OldFile::None;
            staging.add(root, item);
        }
        int moved = 0;
        std::string error;
        fs::create_directories(backup);
        staging.commit(
            [&](const fs::path&, const StagedItem&, const StagedItemOutcome* outcome) {
                if (outcome && ++moved == 3) stagedKillPoint(fd);
            },
            error, backup);
    }));
    EXPECT_FALSE(stagingLeftovers(p).empty());
    EXPECT_NE(stagedInstalledTree(p, stagingLeftovers(p)), stagedLibraryTree(v2));

    // The next install finds the committed staging and completes it first;
    // then its plan finds everything in place.
    const ZT_Test::InstallResult next = ZT_Test::runInstall({v2}, 3);
    EXPECT_TRUE(next.completed);
    EXPECT_TRUE(stagingLeftovers(p).empty());
    EXPECT_EQ(stagedInstalledTree(p, {}), stagedLibraryTree(v2));
    EXPECT_EQ("[presets]\n" + ZT_Test::treeOf(backup / "Presets/S") + "[tunefiles]\n" +
                  ZT_Test::treeOf(backup / "Tunefiles"),
              stagedLibraryTree(v1));
    EXPECT_NE(library.log.text().find("completing the install staged in"), std::string::npos);
}

// A package whose copy fails half way (a member gone by the time it is
// copied) is not installed at all: the library is as it was, no backup
// folder or receipt is written and no staging folder stays.
TEST(SoundsetJobsStagedInstall, AFailedCopyLeavesTheLibraryAsItWas) {
    StagedLibrary library;
    const ZT_Test::Places& p = library.p;
    const fs::path &v1 = library.v1, &v2 = library.v2;
    const std::string receipt = ZT_Test::readFile(p.receipts() / "Factory Extras.json");

    std::vector<std::unique_ptr<Reader>> readers;
    readers.push_back(createReader(FolderPackage));
    ASSERT_TRUE(readers.back()->load(v2));
    // After the fifth file is staged the package's presets go: one of the
    // next copies fails, whatever order the folder lists them in.
    auto progress =
        std::make_shared<StagedStepProgress>(5, [&] { fs::remove_all(v2 / "Presets"); });
    const auto context = stagedContext();
    bool ran = false;
    std::thread job([&] { ran = install(readers, 1, progress, context, {}); });
    job.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(context->errorCount, 1);
    EXPECT_NE(context->firstError.find(std::strerror(ENOENT)), std::string::npos)
        << context->firstError;
    EXPECT_TRUE(context->newPresetFiles.empty());
    EXPECT_TRUE(context->replacedPresetFiles.empty());
    EXPECT_EQ(std::count(progress->messages.begin(), progress->messages.end(),
                         "'Factory Extras' installed"),
              0);
    EXPECT_EQ(stagedInstalledTree(p, {}), stagedLibraryTree(v1));
    EXPECT_TRUE(stagingLeftovers(p).empty());
    EXPECT_TRUE(!fs::exists(p.backups()) || fs::is_empty(p.backups()));
    EXPECT_EQ(ZT_Test::readFile(p.receipts() / "Factory Extras.json"), receipt);
}
