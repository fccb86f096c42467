// The display: binding and value texts, mouse, wheel, value menus,
// drawing and script keys. The modulation-target behaviour of displays
// bound to a parameter reference is in ZT_View_DisplayTargets.cpp.
#include "ZT_View/Controls/Displays/ZT_View_Display.h"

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
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

const int32_t kDisplayValueTypes[] = {k_integer, k_target};
const int32_t kDisplayMeterTypes[] = {k_meter};
const int32_t kDisplayTargetTypes[] = {k_float};
const ZT_PortDescriptor kDisplayPorts[] = {{0, "integer", 2, kDisplayValueTypes},
                                           {1, "meter", 1, kDisplayMeterTypes},
                                           {2, "target", 1, kDisplayTargetTypes}};
const char kDisplayColours[][32] = {"Background", "Border", "Text", "TextInactive"};
const char kDisplayGraphics[][32] = {"DisplayBackground", "DisplayValue"};
const char kDragModeNames[][32] = {"auto", "force drag", "force menu", ""};
constexpr uint32_t kEverySent = 0x80000000u;

int32_t roundHalfUp(float v) {
    return static_cast<int32_t>(std::floor(v + 0.5f));
}

}  // namespace

// --- Script keys ---

struct ZT_View_Display::ScriptKeys {
    using D = ZT_View_Display;
    static void yes(std::string& v) { v = "yes"; }
    static constexpr ZT_ControlScriptKey<D> rows[] = {
        {"clientpane",
         [](D& d, const char* v) {
             ZT_ViewControl* root =
                 d.m_viewMan != nullptr ? d.m_viewMan->getRootControl() : nullptr;
             d.m_clientPane = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, v));
             if (d.m_clientPane == nullptr)
                 ZT_STD::printv("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n",
                                d.m_name, v);
             else if (d.parameter() != nullptr)
                 d.followWithPane();
         },
         [](const D& d, std::string& v) {
             if (d.m_clientPane != nullptr) v = d.m_clientPane->getName();
             return d.m_clientPane != nullptr;
         }},
        {"iterate", [](D& d, const char*) { d.m_iterate = true; },
         [](const D& d, std::string& v) {
             yes(v);
             return d.m_iterate;
         }},
        {"forceDrag", [](D& d, const char*) { d.m_dragMode = kForceDrag; }, nullptr},
        {"invisibleDefault", [](D& d, const char*) { d.m_invisibleDefault = true; },
         [](const D& d, std::string& v) {
             yes(v);
             return d.m_invisibleDefault;
         }},
        {"valueList",
         [](D& d, const char* v) {
             d.m_valueListName = v != nullptr ? v : "";
             if (ZT_parameter* p = d.parameter()) d.connectParameterPort(0, p);
         },
         [](const D& d, std::string& v) {
             v = d.m_valueListName;
             return !d.m_valueListName.empty();
         }},
        {"normedMouseTravel",
         [](D& d, const char* v) { d.m_normedMouseTravel = ZT_ControlScriptKeys::toInt(v); },
         [](const D& d, std::string& v) {
             v = ZT_ControlScriptKeys::fromInt(d.m_normedMouseTravel);
             return d.m_normedMouseTravel != 0;
         }},
    };
};

// --- Construction ---

ZT_ViewControl* ZT_View_Display::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* display = new ZT_View_Display(viewMan, bounds);
    display->setFactory(&ZT_View_Display::create);
    return display;
}

ZT_View_Display::ZT_View_Display(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 3, kDisplayPorts, 0, nullptr, 4, kDisplayColours, 2, kDisplayGraphics, false);
    setWheelEditEnabled(true);
}

ZT_View_Display::~ZT_View_Display() {
    // The beam's target is process-wide: neither the target nor the display
    // dragging the beam (an editor closed during the drag, when no control
    // hears of another's deletion) leaves it pointing into a freed editor.
    if (getBeamTarget() == this || m_beamActive) setBeamTarget(nullptr);
}

int ZT_View_Display::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] =
        ZT_PropertyDescriptor::makeBoolean("Value Menu upside down", &m_valueMenuUpsideDown, false);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Sort Menu alphabetically",
                                                   &m_sortMenuAlphabetically, false);
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("normedMouseTravel", &m_normedMouseTravel, 0, 100, 0, 1);
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("inactiveValue", &m_inactiveValue, -100, 100, 0, 1);
    list[n++] =
        ZT_PropertyDescriptor::makeBoolean("only On-Off Feedback", &m_onlyOnOffFeedback, false);
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("Drag Mode", &m_dragMode, 0, 2, 0, 1, kDragModeNames);
    return n;
}

