#include "ZT_View/Controls/Knobs/ZT_View_KnobInt.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Controls/Knobs/ZT_KnobFamily.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kSwitchValueTypes[] = {k_integer, k_xyAxis};
const int32_t kTargetTypes[] = {k_float, k_integer};
const ZT_PortDescriptor kSwitchPorts[] = {{0, "Knob Value", 2, kSwitchValueTypes},
                                          {1, "Mod Target", 2, kTargetTypes}};
const char kSwitchGraphics[][32] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};

constexpr uint32_t kEveryChoiceSent = 0x80000000u;
// At most this many values get menu items.
constexpr int32_t kMaxMenuSpan = 39;

}  // namespace

struct ZT_View_KnobInt::ScriptKeys {
    using S = ZT_View_KnobInt;
    static constexpr ZT_ControlScriptKey<S> rows[] = {
        {"constSteps", [](S& s, const char* v) { s.m_constSteps = ZT_ControlScriptKeys::toInt(v); },
         [](const S& s, std::string& v) {
             v = ZT_ControlScriptKeys::fromInt(s.m_constSteps);
             return true;
         }},
        {"stepSize", [](S& s, const char* v) { s.m_stepSize = ZT_ControlScriptKeys::toInt(v); },
         [](const S& s, std::string& v) {
             v = ZT_ControlScriptKeys::fromInt(s.m_stepSize);
             return true;
         }},
        {"angleValue1",
         [](S& s, const char* v) { s.m_angleValue1 = ZT_ControlScriptKeys::toFloat(v); },
         [](const S& s, std::string& v) {
             v = ZT_ControlScriptKeys::fromFloat(s.m_angleValue1);
             return true;
         }},
        {"angleValueN",
         [](S& s, const char* v) { s.m_angleValueN = ZT_ControlScriptKeys::toFloat(v); },
         [](const S& s, std::string& v) {
             v = ZT_ControlScriptKeys::fromFloat(s.m_angleValueN);
             return true;
         }},
    };
};

ZT_ViewControl* ZT_View_KnobInt::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* knob = new ZT_View_KnobInt(viewMan, bounds);
    knob->setFactory(&ZT_View_KnobInt::create);
    return knob;
}

ZT_View_KnobInt::ZT_View_KnobInt(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 2, kSwitchPorts, 0, nullptr, 0, nullptr, 3, kSwitchGraphics, false);
}

int ZT_View_KnobInt::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    list[n++] = ZT_PropertyDescriptor::makeInteger("foreGroundBlend", &m_foregroundBlend, 0, 12, 0,
                                                   1, ZT_BlendMode);
    list[n++] = ZT_PropertyDescriptor::makeInteger("pointerBlend", &m_pointerBlend, 0, 12, 0, 0.01f,
                                                   ZT_BlendMode);
    list[n++] = ZT_PropertyDescriptor::makeInteger("constSteps", &m_constSteps, 0, 1, 1, 1);
    list[n++] = ZT_PropertyDescriptor::makeInteger("stepSize", &m_stepSize, 1, 400, 20, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("angleValue1", &m_angleValue1, 0, 100, 0, 0.5f);
    list[n++] = ZT_PropertyDescriptor::makeFloat("angleValueN", &m_angleValueN, 0, 100, 100, 0.5f);
    return n;
}

// --- Values ---

