// The slider: travel geometry, the drag kinds, snapping, the wheel, the
// feedback poll, drawing, menus and script keys.
#include "ZT_View/Controls/Sliders/ZT_View_Slider.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kSliderValueTypes[] = {k_integer, k_float, k_xyAxis};
const int32_t kSliderFeedbackTypes[] = {k_meter};
const int32_t kSliderSnapTypes[] = {k_complex};
const ZT_PortDescriptor kSliderPorts[] = {{0, "Slider Value", 3, kSliderValueTypes},
                                          {1, "Feedback", 1, kSliderFeedbackTypes},
                                          {2, "Snapping", 1, kSliderSnapTypes}};
const char kSliderColours[][32] = {"Background", "Border", "Value"};
const char kSliderGraphics[][32] = {"SliderBackground", "SliderValue", "SliderHandle"};
const char kIterativeModes[][32] = {"Off", "Only Buttons", "All"};

using ZT_ControlMenus::itemArgument;

float floatAt(const void* p) {
    float v = 0.0f;
    if (p != nullptr) std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// --- Script keys ---

struct ZT_View_Slider::ScriptKeys {
    using S = ZT_View_Slider;
    static constexpr ZT_ControlScriptKey<S> rows[] = {
        {"direction", [](S& s, const char* v) { s.m_vertical = std::strcmp(v, "vertical") == 0; },
         [](const S& s, std::string& v) {
             v = s.m_vertical ? "vertical" : "horizontal";
             return true;
         }},
        {"order", [](S& s, const char* v) { s.m_upsideDown = std::strcmp(v, "upsideDown") == 0; },
         [](const S& s, std::string& v) {
             v = "upsideDown";
             return s.m_upsideDown;
         }},
    };
};

// --- Construction ---

ZT_ViewControl* ZT_View_Slider::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* slider = new ZT_View_Slider(viewMan, bounds);
    slider->setFactory(&ZT_View_Slider::create);
    return slider;
}

ZT_View_Slider::ZT_View_Slider(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_ModClient(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 3, kSliderPorts, 0, nullptr, 3, kSliderColours, 3, kSliderGraphics, false);
}

ZT_View_Slider::~ZT_View_Slider() = default;

int ZT_View_Slider::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = appendSpotProperties(list, 0);
    list[n++] = ZT_PropertyDescriptor::makeFloat("leftInset", &m_insetLeft, 0, 16, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("rightInset", &m_insetRight, 0, 16, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("topInset", &m_insetTop, 0, 16, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("bottomInset", &m_insetBottom, 0, 16, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("feedbackIsValue", &m_feedbackIsValue, false);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("wantRTZ", &m_wantRTZ, false);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("enableRelative", &m_enableRelative, true);
    return n;
}

// --- Ports and values ---

void ZT_View_Slider::setRange(float minimum, float maximum, float defaultValue) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_default = defaultValue;
    m_value = std::clamp(m_value, std::min(minimum, maximum), std::max(minimum, maximum));
    layoutHandle();
    redraw();
}

float ZT_View_Slider::range() const {
    const float r = m_maximum - m_minimum;
    return r != 0.0f ? r : 1.0f;
}

void ZT_View_Slider::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_minimum = parameter->minValue;
        m_maximum = parameter->maxValue;
        m_default = parameter->defaultValue;
        if ((parameter->type & 0xFF) == k_integer) {
            m_stepped = true;
            m_valueNames.fillFromParameter(
                m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr, parameter);
        }
    } else if (n == 1 && parameter != nullptr) {
        setTimerEnabled(true);
    }
    ZT_View_ModClient::connectParameterPort(n, parameter);
}

void ZT_View_Slider::setParameterValue(int32_t n, void* value) {
    // Every port's value is shown as the slider's, except the snapping
    // block, whose bytes are no value.
    const ZT_ViewControl_PortInstance* port = getPort(n);
    const bool block = port != nullptr && port->parameter != nullptr &&
                       (port->parameter->type & 0xFF) == k_complex;
    if (value != nullptr && !block) m_value = floatAt(value);
    ZT_View_ModClient::setParameterValue(n, value);
}

