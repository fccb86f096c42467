// ZT_View_Meter ("Meter"): shows values the engine produces: a level or
// position as a bar, a frame of a multi-frame graphic or a handle; one
// lamp of a running light (a row of meters lit one after another as a
// value moves, each lamp owning the window [runningStep, runningStep +
// runningRange)); up to eight markers of a "MultiMeter" record; or the two
// rows of eight 4-bit levels of a "SurroundVU" record. It ignores the
// mouse, and can make the controls of a whole module refresh whenever its
// value moves ("ModuleUpdate").
//
// Polling: the meter reads its ports on the editor's timer through the
// view interface, never from the audio thread, and holds no lock. The
// records of ports 1 and 2 are read again only every 0.17 s while they
// stay unchanged (every fifth tick at 30 frames a second, kept in time:
// ZT_TickPeriod.h); a redraw is asked for only when what is shown
// changes (a lamp goes on or off, the graphic's frame changes, the value
// moves by more than 0.01).
//
// A port-0 parameter whose minimum equals its maximum is shown at its
// minimum (the range counts as 1).
//
// Script keys, right after the CONTROL line: "direction" (always),
// "ModuleUpdate", "Dimming" and "RunningLight" ('Yes', when set), and for a
// running light "runningStep" and "runningRange".
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_TickPeriod.h"

#include <chrono>
#include <cstdint>

class ZT_View_Meter : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Meter";
    // How often unchanged records are read again.
    static constexpr std::chrono::milliseconds kRecordBackOff{166};

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Meter(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void* getParameterValue(int32_t n) override { return &m_value; }
    void setParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override { return false; }
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    float shownValue() const { return m_value; }  // a port's value: getValue(n)
    bool isRunningLight() const { return m_runningLight; }
    float getRunningStep() const { return m_runningStep; }
    float getRunningRange() const { return m_runningRange; }

private:
    struct ScriptKeys;

    float range() const;
    bool inWindow(float v) const {
        return v >= m_runningStep && v < m_runningStep + m_runningRange;
    }
    // Reads the record of port `n` (1 or 2) when this tick reads records;
    // false when port 1 has no record (the tick ends).
    bool pollRecord(int32_t n, bool read);
    void refreshModule();

    float m_minimum = 0.0f, m_maximum = 1.0f, m_default = 0.0f;
    float m_value = 0.0f;
    uint8_t m_record[8] = {};
    int32_t m_divisor = 0;
    bool m_recordsUnchanged = false;  // the last read found them as before
    ZT_TickPeriod m_recordBackOff{kRecordBackOff};
    bool m_vertical = false;
    bool m_moduleUpdate = false;
    bool m_dimming = false;
    bool m_runningLight = false;
    float m_runningStep = 0.0f;
    float m_runningRange = 1.0f;
};
