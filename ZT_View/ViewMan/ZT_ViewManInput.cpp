// ZT_ViewMan: mouse and keyboard dispatch, the focus, the hover state, the
// wheel-edit target, the recent parameters and the GUI editor's selection
// and keys.
//
// The platform view turns native events into these calls. Each point is
// converted into control coordinates (minus the view offset, times 1 /
// GUI scale, rounded to whole points, halves away from zero); the control
// under it (ZT_ViewControl::getControlInPoint on the root) gets the event
// through its tracking entries (ZT_ViewControlInput.cpp).
//
// Guards, for every event: nothing while input is blocked (keys then go
// to the text input), nothing inside the excluded rectangle, nothing while
// an alternative script is pending or drawing is stopped; press, double
// click, wheel and keys do not run inside one another (a control that runs
// a nested loop of its own, a native menu or dialog, inside a handler):
// eventBusy turns the second one away. Nothing is queued.
//
// Keys that no control takes move the focus to the nearest control in the
// arrow's direction, within the band of the control where a run of moves
// in one direction began (the navigation anchor).
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstring>

namespace {

// All four edges belong to the rectangle: {10, 10, 20, 20} contains both (10, 10) and (30, 30).
// Points on an edge shared by two rectangles are therefore in both.
bool containsInclusive(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

vec2 centreOf(const ZT_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// A control without a parent has depth 0, its children depth 1. Selection painting compares depths
// to stay on one level of the tree.
int32_t depthOf(const ZT_ViewControl* c) {
    int32_t depth = 0;
    for (const ZT_ViewControl* p = c->getParentControl(); p != nullptr; p = p->getParentControl())
        ++depth;
    return depth;
}

// The nearest qualifying control for arrow navigation: depth first from
// `start`, invisible subtrees skipped.
void searchNearest(ZT_ViewControl* start, ZT_ViewControl* focus, const ZT_Rect& band,
                   const vec2& from, ZT_ViewControl*& best, float& bestDistance) {
    // Siblings are walked by this loop and children by recursion, so passing the root control
    // searches the whole tree.
    for (ZT_ViewControl* c = start; c != nullptr; c = c->getNextControl()) {
        // The jump to the next sibling also skips the child recursion below, which is what leaves
        // out the whole invisible subtree.
        if (!c->isVisible(true)) continue;
        if (c != focus && c->acceptsKeyControl()) {
            const vec2 centre = centreOf(c->getBounds());
            if (containsInclusive(band, centre)) {
                const float d = std::hypot(centre.x - from.x, centre.y - from.y);
                // The null test makes the starting value of bestDistance irrelevant. The strict
                // comparison keeps the control found first when two are equally far.
                if (best == nullptr || d < bestDistance) {
                    best = c;
                    bestDistance = d;
                }
            }
        }
        // Children are searched even when the parent does not qualify, since a container outside
        // the band can hold a control whose centre lies inside it.
        if (ZT_ViewControl* child = c->getFirstChildControl())
            searchNearest(child, focus, band, from, best, bestDistance);
    }
}

}  // namespace

// --- Common steps ---

void ZT_ViewMan::convertPoint(vec2* point) const {
    // Converts in place, so each point must pass through here exactly once. With offset (10, 0)
    // and scale 2, the point (31, 41) becomes (21, 41), then (10.5, 20.5), and rounds to (11, 21).
    point->x -= m_viewOffset.x;
    point->y -= m_viewOffset.y;
    if (m_guiScale != 1.0f) {
        point->x *= m_inverseGuiScale;
        point->y *= m_inverseGuiScale;
    }
    point->x = std::round(point->x);
    point->y = std::round(point->y);
}

bool ZT_ViewMan::inExcludedRect(const vec2& point) const {
    // A width of zero means that no rectangle is excluded. Without the test, the inclusive edges
    // would let an empty rectangle still catch points on its border.
    return m_inputExcludedRect.w > 0.0f && containsInclusive(m_inputExcludedRect, point);
}

ZT_ViewControl* ZT_ViewMan::controlAt(const vec2& point) {
    return m_rootControl != nullptr ? m_rootControl->getControlInPoint(point, false, nullptr)
                                    : nullptr;
}

// --- Mouse ---

bool ZT_ViewMan::wantsDoubleClick(vec2* point, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (point == nullptr) return true;
    convertPoint(point);
    ZT_ViewControl* c = controlAt(*point);
    constexpr uint32_t kAnyEditFlag =
        ZT_ViewControl::kEditMode | ZT_ViewControl::kEditLocked | ZT_ViewControl::kEditNoLockItem |
        ZT_ViewControl::kEditMoveOnly | ZT_ViewControl::kEditSelected |
        ZT_ViewControl::kEditInsideSelected;
    // Only a control with none of these flags decides for itself. With no point, no control or any
    // edit flag the double click is wanted, as edit mode uses it to rename.
    if (c != nullptr && (c->getEditFlags() & kAnyEditFlag) == 0) return c->acceptsDoubleClick();
    return true;
}

void ZT_ViewMan::handleDoubleClick(vec2* point, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (point == nullptr || isInputBlocked()) return;
    if (m_eventBusy) {
        ZT_STD::printv("not taking handleDoubleClick Event");
        return;
    }
    // The flag is set and cleared by hand here, so a return added between the two would leave all
    // later presses, wheel steps and keys refused until a mouse up clears it.
    m_eventBusy = true;
    m_lastModifiers = modifiers;
    convertPoint(point);
    if (ZT_ViewControl* c = controlAt(*point)) {
        const char* type = c->getTypeName();
        // In edit mode a double click renames the control, except for labels, controls without a
        // type name and those that ask for the click themselves. Outside edit mode the control
        // always gets it.
        if (!c->isInEditMode() || type == nullptr || std::strcmp(type, "Label") == 0 ||
            c->takesEditModeDoubleClick())
            c->trackDoubleClick(*point, modifiers);
        else
            c->renameWithTextInput();
    }
    if (m_openUndoGroup != nullptr) closeUndoGroup();
    m_eventBusy = false;
}

bool ZT_ViewMan::handleMouseDown(vec2* point, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    // Counted before any guard, so presses that are blocked or turned away are included.
    ++m_mouseDownCount;
    if (point == nullptr || isInputBlocked()) return false;
    if (m_eventBusy) {
        ZT_STD::printv("not taking handleMouseDown Event");
        return false;
    }
    m_lastModifiers = modifiers;
    convertPoint(point);
    m_lastMousePosition = *point;

    // A press ends a running wheel edit even if the press itself is refused below. The target is
    // cleared before endWheelEdit so that code called from there no longer finds it.
    if (m_wheelTarget != nullptr) {
        m_wheelTicksLeft = 0;
        ZT_ViewControl* target = m_wheelTarget;
        m_wheelTarget = nullptr;
        target->endWheelEdit();
    }
    if (inExcludedRect(*point)) return false;
    if (m_pendingAlternativeScript >= 0) {
        ZT_STD::printv("omg... handleMouseDown during timed setup");
        return false;
    }
    if (m_absolutelyNoDrawing) {
        ZT_STD::printv("omg... handleMouseDown during absolutelyNoDrawing");
        return false;
    }
    m_eventBusy = true;
    // Clears the busy flag on every return below. The flag thus covers only the press handler
    // itself, not the drag that may follow; m_tracking stands for that.
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{m_eventBusy};

    // Still tracking at a new press means the last mouse up never came. The old control gets one
    // now, before the focus moves on and it can no longer be reached.
    if (m_tracking && m_focusControl != nullptr) {
        ZT_STD::printv("dragging was interrupted. sending mouse up");
        m_focusControl->trackMouseUp(*point, modifiers);
    }
    m_tracking = false;
    m_selectionPainting = false;

    // Direction 0 matches neither axis, so the next arrow key starts a new run with its anchor at
    // the control focused then.
    m_navigationDirection = 0;
    setFocusControl(controlAt(*point));
    ZT_ViewControl* c = m_focusControl;
    if (c == nullptr) return false;

    // Holding Control skips the whole selection part, and the press goes on to the control even in
    // edit mode.
    if (c->isInEditMode() && (modifiers & ZT_Modifier::Control) == 0) {
        if ((modifiers & ZT_Modifier::Shift) != 0) {
            if (c == m_editorRoot) return false;
            // Shift toggles this control and leaves the others selected. The state is read back
            // after the rebuild, and it becomes the value that a drag then paints onto other
            // controls: deselecting one starts a deselecting drag.
            c->setEditFlags(c->getEditFlags() ^ ZT_ViewControl::kEditSelected);
            c->redraw();
            rebuildSelection(false);
            const bool selected = c->isInSelection();
            if (selected) c->showInInspector();
            m_selectionPaintValue = selected;
            m_selectionPainting = true;
            return true;
        }
        const bool wasSelected = c->isInSelection();
        // Pressing a control inside a selected one acts on the outer one. If A is selected and
        // holds B, which holds C, and both B and C are flagged as inside, a press on C climbs past
        // B and focuses A. If no unflagged ancestor exists, the focus stays.
        if (wasSelected && (c->getEditFlags() & ZT_ViewControl::kEditInsideSelected) != 0) {
            ZT_ViewControl* up = c->getParentControl();
            while (up != nullptr && (up->getEditFlags() & ZT_ViewControl::kEditInsideSelected) != 0)
                up = up->getParentControl();
            if (up != nullptr) {
                setFocusControl(up);
                c = up;
            }
        }
        if (!wasSelected) {
            ZT_ViewControl* tail = nullptr;
            // A press on an unselected control replaces the selection with that control alone.
            // Pressing the editor root passes null instead, so the root itself is not named as the
            // one to select.
            m_editSelection = nullptr;
            if (m_editorRoot != nullptr)
                m_editorRoot->addToSelection(&tail, c == m_editorRoot ? nullptr : c, false, true);
            if (auto* tree =
                    dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, "*i*TreeView")))
                if (c->getParentControl() != nullptr) tree->redraw();
        }
        // Option clones the selection and moves the focus to the clone, so the tracking below
        // drags the copy and leaves the original in place.
        if ((modifiers & ZT_Modifier::Option) != 0 && m_editSelection != nullptr) {
            if ((modifiers & ZT_Modifier::Command) != 0) m_cloningWithCommand = true;
            ZT_ViewControl* clone = m_editSelection->clone(false, nullptr, 0.0f, 0.0f);
            rebuildSelection(false);
            if (clone != nullptr) setFocusControl(clone);
            // Reset after the rebuild and the focus change as well, so m_cloningWithCommand holds
            // during all three steps and must not outlive this press.
            m_cloningWithCommand = false;
        } else if (!wasSelected && m_firstClick) {
            // With m_firstClick on, the first press on a control only selects it and lets a drag
            // paint the selection. The control gets trackMouseDown on a later press, when it is
            // already selected.
            m_selectionPainting = true;
            m_selectionPaintValue = true;
            return true;
        } else if (wasSelected && m_firstClick) {
            ZT_STD::printv("firstClickEnabled");
        }
    }

