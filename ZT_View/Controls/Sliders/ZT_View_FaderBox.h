// ZT_View_FaderBox ("FaderBox16"): sixteen narrow faders of sixteen
// parameters in one control, the view of a 16-step sequence. One drag
// across the control sets every fader the pointer passes (one per drag
// event); a seventeenth input, the running step, marks one fader in the
// "Hilite" colour. The one-pixel gap between neighbouring cells belongs to
// no fader.
//
// The step is polled on the editor's timer through the view interface.
// A fader whose parameter has equal minimum and maximum is shown at its
// minimum (the range counts as 1).
//
// Script keys: "direction" right after the CONTROL line, always.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_FaderBox : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "FaderBox16";
    static constexpr int32_t kFaders = 16;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_FaderBox(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void* getParameterValue(int32_t n) override { return &m_value[0]; }
    void setParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { mouseDrag(point, modifiers); }
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // Fader i's cell.
    ZT_Rect cell(int32_t i) const;
    // The fader whose cell holds `point` on the cell axis, or -1.
    int32_t faderAt(const vec2& point) const;
    float faderValue(int32_t i) const { return m_value[i]; }
    int32_t getHighlighted() const { return m_highlighted; }

private:
    struct ScriptKeys;
    float range(int32_t i) const;

    float m_minimum[kFaders] = {};
    float m_maximum[kFaders] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float m_default[kFaders] = {};
    float m_value[kFaders] = {};
    float m_dragValue = 0.0f;
    bool m_vertical = true;
    int32_t m_highlighted = -1;
};
