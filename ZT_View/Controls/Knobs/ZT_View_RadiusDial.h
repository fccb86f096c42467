// ZT_View_RadiusDial ("RadiusDial"): a polar control of two parameters. A
// ball sits inside the dial at the angle of port 0 (a full turn over its
// range, angle 0 at 45 degrees left of straight up, growing clockwise) and
// at the distance of port 1 from the centre (its maximum against the
// edge). Dragging the ball moves it freely and sets both; dragging
// elsewhere turns the angle endlessly (0.5 x sensitivity per pixel). A
// second image, the meter, shows two display-only parameters the same
// way, polled every frame tick on the main thread.
//
// A dial whose skin gives it no graphic at all is drawn as vectors: a
// ring, the meter as a small disc and the ball as a disc a quarter of the
// dial wide, which drags like a ball image of that size.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_RadiusDial : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "RadiusDial";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_RadiusDial(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    void draw(ZT_Context* context) override;

    // The rectangle of an image of `size` at (angle, radius), with the
    // maxima of ports 0 and 1.
    ZT_Rect polarRect(float angle, float radius, const vec2& size) const;
    // The ball's rectangle now.
    ZT_Rect ballRect() const;
    float getAngle() const { return m_angle; }
    float getRadius() const { return m_radius; }
    float getMeterAngle() const { return m_meterAngle; }
    float getMeterRadius() const { return m_meterRadius; }
    bool isBallDrag() const { return m_ballDrag; }

private:
    bool vectorLook() const;
    // The ball's image size, or the vector ball's; zero without a ball.
    vec2 ballSize() const;
    vec2 meterSize() const;
    float wrapAngle(float angle) const;

    float m_angleMinimum = 0.0f, m_angleMaximum = 100.0f, m_angleDefault = 50.0f;
    float m_radiusMinimum = 0.0f, m_radiusMaximum = 100.0f, m_radiusDefault = 50.0f;
    float m_angle = 50.0f, m_radius = 50.0f;
    float m_meterAngle = 0.0f, m_meterRadius = 0.0f;
    bool m_ballDrag = false;
    float m_startAngle = 0.0f;
    vec2 m_press = {0, 0};
    vec2 m_ballCentre = {0, 0};
    float m_sensitivity = 1.0f;
};