    // Read again because climbing to an outer control or cloning may have moved the focus.
    c = m_focusControl;
    if (c == nullptr) return false;
    // Outside edit mode the interface may take a press on an automatable parameter, judged by the
    // control's first port. If it does, the control sees nothing and no tracking starts.
    if (!c->isInEditMode() && c->getNumPorts() > 0 && m_viewInterface != nullptr) {
        const ZT_parameter* p = c->getPort(0)->parameter;
        if (p != nullptr && (p->flags & ZT_ParamFlag_Automatable) != 0 &&
            m_viewInterface->handleParameterClick(p->ParamID, modifiers))
            return false;
    }
    // A persistent control pressed outside edit mode also becomes the edit selection, here without
    // redrawing the tree view.
    if (!c->isInEditMode() && c->isPersistent() && m_editorRoot != nullptr) {
        ZT_ViewControl* tail = nullptr;
        m_editSelection = nullptr;
        m_editorRoot->addToSelection(&tail, c, false, true);
    }
    // The control's answer decides whether the following drags and the mouse up reach it.
    m_tracking = c->trackMouseDown(*point, modifiers);
    // The focus is tested again since the control's own handler may have changed it.
    if (m_focusControl != nullptr && m_focusControl->getNumPorts() > 0)
        if (ZT_parameter* p = m_focusControl->getPort(0)->parameter) {
            // A ring of the last ten presses, duplicates included. With the count at 11 this
            // writes slot 1, over the entry from ten presses earlier.
            m_recentParameters[m_recentParameterCount % 10] = p;
            ++m_recentParameterCount;
        }
    return m_tracking;
}

