#include "Platform/ZT_HousekeepingRelay.h"

#include "Platform/ZT_Housekeeping.h"

namespace ZT_Platform {

namespace {

// The relay's interval when this loop has no timer: in effect never (a
// timer added later brings it forward).
constexpr double kRelayIdleSeconds = 3600.0;

}  // namespace

HousekeepingRelay::HousekeepingRelay() {
    m_loop.setTimerAddedHook([this] { relayNoLaterThanNextTimer(); });
}

HousekeepingRelay::~HousekeepingRelay() {
    stopRelay();
}

void HousekeepingRelay::relayOnThread() {
    if (m_relay.load() != 0) return;
    // Whoever served the loop before (an editor) has stopped.
    m_loop.handOver();
    Housekeeping& housekeeping = Housekeeping::instance();
    housekeeping.start();
    m_relay.store(housekeeping.loop().addTimer(0.0, kRelayIdleSeconds, [this] { relayTick(); }));
}

void HousekeepingRelay::relayTick() {
    m_loop.runDue();
    // The firing moved the relay a whole idle interval on: only earlier
    // from here, so a timer added meanwhile on another thread keeps its
    // wake-up.
    relayNoLaterThanNextTimer();
}

void HousekeepingRelay::relayNoLaterThanNextTimer() {
    const RunLoop::TimerId relay = m_relay.load();
    if (relay == 0) return;
    const std::optional<double> next = m_loop.secondsUntilNextTimer();
    if (next) Housekeeping::instance().loop().rescheduleTimer(relay, *next, true);
}

void HousekeepingRelay::stopRelay() {
    const RunLoop::TimerId relay = m_relay.exchange(0);
    if (relay == 0) return;
    // Under the housekeeping lock no relay callback runs: this never waits.
    Housekeeping::instance().loop().removeTimer(relay);
}

bool HousekeepingRelay::takeOver() {
    if (m_relay.load() == 0) return false;
    stopRelay();
    m_loop.handOver();
    m_takenOver = true;
    return true;
}

void HousekeepingRelay::handBack() {
    if (!m_takenOver) return;
    m_takenOver = false;
    relayOnThread();
}

void HousekeepingRelay::runDue(std::chrono::steady_clock::time_point now) {
    if (m_takenOver) m_loop.runDue(now);
}

}  // namespace ZT_Platform
