#include "ZT_View/Controls/Knobs/ZT_View_SnapshotDial.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/Knobs/ZT_KnobFamily.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

const int32_t kDialValueTypes[] = {k_float};
const int32_t kDialMeterTypes[] = {k_meter};
const ZT_PortDescriptor kSnapshotDialPorts[] = {{0, "SnapshotDial Value", 1, kDialValueTypes},
                                                {1, "Snapshot Meter", 1, kDialMeterTypes}};
const char kDialColours[][32] = {"Background", "Border", "Value"};
const char kSnapshotDialGraphics[][32] = {
    "SnapshotDialBackground", "SnapshotDialValue", "SelectCirc", "DialCirc",
    "DialHighlite",           "DialDownlite",      "DialMeter"};

using ZT_ControlMenus::itemArgument;
enum RingArgument : int32_t {
    kAutoSelect = 1,
    kInterpolateBack = 20,
    kInterpolateForward = 21,
    kCopy = 30,
    kPaste = 31,
};
enum EditArgument : int32_t { kAddEntry = 1, kRemoveEntry = 2, kFirstAlias = 3 };
// A ring point lies farther out than this share of half the width.
constexpr float kRingShare = 0.65f;
// The entry numbers "Remove SnapShotParam" items carry.
struct EntryNumbers {
    int32_t n[ZT_View_SnapshotDial::kMaxEntries];
    EntryNumbers() {
        for (int32_t i = 0; i < ZT_View_SnapshotDial::kMaxEntries; ++i) n[i] = i;
    }
};
const EntryNumbers kEntryNumbers;

int32_t actionId(int32_t argument) {
    return ZT_ControlMenus::itemId(ZT_MenuCommand::Action, argument);
}

}  // namespace

ZT_ViewControl* ZT_View_SnapshotDial::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* dial = new ZT_View_SnapshotDial(viewMan, bounds);
    dial->setFactory(&ZT_View_SnapshotDial::create);
    return dial;
}

ZT_View_SnapshotDial::ZT_View_SnapshotDial(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 2, kSnapshotDialPorts, 0, nullptr, 3, kDialColours, 7, kSnapshotDialGraphics,
                 true);
}

// --- The list ---

int32_t ZT_View_SnapshotDial::getBase(int32_t entry) const {
    return entry >= 0 && entry < kMaxEntries ? m_entries[entry].base : -1;
}

int32_t ZT_View_SnapshotDial::getAlias(int32_t entry) const {
    return entry >= 0 && entry < kMaxEntries ? m_entries[entry].alias : -1;
}

float ZT_View_SnapshotDial::getScrapbook(int32_t entry) const {
    return entry >= 0 && entry < kMaxEntries ? m_scrapbook[entry] : 0.0f;
}

int32_t ZT_View_SnapshotDial::getStepParameter(int32_t entry, int32_t step) {
    const int32_t base = getBase(entry);
    if (base <= 0) return 0;
    return base + (getAlias(entry) - base) * step;
}

bool ZT_View_SnapshotDial::addEntry(int32_t parameter) {
    if (m_count >= kMaxEntries) {
        ZT_STD::printv("SnapshotDial %s: %d snapshot parameters at most, %d not added", m_name,
                       kMaxEntries, parameter);
        return false;
    }
    m_entries[m_count++] = {parameter, -1};
    return true;
}

void ZT_View_SnapshotDial::removeEntry(int32_t entry) {
    if (entry < 0 || entry >= m_count) return;
    m_entries[entry] = m_entries[m_count - 1];
    m_entries[--m_count] = {};
}

void ZT_View_SnapshotDial::setAlias(int32_t entry, int32_t alias) {
    if (entry >= 0 && entry < m_count) m_entries[entry].alias = alias;
}

void ZT_View_SnapshotDial::selectStep(int32_t step) {
    m_selected = step;
    for (int32_t i = 0; i < m_count; ++i) {
        const Entry& e = m_entries[i];
        if (e.base < 0) continue;
        int32_t offset = (e.alias - e.base) * step;
        if (offset >= 0)
            sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_MovePorts, e.base, &offset);
    }
    redraw();
}

// --- Values ---

void ZT_View_SnapshotDial::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) m_steps = parameter->maxValue;
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void* ZT_View_SnapshotDial::getParameterValue(int32_t n) {
    if (n == 0) return &m_value;
    if (n == 1) return &m_meter;
    return ZT_ViewControl::getParameterValue(n);
}