void ZT_ViewMan::handleMouseDrag(vec2* point, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (point == nullptr) return;
    if (m_selectionPainting) {
        convertPoint(point);
        ZT_ViewControl* under = controlAt(*point);
        // Only controls at the depth of the one first pressed are painted, so dragging across a
        // container or its contents does not pull them in. Comparing with the paint value avoids a
        // rebuild on each move over a control already done.
        if (under != nullptr && under != m_focusControl && m_focusControl != nullptr &&
            depthOf(under) == depthOf(m_focusControl) &&
            under->isInSelection() != m_selectionPaintValue) {
            under->setEditFlags(m_selectionPaintValue
                                    ? under->getEditFlags() | ZT_ViewControl::kEditSelected
                                    : under->getEditFlags() &
                                          ~uint32_t{ZT_ViewControl::kEditSelected});
            under->redraw();
            rebuildSelection(false);
        }
        return;
    }
    // Passed on before convertPoint has run, because handleMouseMove converts the point itself.
    if (!m_tracking) {
        handleMouseMove(point, modifiers);
        return;
    }
    if (isInputBlocked()) return;
    // A control may run a nested event loop in its drag handler; a drag arriving from there is
    // dropped, not queued.
    if (m_inMouseDrag) {
        ZT_STD::printv("MOUSE DRAGS TWICE");
        return;
    }
    m_inMouseDrag = true;
    convertPoint(point);
    m_lastMousePosition = *point;
    if (m_focusControl != nullptr) m_focusControl->trackMouseDrag(*point, modifiers);
    m_inMouseDrag = false;
}

