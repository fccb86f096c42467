/*
 * Draws a rounded panel over a stack of translucent shadow shapes offset to the lower right. paint
 * makes room for the shadow by shrinking the panel, sizes border and corners from that smaller
 * body, then draws shadow, fill and outline in that order so that the panel lies on top. The other
 * methods step, save and load the four fractions it reads.
 */
#include "ZT_View/Shapes/ZT_LolliRect.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"

#include <cmath>
#include <cstring>

ZT_LolliRect::ZT_LolliRect(ZT_ViewMan* viewMan, int setupId) : ZT_Shape(viewMan, setupId) {
    nameAfterKind("Lolli Rect");
}

const char* ZT_LolliRect::getParameterName(int index) {
    static const char* const kNames[] = {"border", "radius", "shadowSize", "shadowAlpha"};
    return index >= 0 && index < 4 ? kNames[index] : "huh?";
}

void ZT_LolliRect::changeParameter(int index, float delta) {
    // Must keep the order of the names in getParameterName, since one index picks from both.
    float* const values[] = {&border, &radius, &shadowSize, &shadowAlpha};
    stepTableParameter(index >= 0 && index < 4 ? values[index] : nullptr, getParameterName(index),
                       delta, 0.01f, 0.0f, 1.0f);
}

void ZT_LolliRect::outputKindProperties(FILE* file) {
    writeLine(file, "border", 0, border);
    writeLine(file, "radius", 0, radius);
    writeLine(file, "shadowSize", 0, shadowSize);
    writeLine(file, "shadowAlpha", 0, shadowAlpha);
}

void ZT_LolliRect::setKindProperty(const char* name, int, const char* value) {
    if (std::strcmp(name, "border") == 0) border = parseFloat(value);
    if (std::strcmp(name, "radius") == 0) radius = parseFloat(value);
    if (std::strcmp(name, "shadowSize") == 0) shadowSize = parseFloat(value);
    if (std::strcmp(name, "shadowAlpha") == 0) shadowAlpha = parseFloat(value);
}

void ZT_LolliRect::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour*, ZT_Colour*, float, float,
                         float) {
    if (context == nullptr || rect == nullptr) return;
    const ZT_Rect r = *rect;
    // Small panels drop the shadow: it would eat the panel itself.
    const float s = (r.w < 16.0f || r.h < 16.0f)
                        ? 0.0f
                        : static_cast<float>(static_cast<int>(shadowSize * 10.0f));
    // The panel gives up s pixels on the right and bottom, even when slot 2 is empty and no shadow
    // is drawn.
    const ZT_Rect body{r.x, r.y, r.w - s, r.h - s};
    const PanelSizes ps = panelSizes(body, border, radius);
    if (s != 0.0f && m_colours[2] != nullptr) {
        ZT_Colour* c = m_colours[2];
        ZT_Rect shadow{r.x + 1.5f * s, r.y + 1.5f * s, body.w - s, body.h - s};
        float a = shadowAlpha;
        vec2 points[kPathPoints];
        context->setColourRGBA(c->getRed(), c->getGreen(), c->getBlue(), a);
        context->fillPath(points, buildPath(points, shadow, ps.R));
        // Each layer grows by one pixel per side and has 0.707 of the previous alpha. The first
        // shape ends s / 2 short of the rect's right and bottom edges, and layers stays below s /
        // 2, so the shadow does not spill over them: s = 10 leaves 5 pixels and adds 4 layers.
        const int layers = s / 2.0f > 1.0f ? static_cast<int>(std::ceil(s / 2.0f)) - 1 : 0;
        for (int i = 0; i < layers; ++i) {
            shadow = {shadow.x - 1.0f, shadow.y - 1.0f, shadow.w + 2.0f, shadow.h + 2.0f};
            a *= 0.707f;
            context->setColourRGBA(c->getRed(), c->getGreen(), c->getBlue(), a);
            context->fillPath(points, buildPath(points, shadow, ps.R + 1.0f));
        }
    }
    vec2 points[kPathPoints];
    const int n = buildPath(points, ps.outline, ps.innerRadius);
    if (m_colours[0] != nullptr) {
        context->setColour(m_colours[0]);
        context->fillPath(points, n);
    }
    if (m_colours[1] != nullptr) {
        context->setColour(m_colours[1]);
        context->strokePath(points, n, true, ps.b);
    }
}
