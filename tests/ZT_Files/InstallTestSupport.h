// Helpers of the install job tests: the job run as the archive receiver
// runs it (on its thread, polled from a run loop's timer), a progress that
// records everything, and where the product's folders lie below a test
// home.
#pragma once

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Archive/ZT_InstallJob.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"

#include <atomic>
#include <mutex>

namespace ZT_Test {

// Records everything a job tells its progress.
class RecordingProgress final : public ZT_FileArchive::Progress {
public:
    void addMessage(const std::string& m) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        messages.push_back(m);
    }
    void setProgress(float p) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        percents.push_back(p);
    }
    void finish() override { m_finished = true; }
    void setCurrent(int c) override { m_current = c; }
    void setTotal(int t) override { m_total = t; }
    const char* getMessage() const override { return ""; }
    float getProgress() const override { return 0; }
    bool isFinished() const override { return m_finished; }
    int getCurrent() const override { return m_current; }
    int getTotal() const override { return m_total; }

    std::vector<std::string> messages;
    std::vector<float> percents;

private:
    std::mutex m_mutex;
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_current{0}, m_total{0};
};

struct InstallResult {
    std::shared_ptr<ZT_FileArchive::InstallThreadContext> context;
    std::shared_ptr<RecordingProgress> progress;
    bool completed = false;
    bool onDoneCalled = false;

    std::string lastMessage() const {
        return progress->messages.empty() ? "" : progress->messages.back();
    }
};

// Starts the install job as the archive receiver does and polls it from a
// run loop's timer until it has been finalized.
inline InstallResult runInstall(
    const std::vector<boost::filesystem::path>& paths, int answer, ZT_FileArchive::Verbose verbose = 1,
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
    EXPECT_TRUE(loop.runUntil([&] { return finished; }, 30));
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