void ZT_View_Slider::changeParameterValue(int32_t n, void* value) {
    if (value == nullptr) return;
    float v = std::clamp(floatAt(value), m_minimum, m_maximum);
    std::memcpy(value, &v, sizeof v);
    m_layers.setSelectedLayer(static_cast<int32_t>(
        std::roundf(static_cast<float>(m_layers.getHighestLayer()) * (v - m_minimum) / range())));
    m_layers.applyLayer();
    ZT_View_ModClient::changeParameterValue(n, value);
    if (m_ports[0].parameter != nullptr && m_stepped) writeInfo(v);
}

void ZT_View_Slider::writeInfo(float v) {
    ZT_parameter* p = m_ports[0].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (p == nullptr || door == nullptr || info == nullptr) return;
    info->object = door->getModuleInfo(p->moduleIndex);
    std::snprintf(info->name, sizeof info->name, "%s", p->longName);
    if (m_ports[0].valueToString != nullptr)
        m_ports[0].valueToString->toString(m_viewMan, p, &v, info->value, sizeof info->value);
    else if (const char* name = m_valueNames.forValue(v, m_minimum))
        std::snprintf(info->value, sizeof info->value, "%s", name);
    else
        std::snprintf(info->value, sizeof info->value, "%d", static_cast<int32_t>(v));
    m_viewMan->displayInfoChanged(0, true);
}

void ZT_View_Slider::setAndChange(float v) {
    changeParameterValue(0, &v);
}

void ZT_View_Slider::timer() {
    float v = 0.0f;
    if (!ZT_ControlPolling::currentValue(*this, m_ports[1].parameter, v) || v == m_feedback) return;
    m_feedback = v;
    redraw();
}

// --- Geometry ---

float ZT_View_Slider::travelStart() const {
    return m_vertical ? m_bounds.y + m_insetTop : m_bounds.x + m_insetLeft;
}

float ZT_View_Slider::travelLength() const {
    return m_vertical ? m_bounds.h - (m_insetTop + m_insetBottom)
                      : m_bounds.w - (m_insetLeft + m_insetRight);
}

float ZT_View_Slider::handleExtent() const {
    if (getGraphic(2) == nullptr) return 0.0f;
    const float L = travelLength();
    const float e = m_vertical ? m_handleRect.h : m_handleRect.w;
    return e == L ? L - 1.0f : e;
}

void ZT_View_Slider::layoutHandle() {
    const ZT_Rect inner = {m_bounds.x + m_insetLeft, m_bounds.y + m_insetTop,
                           m_bounds.w - (m_insetLeft + m_insetRight),
                           m_bounds.h - (m_insetTop + m_insetBottom)};
    ZT_Graphic* handle = getGraphic(2);
    if (handle == nullptr || handle->getWidth() <= 0.0f || handle->getHeight() <= 0.0f) {
        m_handleRect = inner;
        return;
    }
    const float p = getNormalizedPosition();
    if (m_vertical) {
        const float hh = inner.w * handle->getHeight() / handle->getWidth();
        m_handleRect = {inner.x, inner.y + (1.0f - p) * (inner.h - hh), inner.w, hh};
        m_handleLength = hh;
    } else {
        const float hw = inner.h * handle->getWidth() / handle->getHeight();
        m_handleRect = {inner.x + p * (inner.w - hw), inner.y, hw, inner.h};
        m_handleLength = hw;
    }
}

bool ZT_View_Slider::isPointInHandle(const vec2& point) {
    if (getGraphic(2) == nullptr) return false;
    layoutHandle();
    const ZT_Rect& r = m_handleRect;
    return point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h;
}

float ZT_View_Slider::getNormalizedPosition() {
    const float t = (m_value - m_minimum) / range();
    return m_upsideDown ? 1.0f - t : t;
}

float ZT_View_Slider::pointToValue(const vec2& point) {
    const float s = travelStart(), L = travelLength();
    const float c = m_vertical ? point.y : point.x;
    if (m_stepped) {
        float t = L > 0.0f ? std::clamp((c - s) / L, 0.0f, 1.0f) : 0.0f;
        if (m_vertical) t = 1.0f - t;
        if (m_upsideDown) t = 1.0f - t;
        const float v = std::trunc((m_maximum - m_minimum + 1.0f) * t + m_minimum);
        return std::clamp(v, m_minimum, m_maximum);
    }
    const float e = handleExtent();
    float t = L - e > 0.0f ? std::clamp((c - s - e / 2.0f) / (L - e), 0.0f, 1.0f) : 0.0f;
    if (m_vertical) t = 1.0f - t;
    if (m_upsideDown) t = 1.0f - t;
    return m_minimum + (m_maximum - m_minimum) * t;
}