void ZT_ViewMan::handleMouseUp(vec2* point, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    // Reached after selection painting and after presses that no control tracked. The busy flag is
    // cleared here as well, whoever set it.
    if (!m_tracking) {
        m_eventBusy = false;
        ZT_STD::printv("MouseUp Without Tracking\n");
        return;
    }
    if (point == nullptr || isInputBlocked()) return;
    convertPoint(point);
    m_lastMousePosition = *point;
    if (m_focusControl != nullptr) m_focusControl->trackMouseUp(*point, modifiers);
    // Closed after the control has handled the release, so changes it makes there still fall into
    // the gesture's undo group.
    if (m_openUndoGroup != nullptr) closeUndoGroup();
    m_tracking = false;
    m_eventBusy = false;
}

void ZT_ViewMan::handleMouseWheel(vec2* point, float step, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (point == nullptr || isInputBlocked() || m_eventBusy) return;
    m_eventBusy = true;
    m_lastModifiers = modifiers;
    convertPoint(point);
    m_lastMousePosition = *point;
    // Truncation is towards zero: 1.8 gives 1, -1.8 gives -1, and 0.7 gives 0, which is still sent
    // on to the control.
    const float delta = std::trunc(step);
    if (!inExcludedRect(*point)) {
        // A running target keeps the wheel as long as the pointer is within its bounds, without a
        // new hit test, even if another control lies on top there.
        if (m_wheelTarget != nullptr && containsInclusive(m_wheelTarget->getBounds(), *point)) {
            m_wheelTarget->mouseWheel(delta, modifiers);
            // Tested again after the call because mouseWheel may have ended the edit and cleared
            // the target. Otherwise each step restarts the countdown.
            if (m_wheelTarget != nullptr && m_wheelTarget->isWheelEditEnabled())
                m_wheelTicksLeft = kWheelTicks;
        } else {
            if (m_wheelTarget != nullptr) {
                ZT_ViewControl* target = m_wheelTarget;
                m_wheelTarget = nullptr;
                m_wheelTicksLeft = 0;
                target->endWheelEdit();
            }
            if (ZT_ViewControl* c = controlAt(*point)) {
                // The edit begins before the first step is applied, and the control becomes the
                // target only if it then reports wheel editing as enabled.
                c->beginWheelEdit();
                c->mouseWheel(delta, modifiers);
                if (c->isWheelEditEnabled()) setWheelTarget(c);
            }
        }
        // While the wheel holds the undo group, it stays open so that several steps share it;
        // setFocusControl closes it at the latest when the focus changes.
        if (m_openUndoGroup != nullptr && !m_undoHeldByWheel) closeUndoGroup();
    }
    m_eventBusy = false;
}