// --- Ports and values ---

int32_t ZT_View_Display::kind() const {
    return parameter() != nullptr ? (parameter()->type & 0xFF) : -1;
}

bool ZT_View_Display::allowed(int32_t v) const {
    const ZT_parameter* p = parameter();
    if (p == nullptr || p->allowedSourcesSet == 0) return true;
    if (v < 0 || v >= 128) return false;
    return (p->allowedSources[v / 32] & (1u << (v % 32))) != 0;
}

void ZT_View_Display::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (n == 0 && parameter != nullptr) {
        m_valueNames.clear();
        m_namedList = nullptr;
        m_listStrings.clear();
        if ((parameter->type & 0xFF) == k_integer) {
            m_minimum = parameter->minValue;
            m_maximum = parameter->maxValue;
            m_default = parameter->defaultValue;
            if (!m_valueListName.empty()) {
                // The script's own list of the values (grouped names).
                m_namedList = m_viewMan != nullptr
                                  ? m_viewMan->getNamedValueList(m_valueListName.c_str())
                                  : nullptr;
                if (m_namedList == nullptr)
                    ZT_STD::printv("WARNING: %s: no value list %s", m_name,
                                   m_valueListName.c_str());
            } else if ((parameter->flags & ZT_ParamFlag_ModSource) != 0 &&
                       parameter->maxValue > 10.0f) {
                m_namedList =
                    m_viewMan != nullptr ? m_viewMan->getNamedValueList("ModulationMenu") : nullptr;
                m_dragMode = kForceMenu;
            }
            if (m_namedList != nullptr) {
                for (int32_t i = 0; i < m_namedList->getCount(); ++i)
                    m_listStrings.push_back(
                        {m_namedList->entry(i).id, m_namedList->entry(i).label});
            } else {
                m_valueNames.fillFromParameter(door, parameter);
            }
        }
    } else if (n == 1 && parameter != nullptr) {
        m_meterMinimum = parameter->minValue;
        m_meterMaximum = parameter->maxValue;
        m_meterValue = 0.0f;
        setTimerEnabled(true);
    }
    ZT_FontControl::connectParameterPort(n, parameter);
}

const std::vector<ZT_ValueString>* ZT_View_Display::getValueStrings(int32_t n) {
    return n == 0 && m_namedList != nullptr ? &m_listStrings : nullptr;
}

void ZT_View_Display::setParameterValue(int32_t n, void* value) {
    ZT_FontControl::setParameterValue(n, value);
    if (n != 0 || value == nullptr) return;
    std::memcpy(&m_value, value, sizeof m_value);
    followWithPane();
}

void ZT_View_Display::followWithPane() {
    if (m_clientPane == nullptr) return;
    const int32_t layer = static_cast<int32_t>(m_value - m_minimum + 0.5f);
    if (layer != m_clientPane->getCurrentLayer() && layer >= 0 &&
        layer < m_clientPane->getNumLayers())
        m_clientPane->setLayer(layer);
}

void ZT_View_Display::changeParameterValue(int32_t n, void* value) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr || value == nullptr) return;
    if (port->parameter != nullptr) {
        const int32_t k = port->parameter->type & 0xFF;
        if (k == k_complex) {
            sendParameterValue(n, value);
        } else {
            float v = 0.0f;
            std::memcpy(&v, value, sizeof v);
            v = mapValueCurve(n, 0, v);
            if (k == k_integer || k == k_target) v = std::floor(v + 0.5f);
            sendParameterValue(n, &v);
        }
    }
    setParameterValue(n, value);
    if (parameter() != nullptr) writeInfo();
}

void ZT_View_Display::change(float v) {
    changeParameterValue(0, &v);
}

const char* ZT_View_Display::listLabel(int32_t id) const {
    // Separators and headings carry negative ids: they name no value.
    if (m_namedList == nullptr || id < 0) return nullptr;
    for (int32_t i = 0; i < m_namedList->getCount(); ++i)
        if (m_namedList->entry(i).id == id) return m_namedList->entry(i).label;
    return nullptr;
}

