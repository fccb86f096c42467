// ZT_View_ModClient: the modulation display that knobs and sliders share.
// While a modulation assigner shows the modulations of its source, every
// knob and slider whose port-0 parameter is a destination of that source
// attaches itself to the assigner (message 29 with the parameter's id and
// the matrix slot's depth parameter), draws the depth over itself
// (MC_drawModulation: the knob an arc, the slider a bar), shows a round
// handle, the spot, and lets the user drag or wheel the spot to change
// the slot's depth. Message 29 with -1 and no data detaches it again.
//
// A client is listed at most once in its assigner's client table, and
// leaves it when it detaches, when another assigner takes it over and
// when it is destroyed; an assigner that goes first tells its clients
// (ZT_View_ModClientTable), so neither side keeps a pointer to the other
// after it died.
//
// The spot: its centre at ("MatrixSpot X", "MatrixSpot Y") percent of the
// control's width and height, drawn with a radius of "MatrixSpot Radius"
// percent of the width, hit within "MatrixSpot Active" pixels, also
// outside the control's rectangle. A vertical drag of the spot changes
// the depth by 1 per pixel upwards (0.01 with Shift), a wheel step by the
// wheel's delta (0.01 x delta with Shift); the engine clamps.
//
// The run-time menu of a client gets a "remove modulation" submenu: one
// entry per matrix slot whose destination is the client's parameter,
// titled with the slot's source, matrix and slot number; choosing one
// clears that slot (one undo step).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_Modulation.h"

#include <vector>

class ZT_Colour;
class ZT_View_ModClientTable;

class ZT_View_ModClient : public ZT_ViewControl {
public:
    ZT_View_ModClient(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_ModClient() override;

    // Message 29 (attach, detach), then the base.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // The modulation (MC_drawModulation with the current depth), then the
    // base's lock mark.
    void drawAfterChildren(ZT_Context* context) override;

    // The depth a subclass draws: the modulation of `depth` percent.
    virtual void MC_drawModulation(ZT_Context* context, int32_t reserved, ZT_Colour* colour,
                                   ZT_Colour* highlight, float depth) = 0;
    // The spot, in the modulation colour (visible and attached only).
    void MC_drawModHandle(ZT_Context* context);
    // The depth plus delta (x 0.01 when fine), with a "Change Mod Depth"
    // undo object in the open group; redraws.
    void MC_adjustMatrixParameter(float delta);
    // A double click on the spot: the depth parameter back to its own
    // default, with a "Reset Parameter" undo object.
    void MC_resetDepth();
    // The assigner's timer: redraws when the depth differs from the one
    // drawn last (a value that is no number counts as different).
    void checkMC_ModValueUpdate();
    // Into the open run-time menu: a separator and the submenu "remove
    // modulation" with one entry per slot whose "Dest" holds `parameter`'s
    // id ("<source> (<matrix>:<slot + 1>)", command Object, argument = the
    // entry's number). False, and nothing added, without such slots.
    bool MC_createMenu(const ZT_parameter* parameter);
    // A "remove modulation" entry of the run-time menu (menu 0, command
    // 16): clears the slot's parameters to their defaults with undo and
    // tells the controls bound to its "Dest" parameter (their parent's
    // childChanged) while attached to an assigner with "showMatrix" on.
    // True when `item` was such an entry.
    bool MC_menuCommand(int32_t menu, const ZT_MenuItem* item);

    // The assigner is being destroyed: detach without touching it.
    void assignerGone(ZT_View_ModClientTable* assigner);

    bool isAttached() const { return m_depthParameter != nullptr; }
    ZT_parameter* getDepthParameter() const { return m_depthParameter; }
    ZT_View_ModClientTable* getAssigner() const { return m_assigner; }
    float getCachedDepth() const { return m_cachedDepth; }
    vec2 getSpotCentre() const;
    // Integer distance test of the spot's hit radius.
    bool hitsSpot(const vec2& point) const;
    // The assigner's "ModColour", else "ModMatrixBeamOver", else "orange".
    ZT_Colour* modulationColour() const;
    // The assigner's "BeamHighlight", else its modulation colour chain
    // ending in "white"; without an assigner the modulation colour.
    ZT_Colour* highlightColour() const;

protected:
    // The four spot properties at list[n]; the new count.
    int appendSpotProperties(ZT_PropertyDescriptor* list, int n);
    // The spot first (visible and attached, not in GUI-edit mode).
    ZT_ViewControl* hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) override;
    bool spotActive() const { return isVisible(false) && isAttached(); }
    void detach();

    ZT_parameter* m_depthParameter = nullptr;
    ZT_View_ModClientTable* m_assigner = nullptr;
    float m_spotX = 90.0f;
    float m_spotY = 10.0f;
    float m_spotRadius = 8.0f;
    float m_spotHitRadius = 10.0f;
    vec2 m_lastHandlePoint = {0, 0};
    bool m_handleDrag = false;
    bool m_fine = false;
    float m_cachedDepth = 0.0f;
    // The slots of the last "remove modulation" submenu.
    std::vector<ZT_View_Modulation::Assignment> m_removable;
};
