// The image loader: one background thread of the process that decodes the
// editors' images while the editors keep running.
//
// Rule of the thread: it only decodes. A job is made on the main thread
// with everything the decoding needs copied into it (file path, colour
// adjustments, gamma), the loader thread fills in its pixels, and the
// editor's frame timer takes the finished job back on the main thread and
// delivers it (the graphic swaps the image in and asks its views to
// repaint). The loader thread never touches a graphic, a control, an
// object host or a drawing context, never broadcasts and never repaints.
//
// Every open editor holds a client of the one loader (the first client
// starts the thread, the last one to go stops and joins it). Jobs of
// different editors are taken in turn. A client is cancelled when its
// editor closes (beforeDelete): its queued and finished jobs are dropped
// and the call waits for a job of that client the thread is decoding, so
// nothing of a closed editor is delivered or touched afterwards.
//
// Thread contract: ZT_ImageLoaderClient's operations on the main thread;
// ZT_ImageDecodeJob::decode on the loader thread, deliver on the main
// thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ZT_ImageLoader;

// One piece of decoding work.
class ZT_ImageDecodeJob {
public:
    virtual ~ZT_ImageDecodeJob() = default;
    // Loader thread: may touch only the job's own data.
    virtual void decode() = 0;
    // Main thread, at a tick: hands the result to its owner, or drops it
    // when the owner is gone or wants it no longer.
    virtual void deliver() = 0;
};

// What the view manager's broadcast of message 127 collects on the main
// thread: the images that controls hold but that are not in memory yet.
// At most kPerRound are asked for per round; the rounds go on until one
// finds nothing to load.
struct ZT_ImageLoadRequests {
    static constexpr int32_t kPerRound = 10;
    std::vector<std::shared_ptr<ZT_ImageDecodeJob>> jobs;
    int32_t count = 0;  // images asked for in this round
    bool isFull() const { return count >= kPerRound; }
};

// One editor's share of the loader.
class ZT_ImageLoaderClient {
public:
    // Connects to the process's loader, starting its thread when this is
    // the first client. `threadName` names the thread when it starts.
    explicit ZT_ImageLoaderClient(const char* threadName);
    // Cancels, then lets go of the loader (the last client joins it).
    ~ZT_ImageLoaderClient();
    ZT_ImageLoaderClient(const ZT_ImageLoaderClient&) = delete;
    ZT_ImageLoaderClient& operator=(const ZT_ImageLoaderClient&) = delete;

    // Queues a round; the thread starts on it no earlier than `delay` from
    // now (an editor's first round waits for the editor to come up).
    void submit(std::vector<std::shared_ptr<ZT_ImageDecodeJob>> jobs,
                std::chrono::milliseconds delay);
    // The jobs decoded since the last call, in the order they finished.
    std::vector<std::shared_ptr<ZT_ImageDecodeJob>> takeFinished();
    // Jobs queued or being decoded (finished ones not taken count too).
    bool isBusy();
    // Drops the queued and finished jobs and waits until the thread
    // decodes none of this client's; later submits are refused.
    void cancel();
    bool isCancelled();
    // The thread serving this client (tests: two editors share it).
    std::thread::id getThreadId() const;

private:
    friend class ZT_ImageLoader;
    std::shared_ptr<ZT_ImageLoader> m_loader;
    // Guarded by the loader's mutex.
    std::deque<std::shared_ptr<ZT_ImageDecodeJob>> m_pending;
    std::vector<std::shared_ptr<ZT_ImageDecodeJob>> m_finished;
    std::chrono::steady_clock::time_point m_notBefore;
    int32_t m_inFlight = 0;
    bool m_cancelled = false;
};

// The process's loader thread (use it through ZT_ImageLoaderClient).
class ZT_ImageLoader {
public:
    explicit ZT_ImageLoader(const char* threadName);
    // Stops the thread and joins it.
    ~ZT_ImageLoader();
    ZT_ImageLoader(const ZT_ImageLoader&) = delete;
    ZT_ImageLoader& operator=(const ZT_ImageLoader&) = delete;

    // The running loader, or a new one.
    static std::shared_ptr<ZT_ImageLoader> obtain(const char* threadName);
    std::thread::id getThreadId() const { return m_thread.get_id(); }

private:
    friend class ZT_ImageLoaderClient;
    void run(std::string name);
    ZT_ImageLoaderClient* nextClient(std::chrono::steady_clock::time_point now,
                                     std::chrono::steady_clock::time_point* wakeAt);

    std::mutex m_mutex;
    std::condition_variable m_work;  // new jobs, or stop
    std::condition_variable m_idle;  // a job finished
    std::vector<ZT_ImageLoaderClient*> m_clients;
    size_t m_nextClient = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
