// ZT_View_Knob ("Knob"): the rotary knob of a continuous parameter. Its
// pointer sweeps 300 degrees from the lower left (minimum) over the top to
// the lower right (maximum). A vertical drag changes the value relatively
// (0.5 units per pixel at sensitivity 1, the sensitivity chosen from the
// range; fine with Shift), a press outside the inner circle of a knob with
// a radial extent sets the value from the angle and follows it, and the
// wheel, a double click and Option-click (the default), and the per-knob
// settings (custom scale, snap, quantise, modulo, mouse travel) refine it.
// A second, optional port binds an integer parameter whose value names
// label the knob (its caption child) and fill its pop-up menu; while that
// value is named "none" the knob is inactive: drawn at its default, deaf
// to the wheel, and a click opens the name menu. As a modulation client
// (ZT_View_ModClient) it draws the depth of an assignment that targets
// its parameter as an arc along the sweep.
//
// Drawing: the three graphics (background, foreground, pointer; frame
// strips pick their frame by the pointer position); a knob whose skin
// gives it no graphic at all is drawn as vectors (ZT_KnobFamily).
//
// Script keys: the 16 descriptors (the spot's four first) as PROPERTY
// lines; right after the CONTROL line "touchSelect" (only 'NO'),
// "pointerSize", "pointerRadius" and "mouseTravelInPercentageOfUISize"
// when they differ from 10, 50 and 0; older scripts' "quantize" and
// "modulo" are read.
//
// Thread contract: main (GUI) thread. The angle-following state of a drag
// is process-wide: one drag runs at a time.
#pragma once

#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModClient.h"

class ZT_View_Knob : public ZT_View_ModClient {
public:
    static constexpr const char* kTypeName = "Knob";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Knob(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Knob() override;

    const char* getTypeName() const override { return kTypeName; }

    // --- Own operations ---
    // Message 29 with the source of the matrix module port 0's parameter
    // belongs to, so that the source's assigner shows its modulations.
    virtual void showMatrixSource();
    // The value at the angle of `point` around the centre, stepped by
    // 0.25, 0.5 or 1 by the range; the position itself in the dead zone
    // below the knob.
    virtual float pointToValue(const vec2& point);

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    bool hasRoundFocusFrame() const override { return true; }
    bool acceptsKeyControl() override;
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }
    void getLearnableParameters(std::vector<ZT_parameter*>& parameters) override;
    void MC_drawModulation(ZT_Context* context, int32_t reserved, ZT_Colour* colour,
                           ZT_Colour* highlight, float depth) override;

    // --- State ---
    float getPosition() const { return m_position; }
    float getSensitivity() const { return m_sensitivity; }
    bool isKnobActive() const { return m_knobActive; }
    // The pointer position 0..1 that draw uses.
    float pointerPosition() const;
    // Settings the GUI editor and the tests set.
    void setCustomScale(float v) { m_customScale = v; }
    void setCustomSnap(float v) { m_customSnap = v; }
    void setRadialExtent(float v) { m_radialExtent = v; }
    void setQuantise(float step, bool modulo) {
        m_quantise = step;
        m_useModulo = modulo;
    }
    void setMouseTravel(int32_t percent) { m_mouseTravel = percent; }
    static bool isAngleFollowing();

protected:
    ZT_ViewControl* hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) override;

private:
    struct ScriptKeys;

    // The angle of `point` in degrees clockwise from the sweep's start,
    // after the dead-zone adjustments (above 300 in the dead zone).
    float angleOf(const vec2& point) const;
    vec2 centre() const;
    float range() const;
    // The quantise step that steps the drag: none with modulo.
    float dragStep() const;
    // Modulo with a step of 0 has no period: it counts as off.
    bool moduloOn() const { return m_useModulo && m_quantise > 0.0f; }
    bool onSnapPoint() const;
    // The name menu (inactive, or Control with port 1 bound).
    bool showNameMenu(const vec2& point);
    const char* currentName() const;
    void updateCaption();

    float m_minimum = 0.0f, m_maximum = 100.0f, m_default = 50.0f;
    float m_position = 50.0f;
    ZT_NameMenuPort m_menu;
    float m_startPosition = 0.0f;
    vec2 m_press = {0, 0};
    vec2 m_lastPoint = {0, 0};
    float m_sensitivity = 1.0f;
    float m_customScale = 0.0f;
    float m_customSnap = 0.0f;
    float m_radialExtent = 0.0f;
    float m_quantise = 0.0f;
    int32_t m_mouseTravel = 0;
    float m_pointerSize = 10.0f;
    float m_pointerRadius = 50.0f;
    int32_t m_foregroundBlend = 0, m_pointerBlend = 0;
    uint8_t m_snapHold = 0;
    bool m_useModulo = false;
    bool m_fineDrag = false;
    bool m_knobActive = true;
    bool m_touchSelect = true;
    bool m_pointerNeedsRotation = true;
    bool m_backgroundNeedsValue = false;
    float m_ringRadius = 95.0f;
    float m_ringWidth = 4.0f;
};
