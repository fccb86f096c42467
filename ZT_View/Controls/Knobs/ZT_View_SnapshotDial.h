// ZT_View_SnapshotDial ("SnapshotDial"): the round control of a snapshot
// sequencer. Its ring shows N steps (port 0's maximum) around a circle,
// step 0 straight up and the others clockwise, and a pointer that turns
// endlessly through them (336 pixels of vertical drag a turn). It keeps a
// list of at most 64 snapshot parameters, each a family of parameters
// with equally spaced indexes (the member for step 0, the base, and the
// member for step 1, the alias). Selecting a step on the ring, or turning
// the pointer near it with auto-select on, moves every control bound to
// such a family to that step's member (message 68). The ring's context
// menu copies a step's values into a scrapbook, pastes them into another
// step, and fills the steps between two steps by linear interpolation.
// Port 1 is a display-only position polled every frame tick.
//
// Script keys: "s_parameter" and "s_offset" with the entry as id and the
// parameter as "module:parameter", written right after the CONTROL line;
// an id outside 0..63 is refused. A dial whose skin gives it no graphic
// at all is drawn as vectors.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_SnapshotDial : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "SnapshotDial";
    static constexpr int32_t kMaxEntries = 64;
    static constexpr float kTurnPixels = 336.0f;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_SnapshotDial(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // The member of entry `entry` for step `step`: base + (alias - base) x
    // step; 0 when the entry has no base.
    virtual int32_t getStepParameter(int32_t entry, int32_t step);

    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    // The dial's own value and meter.
    void* getParameterValue(int32_t n) override;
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
    bool hasRoundFocusFrame() const override { return true; }
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }

    // --- The snapshot list ---
    // Appends {parameter, -1}; false (logged) when the list is full.
    bool addEntry(int32_t parameter);
    // The last entry takes the removed one's place.
    void removeEntry(int32_t entry);
    void setAlias(int32_t entry, int32_t alias);
    int32_t getNumEntries() const { return m_count; }
    int32_t getBase(int32_t entry) const;
    int32_t getAlias(int32_t entry) const;
    // Step selection, as a ring click does it.
    void selectStep(int32_t step);
    int32_t getSelectedStep() const { return m_selected; }
    float getDialValue() const { return m_value; }
    float getMeter() const { return m_meter; }
    float getStepCount() const { return m_steps; }
    bool isAutoSelect() const { return m_autoSelect; }
    bool isScrapbookFilled() const { return m_scrapbookFilled; }
    float getScrapbook(int32_t entry) const;
    // Whether `point` lies on the ring, and the step under it.
    bool onRing(const vec2& point) const;
    int32_t stepAt(const vec2& point) const;

private:
    struct Entry {
        int32_t base = -1;
        int32_t alias = -1;
    };
    int32_t stepCount();
    void turnBy(float pixels);
    void copyStep();
    void pasteStep();
    void interpolate(bool counterClockwise);
    // The parameter record of a member that copy, paste and interpolation
    // may touch (exists, not complex), or null.
    ZT_parameter* memberRecord(int32_t index);
    // Entry i's id from a script line, or -1 (refused, logged).
    int32_t scriptEntry(const char* key, int32_t id) const;
    int32_t parameterFromText(const char* value) const;

    float m_steps = 8.0f;
    float m_value = 0.0f;
    float m_meter = 0.0f;
    int32_t m_selected = 0;
    int32_t m_clickedStep = 0;
    int32_t m_otherStep = 0;
    bool m_autoSelect = true;
    Entry m_entries[kMaxEntries];
    int32_t m_count = 0;
    float m_scrapbook[kMaxEntries] = {};
    bool m_scrapbookFilled = false;
    float m_lastPointerY = 0.0f;
};
