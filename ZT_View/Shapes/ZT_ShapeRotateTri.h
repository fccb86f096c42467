// ZT_ShapeRotateTri ("rotate tri"): a triangular pointer whose angle
// follows the value (0 up, clockwise, degrees). Slot 0: fill.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_ShapeRotateTri : public ZT_Shape {
public:
    using ZT_Shape::ZT_Shape;
    const char* getTypeName() const override { return "rotate tri"; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    int paintVector(vec2* points, ZT_Rect rect, int maxPoints, float value) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float minAngle = -150.0f, maxAngle = 150.0f;
    float innerRadius = 50.0f, outerRadius = 70.0f;  // percent of half the width
    float arrowAngle = 60.0f;
};
