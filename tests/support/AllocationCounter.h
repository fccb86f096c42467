// Counts every operator new and delete of a test program while a test
// arms the count (ZT_Test::AllocationCount), to show that a path allocates
// nothing. The replacements serve the whole program; unarmed they only
// forward to malloc and free.
//
// Include it in exactly one source file of a test program: it defines the
// program's replacement allocation functions.
#pragma once

#include <atomic>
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

void* operator new(std::size_t n) {
    return ZT_Test::detail::allocateOrThrow(n, 0);
}
void* operator new[](std::size_t n) {
    return ZT_Test::detail::allocateOrThrow(n, 0);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return ZT_Test::detail::allocate(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return ZT_Test::detail::allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return ZT_Test::detail::allocateOrThrow(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return ZT_Test::detail::allocateOrThrow(n, std::size_t(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return ZT_Test::detail::allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return ZT_Test::detail::allocate(n, std::size_t(a));
}
void operator delete(void* p) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete[](void* p) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    ZT_Test::detail::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    ZT_Test::detail::release(p);
}
