// ZT_ShapeTickRing ("tick ring"): a scale of major and minor marks, bars or
// dots, along an arc (0 up, clockwise, degrees). Slot 0: the mark colour; a
// gradient gives each mark the colour at its place along the ring.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_ShapeTickRing : public ZT_Shape {
public:
    ZT_ShapeTickRing(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "tick ring"; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    // Points of one dot at most (a dot has (int)(2 x radius) points, 5 to 30).
    static constexpr int kMaxDotPoints = 30;

    float minAngle = -150.0f, maxAngle = 150.0f;
    float numTicks = 5.0f, numDivs = 0.0f;
    float innerRadius = 50.0f, outerRadius = 70.0f;
    float tickWidth = 2.0f, divWidth = 1.0f, divLen = 0.0f;
    float shape = 0.0f;  // 0 bars, 1 dots
};
