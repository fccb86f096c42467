#include "Platform/ZT_HousekeepingRelay.h"

#include "Platform/ZT_Housekeeping.h"

namespace ZT_Platform {

namespace {

// How often the housekeeping thread looks at an instance's loop: a tick of
// the engine's 50 ms timer comes at most this late.
constexpr double kRelayInterval = 0.01;

}  // namespace

HousekeepingRelay::~HousekeepingRelay() {
    stopRelay();
}

void HousekeepingRelay::relayOnThread() {
    if (m_relay != 0) return;
    // Whoever served the loop before (an editor) has stopped.
    m_loop.handOver();
    Housekeeping& housekeeping = Housekeeping::instance();
    housekeeping.start();
    RunLoop* loop = &m_loop;
    m_relay = housekeeping.loop().addTimer(0.0, kRelayInterval, [loop] { loop->runDue(); });
}

void HousekeepingRelay::stopRelay() {
    if (m_relay == 0) return;
    // Under the housekeeping lock no relay callback runs: this never waits.
    Housekeeping::instance().loop().removeTimer(m_relay);
    m_relay = 0;
}

bool HousekeepingRelay::takeOver() {
    if (m_relay == 0) return false;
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

void HousekeepingRelay::runDue() {
    if (m_takenOver) m_loop.runDue();
}

}  // namespace ZT_Platform
