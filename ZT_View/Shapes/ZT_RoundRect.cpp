/*
 * Draws one filled panel with an outline, fading both by the alpha given to paint. Override
 * colours take precedence over the slots, and either colour may be swapped for a faded copy that
 * lives until the end of the call. Sizes come from panelSizes; a radius under one pixel is drawn
 * with plain rectangles, a larger one by filling and stroking the same path from buildPath.
 */
#include "ZT_View/Shapes/ZT_RoundRect.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

ZT_RoundRect::ZT_RoundRect(ZT_ViewMan* viewMan, int setupId) : ZT_Shape(viewMan, setupId) {
    nameAfterKind("Rounded Rect");
}

const char* ZT_RoundRect::getParameterName(int index) {
    static const char* const kNames[] = {"border", "radius"};
    return index >= 0 && index < 2 ? kNames[index] : "huh?";
}

void ZT_RoundRect::changeParameter(int index, float delta) {
    float* v = index == 0 ? &border : index == 1 ? &radius : nullptr;
    stepTableParameter(v, getParameterName(index), delta, 0.01f, 0.0f, 1.0f);
}

void ZT_RoundRect::outputKindProperties(FILE* file) {
    writeLine(file, "border", 0, border);
    writeLine(file, "radius", 0, radius);
}

// The keys must match those in outputKindProperties, or a saved value is ignored on loading.
void ZT_RoundRect::setKindProperty(const char* name, int, const char* value) {
    if (std::strcmp(name, "border") == 0) border = parseFloat(value);
    if (std::strcmp(name, "radius") == 0) radius = parseFloat(value);
}

void ZT_RoundRect::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
                         float, float, float alpha) {
    if (context == nullptr || rect == nullptr || alpha <= 0.0f) return;
    if (colour0 != nullptr) ZT_STD::printv("inBG != nullptr");
    bool tempFill = false, tempLine = false;
    ZT_Colour* fill = fadedColour(colour0 != nullptr ? colour0 : m_colours[0], alpha, tempFill);
    ZT_Colour* line = fadedColour(colour1 != nullptr ? colour1 : m_colours[1], alpha, tempLine);
    if (tempFill) ZT_STD::printv("making a copy of BG");
    const ZT_Rect r = *rect;
    const PanelSizes s = panelSizes(r, border, radius);
    ZT_Rect outline = s.outline;
    if (static_cast<int>(s.R) == 0) {
        if (fill != nullptr) {
            // The fill stops at the inner side of the border here, whereas the path below is
            // filled up to the middle of the border.
            ZT_Rect inner{r.x + s.b, r.y + s.b, r.w - 2.0f * s.b, r.h - 2.0f * s.b};
            context->setColour(fill);
            context->fillRect(&inner);
        }
        if (line != nullptr) {
            context->setColour(line);
            context->strokeRect(&outline, s.b);
        }
    } else {
        vec2 points[kPathPoints];
        const int n = buildPath(points, outline, s.innerRadius);
        if (fill != nullptr) {
            context->setColour(fill);
            context->fillPath(points, n);
        }
        if (line != nullptr) {
            context->setColour(line);
            context->strokePath(points, n, true, s.b);
        }
    }
    // Only copies made by fadedColour belong to this call; a slot or override colour must not be
    // deleted. The context may still refer to a deleted copy, so its current colour is cleared.
    if (tempFill) delete fill;
    if (tempLine) delete line;
    if (tempFill || tempLine) context->setColour(nullptr);
}
