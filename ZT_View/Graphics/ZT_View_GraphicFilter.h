// ZT_View_GraphicFilter: what the graphic filters have in common. A graphic
// filter is a control without a picture of its own that post-processes what
// its parent pane has painted so far: a skin places it as a child of a pane,
// after the controls it should affect, and when the pane paints its
// children in order the filter changes the pixels of the pane's drawing
// surface in place. The filters: colour corrections, noise, blur and an
// overlay (ZT_View_StandardFilter), an embossed relief (ZT_View_BumpFilter),
// a drop shadow with edges (ZT_View_Shadow) and a Perlin-noise texture
// (ZT_View_PNoise).
//
// The control base is not part of this class yet: what a filter needs of
// its place in the control tree comes in a ZT_FilterSite, which the control
// base fills from the filter's parent pane when it paints the filter, and
// then runs its own paintTree for the filter's children. Properties are
// plain fields listed through the property interface.
//
// Thread contract: main (GUI) thread, during painting.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"

class ZT_Colour;
class ZT_Context;
class ZT_ViewMan;

// The filter's surroundings at paint time.
struct ZT_FilterSite {
    bool visible = true;    // the filter is visible
    bool editMode = false;  // the editor is in GUI-edit mode: filters leave the pixels alone
    const ZT_Rect* parentBounds = nullptr;  // the parent pane's bounds; null without a parent
    ZT_Context* parentOffscreen = nullptr;  // the parent's offscreen context, if it has one
};

class ZT_View_GraphicFilter : public iView_PropertyInterface {
public:
    // The size the control-type registry gives a new filter.
    static constexpr float kDefaultWidth = 128.0f;
    static constexpr float kDefaultHeight = 32.0f;

    virtual ~ZT_View_GraphicFilter() = default;
    ZT_View_GraphicFilter(const ZT_View_GraphicFilter&) = delete;
    ZT_View_GraphicFilter& operator=(const ZT_View_GraphicFilter&) = delete;

    virtual const char* getTypeName() const = 0;
    // "%s %d": the type name and the object number.
    const char* getName() const { return m_name; }
    ZT_ViewMan* getViewMan() const { return m_viewMan; }
    const ZT_Rect& getBounds() const { return m_bounds; }
    void setBounds(const ZT_Rect& bounds) { m_bounds = bounds; }
    // The parent's bounds; the own bounds without a parent.
    virtual ZT_Rect getDrawBounds(const ZT_FilterSite& site) const;

    // The effect, behind the gate every filter shares: the filter is
    // visible and the editor not in edit mode; the gate bounds meet the
    // dirty rectangle (edges inclusive); there is a target context. The
    // target is the context passed in when the filter accepts it and it
    // has a pixel buffer of exactly the parent's width and height, else the
    // parent's offscreen context.
    void paintFilter(ZT_Context* context, const ZT_Rect& dirty, const ZT_FilterSite& site);

protected:
    ZT_View_GraphicFilter(ZT_ViewMan* viewMan, const ZT_Rect& bounds, const char* typeName);

    // The rectangle tested against the dirty rectangle: the draw bounds.
    virtual ZT_Rect gateBounds(const ZT_FilterSite& site) const { return getDrawBounds(site); }
    // Whether the context passed in may be the target (standard and shadow
    // filters); the others always work on the parent's offscreen context.
    virtual bool acceptsPassedContext() const = 0;
    // The effect on the chosen target, which may lack a pixel buffer.
    virtual void applyEffect(ZT_Context* target, const ZT_Rect& dirty,
                             const ZT_FilterSite& site) = 0;

    // The view manager's colour of that name, or null.
    ZT_Colour* viewManColour(const char* name) const;
    // The parent's bounds when `followParent` and there is a parent, else
    // the own bounds.
    ZT_Rect boundsOrParent(bool followParent, const ZT_FilterSite& site) const;
    // Runs `effect` between the log lines `start` and `finish` on a target
    // with pixels; a target without them only logs `missing`.
    template <typename Effect>
    static void runLogged(ZT_Context* target, const char* missing, const char* start,
                          const char* finish, Effect effect);

    ZT_ViewMan* m_viewMan = nullptr;
    char m_name[32] = {};
    ZT_Rect m_bounds = {0, 0, kDefaultWidth, kDefaultHeight};

private:
    static bool hasPixels(ZT_Context* target);
    static void log(const char* line);
};

template <typename Effect>
void ZT_View_GraphicFilter::runLogged(ZT_Context* target, const char* missing, const char* start,
                                      const char* finish, Effect effect) {
    if (!hasPixels(target)) {
        log(missing);
        return;
    }
    log(start);
    effect();
    log(finish);
}
