// ZT_ShapeCirc ("circ"): a ring segment whose angles, radii and colour
// follow the value, with a pointer line at its end. Slots 0 to 2: colours
// along the value; 3: the pointer; 4 to 8 kept and written, not drawn.
// Ignores the paint colours; applies alpha itself.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_ShapeCirc : public ZT_Shape {
public:
    ZT_ShapeCirc(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "circ"; }
    int getNumColours() const override { return 9; }
    int getNumParameters() override { return 8; }
    const char* getParameterName(int index) override;
    void changeParameter(int index, float delta) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    // Start angles and arc lengths (degrees), inner and outer radii
    // (fractions of the smaller side) at value 0 and at value 1.
    float AS0 = -135.0f, AE0 = 1.0f, RI0 = 0.4f, RO0 = 0.4f;
    float AS1 = -135.0f, AE1 = 270.0f, RI1 = 0.45f, RO1 = 0.45f;
    float centreX = 0.5f, centreY = 0.5f;

protected:
    void outputKindProperties(FILE* file) override;
    void setKindProperty(const char* name, int id, const char* value) override;
};
