// ZT_ViewMan: the undo history.
//
// The groups form one sibling chain, oldest first, at most 10 long. The
// applied groups (done) are an unbroken run at its start, the undone ones
// the redo tail: a new group that is kept cuts the tail off, and the
// oldest groups go when an eleventh is kept. Undo and redo walk a group
// head first, its members in the order they were added; a member that lost
// a control it changes (freed since) is passed over.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_Log.h"

namespace {

constexpr int32_t kMaxUndoGroups = 10;

// The walks over a group: the object, then its children (each with its
// own children); the top of a walk does not go on to its siblings (the
// other groups).
void beginWalk(ZT_UndoObject* object, bool top) {
    for (ZT_UndoObject* o = object; o != nullptr;
         o = top ? nullptr : static_cast<ZT_UndoObject*>(o->getNextSibling())) {
        o->begin();
        if (auto* child = static_cast<ZT_UndoObject*>(o->getFirstChild())) beginWalk(child, false);
        if (top) break;
    }
}

bool endWalk(ZT_UndoObject* object, bool top) {
    bool changed = false;
    for (ZT_UndoObject* o = object; o != nullptr;
         o = top ? nullptr : static_cast<ZT_UndoObject*>(o->getNextSibling())) {
        if (o->isIntact()) changed = o->end() || changed;
        if (auto* child = static_cast<ZT_UndoObject*>(o->getFirstChild()))
            changed = endWalk(child, false) || changed;
        if (top) break;
    }
    return changed;
}

void stepWalk(ZT_UndoObject* object, bool top, bool undo) {
    for (ZT_UndoObject* o = object; o != nullptr;
         o = top ? nullptr : static_cast<ZT_UndoObject*>(o->getNextSibling())) {
        if (o->isIntact() && undo)
            o->undo();
        else if (o->isIntact())
            o->redo();
        if (auto* child = static_cast<ZT_UndoObject*>(o->getFirstChild()))
            stepWalk(child, false, undo);
        o->setDone(!undo);
        if (top) break;
    }
}

}  // namespace

ZT_UndoObject* ZT_ViewMan::lastAppliedGroup() const {
    if (m_undoHistory == nullptr || !m_undoHistory->isDone()) return nullptr;
    ZT_UndoObject* g = m_undoHistory;
    while (g->nextGroup() != nullptr && g->nextGroup()->isDone()) g = g->nextGroup();
    return g;
}

ZT_UndoObject* ZT_ViewMan::firstUndoneGroup() const {
    for (ZT_UndoObject* g = m_undoHistory; g != nullptr; g = g->nextGroup())
        if (!g->isDone()) return g;
    return nullptr;
}

bool ZT_ViewMan::canUndo() const {
    return lastAppliedGroup() != nullptr;
}

bool ZT_ViewMan::canRedo() const {
    return firstUndoneGroup() != nullptr;
}

int32_t ZT_ViewMan::countUndoGroups() const {
    int32_t n = 0;
    for (ZT_UndoObject* g = m_undoHistory; g != nullptr; g = g->nextGroup()) ++n;
    return n;
}

void ZT_ViewMan::addUndoObject(ZT_UndoObject* object) {
    if (object == nullptr) return;
    if (m_openUndoGroup == nullptr)
        m_openUndoGroup = object;
    else
        m_openUndoGroup->add(object);
    beginWalk(object, true);
}

void ZT_ViewMan::closeUndoGroup() {
    m_undoHeldByKeys = false;
    m_undoHeldByWheel = false;
    if (m_openUndoGroup == nullptr) return;
    ZT_UndoObject* group = m_openUndoGroup;
    m_openUndoGroup = nullptr;
    if (endWalk(group, true)) {
        if (m_undoHistory != nullptr) {
            ZT_UndoObject* last = lastAppliedGroup();
            if (firstUndoneGroup() != nullptr) {
                if (last != nullptr) {
                    delete last->detachFollowing();
                } else {
                    delete m_undoHistory;
                    m_undoHistory = nullptr;
                }
            }
        }
        if (m_undoHistory == nullptr)
            m_undoHistory = group;
        else
            m_undoHistory->addSibling(group);  // at the end of the chain
        int32_t count = countUndoGroups();
        if (count > kMaxUndoGroups) {
            ZT_UndoObject* newFirst = m_undoHistory;
            for (int32_t i = 0; i < count - kMaxUndoGroups; ++i) newFirst = newFirst->nextGroup();
            ZT_UndoObject* old = m_undoHistory;
            newFirst->detachFromPrevious();
            m_undoHistory = newFirst;
            delete old;
        }
    } else {
        if (!m_closingPressUndoGroup)
            ZT_STD::printv("undoObject %s reports invalid!\n", group->getName());
        delete group;
    }
    updateUndoButtons();
}

void ZT_ViewMan::closePressUndoGroup() {
    m_closingPressUndoGroup = true;
    closeUndoGroup();
    m_closingPressUndoGroup = false;
}

void ZT_ViewMan::undo() {
    ZT_STD::printv("undo!\n");
    stepUndoHistory(true);
}

void ZT_ViewMan::redo() {
    ZT_STD::printv("redo!\n");
    stepUndoHistory(false);
}

void ZT_ViewMan::stepUndoHistory(bool undo) {
    if (m_undoHeldByKeys) closeUndoGroup();
    if (ZT_UndoObject* group = undo ? lastAppliedGroup() : firstUndoneGroup()) {
        // A group of several steps is undone member by member: a control
        // that passes its edits on to the selection must not do it again.
        const bool broadcast = m_broadcastEdits;
        if (group->getFirstChild() != nullptr) m_broadcastEdits = false;
        stepWalk(group, true, undo);
        m_broadcastEdits = broadcast;
    }
    if (m_dirtyRectsInUse) paint(nullptr);
    updateUndoButtons();
}

void ZT_ViewMan::flushUndoHistory() {
    ZT_STD::printv("flushing Undo History");
    delete m_openUndoGroup;
    m_openUndoGroup = nullptr;
    delete m_undoHistory;
    m_undoHistory = nullptr;
    updateUndoButtons();
}

void ZT_ViewMan::updateUndoButtons() {
    if (getRootControl() == nullptr) return;
    struct Button {
        const char* control;
        const char* highlight;
        bool available;
    };
    const Button buttons[2] = {{"UndoButton", "UndoHighlight", canUndo()},
                               {"RedoButton", "RedoHighlight", canRedo()}};
    for (const Button& b : buttons) {
        auto* button = dynamic_cast<ZT_ViewControl*>(findViewNode(getRootControl(), b.control));
        if (button == nullptr) continue;
        if (b.available) {
            if (ZT_Graphic* g = getGraphic(b.highlight)) button->setGraphic(g, 0);
        } else {
            button->setGraphic(nullptr, 0);
        }
        button->redraw();
    }
}
