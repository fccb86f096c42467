#include "ZT_View/Controls/Knobs/ZT_View_RadiusDial.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Knobs/ZT_KnobFamily.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

const int32_t kRadiusValueTypes[] = {k_float, k_xyAxis};
const int32_t kRadiusMeterTypes[] = {k_meter};
const ZT_PortDescriptor kDialPorts[] = {{0, "RadiusDial Angle", 2, kRadiusValueTypes},
                                        {1, "RadiusDial Radius", 2, kRadiusValueTypes},
                                        {2, "RadiusDial AngleMeter", 1, kRadiusMeterTypes},
                                        {3, "RadiusDial RadiusMeter", 1, kRadiusMeterTypes}};
const char kDialGraphics[][32] = {"RadiusDialBackground", "RadiusDialBall", "RadiusDialMeter"};

// The vector ball is a quarter of the dial wide, the meter an eighth.
constexpr float kVectorBall = 0.25f, kVectorMeter = 0.125f;

float radiusValueOf(const void* value) {
    float v = 0.0f;
    if (value != nullptr) std::memcpy(&v, value, sizeof v);
    return v;
}

}  // namespace

ZT_ViewControl* ZT_View_RadiusDial::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* dial = new ZT_View_RadiusDial(viewMan, bounds);
    dial->setFactory(&ZT_View_RadiusDial::create);
    return dial;
}

ZT_View_RadiusDial::ZT_View_RadiusDial(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 4, kDialPorts, 0, nullptr, 0, nullptr, 3, kDialGraphics, true);
}

void ZT_View_RadiusDial::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_angleMinimum = parameter->minValue;
        m_angleMaximum = parameter->maxValue;
        m_angleDefault = parameter->defaultValue;
        const float r = m_angleMaximum - m_angleMinimum;
        m_sensitivity = r > 320.0f   ? 4.0f
                        : r > 190.0f ? 3.0f
                        : r > 130.0f ? 2.0f
                                     : ZT_KnobFamily::smallRangeSensitivity(r);
    } else if (n == 1 && parameter != nullptr) {
        m_radiusMinimum = parameter->minValue;
        m_radiusMaximum = parameter->maxValue;
        m_radiusDefault = parameter->defaultValue;
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_RadiusDial::setParameterValue(int32_t n, void* value) {
    if (value != nullptr) {
        const float v = radiusValueOf(value);
        switch (n) {
            case 0:
                m_angle = v;
                break;
            case 1:
                m_radius = v;
                break;
            case 2:
                m_meterAngle = v;
                break;
            case 3:
                m_meterRadius = v;
                break;
            default:
                break;
        }
    }
    ZT_ViewControl::setParameterValue(n, value);
}

// --- Geometry ---

bool ZT_View_RadiusDial::vectorLook() const {
    return getGraphic(0) == nullptr && getGraphic(1) == nullptr && getGraphic(2) == nullptr;
}

vec2 ZT_View_RadiusDial::ballSize() const {
    if (ZT_Graphic* ball = getGraphic(1)) return {ball->getWidth(), ball->getHeight()};
    if (vectorLook()) return {m_bounds.w * kVectorBall, m_bounds.w * kVectorBall};
    return {0, 0};
}

vec2 ZT_View_RadiusDial::meterSize() const {
    if (ZT_Graphic* meter = getGraphic(2)) return {meter->getWidth(), meter->getHeight()};
    return {m_bounds.w * kVectorMeter, m_bounds.w * kVectorMeter};
}

ZT_Rect ZT_View_RadiusDial::polarRect(float angle, float radius, const vec2& size) const {
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    const float a = (m_angleMaximum != 0.0f ? angle / m_angleMaximum : 0.0f) * kTurn -
                    std::numbers::pi_v<float> / 4.0f;
    const float r =
        (m_bounds.w - size.x) * 0.5f * (m_radiusMaximum != 0.0f ? radius / m_radiusMaximum : 0.0f);
    return {m_bounds.x + (m_bounds.w - size.x) / 2.0f + std::sin(a) * r,
            m_bounds.y + (m_bounds.h - size.y) / 2.0f - std::cos(a) * r, size.x, size.y};
}

ZT_Rect ZT_View_RadiusDial::ballRect() const {
    return polarRect(m_angle, m_radius, ballSize());
}

float ZT_View_RadiusDial::wrapAngle(float angle) const {
    if (!(m_angleMaximum > 0.0f)) return angle;
    angle = std::fmod(angle, m_angleMaximum);
    return angle < 0.0f ? angle + m_angleMaximum : angle;
}

// --- Mouse ---

bool ZT_View_RadiusDial::mouseDown(const vec2& point, uint32_t modifiers) {
    m_press = point;
    if ((modifiers & ZT_Modifier::Control) != 0)
        return ZT_ParameterMenu::showParameters(*this, point, true);
    const vec2 size = ballSize();
    if (size.x > 0.0f) {
        const ZT_Rect r = ballRect();
        if (point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h) {
            float radius = m_radius;
            sendParameterValue(1, &radius);
            m_ballCentre = {r.x + r.w / 2.0f, r.y + r.h / 2.0f};
            m_ballDrag = true;
            return true;
        }
    }
    m_ballDrag = false;
    m_startAngle = m_angle;
    float angle = m_angle;
    sendParameterValue(0, &angle);
    return true;
}

void ZT_View_RadiusDial::mouseDrag(const vec2& point, uint32_t modifiers) {
    const vec2 size = ballSize();
    if (m_ballDrag && size.x > 0.0f) {
        m_ballCentre.x += point.x - m_press.x;
        m_ballCentre.y += point.y - m_press.y;
        m_press = point;
        const vec2 d = {m_bounds.x + m_bounds.w / 2.0f - m_ballCentre.x,
                        m_bounds.y + m_bounds.h / 2.0f - m_ballCentre.y};
        const float reach = (m_bounds.w - size.x) * 0.5f;
        float radius = reach > 0.0f ? std::hypot(d.x, d.y) / reach * m_radiusMaximum : 0.0f;
        radius = std::min(radius, m_radiusMaximum);
        float angle = wrapAngle(
            (0.125f - std::atan2(d.x, d.y) / (2.0f * std::numbers::pi_v<float>)) * m_angleMaximum);
        changeParameterValue(0, &angle);
        changeParameterValue(1, &radius);
        return;
    }
    float angle = wrapAngle(m_startAngle + (m_press.y - point.y) * 0.5f * m_sensitivity);
    if (angle != m_angle) changeParameterValue(0, &angle);
}

void ZT_View_RadiusDial::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
}

