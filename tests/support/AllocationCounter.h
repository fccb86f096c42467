// The counting replacements of operator new and delete for a test program:
// while a test arms the count (ZT_Test::AllocationCount in
// AllocationCount.h, which also counts malloc and free through the
// sanitizer's hooks and the engine's tracked blocks) they count every call;
// unarmed they only forward to malloc and free. They serve the whole
// program.
//
// Include it in exactly one source file of a test program: it defines the
// program's replacement allocation functions.
#pragma once

#include <new>

#include "tests/support/AllocationCount.h"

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
