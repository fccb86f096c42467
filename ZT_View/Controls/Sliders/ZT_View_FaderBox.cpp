#include "ZT_View/Controls/Sliders/ZT_View_FaderBox.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kStepTypes[] = {k_meter, k_integer};
const int32_t kFaderTypes[] = {k_float, k_xyAxis};
#define ZT_FADER_PORT(n) \
    { n, "Value " #n, 2, kFaderTypes }
const ZT_PortDescriptor kFaderPorts[] = {{0, "Hilite Step", 2, kStepTypes},
                                         ZT_FADER_PORT(1),
                                         ZT_FADER_PORT(2),
                                         ZT_FADER_PORT(3),
                                         ZT_FADER_PORT(4),
                                         ZT_FADER_PORT(5),
                                         ZT_FADER_PORT(6),
                                         ZT_FADER_PORT(7),
                                         ZT_FADER_PORT(8),
                                         ZT_FADER_PORT(9),
                                         ZT_FADER_PORT(10),
                                         ZT_FADER_PORT(11),
                                         ZT_FADER_PORT(12),
                                         ZT_FADER_PORT(13),
                                         ZT_FADER_PORT(14),
                                         ZT_FADER_PORT(15),
                                         ZT_FADER_PORT(16)};
#undef ZT_FADER_PORT
const char kFaderColours[][32] = {"Background", "Border", "Value", "Hilite"};
const char kFaderGraphics[][32] = {"SliderBackground", "SliderValue", "SliderHandle"};

}  // namespace

struct ZT_View_FaderBox::ScriptKeys {
    using F = ZT_View_FaderBox;
    static constexpr ZT_ControlScriptKey<F> rows[] = {
        {"direction", [](F& f, const char* v) { f.m_vertical = std::strcmp(v, "vertical") == 0; },
         [](const F& f, std::string& v) {
             v = f.m_vertical ? "vertical" : "horizontal";
             return true;
         }},
    };
};

ZT_ViewControl* ZT_View_FaderBox::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* box = new ZT_View_FaderBox(viewMan, bounds);
    box->setFactory(&ZT_View_FaderBox::create);
    return box;
}

ZT_View_FaderBox::ZT_View_FaderBox(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    // Its timer only reads the engine's highlighted fader.
    setTimerFollowsEngine(true);
    declareSlots(0, kFaders + 1, kFaderPorts, 0, nullptr, 4, kFaderColours, 3, kFaderGraphics,
                 true);
}

float ZT_View_FaderBox::range(int32_t i) const {
    const float r = m_maximum[i] - m_minimum[i];
    return r != 0.0f ? r : 1.0f;
}

void ZT_View_FaderBox::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n >= 1 && n <= kFaders && parameter != nullptr) {
        m_minimum[n - 1] = parameter->minValue;
        m_maximum[n - 1] = parameter->maxValue;
        m_default[n - 1] = parameter->defaultValue;
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_FaderBox::setParameterValue(int32_t n, void* value) {
    if (n >= 1 && n <= kFaders && value != nullptr)
        std::memcpy(&m_value[n - 1], value, sizeof(float));
    ZT_ViewControl::setParameterValue(n, value);
}

// --- Cells and the drag ---

ZT_Rect ZT_View_FaderBox::cell(int32_t i) const {
    const float fi = static_cast<float>(i);
    if (m_vertical) {
        const float s = (m_bounds.w - 2.0f) / kFaders;
        return {m_bounds.x + 1.5f + fi * s, m_bounds.y + 1.0f, s - 1.0f, m_bounds.h - 2.0f};
    }
    const float s = (m_bounds.h - 2.0f) / kFaders;
    return {m_bounds.x + 1.0f, m_bounds.y + 1.5f + fi * s, m_bounds.w - 2.0f, s - 1.0f};
}

int32_t ZT_View_FaderBox::faderAt(const vec2& point) const {
    for (int32_t i = 0; i < kFaders; ++i) {
        const ZT_Rect c = cell(i);
        const float start = m_vertical ? c.x : c.y, extent = m_vertical ? c.w : c.h;
        const float p = m_vertical ? point.x : point.y;
        if (start <= p && p < start + extent) return i;
    }
    return -1;
}

bool ZT_View_FaderBox::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0) return false;
    mouseDrag(point, modifiers);
    return true;
}

