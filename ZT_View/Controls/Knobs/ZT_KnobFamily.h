// What the knob family shares: the coarse drag factor of a small range,
// and the vector drawing: arcs along the 300-degree sweep of a
// knob (0 at the lower left, the middle straight up, 1 at the lower
// right; an angle a is the point (c.x + r sin a, c.y - r cos a)) built as
// polylines and stroked through the context, and the vector look a knob,
// a rotary switch or a record knob shows when its skin gives it no
// graphics at all, so that no frame strips are needed. A control with any
// graphic paints its graphics only, frame strips included.
//
// Arcs are built in a fixed buffer of 200 points: an arc that would need
// more (trunc(|span| x 3 x radius) points, a knob wider than about 140
// points) is spread over the 200, so it keeps its ends and only gets
// coarser.
//
// The vector look takes the view manager's colours "KnobBody",
// "KnobTrack", "KnobValue" and "KnobPointer", a skin's own when it
// declares them, else "grey20", "grey40", "orange" and "white".
//
// Thread contract: main (GUI) thread, inside painting.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

class ZT_Colour;
class ZT_Context;
class ZT_ViewMan;

namespace ZT_KnobFamily {

// The drag factor of a range below 75: 0.04 below 8, 0.2 below 16, 0.4
// below 75; 1 from 75 up.
inline float smallRangeSensitivity(float range) {
    return range < 8.0f ? 0.04f : (range < 16.0f ? 0.2f : (range < 75.0f ? 0.4f : 1.0f));
}

constexpr int32_t kMaxArcPoints = 200;
// The knobs' sweep, and where it begins: in degrees clockwise from
// straight down, the dead zone below the knob split evenly either side.
constexpr float kSweepDegrees = 300.0f;
constexpr float kSweepStartDegrees = (360.0f - kSweepDegrees) / 2.0f;

// The point at sweep position p (0..1) at radius r around c.
vec2 pointAt(const vec2& c, float r, float p);
// The arc from sweep position p0 to p1: n points, n = trunc(|p1 - p0| x
// density x r), at most kMaxArcPoints, evenly from p0 to p1 inclusive.
// Returns n, or 0 when n is below 2 (nothing to draw).
int32_t arcPoints(const vec2& c, float r, float p0, float p1, float density,
                  vec2 (&points)[kMaxArcPoints]);
// Strokes the arc as an open polyline of `width` in the current colour.
void strokeArc(ZT_Context* context, const vec2& c, float r, float p0, float p1, float width);

struct Look {
    ZT_Colour* body = nullptr;
    ZT_Colour* track = nullptr;
    ZT_Colour* value = nullptr;
    ZT_Colour* pointer = nullptr;
};
Look lookOf(ZT_ViewMan* viewMan);
// The colour named `name`, else the one named `fallback` (null without).
ZT_Colour* namedColour(ZT_ViewMan* viewMan, const char* name, const char* fallback);

// A vector knob in `bounds`: a body disc, the track over the whole sweep,
// the value arc from sweep position `from` to `to` in `valueColour` (the
// look's when null) and a pointer at `to`.
void drawKnob(ZT_Context* context, const ZT_Rect& bounds, float from, float to, const Look& look,
              ZT_Colour* valueColour = nullptr);

}  // namespace ZT_KnobFamily
