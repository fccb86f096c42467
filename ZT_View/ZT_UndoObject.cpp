#include "ZT_View/ZT_UndoObject.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

ZT_View_Interface* doorOf(ZT_ViewMan* viewMan) {
    return viewMan != nullptr ? viewMan->getViewInterface() : nullptr;
}

// Different, or either one not a number.
bool differs(float a, float b) {
    return std::isnan(a) || std::isnan(b) || a != b;
}

bool differs(const ZT_Rect& a, const ZT_Rect& b) {
    return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.w, b.w) || differs(a.h, b.h);
}

}  // namespace

// --- The base and the history's chain ---

ZT_UndoObject::ZT_UndoObject(ZT_ViewMan* viewMan, const char* label) : ZT_GuiObject(viewMan) {
    setName(label);
}

void ZT_UndoObject::watchControl(ZT_ViewControl* control) {
    if (control == nullptr) return;
    const ZT_Object* object = control;
    for (const Watched& w : m_watched)
        if (w.object == object) return;
    m_watched.push_back({object, control});
    // This object alone joins: ZT_Tree's setHost would take the group's
    // other members with it.
    if (getHost() == nullptr && m_viewMan != nullptr) ZT_Object::setHost(m_viewMan->getViewHost());
}

void ZT_UndoObject::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_HostGone) {
        ZT_GuiObject::receiveMessage(sender, id, argument, data);
        return;
    }
    if (id != ZT_ViewMessage_ControlRemoved || sender == nullptr) return;
    const auto found = std::find_if(m_watched.begin(), m_watched.end(),
                                    [sender](const Watched& w) { return w.object == sender; });
    if (found == m_watched.end()) return;
    ZT_ViewControl* control = found->control;
    m_watched.erase(found);
    if (controlRemoved(control)) m_lost = true;
}

ZT_UndoObject* ZT_UndoObject::nextGroup() const {
    return static_cast<ZT_UndoObject*>(m_nextSibling);
}

ZT_UndoObject* ZT_UndoObject::previousGroup() const {
    return static_cast<ZT_UndoObject*>(m_prevSibling);
}

ZT_UndoObject* ZT_UndoObject::detachFollowing() {
    auto* next = static_cast<ZT_UndoObject*>(m_nextSibling);
    if (next != nullptr) next->m_prevSibling = nullptr;
    m_nextSibling = nullptr;
    return next;
}

void ZT_UndoObject::detachFromPrevious() {
    if (auto* previous = static_cast<ZT_UndoObject*>(m_prevSibling))
        previous->m_nextSibling = nullptr;
    m_prevSibling = nullptr;
}

// --- One parameter value ---

ZT_ViewControl_ParameterUndo::ZT_ViewControl_ParameterUndo(ZT_ViewMan* viewMan, const char* label,
                                                           ZT_parameter* parameter,
                                                           ZT_ViewControl* control)
    : ZT_UndoObject(viewMan, label), m_parameter(parameter), m_control(control) {
    watchControl(control);
    ZT_View_Interface* door = doorOf(viewMan);
    if (parameter == nullptr || door == nullptr) return;
    const int32_t kind = parameter->type & 0xFF;
    const void* current = door->getParameterValue(parameter->ParamID);
    if (kind == k_integer || kind == k_float || kind == k_xyAxis || kind == k_target) {
        m_form = Form::Float;
        if (current != nullptr) std::memcpy(&m_oldValue, current, sizeof m_oldValue);
    } else if (kind == k_complex) {
        m_form = Form::Block;
        m_blockSize = parameter->maxValue >= 1.0f ? static_cast<int32_t>(parameter->maxValue) : 0;
        if (m_blockSize > 0) {
            m_oldBlock = static_cast<uint8_t*>(ZT_TRACKED_ALLOC(static_cast<size_t>(m_blockSize)));
            if (current != nullptr)
                std::memcpy(m_oldBlock, current, static_cast<size_t>(m_blockSize));
            else
                std::memset(m_oldBlock, 0, static_cast<size_t>(m_blockSize));
        }
    }
}

bool ZT_ViewControl_ParameterUndo::controlRemoved(ZT_ViewControl*) {
    m_control = nullptr;
    return false;
}

ZT_ViewControl_ParameterUndo::~ZT_ViewControl_ParameterUndo() {
    if (m_oldBlock != nullptr) ZT_STD::trackedFree(m_oldBlock);
    if (m_newBlock != nullptr) ZT_STD::trackedFree(m_newBlock);
}

