// Progress of a soundset job: status texts, the item in work, the number of
// items, a percentage and a finished flag. The job writes it on its thread;
// the editor's info line reads it on its timer, at any moment, without a
// lock on either side.
//
// Thread contract: addMessage, setProgress, finish, setCurrent and setTotal
// on the job thread (one writer); the getters on any thread at any time.
// getMessage never hands out a text that a later addMessage could move or
// destroy.
#pragma once

#include <atomic>
#include <deque>
#include <string>

namespace ZT_FileArchive {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void addMessage(const std::string& message) = 0;
    virtual void setProgress(float percent) = 0;  // 0 to 100
    virtual void finish() = 0;
    virtual void setCurrent(int item) = 0;  // 1-based
    virtual void setTotal(int items) = 0;
    virtual const char* getMessage() const = 0;
    virtual float getProgress() const = 0;
    virtual bool isFinished() const = 0;
    virtual int getCurrent() const = 0;
    virtual int getTotal() const = 0;
};

class SharedProgress final : public Progress {
public:
    SharedProgress();

    // Appends the text unless it equals the newest one. Texts are never
    // removed, and a deque never moves its elements on append, so a pointer
    // handed out by getMessage stays valid for the object's lifetime.
    void addMessage(const std::string& message) override;
    void setProgress(float percent) override { m_percent.store(percent); }
    void finish() override { m_finished.store(true); }
    void setCurrent(int item) override { m_current.store(item); }
    void setTotal(int items) override { m_total.store(items); }
    const char* getMessage() const override { return m_newest.load(std::memory_order_acquire); }
    float getProgress() const override { return m_percent.load(); }
    bool isFinished() const override { return m_finished.load(); }
    int getCurrent() const override { return m_current.load(); }
    int getTotal() const override { return m_total.load(); }

private:
    std::atomic<const char*> m_newest;
    std::deque<std::string> m_messages;  // job thread only
    std::atomic<float> m_percent{0.0f};
    std::atomic<int> m_current{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_finished{false};
};

}  // namespace ZT_FileArchive
