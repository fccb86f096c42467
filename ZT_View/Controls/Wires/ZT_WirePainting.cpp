// The cable curve, the visible range of a repaint, the direct painter, the
// fill painter and the shader of "natural".
//
// The shader runs once per covered pixel with a nearest-point search over
// the cable (at most 64 points): a 1000-unit cable at scale 1 covers about
// 6,000 pixels, which is why the editor has it rendered on the paint
// thread and only copies the result (see ZT_WirePaintThread.h).
#include "ZT_View/Controls/Wires/ZT_WirePainting.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace ZT_Wires {

namespace {

// The outline builder needs 2 x count + 6 points; 64 curve points need 134.
constexpr int32_t kWireOutlineCapacity = 2000;

vec2 wireLerp(vec2 a, vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The closest point of segment a-b to p (a for a degenerate segment).
void wireClosestOnSegment(vec2 p, vec2 a, vec2 b, float* distance, vec2* offset) {
    const vec2 ab = b - a;
    const float len2 = dot(ab, ab);
    vec2 q = a;
    if (len2 > 0.0f && !(a == b)) {
        const float t = dot(p - a, ab) / len2;
        if (t < 0.0f || std::isnan(t))
            q = a;
        else if (t > 1.0f)
            q = b;
        else
            q = a + ab * t;
    }
    *offset = p - q;
    *distance = length(*offset);
}

vec2 wireNormalised(vec2 v) {
    const float len = length(v);
    return len > 0.0f ? vec2{v.x / len, v.y / len} : vec2{0.0f, 0.0f};
}

// The cable colour of the direct painter, kept between calls.
float s_cableColour[4] = {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};

}  // namespace

float transparencyAlpha(int32_t transparency) {
    switch (transparency) {
        case kSolid:
            return 1.0f;
        case kXRay:
            return 0.35f;
        case kGhosted:
            return 0.2f;
        default:
            return 0.5f;
    }
}

float weightWidth(int32_t weight) {
    switch (weight) {
        case kSlim:
            return 7.0f;
        case kLine:
            return 3.0f;
        case kHair:
            return 1.0f;
        case kNatural:
            return 3.0f;
        default:
            return 9.0f;
    }
}

int32_t curvePointCount(vec2 start, vec2 end) {
    const float distance = length(end - start);
    const float tenth = 0.1f * distance;
    // A NaN or huge distance ends at the cap rather than in an undefined cast.
    if (!(tenth < static_cast<float>(kMaxCurvePoints)))
        return std::isnan(tenth) ? 16 : kMaxCurvePoints;
    return std::clamp(static_cast<int32_t>(tenth), 16, kMaxCurvePoints);
}

int32_t computeWireCurve(vec2* out, vec2 start, vec2 end) {
    // The upper end (smaller y; the end point on a tie) first.
    const bool endIsUpper = end.y <= start.y;
    const vec2 up = endIsUpper ? end : start;
    const vec2 down = endIsUpper ? start : end;
    const float distance = length(down - up);
    const int32_t n = curvePointCount(start, end);
    if (up.x != down.x || std::isnan(up.x) || std::isnan(down.x)) {
        const vec2 control = {(up.x + down.x) * 0.5f, std::min(down.y + 60.0f, up.y + distance)};
        const float step = 1.0f / static_cast<float>(n - 1);
        float t = 0.0f;
        for (int32_t i = 0; i < n; ++i, t += step)
            out[i] = wireLerp(wireLerp(up, control, t), wireLerp(control, down, t), t);
    } else {
        for (int32_t i = 0; i < n; ++i)
            out[i] = wireLerp(up, down, static_cast<float>(i) / static_cast<float>(n - 1));
    }
    return ZT_Graphics::optimizePath(out, n, 0.5f, 0.2f);
}

ZT_Rect wireBounds(const vec2* points, int32_t count, float margin) {
    if (points == nullptr || count <= 0) return {0, 0, 0, 0};
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (int32_t i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    return {x0 - margin, y0 - margin, std::ceil(x1 - x0) + 2.0f * margin,
            std::ceil(y1 - y0) + 2.0f * margin};
}

PixelRect wirePixelRect(const ZT_Rect& bounds, float scale) {
    const float s = wireScale(scale);
    const float x0 = std::floor(bounds.x * s), y0 = std::floor(bounds.y * s);
    const float x1 = std::ceil((bounds.x + bounds.w) * s),
                y1 = std::ceil((bounds.y + bounds.h) * s);
    // Beyond the int range nothing could be painted anyway.
    constexpr float kLimit = 1.0e9f;
    if (!(std::fabs(x0) < kLimit && std::fabs(y0) < kLimit && std::fabs(x1) < kLimit &&
          std::fabs(y1) < kLimit))
        return {};
    return {static_cast<int32_t>(x0), static_cast<int32_t>(y0),
            static_cast<int32_t>(std::max(0.0f, x1 - x0)),
            static_cast<int32_t>(std::max(0.0f, y1 - y0))};
}

float wireScale(float scale) {
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

bool findVisibleWireRange(const ZT_Rect& clip, const vec2* points, int32_t count, int32_t* first,
                          int32_t* last) {
    if (points == nullptr || count < 2) return false;
    const float left = clip.x - 20.0f, top = clip.y - 20.0f;
    const float right = clip.x + clip.w + 20.0f, bottom = clip.y + clip.h + 20.0f;
    int32_t a = -1, b = -1;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const vec2 p = points[i], q = points[i + 1];
        const bool meetsX = std::max(p.x, q.x) >= left && std::min(p.x, q.x) <= right;
        const bool meetsY = std::max(p.y, q.y) >= top && std::min(p.y, q.y) <= bottom;
        if (!meetsX || !meetsY) continue;
        if (a < 0) a = i;
        b = i + 1;
    }
    if (a < 0) return false;
    if (a > 0) --a;
    if (b < count - 1) ++b;
    *first = a;
    *last = b;
    return true;
}

// --- The shader ---

void ZT_WireShader::nearest(vec2 p, float* distance, vec2* offset) const {
    *distance = FLT_MAX;
    *offset = {0.0f, 0.0f};
    if (m_points == nullptr || m_count == 0) {
        ZT_STD::printv(m_points == nullptr ? "NULL? Why would you do that?!"
                                           : "numberOfPointsInPath = 0? Why would you do that?!");
        ZT_STD::printv("no points in path found!");
        return;
    }
    uint32_t best = 0;
    float bestDistance = FLT_MAX;
    for (uint32_t i = 0; i < m_count; ++i) {
        const float d = length(p - m_points[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    const uint32_t lastIndex = m_count - 1;
    float d1 = 0.0f;
    vec2 v1;
    if (best == 0) {
        wireClosestOnSegment(p, m_points[0], m_points[std::min(1u, lastIndex)], &d1, &v1);
    } else if (best == lastIndex) {
        wireClosestOnSegment(p, m_points[lastIndex], m_points[lastIndex - 1], &d1, &v1);
    } else {
        float d2 = 0.0f;
        vec2 v2;
        wireClosestOnSegment(p, m_points[best - 1], m_points[best], &d1, &v1);
        wireClosestOnSegment(p, m_points[best + 1], m_points[best], &d2, &v2);
        if (d2 < d1) {
            d1 = d2;
            v1 = v2;
        }
    }
    *distance = d1;
    *offset = d1 >= FLT_MAX ? vec2{0.0f, 0.0f} : v1;
}

void ZT_WireShader::shade(const vec2* position, ZT_Colour* colour) const {
    const vec2 p = *position;
    float d = 0.0f;
    vec2 v;
    nearest(p, &d, &v);
    const vec2 l = wireNormalised(p - vec2{500.0f, 1240.0f});
    if (v.x + v.y == 0.0f) v = l;
    const vec2 n = wireNormalised(v);
    const float h = length((l + n) * 0.5f);
    const float R = m_radius;
    const float e = std::clamp(1.0f - std::min(d, R) / R, 0.0f, 1.0f);
    const float pi = std::numbers::pi_v<float>;
    const float s = std::sin(e * pi * 0.5f);
    const float k = std::max(0.0f, std::cos((1.0f - h) * (1.0f - e) * pi));
    const float k6 = k * k * k * k * k * k;
    const float k36 = k6 * k6 * k6 * k6 * k6 * k6;
    const float h3 = h * h * h;
    const Shading& sh = m_shading;
    const float lum =
        std::min((k6 * sh.lightNShadow + s * sh.roundness) * (1.0f - sh.ambientLightOffset),
                 1.0f - sh.ambientLightOffset) +
        sh.ambientLightOffset;
    float spec = h3 * k36 < 0.45f ? 0.0f : 0.4f * h3 * k36;
    spec *= sh.highLight;
    float r = 0, g = 0, b = 0, a = 0;
    colour->getRGBA(r, g, b, a);
    colour->setRGBA(std::min(r * lum + spec, 1.0f), std::min(g * lum + spec, 1.0f),
                    std::min(b * lum + spec, 1.0f), a);
}

// --- The fill painter ---

void paintWireUsingFillPath(ZT_Context* context, const vec2* points, int32_t count, float r,
                            float g, float b, float alpha, bool shaded, float width,
                            const Shading& shading) {
    if (context == nullptr || points == nullptr || count <= 1) {
        ZT_STD::printv("paintWireUsingFillPath with just %d points", points == nullptr ? 0 : count);
        return;
    }
    vec2 outline[kWireOutlineCapacity];
    auto build = [&](float halfWidth) {
        int32_t capacity = kWireOutlineCapacity;
        ZT_Graphics::buildOutlinePath(points, count, outline, &capacity, halfWidth);
        return capacity;
    };
    if (shaded) {
        const int32_t n = build(0.94f * width);
        if (n == 0) return;
        context->setColourRGBA(r, g, b, alpha);
        const ZT_WireShader shader(points, static_cast<uint32_t>(count), 0.94f * width, shading);
        // The fill hands over device pixels; the cable lives in drawing units.
        const float inverse = 1.0f / wireScale(context->getScaleFactor());
        const ZT_Context::PixelShader call = [&shader, inverse](const vec2* p, ZT_Colour* c) {
            const vec2 unit = {p->x * inverse, p->y * inverse};
            shader.shade(&unit, c);
        };
        context->fillPath(outline, n, &call);
        return;
    }
    int32_t n = build(0.94f * width);
    if (n == 0) return;
    context->setColourRGBA(0.4f * r, 0.4f * g, 0.4f * b, alpha);
    context->fillPath(outline, n);
    n = build(0.4f * width);
    for (int32_t i = 0; i < n; ++i) outline[i] = outline[i] - vec2{0.5f, 0.5f};
    context->setColourRGBA(0.8f * r, 0.8f * g, 0.8f * b, alpha);
    context->fillPath(outline, n);
    n = build(0.9f * width);
    for (int32_t i = 0; i < n; ++i) outline[i].x += 0.2f;
    context->setColourRGBA(0.08f * r, 0.08f * g, 0.08f * b, 0.8f * alpha);
    context->strokePath(outline, n, true, 0.13f * width);
}

// --- The direct painter ---

void paintWireDirect(const ZT_Rect& clip, ZT_Context* context, const vec2* points, int32_t count,
                     const ZT_Colour* colour, int32_t weight, int32_t transparency,
                     const Shading& shading) {
    int32_t first = 0, last = 0;
    if (context == nullptr || !findVisibleWireRange(clip, points, count, &first, &last)) return;
    if (last - first < 5) {
        first = 0;
        last = count - 1;
    }
    float* cable = s_cableColour;
    if (colour != nullptr) colour->getRGBA(cable[0], cable[1], cable[2], cable[3]);
    if (weight == kNatural) {
        paintWireUsingFillPath(context, points, count, cable[0], cable[1], cable[2],
                               transparencyAlpha(transparency), false, 3.0f, shading);
        return;
    }
    float edge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float lineWidth = 2.0f;
    if (transparency != kSolid) {
        edge[3] = cable[3] = transparencyAlpha(transparency);
        lineWidth = 1.0f;
    }
    if (weight == kLine || weight == kHair) {
        const float a = weight == kHair ? std::sqrt(cable[3]) : cable[3];
        if (weight == kHair) cable[3] = a;
        context->setColourRGBA(cable[0], cable[1], cable[2], a);
        context->strokePath(const_cast<vec2*>(points), count, false, weight == kHair ? 1.0f : 3.0f);
        return;
    }
    const int32_t w = weight == kSlim ? 7 : 9;
    const float half = 0.5f * static_cast<float>(w);
    auto strandColour = [&](float t) {
        const float m = std::fabs(2.0f * t - 1.0f);
        context->setColourRGBA(
            cable[0] + (edge[0] - cable[0]) * m, cable[1] + (edge[1] - cable[1]) * m,
            cable[2] + (edge[2] - cable[2]) * m, cable[3] + (edge[3] - cable[3]) * m);
    };
    // The ends of the cross-section through point i of the range.
    auto section = [&](int32_t i, vec2* a, vec2* b) {
        vec2 d = i == first  ? points[first + 1] - points[first]
                 : i == last ? points[last] - points[last - 1]
                             : points[i + 1] - points[i - 1];
        const float len = length(d);
        const vec2 nrm = len > 0.0f ? vec2{d.y / len, -d.x / len} : vec2{0.0f, 0.0f};
        *a = points[i] + nrm * half;
        *b = points[i] - nrm * half;
    };
    for (int32_t k = 0; k < w; ++k) {
        const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(w);
        strandColour(t);
        const bool endInRange = last == count - 1;
        if (first == 0) {
            vec2 c = points[0];
            context->strokeCircle(&c, half * t, lineWidth);
        }
        if (endInRange) {
            vec2 c = points[count - 1];
            context->strokeCircle(&c, half * t, lineWidth);
        }
        vec2 a0, b0;
        section(first, &a0, &b0);
        for (int32_t i = first; i < last; ++i) {
            vec2 a1, b1;
            section(i + 1, &a1, &b1);
            vec2 p = wireLerp(a0, b0, t), q = wireLerp(a1, b1, t);
            context->drawLine(&p, &q, lineWidth);
            a0 = a1;
            b0 = b1;
        }
    }
}

}  // namespace ZT_Wires