void ZT_View_SnapshotDial::setParameterValue(int32_t n, void* value) {
    if (value != nullptr) {
        if (n == 0) std::memcpy(&m_value, value, sizeof m_value);
        if (n == 1) std::memcpy(&m_meter, value, sizeof m_meter);
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_SnapshotDial::timer() {
    if (m_ports[1].parameter == nullptr) return;
    const void* current = ZT_ViewControl::getParameterValue(1);
    if (current == nullptr) return;
    float v = 0.0f;
    std::memcpy(&v, current, sizeof v);
    if (std::fabs(v - m_meter) > 0.01f) setParameterValue(1, &v);
}

// --- Geometry ---

int32_t ZT_View_SnapshotDial::stepCount() {
    if (m_steps == 0.0f) {
        ZT_STD::printv("numSnapSots == 0");
        m_steps = 8.0f;
    }
    const int32_t n = static_cast<int32_t>(std::floor(m_steps + 0.5f));
    return n > 0 ? n : 1;
}

bool ZT_View_SnapshotDial::onRing(const vec2& point) const {
    const float dx = m_bounds.x + m_bounds.w / 2.0f - point.x;
    const float dy = m_bounds.y + m_bounds.h / 2.0f - point.y;
    return m_bounds.w > 0.0f && std::hypot(dx, dy) / (m_bounds.w / 2.0f) > kRingShare;
}

int32_t ZT_View_SnapshotDial::stepAt(const vec2& point) const {
    const float n = m_steps > 0.0f ? std::floor(m_steps + 0.5f) : 8.0f;
    const float dx = m_bounds.x + m_bounds.w / 2.0f - point.x;
    const float dy = m_bounds.y + m_bounds.h / 2.0f - point.y;
    const float turn =
        (std::atan2(dx, -dy) + std::numbers::pi_v<float>) / (2.0f * std::numbers::pi_v<float>);
    const int32_t s = static_cast<int32_t>(std::trunc((0.5f / n + turn) * n));
    const int32_t count = static_cast<int32_t>(n);
    return ((s % count) + count) % count;
}

// --- Mouse ---

bool ZT_View_SnapshotDial::mouseDown(const vec2& point, uint32_t modifiers) {
    const bool control = (modifiers & ZT_Modifier::Control) != 0;
    if (onRing(point)) {
        const int32_t step = stepAt(point);
        if (!control) {
            if (step != m_selected) selectStep(step);
            return false;
        }
        if (m_viewMan == nullptr) return false;
        m_clickedStep = step;
        m_viewMan->beginMenu(this, &point, 0);
        m_viewMan->addMenuItem(0, actionId(kCopy), "Copy", nullptr, 0, nullptr);
        if (m_scrapbookFilled)
            m_viewMan->addMenuItem(0, actionId(kPaste), "Paste", nullptr, 0, nullptr);
        if (m_clickedStep != m_selected) {
            m_otherStep = m_clickedStep;
            m_viewMan->addMenuItem(0, actionId(kInterpolateBack), "Interpolate <-", nullptr, 0,
                                   nullptr);
            m_viewMan->addMenuItem(0, actionId(kInterpolateForward), "Interpolate ->", nullptr, 0,
                                   nullptr);
        }
        return m_viewMan->showPopupMenu(0, 0) != 0;
    }
    if (!control) {
        m_lastPointerY = point.y;
        float v = m_value;
        sendParameterValue(0, &v);
        return true;
    }
    if (m_viewMan == nullptr) return false;
    m_viewMan->beginMenu(this, &point, 0);
    m_viewMan->addMenuItem(
        0, actionId(kAutoSelect), "AutoSelect", nullptr,
        ZT_MenuItem::kCheckable | (m_autoSelect ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    return m_viewMan->showPopupMenu(0, 0) != 0;
}

void ZT_View_SnapshotDial::turnBy(float pixels) {
    const float n = static_cast<float>(stepCount());
    float a = std::fmod(kTurnPixels / n * m_value + pixels, kTurnPixels);
    if (a < 0.0f) a += kTurnPixels;
    float value = a / kTurnPixels * n;
    if (m_autoSelect) {
        const int32_t count = static_cast<int32_t>(n);
        const int32_t s = static_cast<int32_t>(std::trunc(a / kTurnPixels * n + 0.5f)) % count;
        if (s != m_selected) selectStep(s);
    }
    changeParameterValue(0, &value);
}

void ZT_View_SnapshotDial::mouseDrag(const vec2& point, uint32_t modifiers) {
    const float dy = m_lastPointerY - point.y;
    m_lastPointerY = point.y;
    turnBy(dy);
}

void ZT_View_SnapshotDial::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
}

void ZT_View_SnapshotDial::mouseWheel(float delta, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (m_ports[0].parameter != nullptr && !m_viewMan->isUndoHeldByWheel()) {
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
        m_viewMan->holdUndoForWheel();
    }
    const float n = static_cast<float>(stepCount());
    turnBy((modifiers & ZT_Modifier::Shift) != 0 ? delta : delta * kTurnPixels / n);
}

void ZT_View_SnapshotDial::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (m_ports[0].parameter != nullptr)
        m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter",
                                                                  m_ports[0].parameter, this));
    if (!onRing(point)) return;
    float step = static_cast<float>(stepAt(point));
    changeParameterValue(0, &step);
}