void ZT_View_KnobInt::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr && parameter->type == k_integer) {
        m_minimum = static_cast<int32_t>(parameter->minValue);
        m_maximum = static_cast<int32_t>(parameter->maxValue);
        m_default = static_cast<int32_t>(parameter->defaultValue);
        m_names.fillFromParameter(m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr,
                                  parameter);
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_KnobInt::setParameterValue(int32_t n, void* value) {
    if (n != 0) return;
    ZT_ViewControl::setParameterValue(0, value);
    if (m_ports[0].parameter == nullptr) return;
    if (const void* current = getParameterValue(0)) {
        float v = 0.0f;
        std::memcpy(&v, current, sizeof v);
        m_value = static_cast<int32_t>(std::floor(mapValueCurve(0, 1, v) + 0.5f));
    }
}

const char* ZT_View_KnobInt::nameOf(float value) const {
    const ZT_parameter* p = m_ports[0].parameter;
    if (p == nullptr) return nullptr;
    return m_names.forValue(std::floor(value - p->minValue + 0.5f), 0.0f);
}

void ZT_View_KnobInt::showInfo() {
    ZT_parameter* p = m_ports[0].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (p == nullptr || door == nullptr || info == nullptr) return;
    info->object = door->getModuleInfo(p->moduleIndex);
    std::snprintf(info->name, sizeof info->name, "%s", p->longName);
    const float value = static_cast<float>(m_value);
    if (const char* entry = nameOf(value)) {
        std::snprintf(info->value, sizeof info->value, "%s", entry);
    } else if (m_names.empty() && (p->type & 0xFF) == k_target) {
        if (ZT_ValueToStringObject* generic = m_viewMan->getValueToStringObject("generic"))
            generic->toString(m_viewMan, p, &value, info->value, sizeof info->value);
    } else {
        std::snprintf(info->value, sizeof info->value, "%d", m_value);
    }
    m_viewMan->displayInfoChanged(0, true);
}

void ZT_View_KnobInt::changeParameterValue(int32_t n, void* value) {
    ZT_ViewControl::changeParameterValue(n, value);
    if (n == 0 && value != nullptr && m_ports[0].parameter != nullptr) showInfo();
}

// --- Mouse ---

float ZT_View_KnobInt::pixelsPerValue() const {
    const int32_t span = m_maximum - m_minimum > 0 ? m_maximum - m_minimum : 1;
    const float step = m_constSteps == 1
                           ? static_cast<float>(m_stepSize)
                           : static_cast<float>(m_stepSize) / static_cast<float>(span);
    // A step size of 0 or less (a broken script) counts as one pixel.
    return step > 0.0f ? step : 1.0f;
}

bool ZT_View_KnobInt::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0) {
        ZT_ParameterMenu menu(*this, point);
        if (!menu.isOpen()) return false;
        int32_t checked = 0;
        if (m_ports[0].parameter != nullptr && m_maximum - m_minimum <= kMaxMenuSpan) {
            checked = addValueMenuItems();
            menu.separator();
        }
        menu.addParameterItems();
        return menu.show(checked);
    }
    m_press = point;
    m_lastPoint = point;
    m_startValue = m_value;
    if ((modifiers & ZT_Modifier::Option) != 0) {
        float v = mapValueCurve(0, 1, static_cast<float>(m_default));
        changeParameterValue(0, &v);
        sendParameterValue(0, &v);
        return false;
    }
    // The value once more, so that the info line shows it.
    float v = mapValueCurve(0, 0, static_cast<float>(m_value));
    changeParameterValue(0, &v);
    sendParameterValue(0, &v);
    return true;
}

void ZT_View_KnobInt::mouseDrag(const vec2& point, uint32_t modifiers) {
    m_lastPoint = point;
    float v = static_cast<float>(m_startValue) + (m_press.y - point.y) / pixelsPerValue();
    v = std::clamp(v, static_cast<float>(m_minimum), static_cast<float>(m_maximum));
    changeParameterValue(0, &v);
}

void ZT_View_KnobInt::mouseWheel(float delta, uint32_t modifiers) {
    ZT_STD::printv("Wheel: %d", static_cast<int32_t>(delta));
    if (m_viewMan == nullptr) return;
    if (m_ports[0].parameter != nullptr && !m_viewMan->isUndoHeldByWheel()) {
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
        m_viewMan->holdUndoForWheel();
    }
    const int32_t step = delta > 0.0f ? 1 : -1;
    if (isTracking()) {
        m_startValue = std::clamp(m_startValue + step, m_minimum, m_maximum);
        mouseDrag(m_lastPoint, modifiers);
        return;
    }
    float v = static_cast<float>(std::clamp(m_value + step, m_minimum, m_maximum));
    changeParameterValue(0, &v);
}

void ZT_View_KnobInt::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (m_ports[0].parameter != nullptr)
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
    float v = mapValueCurve(0, 1, static_cast<float>(m_default));
    changeParameterValue(0, &v);
}

bool ZT_View_KnobInt::mouseEnter(const vec2& previous, const vec2& point) {
    const ZT_parameter* p = m_ports[0].parameter;
    if (p == nullptr) return true;
    if ((p->flags & ZT_ParamFlag_Hidden) != 0) return false;
    showInfo();
    return true;
}

// --- Menus ---