void ZT_ViewMan::handleMouseMove(vec2* point, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (point == nullptr || isInputBlocked()) return;
    convertPoint(point);
    // Any move ends the wheel edit, even one inside the excluded rectangle, because this stands
    // before those guards.
    if (m_wheelTarget != nullptr) {
        m_wheelTicksLeft = 0;
        ZT_ViewControl* target = m_wheelTarget;
        m_wheelTarget = nullptr;
        target->endWheelEdit();
    }
    if (inExcludedRect(*point)) return;
    if (m_pendingAlternativeScript >= 0) {
        ZT_STD::printv("omg... handleMouseDown during timed setup");
        return;
    }
    if (m_absolutelyNoDrawing) {
        ZT_STD::printv("omg... handleMouseDown during absolutelyNoDrawing");
        return;
    }
    // During a tracked drag the hover state is frozen, so no control gets enter or exit calls.
    if (m_tracking && m_focusControl != nullptr) return;
    // The list may be null, and it ends at the first null entry or at its capacity, so entries
    // must be kept without gaps.
    for (int32_t i = 0;
         m_topLayerControls != nullptr && i < kTopLayerCapacity && m_topLayerControls[i] != nullptr;
         ++i)
        m_topLayerControls[i]->topLayerPointerMoved(*point);
    ZT_ViewControl* s = controlAt(*point);
    // Saved before it is overwritten: the control is given both the old and the new position.
    const vec2 previous = m_hover.lastPosition;
    m_hover.lastPosition = *point;
    if (m_hover.control != nullptr) {
        if (m_hover.control == s) {
            // mouseEnter's answer, kept in wantsHover, decides whether the control gets mouseOver
            // and mouseExit. A control that declined stays recorded, so it is not asked again on
            // each move.
            if (m_hover.wantsHover) s->mouseOver(previous, *point);
            return;
        }
        // The old control is left before the new one is entered, so at most one control is hovered
        // at a time.
        if (m_hover.wantsHover) m_hover.control->mouseExit();
        m_hover.control = nullptr;
        m_hover.wantsHover = false;
    }
    if (s != nullptr) {
        m_hover.control = s;
        m_hover.wantsHover = s->mouseEnter(previous, *point);
    }
}

// --- Keys ---

bool ZT_ViewMan::forwardKeyToReceiver(int32_t character, uint32_t modifiers) {
    return m_keyReceiver != nullptr && m_keyReceiver->keyDown(character, modifiers);
}

bool ZT_ViewMan::handleTextInputKey(int32_t character, uint32_t modifiers) {
    // Return confirms in modes 1 and 2, Escape cancels in 1, 2 and 4. In mode 4 Return is thus
    // reported as not handled.
    if (character == ZT_Key::Return && (m_textInputMode == 1 || m_textInputMode == 2)) {
        confirmTextInput();
        return true;
    }
    if (character == ZT_Key::Escape &&
        (m_textInputMode == 1 || m_textInputMode == 2 || m_textInputMode == 4)) {
        cancelTextInput();
        return true;
    }
    return false;
}

