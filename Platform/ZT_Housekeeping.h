// The engines' housekeeping inside a plug-in host that offers no run loop:
// one timer thread of our own per loaded module, running a real-clock run
// loop to which the front ends attach their engines' 50 ms timers (MIDI-
// learn and preference saves, latency reports, the watchdog).
//
// One short recursive lock serialises that timer work with every main-thread
// entry point of the front ends: the thread holds it around each callback,
// the front ends hold it (HousekeepingLock) for the length of each call the
// host makes on its main thread. The audio thread never takes it. Calls back
// into the host never happen on this thread: the front ends queue them for
// the host's main thread.
//
// Life: the object is made on first use and never destroyed (a host may
// still call into an instance while the process ends). The thread starts
// with the first instance that needs it and stops, joined, when the module
// goes: the VST3 module's exit calls stop(), and a static object of this
// file stops it when the module is unloaded (dlclose) or the process ends,
// so the thread never runs code that is gone. Timers stay on the loop
// across a stop; a later start fires them again.
//
// Thread contract: instance, loop, mutex, onHousekeepingThread: any thread.
// start, stop: any thread but the housekeeping thread itself, without the
// lock held (stop waits for the thread, whose callbacks take it).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/ZT_RunLoop.h"

namespace ZT_Platform {

class Housekeeping {
public:
    static Housekeeping& instance();
    // Stops the thread when the object exists (and makes nothing when not).
    static void stopIfRunning();
    // True on the housekeeping thread.
    static bool onHousekeepingThread();

    RunLoop& loop() { return m_loop; }
    std::recursive_mutex& mutex() { return m_mutex; }

    void start();
    void stop();
    bool running() const;

    Housekeeping(const Housekeeping&) = delete;
    Housekeeping& operator=(const Housekeeping&) = delete;

private:
    Housekeeping();
    ~Housekeeping() = delete;  // never destroyed
    void run();

    std::recursive_mutex m_mutex;  // before the loop, which refers to it
    RunLoop m_loop;
    mutable std::mutex m_threadMutex;  // start and stop
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
};

// Held by a front end for the length of one main-thread call from the host.
class HousekeepingLock {
public:
    HousekeepingLock() : m_lock(Housekeeping::instance().mutex()) {}
    HousekeepingLock(const HousekeepingLock&) = delete;
    HousekeepingLock& operator=(const HousekeepingLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};

}  // namespace ZT_Platform