float ZT_View_Slider::getValuePerPixel() {
    const float T = travelLength() - handleExtent();
    const float r = range();
    if (r == T) return 1.0f;
    // 2, 2.5, 5, 10, 20, 25, 50, ...: 1, 2, 2.5 and 5 times powers of ten.
    const float mantissas[] = {1.0f, 2.0f, 2.5f, 5.0f};
    auto nth = [&](int32_t i) {
        return mantissas[(i + 1) % 4] * std::pow(10.0f, static_cast<float>((i + 1) / 4));
    };
    constexpr int32_t kSteps = 80;  // 10^20 either way: no sane range is beyond
    if (r < T) {
        for (int32_t i = 0; i < kSteps; ++i)
            if (r >= 1.5f * T / nth(i)) return 1.0f / nth(i);
        return 1.0f / nth(kSteps - 1);
    }
    if (r <= 1.5f * T) return 1.0f;
    for (int32_t i = 0; i < kSteps; ++i)
        if (1.5f * T * nth(i) >= r) return nth(i);
    return nth(kSteps - 1);
}

float ZT_View_Slider::absoluteValue(const vec2& point) const {
    const float half = std::floor(m_handleLength / 2.0f);
    float t = 0.0f;
    if (m_vertical) {
        const float d = (m_bounds.h - 2.0f) - m_handleLength;
        t = d != 0.0f ? 1.0f - (point.y - (m_bounds.y + 1.0f + half)) / d : 0.0f;
    } else {
        const float d = (m_bounds.w - 2.0f) - m_handleLength;
        t = d != 0.0f ? (point.x - (m_bounds.x + 1.0f + half)) / d : 0.0f;
    }
    const float r = m_maximum - m_minimum;
    return m_upsideDown ? m_maximum - r * t : m_minimum + r * t;
}

float ZT_View_Slider::dragDistance(const vec2& point) const {
    const float d = m_vertical ? m_pressPoint.y - point.y : point.x - m_pressPoint.x;
    return m_upsideDown ? -d : d;
}

// --- Snapping ---

void ZT_View_Slider::readSnaps() {
    ZT_parameter* p = m_ports[2].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr || p->maxValue < kSnapBlockSize) return;
    const auto* block = static_cast<const uint8_t*>(door->getParameterValue(p->ParamID));
    if (block == nullptr) return;
    uint64_t count = 0;
    std::memcpy(&count, block + 384, sizeof count);
    if (count > kMaxSnaps) {
        ZT_STD::printv("%s: snapping block names %llu positions, at most %d are held; ignored",
                       m_name, static_cast<unsigned long long>(count), kMaxSnaps);
        m_snapCount = 0;
        return;
    }
    m_snapCount = static_cast<int32_t>(count);
    for (int32_t i = 0; i < m_snapCount; ++i) {
        std::memcpy(&m_snaps[i].position, block + i * 24, sizeof(float));
        std::memcpy(m_snaps[i].name, block + i * 24 + 4, 19);
        m_snaps[i].name[19] = 0;
    }
    std::stable_sort(m_snaps, m_snaps + m_snapCount,
                     [](const Snap& a, const Snap& b) { return a.position > b.position; });
}

float ZT_View_Slider::snapped(float v) const {
    if (!m_snappingActive || m_ports[2].parameter == nullptr || m_snapCount == 0) return v;
    const float t = (v - m_minimum) / range();
    const Snap* lower = nullptr;
    const Snap* upper = nullptr;
    for (int32_t i = 0; i < m_snapCount; ++i) {
        const Snap& s = m_snaps[i];
        if (s.position <= t && (lower == nullptr || s.position > lower->position)) lower = &s;
        if (s.position >= t && (upper == nullptr || s.position < upper->position)) upper = &s;
    }
    float chosen = t;
    if (lower != nullptr && upper != nullptr)
        chosen = t - lower->position <= upper->position - t ? lower->position : upper->position;
    else if (upper != nullptr)
        chosen = upper->position - t < t ? upper->position : 0.0f;
    else if (lower != nullptr)
        chosen = t - lower->position < 1.0f - t ? lower->position : 1.0f;
    return m_minimum + range() * chosen;
}