bool ZT_View_Display::listHas(int32_t id) const {
    return listLabel(id) != nullptr;
}

const char* ZT_View_Display::nameOf(float v) const {
    if (!m_valueNames.empty())
        return m_valueNames.at(static_cast<int32_t>(std::trunc(v - m_minimum)));
    return listLabel(roundHalfUp(v));
}

void ZT_View_Display::writeInfo() {
    ZT_parameter* p = parameter();
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (p == nullptr || door == nullptr || info == nullptr) return;
    info->object = door->getModuleInfo(p->moduleIndex);
    std::snprintf(info->name, sizeof info->name, "%s", p->longName);
    const char* name = m_valueNames.at(roundHalfUp(m_value - m_minimum));
    if (name == nullptr && m_valueNames.empty()) name = listLabel(roundHalfUp(m_value));
    if (name != nullptr)
        std::snprintf(info->value, sizeof info->value, "%s", name);
    else if (m_namedList != nullptr)
        ;  // no entry has that id: the text stays
    else if (kind() == k_target)
        std::snprintf(info->value, sizeof info->value, "%s", referenceText(m_value).c_str());
    else
        std::snprintf(info->value, sizeof info->value, "%d", roundHalfUp(m_value));
    m_viewMan->displayInfoChanged(0, true);
}

void ZT_View_Display::timer() {
    float v = 0.0f;
    if (!ZT_ControlPolling::currentValue(*this, m_ports[1].parameter, v) || v == m_meterValue)
        return;
    m_meterValue = v;
    redraw();
}

// --- Mouse ---

bool ZT_View_Display::mouseDown(const vec2& point, uint32_t modifiers) {
    ZT_parameter* p = parameter();
    if (p == nullptr || p->minValue == p->maxValue || m_viewMan == nullptr) return false;
    const int32_t k = kind();
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (k == k_target) {
            showModulationMenu(point);
            return false;
        }
        if (k != k_integer) return false;
        ZT_ParameterMenu menu(*this, point);
        int32_t marked = 0;
        if (m_iterate || m_maximum - m_minimum < 40.0f) {
            marked = addValueMenuItems();
            menu.separator();
        }
        if (m_sortMenuAlphabetically) m_viewMan->sortMenus();
        menu.addParameterItems();
        menu.show(marked);
        return false;
    }
    if (k == k_target) {
        setBeamTarget(nullptr);  // a new beam starts without a target
        m_beamEnd = point;
        m_beamOrigin = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
        m_beamActive = true;
        m_viewMan->addTopLayerControl(this, true, true);
        ZT_Rect area = getBeamBounds(true);
        m_viewMan->redrawRect(&area);
        return true;
    }
    if (k != k_integer) return false;
    if (m_iterate) {
        float v = m_value + 1.0f;
        if (v > p->maxValue) v = p->minValue;
        change(v);
        return true;
    }
    if ((m_maximum - m_minimum > 49.0f && m_dragMode == kDragAuto) || m_dragMode == kForceDrag) {
        m_dragReference = point;
        m_dragging = true;
        return true;
    }
    m_viewMan->beginMenu(this, &point, 0);
    const int32_t marked = addValueMenuItems();
    if (m_sortMenuAlphabetically) m_viewMan->sortMenus();
    m_viewMan->showPopupMenu(0, marked);
    return false;
}

void ZT_View_Display::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_beamActive) {
        // The beam may cross the whole editor: the overlay panes step
        // aside until the release.
        ZT_View_OverlayState::hideOverlays(m_overlayState, true, m_viewMan);
        getBeamBounds(true);
        m_beamEnd = point;
        ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
        ZT_ViewControl* hovered =
            root != nullptr ? root->getControlInPoint(point, false, nullptr) : nullptr;
        ZT_ViewControl* target = nullptr;
        if (hovered != nullptr && hovered != this) {
            const ZT_parameter* lock = hovered->getModulationTarget(1, nullptr, nullptr);
            auto* other = dynamic_cast<ZT_View_Display*>(hovered);
            if ((lock != nullptr && (lock->flags & ZT_ParamFlag_Modulatable) != 0) ||
                (other != nullptr && other->findValueIndex(4, nullptr, parameter()) != kNoValue))
                target = hovered;
        }
        setBeamTarget(target);
        ZT_Rect area = getBeamBounds(false);
        m_viewMan->redrawRect(&area);
        return;
    }
    if (m_dragging) {
        float dy = point.y - m_dragReference.y;
        if (m_normedMouseTravel != 0) {
            const ZT_ViewControl* root =
                m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
            const float height = root != nullptr ? root->getBounds().h : 0.0f;
            const float travel = static_cast<float>(m_normedMouseTravel) / 100.0f * height;
            dy = travel > 0.0f ? dy / travel * (m_maximum - m_minimum) : 0.0f;
        }
        if (std::fabs(dy) < 1.0f) return;
        m_dragReference = point;
        change(std::clamp(m_value - dy, m_minimum, m_maximum));
        return;
    }
    if (m_iterate) copyToSibling(point);
}

