// ZT_View_WireOut ("Wire Out"): a source socket of the patch wires. It
// stands for one value of a source-selection parameter by its name alone,
// "Wire@" followed by the value's text; a destination socket (ZT_View_WireIn)
// finds it by building that name from its current value.
//
// A drag out of it draws a new cable; released on a destination socket the
// cable plugs it ("WireUp!" with this socket's name, then "WireColor"). A
// Control-drag moves every cable plugged into it onto another source socket
// (or unplugs them all when released elsewhere).
//
// Colour slots "Ring", "Inner", "Wire"; graphic "WirePlug"; no ports.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Wires/ZT_WirePainting.h"

#include <cstdint>

class ZT_View_WireOut : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Wire Out";
    static constexpr const char* kNameFormat = "Wire@%s";
    static constexpr int32_t kNamePrefixLength = 5;  // "Wire@"

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_WireOut(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_WireOut() override;

    virtual void setWireColour(ZT_Colour* colour) { setColour(colour, 2); }
    virtual ZT_Colour* getWireColour() const { return getColour(2); }
    // Recomputes the cable (with `recompute`) and redraws its area.
    virtual void updateWireGeometry(bool recompute);

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {}
    const char* getTypeName() const override { return kTypeName; }
    void reassignPorts(int32_t moduleIndex, bool withSiblings) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {}
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    // The pointer on the socket lights every cable plugged into it.
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) override;
    ZT_Rect getTopLayerBounds() override;

    // The face of both socket kinds: the "WirePlug" graphic, the bounds
    // filled with colour slot 0 and outlined with slot 1, and slot
    // `lastSlot` set as the current colour.
    static void drawSocketFace(const ZT_ViewControl& socket, ZT_Context* context, int32_t lastSlot);

    // --- State (the wires and tests) ---
    const vec2* wirePoints() const { return m_points; }
    int32_t wirePointCount() const { return m_count; }
    int32_t colourIndex() const { return m_colourIndex; }
    bool moveAllMode() const { return m_moveAllMode; }

private:
    // The straight line of a move-all drag, grown by 8, redrawn.
    void redrawStraightLine();

    vec2 m_startPoint = {0, 0};
    vec2 m_endPoint = {0, 0};
    vec2 m_points[ZT_Wires::kWireOutPoints] = {};
    int32_t m_count = 0;
    bool m_moveAllMode = false;
    int32_t m_colourIndex = 0;
};
