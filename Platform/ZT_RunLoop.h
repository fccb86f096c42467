// A run loop of timers: the "main run loop" that the engine's housekeeping
// timer, the editor's frame timer and the file-system event streams share.
//
// A timer has a first delay, an interval (0 or less: it fires once) and a
// callback. The loop fires due timers in the order of their due time (ties in
// the order they were added). A repeating timer that fell behind fires once
// and is then re-aligned to its grid after the present moment: missed ticks
// are skipped, never caught up in a burst.
//
// Thread contract:
// - addTimer, removeTimer, rescheduleTimer, setTimerInterval, hasTimer,
//   now, stop, secondsUntilNextTimer: any thread, at any time, also from inside a
//   timer callback.
// - runDue, runFor, runUntil, advance: only the loop's owner thread, the
//   first thread that runs the loop. Callbacks run on that thread, one at a
//   time, without the loop's lock held.
// - removeTimer returns only after a callback of that timer that is running
//   on the owner thread has returned, unless it is called on the owner thread
//   itself (for example by the callback), so an object that removes its timer
//   in its destructor is never called afterwards. Do not hold a lock that a
//   callback takes while removing its timer from another thread, unless it
//   is the loop's callback lock (below).
// - setCallbackLock, forgetOwner: see there.
//
// A callback lock (optional, a recursive mutex of the caller's) is held by
// the owner thread around every callback, so that callbacks never overlap
// whatever else takes that lock. The loop takes it before it marks a timer
// as firing and never while holding its own lock, so a thread holding the
// callback lock may add and remove timers, and removeTimer then never waits
// (no callback can be running).
//
// Clocks: a real loop follows std::chrono::steady_clock; a manual loop
// (tests) has a virtual clock that only advance() moves, which fires the
// timers due on the way at their own due times.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ZT_Platform {

class RunLoop {
public:
    using TimerId = std::uint64_t;
    using Callback = std::function<void()>;
    enum class ClockMode { Real, Manual };

    explicit RunLoop(ClockMode mode = ClockMode::Real);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process-wide main run loop (a real clock), made on first use; it
    // outlives static destruction while engines are alive
    // (ZT_ProcessLifetime.h).
    static RunLoop& main();

    // Adds a timer that first fires after `firstDelaySeconds` (0 or less:
    // at the next run) and then every `intervalSeconds` (0 or less: once).
    // Ids are never 0 and never reused.
    TimerId addTimer(double firstDelaySeconds, double intervalSeconds, Callback callback);
    // False when no such timer exists (already removed, or a one-shot timer
    // that has fired).
    bool removeTimer(TimerId id);
    // Moves a timer's next due time to `secondsFromNow` from now (its
    // interval stays); with `onlyEarlier`, only when that is earlier than
    // its due time. Never waits; wakes a loop that sleeps. False when no
    // such timer exists.
    bool rescheduleTimer(TimerId id, double secondsFromNow, bool onlyEarlier);
    // Gives a repeating timer another interval (above 0); its next firing
    // comes one new interval from now (from inside its own callback: one
    // new interval after this firing). Never waits; wakes a loop that
    // sleeps. False when no such timer exists.
    bool setTimerInterval(TimerId id, double intervalSeconds);
    bool hasTimer(TimerId id) const;
    // Called after every addTimer and setTimerInterval, on the calling
    // thread and without the loop's lock: a loop that another loop serves
    // (the housekeeping relay) tells the serving one that its next due time
    // may have come earlier.
    // Set before the loop is shared.
    void setTimerAddedHook(std::function<void()> hook) { m_timerAdded = std::move(hook); }

    // Seconds since the loop was made (virtual seconds for a manual loop).
    double now() const;
    // Time until the earliest timer is due (0 when one is due now), none
    // without timers. For hosts that drive the loop from their own idle
    // callback with runDue().
    std::optional<double> secondsUntilNextTimer() const;

    // Fires every timer that is due now; returns how many callbacks ran.
    int runDue();
    // The same at `now`, a reading of the steady clock the caller took (a
    // manual loop keeps its own time): whoever serves several loops in one
    // call reads the clock once.
    int runDue(std::chrono::steady_clock::time_point now);
    // Runs the loop for `seconds`, sleeping between timers, or until stop().
    // A manual loop advances its clock by `seconds` instead.
    void runFor(double seconds);
    // Runs until `done` returns true (checked before the first wait and after
    // every callback) or `timeoutSeconds` have passed; returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Makes a running runFor/runUntil return soon (a stop while the loop is
    // not running ends the next run at once). Any thread.
    void stop();
    // Manual clock only: moves the clock forward by `seconds`, firing the
    // timers due on the way in order, each at its due time.
    void advance(double seconds);

    bool isOwnerThread() const;

    // Callbacks run with `lock` held (none: without). Set before the loop
    // first runs.
    void setCallbackLock(std::recursive_mutex* lock) { m_callbackLock = lock; }
    // The owner thread has ended: the next thread that runs the loop owns
    // it. Called by that thread as its last act on the loop.
    void forgetOwner();
    // The loop passes to another thread: the next thread that runs it owns
    // it. Any thread, while no callback of the loop can be running (the
    // caller holds the callback lock, or stopped whoever drove the loop).
    void handOver();

private:
    using Ticks = std::chrono::nanoseconds;
    struct Timer {
        Ticks due;
        Ticks interval;
        std::shared_ptr<Callback> callback;
    };

    Ticks clockNow() const;  // needs no lock for a real clock
    Ticks nowLocked() const;
    void claimOwnership();
    std::map<TimerId, Timer>::iterator earliestDue(Ticks limit);
    // Fires the earliest timer due at or before `limit`; false when none.
    bool fireOneDue(std::unique_lock<std::mutex>& lock, Ticks limit);
    // The callback lock, taken while `lock` is released.
    std::unique_lock<std::recursive_mutex> takeCallbackLock(std::unique_lock<std::mutex>& lock);

    const ClockMode m_mode;
    const std::chrono::steady_clock::time_point m_epoch;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextId = 1;
    Ticks m_manualNow{0};
    TimerId m_firing = 0;  // timer whose callback runs now
    std::thread::id m_owner;
    bool m_stopRequested = false;
    std::recursive_mutex* m_callbackLock = nullptr;
    std::function<void()> m_timerAdded;
};

}  // namespace ZT_Platform
