#include "ZT_View/Controls/Knobs/ZT_View_Rec_Knob.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Controls/Knobs/ZT_KnobFamily.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kRecValueTypes[] = {k_float, k_xyAxis};
const int32_t kRecMenuTypes[] = {k_integer};
const int32_t kRecStepTypes[] = {k_meter};
const ZT_PortDescriptor kRecPorts[] = {{0, "Value", 2, kRecValueTypes},
                                       {1, "Menu", 1, kRecMenuTypes},
                                       {2, "RecParam", 2, kRecValueTypes},
                                       {3, "RecStep", 1, kRecStepTypes}};
const char kRecGraphics[][32] = {"Rec_KnobBackground", "Rec_KnobForeGround"};

// The "Rec Param Offset" entries carry their number.
const int32_t kOffsets[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

float recValueOf(const void* value) {
    float v = 0.0f;
    if (value != nullptr) std::memcpy(&v, value, sizeof v);
    return v;
}

}  // namespace

struct ZT_View_Rec_Knob::ScriptKeys {
    using R = ZT_View_Rec_Knob;
    static constexpr ZT_ControlScriptKey<R> rows[] = {
        {"recParamOffset",
         [](R& r, const char* v) { r.m_parameterOffset = ZT_ControlScriptKeys::toInt(v); },
         [](const R& r, std::string& v) {
             v = ZT_ControlScriptKeys::fromInt(r.m_parameterOffset);
             return true;
         }},
    };
};

ZT_ViewControl* ZT_View_Rec_Knob::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* knob = new ZT_View_Rec_Knob(viewMan, bounds);
    knob->setFactory(&ZT_View_Rec_Knob::create);
    return knob;
}

ZT_View_Rec_Knob::ZT_View_Rec_Knob(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 4, kRecPorts, 0, nullptr, 0, nullptr, 2, kRecGraphics, true);
}

// --- Values ---

void ZT_View_Rec_Knob::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_minimum = parameter->minValue;
        m_maximum = parameter->maxValue;
        m_default = parameter->defaultValue;
        const float r = m_maximum - m_minimum;
        if (r > 190.0f)
            m_sensitivity = 4.0f;
        else if (r > 130.0f)
            m_sensitivity = 2.0f;
        else if ((parameter->flags & ZT_ParamFlag_Fine) != 0)
            m_sensitivity = ZT_KnobFamily::smallRangeSensitivity(r);
        else
            m_sensitivity = 1.0f;
    } else if (n == 1 && parameter != nullptr) {
        m_menu.bind(m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr, parameter);
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_Rec_Knob::setParameterValue(int32_t n, void* value) {
    if (n == 0) {
        if (value != nullptr) m_value = recValueOf(value);
    } else if (n == 1) {
        if (value != nullptr) m_menu.value = recValueOf(value);
    }
    ZT_ViewControl::setParameterValue(n, value);
    if (n != 1) return;
    const char* entry = m_menu.current();
    m_recActive = entry == nullptr || std::strcmp(entry, "none") != 0;
    if (entry != nullptr && getFirstChildControl() != nullptr) {
        setLabelText(m_recActive ? entry : "...");
        getFirstChildControl()->redraw();
    }
}

void ZT_View_Rec_Knob::addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) {
    ZT_ViewControl::addControl(child, layerMask, makeAbsolute);
    if (m_menu.names.empty()) return;
    const char* entry = m_menu.current();
    ZT_View_Label::lockAsCaption(child, entry != nullptr && !m_recActive ? "..." : entry);
}

// --- Mouse ---

bool ZT_View_Rec_Knob::mouseDown(const vec2& point, uint32_t modifiers) {
    m_press = point;
    if ((modifiers & ZT_Modifier::Control) != 0 && m_ports[1].parameter == nullptr) return false;
    if ((modifiers & ZT_Modifier::Command) != 0) {
        m_recordState = kArmed;
        m_lastWrittenValue = 1000.0f;
        m_lastWrittenStep = -1;
        m_startValue = 0.0f;
        m_recorded = 0.0f;
        m_fine = 0;
        redraw();
        return true;
    }
    if ((modifiers & ZT_Modifier::Option) != 0) {
        float v = m_default;
        changeParameterValue(0, &v);
        return false;
    }
    m_fine = (modifiers & ZT_Modifier::Shift) != 0 ? 1 : 0;
    m_startValue = m_value;
    float v = m_value;
    sendParameterValue(0, &v);
    return true;
}

