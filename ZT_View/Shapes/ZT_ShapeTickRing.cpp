/*
 * Draws a scale by walking evenly spaced marks from minAngle to maxAngle and filling each as its
 * own small path. Every mark is classed as major or minor by its index, which sets its size, and
 * its fraction of the way round picks its colour. The faded paint colour is obtained once before
 * the loop and released after it.
 */
#include "ZT_View/Shapes/ZT_ShapeTickRing.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

ZT_ShapeTickRing::ZT_ShapeTickRing(ZT_ViewMan* viewMan, int setupId) : ZT_Shape(viewMan, setupId) {
    nameAfterKind("Tick Ring");
}

int ZT_ShapeTickRing::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    list[0] = D::makeFloat("minAngle", &minAngle, -360, 360, -150, 1);
    list[1] = D::makeFloat("maxAngle", &maxAngle, -360, 360, -150, 1);
    list[2] = D::makeFloat("numTicks", &numTicks, 2, 100, 5, 1);
    list[3] = D::makeFloat("numDivs", &numDivs, 0, 10, 0, 1);
    list[4] = D::makeFloat("innerRadius", &innerRadius, 0, 100, 50, 1);
    list[5] = D::makeFloat("outerRadius", &outerRadius, 0, 100, 70, 1);
    list[6] = D::makeFloat("tickWidth", &tickWidth, 0.1f, 10, 2, 0.1f);
    list[7] = D::makeFloat("divWidth", &divWidth, 1, 100, 90, 1);
    list[8] = D::makeFloat("divLen", &divLen, 0, 100, 50, 1);
    list[9] = D::makeFloat("shape", &shape, 0, 1, 0, 1);
    return 10;
}

void ZT_ShapeTickRing::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour*,
                             float, float, float alpha) {
    if (context == nullptr || rect == nullptr || alpha <= 0.0f) return;
    const ZT_Rect r = *rect;
    const float half = r.w / 2.0f;
    const vec2 c{r.x + r.w / 2.0f, r.y + r.h / 2.0f};
    // Marks from one major to the next. numTicks 5 with numDivs 1 gives per 2 and last 8: nine
    // marks, the even ones major.
    const int per = static_cast<int>(numDivs) + 1;
    const int last = (static_cast<int>(numTicks) - 1) * per;
    // Scripted values may be out of range; per must be positive before it is used as a divisor
    // below.
    if (last < 0 || per < 1) return;
    bool temporary = false;
    ZT_Colour* paint = fadedColour(colour0 != nullptr ? colour0 : m_colours[0], alpha, temporary);
    if (paint == nullptr) return;
    constexpr float kRad = static_cast<float>(std::numbers::pi / 180.0);
    const float ri = innerRadius * half / 100.0f;
    // Has to hold the larger of a bar's 4 points and kMaxDotPoints.
    vec2 p[50];
    for (int i = 0; i <= last; ++i) {
        // A single mark (numTicks 1) sits at minAngle, gradient position 0.
        const float t = last > 0 ? static_cast<float>(i) / static_cast<float>(last) : 0.0f;
        const float a = (minAngle + t * (maxAngle - minAngle)) * kRad;
        const bool major = i % per == 0;
        const float roMajor = outerRadius * half / 100.0f, wMajor = tickWidth * half / 100.0f;
        // divLen is a share of the outer radius, not of the mark's own length: with radii 50 and
        // 70, divLen 90 ends a minor bar at 63, and divLen 50 makes it run inwards to 35.
        const float ro = major ? roMajor : divLen / 100.0f * roMajor;
        const float w = major ? wMajor : divWidth / 100.0f * wMajor;
        const vec2 u{std::sin(a), -std::cos(a)};
        int n = 0;
        if (static_cast<int>(shape) == 0) {
            // Half the width, at right angles to the outward direction u.
            const vec2 d{w / 2.0f * std::cos(a), w / 2.0f * std::sin(a)};
            p[n++] = {c.x + ri * u.x + d.x, c.y + ri * u.y + d.y};
            p[n++] = {c.x + ri * u.x - d.x, c.y + ri * u.y - d.y};
            p[n++] = {c.x + ro * u.x - d.x, c.y + ro * u.y - d.y};
            p[n++] = {c.x + ro * u.x + d.x, c.y + ro * u.y + d.y};
        } else if (static_cast<int>(shape) == 1) {
            // For dots innerRadius places the centre and ro is the dot's own radius; the widths
            // play no part.
            const vec2 centre{c.x + ri * u.x, c.y + ri * u.y};
            const int count = std::clamp(static_cast<int>(2.0f * ro), 5, kMaxDotPoints);
            for (int j = 0; j < count; ++j) {
                const float tj = static_cast<float>(j) * 360.0f / static_cast<float>(count) * kRad;
                p[n++] = {centre.x + std::sin(tj) * ro, centre.y - std::cos(tj) * ro};
            }
        }
        // A shape value that truncates to neither 0 nor 1 yields no points, so nothing is filled.
        if (n == 0) continue;
        context->setColourFromGradient(paint, t);
        context->fillPath(p, n);
    }
    // The faded copy serves all marks, so it can only go after the loop; the context's colour is
    // then reset so that it does not stay set from a deleted colour.
    if (temporary) {
        delete paint;
        context->setColour(nullptr);
    }
}