bool ZT_ViewMan::handleKeyEvent(int32_t character, uint32_t modifiers) {
    ZT_AssertOwnerThread(m_ownerThread);
    // Comes before the busy check, so a text input opened from inside another handler still gets
    // its keys.
    if (isInputBlocked()) return handleTextInputKey(character, modifiers);
    if (m_eventBusy) {
        ZT_STD::printv("not taking Key Event");
        return false;
    }
    ZT_STD::printv("ZT_ViewMan::handleKeyEvent");
    m_eventBusy = true;
    m_lastModifiers = modifiers;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{m_eventBusy};

    // A key has no position to test, so while a rectangle is excluded all keys are refused.
    if (m_inputExcludedRect.w > 0.0f) return false;
    if (m_tracking) {
        ZT_STD::printv("no key events while mousing please!\n");
        return false;
    }
    // Tested ahead of the editor keys and the focused control, so neither can take undo or redo.
    // The key counts as handled even if there was nothing to undo.
    if ((modifiers & ZT_Modifier::Command) != 0 && (character == 'r' || character == 'u')) {
        if (character == 'r')
            redo();
        else
            undo();
        return true;
    }
    if (m_description.editorEnabled != 0) {
        bool result = false;
        // editorKey's return value says whether the key was used up, while result is what the
        // caller hears. For 'g' they differ: the focused control does not get the key, yet this
        // method returns false.
        if (!editorKey(character, modifiers, &result))
            result = m_focusControl != nullptr && m_focusControl->keyDown(character, modifiers);
        // An arrow move sets m_undoHeldByKeys, which keeps the group open for the next arrow;
        // other keys close theirs at once.
        if (m_openUndoGroup != nullptr && !m_undoHeldByKeys) closeUndoGroup();
        if (m_dirtyRectsInUse) paint(nullptr);
        return result;
    }
    if (m_focusControl == nullptr) return forwardKeyToReceiver(character, modifiers);
    // The focused control has first claim, then arrows navigate, and whatever is left goes to the
    // key receiver.
    if (m_focusControl->trackKeyDown(character, modifiers)) return true;
    if (ZT_Key::isArrow(character)) return navigate(character);
    // A key other than an arrow ends the navigation run, so the next arrow takes a new anchor.
    m_navigationDirection = 0;
    return forwardKeyToReceiver(character, modifiers);
}

void ZT_ViewMan::togglePane(const char* name, const char* missing, bool tellEditorRoot) {
    auto* pane = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, name));
    if (pane == nullptr) {
        if (missing != nullptr) ZT_STD::printv("%s", missing);
        return;
    }
    if (pane->isVisible(false)) {
        // Redraw is requested while the pane is still visible; when showing it below, it follows
        // setVisible for the same reason.
        pane->redraw();
        pane->setVisible(false, ZT_ViewControl::kAllLayers, false);
        return;
    }
    // The parent is fetched before unlinking, since the pane goes back under the same one.
    if (ZT_ViewControl* parent = pane->getParentControl()) {
        pane->unlink();
        parent->add(pane);
    }
    pane->setVisible(true, ZT_ViewControl::kAllLayers, false);
    pane->setTopLayerLevel(100);
    pane->redraw();
    if (tellEditorRoot && m_editorRoot != nullptr)
        m_editorRoot->receiveMessage(this, ZT_ViewMessage_ViewInitialized, 0, &m_uiOpenCount);
}

