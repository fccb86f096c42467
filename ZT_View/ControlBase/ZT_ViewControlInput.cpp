// ZT_ViewControl: mouse, wheel and key input, the parameter side of host
// gestures and undo steps, and the hit tests.
//
// Outside GUI-edit mode a press opens, for every bound parameter, a host
// gesture (automatable parameters) and an undo step ("Change Parameter",
// or one whole-state "preset" step for a parameter flagged 0x40000000),
// then hands the press to the subclass (mouseDown); the release ends the
// gestures and closes the undo group, which keeps it only when a value
// changed. A gesture ends only where one began, so a host always sees
// begin and end in pairs. In edit mode a press selects, and starts a move
// or, on one of the eight handle zones, a resize.
//
// Key control: a control with the key focus takes typed numbers (Return
// sends them, clamped to the parameter's range), plus and minus steps, and
// for integer parameters with value names an abbreviation of a name. The
// typed text is process-wide, like the focus it follows.
#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ZT_NameUtilities.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTypedCapacity = 10;

// The typed-value state all controls share: the text and whether keys are
// building a value right now.
char s_typed[kTypedCapacity + 1] = {};
bool s_typing = false;

void clearTyped() {
    s_typed[0] = '\0';
}

void appendTyped(char c) {
    const size_t n = std::strlen(s_typed);
    if (n < kTypedCapacity) {
        s_typed[n] = c;
        s_typed[n + 1] = '\0';
    }
}

bool inside(const ZT_Rect& r, const vec2& p) {
    return r.x <= p.x && p.x <= r.x + r.w && r.y <= p.y && p.y <= r.y + r.h;
}

bool inBand(float v, float from, float to) {
    return v >= from && v <= to;
}

int32_t inputKindOf(const ZT_parameter* p) {
    return p != nullptr ? (p->type & 0xFF) : -1;
}

// The abbreviation search (ZT_NameUtilities.h): the index of the best
// entry, or -1.
int32_t findAbbreviation(const std::vector<ZT_ValueString>& names, const char* typed) {
    if (names.empty()) return -1;
    const ZT_ValueString* found =
        findBestAbbreviationMatch(names.data(), names.data() + names.size(), typed);
    return found != nullptr ? static_cast<int32_t>(found - names.data()) : -1;
}

}  // namespace

const char* ZT_ViewControl::getTypedValue() {
    return s_typed;
}

void ZT_ViewControl::endTyping() {
    s_typing = false;
}

// --- Gestures and undo steps ---

void ZT_ViewControl::beginParameterEdits(const char* undoLabel, bool wheel) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        ZT_ViewControl_PortInstance& port = m_ports[i];
        ZT_parameter* p = port.parameter;
        if (p == nullptr) continue;
        if ((wheel || (p->flags & ZT_ParamFlag_Automatable) != 0) && !port.gestureOpen) {
            door->setParameterGesture(p->ParamID, true);
            port.gestureOpen = true;
        }
        if (!wheel && (p->flags & 0x40000000u) != 0) {
            m_viewMan->addUndoObject(new ZT_ViewControl_StateUndo(m_viewMan, "preset", this));
            break;
        }
        const int32_t kind = inputKindOf(p);
        if ((p->flags & ZT_ParamFlag_NoUndo) == 0 && kind != k_meter && kind >= k_integer &&
            kind <= k_target) {
            m_viewMan->addUndoObject(
                new ZT_ViewControl_ParameterUndo(m_viewMan, undoLabel, p, this));
            if (wheel) m_viewMan->holdUndoForWheel();
        }
    }
}

void ZT_ViewControl::endParameterGestures(bool automatableOnly) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        ZT_ViewControl_PortInstance& port = m_ports[i];
        if (!port.gestureOpen || port.parameter == nullptr) continue;
        if (automatableOnly && (port.parameter->flags & ZT_ParamFlag_Automatable) == 0) continue;
        port.gestureOpen = false;
        if (door != nullptr) door->setParameterGesture(port.parameter->ParamID, false);
    }
}

// --- Mouse ---