void ZT_View_Display::copyToSibling(const vec2& point) {
    ZT_ViewControl* parent = getParentControl();
    if (parent == nullptr) return;
    ZT_ViewControl* other = parent->getControlInPoint(point, false, nullptr);
    if (other == nullptr || other == this || other->getParentControl() != parent) return;
    const ZT_Rect& b = other->getBounds();
    if (b.w != m_bounds.w || b.h != m_bounds.h) return;
    const ZT_parameter* mine = parameter();
    const ZT_parameter* theirs = other->getParamInfo(0);
    if (mine == nullptr || theirs == nullptr) return;
    if (mine->minValue != theirs->minValue || mine->maxValue != theirs->maxValue ||
        mine->shortName[0] != theirs->shortName[0])
        return;
    float v = m_value;
    other->changeParameterValue(0, &v);
}

void ZT_View_Display::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_beamActive) beamRelease();
}

void ZT_View_Display::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    ZT_parameter* p = parameter();
    if (p == nullptr || kind() != k_integer) return;
    if (m_iterate) {
        float v = m_value + 1.0f;
        if (v > p->maxValue) v = p->minValue;
        change(std::floor(v + 0.5f));
    }
    if (m_dragging) change(std::floor(p->defaultValue + 0.5f));
}

void ZT_View_Display::mouseWheel(float delta, uint32_t modifiers) {
    ZT_parameter* p = parameter();
    if (p == nullptr || m_viewMan == nullptr) return;
    if (!m_viewMan->isUndoHeldByWheel()) {
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", p, this));
        m_viewMan->holdUndoForWheel();
    }
    if (kind() != k_integer || (p->flags & kEverySent) != 0) return;
    const int32_t current = roundHalfUp(m_value);
    const int32_t lo = static_cast<int32_t>(p->minValue), hi = static_cast<int32_t>(p->maxValue);
    int32_t next = current;
    if (m_namedList != nullptr) {
        const int32_t count = m_namedList->getCount();
        int32_t at = -1;
        for (int32_t i = 0; i < count && at < 0; ++i)
            if (m_namedList->entry(i).id == current) at = i;
        if (at < 0) return;
        const int32_t step = delta > 0.0f ? 1 : -1;
        int32_t i = at + step;
        while (i >= 0 && i < count &&
               (m_namedList->entry(i).id < 0 || !allowed(m_namedList->entry(i).id)))
            i += step;
        if (i < 0 || i >= count) return;
        next = m_namedList->entry(i).id;
    } else {
        const int32_t step = delta > 0.0f ? 1 : (delta < 0.0f ? -1 : 0);
        if (p->allowedSourcesSet != 0) {
            if (step == 0 && !allowed(current)) return;
            int32_t v = current + step;
            const int32_t low = std::min(lo, static_cast<int32_t>(m_minimum));
            if (v < low || v > hi) return;
            while (!allowed(v)) {
                if (v == hi || v == low) return;
                v += step;
            }
            next = v;
        } else {
            next = current + step;
        }
    }
    next = std::clamp(next, lo, hi);
    if (static_cast<float>(next) != m_value) change(static_cast<float>(next));
}

bool ZT_View_Display::mouseEnter(const vec2& previous, const vec2& point) {
    const ZT_parameter* p = parameter();
    if (p != nullptr && (p->flags & ZT_ParamFlag_Hidden) != 0) return false;
    if (p != nullptr) writeInfo();
    return true;
}

// --- Menus ---

