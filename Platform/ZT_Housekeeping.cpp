#include "Platform/ZT_Housekeeping.h"

#include "Platform/ZT_ThreadName.h"

namespace ZT_Platform {

namespace {

thread_local bool t_onHousekeepingThread = false;

// How long one wait of the loop may last before it looks again whether it
// should stop (stop() also wakes it at once).
constexpr double kWaitSeconds = 3600.0;

}  // namespace

Housekeeping& Housekeeping::instance() {
    static ProcessObject<Housekeeping> housekeeping;
    return *housekeeping;
}

bool Housekeeping::onHousekeepingThread() {
    return t_onHousekeepingThread;
}

Housekeeping::Housekeeping() {
    m_loop.setCallbackLock(&m_mutex);
}

Housekeeping::~Housekeeping() {
    // Normally stopped at module exit already; a stop that could not be
    // registered still ends here, before the loop goes.
    stop();
}

void Housekeeping::stopAtModuleExit(void* housekeeping) {
    static_cast<Housekeeping*>(housekeeping)->stop();
}

void Housekeeping::start() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_thread.joinable()) return;
    // Registered once (the table outlives module exits); refused once the
    // module has exited, and then the thread stays off.
    if (!m_stopRegistered)
        m_stopRegistered = ProcessLifetime::atModuleExit(&Housekeeping::stopAtModuleExit, this);
    if (ProcessLifetime::moduleExited()) return;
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