bool ZT_ViewControl::trackMouseDown(const vec2& point, uint32_t modifiers) {
    s_typing = false;
    m_pressPoint = point;
    m_pressModifiers = modifiers;
    if (isInEditMode()) {
        m_editFlags &= ~uint32_t{0xFFFF};
        if ((modifiers & ZT_Modifier::Control) != 0) {
            createMenu(point, true);
            return false;
        }
        if ((m_editFlags & kEditMouseInEditMode) != 0) mouseDown(point, modifiers);
        printGeometry();
        if ((m_editFlags & kEditLocked) != 0) return false;
        m_pressBounds = m_bounds;
        uint32_t zone = kEditMoving;
        if ((m_editFlags & kEditMoveOnly) == 0 && m_viewMan != nullptr &&
            m_viewMan->isLiveScaleOn()) {
            const bool large = m_bounds.w > 14.0f && m_bounds.h > 14.0f;
            const float H = large ? 7.0f : 5.0f, h = large ? 3.0f : 2.0f;
            const float x = m_bounds.x, y = m_bounds.y, w = m_bounds.w, hc = m_bounds.h;
            const float px = point.x, py = point.y;
            const bool inner = px >= x + H && px <= x + w - H && py >= y + H && py <= y + hc - H;
            if (!inner) {
                const bool centreBand = inBand(px, x + w / 2 - h, x + w / 2 - h + H);
                const bool leftBand = inBand(px, x, x + H);
                const bool rightBand = inBand(px, x + w - H, x + w);
                const bool topBand = inBand(py, y, y + H);
                const bool middleBand = inBand(py, y + hc / 2 - h, y + hc / 2 - h + H);
                const bool bottomBand = inBand(py, y + hc - H, y + hc);
                if (centreBand && bottomBand)
                    zone = kEditResizeBottom;
                else if (rightBand && middleBand)
                    zone = kEditResizeRight;
                else if (leftBand && middleBand)
                    zone = kEditResizeLeft;
                else if (centreBand && topBand)
                    zone = kEditResizeTop;
                else if (leftBand && topBand)
                    zone = kEditResizeLeft | kEditResizeTop;
                else if (rightBand && topBand)
                    zone = kEditResizeRight | kEditResizeTop;
                else if (leftBand && bottomBand)
                    zone = kEditResizeLeft | kEditResizeBottom;
                else if (rightBand && bottomBand)
                    zone = kEditResizeRight | kEditResizeBottom;
            }
        }
        ZT_ViewControl* first = m_viewMan != nullptr ? m_viewMan->getFirstSelected() : nullptr;
        if (first == nullptr) first = this;
        if (zone == kEditMoving)
            first->recordUndo("move", 1, false, false);
        else
            first->recordUndo("resize", 0, false, false);
        m_editFlags |= zone;
        return true;
    }
    m_tracking = true;
    beginParameterEdits("Change Parameter", false);
    if (!m_active) return true;
    if (mouseDown(point, modifiers)) return true;
    // A menu that is answered later (served by the host's loop) takes the
    // press with it: the choice belongs to the press's undo step.
    if (m_viewMan != nullptr && m_viewMan->isMenuAnswerPending()) {
        m_viewMan->setPressAwaitingMenu(this);
        return false;
    }
    endPressWithoutTracking();
    return false;
}

void ZT_ViewControl::endPressWithoutTracking() {
    // A press that tracks nothing (a click, a menu closed) recorded a change
    // only if its menu made one; without one there was nothing to undo, not
    // a failed step.
    if (m_viewMan != nullptr) m_viewMan->closePressUndoGroup();
    endParameterGestures(true);
    m_tracking = false;
}

