#include "ZT_View/Controls/Knobs/ZT_View_EncoderRGB.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstring>

namespace {

const int32_t kIntegerTypes[] = {k_integer};
const int32_t kMeterTypes[] = {k_meter};
const ZT_PortDescriptor kEncoderPorts[] = {{0, "EncoderRGB Position", 1, kIntegerTypes},
                                           {1, "EncoderRGB R", 1, kMeterTypes},
                                           {2, "EncoderRGB G", 1, kMeterTypes},
                                           {3, "EncoderRGB B", 1, kMeterTypes},
                                           {4, "EncoderRGB Button", 1, kIntegerTypes}};
const char kEncoderGraphics[][32] = {"EncoderRGBBackground"};

float valueOf(const void* value) {
    float v = 0.0f;
    if (value != nullptr) std::memcpy(&v, value, sizeof v);
    return v;
}

}  // namespace

ZT_ViewControl* ZT_View_EncoderRGB::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* encoder = new ZT_View_EncoderRGB(viewMan, bounds);
    encoder->setFactory(&ZT_View_EncoderRGB::create);
    return encoder;
}

ZT_View_EncoderRGB::ZT_View_EncoderRGB(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 5, kEncoderPorts, 0, nullptr, 0, nullptr, 1, kEncoderGraphics, true);
}

int ZT_View_EncoderRGB::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeBoolean("Pad Mode", &m_padMode, false);
    return 1;
}

void ZT_View_EncoderRGB::setParameterValue(int32_t n, void* value) {
    if (value != nullptr) {
        const float v = valueOf(value);
        switch (n) {
            case 0:
                m_position = static_cast<int32_t>(std::floor(v + 0.5f));
                break;
            case 1:
                m_red = v;
                break;
            case 2:
                m_green = v;
                break;
            case 3:
                m_blue = v;
                break;
            default:
                break;
        }
    }
    ZT_ViewControl::setParameterValue(n, value);
}

bool ZT_View_EncoderRGB::acceptsDoubleClick() {
    ZT_STD::printv("NO");
    return false;
}

void ZT_View_EncoderRGB::mouseWheel(float delta, uint32_t modifiers) {
    const int64_t sum = static_cast<int64_t>(m_position) + static_cast<int64_t>(std::trunc(delta));
    m_position = static_cast<int32_t>(((sum % kDetents) + kDetents) % kDetents);
    ZT_STD::printv("ZT_View_EncoderRGB::mouseWheel %f", static_cast<double>(m_position));
    float v = static_cast<float>(m_position);
    changeParameterValue(0, &v);
}

bool ZT_View_EncoderRGB::mouseDown(const vec2& point, uint32_t modifiers) {
    if (m_latched) {
        m_latched = false;
        return true;  // released at mouse up
    }
    m_pressed = true;
    if ((modifiers & ZT_Modifier::Control) != 0)
        m_latched = true;
    else
        m_releaseCountdown = kReleaseTicks;
    float on = 1.0f;
    changeParameterValue(4, &on);
    // A plain press is not tracked: the timer releases it.
    return m_latched;
}

void ZT_View_EncoderRGB::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_latched) return;
    m_pressed = false;
    float off = 0.0f;
    changeParameterValue(4, &off);
}

void ZT_View_EncoderRGB::timer() {
    if (m_releaseCountdown > 0 && --m_releaseCountdown == 0) mouseUp({0, 0}, 0);
    bool changed = false;
    float* components[3] = {&m_red, &m_green, &m_blue};
    for (int32_t i = 0; i < 3; ++i) {
        if (m_ports[i + 1].parameter == nullptr) continue;
        const void* value = getParameterValue(i + 1);
        if (value == nullptr) continue;
        const float v = valueOf(value);
        if (v != *components[i]) {
            *components[i] = v;
            changed = true;
        }
    }
    if (changed) redraw();
}

void ZT_View_EncoderRGB::draw(ZT_Context* context) {
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    const ZT_Rect& b = m_bounds;
    if (m_padMode) {
        if (m_pressed) {
            context->setColourRGBA(m_red, m_green, m_blue, 1.0f);
            ZT_Rect r = b;
            context->fillRect(&r);
            return;
        }
        ZT_Rect r = {b.x + 2.0f, b.y + 2.0f, b.w - 4.0f, b.h - 4.0f};
        context->setColourRGBA(m_red, m_green, m_blue, 1.0f);
        context->strokeRect(&r, 4.0f);
        context->setColourRGBA(m_red, m_green, m_blue, 0.3f);
        context->fillRect(&r);
        ZT_Rect inner = {r.x + 2.0f, r.y + 2.0f, r.w - 4.0f, r.h - 4.0f};
        context->fillRect(&inner);
        return;
    }
    vec2 c = {b.x + b.w / 2.0f, b.y + b.h / 2.0f};
    const float radius = 0.45f * b.w;
    context->setColourRGBA(m_red, m_green, m_blue, 1.0f);
    if (m_pressed)
        context->fillCircle(&c, radius);
    else
        context->strokeCircle(&c, radius - 3.0f, 6.0f);
}
