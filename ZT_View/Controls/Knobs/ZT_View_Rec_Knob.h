// ZT_View_Rec_Knob ("Rec_Knob"): a plain knob that can also record a
// movement into a step sequence. An ordinary drag turns its own parameter
// (relative vertical drag, Shift fine, Option-click the default); a
// Command-press starts recording: the drag then makes a value in the
// range of the "RecParam" family, and on every frame tick the knob writes
// it into the parameter of the step after the sequencer's current one,
// found as RecParam's index plus the step times "recParamOffset". Only
// indexes inside the engine's parameter table are written.
//
// Script key: "recParamOffset", always written right after the CONTROL
// line. A knob whose skin gives it no graphic is drawn as vectors.
//
// Thread contract: main (GUI) thread (mouse events and the frame timer).
#pragma once

#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_Rec_Knob : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Rec_Knob";
    enum RecordState : int32_t { kOff = 0, kArmed = 1, kRunning = 2 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Rec_Knob(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // The recorded value into the current step's parameter, when the step
    // or the value changed since the last write.
    virtual void writeRecordedValue();

    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    float getKnobValue() const { return m_value; }
    float getRecordedValue() const { return m_recorded; }
    int32_t getStep() const { return m_step; }
    int32_t getRecordState() const { return m_recordState; }
    int32_t getParameterOffset() const { return m_parameterOffset; }
    void setParameterOffset(int32_t offset) { m_parameterOffset = offset; }
    bool isRecKnobActive() const { return m_recActive; }

private:
    struct ScriptKeys;

    float m_minimum = 0.0f, m_maximum = 100.0f, m_default = 50.0f, m_value = 50.0f;
    ZT_NameMenuPort m_menu;
    float m_startValue = 0.0f;
    vec2 m_press = {0, 0};
    float m_sensitivity = 1.0f;
    int32_t m_fine = 0;
    bool m_recActive = true;
    float m_recorded = 0.0f;
    int32_t m_parameterOffset = 0;
    int32_t m_step = 0;
    int32_t m_recordState = kOff;
    float m_lastWrittenValue = 1000.0f;
    int32_t m_lastWrittenStep = -1;
};
