#include "ZT_View/Controls/EQ/ZT_EQBandShapes.h"

#include "ZT_View/Controls/EQ/ZT_EQMath.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>

namespace ZT_EQBandShapes {

using ZT_EQMath::bell;
using ZT_EQMath::hermite;
using ZT_EQMath::shelf;

namespace {

// The integer part (towards zero); a value that is not a number, or far
// outside any curve, stays a finite integer far outside it.
int32_t truncPart(float v) {
    if (!std::isfinite(v)) return v > 0.0f ? 1000000 : -1000000;
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// clamp(v, 0, N): the minimum with N first, then the maximum with 0.
int32_t clampN(int32_t v, int32_t n) {
    return std::max(std::min(v, n), 0);
}

// Adds dy to point i; false (logged for the four-band view) outside the curve.
bool addAt(vec2* points, int32_t count, const Grid& grid, int32_t i, float dy) {
    if (i < 0 || i >= count) {
        if (grid.logOutOfBounds) ZT_STD::printv("SETPOINT OUT OF BOUNDS");
        return false;
    }
    points[i].y += dy;
    return true;
}

}  // namespace

Grid Grid::generic(float sx, float sy) {
    Grid g;
    g.n = truncPart(101.0f * sx);
    g.span = static_cast<float>(g.n);
    g.sx = sx;
    g.sy = sy;
    g.mirrorBase = static_cast<float>(g.n);
    g.fixedMirror = false;
    g.highPassBase = g.n;
    g.advanceAtEveryOffset = false;
    return g;
}

Grid Grid::sixBand() {
    return Grid{};
}

Grid Grid::fourBand() {
    Grid g;
    g.highPassBase = g.n - 1;
    g.logOutOfBounds = true;
    return g;
}

void addPeak(vec2* points, int32_t count, const Grid& grid, float p, float G, float w) {
    const int32_t n = grid.n;
    const int32_t c = clampN(truncPart(p), n);
    const float k = 0.06f * w + 1.0f;
    const int32_t half = truncPart(0.5f * grid.span / k);
    const float step = 0.02f * k / grid.sx;
    float u = 1.0f;
    const int32_t rightEnd = std::min(n, c + half);
    for (int32_t i = c; i < rightEnd; ++i, u -= step)
        addAt(points, count, grid, i, -bell(u) * G * grid.sy);
    const int32_t s = c - half;
    u = s < 0 ? static_cast<float>(-s) * step : 0.0f;
    for (int32_t i = std::max(s, 0); i < c; ++i, u += step)
        addAt(points, count, grid, i, -bell(u) * G * grid.sy);
}

void addLowShelf(vec2* points, int32_t count, const Grid& grid, float p, float G, float w) {
    const int32_t n = grid.n;
    const float f = 1.0f / (5.0f * (0.01f * w) * (0.01f * w) + 1.0f);
    const int32_t a = std::min(truncPart(p - 0.15f * grid.span * f - 5.0f), n);
    const int32_t s = std::max(a, 0);
    const int32_t length = truncPart(0.8f * grid.span * f + 5.0f);
    const int32_t e = std::min(s + length, n);
    if (a > 0)
        for (int32_t i = 0; i < s; ++i) addAt(points, count, grid, i, -G * grid.sy);
    if (length <= 0) return;
    const float step = 1.0f / static_cast<float>(length);
    float u = 1.0f;
    for (int32_t i = s; i < e; ++i, u -= step)
        addAt(points, count, grid, i, -shelf(u) * G * grid.sy);
}

void addHighShelf(vec2* points, int32_t count, const Grid& grid, float p, float G, float w) {
    const int32_t n = grid.n;
    const float f = 1.0f / (5.0f * (0.01f * w) * (0.01f * w) + 1.0f);
    const int32_t edge = std::max(truncPart(0.15f * grid.span * f + p + 5.0f), 0);
    const int32_t full = truncPart(grid.mirrorBase) - edge;
    const int32_t nn = std::max(full, 0);
    const int32_t length = truncPart(0.8f * grid.span * f + 5.0f);
    const int32_t end = std::min(nn + length, n);
    if (full > 0)
        for (int32_t i = n - 1; i >= n - nn; --i) addAt(points, count, grid, i, -G * grid.sy);
    if (length <= 0) return;
    const float step = 1.0f / static_cast<float>(length);
    float u = 1.0f;
    for (int32_t r = nn; r < end; ++r, u -= step)
        addAt(points, count, grid, n - 1 - r, -shelf(u) * G * grid.sy);
}

void addLowPass(vec2* points, int32_t count, const Grid& grid, float p, float G, float w) {
    const int32_t n = grid.n;
    const int32_t xi = truncPart(p);
    const int32_t d = truncPart(0.3f * grid.span);
    const int32_t q = truncPart(0.26f * w);
    const int32_t a = std::min(xi - d + q, n);
    const int32_t s = std::max(a, 0);
    const int32_t b = clampN(xi + d - q, n);
    const int32_t c = clampN(xi, n);
    const float base = -(G + 48.0f);
    const float peak = base + 6.0f - 24.0f * (w / 100.0f) * (w / 100.0f);
    if (a > 0)
        for (int32_t i = 0; i < s; ++i) addAt(points, count, grid, i, base * grid.sy);
    if (c - s > 1) {
        const float dt = 1.0f / static_cast<float>(c - s);
        float t = 0.0f;
        for (int32_t i = s; i < c; ++i, t += dt)
            addAt(points, count, grid, i, hermite(t, base, 0.0f, peak, -base / 2.0f) * grid.sy);
    }
    if (b - c > 1) {
        const float dt = 1.0f / static_cast<float>(b - c);
        float t = 0.0f;
        for (int32_t i = c; i < b; ++i, t += dt)
            addAt(points, count, grid, i, hermite(t, peak, -base / 2.0f, 0.0f, -peak) * grid.sy);
    }
}

void addHighPass(vec2* points, int32_t count, const Grid& grid, float p, float G, float w) {
    const int32_t n = grid.n;
    const int32_t c0 = grid.fixedMirror ? 100 - truncPart(p) : truncPart(static_cast<float>(n) - p);
    const int32_t d = truncPart(0.3f * grid.span);
    const int32_t q = truncPart(0.26f * w);
    const int32_t a = clampN(c0 - d + q, n);
    const int32_t b = clampN(c0 + d - q, n);
    const int32_t c = clampN(c0, n);
    const float base = -(G + 48.0f);
    const float peak = base + 6.0f - 24.0f * (w / 100.0f) * (w / 100.0f);
    const int32_t bh = grid.highPassBase;
    for (int32_t r = 0; r < a; ++r) addAt(points, count, grid, bh - r, base * grid.sy);
    // One transition over offsets from..to-1.
    const auto transition = [&](int32_t from, int32_t to, float v0, float s0, float v1, float s1) {
        if (to - from <= 1) return;
        const float dt = 1.0f / static_cast<float>(to - from);
        float t = 0.0f;
        for (int32_t r = from; r < to; ++r) {
            const bool written =
                addAt(points, count, grid, bh - r, hermite(t, v0, s0, v1, s1) * grid.sy);
            if (written || grid.advanceAtEveryOffset) t += dt;
        }
    };
    transition(a, c, base, 0.0f, peak, -base / 2.0f);
    transition(c, b, peak, -base / 2.0f, 0.0f, -peak);
}

void addBandPass(vec2* points, int32_t count, const Grid& grid, float p, float G, float w) {
    const int32_t n = grid.n;
    const int32_t xi = truncPart(p);
    const int32_t d = truncPart(0.3f * grid.span);
    const int32_t q = truncPart(0.24f * w);
    const int32_t a = clampN(xi - d + q, n);
    const int32_t b = clampN(xi + d - q, n);
    const int32_t c = clampN(xi, n);
    const float top = -24.0f * (w / 100.0f) * (w / 100.0f) - (G + 48.0f);
    if (c - a > 1) {
        const float dt = 1.0f / static_cast<float>(c - a);
        float t = 0.0f;
        for (int32_t i = a; i < c; ++i, t += dt)
            addAt(points, count, grid, i, top * (3.0f * t * t - 2.0f * t * t * t) * grid.sy);
    }
    if (b - c > 1) {
        const float dt = 1.0f / static_cast<float>(b - c);
        float t = 0.0f;
        for (int32_t i = c; i < b; ++i, t += dt)
            addAt(points, count, grid, i, top * (1.0f - 3.0f * t * t + 2.0f * t * t * t) * grid.sy);
    }
}

void addShape(int32_t code, vec2* points, int32_t count, const Grid& grid, float p, float G,
              float w) {
    switch (code) {
        case kPeak:
            return addPeak(points, count, grid, p, G, w);
        case kBandPass:
            return addBandPass(points, count, grid, p, G, w);
        case kLowShelf:
            return addLowShelf(points, count, grid, p, G, w);
        case kLowPass:
            return addLowPass(points, count, grid, p, G, w);
        case kHighShelf:
            return addHighShelf(points, count, grid, p, G, w);
        case kHighPass:
            return addHighPass(points, count, grid, p, G, w);
        default:
            return;
    }
}

}  // namespace ZT_EQBandShapes
