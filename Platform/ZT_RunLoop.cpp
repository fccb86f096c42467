#include "Platform/ZT_RunLoop.h"

#include "Platform/ZT_ProcessLifetime.h"

#include <cmath>
#include <limits>

namespace ZT_Platform {

namespace {
using Ticks = std::chrono::nanoseconds;

Ticks toTicks(double seconds) {
    if (!(seconds > 0)) return Ticks{0};
    // A year is far beyond any timer we use and keeps the arithmetic clear
    // of overflow.
    if (seconds > 3.2e7) seconds = 3.2e7;
    return std::chrono::duration_cast<Ticks>(std::chrono::duration<double>(seconds));
}

double toSeconds(Ticks t) {
    return std::chrono::duration<double>(t).count();
}
}  // namespace

RunLoop::RunLoop(ClockMode mode) : m_mode(mode), m_epoch(std::chrono::steady_clock::now()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Engines and front ends remove their timers from it in their teardown,
    // which a host may run after static destruction began.
    static ProcessObject<RunLoop> loop;
    return *loop;
}

RunLoop::Ticks RunLoop::clockNow() const {
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - m_epoch);
}

RunLoop::Ticks RunLoop::nowLocked() const {
    return m_mode == ClockMode::Manual ? m_manualNow : clockNow();
}

double RunLoop::now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return toSeconds(nowLocked());
}

RunLoop::TimerId RunLoop::addTimer(double firstDelaySeconds, double intervalSeconds,
                                   Callback callback) {
    TimerId id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_timers.emplace(id,
                         Timer{nowLocked() + toTicks(firstDelaySeconds), toTicks(intervalSeconds),
                               std::make_shared<Callback>(std::move(callback))});
        m_changed.notify_all();
    }
    if (m_timerAdded) m_timerAdded();
    return id;
}

bool RunLoop::rescheduleTimer(TimerId id, double secondsFromNow, bool onlyEarlier) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    const Ticks due = nowLocked() + toTicks(secondsFromNow);
    if (onlyEarlier && due >= it->second.due) return true;
    it->second.due = due;
    m_changed.notify_all();
    return true;
}

bool RunLoop::setTimerInterval(TimerId id, double intervalSeconds) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end() || !(intervalSeconds > 0)) return false;
        it->second.interval = toTicks(intervalSeconds);
        it->second.due = nowLocked() + it->second.interval;
        m_changed.notify_all();
    }
    if (m_timerAdded) m_timerAdded();
    return true;
}

bool RunLoop::removeTimer(TimerId id) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool existed = m_timers.erase(id) > 0;
    // Wait for a running callback of this timer unless we are that callback
    // (or its thread), which would wait for itself.
    if (std::this_thread::get_id() != m_owner) m_changed.wait(lock, [&] { return m_firing != id; });
    return existed;
}

bool RunLoop::hasTimer(TimerId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.count(id) > 0;
}

std::optional<double> RunLoop::secondsUntilNextTimer() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_timers.empty()) return std::nullopt;
    Ticks earliest = Ticks::max();
    for (const auto& [id, t] : m_timers) earliest = std::min(earliest, t.due);
    const Ticks now = nowLocked();
    return earliest <= now ? 0.0 : toSeconds(earliest - now);
}

void RunLoop::claimOwnership() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_owner == std::thread::id()) m_owner = std::this_thread::get_id();
}

bool RunLoop::isOwnerThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_owner == std::this_thread::get_id();
}

std::map<RunLoop::TimerId, RunLoop::Timer>::iterator RunLoop::earliestDue(Ticks limit) {
    // Strictly earlier wins, so equal due times keep the order of the ids.
    auto next = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        if (it->second.due <= limit &&
            (next == m_timers.end() || it->second.due < next->second.due))
            next = it;
    return next;
}

void RunLoop::forgetOwner() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_owner == std::this_thread::get_id()) m_owner = std::thread::id();
}

void RunLoop::handOver() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = std::thread::id();
}

std::unique_lock<std::recursive_mutex> RunLoop::takeCallbackLock(
    std::unique_lock<std::mutex>& lock) {
    if (!m_callbackLock) return {};
    // Never both at once in this order: a thread holding the callback lock
    // may be waiting for the loop's lock (adding or removing a timer).
    lock.unlock();
    std::unique_lock<std::recursive_mutex> callbackLock(*m_callbackLock);
    lock.lock();
    return callbackLock;
}

bool RunLoop::fireOneDue(std::unique_lock<std::mutex>& lock, Ticks limit) {
    if (earliestDue(limit) == m_timers.end()) return false;
    // Held until the callback has returned; the timers may have changed
    // while it was taken, so the due timer is looked up again.
    const std::unique_lock<std::recursive_mutex> callbackLock = takeCallbackLock(lock);
    auto next = earliestDue(limit);
    if (next == m_timers.end()) return false;

    const TimerId id = next->first;
    Timer& t = next->second;
    std::shared_ptr<Callback> callback = t.callback;
    if (t.interval.count() > 0) {
        // Re-align to the timer's grid after the present moment.
        const Ticks now = nowLocked();
        const auto missed = (now - t.due) / t.interval;
        t.due += (missed + 1) * t.interval;
    } else {
        m_timers.erase(next);
    }
    m_firing = id;
    lock.unlock();
    (*callback)();
    lock.lock();
    m_firing = 0;
    m_changed.notify_all();
    return true;
}

int RunLoop::runDue() {
    return runDue(std::chrono::steady_clock::now());
}

int RunLoop::runDue(std::chrono::steady_clock::time_point now) {
    claimOwnership();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only what is due at the start fires, so a repeating timer whose
    // callback takes longer than its interval cannot keep this call busy.
    const Ticks limit = m_mode == ClockMode::Manual
                            ? m_manualNow
                            : std::chrono::duration_cast<Ticks>(now - m_epoch);
    int fired = 0;
    while (fireOneDue(lock, limit)) ++fired;
    return fired;
}

void RunLoop::advance(double seconds) {
    claimOwnership();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_mode != ClockMode::Manual) return;
    const Ticks target = m_manualNow + toTicks(seconds);
    for (auto next = earliestDue(target); next != m_timers.end(); next = earliestDue(target)) {
        if (next->second.due > m_manualNow) m_manualNow = next->second.due;
        fireOneDue(lock, m_manualNow);
    }
    m_manualNow = target;
}

void RunLoop::stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = true;
    m_changed.notify_all();
}

void RunLoop::runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    claimOwnership();
    if (m_mode == ClockMode::Manual) {
        // Step the virtual clock timer by timer so `done` is checked after
        // each one.
        const double end = now() + std::max(0.0, timeoutSeconds);
        while (!done()) {
            const double left = end - now();
            if (left <= 0) break;
            const auto next = secondsUntilNextTimer();
            advance(next ? std::min(*next, left) : left);
            if (!next) break;
        }
        return done();
    }

    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(toTicks(timeoutSeconds));
    for (;;) {
        if (done()) break;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopRequested) break;
            const Ticks limit = nowLocked();
            if (fireOneDue(lock, limit)) continue;
            // Taking the callback lock lets go of ours for a moment: a stop
            // may have come meanwhile, and its wake-up found nobody waiting.
            if (m_stopRequested) break;
            // Sleep until the next timer is due, something changes, or the
            // deadline passes.
            auto wakeAt = deadline;
            for (const auto& [id, t] : m_timers) {
                const auto due =
                    m_epoch +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(t.due);
                if (due < wakeAt) wakeAt = due;
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            m_changed.wait_until(lock, wakeAt);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = false;
    return done();
}

}  // namespace ZT_Platform
