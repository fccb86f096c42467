// ZT_View_Shadow: a soft drop shadow behind what the parent pane has
// painted, and optionally a highlight edge on the side facing the light and
// a shade edge on the other side. It works on the alpha channel of the
// parent's surface: the shadow is the content's own alpha, moved away from
// the light, blurred and laid behind the content; the edges come from the
// alpha smeared along the light direction.
//
// The angle is the direction the shadow falls in, in degrees: 0 straight
// down, 90 to the right (y grows downward).
//
// Thread contract: main (GUI) thread, during painting. The two work buffers
// are kept between repaints and reallocated only when the surface size
// changes.
#pragma once

#include "ZT_View/Graphics/ZT_View_GraphicFilter.h"

#include <cstdint>

class ZT_View_Shadow : public ZT_View_GraphicFilter {
public:
    // The highlight slot starts with the view manager's "defaultHighlight".
    ZT_View_Shadow(ZT_ViewMan* viewMan, const ZT_Rect& bounds);
    ~ZT_View_Shadow() override;

    const char* getTypeName() const override { return "Shadow"; }
    // angle, distance, blur, alpha, inside, ParentBounds, highLight, shade,
    // depth, softness.
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // The parent's bounds when ParentBounds is set and there is a parent,
    // else the own bounds.
    ZT_Rect getDrawBounds(const ZT_FilterSite& site) const override;

    // The colour slot "Highlight"; empty falls back to the view manager's
    // "white".
    ZT_Colour* getHighlightColour() const { return m_highlight; }
    void setHighlightColour(ZT_Colour* colour) { m_highlight = colour; }

    // The whole effect on `context` (the dirty rectangle is not used: every
    // enabled step covers the whole surface).
    void paintShadow(ZT_Context* context, const ZT_Rect& dirty);
    // Fills the work buffer with the context's alpha and smears it along the
    // direction `turn` (in whole turns); the middle two arguments are unused.
    void smearAlpha(ZT_Context* context, float unused1, float unused2, float turn);
    // Four one-pole passes over the work buffer (rows both ways, columns
    // both ways), each byte scaled by `scale` in every pass.
    void blurShadow(float coefficient, float scale);

    const uint8_t* getWorkBuffer() const { return m_workBuffer; }

    float angle = 45.0f;       // 0..360
    float distance = 3.0f;     // shadow offset in pixels, 0..20
    float blur = 0.5f;         // 0..1
    float alpha = 0.8f;        // shadow strength 0..1
    bool inside = false;       // stored and written; no effect on painting
    bool parentBounds = true;  // draw bounds are the parent's bounds
    float highLight = 0.0f;    // whole steps count: 0..4
    float shade = 0.0f;        // whole steps count: 0..4
    float depth = 0.0f;        // smear strength of the edges, 0..1
    float softness = 0.0f;     // decay of the smear where the alpha falls, 0..1

protected:
    // The test against the dirty rectangle uses the parent's bounds.
    ZT_Rect gateBounds(const ZT_FilterSite& site) const override;
    bool acceptsPassedContext() const override { return true; }
    void applyEffect(ZT_Context* target, const ZT_Rect& dirty, const ZT_FilterSite& site) override;

private:
    void ensureBuffers(int width, int height);
    void freeBuffers();
    // Lifts toward `highlight` (null: darkens) the colour of every pixel
    // whose work byte is below 255, in proportion to the smeared alpha's
    // shortfall there.
    void paintEdge(ZT_Context* context, float strength, const ZT_Colour* highlight);

    int m_bufferWidth = 0, m_bufferHeight = 0;
    // Pixels whose mask byte is 255 keep no shadow. Nothing marks any yet:
    // the buffer is zeroed when allocated, so every pixel takes the shadow
    // (an opaque one keeps its alpha of 255 all the same).
    uint8_t* m_maskBuffer = nullptr;
    uint8_t* m_workBuffer = nullptr;  // the alpha being processed
    ZT_Colour* m_highlight = nullptr;
};
