// The knob: binding, values, the angle mapping, mouse and wheel, menus,
// drawing and script keys.
//
// Positions: the knob keeps its value as a position linear along the
// sweep in port-0 units; mapValueCurve turns it into the parameter's
// value (direction 0) and back (direction 1).
//
// Quantise steps larger than the range: the drag's return into the range
// and the modulo double click step through the range once each way and
// end clamped, so no step size makes them loop; the stepped pointer needs
// at least two steps in the range and is otherwise drawn continuous; a
// modulo of step 0 has no period and counts as off.
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"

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
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

const int32_t kKnobValueTypes[] = {k_float, k_xyAxis};
const int32_t kKnobMenuTypes[] = {k_integer};
const ZT_PortDescriptor kKnobPorts[] = {{0, "Knob Value", 2, kKnobValueTypes},
                                        {1, "Menu", 1, kKnobMenuTypes}};
const char kKnobGraphics[][32] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};

using ZT_ControlMenus::itemArgument;

// Shared by all knobs: a press that set the value from the angle makes
// the drag follow the angle. One drag runs at a time.
bool s_angleFollowing = false;

// Rounds to hundredths, halves away from zero.
float hundredths(float v) {
    const float m = std::round(std::fabs(v) * 100.0f) * 0.01f;
    return v < 0.0f ? -m : m;
}

}  // namespace

// --- Script keys ---

struct ZT_View_Knob::ScriptKeys {
    using K = ZT_View_Knob;
    static constexpr ZT_ControlScriptKey<K> rows[] = {
        {"touchSelect",
         [](K& k, const char* v) {
             if (std::strcmp(v, "NO") == 0) k.m_touchSelect = false;
         },
         [](const K& k, std::string& v) {
             v = "NO";
             return !k.m_touchSelect;
         }},
        {"quantize",
         [](K& k, const char* v) {
             k.m_quantise = ZT_ControlScriptKeys::toFloat(v);
             k.m_useModulo = false;
             ZT_STD::printv("%s quantise->quantise_mod %f", k.m_name,
                            static_cast<double>(k.m_quantise));
         },
         nullptr},
        {"modulo",
         [](K& k, const char* v) {
             k.m_quantise = ZT_ControlScriptKeys::toFloat(v);
             k.m_useModulo = k.m_quantise != 0.0f;
             ZT_STD::printv("%s modulo->quantise_mod %f", k.m_name,
                            static_cast<double>(k.m_quantise));
         },
         nullptr},
        {"pointerSize",
         [](K& k, const char* v) { k.m_pointerSize = ZT_ControlScriptKeys::toFloat(v); },
         [](const K& k, std::string& v) {
             v = ZT_ControlScriptKeys::fromFloat(k.m_pointerSize);
             return k.m_pointerSize != 10.0f;
         }},
        {"pointerRadius",
         [](K& k, const char* v) { k.m_pointerRadius = ZT_ControlScriptKeys::toFloat(v); },
         [](const K& k, std::string& v) {
             v = ZT_ControlScriptKeys::fromFloat(k.m_pointerRadius);
             return k.m_pointerRadius != 50.0f;
         }},
        {"mouseTravelInPercentageOfUISize",
         [](K& k, const char* v) { k.m_mouseTravel = ZT_ControlScriptKeys::toInt(v); },
         [](const K& k, std::string& v) {
             v = ZT_ControlScriptKeys::fromInt(k.m_mouseTravel);
             return k.m_mouseTravel != 0;
         }},
    };
};

// --- Construction ---

ZT_ViewControl* ZT_View_Knob::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* knob = new ZT_View_Knob(viewMan, bounds);
    knob->setFactory(&ZT_View_Knob::create);
    return knob;
}

ZT_View_Knob::ZT_View_Knob(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_ModClient(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 2, kKnobPorts, 0, nullptr, 0, nullptr, 3, kKnobGraphics, false);
}

ZT_View_Knob::~ZT_View_Knob() = default;

