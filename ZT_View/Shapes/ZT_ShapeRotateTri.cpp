/*
 * Places a triangle's tip on a circle about the rectangle's centre and its two base corners behind
 * it. paintVector computes the three points from the value, and paint fills them through
 * fillOutline.
 */
#include "ZT_View/Shapes/ZT_ShapeRotateTri.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"

#include <cmath>
#include <numbers>

int ZT_ShapeRotateTri::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("minAngle", &minAngle, -360, 360, -150, 1);
    list[1] = ZT_PropertyDescriptor::makeFloat("maxAngle", &maxAngle, -360, 360, -150, 1);
    list[2] = ZT_PropertyDescriptor::makeFloat("innerRadius", &innerRadius, 0, 100, 50, 1);
    list[3] = ZT_PropertyDescriptor::makeFloat("outerRadius", &outerRadius, 0, 100, 70, 1);
    list[4] = ZT_PropertyDescriptor::makeFloat("arrowAngle", &arrowAngle, 1, 120, 60, 1);
    return 5;
}

int ZT_ShapeRotateTri::paintVector(vec2* p, ZT_Rect r, int maxPoints, float v) {
    if (maxPoints < 4) return 0;
    const float half = r.w / 2.0f;
    const vec2 c{r.x + r.w / 2.0f, r.y + r.h / 2.0f};
    // Both radii scale with the width alone. If innerRadius exceeds outerRadius, len turns
    // negative and the triangle points inwards.
    const float ro = outerRadius * half * 0.01f, ri = innerRadius * half * 0.01f, len = ro - ri;
    constexpr float kRad = static_cast<float>(std::numbers::pi / 180.0);
    // Taking off 90 degrees moves zero from the right to the top: the default angles at v 0.5 give
    // straight up.
    const float a = (minAngle + (maxAngle - minAngle) * v - 90.0f) * kRad;
    const float h = arrowAngle / 2.0f * kRad;
    const vec2 tip{c.x + ro * std::cos(a), c.y + ro * std::sin(a)};
    // len is the length of the slanted sides, not the height: with len 20 and arrowAngle 60 the
    // base lies 17.3 behind the tip.
    p[0] = {tip.x - len * std::cos(a - h), tip.y - len * std::sin(a - h)};
    p[1] = tip;
    p[2] = {tip.x - len * std::cos(a + h), tip.y - len * std::sin(a + h)};
    p[3] = p[2];
    return 3;
}

void ZT_ShapeRotateTri::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour*,
                              float value, float, float alpha) {
    if (context == nullptr || rect == nullptr) return;
    vec2 points[4];
    const int n = paintVector(points, *rect, 4, value);
    fillOutline(context, colour0, alpha, points, n);
}
