// The process-wide random generator that modules of every instance and
// the editor draw from for values that need no particular sequence (a
// voice's random value at its note start, noise seeds).
//
// Two 32-bit words a and b, both 0 at load; a draw sets a := a + 0x3336A4C3
// and b := (b XOR 0x8C52F) + a (wrapping) and answers b's low 23 bits as
// the mantissa of a number in [1, 2), minus 1: a value in [0, 1).
//
// Thread contract: any thread, no lock. Instances on different audio
// threads draw at the same time; the words are relaxed atomics so that
// such draws are not a data race. Two draws that overlap may answer the
// same value, which is harmless for what the generator is used for.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace ZT_SharedRandom {

inline std::atomic<uint32_t> g_a{0};
inline std::atomic<uint32_t> g_b{0};

// One draw of the rule on words the caller keeps: a generator of its own
// (the editor's curve and step editors) that never touches the shared
// words, which the audio threads advance.
inline float step(uint32_t& a, uint32_t& b) {
    a += 0x3336A4C3u;
    b = (b ^ 0x8C52Fu) + a;
    const uint32_t bits = 0x3F800000u | (b & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

inline float next() {
    uint32_t a = g_a.load(std::memory_order_relaxed);
    uint32_t b = g_b.load(std::memory_order_relaxed);
    const float f = step(a, b);
    g_a.store(a, std::memory_order_relaxed);
    g_b.store(b, std::memory_order_relaxed);
    return f;
}

}  // namespace ZT_SharedRandom