// --- Mouse ---

bool ZT_View_Slider::iterativeStep() const {
    if (!m_stepped) return false;
    if (m_iterativeMode == 2) return true;
    return m_iterativeMode == 1 && std::floor(m_maximum - m_minimum + 0.5f) == 1.0f;
}

bool ZT_View_Slider::mouseDown(const vec2& point, uint32_t modifiers) {
    if (spotActive() && hitsSpot(point)) {
        m_handleDrag = true;
        m_fine = (modifiers & ZT_Modifier::Shift) != 0;
        m_lastHandlePoint = point;
        return true;
    }
    if (m_ports[2].parameter != nullptr) readSnaps();
    m_snappingActive = (modifiers & ZT_Modifier::Command) != 0 && !m_vertical;
    if ((modifiers & ZT_Modifier::Control) != 0 && m_ports[0].parameter != nullptr &&
        m_viewMan != nullptr) {
        ZT_ParameterMenu menu(*this, point);
        menu.addParameterItems(true);
        if (m_snapCount > 0) {
            menu.separator();
            for (int32_t k = m_snapCount - 1; k >= 0; --k) {
                const std::string title = std::string("set to ") + m_snaps[k].name;
                menu.action(k + 2, title.c_str(), ZT_MenuItem::kOwnedText);
            }
        }
        MC_createMenu(m_ports[0].parameter);
        return menu.show();
    }
    if (iterativeStep()) {
        if (m_feedbackIsValue && m_ports[1].parameter != nullptr) setAndChange(m_feedback);
        float v = std::floor(m_value + 1.0f + 0.5f);
        if (v > m_maximum) v = m_minimum;
        setAndChange(v);
        return false;
    }
    if ((modifiers & ZT_Modifier::Option) != 0) {
        setAndChange(mapValueCurve(0, 1, m_default));
        return false;
    }
    if (m_feedbackIsValue && m_ports[1].parameter != nullptr) setAndChange(m_feedback);
    if (m_stepped) {
        m_jump = true;
    } else {
        m_jump = false;
        m_relativeDrag = false;
        m_fineDrag = (modifiers & ZT_Modifier::Shift) != 0;
        if (m_vertical) {
            m_relativeDrag = true;
        } else if (isPointInHandle(point) && m_enableRelative && !m_snappingActive) {
            m_relativeDrag = true;
        } else if ((modifiers & ZT_Modifier::Shift) != 0) {
            m_relativeDrag = true;
        } else if (m_maximum - m_minimum > 3.0f) {
            ZT_STD::printv("click ain't in handle, we set a straight value");
            m_jump = true;
        }
    }
    if (!m_relativeDrag || m_stepped || m_jump) {
        mouseDrag(point, modifiers);
    } else {
        m_pressValue = m_value;
        m_pressPoint = point;
    }
    float v = m_value;
    sendParameterValue(0, &v);
    return true;
}

void ZT_View_Slider::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_handleDrag) {
        MC_adjustMatrixParameter(m_lastHandlePoint.y - point.y);
        m_lastHandlePoint = point;
        return;
    }
    if (iterativeStep()) return;
    if (m_jump) {
        float v = std::floor(pointToValue(point) + 0.5f);
        if (!m_stepped) v = snapped(v);
        setAndChange(v);
        return;
    }
    if (m_fineDrag) {
        setAndChange(std::clamp(m_pressValue + 0.01f * dragDistance(point), m_minimum, m_maximum));
        return;
    }
    const float extent = m_vertical ? m_bounds.h : m_bounds.w;
    if (extent > 100.0f * (m_maximum - m_minimum)) {
        setAndChange(std::floor(pointToValue(point) * 100.0f + 0.5f) * 0.01f);
        return;
    }
    if (m_relativeDrag) {
        setAndChange(m_pressValue + getValuePerPixel() * dragDistance(point));
        return;
    }
    const float v = snapped(absoluteValue(point));
    if (v != m_value) setAndChange(v);
}

void ZT_View_Slider::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_handleDrag) {
        m_handleDrag = false;
        return;
    }
    if (m_wantRTZ) setAndChange(m_default);
}

