/*
 * Decodes images on one background thread shared by all clients of the process. submit() queues
 * jobs at its client, run() picks a client through nextClient(), decodes with the mutex released
 * and puts the job in the client's finished list, and takeFinished() collects it. The loader's
 * mutex guards the queues and counters of every client; m_work wakes the thread, m_idle wakes a
 * waiting cancel().
 */
#include "ZT_View/Graphics/ZT_ImageLoader.h"

#include "Platform/ZT_ThreadName.h"

#include <algorithm>
#include <string>

namespace {

// The loader of the process while any client holds it (main thread only).
std::weak_ptr<ZT_ImageLoader>& currentLoader() {
    static std::weak_ptr<ZT_ImageLoader> loader;
    return loader;
}

}  // namespace

// --- ZT_ImageLoader ---

ZT_ImageLoader::ZT_ImageLoader(const char* threadName)
    : m_thread(&ZT_ImageLoader::run, this, std::string(threadName != nullptr ? threadName : "")) {}

// The flag is set under the mutex so that the thread can't miss it between its loop test and its
// wait. A decode in progress is finished before join() returns.
ZT_ImageLoader::~ZT_ImageLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

// Only a weak reference is kept here, so the clients alone decide how long the thread lives. The
// name counts only for the call that creates the loader.
std::shared_ptr<ZT_ImageLoader> ZT_ImageLoader::obtain(const char* threadName) {
    std::shared_ptr<ZT_ImageLoader> loader = currentLoader().lock();
    if (!loader) {
        loader = std::make_shared<ZT_ImageLoader>(threadName);
        currentLoader() = loader;
    }
    return loader;
}

// Needs the mutex held. With three clients and m_nextClient 2 the order is 2, 0, 1; if client 0 is
// the first with due work, the next search starts at 1. `wakeAt` has a meaning only when null is
// returned; time_point::max() then says that nothing is queued.
ZT_ImageLoaderClient* ZT_ImageLoader::nextClient(std::chrono::steady_clock::time_point now,
                                                 std::chrono::steady_clock::time_point* wakeAt) {
    // Round robin over the clients with work that is due; otherwise the
    // earliest time some queued work becomes due.
    const size_t n = m_clients.size();
    bool waiting = false;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (m_nextClient + k) % n;
        ZT_ImageLoaderClient* c = m_clients[i];
        if (c->m_pending.empty()) continue;
        if (c->m_notBefore <= now) {
            m_nextClient = (i + 1) % n;
            return c;
        }
        if (!waiting || c->m_notBefore < *wakeAt) *wakeAt = c->m_notBefore;
        waiting = true;
    }
    if (!waiting) *wakeAt = std::chrono::steady_clock::time_point::max();
    return nullptr;
}

void ZT_ImageLoader::run(std::string name) {
    if (!name.empty()) ZT_Platform::setCurrentThreadName(name);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        std::chrono::steady_clock::time_point wakeAt;
        ZT_ImageLoaderClient* client = nextClient(std::chrono::steady_clock::now(), &wakeAt);
        if (client == nullptr) {
            if (wakeAt == std::chrono::steady_clock::time_point::max())
                m_work.wait(lock);
            else
                m_work.wait_until(lock, wakeAt);
            // Each wake-up, spurious ones included, looks at the queues and m_stopping afresh, so
            // the waits need no predicate.
            continue;
        }
        // The job is counted as in flight before the mutex is released; otherwise cancel() could
        // see 0 and return while it is being decoded.
        std::shared_ptr<ZT_ImageDecodeJob> job = std::move(client->m_pending.front());
        client->m_pending.pop_front();
        ++client->m_inFlight;
        lock.unlock();
        job->decode();
        lock.lock();
        // The client stays registered while a job of it is in flight:
        // cancel() waits for m_inFlight to fall to 0 before it returns.
        --client->m_inFlight;
        if (!client->m_cancelled) client->m_finished.push_back(std::move(job));
        m_idle.notify_all();
    }
}

// --- ZT_ImageLoaderClient ---

ZT_ImageLoaderClient::ZT_ImageLoaderClient(const char* threadName)
    : m_loader(ZT_ImageLoader::obtain(threadName)) {
    std::lock_guard<std::mutex> lock(m_loader->m_mutex);
    m_loader->m_clients.push_back(this);
}

// The order matters: cancel() waits for the running job, then the client leaves the list, and the
// loader is released only after the lock is gone, since its destructor joins a thread that needs
// that mutex.
ZT_ImageLoaderClient::~ZT_ImageLoaderClient() {
    cancel();
    {
        std::lock_guard<std::mutex> lock(m_loader->m_mutex);
        auto& clients = m_loader->m_clients;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
        m_loader->m_nextClient = 0;
    }
    m_loader.reset();  // the last client's release stops and joins the thread
}

void ZT_ImageLoaderClient::submit(std::vector<std::shared_ptr<ZT_ImageDecodeJob>> jobs,
                                  std::chrono::milliseconds delay) {
    {
        std::lock_guard<std::mutex> lock(m_loader->m_mutex);
        if (m_cancelled) return;
        // The due time belongs to the client, not to the job: a submit with 500 ms also holds back
        // jobs queued earlier and not yet started.
        m_notBefore = std::chrono::steady_clock::now() + delay;
        for (auto& job : jobs)
            if (job) m_pending.push_back(std::move(job));
    }
    m_loader->m_work.notify_all();
}

std::vector<std::shared_ptr<ZT_ImageDecodeJob>> ZT_ImageLoaderClient::takeFinished() {
    std::lock_guard<std::mutex> lock(m_loader->m_mutex);
    std::vector<std::shared_ptr<ZT_ImageDecodeJob>> finished;
    finished.swap(m_finished);
    return finished;
}

bool ZT_ImageLoaderClient::isBusy() {
    std::lock_guard<std::mutex> lock(m_loader->m_mutex);
    // Finished jobs count too, so a client stays busy until takeFinished() has collected the last
    // result.
    return !m_pending.empty() || m_inFlight > 0 || !m_finished.empty();
}

// Blocks until the running decode ends, so a job must not call it on its own client from decode().
// Afterwards submit() drops its jobs.
void ZT_ImageLoaderClient::cancel() {
    std::unique_lock<std::mutex> lock(m_loader->m_mutex);
    m_cancelled = true;
    m_pending.clear();
    // Waiting releases the mutex, which the thread needs to lower the count. m_cancelled is
    // already set, so the job that ends now is not added to m_finished.
    m_loader->m_idle.wait(lock, [this] { return m_inFlight == 0; });
    m_finished.clear();
}

bool ZT_ImageLoaderClient::isCancelled() {
    std::lock_guard<std::mutex> lock(m_loader->m_mutex);
    return m_cancelled;
}

std::thread::id ZT_ImageLoaderClient::getThreadId() const {
    return m_loader->getThreadId();
}
