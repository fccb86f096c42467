// The thread contract, checked at the boundaries.
//
// Every engine entry point says in its header comment which thread may call
// it. Debug builds check that claim where it is cheap to do so:
//
//   ZT_AssertAudioThread()        the caller is inside a render call
//   ZT_AssertNotInRender()        the caller is NOT inside a render call
//   ZT_AssertOwnerThread(owner)   the caller is the thread that owns an
//                                 object (a ZT_OwnerThread it keeps)
//
// "Inside a render call" is a per-thread mark set by ZT_AudioThreadScope,
// which the render entry opens for the length of one block. The engine has
// no other way to know which thread the host uses for audio (hosts may even
// render offline on their main thread), and this is all the checks need:
// main-thread work (allocation, registration, file access) must never run
// inside render, and render-path functions must never run outside it. The
// engine's "main thread" entry points are checked for just that: hosts call
// them from their main thread, from a worker or from our housekeeping
// thread, and any of those is right as long as it does not render.
//
// An object that belongs to one thread (an open editor, which runs on the
// host's GUI thread that opened it) keeps a ZT_OwnerThread and checks every
// entry point against it: a call from any other thread, render or not, is a
// broken contract.
//
// Release builds (NDEBUG) compile the checks to nothing. A failed check
// writes one line to standard error with a fixed-size buffer and aborts: the
// failure path allocates nothing and takes no lock, so it is safe on the
// audio thread.
//
// Thread contract of this header: any thread, any state.
#pragma once

#include <atomic>
#include <thread>

namespace ZT_ThreadContract {

// True while the calling thread is inside a ZT_AudioThreadScope.
bool isAudioThread();

[[noreturn]] void fail(const char* file, int line, const char* expectation);

}  // namespace ZT_ThreadContract

// Marks the calling thread as the audio thread for its lifetime. Scopes
// nest (a render that renders a sub-engine), and the mark is restored on
// exit. Debug builds only: in release builds it does nothing, so that render
// never touches thread-local storage (the first access to a thread-local of
// a dlopen'ed plug-in may allocate inside glibc), and isAudioThread()
// answers false there.
class ZT_AudioThreadScope {
public:
#ifdef NDEBUG
    ZT_AudioThreadScope() : m_previous(false) {}
    ~ZT_AudioThreadScope() = default;
#else
    ZT_AudioThreadScope();
    ~ZT_AudioThreadScope();
#endif
    ZT_AudioThreadScope(const ZT_AudioThreadScope&) = delete;
    ZT_AudioThreadScope& operator=(const ZT_AudioThreadScope&) = delete;

private:
    bool m_previous;
};

// The thread that owns an object: the one that made it, or the one that
// took it over with adopt() (an editor's door is made by the front end and
// taken over by the editor that opens on the host's GUI thread). Any thread
// may ask isCurrent(); the owner is one atomic word, and asking allocates
// nothing.
class ZT_OwnerThread {
public:
    ZT_OwnerThread() : m_owner(std::this_thread::get_id()) {}
    ZT_OwnerThread(const ZT_OwnerThread&) = delete;
    ZT_OwnerThread& operator=(const ZT_OwnerThread&) = delete;

    // The calling thread becomes the owner.
    void adopt() { m_owner.store(std::this_thread::get_id(), std::memory_order_release); }
    bool isCurrent() const {
        return m_owner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

private:
    std::atomic<std::thread::id> m_owner;
};

// Puts the calling thread into `mark` for its lifetime and clears it again:
// a front end marks the thread inside a block, so that what the engine
// raises meanwhile knows to leave calls into the host for the host's main
// thread. An atomic store each way; nothing allocates.
class ZT_ThreadMark {
public:
    explicit ZT_ThreadMark(std::atomic<std::thread::id>& mark) : m_mark(mark) {
        m_mark.store(std::this_thread::get_id(), std::memory_order_release);
    }
    ~ZT_ThreadMark() { m_mark.store(std::thread::id(), std::memory_order_release); }
    ZT_ThreadMark(const ZT_ThreadMark&) = delete;
    ZT_ThreadMark& operator=(const ZT_ThreadMark&) = delete;

private:
    std::atomic<std::thread::id>& m_mark;
};

#ifdef NDEBUG
#define ZT_AssertAudioThread() ((void)0)
#define ZT_AssertNotInRender() ((void)0)
#define ZT_AssertOwnerThread(owner) ((void)0)
#else
#define ZT_AssertAudioThread()            \
    (::ZT_ThreadContract::isAudioThread() \
         ? (void)0                        \
         : ::ZT_ThreadContract::fail(__FILE__, __LINE__, "expected the audio thread"))
#define ZT_AssertNotInRender()                           \
    (!::ZT_ThreadContract::isAudioThread()               \
         ? (void)0                                       \
         : ::ZT_ThreadContract::fail(__FILE__, __LINE__, \
                                     "expected the main thread, called inside render"))
#define ZT_AssertOwnerThread(owner)                      \
    ((owner).isCurrent()                                 \
         ? (void)0                                       \
         : ::ZT_ThreadContract::fail(__FILE__, __LINE__, \
                                     "expected the owner thread, called from another"))
#endif
