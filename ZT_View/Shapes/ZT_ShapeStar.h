// ZT_ShapeStar ("star shape"): a polygon or star with rounded corners and
// bowed edges, turned by the value. Slot 0: fill; slot 1: outline (drawn
// without the paint alpha).
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_ShapeStar : public ZT_Shape {
public:
    // Room a caller of buildStarPath provides.
    static constexpr int kStarPoints = 600;

    ZT_ShapeStar(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "star shape"; }
    int getNumColours() const override { return 2; }
    int getPropertyList(ZT_PropertyDescriptor*) override { return 0; }
    int getNumParameters() override { return 6; }
    const char* getParameterName(int index) override;
    void changeParameter(int index, float delta) override;
    int paintVector(vec2* points, ZT_Rect rect, int maxPoints, float value) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    // The outline of n corners about (cx, cy); rotation in radians. The
    // corner count is cut to what fits kStarPoints (scripts are not range
    // checked, and a rounded, bowed star takes 20 points per corner).
    static int buildStarPath(vec2* points, int numEdges, float cx, float cy, float radius,
                             float corner, float bow, float rotation);

    float minAngle = 0.0f, maxAngle = 0.0f;
    float numEdges = 5.0f;
    float cornerRadius = 0.0f;  // percent of half the width
    float edgeBow = 0.0f;
    float outlineWidth = 0.0f;

protected:
    void outputKindProperties(FILE* file) override;
    void setKindProperty(const char* name, int id, const char* value) override;

private:
    int buildOutline(vec2* points, ZT_Rect rect, float value) const;
};
