// Small conversions shared by the drawing code: float to integer without
// undefined behaviour for NaN or out-of-range values, and channel clamps.
//
// Any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace ZT_Graphics {

// Truncates toward zero like a C cast, but NaN gives 0 and values beyond the
// int range give its ends.
inline int truncToInt(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(v);
}

inline int floorToInt(double v) {
    return truncToInt(std::floor(v));
}
inline int ceilToInt(double v) {
    return truncToInt(std::ceil(v));
}

// A straight colour channel clamped to 0..1 (NaN gives 0): the form in which
// it may become pixel bytes.
inline float clampUnit(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

}  // namespace ZT_Graphics