bool ZT_View_Knob::isAngleFollowing() {
    return s_angleFollowing;
}

int ZT_View_Knob::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = appendSpotProperties(list, 0);
    list[n++] = ZT_PropertyDescriptor::makeInteger("foreGroundBlend", &m_foregroundBlend, 0, 12, 0,
                                                   1, ZT_BlendMode);
    list[n++] = ZT_PropertyDescriptor::makeInteger("pointerBlend", &m_pointerBlend, 0, 12, 0, 0.01f,
                                                   ZT_BlendMode);
    list[n++] =
        ZT_PropertyDescriptor::makeBoolean("pointerNeedsRotation", &m_pointerNeedsRotation, true);
    list[n++] =
        ZT_PropertyDescriptor::makeBoolean("backgroundNeedsValue", &m_backgroundNeedsValue, false);
    list[n++] = ZT_PropertyDescriptor::makeFloat("customScale", &m_customScale, 0, 10, 0, 0.01f);
    list[n++] = ZT_PropertyDescriptor::makeFloat("customSnap", &m_customSnap, 0, 10, 0, 0.01f);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("radialExtent", &m_radialExtent, -0.5f, 3, 0, 0.01f);
    list[n++] = ZT_PropertyDescriptor::makeFloat("quantize step", &m_quantise, 0, 20, 0, 0.1f);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("use modulo", &m_useModulo, false);
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("normedMouseTravel", &m_mouseTravel, 0, 100, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("MatrixRingRadius", &m_ringRadius, 1, 99, 95, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("MatrixRingWidth", &m_ringWidth, 1, 99, 4, 0.2f);
    return n;
}

// --- Ports and values ---

float ZT_View_Knob::range() const {
    const float r = m_maximum - m_minimum;
    return r != 0.0f ? r : 1.0f;
}

void ZT_View_Knob::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_minimum = parameter->minValue;
        m_maximum = parameter->maxValue;
        m_default = parameter->defaultValue;
        const float r = m_maximum - m_minimum;
        m_sensitivity = r > 4000.0f   ? 40.0f
                        : r > 1000.0f ? 10.0f
                        : r > 190.0f  ? 4.0f
                        : r > 130.0f  ? 2.0f
                                      : ZT_KnobFamily::smallRangeSensitivity(r);
    } else if (n == 1 && parameter != nullptr) {
        m_menu.bind(m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr, parameter);
    }
    ZT_View_ModClient::connectParameterPort(n, parameter);
}

const char* ZT_View_Knob::currentName() const {
    return m_menu.current();
}

void ZT_View_Knob::updateCaption() {
    const char* entry = currentName();
    if (entry == nullptr || getFirstChildControl() == nullptr) return;
    setLabelText(m_knobActive ? entry : "...");
    getFirstChildControl()->redraw();
}

void ZT_View_Knob::setParameterValue(int32_t n, void* value) {
    if (n == 0) {
        ZT_View_ModClient::setParameterValue(0, value);
        if (m_ports[0].parameter != nullptr && m_viewMan != nullptr)
            if (const void* current = ZT_ViewControl::getParameterValue(0)) {
                float v = 0.0f;
                std::memcpy(&v, current, sizeof v);
                m_position = mapValueCurve(0, 1, v);
            }
        return;
    }
    if (n != 1) {
        ZT_View_ModClient::setParameterValue(n, value);
        return;
    }
    if (value != nullptr) std::memcpy(&m_menu.value, value, sizeof m_menu.value);
    ZT_View_ModClient::setParameterValue(1, value);
    // A value outside the name table names nothing: the knob stays active.
    const char* entry = currentName();
    m_knobActive = entry == nullptr || std::strcmp(entry, "none") != 0;
    updateCaption();
}

void ZT_View_Knob::addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) {
    ZT_View_ModClient::addControl(child, layerMask, makeAbsolute);
    if (m_menu.names.empty()) return;
    const char* entry = currentName();
    ZT_View_Label::lockAsCaption(child, entry != nullptr && !m_knobActive ? "..." : entry);
}

