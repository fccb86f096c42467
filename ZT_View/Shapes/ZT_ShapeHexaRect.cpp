/*
 * Builds a symmetrical hexagon from the cut width and a 60-degree line, then fills it. paintVector
 * finds the left tip, mirrors it to the right and clips both tips if they pass the sides; paint
 * only supplies the buffer and hands the points to fillOutline.
 */
#include "ZT_View/Shapes/ZT_ShapeHexaRect.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cmath>

namespace {

// Crossing of the line through a and b with the line through c and d;
// false for (near) parallel lines.
bool hexaRectCrossing(vec2 a, vec2 b, vec2 c, vec2 d, vec2& out) {
    const float d1x = b.x - a.x, d1y = b.y - a.y, d2x = d.x - c.x, d2y = d.y - c.y;
    const float den = d1x * d2y - d1y * d2x;
    if (std::fabs(den) < 1e-5f) return false;
    // t is the position along a to b (0 at a, 1 at b) and is not limited to that stretch.
    const float t = ((c.x - a.x) * d2y - (c.y - a.y) * d2x) / den;
    out = {a.x + t * d1x, a.y + t * d1y};
    return true;
}

// The crossing with a vertical side at x; a zero-height rectangle has no
// slanted sides, so the side's own corner stands in.
vec2 hexaRectSideCrossing(vec2 a, vec2 b, float x, float y, int which) {
    vec2 out{};
    if (hexaRectCrossing(a, b, {x, y}, {x, y + 1.0f}, out)) return out;
    ZT_STD::printv("ZT_ShapeHexaRect !vec2RayIntersect %d", which);
    return {x, y};
}

}  // namespace

int ZT_ShapeHexaRect::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("hexOut", &hexOut, 0, 50, 0, 1);
    return 1;
}

int ZT_ShapeHexaRect::paintVector(vec2* p, ZT_Rect r, int maxPoints, float) {
    // Eight points at most, plus the closing copy.
    if (maxPoints < 9) return 0;
    const float c = r.w * hexOut * 0.01f;
    const vec2 p0{r.x + c, r.y}, p1{r.x + r.w - c, r.y};
    const float ym = r.y + r.h / 2.0f;
    vec2 m{};
    // The line falls from p0 to the left at 60 degrees until mid-height. For a 100 x 40 rectangle
    // at 0,0 with hexOut 20, m.x is 20 - 11.55 = 8.45; with hexOut 10 it is -1.55, which takes the
    // eight-point branch.
    if (!hexaRectCrossing(p0, {p0.x - 0.49999982f, p0.y + 0.8660255f}, {r.x, ym}, {r.x + 1.0f, ym},
                          m)) {
        ZT_STD::printv("ZT_ShapeHexaRect !vec2RayIntersect");
        m = {r.x, ym};
    }
    const vec2 nn{r.x + r.w - (m.x - r.x), ym};
    const vec2 b1{r.x + r.w - c, r.y + r.h}, b0{r.x + c, r.y + r.h};
    int n = 0;
    if (m.x >= r.x) {
        p[n++] = p0, p[n++] = p1, p[n++] = nn, p[n++] = b1, p[n++] = b0, p[n++] = m;
    } else {
        const float right = r.x + r.w;
        p[n++] = p0;
        p[n++] = p1;
        // Each tip is replaced by two points on the side. In the hexOut 10 example the right side
        // is met at y 17.32 and 22.68.
        p[n++] = hexaRectSideCrossing(p1, nn, right, r.y, 2);
        p[n++] = hexaRectSideCrossing(nn, b1, right, r.y + r.h, 3);
        p[n++] = b1;
        p[n++] = b0;
        p[n++] = hexaRectSideCrossing(b0, m, r.x, r.y + r.h, 4);
        p[n++] = hexaRectSideCrossing(m, p0, r.x, r.y, 5);
    }
    // The closing copy is not included in the returned count.
    p[n] = p[0];
    return n;
}

void ZT_ShapeHexaRect::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour*,
                             float value, float, float alpha) {
    if (context == nullptr || rect == nullptr) return;
    ZT_STD::printv("%s: %f %f %f %f", "painting ZT_ShapeHexaRect", static_cast<double>(rect->x),
                   static_cast<double>(rect->y), static_cast<double>(rect->w),
                   static_cast<double>(rect->h));
    vec2 points[10];
    const int n = paintVector(points, *rect, 10, value);
    fillOutline(context, colour0, alpha, points, n);
}
