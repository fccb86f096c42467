// ZT_RoundRect ("rounded rect"): a filled rounded panel with an outline;
// border and corner radius are fractions (pixels = border x 25, radius x
// 100), so one shape serves panels of any size. Slots: 0 fill, 1 outline.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_RoundRect : public ZT_Shape {
public:
    ZT_RoundRect(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "rounded rect"; }
    int getNumColours() const override { return 2; }
    int getNumParameters() override { return 2; }
    const char* getParameterName(int index) override;
    void changeParameter(int index, float delta) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float border = 0.1f;
    float radius = 0.1f;

protected:
    void outputKindProperties(FILE* file) override;
    void setKindProperty(const char* name, int id, const char* value) override;
};
