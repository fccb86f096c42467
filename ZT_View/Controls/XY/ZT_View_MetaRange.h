// ZT_View_MetaRange ("MetaRange"): edits how one meta axis of the core
// module ("X_1".."Y_4") drives one target: its ports bind a triple of
// "PCore" parameters, "ML"mt (the offset at +100, port "Upper"), "MR"mt
// (at -100, "Lower") and "MT"mt (the target's index, "Param"). It shows
// the target's value under its centre on a sliding scale graphic
// ("MetaUniPolar" or "MetaBiPolar"), the offsets as triangles on the top
// and bottom edges, and the meta value as a line from the centre.
//
// Input: a press near a handle (within 10 points; ties go to Lower) drags
// that offset, elsewhere on the scale it drags the target itself (right
// lowers it); Shift drags in steps of 0.01 per point. A double click
// steps every meta range editor's shared preset counter: both offsets to
// their defaults, the full range down, the full range up. In GUI-edit
// mode a double click asks for a number mt (11..88) and binds the triple.
//
// The offsets' ranges follow the target (-span..span) in the editor only:
// the engine's parameter records are never written; values reach the
// engine through the view interface alone.
//
// Process-wide main-thread state (checked in debug builds): the preset
// step counter and the binding text buffer.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_MetaRange : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "MetaRange";
    enum Part : int32_t { kNone = -1, kUpper = 0, kLower = 1, kScale = 2 };
    struct Range {
        float minimum = -100, maximum = 100, defaultValue = 0, value = 0;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MetaRange(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // The preset step (0, 1, 2) all meta range editors share.
    static int32_t& presetStep();

    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    bool takesEditModeDoubleClick() const override { return true; }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseOver(const vec2& previous, const vec2& point) override;
    void mouseExit() override { m_hover = kNone; }
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) override;

    // --- State (tests) ---
    const Range& upper() const { return m_upper; }
    const Range& lower() const { return m_lower; }
    const ZT_parameter* target() const { return m_target; }
    const ZT_parameter* metaSource() const { return m_metaSource; }
    bool isBipolar() const { return m_bipolar; }
    int32_t dragMode() const { return m_dragMode; }
    int32_t hover() const { return m_hover; }
    float trackX(const Range& range) const;
    // The scale graphic's rectangle (false without a target or graphic).
    bool scaleRect(ZT_Rect& rect);

private:
    // The part a press at `p` takes: handles first (ties to Lower), then
    // the scale.
    int32_t partAt(const vec2& p);
    void sendTarget(float v);
    void send(int32_t port, float v);
    float currentValue(const ZT_parameter* p, float fallback);

    Range m_upper, m_lower;
    ZT_parameter* m_target = nullptr;
    float m_targetValue = 0.0f;
    bool m_bipolar = false;
    ZT_parameter* m_metaSource = nullptr;
    float m_metaValue = 0.0f;
    int32_t m_dragMode = kNone;
    bool m_fine = false;
    float m_startValue = 0.0f, m_dragMinimum = 0.0f, m_dragMaximum = 0.0f, m_baseValue = 0.0f;
    vec2 m_pressAt = {0, 0}, m_pointer = {0, 0};
    int32_t m_hover = kNone;
};