void ZT_View_Slider::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (spotActive() && hitsSpot(point)) {
        MC_resetDepth();
        return;
    }
    if (iterativeStep()) {
        mouseDown(point, modifiers);
        return;
    }
    if (m_ports[0].parameter == nullptr) return;
    m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                              m_ports[0].parameter, this));
    setAndChange(m_default);
}

void ZT_View_Slider::mouseWheel(float delta, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (spotActive() && hitsSpot(m_viewMan->getLastMousePosition())) {
        m_fine = (modifiers & ZT_Modifier::Shift) != 0;
        MC_adjustMatrixParameter(delta);
        return;
    }
    if (m_wantRTZ || isTracking()) return;
    if (m_ports[0].parameter != nullptr && !m_viewMan->isUndoHeldByWheel()) {
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
        m_viewMan->holdUndoForWheel();
    }
    float step = (m_maximum - m_minimum > 1.0f || !m_valueNames.empty()) ? 1.0f : 0.01f;
    if ((modifiers & ZT_Modifier::Shift) != 0) step = 0.01f;
    if (delta < 0.0f) step = -step;
    if (m_upsideDown) step = -step;
    const float v = std::clamp(m_value + step, m_minimum, m_maximum);
    if (v != m_value) setAndChange(v);
}

bool ZT_View_Slider::mouseEnter(const vec2& previous, const vec2& point) {
    const ZT_parameter* p = m_ports[0].parameter;
    if (p != nullptr && (p->flags & ZT_ParamFlag_Hidden) != 0) return false;
    if (m_stepped) {
        writeInfo(m_value);
    } else {
        float v = mapValueCurve(0, 0, m_value);
        updateValueText(0, &v);
    }
    return true;
}

// --- Preferences ---

bool ZT_View_Slider::wantsPreference(const char* name) {
    return name != nullptr && std::strcmp(name, "Iterative Mode") == 0;
}

void ZT_View_Slider::notifyPreferenceChanged(const char* name, const char* value) {
    if (!wantsPreference(name)) return;
    m_iterativeMode = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (value != nullptr && std::strcmp(value, kIterativeModes[i]) == 0) m_iterativeMode = i;
}

// --- Messages and menus ---

void ZT_View_Slider::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_CollectLinkTargets) {
        ZT_ControlMenus::addLinkTarget(*this, argument, data);
        return;
    }
    if (id == ZT_ViewMessage_ControlRemoved && sender != this)
        m_layers.forgetClient(dynamic_cast<ZT_ViewControl*>(sender));
    ZT_View_ModClient::receiveMessage(sender, id, argument, data);
}