void ZT_ViewControl::trackMouseDrag(const vec2& point, uint32_t modifiers) {
    if (!isInEditMode()) {
        if (m_active) mouseDrag(point, modifiers);
        return;
    }
    if (m_viewMan == nullptr) return;
    ZT_ViewControl* first = m_viewMan->getFirstSelected();
    const bool withSelection = first != nullptr;
    if (first == nullptr) first = this;
    const float dx = point.x - m_pressPoint.x, dy = point.y - m_pressPoint.y;
    const ZT_Rect P = m_pressBounds;
    auto snapped = [this](vec2 proposed, vec2& offset) {
        m_viewMan->getGridSnap(proposed, &offset);
        return vec2{proposed.x + offset.x, proposed.y + offset.y};
    };
    if ((m_editFlags & kEditMoving) != 0) {
        vec2 offset = {0, 0};
        const vec2 target = snapped({P.x + dx, P.y + dy}, offset);
        first->moveBy(false, withSelection, target.x - m_bounds.x, target.y - m_bounds.y);
    }
    if ((m_editFlags & kEditResizeLeft) != 0) {
        vec2 offset = {0, 0};
        m_viewMan->getGridSnap({P.x + P.w + dx, P.y + P.h + dy}, &offset);
        m_viewMan->getGridSnap({P.x + dx, P.y + dy}, &offset);
        const float L = P.x + dx + offset.x;
        first->changeBounds(withSelection, -(L - m_bounds.x), 0, 0, 0);
    }
    if ((m_editFlags & kEditResizeTop) != 0) {
        vec2 offset = {0, 0};
        const float T = snapped({P.x + dx, P.y + dy}, offset).y;
        first->changeBounds(withSelection, 0, -(T - m_bounds.y), 0, 0);
    }
    if ((m_editFlags & kEditResizeRight) != 0) {
        vec2 offset = {0, 0};
        const float R = snapped({P.x + P.w + dx, P.y + P.h + dy}, offset).x;
        first->changeBounds(withSelection, 0, 0, R - (m_bounds.x + m_bounds.w), 0);
    }
    if ((m_editFlags & kEditResizeBottom) != 0) {
        vec2 offset = {0, 0};
        const float B = snapped({P.x + P.w + dx, P.y + P.h + dy}, offset).y;
        first->changeBounds(withSelection, 0, 0, 0, B - (m_bounds.y + m_bounds.h));
    }
    showBoundsInfo(true);
}

void ZT_ViewControl::trackMouseUp(const vec2& point, uint32_t modifiers) {
    if (isInEditMode()) {
        m_editFlags &= ~uint32_t{0x1F};
        return;
    }
    if (m_active) mouseUp(point, modifiers);
    endParameterGestures(false);
    m_tracking = false;
    if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
}

void ZT_ViewControl::trackDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_active) mouseDoubleClick(point, modifiers);
}

bool ZT_ViewControl::trackKeyDown(int32_t character, uint32_t modifiers) {
    return m_active && keyDown(character, modifiers);
}

// --- Wheel ---

void ZT_ViewControl::mouseWheel(float delta, uint32_t modifiers) {
    if (ZT_ViewControl* parent = getParentControl()) parent->mouseWheel(delta, modifiers);
}

void ZT_ViewControl::beginWheelEdit() {
    m_wheelEditActive = true;
    if (m_tracking || !m_wheelEditEnabled) return;
    beginParameterEdits("Wheel Parameter", true);
}

void ZT_ViewControl::endWheelEdit() {
    if (m_wheelEditActive && m_wheelEditEnabled) {
        endParameterGestures(false);
        if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
    }
    m_wheelEditActive = false;
}

// --- Keys ---

ZT_parameter* ZT_ViewControl::keyControlParameter() {
    if (m_numPorts == 0) return nullptr;
    ZT_parameter* p = m_ports[0].parameter;
    if (p == nullptr) return nullptr;
    const int32_t kind = inputKindOf(p);
    if ((kind != k_integer && kind != k_float) || (p->flags & ZT_ParamFlag_ReadOnly) != 0)
        return nullptr;
    return p;
}

bool ZT_ViewControl::acceptsKeyControl() {
    if (m_viewMan == nullptr || !m_viewMan->isKeyControlEnabled()) return false;
    if (!s_typing) clearTyped();
    return !isContainer() && keyControlParameter() != nullptr;
}

void ZT_ViewControl::keyFocusGained() {
    if (keyControlParameter() == nullptr) return;
    if (void* value = getParameterValue(0)) updateValueText(0, value);
}

bool ZT_ViewControl::keyDown(int32_t character, uint32_t modifiers) {
    if (!s_typing) clearTyped();
    s_typing = false;
    ZT_parameter* p = keyControlParameter();
    if (p == nullptr) return false;
    if (inputKindOf(p) == k_integer)
        if (const std::vector<ZT_ValueString>* names = getValueStrings(0))
            if (!names->empty()) return keyDownWithNames(character, *names, p);
    return keyDownNumber(character, modifiers, p);
}

