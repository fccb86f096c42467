// What the curve and step editors share of their looks: the eight colour
// slots (each starts as the view manager's "default" plus its name), the
// graphic slot, the property trio "line width", "dot size" and "dot shape",
// and the backdrop they paint first (background, border, graphic).
//
// Thread contract: main (GUI) thread, like the controls.
#pragma once

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"

#include <cstdint>

namespace ZT_CurveEditorLooks {

enum Colour : int32_t {
    kBackground = 0,
    kBorder,
    kDot,
    kLine,
    kText,
    kSelectDot,
    kMeter,
    kFill,
    kColours
};

inline constexpr char kColourNames[kColours][32] = {"Background", "Border",    "Dot",   "Line",
                                                    "Text",       "SelectDot", "Meter", "Fill"};
inline constexpr char kGraphicNames[1][32] = {"Background"};
inline constexpr char kDotShapeNames[][32] = {"square", "circle", ""};

// The property trio; dot shape 0 square, 1 circle.
struct DotStyle {
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    int32_t dotShape = 0;

    // Appends the three descriptors after the first `n`; the new count.
    int addProperties(ZT_PropertyDescriptor* list, int n) {
        using D = ZT_PropertyDescriptor;
        list[n++] = D::makeFloat("line width", &lineWidth, 1, 10, 1, 0.1f);
        list[n++] = D::makeFloat("dot size", &dotSize, 3, 10, 5, 0.1f);
        list[n++] = D::makeInteger("dot shape", &dotShape, 0, 1, 0, 1, kDotShapeNames);
        return n;
    }
};

// The bounds filled with "Background", the outline (inset half a point,
// `borderWidth`) in "Border", and the graphic "Background" with
// `graphicValue`, each when set (slots 0, 1 and graphic 0): the graphic
// last, or first (under the colours) with `graphicFirst`.
inline void paintBackdrop(ZT_ViewControl& control, ZT_Context* context, float borderWidth = 0.8f,
                          float graphicValue = 0.0f, bool graphicFirst = false) {
    const ZT_Rect b = control.getBounds();
    const auto graphic = [&] {
        if (ZT_Graphic* g = control.getGraphic(0)) {
            ZT_Rect r = b;
            g->paintSimple(context, &r, graphicValue);
        }
    };
    if (graphicFirst) graphic();
    if (ZT_Colour* background = control.getColour(kBackground)) {
        ZT_Rect r = b;
        context->setColour(background);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = control.getColour(kBorder)) {
        ZT_Rect r = {b.x + 0.5f, b.y + 0.5f, b.w - 1.0f, b.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&r, borderWidth);
    }
    if (!graphicFirst) graphic();
}

}  // namespace ZT_CurveEditorLooks