void ZT_View_RadiusDial::timer() {
    if (m_ports[2].parameter != nullptr) {
        float v = radiusValueOf(getParameterValue(2));
        if (std::fabs(v - m_meterAngle) > 0.01f) setParameterValue(2, &v);
    }
    if (m_ports[3].parameter != nullptr) {
        float v = radiusValueOf(getParameterValue(3));
        if (std::fabs(v - m_meterRadius) > 1.0f) setParameterValue(3, &v);
    }
}

// --- Drawing ---

void ZT_View_RadiusDial::draw(ZT_Context* context) {
    if (vectorLook()) {
        const ZT_KnobFamily::Look look = ZT_KnobFamily::lookOf(m_viewMan);
        vec2 c = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
        const float ring = std::min(m_bounds.w, m_bounds.h) * 0.5f - 1.0f;
        if (look.body != nullptr) {
            context->setColour(look.body);
            context->fillCircle(&c, ring);
        }
        if (look.track != nullptr) {
            context->setColour(look.track);
            context->strokeCircle(&c, ring, 1.5f);
        }
        const ZT_Rect m = polarRect(m_meterAngle, m_meterRadius, meterSize());
        vec2 mc = {m.x + m.w / 2.0f, m.y + m.h / 2.0f};
        if (look.pointer != nullptr) {
            context->setColour(look.pointer);
            context->fillCircle(&mc, m.w / 2.0f);
        }
        const ZT_Rect b = ballRect();
        vec2 bc = {b.x + b.w / 2.0f, b.y + b.h / 2.0f};
        if (look.value != nullptr) {
            context->setColour(look.value);
            context->fillCircle(&bc, b.w / 2.0f);
        }
        return;
    }
    if (ZT_Graphic* background = getGraphic(0)) background->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Graphic* meter = getGraphic(2)) {
        ZT_Rect r = polarRect(m_meterAngle, m_meterRadius, meterSize());
        meter->paintSimple(context, &r, 1.0f);
    }
    if (ZT_Graphic* ball = getGraphic(1)) {
        ZT_Rect r = ballRect();
        ball->paintSimple(context, &r, 1.0f);
    }
}
