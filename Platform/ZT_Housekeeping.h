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
// Life (Platform/ZT_ProcessLifetime.h): the object is a process-wide
// ProcessObject, made on first use; a host that still calls into an
// instance while the process ends finds it intact, and it is destroyed when
// no engine is left (at once where the module is unloaded after its
// instances). The thread starts with the first instance that needs it and
// is stopped and joined by the stop it registers with atModuleExit: at the
// VST3 module's last ModuleExit, or at the module's static destruction
// (unload with dlclose, or the end of the process) where nothing came
// first, so the thread never runs code that is gone. Once the module has
// exited it is not started again (until the host enters the module anew);
// engines then keep their timers on the loop without ticks, and their late
// teardown only removes them. Timers stay on the loop across a stop; a
// later start fires them again. A HousekeepingLock counts as a user of the
// process-wide objects while it is held, so the last engine going inside
// a locked call (a late effClose or release) never destroys the lock's
// mutex under it.
//
// Thread contract: instance, loop, mutex, onHousekeepingThread: any thread.
// start, stop: any thread but the housekeeping thread itself; stop also
// without the lock held (it waits for the thread, whose callbacks take it).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/ZT_ProcessLifetime.h"
#include "Platform/ZT_RunLoop.h"

namespace ZT_Platform {

class Housekeeping {
public:
    static Housekeeping& instance();
    // True on the housekeeping thread.
    static bool onHousekeepingThread();

    RunLoop& loop() { return m_loop; }
    std::recursive_mutex& mutex() { return m_mutex; }

    // Starts the thread unless it runs or the module has exited.
    void start();
    void stop();
    bool running() const;

    Housekeeping(const Housekeeping&) = delete;
    Housekeeping& operator=(const Housekeeping&) = delete;

private:
    friend class ProcessObject<Housekeeping>;
    Housekeeping();
    ~Housekeeping();
    void run();
    static void stopAtModuleExit(void* housekeeping);

    std::recursive_mutex m_mutex;  // before the loop, which refers to it
    RunLoop m_loop;
    mutable std::mutex m_threadMutex;  // start and stop
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    bool m_stopRegistered = false;  // under m_threadMutex
};

// Held by a front end for the length of one main-thread call from the host.
class HousekeepingLock {
public:
    HousekeepingLock() : m_lock(Housekeeping::instance().mutex()) {}
    HousekeepingLock(const HousekeepingLock&) = delete;
    HousekeepingLock& operator=(const HousekeepingLock&) = delete;

private:
    ProcessUser m_user;  // before the lock: released after it
    std::lock_guard<std::recursive_mutex> m_lock;
};

}  // namespace ZT_Platform
