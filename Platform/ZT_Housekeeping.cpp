#include "Platform/ZT_Housekeeping.h"

#include <new>

#include "Platform/ZT_ThreadName.h"

namespace ZT_Platform {

namespace {

// The object lives in static storage, made once and never destroyed: late
// host calls find it intact, and an unloaded module leaves no heap block
// behind for it.
alignas(Housekeeping) unsigned char g_storage[sizeof(Housekeeping)];
std::atomic<Housekeeping*> g_instance{nullptr};
std::once_flag g_made;

thread_local bool t_onHousekeepingThread = false;

// Stops the thread when the module is unloaded or the process ends: the
// thread must not outlive the code it runs.
struct StopAtUnload {
    ~StopAtUnload() { Housekeeping::stopIfRunning(); }
} g_stopAtUnload;

// How long one wait of the loop may last before it looks again whether it
// should stop (stop() also wakes it at once).
constexpr double kWaitSeconds = 3600.0;

}  // namespace

Housekeeping& Housekeeping::instance() {
    std::call_once(g_made, [] { g_instance.store(new (g_storage) Housekeeping); });
    return *g_instance.load();
}

void Housekeeping::stopIfRunning() {
    if (Housekeeping* h = g_instance.load()) h->stop();
}

bool Housekeeping::onHousekeepingThread() {
    return t_onHousekeepingThread;
}

Housekeeping::Housekeeping() {
    m_loop.setCallbackLock(&m_mutex);
}

void Housekeeping::start() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_thread.joinable()) return;
    m_stopRequested.store(false);
    m_thread = std::thread([this] { run(); });
}

void Housekeeping::stop() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (!m_thread.joinable()) return;
    m_stopRequested.store(true);
    m_loop.stop();
    m_thread.join();
}

bool Housekeeping::running() const {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    return m_thread.joinable();
}

void Housekeeping::run() {
    t_onHousekeepingThread = true;
    setCurrentThreadName("zt-housekeeping");
    while (!m_stopRequested.load())
        m_loop.runUntil([this] { return m_stopRequested.load(); }, kWaitSeconds);
    m_loop.forgetOwner();
}

}  // namespace ZT_Platform