bool ZT_ViewControl_ParameterUndo::end() {
    ZT_View_Interface* door = doorOf(m_viewMan);
    if (door == nullptr || m_parameter == nullptr) return m_form == Form::None;
    const void* current = door->getParameterValue(m_parameter->ParamID);
    switch (m_form) {
        case Form::Float:
            if (current != nullptr) std::memcpy(&m_newValue, current, sizeof m_newValue);
            return differs(m_newValue, m_oldValue);
        case Form::Block:
            if (m_blockSize <= 0 || current == nullptr ||
                std::memcmp(current, m_oldBlock, static_cast<size_t>(m_blockSize)) == 0)
                return false;
            if (m_newBlock == nullptr)
                m_newBlock =
                    static_cast<uint8_t*>(ZT_TRACKED_ALLOC(static_cast<size_t>(m_blockSize)));
            std::memcpy(m_newBlock, current, static_cast<size_t>(m_blockSize));
            return true;
        case Form::None:
        default:
            return true;
    }
}

void ZT_ViewControl_ParameterUndo::apply(float value, uint8_t* block) {
    ZT_View_Interface* door = doorOf(m_viewMan);
    if (door != nullptr && m_parameter != nullptr) {
        if (m_form == Form::Float)
            door->view_setParameter(m_parameter->ParamID, &value);
        else if (m_form == Form::Block && block != nullptr)
            door->view_setParameter(m_parameter->ParamID, block);
    }
    if (m_control != nullptr) m_control->notifyParentIfHidden();
}

void ZT_ViewControl_ParameterUndo::undo() {
    apply(m_oldValue, m_oldBlock);
}

void ZT_ViewControl_ParameterUndo::redo() {
    apply(m_newValue, m_newBlock);
}

// --- The whole sound state ---

ZT_ViewControl_StateUndo::ZT_ViewControl_StateUndo(ZT_ViewMan* viewMan, const char* label,
                                                   ZT_ViewControl*)
    : ZT_UndoObject(viewMan, label) {
    ZT_STD::printv("ZT_ViewControl_StateUndo");
    if (viewMan != nullptr) captureState(m_old);
}

void ZT_ViewControl_StateUndo::captureState(State& state) {
    ZT_View_Interface* door = doorOf(m_viewMan);
    if (door == nullptr) return;
    state.bytes = door->getStateInfo("Presets");
    ModulePresetList* list = door->findModulePresetList("Presets");
    state.presetName = ZT_PresetLists::currentPresetName(list);
    state.presetExtension = ZT_PresetLists::currentPresetExtension(list);
}

bool ZT_ViewControl_StateUndo::end() {
    ZT_STD::printv("ZT_ViewControl_StateUndo::end()");
    captureState(m_new);
    return !m_new.bytes.empty();
}

void ZT_ViewControl_StateUndo::restore(const State& state) {
    ZT_View_Interface* door = doorOf(m_viewMan);
    if (door == nullptr) return;
    door->setStateInfo(state.bytes.data(), static_cast<int32_t>(state.bytes.size()), "Presets", 0);
    if (ModulePresetList* list = door->findModulePresetList("Presets"))
        ZT_PresetLists::selectPreset(list, state.presetName.c_str(), state.presetExtension.c_str(),
                                     0, false);
    m_viewMan->requestParameterRefresh();
}

void ZT_ViewControl_StateUndo::undo() {
    restore(m_old);
}

void ZT_ViewControl_StateUndo::redo() {
    restore(m_new);
}

// --- One control's bounds ---

ZT_ViewControl_BoundsUndo::ZT_ViewControl_BoundsUndo(ZT_ViewMan* viewMan, const char* label,
                                                     ZT_ViewControl* control, bool resize)
    : ZT_UndoObject(viewMan, label), m_control(control), m_resize(resize) {
    watchControl(control);
    if (control != nullptr) m_old = control->getBounds();
}

bool ZT_ViewControl_BoundsUndo::end() {
    if (m_control == nullptr) return false;
    m_new = m_control->getBounds();
    return differs(m_new, m_old);
}

void ZT_ViewControl_BoundsUndo::restore(const ZT_Rect& o) {
    if (m_control == nullptr) return;
    const ZT_Rect b = m_control->getBounds();
    if (m_resize)
        m_control->changeBounds(false, b.x - o.x, b.y - o.y, (o.w - b.w) + (o.x - b.x),
                                (o.h - b.h) + (o.y - b.y));
    else
        m_control->moveBy(false, false, o.x - b.x, o.y - b.y);
}

void ZT_ViewControl_BoundsUndo::undo() {
    restore(m_old);
}

void ZT_ViewControl_BoundsUndo::redo() {
    restore(m_new);
}

// --- A deletion ---

