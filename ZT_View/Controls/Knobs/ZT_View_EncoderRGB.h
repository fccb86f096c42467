// ZT_View_EncoderRGB ("EncoderRGB"): an endless rotary encoder with a push
// button and a coloured light, like the encoders of hardware controllers.
// The wheel turns it through 24 detents that wrap around; a click presses
// its button for 3 frame ticks, a Control-click latches it until the next
// click is released; three display-only parameters give the red, green
// and blue of its light, polled on every frame tick on the main thread
// (never from the audio thread). Drawn as a round light, or in pad mode
// as a square pad.
//
// Script key: the descriptor "Pad Mode" (written when on).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_EncoderRGB : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "EncoderRGB";
    static constexpr int32_t kDetents = 24;
    static constexpr int32_t kReleaseTicks = 3;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_EncoderRGB(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setParameterValue(int32_t n, void* value) override;
    // A double click arrives as two presses.
    bool acceptsDoubleClick() override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override {}
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    void draw(ZT_Context* context) override;

    int32_t getPosition() const { return m_position; }
    bool isPressed() const { return m_pressed; }
    bool isLatched() const { return m_latched; }
    float getRed() const { return m_red; }
    float getGreen() const { return m_green; }
    float getBlue() const { return m_blue; }

private:
    int32_t m_position = 0;
    float m_red = 0.0f, m_green = 0.0f, m_blue = 0.0f;
    int32_t m_releaseCountdown = 0;
    bool m_pressed = false;
    bool m_latched = false;
    bool m_padMode = false;
};
