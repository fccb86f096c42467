// ZT_View_Keyboard ("Keyboard"): the simple on-screen keyboard, a fixed
// strip of 61 keys (MIDI notes 36 to 96) drawn with lines over a
// background graphic. A press plays the key under the point (InternalKey,
// then InternalVel from the press height: 128 along the top edge, 1 at
// the bottom); a press on a key the engine reports held releases it. The
// engine's held keys show as pressed-key images, the last played note
// (KeyMeter) as a thick bottom edge; without a bound KeyMeter no key is
// marked.
//
// Ports and slots: ZT_KeyboardKeys (the first five ports, the colours
// "Background", "Border", "Value", sixteen graphics). No script
// properties of its own.
//
// A control too narrow to hold an octave (width 0 after a resize, or not a
// number) hits no key: the octave walk of a press would never end.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Keyboard/ZT_KeyboardKeys.h"

#include <cstdint>

class ZT_View_Keyboard : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Keyboard";
    static constexpr int32_t kKeys = 61;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Keyboard(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // The note and velocity of a press at (x, y) relative to the control's
    // top left; false when no key is there.
    bool keyAtPoint(float x, float y, int32_t& note, int32_t& velocity) const;

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    void* getParameterValue(int32_t n) override { return &m_keys.internalKey; }
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void boundsChanged() override { updateGeometry(); }

    // --- State (tests) ---
    const ZT_KeyboardKeys::KeyState& keys() const { return m_keys; }
    float whiteKeyWidth() const { return m_white; }
    float blackKeyHeight() const { return m_blackHeight; }

private:
    void updateGeometry();

    ZT_KeyboardKeys::KeyState m_keys;
    int32_t m_whiteKeys = 0, m_blackKeys = 0;
    float m_white = 0.0f, m_octave = 0.0f, m_black = 0.0f, m_blackHeight = 0.0f;
    // The eleven pitch-class boundaries within an octave (C|C# .. A#|B).
    float m_boundary[11] = {};
};
