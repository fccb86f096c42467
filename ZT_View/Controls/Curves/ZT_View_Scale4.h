// ZT_View_Scale4 ("Scale4"): the four-point scale editor. It edits two
// curves of four points that travel together in one 16-byte block
// (ZT_ScaleBlock): the key curve (MIDI keys 21..109 to amounts 0..127) and
// the velocity curve (velocities to amounts). One curve is shown at a time:
// the GUI-edit menu's "secondary" and the script key "scaleVal" ("YES")
// show the velocity curve. A press within 7 points of a point drags it; a
// point dragged past its neighbour swaps places with it, so a curve's
// inputs stay in ascending order. The whole block is sent after every
// drag step. While a point is hovered or dragged, the info line shows
// "Key Scale" ("C2 -> 100": note, octave, amount) or "Velocity Scale"
// ("Vel64 -> 100").
//
// Ports: "Scale" 0 (type 0x304), "Meter" 1 (a meter, passed to listeners,
// not drawn). A block that arrives is cut to 16 bytes and every byte
// masked to 7 bits; inputs that arrive out of order are drawn as they are.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/Curves/ZT_ScaleBlock.h"

#include <cstdint>
#include <cstdio>

class ZT_View_Scale4 : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Scale4";
    enum Port : int32_t { kScale = 0, kMeter, kPorts };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Scale4(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- Own operations ---
    virtual vec2 velocityPointPosition(uint32_t inputs, uint32_t outputs, int32_t n);
    virtual vec2 keyPointPosition(uint32_t inputs, uint32_t outputs, int32_t n);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setParameterValue(int32_t n, void* value) override;
    void sendParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseOver(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State (tests) ---
    const ZT_ScaleBlock& block() const { return m_block; }
    bool showsVelocity() const { return m_velocity; }
    int32_t hoverPoint() const { return m_hover; }
    int32_t draggedPoint() const { return m_dragged; }

private:
    struct ScriptKeys;
    ZT_Rect curveArea() const;
    vec2 pointPosition(int32_t n);
    // The nearest point within 7 units (squared distance 49), or -1.
    int32_t pointNear(const vec2& p);
    void showPointInfo(int32_t input, int32_t output);

    ZT_ScaleBlock m_block;
    bool m_velocity = false;
    vec2 m_last = {0, 0};
    int32_t m_dragged = -1;
    vec2 m_dragPosition = {0, 0};
    int32_t m_shownInput = 0, m_shownOutput = 0;
    int32_t m_hover = -1;
    ZT_CurveEditorLooks::DotStyle m_style;
};
