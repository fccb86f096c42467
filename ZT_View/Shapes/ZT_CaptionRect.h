// ZT_CaptionRect ("captioned rect"): a panel with a caption band at the top
// and an optional two-colour bevel outline. Slots: 0 body below the band,
// 1 band, 2 outline (or the light bevel edge when slot 3 is set), 3 dark
// bevel edge. colour0 and colour1 replace slots 0 and 1; alpha is ignored.
#pragma once

#include "ZT_View/Shapes/ZT_Shape.h"

class ZT_CaptionRect : public ZT_Shape {
public:
    ZT_CaptionRect(ZT_ViewMan* viewMan, int setupId);
    const char* getTypeName() const override { return "captioned rect"; }
    int getNumColours() const override { return 4; }
    int getNumParameters() override { return 3; }
    const char* getParameterName(int index) override;
    void changeParameter(int index, float delta) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;

    float border = 0.1f;
    float radius = 0.1f;
    float caption = 12.0f;  // band height, pixels

protected:
    void outputKindProperties(FILE* file) override;
    void setKindProperty(const char* name, int id, const char* value) override;
};