void ZT_View_FaderBox::mouseDrag(const vec2& point, uint32_t modifiers) {
    const int32_t i = faderAt(point);
    if (i < 0) return;
    float t = m_vertical ? 1.0f - (point.y - (m_bounds.y + 1.0f)) / (m_bounds.h - 2.0f)
                         : (point.x - (m_bounds.x + 1.0f)) / (m_bounds.w - 2.0f);
    t = std::clamp(t, 0.0f, 1.0f);
    m_dragValue = m_minimum[i] + (m_maximum[i] - m_minimum[i]) * t;
    if (m_dragValue == m_value[i]) return;
    float v = m_dragValue;
    changeParameterValue(i + 1, &v);
}

void ZT_View_FaderBox::timer() {
    float x = 0.0f;
    if (!ZT_ControlPolling::currentValue(*this, m_ports[0].parameter, x, false)) return;
    if (!std::isfinite(x) || std::fabs(x) > 1.0e9f) return;
    const int32_t k = static_cast<int32_t>(x) % kFaders;
    if (k == m_highlighted) return;
    m_highlighted = k;
    ZT_ViewControl::setParameterValue(0, &x);
}

// --- Menus ---

bool ZT_View_FaderBox::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(
        0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), "vertical", nullptr,
        ZT_MenuItem::kCheckable | (m_vertical ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_FaderBox::menuCommand(const vec2& point, int32_t value, int32_t index,
                                   ZT_MenuItem* item) {
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        if (ZT_ControlMenus::itemArgument(item) == 1) m_vertical = !m_vertical;
        redraw();
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_FaderBox::draw(ZT_Context* context) {
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* background = getGraphic(0)) background->paintSimple(context, &bounds, 1.0f);
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    ZT_Graphic* valueGraphic = getGraphic(1);
    ZT_Graphic* handle = getGraphic(2);
    ZT_Colour* valueColour = getColour(2);
    ZT_Colour* hilite = getColour(3);
    for (int32_t i = 0; i < kFaders; ++i) {
        ZT_Rect c = cell(i);
        const float r = range(i);
        const float t = (m_value[i] - m_minimum[i]) / r;
        if (valueGraphic != nullptr) valueGraphic->paintSimple(context, &c, t);
        if (valueColour != nullptr) {
            const ZT_Rect inner = {c.x + 1.0f, c.y + 1.0f, c.w - 2.0f, c.h - 2.0f};
            ZT_Rect bar =
                ZT_ControlDrawing::valueBar(inner, m_value[i], m_minimum[i], r, m_vertical);
            const bool lit = i == m_highlighted && hilite != nullptr;
            if (i == m_highlighted && m_vertical && bar.h < 1.0f) {
                bar.y += bar.h / 2.0f - 0.5f;
                bar.h = 1.0f;
            }
            context->setColour(lit ? hilite : valueColour);
            context->fillRect(&bar);
        }
        if (handle != nullptr && handle->getWidth() > 0.0f && handle->getHeight() > 0.0f) {
            ZT_Rect h;
            if (m_vertical) {
                const float hh = c.w * handle->getHeight() / handle->getWidth();
                h = {c.x, c.y + (1.0f - t) * (c.h - hh), c.w, hh};
            } else {
                const float hw = c.h * handle->getWidth() / handle->getHeight();
                h = {c.x + t * (c.w - hw), c.y, hw, c.h};
            }
            handle->paintSimple(context, &h, t);
        }
    }
}

// --- Script lines ---

void ZT_View_FaderBox::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_FaderBox::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
    ZT_ViewControl::setProperty(name, index, value);
}