// --- The angle ---

vec2 ZT_View_Knob::centre() const {
    return {std::trunc(m_bounds.x + m_bounds.w * 0.5f), std::trunc(m_bounds.y + m_bounds.h * 0.5f)};
}

float ZT_View_Knob::angleOf(const vec2& point) const {
    const vec2 c = centre();
    const float dx = std::trunc(point.x) - c.x, dy = std::trunc(point.y) - c.y;
    constexpr float kToDegrees = -180.0f / std::numbers::pi_v<float>;
    float a = std::atan2(dx, dy) * kToDegrees - ZT_KnobFamily::kSweepStartDegrees;
    if (a < 0.0f) a += 360.0f;
    if (a > 350.0f) a = 0.0f;
    if (a > ZT_KnobFamily::kSweepDegrees && a < ZT_KnobFamily::kSweepDegrees + 10.0f)
        a = ZT_KnobFamily::kSweepDegrees;
    return a;
}

float ZT_View_Knob::pointToValue(const vec2& point) {
    const float a = angleOf(point);
    if (a > ZT_KnobFamily::kSweepDegrees) return m_position;
    const float r = m_maximum - m_minimum;
    const float v = a / ZT_KnobFamily::kSweepDegrees * r + m_minimum;
    const float step = r < 25.0f ? 0.25f : (r < 50.0f ? 0.5f : 1.0f);
    return std::trunc(v / step) * step;
}

void ZT_View_Knob::showMatrixSource() {
    ZT_parameter* p = m_ports[0].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return;
    const ZT_parameterModuleInfo* module = door->getModuleInfo(p->moduleIndex);
    if (module == nullptr || std::strncmp(module->shortName, "MM", 2) != 0) return;
    const ZT_parameter* source = door->findParameter(module->shortName, "Source");
    if (source == nullptr) return;
    const int32_t number = static_cast<int32_t>(door->getParameterValue(source->ParamID, false));
    if (number > 0)
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowModulation, number, nullptr);
}

// --- Mouse ---

float ZT_View_Knob::dragStep() const {
    return m_useModulo ? 0.0f : m_quantise;
}

bool ZT_View_Knob::onSnapPoint() const {
    if (m_customSnap == 0.0f) return false;
    const float ratio = m_position / m_customSnap;
    return std::fabs(ratio - std::round(ratio)) < 1.0e-4f;
}

bool ZT_View_Knob::showNameMenu(const vec2& point) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return false;
    int32_t checked = 0;
    if (!m_menu.names.empty()) {
        const int32_t first = static_cast<int32_t>(std::trunc(m_menu.minimum));
        const int32_t last = static_cast<int32_t>(std::trunc(m_menu.maximum));
        const int32_t current = static_cast<int32_t>(std::trunc(m_menu.value));
        for (int32_t k = first; k <= last; ++k) {
            const char* entry = m_menu.names.at(k - first);
            if (entry == nullptr) break;
            const int32_t index =
                menu.action(k - first, entry, ZT_ParameterMenu::checkMark(k == current));
            if (k == current) checked = index;
        }
        menu.separator();
    }
    menu.addParameterItems(true);
    return menu.show(checked);
}

