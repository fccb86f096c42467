// The cheap approximations the control-rate modules and the voice engine
// share, so that every module computes the same powers of two bit for bit.
//
// fastExp2: 2^x as 2^n * p(f), where n is x - 0.5 rounded to the nearest
// integer (ties to even) and f = x - n lies in [0, 1]; p is the cubic
//   p(f) = 1 + f (0.69606566 + f (0.22449434 + f 0.079440236)),
// whose relative error stays below 1.6e-4 over [0, 1] (measured in the
// tests: 1.5e-4, 0.0026 semitones). 2^n is applied by adding n to the
// exponent of p(f). The rounding goes through the float addition of
// 1.5 * 2^23, which rounds to nearest-even in the default rounding mode,
// the mode the audio thread runs in.
//
// Arguments are limited to [-125, 125] so that the exponent addition can
// never leave the normal range (the modules never ask for more than a few
// octaves; the limit only keeps a corrupted value from producing garbage
// bits). A NaN argument answers NaN.
//
// Thread contract: any thread; pure functions.
#pragma once

#include <cstdint>
#include <cstring>

namespace ZT_FastMath {

// x - 0.5 rounded to the nearest integer, ties to even, as a float.
inline float roundedFloor(float x) {
    constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
    // Without fast-math options the compiler keeps both float additions.
    return ((x - 0.5f) + kMagic) - kMagic;
}

inline float fastExp2(float x) {
    if (!(x == x)) return x;
    if (x < -125.0f) x = -125.0f;
    if (x > 125.0f) x = 125.0f;
    const float n = roundedFloor(x);
    const float f = x - n;
    const float p = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.079440236f));
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    bits += uint32_t(int32_t(n)) << 23;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

}  // namespace ZT_FastMath
