// The engine's housekeeping loop of one plug-in instance, served by the
// process's housekeeping thread (a relay timer there runs the loop's due
// timers) until the host's main thread takes it over: an open editor, which
// the host serves anyway (VST3: the host's run loop; VST 2.4: effEditIdle),
// runs it there and hands it back when it closes.
//
// The engine's timer lives on this loop with its own due times, so the
// hand-over in either direction neither loses nor doubles a tick: whoever
// serves the loop next fires the timer when it is due, once. Both
// hand-overs happen under the housekeeping lock, during which no relay
// callback runs.
//
// The relay does not poll: its timer on the housekeeping thread is due
// when this loop's earliest timer is, and a timer added or given a
// shorter interval here (on any thread) moves it earlier when that one is
// due sooner. An instance whose engine ticks every 50 ms wakes the thread
// 20 times a second, one whose engine rests (ZT_AudioMan::kRestInterval)
// 4 times, an instance without timers not at all.
//
// Thread contract: everything on the host's main thread, with the
// housekeeping lock held (HousekeepingLock); the relay's callbacks run on
// the housekeeping thread.
#pragma once

#include "Platform/ZT_RunLoop.h"

#include <atomic>

namespace ZT_Platform {

class HousekeepingRelay {
public:
    HousekeepingRelay();
    // Stops the relay (the loop goes with the object: remove the engine's
    // timer first, as its destructor does).
    ~HousekeepingRelay();
    HousekeepingRelay(const HousekeepingRelay&) = delete;
    HousekeepingRelay& operator=(const HousekeepingRelay&) = delete;

    RunLoop& loop() { return m_loop; }
    // The housekeeping thread serves the loop (started when needed).
    void relayOnThread();
    // The main thread takes the loop over; false when the thread did not
    // serve it (nothing changes then).
    bool takeOver();
    // Back to the thread after takeOver.
    void handBack();
    bool isTakenOver() const { return m_takenOver; }
    // While taken over: the loop's due timers at `now` (a reading of the
    // steady clock), on the calling thread.
    void runDue(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    void stopRelay();
    // On the housekeeping thread: the loop's due timers, then the relay's
    // next due time.
    void relayTick();
    // The relay due no later than this loop's earliest timer (any thread).
    void relayNoLaterThanNextTimer();

    RunLoop m_loop;
    // Read by the added-timer hook on any thread; written under the
    // housekeeping lock.
    std::atomic<RunLoop::TimerId> m_relay{0};
    bool m_takenOver = false;
};

}  // namespace ZT_Platform
