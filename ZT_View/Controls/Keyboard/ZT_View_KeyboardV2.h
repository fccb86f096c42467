// ZT_View_KeyboardV2 ("KeyboardV2"): the graphic on-screen keyboard. Its
// look and key geometry come from the skin's key images ("key_wp" measures
// a white key and sets the scale to the control's height, "key_csp" a
// black key, "KeyboardBackground" the number of keys). It plays by click
// and by dragging across keys (a glissando), sends a note-off on release
// in controlMode 1, fades held keys by velocity, and with the
// "QuantizeBits" port bound draws twelve quantize buttons that edit a
// 12-bit scale mask; Control-click on a button offers fifteen named
// scales rooted at its pitch class.
//
// Without "key_wp" or "KeyboardBackground" the geometry is that of a
// 61-key strip across the control (the images, when they come, replace
// it). The number of keys is kept within MIDI's 128 notes, and a key
// width of 0 hits no key.
//
// Script properties: "cs_pos_norm" .. "as_pos_norm" and
// "velocityEffectOnAlpha" (descriptors), "controlMode" and
// "RelHeightSeparation" (the control's own lines).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Keyboard/ZT_KeyboardKeys.h"

#include <cstdint>
#include <cstdio>

class ZT_View_KeyboardV2 : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "KeyboardV2";
    static constexpr int32_t kScales = 15;
    struct Scale {
        char name[32];
        char pattern[32];
    };
    static const Scale kScaleTable[kScales];
    // The mask of scale `index` rooted at pitch class `root` (logged).
    static int32_t scaleMask(int32_t index, int32_t root);

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_KeyboardV2(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    void updateKeyGeometry();
    // The note under (x, y), relative to the control's top left; false
    // when no key is there.
    bool keyAtPoint(float x, float y, int32_t& note) const;
    int32_t velocityAtPoint(int32_t note, float y) const;

    // --- Overrides ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void* getParameterValue(int32_t n) override { return &m_keys.internalKey; }
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void drawLockMark(ZT_Context* context, const ZT_Rect* rect) override;
    void boundsChanged() override { updateKeyGeometry(); }
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State (tests) ---
    const ZT_KeyboardKeys::KeyState& keys() const { return m_keys; }
    int32_t quantizeMask() const { return m_mask; }
    int32_t controlMode() const { return m_controlMode; }
    int32_t keyCount() const { return m_keyCount; }
    float whiteKeyWidth() const { return m_white; }
    float blackKeyWidth() const { return m_black; }
    float blackKeyHeight() const { return m_blackHeight; }
    const ZT_Rect& button(int32_t pitchClass) const { return m_buttons[pitchClass]; }
    float velocityAlpha(int32_t note) const { return m_velocityAlpha[note & 127]; }

private:
    struct ScriptKeys;
    void sendMask(int32_t mask);
    void showScaleMenu(const vec2& point);
    // A drag step's glissando to the key under the point.
    void glide(const vec2& point);

    ZT_KeyboardKeys::KeyState m_keys;
    float m_velocityAlpha[128] = {};
    float m_pos[5] = {0.13f, 0.30f, 0.55f, 0.71f, 0.87f};
    float m_velocityEffect = 0.0f;
    int32_t m_controlMode = 1;
    float m_relHeight = 0.0f;
    int32_t m_mask = 0xFF5;
    bool m_quantizeConnected = false;
    ZT_Rect m_buttons[12] = {};
    int32_t m_button = -1;
    float m_scale = 1.0f;
    int32_t m_whiteKeys = 36, m_keyCount = 61;
    float m_white = 0.0f, m_black = 0.0f, m_octave = 0.0f, m_blackHeight = 0.0f;
    float m_edge[12] = {};
};
