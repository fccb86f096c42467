#include "ZT_View/Controls/Knobs/ZT_KnobFamily.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZT_KnobFamily {

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

}  // namespace

vec2 pointAt(const vec2& c, float r, float p) {
    const float a = (p - 0.5f) * kSweepDegrees * kDegrees;
    return {c.x + std::sin(a) * r, c.y - std::cos(a) * r};
}

int32_t arcPoints(const vec2& c, float r, float p0, float p1, float density,
                  vec2 (&points)[kMaxArcPoints]) {
    const float span = p1 - p0;
    const float wanted = std::trunc(std::fabs(span) * density * r);
    // Not a number (a broken value) draws nothing; a long arc keeps its
    // ends and is spread over the buffer.
    if (!(wanted >= 2.0f)) return 0;
    const int32_t n =
        wanted >= static_cast<float>(kMaxArcPoints) ? kMaxArcPoints : static_cast<int32_t>(wanted);
    for (int32_t i = 0; i < n; ++i)
        points[i] = pointAt(c, r, p0 + static_cast<float>(i) * span / static_cast<float>(n - 1));
    return n;
}

void strokeArc(ZT_Context* context, const vec2& c, float r, float p0, float p1, float width) {
    vec2 points[kMaxArcPoints];
    // Three points per unit of length in pixels keeps the polyline smooth
    // at every GUI scale.
    const float density = 3.0f * std::max(1.0f, context->getScaleFactor());
    const int32_t n = arcPoints(c, r, p0, p1, density, points);
    if (n >= 2) context->strokePath(points, n, false, width);
}

ZT_Colour* namedColour(ZT_ViewMan* viewMan, const char* name, const char* fallback) {
    if (viewMan == nullptr) return nullptr;
    if (ZT_Colour* colour = viewMan->getColour(name)) return colour;
    return fallback != nullptr ? viewMan->getColour(fallback) : nullptr;
}

Look lookOf(ZT_ViewMan* viewMan) {
    Look look;
    look.body = namedColour(viewMan, "KnobBody", "grey20");
    look.track = namedColour(viewMan, "KnobTrack", "grey40");
    look.value = namedColour(viewMan, "KnobValue", "orange");
    look.pointer = namedColour(viewMan, "KnobPointer", "white");
    return look;
}

void drawKnob(ZT_Context* context, const ZT_Rect& bounds, float from, float to, const Look& look,
              ZT_Colour* valueColour) {
    if (context == nullptr) return;
    vec2 c = {bounds.x + bounds.w * 0.5f, bounds.y + bounds.h * 0.5f};
    const float size = std::min(bounds.w, bounds.h);
    const float width = std::max(1.5f, size * 0.09f);
    const float r = size * 0.5f - width * 0.5f - 0.5f;
    if (r <= 0.0f) return;
    from = std::clamp(from, 0.0f, 1.0f);
    to = std::clamp(to, 0.0f, 1.0f);
    if (look.body != nullptr) {
        context->setColour(look.body);
        context->fillCircle(&c, r - width * 0.5f);
    }
    if (look.track != nullptr) {
        context->setColour(look.track);
        strokeArc(context, c, r, 0.0f, 1.0f, width);
    }
    if (ZT_Colour* v = valueColour != nullptr ? valueColour : look.value) {
        context->setColour(v);
        strokeArc(context, c, r, from, to, width);
    }
    if (look.pointer != nullptr) {
        vec2 inner = pointAt(c, r * 0.25f, to);
        vec2 outer = pointAt(c, r - width, to);
        context->setColour(look.pointer);
        context->drawLine(&inner, &outer, std::max(1.0f, width * 0.6f));
    }
}

}  // namespace ZT_KnobFamily
