// ZT_View_StackHSV ("hsv"): draws nothing itself; painted into a layer
// stack's folder it turns the hue (degrees) and shifts saturation and value
// (percent) of everything already there; alpha is kept.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

class ZT_View_StackHSV : public ZT_Graphic {
public:
    ZT_View_StackHSV(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "hsv"; }
    // The base graphic's adjustments, then "Hue", "Saturation" and "Value":
    // a "Hue" or "Saturation" line sets the base entry and the filter's alike.
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
};