int32_t ZT_View_KnobInt::addValueMenuItems() {
    const ZT_parameter* p = m_ports[0].parameter;
    if (p == nullptr || m_names.empty() || m_viewMan == nullptr) return 0;
    const int32_t first = static_cast<int32_t>(p->minValue);
    const int32_t last = static_cast<int32_t>(p->maxValue);
    if (first > last) return 0;
    const bool noChecks = (p->flags & kEveryChoiceSent) != 0;
    int32_t checked = 0;
    for (int32_t k = first; k <= last; ++k) {
        const char* entry = m_names.at(k - m_minimum);
        if (entry == nullptr) break;
        if (std::strcmp(entry, "#hidden") == 0) continue;
        const bool on = !noChecks && k == m_value;
        const int32_t index = m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, k - m_minimum), entry, nullptr,
            ZT_MenuItem::kCheckable | (on ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
        if (on) checked = index;
    }
    return checked;
}

bool ZT_View_KnobInt::menuCommand(const vec2& point, int32_t value, int32_t index,
                                  ZT_MenuItem* item) {
    const ZT_parameter* p = m_ports[0].parameter;
    if (value == 0 && ZT_ControlMenus::itemCommand(item) == ZT_ContextCommand::Value &&
        p != nullptr) {
        float v = static_cast<float>(ZT_ControlMenus::itemArgument(item));
        if (p->type == k_integer) v += p->minValue;
        v = std::floor(v + 0.5f);
        if (v == static_cast<float>(m_value) && (p->flags & kEveryChoiceSent) == 0) return true;
        ZT_STD::printv("ParameterValueSet ( 0, &inValue ); %f", static_cast<double>(v));
        changeParameterValue(0, &v);
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_View_KnobInt::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_KnobInt::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id != ZT_ViewMessage_CollectLinkTargets) {
        ZT_ViewControl::receiveMessage(sender, id, argument, data);
        return;
    }
    ZT_ControlMenus::addLinkTarget(*this, argument, data);
}

ZT_parameter* ZT_View_KnobInt::getModulationTarget(int32_t kind, const char* sourceName,
                                                   const int32_t* sourceIndex) {
    if (kind == 1 && sourceName == nullptr && sourceIndex == nullptr &&
        m_ports[1].parameter != nullptr)
        return m_ports[1].parameter;
    return ZT_ViewControl::getModulationTarget(kind, sourceName, sourceIndex);
}

void ZT_View_KnobInt::addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) {
    ZT_ViewControl::addControl(child, layerMask, makeAbsolute);
    if (!m_names.empty()) ZT_View_Label::lockAsCaption(child, nameOf(static_cast<float>(m_value)));
}

// --- Drawing ---

float ZT_View_KnobInt::framePosition() const {
    const int32_t span = m_maximum - m_minimum;
    const float f =
        static_cast<float>(m_value - m_minimum) / static_cast<float>(span != 0 ? span : 1);
    return m_angleValue1 / 100.0f + f * (m_angleValueN - m_angleValue1) / 100.0f;
}

void ZT_View_KnobInt::draw(ZT_Context* context) {
    const float frame = framePosition();
    ZT_Graphic* background = getGraphic(0);
    ZT_Graphic* foreground = getGraphic(1);
    ZT_Graphic* pointer = getGraphic(2);
    if (background == nullptr && foreground == nullptr && pointer == nullptr) {
        ZT_KnobFamily::drawKnob(context, m_bounds, m_angleValue1 / 100.0f, frame,
                                ZT_KnobFamily::lookOf(m_viewMan));
        return;
    }
    if (background != nullptr) background->paintSimple(context, &m_bounds, 1.0f);
    const int previous = context->getBlendMode();
    if (foreground != nullptr) {
        if (m_foregroundBlend > 0) context->setBlendMode(m_foregroundBlend);
        foreground->paintSimple(context, &m_bounds, frame);
        if (m_foregroundBlend > 0) context->setBlendMode(previous);
    }
    if (pointer != nullptr) {
        if (m_pointerBlend > 0) context->setBlendMode(m_pointerBlend);
        pointer->paintSimple(context, &m_bounds, frame);
        if (m_pointerBlend > 0) context->setBlendMode(previous);
    }
}

// --- Script lines ---

void ZT_View_KnobInt::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_KnobInt::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
