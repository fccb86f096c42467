// Points and rectangles of the editor: GUI points, origin top left, y down.
// A drawing context maps a point to buffer pixels as point * scale + origin.
//
// Plain values, copied freely; any thread.
#pragma once

#include <cmath>

struct vec2 {
    float x, y;
};

inline bool operator==(const vec2& a, const vec2& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const vec2& a, const vec2& b) {
    return !(a == b);
}

inline vec2 operator+(vec2 a, vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline vec2 operator-(vec2 a, vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline vec2 operator*(vec2 a, float k) {
    return {a.x * k, a.y * k};
}
inline float dot(vec2 a, vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(vec2 a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// A rectangle covers x to x + w and y to y + h.
struct ZT_Rect {
    float x, y, w, h;
};

// Whether two rectangles meet; touching edges count.
inline bool rectsMeet(const ZT_Rect& a, const ZT_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// The bounding box of two rectangles.
inline ZT_Rect rectUnion(const ZT_Rect& a, const ZT_Rect& b) {
    const float left = a.x < b.x ? a.x : b.x, top = a.y < b.y ? a.y : b.y;
    const float right = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
    const float bottom = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
    return {left, top, right - left, bottom - top};
}

// The point that separates sub-paths inside one point list (both coordinates
// exactly -10000).
inline constexpr float kPathSeparatorCoordinate = -10000.0f;
inline bool isPathSeparator(const vec2& p) {
    return p.x == kPathSeparatorCoordinate && p.y == kPathSeparatorCoordinate;
}
inline constexpr vec2 kPathSeparator = {kPathSeparatorCoordinate, kPathSeparatorCoordinate};
