// ZT_ShapeHexaRect ("hexarect"): a hexagonal frame with 60-degree corners
// fitted into the rectangle; hexOut is the cut of the slanted sides in
// percent of the width. When the slanted sides would leave the rectangle
// they are cut by its sides (8 points instead of 6). Slot 0: fill.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_ShapeHexaRect : public ZT_Shape {
public:
    using ZT_Shape::ZT_Shape;
    const char* getTypeName() const override { return "hexarect"; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    int paintVector(vec2* points, ZT_Rect rect, int maxPoints, float value) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float hexOut = 0.0f;
};