int32_t ZT_View_Display::addValueMenuItems() {
    ZT_parameter* p = parameter();
    if (p == nullptr || m_viewMan == nullptr) return 0;
    const int32_t current = roundHalfUp(m_value);
    const int32_t lo = static_cast<int32_t>(p->minValue), hi = static_cast<int32_t>(p->maxValue);
    const bool marks = (p->flags & kEverySent) == 0;
    int32_t marked = 0;
    const auto add = [&](int32_t v, const char* title) {
        const bool on = marks && v == current;
        const int32_t index = m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, v - lo), title, nullptr,
            ZT_MenuItem::kCheckable | (on ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
        if (on) marked = index;
    };
    if (!m_valueNames.empty()) {
        for (int32_t i = 0; i <= hi - lo; ++i) {
            const int32_t v = m_valueMenuUpsideDown ? hi - i : lo + i;
            const char* name = m_valueNames.at(v - lo);
            if (name == nullptr || std::strcmp(name, "#hidden") == 0 || !allowed(v)) continue;
            add(v, name);
        }
    } else if (m_namedList != nullptr) {
        // A heading (a negative id with a title) opens a submenu of that
        // title for the entries up to the next heading or separator: a long
        // list reads by its groups. The heading of the current value's
        // group is checked too, and opens under the pointer.
        int32_t menu = 0, heading = 0;
        for (int32_t i = 0; i < m_namedList->getCount(); ++i) {
            const ZT_NamedValueEntry& e = m_namedList->entry(i);
            if (std::strcmp(e.label, "#hidden") == 0) continue;
            if (std::strcmp(e.label, "-") == 0) {
                menu = heading = 0;
                m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
                continue;
            }
            if (e.id < 0) {
                if (e.label[0] == '\0') continue;  // the list's end mark
                menu = m_viewMan->addSubMenu(0, e.label, nullptr, false);
                heading = m_viewMan->getMenuItemCount();
                continue;
            }
            const int32_t v =
                std::strcmp(e.label, "default") == 0 ? static_cast<int32_t>(p->defaultValue) : e.id;
            if (!allowed(v) || v < lo || v > hi) continue;
            const bool on = marks && v == current;
            const int32_t index = m_viewMan->addMenuItem(
                menu, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, v - lo), e.label, nullptr,
                ZT_MenuItem::kCheckable | (on ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
            if (!on) continue;
            marked = index;
            if (heading != 0) {
                m_viewMan->getMenuItem(heading)->flags |= ZT_MenuItem::kChecked;
                marked = heading;
            }
        }
    }
    return marked;
}

bool ZT_View_Display::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t panes = m_viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    sendMessage(ZT_ViewMask_Controls, 47, panes, m_clientPane);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const auto checked = [](bool on) {
        return ZT_MenuItem::kCheckable | (on ? uint32_t{ZT_MenuItem::kChecked} : 0u);
    };
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), "iterate",
                           nullptr, checked(m_iterate), nullptr);
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 2),
                           "invisible Default", nullptr, checked(m_invisibleDefault), nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Display::menuCommand(const vec2& point, int32_t value, int32_t index,
                                  ZT_MenuItem* item) {
    if (item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (value == ZT_MenuValue::GuiEdit) {
        if (command == ZT_MenuCommand::Action && (argument == 1 || argument == 2)) {
            (argument == 1 ? m_iterate : m_invisibleDefault) ^= true;
            redraw();
            return true;
        }
        if (command == ZT_MenuCommand::Object && item->data != nullptr) {
            m_clientPane = static_cast<ZT_ViewControl*>(item->data);
            redraw();
            return true;
        }
        return ZT_FontControl::menuCommand(point, value, index, item);
    }
    ZT_parameter* p = parameter();
    if (value != 0 || command != ZT_ContextCommand::Value || p == nullptr)
        return ZT_FontControl::menuCommand(point, value, index, item);
    auto* other = static_cast<ZT_parameter*>(item->data);
    if (other != nullptr && other != p) {
        ZT_STD::printv("Display sets alien parameter!");
        float v = static_cast<float>(argument) + other->minValue;
        if ((other->type & 0xFF) == k_complex) {
            ZT_STD::printv(
                "ALERT! InfoDisplay sets value for unknown parameter (nullptr or complex)");
            return true;
        }
        ZT_STD::printv("InfoDisplay sets alien parameter value %d for %s", static_cast<int32_t>(v),
                       other->longName);
        if (ZT_View_Interface* door = m_viewMan->getViewInterface())
            door->view_setParameter(other->ParamID, &v);
        redraw();
        return true;
    }
    float v = static_cast<float>(argument);
    if (kind() == k_integer) {
        v += p->minValue;
    } else if (kind() == k_target && item->id <= 0xffff) {
        resetTargetParameters();
    }
    v = std::floor(v + 0.5f);
    if (v != m_value || (p->flags & kEverySent) != 0) {
        ZT_STD::printv("ParameterValueSet ( 0, &inValue ); %f", static_cast<double>(v));
        change(v);
    }
    if (m_clientPane != nullptr && item->id >= 0 && argument < m_clientPane->getNumLayers() &&
        argument != m_clientPane->getCurrentLayer())
        m_clientPane->setLayer(argument);
    return true;
}

void ZT_View_Display::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    // A client pane being deleted leaves the display first.
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr) {
        if (sender == m_clientPane) m_clientPane = nullptr;
        if (m_beamActive && sender == getBeamTarget()) setBeamTarget(nullptr);
    }
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

