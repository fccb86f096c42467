/*
 * Ties a callback to the host's run loop, from a successful attach until detach.
 */
#include "Platform/VST3/ZT_Vst3HostRunLoopTimer.h"

namespace ZT_Vst3 {

HostRunLoopTimer::HostRunLoopTimer(Ptr<IRunLoop> loop, std::function<void()> tick)
    : m_loop(std::move(loop)),
      m_tick(std::move(tick)),
      m_face(&Bind::kTimerHandler<HostRunLoopTimer>, this) {
    addFace(ITimerHandler::iid, &m_face);
}

HostRunLoopTimer* HostRunLoopTimer::attach(FUnknown* context, uint64 milliseconds,
                                           std::function<void()> tick) {
    Ptr<IRunLoop> loop = Ptr<IRunLoop>::query(context);
    if (!loop) return nullptr;
    auto* timer = new HostRunLoopTimer(loop, std::move(tick));
    if (loop->registerTimer(&timer->m_face, milliseconds) != kResultOk) {
        // A refused timer has no other owner, so this drops its creation reference.
        timer->release();
        return nullptr;
    }
    return timer;
}

void HostRunLoopTimer::detach() {
    // Cleared first, so a tick that still arrives finds nothing to call.
    m_tick = nullptr;
    if (m_loop) m_loop->unregisterTimer(&m_face);
    m_loop.reset();
    // This may destroy the object, so no member may be touched after it.
    release();
}

void HostRunLoopTimer::onTimer() {
    if (m_tick) m_tick();
}

}  // namespace ZT_Vst3
