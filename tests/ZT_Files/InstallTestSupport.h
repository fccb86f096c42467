// Helpers of the install job tests: the job run as the archive receiver
// runs it (on its thread, polled from a run loop's timer), a progress that
// records everything, and where the product's folders lie below a test
// home.
#pragma once

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Archive/ZT_InstallJob.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZT_Files/RecordingProgress.h"

#include <atomic>
#include <mutex>

namespace ZT_Test {

struct InstallResult {
    std::shared_ptr<ZT_FileArchive::InstallThreadContext> context;
    std::shared_ptr<RecordingProgress> progress;
    bool completed = false;
    bool onDoneCalled = false;

    std::string lastMessage() const {
        const std::vector<std::string> messages = progress->messages();
        return messages.empty() ? "" : messages.back();
    }
};

// Starts the install job as the archive receiver does and polls it from a
// run loop's timer until it has been finalized.
inline InstallResult runInstall(
    const std::vector<boost::filesystem::path>& paths, int answer,
    ZT_FileArchive::Verbose verbose = 1,
    const std::function<void(ZT_FileArchive::InstallThreadContext&)>& configure = {}) {
    using namespace ZT_FileArchive;
    InstallResult result;
    result.context = std::make_shared<InstallThreadContext>();
    if (configure) configure(*result.context);
    result.progress = std::make_shared<RecordingProgress>();
    result.context->answer = answer;
    result.context->makerName = "Vorn";
    result.context->productName = "Pulsemire";
    result.context->completion = [&result] { result.completed = true; };
    auto args = std::make_unique<InstallJobArguments>();
    args->paths = paths;
    args->verbose = verbose;
    args->progress = result.progress;
    args->context = result.context;
    args->onDone = [&result](InstallThreadContext*, Progress*) { result.onDoneCalled = true; };
    startInstallJob(std::move(args));

    ZT_Platform::RunLoop loop;
    bool finished = false;
    loop.addTimer(0, 0.005, [&] { finished = finished || result.context->poll(); });
    // A guard against a job that never finishes, not a speed limit: the
    // largest refused packages take some 15 s under the sanitizers on a
    // busy machine.
    EXPECT_TRUE(loop.runUntil([&] { return finished; }, 120));
    EXPECT_TRUE(result.progress->isFinished());
    return result;
}

struct Places {
    boost::filesystem::path home;
    boost::filesystem::path presets() const { return home / ".local/share/Audio/Presets/Vorn/S"; }
    boost::filesystem::path local() const { return home / "local-domain"; }
    boost::filesystem::path product() const { return local() / "Vorn/Pulsemire"; }
    boost::filesystem::path receipts() const { return product() / "Receipts"; }
    boost::filesystem::path backups() const { return product() / "Backups"; }
};

// Every installed file and folder, without the receipts and backups.
inline std::string installedTree(const Places& p) {
    return "[presets]\n" + ZT_Test::treeOf(p.presets()) + "[local]\n" +
           ZT_Test::treeOf(p.local(), {"Vorn/Pulsemire/Receipts", "Vorn/Pulsemire/Backups"});
}

}  // namespace ZT_Test
