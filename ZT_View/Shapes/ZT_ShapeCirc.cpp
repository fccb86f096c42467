/*
 * Blends two sets of start angle, arc length and radii by the paint value and fills the resulting
 * ring segment. paint derives everything afresh from the eight public floats, so a parameter step
 * or script line shows at the next paint. changeParameter keeps those floats in range, while
 * setKindProperty stores what the script says.
 */
#include "ZT_View/Shapes/ZT_ShapeCirc.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

ZT_ShapeCirc::ZT_ShapeCirc(ZT_ViewMan* viewMan, int setupId) : ZT_Shape(viewMan, setupId) {
    // Without a view manager the slots stay null, and paint then falls back to opaque black.
    if (viewMan != nullptr)
        for (int i = 0; i < 9; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "defaultCirc%d", i + 1);
            m_colours[i] = viewMan->getColour(name);
        }
    nameAfterKind("Circ");
}

const char* ZT_ShapeCirc::getParameterName(int index) {
    static const char* const kNames[] = {"AS0", "AE0", "RI0", "RO0", "AS1", "AE1", "RI1", "RO1"};
    return index >= 0 && index < 8 ? kNames[index] : "huh?";
}

void ZT_ShapeCirc::changeParameter(int index, float delta) {
    static const char* const kFormats[] = {
        "minAngleStart: %.2f", "minAngleArc: %.2f", "minRadiusInner: %.2f", "minRadiusOuter: %.2f",
        "maxAngleStart: %.2f", "maxAngleArc: %.2f", "maxRadiusInner: %.2f", "maxRadiusOuter: %.2f"};
    // Must keep the order of kNames and kFormats. index / 4 picks the value 0 or value 1 set and
    // index % 4 the role, so index 6 is RI1.
    float* const values[] = {&AS0, &AE0, &RI0, &RO0, &AS1, &AE1, &RI1, &RO1};
    if (index < 0 || index >= 8) {
        announceParameter("CircParam", nullptr);
        return;
    }
    float& v = *values[index];
    const int set = index / 4;
    float& inner = set == 0 ? RI0 : RI1;
    float& outer = set == 0 ? RO0 : RO1;
    switch (index % 4) {
        case 0:
            v = std::clamp(v + delta, -360.0f, 360.0f);
            break;
        case 1:
            v = std::clamp(v + delta, -359.0f, 359.0f);
            break;
        case 2:
            // The inner radius stops at the outer one: with both at 0.4, a delta of 1 gives 0.42
            // and falls back to 0.4, so the outer radius has to grow first.
            inner = std::max(0.0f, inner + 0.02f * delta);
            if (inner >= outer) inner = outer;
            break;
        default:
            outer = std::min(0.499f, outer + 0.02f * delta);
            if (outer <= inner) outer = inner;
            break;
    }
    char text[32];
    // v refers to the stored field, so the readout shows the value after clamping.
    std::snprintf(text, sizeof text, kFormats[index], static_cast<double>(v));
    announceParameter("CircParam", text);
}

void ZT_ShapeCirc::outputKindProperties(FILE* file) {
    // The ids run start, arc at value 0, then start, arc at value 1. setKindProperty indexes its
    // tables in this same order, so both must change together.
    writeLine(file, "angles", 0, AS0);
    writeLine(file, "angles", 1, AE0);
    writeLine(file, "angles", 2, AS1);
    writeLine(file, "angles", 3, AE1);
    writeLine(file, "radius", 0, RI0);
    writeLine(file, "radius", 1, RO0);
    writeLine(file, "radius", 2, RI1);
    writeLine(file, "radius", 3, RO1);
}

void ZT_ShapeCirc::setKindProperty(const char* name, int id, const char* value) {
    if (id < 0 || id > 3) return;
    float* const angles[] = {&AS0, &AE0, &AS1, &AE1};
    float* const radii[] = {&RI0, &RO0, &RI1, &RO1};
    if (std::strcmp(name, "angles") == 0) *angles[id] = parseFloat(value);
    if (std::strcmp(name, "radius") == 0) *radii[id] = parseFloat(value);
}

void ZT_ShapeCirc::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour*, ZT_Colour*, float v, float,
                         float alpha) {
    if (context == nullptr || rect == nullptr || alpha <= 0.0f) return;
    const ZT_Rect r = *rect;
    vec2 p{r.x + centreX * r.w, r.y + centreY * r.h};
    const float size = std::min(r.w, r.h);
    // Slot 1 is the midpoint colour: v 0.25 mixes slots 0 and 1 half and half, v 0.75 does so with
    // slots 1 and 2.
    ZT_Colour* a = v < 0.5f ? m_colours[0] : m_colours[1];
    ZT_Colour* b = v < 0.5f ? m_colours[1] : m_colours[2];
    const float t = v < 0.5f ? 2.0f * v : 2.0f * (v - 0.5f);
    // A missing colour borrows its neighbour, so a is still null below only when both are.
    if (a == nullptr) a = b;
    if (b == nullptr) b = a;
    if (a == nullptr) {
        context->setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        const float aa = a->getAlpha() * alpha, ba = b->getAlpha() * alpha;
        context->setColourRGBA(a->getRed() + (b->getRed() - a->getRed()) * t,
                               a->getGreen() + (b->getGreen() - a->getGreen()) * t,
                               a->getBlue() + (b->getBlue() - a->getBlue()) * t,
                               aa + (ba - aa) * t);
    }
    const float inner = (RI0 + (RI1 - RI0) * v) * size;
    const float outer = (RO0 + (RO1 - RO0) * v) * size;
    const float start = AS0 + (AS1 - AS0) * v;
    // With the default angles, v 0.5 gives -135 + 135.5 = 0.5 degrees.
    const float end = start + AE0 + (AE1 - AE0) * v;
    // A negative arc puts end before start, so the pair is sorted here; the pointer below still
    // uses the unsorted end.
    context->fillArc(&p, inner, outer, std::min(start, end), std::max(start, end));
    if (ZT_Colour* pointer = m_colours[3]) {
        context->setColourRGBA(pointer->getRed(), pointer->getGreen(), pointer->getBlue(),
                               pointer->getAlpha() * alpha);
        const float e = end * 0.017453292f;
        // Sine for x and minus cosine for y put 0 degrees at the top, turning clockwise.
        vec2 from{p.x + inner * std::sin(e), p.y - inner * std::cos(e)};
        vec2 to{p.x + outer * std::sin(e), p.y - outer * std::cos(e)};
        context->drawLine(&from, &to, 1.0f);
    }
}