bool ZT_View_Knob::mouseDown(const vec2& point, uint32_t modifiers) {
    if (spotActive() && hitsSpot(point)) {
        m_handleDrag = true;
        m_fine = (modifiers & ZT_Modifier::Shift) != 0;
        m_lastHandlePoint = point;
        return true;
    }
    m_press = point;
    m_lastPoint = point;
    s_angleFollowing = false;
    const bool menuBound = m_ports[1].parameter != nullptr;
    if ((modifiers & ZT_Modifier::Control) != 0 && !menuBound) {
        if (m_ports[0].parameter == nullptr || m_viewMan == nullptr) return false;
        ZT_ParameterMenu menu(*this, point);
        menu.addParameterItems(true);
        MC_createMenu(m_ports[0].parameter);  // its section, after a separator
        return menu.show();
    }
    if ((modifiers & ZT_Modifier::Control) != 0 || !m_knobActive) return showNameMenu(point);

    if (menuBound && m_touchSelect && m_viewMan != nullptr)
        if (const char* entry = currentName()) m_viewMan->selectLayer(entry);
    showMatrixSource();
    if ((modifiers & ZT_Modifier::Option) != 0) {
        float v = mapValueCurve(0, 1, m_default);
        changeParameterValue(0, &v);
        return false;
    }
    const bool fine = (modifiers & ZT_Modifier::Shift) != 0 || m_customScale == 0.01f;
    m_fineDrag = fine;
    if (m_radialExtent != 0.0f) {
        const vec2 c = centre();
        const float dx = std::trunc(point.x) - c.x, dy = std::trunc(point.y) - c.y;
        const float inner = std::trunc(m_bounds.w * 0.5f * m_bounds.w * 0.5f);
        if (dx * dx + dy * dy > inner) {
            if (angleOf(point) <= ZT_KnobFamily::kSweepDegrees) {
                m_position = pointToValue(point);
                float v = m_position;
                changeParameterValue(0, &v);
                s_angleFollowing = true;
            } else {
                m_fineDrag = true;
            }
        }
    }
    m_startPosition = m_position;
    float shown = mapValueCurve(0, 0, m_position);
    sendParameterValue(0, &shown);
    return true;
}

void ZT_View_Knob::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_handleDrag) {
        MC_adjustMatrixParameter(m_lastHandlePoint.y - point.y);
        m_lastHandlePoint = point;
        return;
    }
    const float t = m_press.y - point.y;
    const float q = dragStep();
    m_lastPoint = point;
    if (s_angleFollowing && !m_fineDrag) {
        float v = pointToValue(point);
        if (q != 0.0f) v = (std::floor(v / q) - std::floor(m_position / q)) * q + m_position;
        if (v != m_position) changeParameterValue(0, &v);
        return;
    }
    const float r = m_maximum - m_minimum;
    float v = 0.0f;
    if (m_fineDrag) {
        v = m_startPosition + (m_sensitivity > 9.0f ? t : t * 0.01f);
    } else {
        if (m_customScale != 0.0f) {
            const float s = r < 11.0f ? 0.1f : (r < 25.0f ? 0.2f : (r < 50.0f ? 0.5f : 1.0f));
            v = m_startPosition + std::trunc(t * m_customScale / s) * s;
        } else if (m_mouseTravel != 0) {
            const ZT_ViewControl* root =
                m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
            const float height = root != nullptr ? root->getBounds().h : 0.0f;
            const float travel = static_cast<float>(m_mouseTravel) / 100.0f * height;
            v = travel > 0.0f ? m_startPosition + t / travel * r : m_startPosition;
        } else {
            v = m_startPosition + t * 0.5f * m_sensitivity;
        }
        // The knob sticks at each multiple of the snap for 3 drag steps.
        if (onSnapPoint()) {
            const uint8_t before = m_snapHold;
            if (m_snapHold > 0) --m_snapHold;
            if (before > 0) return;
        }
    }
    bool clamped = false;
    if (!(q >= 6.0f && !m_fineDrag)) {
        const float c = std::clamp(v, m_minimum, m_maximum);
        clamped = c != v;
        v = c;
    }
    if (v != m_position) {
        v = hundredths(v);
        if (q != 0.0f && !m_fineDrag) {
            float p = m_position;
            if (clamped) {
                p = v;
            } else {
                while (p - q >= v) p -= q;
                while (p + q <= v) p += q;
                if (q >= 6.0f) {
                    while (p < m_minimum) p += q;
                    while (p > m_maximum) p -= q;
                    // No repetition of the step lies in the range.
                    p = std::clamp(p, m_minimum, m_maximum);
                }
            }
            v = p;
        }
        changeParameterValue(0, &v);
    }
    if (onSnapPoint()) m_snapHold = 3;
}

