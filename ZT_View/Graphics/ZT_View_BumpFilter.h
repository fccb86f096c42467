// ZT_View_BumpFilter: an embossed relief of what the parent pane has
// painted, from its alpha channel taken as a height field and lit from the
// top left: slopes facing the light are laid over with white, slopes facing
// away with black, each by its own strength.
//
// Thread contract: main (GUI) thread, during painting.
#pragma once

#include "ZT_View/Graphics/ZT_View_GraphicFilter.h"

class ZT_View_BumpFilter : public ZT_View_GraphicFilter {
public:
    ZT_View_BumpFilter(ZT_ViewMan* viewMan, const ZT_Rect& bounds);

    const char* getTypeName() const override { return "BumpFilter"; }
    // "highLight", "shade".
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    // The relief, in place, row by row from the top and left to right: each
    // pixel's light comes from the alpha of its 3 x 3 neighbourhood as it
    // stands at that moment (the row above and the pixel to the left are
    // already processed).
    void bumpPixels(ZT_Context* context);

    float highLight = 1.0f;  // 0..10
    float shade = 1.0f;      // 0..10

protected:
    bool acceptsPassedContext() const override { return false; }
    void applyEffect(ZT_Context* target, const ZT_Rect& dirty, const ZT_FilterSite& site) override;
};
