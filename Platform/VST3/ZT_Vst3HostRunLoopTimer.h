// A timer of ours on the host's run loop (IRunLoop, which a Linux host may
// offer from its host context): work that must run on the host's main
// thread (calls back into the host, the engine's housekeeping) ticks there,
// between the host's own events.
//
// Thread contract: attach and detach on the host's main thread; the host
// calls onTimer there too, so a detached timer never ticks again.
#pragma once

#include <functional>

#include "Platform/VST3/ZT_Vst3Bindings.h"

namespace ZT_Vst3 {

class HostRunLoopTimer : public Object {
public:
    // Registers a timer of `milliseconds` with the run loop `context`
    // offers. Null when it offers none or refuses the timer.
    static HostRunLoopTimer* attach(FUnknown* context, uint64 milliseconds,
                                    std::function<void()> tick);
    // Unregisters the timer and drops the creator's reference; `tick` is
    // not called again (the host may hold the object a little longer).
    void detach();

    void onTimer();

private:
    HostRunLoopTimer(Ptr<IRunLoop> loop, std::function<void()> tick);
    Ptr<IRunLoop> m_loop;
    std::function<void()> m_tick;
    Face<ITimerHandler> m_face;
};

}  // namespace ZT_Vst3