void ZT_View_Knob::mouseUp(const vec2& point, uint32_t modifiers) {
    m_handleDrag = false;
}

void ZT_View_Knob::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (spotActive() && hitsSpot(point)) {
        MC_resetDepth();
        return;
    }
    if (m_ports[0].parameter != nullptr)
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
    float d = m_default;
    if (moduloOn()) {
        // The repetition of the default nearest to the position.
        const float q = m_quantise;
        while (d >= m_position + q / 2.0f) d -= q;
        while (m_position - q / 2.0f >= d) d += q;
        while (d < m_minimum) d += q;
        while (d > m_maximum) d -= q;
        d = std::clamp(d, m_minimum, m_maximum);
    }
    float v = mapValueCurve(0, 1, d);
    changeParameterValue(0, &v);
}

void ZT_View_Knob::mouseWheel(float delta, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (spotActive() && hitsSpot(m_viewMan->getLastMousePosition())) {
        m_fine = (modifiers & ZT_Modifier::Shift) != 0;
        MC_adjustMatrixParameter(delta);
        return;
    }
    if (!m_knobActive) return;
    if (m_ports[0].parameter != nullptr && !m_viewMan->isUndoHeldByWheel()) {
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
        m_viewMan->holdUndoForWheel();
    }
    if (isTracking()) {
        // The wheel moves the value of a drag as the pointer moving up
        // would: the press point goes down by 0.2 pixels a step.
        m_press.y += delta * 0.2f;
        mouseDrag(m_lastPoint, modifiers);
        return;
    }
    if ((modifiers & ZT_Modifier::Shift) != 0) {
        const float v =
            std::clamp(m_position + (delta > 0.0f ? 0.01f : -0.01f), m_minimum, m_maximum);
        if (v != m_position) {
            float value = v;
            changeParameterValue(0, &value);
        }
        return;
    }
    if (m_quantise != 0.0f && !m_useModulo) {
        float v = m_position + (delta > 0.0f ? m_quantise : -m_quantise);
        if (v >= m_minimum && v <= m_maximum) changeParameterValue(0, &v);
        return;
    }
    const float customScale = m_customScale;
    m_customScale = 0.0f;
    const vec2 c = centre();
    mouseDown(c, 0);
    mouseDrag({c.x, c.y - 2.0f * delta}, 0);
    m_customScale = customScale;
}

bool ZT_View_Knob::mouseEnter(const vec2& previous, const vec2& point) {
    const ZT_parameter* p = m_ports[0].parameter;
    if (p != nullptr && (p->flags & ZT_ParamFlag_Hidden) != 0) return false;
    float v = mapValueCurve(0, 0, m_position);
    updateValueText(0, &v);
    return true;
}

ZT_ViewControl* ZT_View_Knob::hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) {
    ZT_ViewControl* hit = ZT_View_ModClient::hitSelf(point, logFlag, best);
    if (isInEditMode() || !isVisible(false) || m_radialExtent == 0.0f) return hit;
    // The clickable circle: (1 + radial extent) x half the width.
    const float R = m_radialExtent * m_bounds.w * 0.5f + m_bounds.w * 0.5f;
    const vec2 c = centre();
    const float dx = std::trunc(point.x) - c.x, dy = std::trunc(point.y) - c.y;
    const bool inside = dx * dx + dy * dy < std::trunc(R * R);
    if (hit == this) return inside ? this : nullptr;
    return inside ? this : hit;
}

bool ZT_View_Knob::acceptsKeyControl() {
    return m_knobActive && ZT_View_ModClient::acceptsKeyControl();
}

