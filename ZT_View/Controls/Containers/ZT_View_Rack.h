// ZT_View_Rack ("Rack"): a scrolling container that stacks its members
// (as a rule panes) one under the other in child order. Members belong to
// named units through their layer masks (bit n = unit n); the rack lays
// out the members of the shown units and hides the others, so units can be
// switched on and off by name (message 35: a unit named after a
// modulation source is shown while the source is in use). Members ease
// into place on the editor timer (a distance above 10 px shrinks by the
// easing rate per tick, 10 px or less snaps); a scroll bar in the
// rightmost 12 px and the wheel (30 px a step) scroll a stack taller than
// the rack. A selected unit is brought into view ("auto scroll") or moved
// to the top ("selected on top").
//
// Units: 32 at most ("layer" lines with ids 0 to 31). A "layer" line with
// another id is refused with a log line: its bit would not fit the 32-bit
// layer masks.
//
// Thread contract: main (GUI) thread (events, timer and painting).
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_Rack : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Rack";
    static constexpr int32_t kMaxUnits = 32;
    enum Mode : int32_t { kModeNone = 0, kModeAutoScroll = 1, kModeSelectedOnTop = 2 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Rack(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // Lays the members out once (see the class comment).
    virtual void layoutUnits();
    // Action 1 shows the unit of that name, 0 hides it, 2 selects it
    // (message 78 to the views, then the mode's scroll); other actions and
    // unknown names do nothing.
    virtual void setUnitState(const char* unitName, int32_t action);

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getTypeName() const override { return kTypeName; }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2&, uint32_t) override {}
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void drawOverlay(ZT_Context* context) override;
    void drawAfterChildren(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool keepPosition) override;
    void setLayer(int32_t n) override;
    const char* getLayerName(int32_t n) override;
    void addLayer() override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // State for tests and the owners of units.
    int32_t findUnit(const char* name) const;
    uint32_t getShownUnits() const { return m_shownUnits; }
    float getScrollOffset() const { return m_scrollOffset; }
    float getContentHeight() const { return m_contentHeight; }
    float getEasing() const { return m_easing; }
    int32_t getMode() const { return m_mode; }
    void setMode(int32_t mode) { m_mode = mode; }
    const char* getSelectedUnit() const { return m_selectedUnit; }
    bool isMovable() const { return m_movable; }
    bool isHideOnInit() const { return m_hideOnInit; }
    bool isSwappingAllowed() const { return m_allowSwapping; }

private:
    bool hasScrollBar() const { return m_contentHeight > m_bounds.h; }
    float clampOffset(float offset) const;
    void sendSelectByName(int32_t value, const char* name);

    char m_unitNames[kMaxUnits][32] = {};
    uint32_t m_shownUnits = 0xFFFFFFFFu;
    bool m_movable = false;
    bool m_allowSwapping = true;
    bool m_hideOnInit = false;
    bool m_noScrollBar = false;
    float m_contentHeight = 0.0f;
    float m_scrollOffset = 0.0f;
    float m_easing = 0.75f;
    vec2 m_lastMouse = {0, 0};
    int32_t m_mode = kModeAutoScroll;
    char m_selectedUnit[32] = {};
};
