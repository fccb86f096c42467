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

// The point that separates sub-paths inside one point list (both coordinates
// exactly -10000).
inline constexpr float kPathSeparatorCoordinate = -10000.0f;
inline bool isPathSeparator(const vec2& p) {
    return p.x == kPathSeparatorCoordinate && p.y == kPathSeparatorCoordinate;
}
inline constexpr vec2 kPathSeparator = {kPathSeparatorCoordinate, kPathSeparatorCoordinate};