ZT_ViewControl_DeleteUndo::ZT_ViewControl_DeleteUndo(ZT_ViewMan* viewMan, const char* label,
                                                     ZT_ViewControl* control)
    : ZT_UndoObject(viewMan, label), m_control(control) {
    if (control == nullptr) return;
    m_parent = control->getParentControl();
    m_previous = static_cast<ZT_ViewControl*>(control->getPrevSibling());
    for (ZT_ViewControl* c : {m_control, m_parent, m_previous}) watchControl(c);
}

ZT_ViewControl_DeleteUndo::~ZT_ViewControl_DeleteUndo() {
    // While the deletion is in effect the control (unlinked, alone) is ours.
    // Its message 38 is not ours to hear.
    stopWatching();
    ZT_ViewControl* owned = m_owned ? m_control : nullptr;
    m_control = m_parent = m_previous = nullptr;
    if (owned != nullptr && owned->getParent() == nullptr && owned->getNextSibling() == nullptr &&
        owned->getPrevSibling() == nullptr)
        delete owned;
}

bool ZT_ViewControl_DeleteUndo::controlRemoved(ZT_ViewControl* control) {
    if (control == m_control) {
        m_control = nullptr;
        m_owned = false;
    }
    if (control == m_parent) m_parent = nullptr;
    if (control == m_previous) m_previous = nullptr;
    return true;
}

void ZT_ViewControl_DeleteUndo::remove() {
    if (m_control == nullptr) return;
    m_control->unlink();
    m_control->setDisposed(true, false);
    m_owned = true;
    if (m_parent != nullptr) m_parent->redraw();
}

bool ZT_ViewControl_DeleteUndo::end() {
    remove();
    return true;
}

void ZT_ViewControl_DeleteUndo::redo() {
    remove();
}

void ZT_ViewControl_DeleteUndo::undo() {
    if (m_control == nullptr) return;
    if (m_previous != nullptr)
        m_control->insertAfter(m_previous);
    else if (m_parent != nullptr)
        m_control->insertAsFirstChild(m_parent);
    m_owned = false;
    m_control->setDisposed(false, false);
    m_control->redraw();
}

ZT_TextStateUndo::ZT_TextStateUndo(ZT_ViewMan* viewMan, const char* label, Capture capture,
                                   Restore restore, std::initializer_list<ZT_ViewControl*> watched)
    : ZT_UndoObject(viewMan, label), m_capture(std::move(capture)), m_restore(std::move(restore)) {
    for (ZT_ViewControl* c : watched) watchControl(c);
    if (m_capture) m_old = m_capture();
}

bool ZT_TextStateUndo::end() {
    if (m_capture) m_new = m_capture();
    return m_new != m_old;
}

void ZT_TextStateUndo::undo() {
    if (m_restore) m_restore(m_old);
}

void ZT_TextStateUndo::redo() {
    if (m_restore) m_restore(m_new);
}

ZT_ViewControl_ReparentUndo::ZT_ViewControl_ReparentUndo(ZT_ViewMan* viewMan, const char* label,
                                                         ZT_ViewControl* control)
    : ZT_UndoObject(viewMan, label), m_control(control) {
    m_old = capture();
    for (ZT_ViewControl* c : {m_control, m_old.parent, m_old.previous}) watchControl(c);
}

ZT_ViewControl_ReparentUndo::Place ZT_ViewControl_ReparentUndo::capture() const {
    Place p;
    if (m_control == nullptr) return p;
    p.parent = m_control->getParentControl();
    p.previous = static_cast<ZT_ViewControl*>(m_control->getPrevSibling());
    p.layerMask = m_control->getLayerMask();
    p.bounds = m_control->getBounds();
    return p;
}

bool ZT_ViewControl_ReparentUndo::end() {
    m_new = capture();
    for (ZT_ViewControl* c : {m_new.parent, m_new.previous}) watchControl(c);
    return m_new.parent != m_old.parent || m_new.previous != m_old.previous ||
           m_new.layerMask != m_old.layerMask;
}

void ZT_ViewControl_ReparentUndo::restore(const Place& place) {
    if (m_control == nullptr || place.parent == nullptr) return;
    m_control->redraw();
    m_control->unlink();
    if (place.previous != nullptr)
        m_control->insertAfter(place.previous);
    else
        m_control->insertAsFirstChild(place.parent);
    m_control->setLayerMask(place.layerMask);
    const ZT_Rect& b = m_control->getBounds();
    m_control->moveBy(false, false, place.bounds.x - b.x, place.bounds.y - b.y);
    m_control->redraw();
}

void ZT_ViewControl_ReparentUndo::undo() {
    restore(m_old);
}

void ZT_ViewControl_ReparentUndo::redo() {
    restore(m_new);
}