bool ZT_ViewControl::keyDownWithNames(int32_t character, const std::vector<ZT_ValueString>& names,
                                      ZT_parameter* p) {
    if (character == ZT_Key::Return || character == ZT_Key::Enter) {
        if (s_typed[0] == '\0') return false;
        const int32_t found = findAbbreviation(names, s_typed);
        s_typing = false;
        if (found < 0) return true;
        float value = static_cast<float>(names[static_cast<size_t>(found)].value);
        if (value > p->maxValue) value = p->maxValue;
        if (value < p->minValue) value = p->minValue;
        changeParameterValue(0, &value);
        return false;
    }
    if (character <= ' ' || character >= ZT_Key::Delete) return false;
    ZT_STD::printv("oh the char!");
    const bool hadText = s_typed[0] != '\0';
    appendTyped(static_cast<char>(character));
    const int32_t found = findAbbreviation(names, s_typed);
    s_typing = true;
    ZT_STD::printv("%s", s_typed);
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (found < 0 && hadText) {
        // No name begins like this: the key starts a new search alone.
        s_typing = false;
        clearTyped();
        return keyDown(character, 0);
    }
    if (info != nullptr) {
        info->object = nullptr;
        std::snprintf(info->name, sizeof info->name, "%s", "Value");
        std::snprintf(info->value, sizeof info->value, "%s",
                      found >= 0 ? names[static_cast<size_t>(found)].text.c_str() : "?!?");
    }
    if (found < 0) s_typing = false;
    if (m_viewMan != nullptr) m_viewMan->displayInfoChanged(0, true);
    redraw();
    return false;
}

bool ZT_ViewControl::keyDownNumber(int32_t character, uint32_t modifiers, ZT_parameter* p) {
    const bool isFloat = inputKindOf(p) == k_float;
    if (character == ZT_Key::Return || character == ZT_Key::Enter) {
        if (s_typed[0] == '\0') return false;
        float value = 0.0f;
        if (isFloat) {
            value = static_cast<float>(std::strtod(s_typed, nullptr));
        } else {
            value = static_cast<float>(std::strtol(s_typed, nullptr, 10));
        }
        if (value > p->maxValue) value = p->maxValue;
        if (value < p->minValue) value = p->minValue;
        clearTyped();
        changeParameterValue(0, &value);
        return false;
    }
    if (character == '+' || character == '-') {
        const void* current = getParameterValue(0);
        if (current == nullptr) {
            if (character == '+') ZT_STD::printv("value is NULL");
            return false;
        }
        float value = 0.0f;
        std::memcpy(&value, current, sizeof value);
        const float step = (modifiers & ZT_Modifier::Shift) != 0 && isFloat ? 0.01f
                           : (modifiers & ZT_Modifier::Option) != 0         ? 10.0f
                                                                            : 1.0f;
        if (character == '+') {
            value += step;
            if (value > p->maxValue) value = p->maxValue;
        } else {
            value -= step;
            if (value < p->minValue) value = p->minValue;
        }
        changeParameterValue(0, &value);
        return false;
    }
    if (character == '.' || (character >= '0' && character <= '9')) {
        appendTyped(static_cast<char>(character));
        s_typing = true;
        ZT_STD::printv("%s", s_typed);
        if (m_viewMan != nullptr) {
            if (ZT_displayInfo* info = m_viewMan->getDisplayInfo(0)) {
                info->object = nullptr;
                std::snprintf(info->name, sizeof info->name, "%s", "Number");
                std::snprintf(info->value, sizeof info->value, "%s", s_typed);
            }
            m_viewMan->displayInfoChanged(0, true);
        }
        redraw();
    }
    return false;
}

// --- Hit tests ---

namespace {

// The position in the view manager's top-layer list, -1 when not listed.
int32_t topLayerOrder(ZT_ViewMan* viewMan, ZT_ViewControl* c) {
    return viewMan != nullptr && c != nullptr ? viewMan->findTopLayerControl(c) : -1;
}

}  // namespace

