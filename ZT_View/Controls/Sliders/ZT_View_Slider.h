// ZT_View_Slider ("Slider"): the linear slider of one parameter, vertical
// or horizontal. A stepped (integer) slider cuts its travel into one zone
// per value and jumps to the zone under the pointer; a continuous one
// drags relatively (the value per pixel chosen from the range and the
// travel: 1, 2, 2.5 or 5 times a power of ten), absolutely in hundredths
// when the slider is more than 100 pixels per unit, or jumps to a click
// beside the handle of a wide-range horizontal slider. Shift drags finely
// (0.01 a pixel), Option-click and double click reset to the default,
// "wantRTZ" returns to the default on release, and the "Iterative Mode"
// preference makes clicks step an integer slider. Besides the value it can
// show a display-only "Feedback" value, snap to the named positions of a
// "Snapping" block when Command is held, show and drag the modulation
// depth of a matrix slot (ZT_View_ModClient: a vertical beam from the
// handle), and switch the layers of up to eight client panes
// (LayerSelectionExtension).
//
// The "Snapping" block: sixteen records of 24 bytes (a float position 0..1
// and a name of at most 19 characters), then a 64-bit count at byte 384. A
// block whose count exceeds 16 is refused whole (logged; nothing snaps):
// its records cannot all be real.
//
// A parameter whose minimum equals its maximum is shown at the minimum:
// every division by the range takes 1 instead.
//
// Script keys: the eleven descriptors; right after the CONTROL line
// "direction" (always) and "order" (upside down only); after the other
// lines the layer selection's "clientpane" lines.
//
// Thread contract: main (GUI) thread. The feedback port is polled on the
// editor's timer through the view interface, never from the audio thread.
#pragma once

#include "ZT_View/Controls/Containers/LayerSelectionExtension.h"
#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModClient.h"

#include <cstdint>

class ZT_View_Slider : public ZT_View_ModClient {
public:
    static constexpr const char* kTypeName = "Slider";
    static constexpr int32_t kMaxSnaps = 16;
    static constexpr int32_t kSnapBlockSize = 392;

    struct Snap {
        float position = 0.0f;
        char name[20] = {};
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Slider(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Slider() override;

    const char* getTypeName() const override { return kTypeName; }

    // --- Own operations ---
    virtual float pointToValue(const vec2& point);
    // (value - minimum) / range, or 1 minus that upside down.
    virtual float getNormalizedPosition();
    // The value change per pixel of a relative drag.
    virtual float getValuePerPixel();
    virtual void layoutHandle();
    virtual bool isPointInHandle(const vec2& point);

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void* getParameterValue(int32_t n) override { return &m_value; }
    void setParameterValue(int32_t n, void* value) override;
    void changeParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputControl(FILE* file) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }
    void notifyPreferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override;
    void MC_drawModulation(ZT_Context* context, int32_t reserved, ZT_Colour* colour,
                           ZT_Colour* highlight, float depth) override;

    // A new range and default from an editor tool (the composite view's
    // adjustment sliders); the value is kept within the range.
    void setRange(float minimum, float maximum, float defaultValue);

    // --- State ---
    float shownValue() const { return m_value; }  // a port's value: getValue(n)
    float getMinimum() const { return m_minimum; }
    float getMaximum() const { return m_maximum; }
    bool isVertical() const { return m_vertical; }
    bool isUpsideDown() const { return m_upsideDown; }
    bool isStepped() const { return m_stepped; }
    int32_t getIterativeMode() const { return m_iterativeMode; }
    const ZT_Rect& getHandleRect() const { return m_handleRect; }
    int32_t getSnapCount() const { return m_snapCount; }
    const Snap& getSnap(int32_t i) const { return m_snaps[i]; }
    LayerSelectionExtension& layerSelection() { return m_layers; }
    const ZT_ValueNameTable& valueNames() const { return m_valueNames; }

private:
    struct ScriptKeys;

    float range() const;
    bool iterativeStep() const;
    // Reads the "Snapping" block of port 2 into the snap list.
    void readSnaps();
    float snapped(float v) const;
    void setAndChange(float v);
    void writeInfo(float v);
    float travelStart() const;
    float travelLength() const;
    float handleExtent() const;
    float dragDistance(const vec2& point) const;
    float absoluteValue(const vec2& point) const;

    float m_minimum = 0.0f, m_maximum = 1.0f, m_default = 0.0f;
    float m_value = 0.0f;
    float m_feedback = 0.0f;
    float m_pressValue = 0.0f;
    vec2 m_pressPoint = {0, 0};
    bool m_feedbackIsValue = false;
    bool m_wantRTZ = false;
    bool m_vertical = true;
    bool m_upsideDown = false;
    bool m_fineDrag = false;
    bool m_enableRelative = true;
    bool m_relativeDrag = false;
    bool m_stepped = false;
    bool m_jump = false;
    int32_t m_iterativeMode = 0;
    float m_handleLength = 0.0f;
    ZT_Rect m_handleRect = {0, 0, 0, 0};
    float m_insetLeft = 0.0f, m_insetTop = 0.0f, m_insetRight = 0.0f, m_insetBottom = 0.0f;
    ZT_ValueNameTable m_valueNames;
    LayerSelectionExtension m_layers;
    Snap m_snaps[kMaxSnaps];
    int32_t m_snapCount = 0;
    bool m_snappingActive = false;
};