void ZT_View_Knob::getLearnableParameters(std::vector<ZT_parameter*>& parameters) {
    ZT_parameter* p = m_ports[0].parameter;
    if (p == nullptr) return;
    const int32_t kind = p->type & 0xFF;
    if (kind == k_meter || kind == k_complex || kind == k_target) return;
    if ((p->flags & (ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly | ZT_ParamFlag_NoMidiLearn)) != 0)
        return;
    if (p->minValue == p->maxValue) return;
    parameters.push_back(p);
}

// --- Messages and menus ---

void ZT_View_Knob::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id != ZT_ViewMessage_CollectLinkTargets) {
        ZT_View_ModClient::receiveMessage(sender, id, argument, data);
        return;
    }
    ZT_ControlMenus::addLinkTarget(*this, argument, data);
}

bool ZT_View_Knob::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_View_ModClient::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(
        0, ZT_MenuCommand::Action | (1 << 16), "touchSelect", nullptr,
        ZT_MenuItem::kCheckable | (m_touchSelect ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    const char* actions[] = {"Value To CustomScale",   "Value To CustomSnap",
                             "Value To Quantise",      "Value To Modulo",
                             "Value To PointerRadius", "Value To PointerSize"};
    for (int32_t a = 0; a < 6; ++a)
        m_viewMan->addMenuItem(0, ZT_MenuCommand::Action | ((a + 2) << 16), actions[a], nullptr, 0,
                               nullptr);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    ZT_ControlMenus::addValueToStringMenu(*this, m_ports[0], 0);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Knob::menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) {
    if (item != nullptr && value == ZT_MenuValue::GuiEdit) {
        const int32_t command = item->id & 0xFFFF;
        if (command == ZT_MenuCommand::Object && item->data != nullptr) {
            m_ports[0].valueToString = static_cast<ZT_ValueToStringObject*>(item->data);
            redraw();
            return true;
        }
        if (command == ZT_MenuCommand::Action) {
            switch (itemArgument(item)) {
                case 1:
                    m_touchSelect = !m_touchSelect;
                    break;
                case 2:
                    m_customScale = m_position;
                    break;
                case 3:
                    m_customSnap = m_position;
                    break;
                case 4:
                    setQuantise(m_position, false);
                    break;
                case 5:
                    setQuantise(m_position, true);
                    break;
                case 6:
                    m_pointerRadius = m_position;
                    break;
                case 7:
                    m_pointerSize = m_position;
                    break;
                default:
                    return ZT_View_ModClient::menuCommand(point, value, index, item);
            }
            return true;
        }
    }
    if (MC_menuCommand(value, item)) return true;
    if (item != nullptr && value == 0 && (item->id & 0xFFFF) == ZT_MenuCommand::Action) {
        float v = static_cast<float>(itemArgument(item)) + m_menu.minimum;
        changeParameterValue(1, &v);
        return true;
    }
    return ZT_View_ModClient::menuCommand(point, value, index, item);
}

// --- Drawing ---

float ZT_View_Knob::pointerPosition() const {
    const float r = range();
    const bool modulo = moduloOn();
    const float qd = modulo ? 0.0f : m_quantise;
    const float x = modulo ? r * m_position / m_quantise : m_position;
    float pos = (x - m_minimum) / r;
    if (qd != 0.0f && m_minimum <= 0.0f) {
        // One step of the pointer per threshold passed; a step above half
        // the range leaves fewer than two steps: the pointer is continuous.
        const float steps = std::trunc(r / qd) - 1.0f;
        if (steps >= 1.0f) {
            const float passed = std::max(0.0f, std::ceil((x - m_minimum) / qd) - 1.0f);
            pos = std::min(1.0f, passed / steps);
        }
    }
    if (modulo && m_ports[0].parameter != nullptr) {
        pos -= std::floor(pos);
        if (pos <= 0.0f) pos = 1.0f;  // wrapped into (0, 1]
    }
    if (m_knobActive) {
        if (m_position == m_minimum) return 0.0f;
        if (m_position == m_maximum) return 1.0f;
        return pos;
    }
    float span = r;
    if (qd != 0.0f && m_minimum > 0.0f) {
        float hi = std::round((m_maximum + r) / qd) * qd - std::trunc(r);
        if (hi > m_maximum) hi -= qd;
        float lo = std::round((m_minimum + r) / qd) * qd - std::trunc(r);
        if (lo < m_minimum) lo += qd;
        if (hi - lo > 0.0f) span = hi - lo;
    }
    return (m_default - m_minimum) / span;
}

void ZT_View_Knob::draw(ZT_Context* context) {
    const float pos = pointerPosition();
    ZT_Graphic* background = getGraphic(0);
    ZT_Graphic* foreground = getGraphic(1);
    ZT_Graphic* pointer = getGraphic(2);
    if (background == nullptr && foreground == nullptr && pointer == nullptr) {
        const bool bipolar = -m_minimum == m_maximum;
        ZT_KnobFamily::drawKnob(context, m_bounds, bipolar ? 0.5f : 0.0f, pos,
                                ZT_KnobFamily::lookOf(m_viewMan));
        MC_drawModHandle(context);
        return;
    }
    if (background != nullptr)
        background->paintSimple(context, &m_bounds, m_backgroundNeedsValue ? pos : 1.0f);
    if (foreground != nullptr) {
        const int previous = context->getBlendMode();
        if (m_foregroundBlend > 0) context->setBlendMode(m_foregroundBlend);
        foreground->paintSimple(context, &m_bounds, pos);
        if (m_foregroundBlend > 0) context->setBlendMode(previous);
    }
    if (pointer != nullptr) {
        const int previous = context->getBlendMode();
        if (m_pointerBlend > 0) context->setBlendMode(m_pointerBlend);
        if (m_pointerNeedsRotation) {
            const float angle =
                (pos - 0.5f) * ZT_KnobFamily::kSweepDegrees * std::numbers::pi_v<float> / 180.0f;
            const float size = m_pointerSize * m_bounds.w * 0.01f;
            const float radius = m_pointerRadius * m_bounds.w * 0.005f;
            const float cx = m_bounds.x + m_bounds.w * 0.5f, cy = m_bounds.y + m_bounds.h * 0.5f;
            ZT_Rect r = {cx + std::sin(angle) * radius - size / 2.0f,
                         cy - std::cos(angle) * radius - size / 2.0f, size, size};
            pointer->paintSimple(context, &r, 1.0f);
        } else {
            pointer->paintSimple(context, &m_bounds, pos);
        }
        if (m_pointerBlend > 0) context->setBlendMode(previous);
    }
    MC_drawModHandle(context);
}

void ZT_View_Knob::MC_drawModulation(ZT_Context* context, int32_t reserved, ZT_Colour* colour,
                                     ZT_Colour* highlight, float depth) {
    const float r = range();
    const float p0 = (m_position - m_minimum) / r;
    const float f = -m_minimum == m_maximum ? 0.5f : 1.0f;
    const float p1 = std::clamp(p0 + depth * 0.01f * f, 0.0f, 1.0f);
    if (p1 == p0) return;
    const vec2 c = {m_bounds.x + m_bounds.w * 0.5f, m_bounds.y + m_bounds.h * 0.5f};
    vec2 points[ZT_KnobFamily::kMaxArcPoints];
    const int32_t n =
        ZT_KnobFamily::arcPoints(c, m_ringRadius * m_bounds.w * 0.005f, p0, p1, 3.0f, points);
    if (n < 2) return;
    const float width = m_bounds.w * m_ringWidth * 0.01f;
    context->setColour(colour);
    context->strokePath(points, n, false, width);
    context->setColour(highlight);
    context->strokePath(points, n, false, width * 0.5f);
}

// --- Script lines ---

void ZT_View_Knob::outputControl(FILE* file) {
    ZT_View_ModClient::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Knob::setProperty(const char* name, int32_t index, const char* value) {
    ZT_View_ModClient::setProperty(name, index, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