// --- Drawing ---

std::string ZT_View_Display::currentText() {
    if (kind() == k_target) return referenceText(m_value);
    const char* name = nameOf(m_value);
    return name != nullptr ? name : "";
}

void ZT_View_Display::draw(ZT_Context* context) {
    if (m_invisibleDefault && static_cast<float>(roundHalfUp(m_value)) == m_default) return;
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &bounds, 1.0f);
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    const bool atDefault = static_cast<float>(roundHalfUp(m_value)) == m_default;
    if (ZT_Graphic* g = getGraphic(1)) {
        float pos = 0.0f;
        if (m_onlyOnOffFeedback) {
            pos = atDefault ? 0.0f : 1.0f;
        } else if (m_ports[1].parameter != nullptr) {
            const float r = m_meterMaximum - m_meterMinimum;
            pos = r != 0.0f ? (m_meterValue - m_meterMinimum) / r : 0.0f;
        } else {
            const float r = m_maximum - m_minimum;
            pos = r != 0.0f ? (m_value - m_minimum) / r : 0.0f;
        }
        g->paintSimple(context, &bounds, pos);
        return;
    }
    if (m_onlyOnOffFeedback) return;
    ZT_Colour* text = getColour(2);
    if (m_value == static_cast<float>(m_inactiveValue) && getColour(3) != nullptr)
        text = getColour(3);
    if (text != nullptr)
        context->setColour(text);
    else
        context->setColourRGBA32(0x000000FF);
    const std::string shown = currentText();
    if (shown.empty()) return;
    ZT_Rect r = {m_bounds.x, m_bounds.y + m_fontVOffset, m_bounds.w, m_bounds.h};
    context->drawTextNative(shown.c_str(), &r, m_fontAlignment, m_fontVAlignment);
}

// --- Copies and script lines ---

void ZT_View_Display::cloneSettingsTo(ZT_ViewControl* copy) {
    ZT_FontControl::cloneSettingsTo(copy);
    auto* d = dynamic_cast<ZT_View_Display*>(copy);
    if (d == nullptr) return;
    d->m_iterate = m_iterate;
    d->m_dragMode = m_dragMode;
    d->m_invisibleDefault = m_invisibleDefault;
    d->m_valueMenuUpsideDown = m_valueMenuUpsideDown;
    d->m_sortMenuAlphabetically = m_sortMenuAlphabetically;
    d->m_onlyOnOffFeedback = m_onlyOnOffFeedback;
    d->m_valueListName = m_valueListName;
}

void ZT_View_Display::outputProperties(FILE* file) {
    ZT_FontControl::outputProperties(file);
    if (file == nullptr) return;
    // The display's own keys carry id 1, "normedMouseTravel" id 0.
    const std::string name = escapeScriptValue(m_name);
    for (const ZT_ControlScriptKey<ZT_View_Display>& key : ScriptKeys::rows) {
        std::string value;
        if (key.write == nullptr || !key.write(*this, value)) continue;
        const bool idZero = std::strcmp(key.name, "normedMouseTravel") == 0;
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s'", name.c_str(),
                     key.name, idZero ? 0 : 1, escapeScriptValue(value).c_str());
    }
}

void ZT_View_Display::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    if (ZT_ControlScriptKeys::readOlderTextKey(*this, name, value)) return;
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