void ZT_View_Rec_Knob::mouseDrag(const vec2& point, uint32_t modifiers) {
    const float t = m_press.y - point.y;
    const float d = m_fine != 0 ? t * 0.01f : t * 0.5f * m_sensitivity;
    if (m_recordState != kOff) {
        const ZT_parameter* family = m_ports[2].parameter;
        if (family == nullptr) return;
        m_recorded = std::clamp(m_startValue + d, family->minValue, family->maxValue);
        writeRecordedValue();
        return;
    }
    float v = std::clamp(m_startValue + d, m_minimum, m_maximum);
    if (v != m_value) changeParameterValue(0, &v);
}

void ZT_View_Rec_Knob::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
    m_recordState = kOff;
    redraw();
}

void ZT_View_Rec_Knob::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    float v = m_default;
    changeParameterValue(0, &v);
}

// --- Recording ---

void ZT_View_Rec_Knob::timer() {
    if (!isVisible(false) || m_recordState == kOff) return;
    m_recordState = kRunning;
    if (const ZT_parameter* stepParameter = m_ports[3].parameter) {
        const float current = recValueOf(getParameterValue(3));
        // The step after the current one, wrapping at the end.
        const float next = std::trunc(current + 1.0f);
        m_step = next > stepParameter->maxValue || !(next == next)
                     ? static_cast<int32_t>(stepParameter->minValue)
                     : static_cast<int32_t>(next);
    }
    writeRecordedValue();
}

void ZT_View_Rec_Knob::writeRecordedValue() {
    const ZT_parameter* family = m_ports[2].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (family == nullptr || door == nullptr || m_recordState < kRunning) return;
    if (m_step == m_lastWrittenStep && m_recorded == m_lastWrittenValue) return;
    m_lastWrittenStep = m_step;
    m_lastWrittenValue = m_recorded;
    // The step's parameter must exist: an offset or a step that points
    // outside the engine's table writes nothing.
    const int64_t index =
        static_cast<int64_t>(family->ParamID) + static_cast<int64_t>(m_step) * m_parameterOffset;
    if (index < 0 || index >= door->getNumParameters()) {
        ZT_STD::printv("ZT_View_Rec_Knob %s: step %d names no parameter (%lld), not written",
                       m_name, m_step, static_cast<long long>(index));
        return;
    }
    float value = m_recorded;
    door->view_setParameter(static_cast<int32_t>(index), &value);
    redraw();
}

// --- Menus ---

bool ZT_View_Rec_Knob::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t offsets = m_viewMan->addSubMenu(0, "Rec Param Offset", nullptr, false);
    for (const int32_t& k : kOffsets) {
        char title[16];
        std::snprintf(title, sizeof title, "Param +%d", k);
        m_viewMan->addMenuItem(offsets, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), title,
                               nullptr,
                               ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                                   (k == m_parameterOffset ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                               const_cast<int32_t*>(&k));
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Rec_Knob::menuCommand(const vec2& point, int32_t value, int32_t index,
                                   ZT_MenuItem* item) {
    if (ZT_ControlMenus::itemCommand(item) != ZT_MenuCommand::Action)
        return value == 0 ? true : ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (value == ZT_MenuValue::GuiEdit) {
        if (argument == 1 && item->data != nullptr)
            m_parameterOffset = *static_cast<const int32_t*>(item->data);
        return true;
    }
    if (value == 0) {
        if (argument != 200) {
            float v = static_cast<float>(argument) + m_menu.minimum;
            changeParameterValue(1, &v);
        }
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_Rec_Knob::draw(ZT_Context* context) {
    const float r = m_maximum - m_minimum;
    float f = r != 0.0f ? (m_value - m_minimum) / r : 0.0f;
    const ZT_parameter* family = m_ports[2].parameter;
    const bool recording = m_recordState != kOff && family != nullptr;
    if (recording) {
        const float fr = family->maxValue - family->minValue;
        f = fr != 0.0f ? (m_recorded - family->minValue) / fr : 0.0f;
    }
    ZT_Graphic* background = getGraphic(0);
    ZT_Graphic* foreground = getGraphic(1);
    if (background == nullptr && foreground == nullptr) {
        const ZT_KnobFamily::Look look = ZT_KnobFamily::lookOf(m_viewMan);
        ZT_KnobFamily::drawKnob(
            context, m_bounds, 0.0f, f, look,
            recording ? ZT_KnobFamily::namedColour(m_viewMan, "KnobRecord", "red") : nullptr);
        return;
    }
    if (background != nullptr) background->paintSimple(context, &m_bounds, 1.0f);
    if (foreground != nullptr) foreground->paintSimple(context, &m_bounds, f);
}

// --- Script lines ---

void ZT_View_Rec_Knob::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Rec_Knob::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
    ZT_ViewControl::setProperty(name, index, value);
}
