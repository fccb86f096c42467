// Whether AddressSanitizer instruments the unit: ZT_TEST_ASAN is 1 in the
// sanitizer build, 0 elsewhere. GCC says so with __SANITIZE_ADDRESS__,
// clang (which compiles the sanitizer build) only through
// __has_feature(address_sanitizer); tests that use the sanitizer's
// interfaces (allocator hooks, LeakSanitizer's switches) ask this.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_TEST_ASAN 1
#endif
#endif
#ifndef ZT_TEST_ASAN
#define ZT_TEST_ASAN 0
#endif
