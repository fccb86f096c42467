// The allocation count that tests arm (ZT_Test::AllocationCount) to show
// that a path allocates nothing. The counting replacements of operator new
// and delete live in AllocationCounter.h, which exactly one source file of
// the test program includes; any other file of the program includes this
// header to arm and read the count.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace ZT_Test {

inline std::atomic<bool> g_countAllocations{false};
inline std::atomic<long> g_news{0};
inline std::atomic<long> g_deletes{0};

// Arms the count for its lifetime, from zero.
struct AllocationCount {
    AllocationCount() {
        g_news = 0;
        g_deletes = 0;
        g_countAllocations = true;
    }
    ~AllocationCount() { g_countAllocations = false; }
    long news() const { return g_news.load(); }
    long deletes() const { return g_deletes.load(); }
};

namespace detail {

inline void* allocate(std::size_t n, std::size_t alignment) {
    if (g_countAllocations.load(std::memory_order_relaxed)) g_news.fetch_add(1);
    if (n == 0) n = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(n);
    void* p = nullptr;
    return posix_memalign(&p, alignment, n) == 0 ? p : nullptr;
}

inline void release(void* p) {
    if (p && g_countAllocations.load(std::memory_order_relaxed)) g_deletes.fetch_add(1);
    std::free(p);
}

inline void* allocateOrThrow(std::size_t n, std::size_t alignment) {
    void* p = allocate(n, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace detail
}  // namespace ZT_Test
