// ZT_View_MetaXY ("MetaXY"): a small pad that moves up to eight
// parameters with one gesture, four on the horizontal axis ("MetaX
// Value1".."4") and four on the vertical ("MetaY Value1".."4"),
// continuous or meta parameters. A drag adds the pointer's offset from
// the press point, times the axis step (from the range of the parameter
// bound last on the axis) and sensitivity, to the values the parameters
// had at the press (in the ports' linear scale). Command at the press (in
// display mode 0) moves the odd pairs the other way; Shift is fine. The
// wheel moves only the Y parameters. The pad shows, by display mode,
// nothing (0), a pan-width band (1), grab feedback (2), or only its
// graphics (3).
//
// In the GUI editor, "Selection 2 X" / "Selection 2 Y" bind the X or Y
// ports to the first parameters of up to four selected controls: the pad
// broadcasts message 34 while the process-wide assignment mode says
// which axis listens (main-thread state, checked in debug builds).
//
// Script keys: the six properties; the control line also carries six
// PROPERTY lines ("displayMode", then "displayLineWidth",
// "displayPaddingHigh", "displayPaddingSides", "controlSensitivityX",
// "controlSensitivityY") when the display mode is not 0.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_MetaXY : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "MetaXY";
    static constexpr int32_t kMessageAssign = 87;
    enum Mode : int32_t { kNoDisplay = 0, kPanWidth = 1, kGrabFeedback = 2, kGraphicsOnly = 3 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MetaXY(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // 0, or 1 / 2 while X / Y ports are being assigned from the selection.
    static int32_t& metaXYAssignMode();
    // The axis step of a parameter range d (X or Y rows of the table).
    static float stepForRange(float d, bool yAxis);

    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // Binds the X (yAxis false) or Y ports from the selected controls.
    void assignFromSelection(bool yAxis);

    // --- State (tests) ---
    float stepX() const { return m_stepX; }
    float stepY() const { return m_stepY; }
    float sensitivityX() const { return m_sensitivityX; }
    float sensitivityY() const { return m_sensitivityY; }
    int32_t displayMode() const { return m_displayMode; }
    bool isGrabbing() const { return m_grabbing; }
    bool isInverted() const { return m_inverted; }
    float fade() const { return m_fade; }

private:
    // The port's parameter value in the linear scale, or false.
    bool linearValue(int32_t port, float& v);
    void sendLinear(int32_t port, float v);
    void refreshValues();
    // Shows `v` of `port` in the info line, formatted by `axisPort`'s object.
    void announceValue(int32_t port, int32_t axisPort, float v);

    float m_value[8] = {};
    float m_minimum[8] = {-100, -100, -100, -100, -100, -100, -100, -100};
    float m_maximum[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    float m_stepX = 1.0f, m_stepY = 1.0f;
    float m_sensitivityX = 1.0f, m_sensitivityY = 1.0f;
    vec2 m_start = {0, 0}, m_current = {0, 0};
    bool m_fine = false, m_inverted = false, m_grabbing = false;
    float m_fade = 0.0f;
    int32_t m_displayMode = 0;
    float m_lineWidth = 1.5f;
    float m_paddingSides = 0.0f, m_paddingHigh = 0.0f;
};