bool ZT_View_Slider::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_View_ModClient::createMenu(point, false);
    const auto checked = [](bool on) {
        return ZT_MenuItem::kCheckable | (on ? uint32_t{ZT_MenuItem::kChecked} : 0u);
    };
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), "vertical",
                           nullptr, checked(m_vertical), nullptr);
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 2), "upsideDown",
                           nullptr, checked(m_upsideDown), nullptr);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    ZT_ControlMenus::addValueToStringMenu(*this, m_ports[0], 1);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t panes = m_viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    sendMessage(ZT_ViewMask_Controls, 47, panes, &m_layers);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Slider::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = itemArgument(item);
    if (value == ZT_MenuValue::GuiEdit) {
        if (command == ZT_MenuCommand::Action && (argument == 1 || argument == 2)) {
            (argument == 1 ? m_vertical : m_upsideDown) ^= true;
        } else if (command == ZT_MenuCommand::Object && argument == 1 && item->data != nullptr) {
            m_ports[0].valueToString = static_cast<ZT_ValueToStringObject*>(item->data);
        } else if (command == ZT_MenuCommand::Object && argument == 0 && item->data != nullptr) {
            m_layers.setClientPane(static_cast<ZT_ViewControl*>(item->data), -1);
        } else {
            return ZT_View_ModClient::menuCommand(point, value, index, item);
        }
        redraw();
        return true;
    }
    if (value == 0) {
        if (MC_menuCommand(value, item)) return true;
        if (command == ZT_MenuCommand::Action && m_ports[0].parameter != nullptr &&
            m_viewMan != nullptr) {
            if (argument == 200)
                m_viewMan->setMidiLearnTarget(m_ports[0].parameter->ParamID);
            else if (argument == 201)
                m_viewMan->unlearnMidiTarget(m_ports[0].parameter->ParamID);
            else if (argument >= 2 && argument < m_snapCount + 2)
                setAndChange(m_minimum + range() * m_snaps[argument - 2].position);
        }
    }
    return ZT_View_ModClient::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_Slider::draw(ZT_Context* context) {
    if (m_feedbackIsValue) m_value = m_feedback;
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* background = getGraphic(0)) background->paintSimple(context, &bounds, 1.0f);
    if (ZT_Graphic* handle = getGraphic(2)) {
        layoutHandle();
        ZT_Rect r = m_handleRect;
        handle->paintSimple(context, &r, 1.0f);
    }
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    if (ZT_Graphic* valueGraphic = getGraphic(1))
        valueGraphic->paintSimple(context, &bounds, (m_value - m_minimum) / range());
    if (ZT_Colour* colour = getColour(2)) {
        float m = m_minimum, r = range(), v = m_value;
        if (const ZT_parameter* fb = m_ports[1].parameter) {
            m = fb->minValue;
            r = fb->maxValue - fb->minValue != 0.0f ? fb->maxValue - fb->minValue : 1.0f;
            v = m_feedback;
        }
        const ZT_Rect inner = {m_bounds.x + 1.0f, m_bounds.y + 1.0f, m_bounds.w - 2.0f,
                               m_bounds.h - 2.0f};
        ZT_Rect bar = ZT_ControlDrawing::valueBar(inner, v, m, r, m_vertical);
        context->setColour(colour);
        context->fillRect(&bar);
    }
    if (isInEditMode() && (m_insetLeft != 0.0f || m_insetTop != 0.0f || m_insetRight != 0.0f ||
                           m_insetBottom != 0.0f)) {
        ZT_Rect r = {m_bounds.x + m_insetLeft + 0.5f, m_bounds.y + m_insetTop + 0.5f,
                     m_bounds.w - m_insetLeft - m_insetRight - 1.0f,
                     m_bounds.h - m_insetTop - m_insetBottom - 1.0f};
        context->setColourRGBA32(0xFF880044);
        context->strokeRect(&r, 1.0f);
    }
    MC_drawModHandle(context);
}

void ZT_View_Slider::MC_drawModulation(ZT_Context* context, int32_t reserved, ZT_Colour* colour,
                                       ZT_Colour* highlight, float depth) {
    if (depth == 0.0f) return;
    layoutHandle();
    const float hh = m_handleRect.h;
    const float cx = m_handleRect.x + m_handleRect.w * 0.5f;
    const float cy = m_handleRect.y + hh * 0.5f;
    float end = cy - depth / 100.0f * (m_bounds.h - hh - m_insetTop - m_insetBottom);
    const float lo = m_bounds.y + hh / 2.0f, hi = m_bounds.y + m_bounds.h - hh / 2.0f;
    end = std::clamp(end, std::min(lo, hi), std::max(lo, hi));
    vec2 points[2] = {{cx, cy}, {cx, end}};
    context->setColour(colour);
    context->strokePath(points, 2, false, 3.0f);
    context->setColour(highlight);
    context->strokePath(points, 2, false, 1.5f);
}

// --- Copies and script lines ---

void ZT_View_Slider::cloneSettingsTo(ZT_ViewControl* copy) {
    if (auto* s = dynamic_cast<ZT_View_Slider*>(copy)) {
        s->m_vertical = m_vertical;
        s->m_upsideDown = m_upsideDown;
    }
}

void ZT_View_Slider::outputControl(FILE* file) {
    ZT_View_ModClient::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Slider::outputProperties(FILE* file) {
    ZT_View_ModClient::outputProperties(file);
    m_layers.outputProperties(file, m_name);
}

void ZT_View_Slider::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && value != nullptr && std::strcmp(name, "clientpane") == 0) {
        ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
        auto* pane = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, value));
        if (index < LayerSelectionExtension::kSlots && pane != nullptr)
            m_layers.setClientPane(pane, index);
        return;
    }
    if (!ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value))
        ZT_View_ModClient::setProperty(name, index, value);
}
