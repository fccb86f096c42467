// ZT_View_StandardFilter: colour corrections of what the parent pane has
// painted, in this order, each only when its setting is not neutral:
// contrast and brightness, gamma, Gaussian blur, noise (seeded by the
// filter's position, so the grain stays put on every repaint), hue,
// saturation and value, an overlay fill of the parent's bounds in a blend
// mode, and opacity.
//
// Thread contract: main (GUI) thread, during painting.
#pragma once

#include "ZT_View/Graphics/ZT_View_GraphicFilter.h"

#include <cstdint>

class ZT_View_StandardFilter : public ZT_View_GraphicFilter {
public:
    // The overlay slot starts with the view manager's "defaultOverlay".
    ZT_View_StandardFilter(ZT_ViewMan* viewMan, const ZT_Rect& bounds);

    const char* getTypeName() const override { return "StandardFilter"; }
    // alpha, brightness, contrast, gamma, noise, gauss, hue, saturation,
    // value, "Colour BlendMode": 10 descriptors.
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    // The colour slot "Overlay"; null: no overlay.
    ZT_Colour* getOverlayColour() const { return m_overlay; }
    void setOverlayColour(ZT_Colour* colour) { m_overlay = colour; }

    float brightness = 0.0f;  // -1..1
    float contrast = 0.0f;    // -1..1
    float gamma = 1.0f;       // 0..2
    float noise = 0.0f;       // 0..1
    float gauss = 1.0f;       // blur radius 1..10; 1 is off
    float hue = 0.0f;         // whole turns, -1..1
    float saturation = 0.0f;  // -1..1, added to the saturation
    float value = 0.0f;       // -1..1, added to the value
    float alpha = 1.0f;       // opacity 0..1
    int32_t blendMode = 4;    // of the overlay fill; "overlay"

protected:
    bool acceptsPassedContext() const override { return true; }
    void applyEffect(ZT_Context* target, const ZT_Rect& dirty, const ZT_FilterSite& site) override;

private:
    void applySteps(ZT_Context* target, const ZT_FilterSite& site);

    ZT_Colour* m_overlay = nullptr;
};