// --- Copy, paste, interpolation ---

ZT_parameter* ZT_View_SnapshotDial::memberRecord(int32_t index) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr || index <= 0) return nullptr;
    ZT_parameter* p = door->getParamInfo(index, false);
    return p != nullptr && p->type < k_complex ? p : nullptr;
}

void ZT_View_SnapshotDial::copyStep() {
    ZT_STD::printv("copy Snapshotdial");
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    for (int32_t i = 0; i < kMaxEntries && m_entries[i].base >= 0; ++i) {
        ZT_parameter* q = memberRecord(getStepParameter(i, m_clickedStep));
        if (q == nullptr) continue;
        m_scrapbook[i] = door->getParameterValue(q->ParamID, false);
        ZT_STD::printv("scrapBook[ %d ] = %f", i, static_cast<double>(m_scrapbook[i]));
    }
    m_scrapbookFilled = true;
}

void ZT_View_SnapshotDial::pasteStep() {
    ZT_STD::printv("paste Snapshotdial");
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    for (int32_t i = 0; i < kMaxEntries && m_entries[i].base >= 0; ++i) {
        ZT_parameter* q = memberRecord(getStepParameter(i, m_clickedStep));
        if (q == nullptr) continue;
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", q, this));
        float value = m_scrapbook[i];
        ZT_STD::printv("setting %d to %f", q->ParamID, static_cast<double>(value));
        door->view_setParameter(q->ParamID, &value);
    }
}

