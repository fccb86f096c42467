/*
 * Draws a panel split into a caption band of fixed pixel height and a body beneath it, with a
 * plain or two-tone edge. paint takes its sizes from panelSizes and then follows one of two
 * routes: plain rectangles when the corner radius is under one pixel, otherwise a path from
 * buildPath that is cut in half for band and body and cut again for the edge. The other methods
 * step, save and load the three numbers that paint reads.
 */
#include "ZT_View/Shapes/ZT_CaptionRect.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"

#include <algorithm>
#include <cstring>

ZT_CaptionRect::ZT_CaptionRect(ZT_ViewMan* viewMan, int setupId) : ZT_Shape(viewMan, setupId) {
    nameAfterKind("Captioned Rect");
}

const char* ZT_CaptionRect::getParameterName(int index) {
    static const char* const kNames[] = {"border", "radius", "caption"};
    return index >= 0 && index < 3 ? kNames[index] : "huh?";
}

// caption is in pixels, so it moves 5 per unit of delta within 1 to 100: 12 with delta 1 becomes
// 17. The two fractions move by 0.01 within 0 to 1. Any other index passes nullptr, which changes
// no value.
void ZT_CaptionRect::changeParameter(int index, float delta) {
    if (index == 2)
        stepTableParameter(&caption, "caption", delta, 1.0f, 5.0f, 100.0f);
    else
        stepTableParameter(index == 0   ? &border
                           : index == 1 ? &radius
                                        : nullptr,
                           getParameterName(index), delta, 0.01f, 0.0f, 1.0f);
}

void ZT_CaptionRect::outputKindProperties(FILE* file) {
    writeLine(file, "border", 0, border);
    writeLine(file, "radius", 0, radius);
    writeLine(file, "caption", 0, caption);
}

void ZT_CaptionRect::setKindProperty(const char* name, int, const char* value) {
    if (std::strcmp(name, "border") == 0) border = parseFloat(value);
    if (std::strcmp(name, "radius") == 0) radius = parseFloat(value);
    if (std::strcmp(name, "caption") == 0) caption = parseFloat(value);
}

void ZT_CaptionRect::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0,
                           ZT_Colour* colour1, float, float, float) {
    if (context == nullptr || rect == nullptr) return;
    ZT_Colour* body = colour0 != nullptr ? colour0 : m_colours[0];
    ZT_Colour* band = colour1 != nullptr ? colour1 : m_colours[1];
    ZT_Colour* light = m_colours[2];
    ZT_Colour* dark = m_colours[3];
    const ZT_Rect r = *rect;
    const PanelSizes s = panelSizes(r, border, radius);
    const ZT_Rect O = s.outline;
    if (static_cast<int>(s.R) == 0) {
        if (body != nullptr || band != nullptr) {
            const ZT_Rect I{r.x + s.b, r.y + s.b, r.w - 2.0f * s.b, r.h - 2.0f * s.b};
            // Keeps the band inside the border. A 40 pixel high panel with border 0.1 has b = 2.5
            // and 35 pixels inside, so a caption of 12 leaves 23 for the body.
            const float c = std::min(caption, r.h - 2.0f * s.b);
            if (band != nullptr) {
                ZT_Rect top{I.x, I.y, I.w, c};
                context->setColour(band);
                context->fillRect(&top);
            }
            if (body != nullptr && I.h - c > 0.0f) {
                ZT_Rect rest{I.x, I.y + c, I.w, I.h - c};
                context->setColour(body);
                context->fillRect(&rest);
            }
        }
        if (light != nullptr) {
            ZT_Rect outline = O;
            context->setColour(light);
            if (dark == nullptr) {
                context->strokeRect(&outline, s.b);
            } else {
                vec2 lt[3] = {{O.x, O.y + O.h}, {O.x, O.y}, {O.x + O.w, O.y}};
                vec2 rb[3] = {{O.x, O.y + O.h}, {O.x + O.w, O.y + O.h}, {O.x + O.w, O.y}};
                context->strokePath(lt, 3, false, s.b);
                context->setColour(dark);
                context->strokePath(rb, 3, false, s.b);
            }
        }
        return;
    }
    vec2 p[kPathPoints];
    const int n = buildPath(p, O, s.innerRadius);
    const int half = n / 2;
    if (body != nullptr || band != nullptr) {
        // The divider lies caption pixels below the top of the outline, but at least one pixel
        // below the end of the top arcs: caption 12 with innerRadius 8.75 gives c = 3.25 and yc =
        // O.y + 12.
        const float c = std::max(1.0f, std::min(caption - s.innerRadius, r.h - s.innerRadius));
        const float yc = O.y + s.innerRadius + c;
        vec2 poly[kPathPoints + 2];
        if (band != nullptr) {
            int m = 0;
            // An arc path starts on the left side and runs clockwise, so its first half is the two
            // top corners. The divider's right and left ends then close the band.
            for (int i = 0; i < half; ++i) poly[m++] = p[i];
            poly[m++] = {O.x + O.w, yc};
            poly[m++] = {O.x, yc};
            context->setColour(band);
            context->fillPath(poly, m);
        }
        if (body != nullptr) {
            int m = 0;
            poly[m++] = {O.x, yc};
            poly[m++] = {O.x + O.w, yc};
            for (int i = half; i < n; ++i) poly[m++] = p[i];
            context->setColour(body);
            context->fillPath(poly, m);
        }
    }
    if (light != nullptr) {
        context->setColour(light);
        if (dark == nullptr) {
            context->strokePath(p, n, true, s.b);
        } else {
            // The two edges meet inside the top-right and bottom-left corners.
            const int e = n / 8;
            vec2 line[kPathPoints];
            int m = 0;
            // With 32 points e is 4: the light edge takes points 28 to 31 and 0 to 12, the dark
            // edge 12 to 28. Both include points 12 and 28, so no gap opens between them.
            for (int i = n - e; i < n; ++i) line[m++] = p[i];
            for (int i = 0; i <= half - e; ++i) line[m++] = p[i];
            context->strokePath(line, m, false, s.b);
            m = 0;
            for (int i = half - e; i <= n - e && i < n; ++i) line[m++] = p[i];
            if (n - e == n) line[m++] = p[0];
            context->setColour(dark);
            context->strokePath(line, m, false, s.b);
        }
    }
}
