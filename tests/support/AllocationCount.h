// The allocation count that tests arm (ZT_Test::AllocationCount) to show
// that a path allocates nothing: every operator new and delete (the
// replacements in AllocationCounter.h), every malloc and free of the
// process through the address sanitizer's allocator hooks (the test build;
// elsewhere the mallocs of C code and of the C library go unseen), and the
// engine's tracked blocks.
//
// Exactly one source file of a test program includes AllocationCounter.h,
// which defines the program's replacement allocation functions; any other
// file of the program includes this header to arm and read the count.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "ZentrixFrame/ZT_Memory.h"
#include "tests/support/SanitizerBuild.h"

#if ZT_TEST_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace ZT_Test {

inline std::atomic<bool> g_countAllocations{false};
inline std::atomic<long> g_news{0};
inline std::atomic<long> g_deletes{0};
inline std::atomic<long> g_mallocs{0};
inline std::atomic<long> g_frees{0};
// Set while a count is armed for its own thread only, and on that thread.
inline std::atomic<bool> g_armingThreadOnly{false};
inline thread_local bool t_armingThread = false;

inline bool countsThisAllocation() {
    return g_countAllocations.load(std::memory_order_relaxed) &&
           (!g_armingThreadOnly.load(std::memory_order_relaxed) || t_armingThread);
}

namespace detail {

inline void onMalloc(const volatile void*, std::size_t) {
    if (countsThisAllocation()) g_mallocs.fetch_add(1);
}
inline void onFree(const volatile void* p) {
    if (p && countsThisAllocation()) g_frees.fetch_add(1);
}

// Installs the hooks once; false where the sanitizer does not offer them.
inline bool installMallocHooks() {
#if ZT_TEST_ASAN
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    return installed;
#else
    return false;
#endif
}

}  // namespace detail

// Arms the count for its lifetime, from zero.
struct AllocationCount {
    // `armingThreadOnly` counts only what the thread arming the count
    // allocates, for a claim about one thread while others of the process
    // (an editor's preset database, say) go on with their work. The tracked
    // blocks are always the process's.
    explicit AllocationCount(bool armingThreadOnly = false)
        : m_mallocsCounted(detail::installMallocHooks()), m_tracked(ZT_MemoryRecord::stats()) {
        g_news = 0;
        g_deletes = 0;
        g_mallocs = 0;
        g_frees = 0;
        t_armingThread = true;
        g_armingThreadOnly = armingThreadOnly;
        g_countAllocations = true;
    }
    ~AllocationCount() {
        g_countAllocations = false;
        g_armingThreadOnly = false;
        t_armingThread = false;
    }
    long news() const { return g_news.load(); }
    long deletes() const { return g_deletes.load(); }
    // 0 where the hooks are missing (mallocsCounted() tells).
    long mallocs() const { return g_mallocs.load(); }
    long frees() const { return g_frees.load(); }
    bool mallocsCounted() const { return m_mallocsCounted; }
    // Tracked blocks handed out and freed since the count was armed.
    long trackedAllocations() const {
        return long(ZT_MemoryRecord::stats().allocations - m_tracked.allocations);
    }
    long trackedFrees() const { return long(ZT_MemoryRecord::stats().frees - m_tracked.frees); }

private:
    bool m_mallocsCounted;
    ZT_MemoryRecord::Stats m_tracked;
};

namespace detail {

inline void* allocate(std::size_t n, std::size_t alignment) {
    if (countsThisAllocation()) g_news.fetch_add(1);
    if (n == 0) n = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(n);
    void* p = nullptr;
    return posix_memalign(&p, alignment, n) == 0 ? p : nullptr;
}

inline void release(void* p) {
    if (p && countsThisAllocation()) g_deletes.fetch_add(1);
    std::free(p);
}

inline void* allocateOrThrow(std::size_t n, std::size_t alignment) {
    void* p = allocate(n, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace detail
}  // namespace ZT_Test
