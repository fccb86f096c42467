// ZT_View_KnobInt ("Rotary Switch"): the stepped rotary switch of an
// integer or enumerated parameter. Each position is one value: a vertical
// drag steps through the values (one per "stepSize" pixels, or the whole
// range over "stepSize" pixels with "constSteps" 0), one wheel event
// moves exactly one value, a double click and Option-click give the
// default, and a Control-click opens a menu of the value names (for at
// most 40 values; an entry named "#hidden" is left out). Its graphics show
// the value as a frame between "angleValue1" and "angleValueN" percent; a
// switch whose skin gives it no graphic at all is drawn as vectors.
//
// Script keys: the six descriptors, and "constSteps", "stepSize",
// "angleValue1" and "angleValueN" always, right after the CONTROL line.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_KnobInt : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Rotary Switch";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_KnobInt(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // The value items of the context menu; the index of the checked one.
    virtual int32_t addValueMenuItems();

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    // Sends the value (rounded for integers), shows it and writes the
    // info line with the value's name.
    void changeParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    // Kind 1 asked without a source: port 1's parameter.
    ZT_parameter* getModulationTarget(int32_t kind, const char* sourceName,
                                      const int32_t* sourceIndex) override;
    void draw(ZT_Context* context) override;
    bool hasRoundFocusFrame() const override { return true; }
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }

    int32_t getIntValue() const { return m_value; }
    // The frame position of the current value.
    float framePosition() const;

private:
    struct ScriptKeys;

    // Info line record 0: module, long name, the value's text.
    void showInfo();
    float pixelsPerValue() const;
    const char* nameOf(float value) const;

    int32_t m_minimum = 0, m_maximum = 100, m_default = 50;
    int32_t m_value = 0;
    ZT_ValueNameTable m_names;
    vec2 m_press = {0, 0};
    vec2 m_lastPoint = {0, 0};
    int32_t m_startValue = 0;
    int32_t m_foregroundBlend = 0, m_pointerBlend = 0;
    int32_t m_constSteps = 1;
    int32_t m_stepSize = 40;
    float m_angleValue1 = 0.0f, m_angleValueN = 100.0f;
};
