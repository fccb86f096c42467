// ZT_View_Surface: a marker among the children of a pane that decides how
// the pane composites the children after it: drawn with another blend
// mode (0 "switch blendmode"), collected in a buffer of the pane's size
// that is blended into the pane and can be kept between paints (1
// "offscreen buffer"), or drawn straight onto the final target (2 "live
// drawing"). Its flag 0x4000 tells the pane what it is.
//
// This is the part of the surface the pane's painting reads and writes:
// its fields, its buffer and its script properties; the surface's own
// picture belongs to the container controls.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_Surface : public ZT_ViewControl {
public:
    static constexpr uint32_t kSurfaceFlag = 0x4000;
    enum Compositing : int32_t { kSwitchBlendMode = 0, kOffscreenBuffer = 1, kLiveDrawing = 2 };

    // The registry's factory for "Surface": named "Surface %d".
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    ZT_View_Surface(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Surface() override;
    const char* getTypeName() const override { return "Surface"; }

    // A buffer over the parent (logged and nothing without a parent).
    virtual void addOffScreenContext();
    ZT_Context* getOffScreenContext() override { return m_offscreen; }
    // Keeps the buffer over the parent.
    void boundsChanged() override;
    // "BlendMode", "compositing", "keepOffscreenCached".
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    int32_t compositing = kSwitchBlendMode;
    int32_t blendMode = 0;
    bool cacheValid = false;
    bool keepOffscreenCached = true;

private:
    ZT_Context* m_offscreen = nullptr;
};
