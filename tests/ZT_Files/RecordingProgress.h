// A progress that records everything a soundset job tells it (texts and
// percentages), readable from the test thread while the job runs.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveProgress.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ZT_Test {

class RecordingProgress final : public ZT_FileArchive::Progress {
public:
    // Called with each text as it is added, and with each percentage as it
    // is set (on the job thread).
    std::function<void(const std::string&)> onMessage;
    std::function<void(float)> onPercent;

    void addMessage(const std::string& m) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(m);
        }
        if (onMessage) onMessage(m);
    }
    void setProgress(float p) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_percents.push_back(p);
        }
        if (onPercent) onPercent(p);
    }
    void finish() override { m_finished = true; }
    void setCurrent(int c) override { m_current = c; }
    void setTotal(int t) override { m_total = t; }
    const char* getMessage() const override { return ""; }
    float getProgress() const override { return 0; }
    bool isFinished() const override { return m_finished; }
    int getCurrent() const override { return m_current; }
    int getTotal() const override { return m_total; }

    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    std::vector<float> percents() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_percents;
    }
    bool said(const std::string& text) const {
        const std::vector<std::string> all = messages();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<float> m_percents;
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_current{0}, m_total{0};
};

}  // namespace ZT_Test
