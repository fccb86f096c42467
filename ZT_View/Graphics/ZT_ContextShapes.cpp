// Strokes, lines, rectangles, arcs and circles of ZT_Context: each builds a
// polygon and hands it to fillPath.
//
// Design rules of this file:
// - A stroke is the filled outline of its (thinned) path: miter joins, a
//   three-point bevel where a turn is sharper than 120 degrees and the miter
//   point lies outside both offset segments, flat ends; a closed path is a
//   pair of rings of opposite orientation, so only the band between them is
//   covered.
// - The outline is built in per-thread scratch without allocation: the left
//   side grows from the start of the buffer, the right side from its end,
//   and the right side is moved behind the left one at the end.
// - The caller's points are never written to: the stroke works on its own
//   copy (it closes and thins the path).
// - Circles use a polynomial sine, not a library call per point.
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZT_View/Graphics/ZT_RasterScratch.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

using namespace ZT_Graphics;

namespace {

inline float distance(vec2 a, vec2 b) {
    vec2 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Normal of the segment a -> b (to the left on screen for a segment running
// right), of length h.
inline vec2 segmentNormal(vec2 a, vec2 b, float h) {
    vec2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    return {-d.y / len * h, d.x / len * h};
}

// Taylor polynomial of sin on [0, pi/2]; the circle's points come from it.
inline float polySin(float x) {
    float x2 = x * x;
    return ((((x2 * 2.7557319e-6f - 0.0001984127f) * x2 + 0.008333334f) * x2 - 0.16666667f) * x2 +
            1.0f) *
           x;
}

// Two sides of a stroke outline sharing one buffer: the left side from the
// start upwards, the right side from the end downwards.
class OutlineBuilder {
public:
    explicit OutlineBuilder(vec2* buffer) : m_buffer(buffer) {}
    bool addLeft(vec2 p) {
        if (m_left >= m_right) return fail();
        m_buffer[m_left++] = p;
        return true;
    }
    bool addRight(vec2 p) {
        if (m_left >= m_right) return fail();
        m_buffer[--m_right] = p;
        return true;
    }
    int leftCount() const { return m_left; }
    int rightCount() const { return kCapacity - m_right; }
    vec2 firstLeft() const { return m_buffer[0]; }
    vec2 firstRight() const { return m_buffer[kCapacity - 1]; }
    bool overflowed() const { return m_overflow; }
    // Moves the right side (stored in reverse walking order) behind the
    // left side; returns the number of outline points.
    int finish() {
        int right = rightCount();
        std::memmove(m_buffer + m_left, m_buffer + m_right, sizeof(vec2) * right);
        return m_left + right;
    }

private:
    static constexpr int kCapacity = RasterScratch::kOutlineCapacity;
    bool fail() {
        m_overflow = true;
        return false;
    }
    vec2* m_buffer;
    int m_left = 0;
    int m_right = kCapacity;
    bool m_overflow = false;
};

// The join of the offset segments r->s and s->t on one side (+1 left, -1
// right) of the path; false when the segments are parallel (s adds nothing).
bool addJoin(OutlineBuilder& outline, bool left, vec2 r, vec2 s, vec2 t, vec2 N1, vec2 N2,
             float h) {
    float side = left ? 1.0f : -1.0f;
    vec2 n1 = N1 * side, n2 = N2 * side;
    vec2 d1 = s - r, d2 = t - s;
    float det = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(det) < 0.00001f) return false;
    vec2 A1 = r + n1, A2 = s + n2;
    vec2 w = A2 - A1;
    float t1 = (w.x * d2.y - w.y * d2.x) / det;
    float t2 = (w.x * d1.y - w.y * d1.x) / det;
    vec2 X = A1 + d1 * t1;
    vec2 dn = N2 - N1;
    bool gentle = dn.x * dn.x + dn.y * dn.y <= 3.0f * h * h;  // a turn of at most 120 degrees
    bool inside = t1 >= 0.0f && t1 <= 1.0f && t2 >= 0.0f && t2 <= 1.0f;
    auto put = [&](vec2 p) { return left ? outline.addLeft(p) : outline.addRight(p); };
    if (gentle || inside) return put(X);
    vec2 towards = X - s;
    float len = std::sqrt(towards.x * towards.x + towards.y * towards.y);
    return put(s + n1) && put(s + towards * (h / len)) && put(s + n2);
}

}  // namespace

void ZT_Context::strokePath(vec2* points, int count, bool closed, float width) {
    if (points == nullptr || count < 2) return;
    RasterScratch& sc = rasterScratch();
    if (count > RasterScratch::kStrokeCapacity) {
        ZT_STD::printv("strokePath: %d points, at most %d are stroked; nothing drawn", count,
                       RasterScratch::kStrokeCapacity);
        return;
    }
    vec2* p = sc.stroke;  // room for two points more than the capacity
    std::memcpy(p, points, sizeof(vec2) * static_cast<size_t>(count));
    int n = count;
    if (closed && p[n - 1] != p[0]) p[n++] = p[0];
    n = optimizePath(p, n, 0.3f, 0.005f);
    if (n < 2) return;

    const float h = width / 2.0f;
    const bool loop = p[0] == p[n - 1];
    const vec2 N0 = segmentNormal(p[0], p[1], h);
    OutlineBuilder outline(sc.outline);
    int lastJoin = n - 2;
    if (loop) {
        p[n] = p[1];  // the join at the closing point sees the first segment again
        lastJoin = n - 1;
    } else {
        outline.addLeft(p[0] + N0);
        outline.addRight(p[0] - N0);
        if (n == 2) lastJoin = 0;
    }
    vec2 r = p[0];
    vec2 lastNormal = N0;
    for (int i = 1; i <= lastJoin; ++i) {
        const vec2 s = p[i], t = p[i + 1];
        if (distance(r, s) < 0.1f) {
            ZT_STD::printv("pretty close points");
            continue;
        }
        if (distance(r, t) < 0.01f) {
            ZT_STD::printv("pretty close spike");
            continue;
        }
        vec2 N1 = segmentNormal(r, s, h), N2 = segmentNormal(s, t, h);
        if (!addJoin(outline, true, r, s, t, N1, N2, h)) {
            if (outline.overflowed()) break;
            continue;  // parallel: s adds nothing and r stays
        }
        if (!addJoin(outline, false, r, s, t, N1, N2, h)) break;
        r = s;
        lastNormal = N2;
    }
    if (loop) {
        if (outline.leftCount() == 0 || outline.rightCount() == 0) return;
        outline.addLeft(outline.firstLeft());
        outline.addLeft(kPathSeparator);
        outline.addRight(outline.firstRight());
    } else {
        outline.addLeft(p[n - 1] + lastNormal);
        outline.addRight(p[n - 1] - lastNormal);
    }
    if (outline.overflowed()) {
        ZT_STD::printv("strokePath: outline of more than %d points; nothing drawn",
                       RasterScratch::kOutlineCapacity);
        return;
    }
    int outlineCount = outline.finish();
    if (outlineCount > 10000)
        ZT_STD::printv("optNumPoints %d -> outlinePoints %d", n, outlineCount);
    fillPath(sc.outline, outlineCount, nullptr);
}

void ZT_Context::strokePathWithColour(vec2* points, int count, bool closed, ZT_Colour* paint,
                                      float width) {
    ZT_Colour* saved = m_paint;
    m_paint = paint;
    strokePath(points, count, closed, width);
    m_paint = saved;
}

void ZT_Context::drawLine(vec2* a, vec2* b, float width) {
    if (a == nullptr || b == nullptr) return;
    vec2* polygon = rasterScratch().polygon;
    polygon[0] = *a;
    polygon[1] = *b;
    strokePath(polygon, 2, false, width);
}

void ZT_Context::strokeRect(ZT_Rect* rect, float width) {
    if (rect == nullptr) return;
    const ZT_Rect& r = *rect;
    bool gradient = m_paint != nullptr && m_paint->isGradient();
    if (width > r.w || width > r.h) {
        // Thicker than the rectangle: the frame has no hole left.
        float g = width / 2.0f;
        vec2 pts[5] = {{r.x - g, r.y - g},
                       {r.x - g, r.y + r.h + g},
                       {r.x + r.w + g, r.y + r.h + g},
                       {r.x + r.w + g, r.y - g},
                       {r.x - g, r.y - g}};
        if (gradient)
            fillPathWithColour(pts, 5, m_paint);
        else
            fillPath(pts, 5, nullptr);
        return;
    }
    vec2 pts[6] = {{r.x, r.y},       {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h},
                   {r.x + r.w, r.y}, {r.x, r.y},       {r.x, r.y + r.h}};
    if (gradient)
        strokePathWithColour(pts, 5, true, m_paint, width);
    else
        strokePath(pts, 5, true, width);
}

void ZT_Context::fillRect(ZT_Rect* rect) {
    if (rect == nullptr) return;
    const ZT_Rect& r = *rect;
    // Thinner than a tenth of a point (or than 0.01 high) draws nothing.
    if (r.w <= 0.1f || r.h < 0.01f) return;
    vec2 pts[5] = {
        {r.x, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}, {r.x, r.y}};
    if (m_paint != nullptr && m_paint->isGradient())
        fillPathWithColour(pts, 5, m_paint);
    else
        fillPath(pts, 5, nullptr);
}

void ZT_Context::fillArc(vec2* centre, float innerRadius, float outerRadius, float startDegrees,
                         float endDegrees) {
    if (centre == nullptr) return;
    const float sweep = std::fabs(endDegrees - startDegrees);
    if (innerRadius < 0.01f && sweep >= 359.6f) {
        fillCircle(centre, outerRadius);
        return;
    }
    if (!std::isfinite(sweep)) return;
    const int B = std::max(2, truncToInt(sweep / 2.0f));  // one step per 2 degrees
    const int total = 2 * B + 1;
    if (total > RasterScratch::kPolygonCapacity) {
        ZT_STD::printv("fillArc: a sweep of %d degrees is too long; nothing drawn",
                       truncToInt(sweep));
        return;
    }
    const vec2 c = *centre;
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    auto at = [&](float degrees, float radius) {
        float a = degrees * toRadians;
        return vec2{c.x + radius * std::sin(a), c.y - radius * std::cos(a)};
    };
    const float step = (endDegrees - startDegrees) / static_cast<float>(B - 1);
    vec2* poly = rasterScratch().polygon;
    int k = 0;
    poly[k++] = at(startDegrees, innerRadius);
    for (int i = 0; i < B; ++i)
        poly[k++] = at(startDegrees + static_cast<float>(i) * step, outerRadius);
    poly[k++] = at(endDegrees, innerRadius);
    for (int i = 1; i <= B - 2; ++i)
        poly[k++] = at(endDegrees - static_cast<float>(i) * step, innerRadius);
    poly[k++] = poly[0];
    fillPath(poly, k, nullptr);
}

namespace {

// The circle polygon: k points per quarter (trunc(radius), 1 to 64),
// starting at the bottom and running right, up and left. Returns 4k, or 0
// for a radius that is not a number.
int buildCircle(vec2* poly, vec2 c, float r) {
    if (!std::isfinite(r)) return 0;
    const int k = std::clamp(truncToInt(r), 1, 64);
    const float step = (std::numbers::pi_v<float> / 2.0f) / static_cast<float>(k);
    for (int i = 0; i < k; ++i) {
        float u = static_cast<float>(i) * step;
        float S = polySin(u) * r;
        float C = (1.0f - std::fabs(1.0f - polySin(std::numbers::pi_v<float> / 2.0f - u))) * r;
        poly[i] = {c.x + S, c.y + C};
        poly[k + i] = {c.x + C, c.y - S};
        poly[2 * k + i] = {c.x - S, c.y - C};
        poly[3 * k + i] = {c.x - C, c.y + S};
    }
    return 4 * k;
}

}  // namespace

void ZT_Context::strokeCircle(vec2* centre, float radius, float width) {
    if (centre == nullptr) return;
    vec2* poly = rasterScratch().polygon;
    int n = buildCircle(poly, *centre, radius);
    if (n > 0) strokePath(poly, n, true, width);
}

void ZT_Context::fillCircle(vec2* centre, float radius) {
    if (centre == nullptr) return;
    vec2* poly = rasterScratch().polygon;
    int n = buildCircle(poly, *centre, radius);
    if (n > 0) fillPath(poly, n, nullptr);
}

namespace {

// Calls `draw(points, count)` for every sub-path of `points`, copied into
// the shape polygon; a sub-path longer than that is refused.
template <class Draw>
void forEachSubPath(const std::vector<vec2>& points, const char* what, Draw draw) {
    vec2* poly = rasterScratch().polygon;
    // Two points stay free: a closed stroke may add its first point again.
    const size_t capacity = RasterScratch::kPolygonCapacity - 2;
    size_t start = 0;
    while (start < points.size()) {
        size_t end = start;
        while (end < points.size() && !isPathSeparator(points[end])) ++end;
        size_t n = end - start;
        if (n > capacity) {
            ZT_STD::printv("%s: a sub-path of %d points is too long; not drawn", what,
                           static_cast<int>(n));
        } else if (n > 0) {
            std::copy(points.begin() + static_cast<std::ptrdiff_t>(start),
                      points.begin() + static_cast<std::ptrdiff_t>(end), poly);
            draw(poly, static_cast<int>(n));
        }
        start = end + 1;
    }
}

std::vector<vec2> flattenBezier(const std::vector<vec2>& controlPoints) {
    std::vector<vec2> polyline;
    size_t segments = controlPoints.size() / 4;
    if (segments > 0)
        bezierToPolyline(polyline, controlPoints.data(), controlPoints.data() + 4 * (segments - 1));
    return polyline;
}

}  // namespace

void ZT_Context::strokePolyline(const std::vector<vec2>& points, bool closed, float width) {
    forEachSubPath(points, "strokePolyline",
                   [&](vec2* run, int n) { strokePath(run, n, closed, width); });
}

void ZT_Context::fillPolyline(const std::vector<vec2>& points) {
    forEachSubPath(points, "fillPolyline", [&](vec2* run, int n) { fillPath(run, n, nullptr); });
}

void ZT_Context::strokeBezier(const std::vector<vec2>& controlPoints, bool closed, float width) {
    strokePolyline(flattenBezier(controlPoints), closed, width);
}

void ZT_Context::fillBezier(const std::vector<vec2>& controlPoints) {
    fillPolyline(flattenBezier(controlPoints));
}
