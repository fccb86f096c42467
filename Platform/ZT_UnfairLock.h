// One process-wide, non-recursive, very short-held lock for data that all
// plug-in instances and threads in the host process share (the cache of
// decoded images, for instance).
//
// On Linux a std::mutex stands in for the system's unfair lock: both park
// a waiting thread rather than spin, and sections are a dictionary lookup
// or insert long.
//
// Thread contract: any thread except the audio thread. Not recursive: a
// thread that takes it again while holding it blocks for ever, so critical
// sections call nothing that could take it.
#pragma once

namespace ZT_MacUtils {

class UnfairLock {
public:
    // Releases the lock when called; calling it again does nothing. The
    // guard does not release on destruction: a guard that is never called
    // leaves the lock held. Callers hold it in a scope-exit object of their
    // own so that every path out of the section, exceptions included,
    // calls it once.
    class Guard {
    public:
        Guard(Guard&& other) noexcept : m_held(other.m_held) { other.m_held = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() = default;

        void operator()() {
            if (!m_held) return;
            m_held = false;
            UnfairLock::unlock();
        }

    private:
        friend class UnfairLock;
        Guard() = default;
        bool m_held = true;
    };

    // Takes the lock and hands back the guard that releases it.
    [[nodiscard]] static Guard lock_guarded();
    // Releases the lock; only the guard calls it.
    static void unlock();
};

}  // namespace ZT_MacUtils