void ZT_View_SnapshotDial::interpolate(bool counterClockwise) {
    int32_t from = m_selected, to = m_otherStep;
    if (counterClockwise) {
        ZT_STD::printv("interpolate Snapshotdial counter clockwise %d - %d", m_selected,
                       m_otherStep);
    } else {
        ZT_STD::printv("interpolate Snapshotdial clockwise %d - %d", m_selected, m_otherStep);
        from = m_otherStep;
        to = m_selected;
    }
    const int32_t n = stepCount();
    const int32_t end = to < from ? to + n : to;
    if (end - from <= 1) {
        ZT_STD::printv("two adjacent steps, nothing to interpolate");
        return;
    }
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    const float span = static_cast<float>(end - from);
    for (int32_t l = from + 1; l < end; ++l) {
        const float t = static_cast<float>(l - from) / span;
        ZT_STD::printv("interpolating for step %d with factor %f", l % n, static_cast<double>(t));
        for (int32_t i = 0; i < kMaxEntries && m_entries[i].base >= 0; ++i) {
            ZT_parameter* a = memberRecord(getStepParameter(i, from % n));
            ZT_parameter* b = memberRecord(getStepParameter(i, end % n));
            ZT_parameter* q = memberRecord(getStepParameter(i, l % n));
            if (a == nullptr || b == nullptr || q == nullptr) continue;
            const float va = door->getParameterValue(a->ParamID, false);
            const float vb = door->getParameterValue(b->ParamID, false);
            m_viewMan->addUndoObject(
                new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", q, this));
            float value = va + (vb - va) * t;
            door->view_setParameter(q->ParamID, &value);
        }
    }
}

// --- Menus ---

bool ZT_View_SnapshotDial::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    if (door != nullptr) {
        const int32_t add = m_viewMan->addSubMenu(0, "Add SnapShotParam", nullptr, false);
        const int32_t parameters = door->getNumParameters();
        for (int32_t m = 0; m < door->getNumModules(); ++m) {
            const ZT_parameterModuleInfo* module = door->getModuleInfo(m);
            if (module == nullptr) continue;
            const int32_t sub = m_viewMan->addSubMenu(
                add, module->longName[0] != '\0' ? module->longName : module->shortName, nullptr,
                true);
            for (int32_t i = 0; i < parameters; ++i) {
                ZT_parameter* p = door->getParamInfo(i, false);
                if (p == nullptr || p->moduleIndex != module->moduleIndex ||
                    (p->flags & ZT_ParamFlag_Hidden) != 0)
                    continue;
                m_viewMan->addMenuItem(sub, actionId(kAddEntry), p->longName, nullptr, 0, p);
            }
        }
        if (m_count > 0) {
            const int32_t remove = m_viewMan->addSubMenu(0, "Remove SnapShotParam", nullptr, false);
            for (int32_t e = 0; e < m_count; ++e) {
                const ZT_parameter* p = door->getParamInfo(m_entries[e].base, false);
                m_viewMan->addMenuItem(remove, actionId(kRemoveEntry),
                                       p != nullptr ? p->longName : "?", nullptr, 0,
                                       const_cast<int32_t*>(&kEntryNumbers.n[e]));
            }
            const int32_t alias = m_viewMan->addSubMenu(0, "Set AliasParam", nullptr, false);
            for (int32_t e = 0; e < m_count; ++e) {
                const ZT_parameter* base = door->getParamInfo(m_entries[e].base, false);
                if (base == nullptr) continue;
                const int32_t sub = m_viewMan->addSubMenu(alias, base->longName, nullptr, true);
                for (int32_t i = base->ParamID; i <= base->ParamID + 31 && i < parameters; ++i) {
                    ZT_parameter* p = door->getParamInfo(i, false);
                    if (p == nullptr) continue;
                    m_viewMan->addMenuItem(
                        sub, actionId(kFirstAlias + e), p->longName, nullptr,
                        ZT_MenuItem::kCheckable |
                            (i == m_entries[e].alias ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                        p);
                }
            }
        }
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_SnapshotDial::menuCommand(const vec2& point, int32_t value, int32_t index,
                                       ZT_MenuItem* item) {
    if (item == nullptr || (item->id & 0xFFFF) != ZT_MenuCommand::Action || m_viewMan == nullptr)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t argument = itemArgument(item);
    if (value == 0) {
        switch (argument) {
            case kAutoSelect:
                m_autoSelect = !m_autoSelect;
                break;
            case kCopy:
                copyStep();
                break;
            case kPaste:
                pasteStep();
                break;
            case kInterpolateBack:
                interpolate(true);
                break;
            case kInterpolateForward:
                interpolate(false);
                break;
            default:
                return ZT_ViewControl::menuCommand(point, value, index, item);
        }
        return true;
    }
    if (value == ZT_MenuValue::GuiEdit && item->data != nullptr) {
        if (argument == kAddEntry) {
            addEntry(static_cast<const ZT_parameter*>(item->data)->ParamID);
        } else if (argument == kRemoveEntry) {
            removeEntry(*static_cast<const int32_t*>(item->data));
        } else if (argument >= kFirstAlias && argument < kFirstAlias + kMaxEntries) {
            setAlias(argument - kFirstAlias, static_cast<const ZT_parameter*>(item->data)->ParamID);
        } else {
            return ZT_ViewControl::menuCommand(point, value, index, item);
        }
        redraw();
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_SnapshotDial::draw(ZT_Context* context) {
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    const float n = m_steps > 0.0f ? m_steps : 8.0f;
    bool anyGraphic = false;
    for (int32_t i = 0; i < m_numGraphics; ++i) anyGraphic = anyGraphic || getGraphic(i) != nullptr;
    const int32_t count = static_cast<int32_t>(std::floor(n + 0.5f));
    if (!anyGraphic) {
        // The vector look: a dot per step on the ring (the selected step
        // in the "Value" colour), the pointer and the meter.
        const ZT_KnobFamily::Look look = ZT_KnobFamily::lookOf(m_viewMan);
        const vec2 c = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
        const float radius = std::min(m_bounds.w, m_bounds.h) * 0.5f;
        const float ring = radius * 0.82f;
        const float dot = std::max(1.5f, radius * 0.09f);
        auto at = [&c](float turn, float r) {
            const float a = turn * 2.0f * std::numbers::pi_v<float>;
            return vec2{c.x + std::sin(a) * r, c.y - std::cos(a) * r};
        };
        for (int32_t k = 0; k < count && k < 256; ++k) {
            vec2 p = at(static_cast<float>(k) / n, ring);
            ZT_Colour* colour = k == m_selected
                                    ? (getColour(2) != nullptr ? getColour(2) : look.value)
                                    : look.track;
            if (colour == nullptr) continue;
            context->setColour(colour);
            context->fillCircle(&p, k == m_selected ? dot * 1.4f : dot);
        }
        if (look.pointer != nullptr) {
            vec2 inner = at(m_value / n, radius * 0.15f);
            vec2 outer = at(m_value / n, ring - dot * 2.0f);
            context->setColour(look.pointer);
            context->drawLine(&inner, &outer, std::max(1.0f, radius * 0.06f));
        }
        if (look.value != nullptr && m_ports[1].parameter != nullptr) {
            vec2 m = at(m_meter / n, radius * 0.5f);
            context->setColour(look.value);
            context->fillCircle(&m, dot * 0.8f);
        }
        return;
    }
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Graphic* g = getGraphic(2))
        for (int32_t k = 0; k < count; ++k)
            g->paintSimple(context, &m_bounds, static_cast<float>(k) / n);
    if (ZT_Graphic* g = getGraphic(3)) g->paintSimple(context, &m_bounds, m_value / n);
    if (ZT_Graphic* g = getGraphic(4))
        for (int32_t k = 0; k < count; ++k)
            if (k != m_selected) g->paintSimple(context, &m_bounds, static_cast<float>(k) / n);
    if (ZT_Graphic* g = getGraphic(5))
        g->paintSimple(context, &m_bounds,
                       n > 1.0f ? static_cast<float>(m_selected) / (n - 1.0f) : 0.0f);
    if (ZT_Graphic* g = getGraphic(6)) g->paintSimple(context, &m_bounds, m_meter / n);
}

// --- Script lines ---

int32_t ZT_View_SnapshotDial::scriptEntry(const char* key, int32_t id) const {
    if (id >= 0 && id < kMaxEntries) return id;
    ZT_STD::printv("SnapshotDial %s: %s id %d is not an entry (0 to %d), line ignored", m_name, key,
                   id, kMaxEntries - 1);
    return -1;
}

int32_t ZT_View_SnapshotDial::parameterFromText(const char* value) const {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
    if (door == nullptr || colon == nullptr) return -1;
    const std::string module(value, static_cast<size_t>(colon - value));
    const ZT_parameter* p = door->findParameter(module.c_str(), colon + 1);
    return p != nullptr ? p->ParamID : -1;
}

void ZT_View_SnapshotDial::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (file == nullptr || door == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    auto line = [&](const char* key, int32_t entry, int32_t parameter) {
        const ZT_parameter* p = door->getParamInfo(parameter, false);
        const ZT_parameterModuleInfo* m =
            p != nullptr ? door->getModuleInfo(p->moduleIndex) : nullptr;
        if (m == nullptr) return;
        const std::string value =
            std::string(m->shortName, strnlen(m->shortName, sizeof m->shortName)) + ":" +
            p->shortName;
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s'", name.c_str(),
                     key, entry, escapeScriptValue(value).c_str());
    };
    for (int32_t i = 0; i < m_count; ++i) {
        line("s_parameter", i, m_entries[i].base);
        if (m_entries[i].alias > 0) line("s_offset", i, m_entries[i].alias);
    }
}

void ZT_View_SnapshotDial::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && value != nullptr) {
        if (std::strcmp(name, "s_parameter") == 0) {
            const int32_t entry = scriptEntry(name, index);
            if (entry >= 0) {
                m_entries[entry].base = parameterFromText(value);
                if (m_count < entry + 1) m_count = entry + 1;
            }
        } else if (std::strcmp(name, "s_offset") == 0) {
            const int32_t entry = scriptEntry(name, index);
            if (entry >= 0) m_entries[entry].alias = parameterFromText(value);
        }
    }
    ZT_ViewControl::setProperty(name, index, value);
}
