// ZT_View_StackBlur ("blur"): draws nothing itself; painted into a layer
// stack's folder it blurs everything already there (four one-pole passes,
// each with blur / 100). Blur 0 leaves the pixels alone.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

class ZT_View_StackBlur : public ZT_Graphic {
public:
    ZT_View_StackBlur(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "blur"; }
    // The base graphic's adjustments, then "Blur".
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // Filters the context's whole buffer: rectangle, value, angle and alpha
    // do not apply.
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float blur = 0.0f;  // percent
};