bool ZT_ViewMan::editorKey(int32_t character, uint32_t modifiers, bool* result) {
    *result = false;
    switch (character) {
        case ZT_Key::BackSpace:
        case ZT_Key::Delete:
            if (m_editSelection != nullptr) {
                // An open run of arrow moves is closed first, so the deletion does not become part
                // of the same undo group.
                if (m_undoHeldByKeys) closeUndoGroup();
                m_editSelection->deleteWithUndo();
                m_editSelection = nullptr;
                rebuildSelection(false);
                *result = true;
            }
            return true;
        case ZT_Key::Tab: {
            ZT_ViewControl* selected = m_editSelection;
            // Tab steps on only from a single selected control; with none or several it is used up
            // without effect.
            if (selected == nullptr || selected->getNextSelected() != nullptr) return true;
            ZT_ViewControl* c = selected;
            for (;;) {
                // Walks the siblings and wraps round to the parent's first child. With A, B, C,
                // where C is selected and A invisible, it passes A and stops at B. Coming back to
                // the start ends the search, so a lone visible control cannot loop forever.
                ZT_ViewControl* next = c->getNextControl();
                if (next == nullptr) {
                    ZT_ViewControl* parent = c->getParentControl();
                    if (parent == nullptr) return true;
                    next = parent->getFirstChildControl();
                }
                c = next;
                if (c == selected) return true;
                if (c->isVisible(true)) break;
            }
            selectControl(selected, false);
            selectControl(c, true);
            c->showInInspector();
            *result = true;
            return true;
        }
        case ZT_Key::Escape:
            setEditMode(!isEditModeOn());
            *result = true;
            return true;
        case ZT_Key::Left:
        case ZT_Key::Right:
        case ZT_Key::Up:
        case ZT_Key::Down: {
            if (m_editSelection == nullptr) return true;
            // Only the first arrow of a run records the undo state, as m_undoHeldByKeys is set
            // after the move. Five presses to the right move the selection by 5 points, and one
            // undo state covers them.
            if (!m_undoHeldByKeys) m_editSelection->recordUndo("move", 1, false, false);
            const float dx = character == ZT_Key::Left    ? -1.0f
                             : character == ZT_Key::Right ? 1.0f
                                                          : 0.0f;
            const float dy = character == ZT_Key::Up     ? -1.0f
                             : character == ZT_Key::Down ? 1.0f
                                                         : 0.0f;
            m_editSelection->moveBy(false, true, dx, dy);
            m_undoHeldByKeys = true;
            *result = true;
            return true;
        }
        case 'C':
            ZT_STD::printv("opening Colours Panel!");
            togglePane("*i*Colours", "no ColoursPane detected!", false);
            return true;
        case 'c':
            ZT_STD::printv("opening ColourLab!");
            togglePane("*i*GradientLab", "no colourlab detected!", false);
            return true;
        case 'f':
            // Read in handleMouseDown, where it makes the first press on a control select without
            // dragging.
            m_firstClick = !m_firstClick;
            *result = true;
            return true;
        case 'g':
            if (m_editorRoot != nullptr)
                m_editorRoot->receiveMessage(this, ZT_ViewMessage_EditorGrid, 0, nullptr);
            return true;
        case 'h':
            m_broadcastEdits = !m_broadcastEdits;
            return true;
        case 'i': {
            if (auto* inspector =
                    dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, "*i*Inspector"))) {
                // Read before the toggle changes it, so the editor root is told only when the
                // inspector opens.
                const bool showing = !inspector->isVisible(false);
                togglePane("*i*Inspector", nullptr, showing);
            }
            return true;
        }
        case 'p':
            ZT_STD::printv("opening Pictures!");
            togglePane("*i*GraphicsLab", "no GraphicsLab detected!", false);
            return true;
        case 's':
            togglePane("editShapeLabPane", nullptr, false);
            return true;
        case 't':
            ZT_STD::printv("opening Tree View!");
            togglePane("*i*TreeViewPane", "no TreeViewPane detected!\n", false);
            return true;
        case 'x': {
            auto* tools =
                dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, "*i*XFormTools"));
            if (tools == nullptr) {
                ZT_STD::printv("no XForms tool available");
                return true;
            }
            togglePane("*i*XFormTools", nullptr, tools->isVisible(false) == false);
            return true;
        }
        default:
            // False hands the key to the focused control.
            return false;
    }
}

bool ZT_ViewMan::navigate(int32_t character) {
    ZT_ViewControl* focus = m_focusControl;
    const bool horizontal = character == ZT_Key::Left || character == ZT_Key::Right;
    const int32_t direction = character == ZT_Key::Left    ? 1
                              : character == ZT_Key::Up    ? 2
                              : character == ZT_Key::Right ? 3
                                                           : 4;
    if (m_navigationAnchor == nullptr) m_navigationAnchor = focus;
    // Odd directions are horizontal and even ones vertical. Right followed by Left stays on the
    // axis and keeps the anchor; Right followed by Down takes a new one.
    const bool sameAxis = horizontal ? (m_navigationDirection == 1 || m_navigationDirection == 3)
                                     : (m_navigationDirection == 2 || m_navigationDirection == 4);
    if (!sameAxis) {
        m_navigationAnchor = focus;
        m_navigationDirection = direction;
    }
    // The anchor fixes the band's position across the movement, while the current focus fixes
    // where it starts. Taking both from the focus would let a long run drift off its row or
    // column.
    const ZT_Rect a = m_navigationAnchor->getBounds();
    const ZT_Rect c = focus->getBounds();
    ZT_Rect band;
    // The band is half as large again as the anchor and centred on it, reaching 1000 points
    // onward. For Right with an anchor at y 100 and height 40 it spans y 90 to 150, so a control
    // centred at 145 qualifies and one at 155 does not.
    switch (direction) {
        case 1:
            band = {c.x - 1000.0f, a.y - a.h / 4, 1000.0f, 1.5f * a.h};
            break;
        case 3:
            band = {c.x + c.w, a.y - a.h / 4, 1000.0f, 1.5f * a.h};
            break;
        case 2:
            band = {a.x - a.w / 4, c.y - 1000.0f, 1.5f * a.w, 1000.0f};
            break;
        default:
            band = {a.x - a.w / 4, c.y + c.h, 1.5f * a.w, 1000.0f};
            break;
    }
    ZT_ViewControl* nearest = nullptr;
    float distance = 0.0f;
    searchNearest(m_rootControl, focus, band, centreOf(c), nearest, distance);
    if (nearest == nullptr) {
        // handleKeyEvent has stored this key's modifiers in m_lastModifiers, which is why they
        // need not be passed in. The arrow counts as handled whatever the receiver answers.
        forwardKeyToReceiver(character, m_lastModifiers);
        return true;
    }
    // The hit test at the centre may find a different control there, such as a child of the
    // nearest one, and that one gets the focus. If it finds nothing, the nearest itself is used.
    ZT_ViewControl* target = controlAt(centreOf(nearest->getBounds()));
    if (target == nullptr) target = nearest;
    ZT_STD::printv("nearest is %s", target->getName());
    // Sets the parameter to the value it already has, so moving the focus runs the set call
    // without altering the sound.
    if (target->getNumPorts() > 0 && m_viewInterface != nullptr)
        if (const ZT_parameter* p = target->getPort(0)->parameter)
            m_viewInterface->view_setParameter(p->ParamID,
                                               m_viewInterface->getParameterValue(p->ParamID));
    // setFocusControl leaves the navigation direction alone, so the next arrow on the same axis
    // continues the run.
    setFocusControl(target);
    target->redraw();
    return true;
}