ZT_ViewControl* ZT_ViewControl::getControlInPoint(const vec2& point, bool logFlag,
                                                  ZT_ViewControl* best) {
    // The sibling chain is searched from its end (later siblings are
    // painted on top), each with the best candidate the earlier ones
    // left; iterative, so a pane of a thousand controls costs no deep
    // recursion.
    std::vector<std::pair<ZT_ViewControl*, ZT_ViewControl*>> chain;
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        chain.emplace_back(c, best);
        if (c->getNextControl() == nullptr) break;
        const int32_t level = c->getTopLayerLevel();
        const int32_t bestLevel = best != nullptr ? best->getTopLayerLevel() : 0;
        if (c->isVisible(true) && inside(c->m_bounds, point) &&
            (level == 0 || level > bestLevel ||
             (level == bestLevel && topLayerOrder(m_viewMan, c) > topLayerOrder(m_viewMan, best))))
            best = c;
    }
    ZT_ViewControl* result = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ZT_ViewControl* c = it->first;
        if (result == nullptr) result = c->hitSelf(point, logFlag, it->second);
        result = c->filterHit(result);
    }
    return result;
}

ZT_ViewControl* ZT_ViewControl::hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) {
    if (!isVisible(true)) return nullptr;
    if (logFlag) ZT_STD::printv("getControlInPoint RELATIVE");
    const bool in = inside(m_bounds, point);
    ZT_ViewControl* child = getFirstChildControl();
    if (!in && !(isInEditMode() && child != nullptr)) return nullptr;
    const int32_t level = getTopLayerLevel();
    const int32_t bestLevel = best != nullptr ? best->getTopLayerLevel() : 0;
    const bool searches =
        level == 0 || level > bestLevel ||
        (level == bestLevel && topLayerOrder(m_viewMan, this) > topLayerOrder(m_viewMan, best)) ||
        isInEditMode();
    if (!searches) return nullptr;
    if (child != nullptr) {
        if (ZT_ViewControl* found = child->getControlInPoint(point, logFlag, nullptr)) return found;
        return in ? this : nullptr;
    }
    if (level != 0) return in ? this : nullptr;
    if (ZT_ViewControl* parent = getParentControl()) {
        const int32_t parentLevel = parent->getTopLayerLevel();
        if (best != nullptr && (parentLevel < bestLevel ||
                                (parentLevel == bestLevel && topLayerOrder(m_viewMan, parent) <
                                                                 topLayerOrder(m_viewMan, best))))
            return best;
    }
    return in ? this : nullptr;
}

ZT_ViewControl* ZT_ViewControl::getChildInPoint(const vec2& point) {
    for (auto* c = static_cast<ZT_ViewControl*>(m_prevSibling); c != nullptr;
         c = static_cast<ZT_ViewControl*>(c->m_prevSibling))
        if (c->isVisible(true) && inside(c->m_bounds, point)) return c;
    return nullptr;
}

ZT_ViewControl* ZT_ViewControl::getControlInRect(const ZT_Rect& rect, bool logFlag) {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        if (!c->isVisible(true)) continue;
        ZT_Rect r = c->m_bounds;
        if (c->isInEditMode()) c->getExtent(&r, false);
        if (logFlag) ZT_STD::printv("getControlInRect RELATIVE");
        if (!rectsMeet(r, rect)) continue;
        if (ZT_ViewControl* child = c->getFirstChildControl())
            if (ZT_ViewControl* found = child->getControlInRect(rect, logFlag)) return found;
        return c;
    }
    return nullptr;
}

void ZT_ViewControl::collectVisibleAtDepth(std::vector<ZT_ViewControl*>& found, int32_t level) {
    if (!isVisible(true)) return;
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    if (getTopLayerLevel() <= level && root != nullptr) {
        const vec2 centre = {m_bounds.x + m_bounds.w / 2, m_bounds.y + m_bounds.h / 2};
        if (root->getControlInPoint(centre, false, nullptr) == this) found.push_back(this);
    }
    for (ZT_ViewControl* child = getFirstChildControl(); child != nullptr;
         child = child->getNextControl())
        child->collectVisibleAtDepth(found, level);
}
