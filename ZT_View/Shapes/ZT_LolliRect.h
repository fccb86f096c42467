// ZT_LolliRect ("lolli rect"): a rounded panel with a soft drop shadow.
// Slots: 0 fill, 1 outline, 2 shadow (its alpha is shadowAlpha, not the
// colour's), 3 kept and written, not drawn. Ignores the paint overrides.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_LolliRect : public ZT_Shape {
public:
    ZT_LolliRect(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "lolli rect"; }
    int getNumColours() const override { return 4; }
    int getNumParameters() override { return 4; }
    const char* getParameterName(int index) override;
    void changeParameter(int index, float delta) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float border = 0.1f;
    float radius = 0.1f;
    float shadowSize = 0.0f;   // pixels = (int)(shadowSize x 10)
    float shadowAlpha = 1.0f;  // of the innermost shadow layer

protected:
    void outputKindProperties(FILE* file) override;
    void setKindProperty(const char* name, int id, const char* value) override;
};