// --- Focus, recent parameters, selection ---

void ZT_ViewMan::setFocusControl(ZT_ViewControl* control) {
    ZT_ViewControl* old = m_focusControl;
    // Cleared before the undo group is closed, so code run from there finds no focus. Without a
    // root control it stays null, whatever was asked for.
    m_focusControl = nullptr;
    if (m_undoHeldByKeys || m_undoHeldByWheel) closeUndoGroup();
    if (m_rootControl != nullptr) m_focusControl = control;
    // The old control is redrawn only if it shows the key focus and another control takes over;
    // dropping the focus to null redraws nothing.
    if (old != control && control != nullptr && old != nullptr && old->isKeyFocusDrawn())
        old->redraw();
    if (m_focusControl != nullptr) {
        if (isKeyControlEnabled() && !m_focusControl->isInEditMode())
            m_focusControl->keyFocusGained();
        m_focusControl->printGeometry();
    }
}

ZT_parameter* ZT_ViewMan::getRecentParameter(int32_t n) {
    // C++ keeps the sign in %, hence the added 10. With a count of 3, n = 1 gives slot 2, the
    // newest, while n = 5 gives -2 and so slot 8, which has not been written yet.
    if (n < 1 || n > 10) return nullptr;
    // Entry (count - n + 10) mod 10: n = 1 is the newest press.
    return m_recentParameters[((m_recentParameterCount - n) % 10 + 10) % 10];
}

void ZT_ViewMan::rebuildSelection(bool clearOthers) {
    // The list is built anew from the controls' flags, so it must be called after any change to
    // kEditSelected. Without an editor root the selection ends up empty.
    m_editSelection = nullptr;
    ZT_ViewControl* tail = nullptr;
    if (m_editorRoot != nullptr) m_editorRoot->addToSelection(&tail, nullptr, false, clearOthers);
}

void ZT_ViewMan::selectControl(ZT_ViewControl* control, bool select) {
    if (control != nullptr) {
        if (!control->isPersistent()) {
            ZT_STD::printv("Can't select immutable control");
            return;
        }
        // Locked controls and the editor root can be neither selected nor deselected here, and
        // returning early leaves the selection list as it was.
        if ((control->getEditFlags() &
             (ZT_ViewControl::kEditLocked | ZT_ViewControl::kEditNoLockItem)) != 0 ||
            control == m_editorRoot)
            return;
        control->setEditFlags(select ? control->getEditFlags() | ZT_ViewControl::kEditSelected
                                     : control->getEditFlags() &
                                           ~uint32_t{ZT_ViewControl::kEditSelected});
        control->redraw();
    }
    // A null control clears the whole selection, whatever the select argument says; otherwise the
    // other controls keep their state.
    rebuildSelection(control == nullptr);
}
