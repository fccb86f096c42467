// ZT_ViewControl: construction, slots, messages, ports, colour and graphic
// slots, the timer and display chains and destruction. Painting, geometry
// and the editor selection are in ZT_ViewControlPaint.cpp.
//
// Messages a control answers (ids above 108 are ignored; 0, 12 and 33 as
// every GUI object):
//   34  selected: answer the sender like 33 with argument 34
//   37  disposed: broadcast 38 to every object
//   38  the sender is being deleted: its prototype replaces it as ours,
//       listener ports on its ports are disconnected
//   39, 40  edit mode and not disposed: the control or property lines
//   42, 43, 44  the prototype's bounds, graphic slot or colour slot changed
//   53  a watched port shows a new value: listenerValueChanged
//   54, 56  a graphic or colour in a slot changed: redraw
//   74  preferences were re-applied: every declared preference's value
//       is passed on (notifyPreferenceChanged), then preferencesReloaded
//   75  the GUI scale changed: boundsChanged
//   100 a child changed: notifyParentIfHidden
//   103 adds the type's object size to the int32 at data
//   108 setColour (data, argument), then showInInspector
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_Layout.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstring>

namespace {

// "default" + the slot name: the view manager's object a new slot takes.
void defaultName(char (&out)[64], const char* slotName) {
    // Slot names come from tables of 32 bytes per name, so the prefix and the longest name fit in
    // 64. A slot "Back" asks for "defaultBack".
    std::snprintf(out, sizeof out, "default%s", slotName);
}

// The low byte of the type is its kind; the higher bits are dropped here, while
// connectParameterPort compares the full type. A masked byte can't be negative, so -1 stands apart
// from each real kind.
int32_t controlKindOf(const ZT_parameter* p) {
    return p != nullptr ? (p->type & 0xFF) : -1;
}

}  // namespace

ZT_ViewControl::ZT_ViewControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : ZT_GuiObject(viewMan) {
    // The number comes from the view manager and is used again by nameAfterType, so the
    // placeholder name set below and the later type name end in the same number. Without a view
    // manager it is 0.
    m_instanceNumber = viewMan != nullptr ? viewMan->nextObjectNumber() : 0;
    m_typeMask |= ZT_GUI_Control;
    if (bounds != nullptr) m_bounds = *bounds;
    char name[48];
    std::snprintf(name, sizeof name, "%s %d", "Control", m_instanceNumber);
    setName(name);
    endTyping();
}

// Deletes the control together with its children and the siblings after it; call unlink first when
// it must die alone. The order of the steps matters: others are told while the port records still
// exist, the arrays go next, and the tree goes last.
ZT_ViewControl::~ZT_ViewControl() {
    // 0. Out of the process-wide lists first, whatever state the editor is
    // in: they outlive it (the product's preference store serves every
    // editor of the product), and a control freed while its editor closes
    // (a deletion leaving the undo history) is still in them.
    ZT_PreferencesView::forgetListenerEverywhere(this);
    ZT_ViewMan::forgetScriptHints(this);
    forgetPendingRename();

    // 1. A host gesture this control opened ends; every port is unbound.
    endParameterGestures(false);
    // Unbinding goes through connectParameterPort so that the interface drops its pointer to the
    // port record before the array is freed.
    for (int32_t i = 0; i < m_numPorts; ++i)
        if (m_ports[i].parameter != nullptr) connectParameterPort(i, nullptr);

    // 2. A disposed control leaves the chains and announces its removal.
    const bool disposed = isDisposed();
    // The remaining edit flags go, the selected one among them, so a message asking for the
    // selected controls gets no answer from a dying control.
    m_editFlags &= kEditDisposed;
    const bool tearingDown = m_viewMan == nullptr || m_viewMan->isDeleting();
    if (disposed) {
        if (isTimerEnabled()) {
            // linkChain picks its members by this bit, so it has to be cleared before the rebuild
            // or the new chain would contain this control again.
            m_typeMask &= ~uint32_t{kFlagTimer};
            ZT_STD::printv("%s ViewMan->updateTimerChain();\n", m_name);
            if (m_viewMan != nullptr) m_viewMan->updateTimerChain();
        }
        if ((m_typeMask & kFlagDisplayChain) != 0) {
            // As with the timer bit, the flag goes first because the rebuild selects by it.
            m_typeMask &= ~uint32_t{kFlagDisplayChain};
            ZT_STD::printv("%s ViewMan->updateDisplayChain();\n", m_name);
            if (m_viewMan != nullptr) m_viewMan->updateDisplayChain();
        }
    }
    // Controls that listen to our ports or follow us as their prototype
    // must not keep pointers to us, disposed or not; when the whole editor
    // goes, nobody is left to tell.
    if (!tearingDown) sendMessage(ZT_ViewMask_All, ZT_ViewMessage_ControlRemoved, 0, nullptr);
    // No chain may be rebuilt with us in it while we die.
    m_typeMask &= ~uint32_t{kFlagTimer | kFlagDisplayChain};

    // 3. Out of the selection chain.
    if (m_viewMan != nullptr) {
        // The selection is linked in one direction, so removing a control from the middle needs
        // its predecessor. With A, B, C selected and B dying, the loop stops at A and points it to
        // C.
        ZT_ViewControl* head = m_viewMan->getFirstSelected();
        if (head == this) {
            m_viewMan->setFirstSelected(m_nextSelected);
        } else {
            for (ZT_ViewControl* c = head; c != nullptr; c = c->m_nextSelected)
                if (c->m_nextSelected == this) {
                    c->m_nextSelected = m_nextSelected;
                    break;
                }
        }
        m_viewMan->forgetControl(this);
    }

    // 4. The arrays; colours and graphics belong to the view manager.
    // While the editor goes, a source may have died before us (no message
    // 38 then): its record is not touched.
    for (int32_t i = 0; i < m_numListeners && !tearingDown; ++i)
        if (m_listeners[i] != nullptr && m_listeners[i]->owner != nullptr)
            m_listeners[i]->owner->changePortListenerCount(m_listeners[i]->descriptor->portId,
                                                           false);
    // The graphic, colour and listener arrays hold pointers to things owned elsewhere, so just the
    // arrays are freed. m_ports holds the port records themselves, which is why the other controls
    // had to let go of them first.
    delete[] m_graphics;
    delete[] m_colours;
    delete[] m_ports;
    delete[] m_listeners;
    // Children deleted below may broadcast their own removal, and this control can still receive
    // it. Null arrays and zero counts make the loops in receiveMessage pass over nothing.
    m_graphics = nullptr;
    m_colours = nullptr;
    m_ports = nullptr;
    m_listeners = nullptr;
    m_numGraphics = m_numColours = m_numPorts = m_numListeners = 0;

    // 5. The children and the siblings after us, each detached before it
    // dies, while we are still a whole control: a walk of the tree that a
    // dying control starts (a chain rebuild) never meets a dead node.
    while (m_firstChild != nullptr) {
        // A node's destructor also deletes the siblings that follow it. Cutting the child's link
        // first limits the delete to that child and its subtree, and the loop then takes the next
        // one from m_firstChild.
        ZT_Tree* child = m_firstChild;
        m_firstChild = child->getNextSibling();
        static_cast<ZT_ViewControl*>(child)->m_nextSibling = nullptr;
        delete child;
    }
    while (m_nextSibling != nullptr) {
        // Same cut as for the children. It also keeps the stack flat: a list of hundreds of
        // siblings is deleted in this loop and not by one nested destructor per sibling.
        ZT_Tree* next = m_nextSibling;
        m_nextSibling = next->getNextSibling();
        static_cast<ZT_ViewControl*>(next)->m_nextSibling = nullptr;
        delete next;
    }
}

// Builds the port, listener, colour and graphic arrays of a control. It is meant to run once per
// control, because a second call would replace the arrays without freeing the first ones. The
// descriptor and name tables are kept by pointer and must outlive the control.
void ZT_ViewControl::declareSlots(uint32_t flags, int32_t numPorts,
                                  const ZT_PortDescriptor* portDescriptors, int32_t numListeners,
                                  const ZT_PortDescriptor* listenerDescriptors, int32_t numColours,
                                  const char (*colourNames)[32], int32_t numGraphics,
                                  const char (*graphicNames)[32], bool wantsTimer) {
    m_typeMask |= flags;
    if (wantsTimer) m_typeMask |= kFlagTimer;
    // At most 255 of each: the counts are bytes.
    auto clampCount = [](int32_t n) { return n < 0 ? 0 : (n > 255 ? 255 : n); };
    numPorts = clampCount(numPorts);
    numListeners = clampCount(numListeners);
    numColours = clampCount(numColours);
    numGraphics = clampCount(numGraphics);

    char name[64];
    if (numColours > 0) {
        // The empty parentheses zero the array. Without a view manager the slots stay null, so
        // code that draws has to expect a null colour.
        m_colours = new ZT_Colour*[numColours]();
        for (int32_t i = 0; i < numColours; ++i) {
            defaultName(name, colourNames[i]);
            m_colours[i] = m_viewMan != nullptr ? m_viewMan->getColour(name) : nullptr;
        }
    }
    m_numColours = static_cast<uint8_t>(numColours);
    m_colourNames = colourNames;

    if (numGraphics > 0) {
        m_graphics = new ZT_Graphic*[numGraphics]();
        // Default graphics are fetched and loaded just for non-containers in an enabled editor.
        // Otherwise the slots exist but hold null until setGraphic fills them.
        if (!m_container && m_viewMan != nullptr && m_viewMan->isEditorEnabled())
            for (int32_t i = 0; i < numGraphics; ++i) {
                defaultName(name, graphicNames[i]);
                m_graphics[i] = m_viewMan->getGraphic(name);
                if (m_graphics[i] != nullptr) m_graphics[i]->load();
            }
    }
    m_numGraphics = static_cast<uint8_t>(numGraphics);
    m_graphicNames = graphicNames;

    if (numPorts > 0) {
        // These records must not move afterwards: listeners of other controls and the view
        // interface hold pointers into this array.
        m_ports = new ZT_ViewControl_PortInstance[numPorts];
        for (int32_t i = 0; i < numPorts; ++i) {
            m_ports[i].descriptor = &portDescriptors[i];
            m_ports[i].owner = this;
        }
    }
    m_numPorts = static_cast<uint8_t>(numPorts);

    if (numListeners > 0) {
        m_listenerDescriptors = listenerDescriptors;
        // Listener slots start as null and are filled by setListener. The descriptors are stored
        // separately because an unconnected slot has no record to take its name from.
        m_listeners = new ZT_ViewControl_PortInstance*[numListeners]();
    }
    m_numListeners = static_cast<uint8_t>(numListeners);
}

void ZT_ViewControl::add(ZT_Tree* child) {
    // The static casts in getFirstChildControl, getNextControl and unlink rely on this check. Null
    // fails the cast and is refused as well. A refused node is not linked, so it remains with the
    // caller.
    if (dynamic_cast<ZT_ViewControl*>(child) == nullptr) {
        ZT_STD::printv("ZT_ViewControl::add: only controls join a control tree, call ignored");
        return;
    }
    ZT_GuiObject::add(child);
}

void ZT_ViewControl::addSibling(ZT_Tree* node) {
    if (dynamic_cast<ZT_ViewControl*>(node) == nullptr) {
        ZT_STD::printv(
            "ZT_ViewControl::addSibling: only controls join a control tree, call ignored");
        return;
    }
    ZT_GuiObject::addSibling(node);
}

ZT_ViewControl* ZT_ViewControl::getParentControl() const {
    return dynamic_cast<ZT_ViewControl*>(m_parent);
}

// Only controls are ever linked below and after a control (add and
// addSibling refuse anything else).
ZT_ViewControl* ZT_ViewControl::getFirstChildControl() const {
    return static_cast<ZT_ViewControl*>(m_firstChild);
}

ZT_ViewControl* ZT_ViewControl::getNextControl() const {
    return static_cast<ZT_ViewControl*>(m_nextSibling);
}

// Takes the control out of its sibling list with its own children still attached. With siblings A,
// B, C, unlinking B points A to C and C back to A; unlinking A makes B the parent's first child.
// The selection, timer and display chains are left as they are.
void ZT_ViewControl::unlink() {
    auto* previous = static_cast<ZT_ViewControl*>(m_prevSibling);
    auto* next = static_cast<ZT_ViewControl*>(m_nextSibling);
    auto* parent = static_cast<ZT_ViewControl*>(m_parent);
    if (parent != nullptr && parent->m_firstChild == this) parent->m_firstChild = next;
    if (previous != nullptr && previous->m_nextSibling == this) previous->m_nextSibling = next;
    if (next != nullptr) next->m_prevSibling = previous;
    m_prevSibling = nullptr;
    m_nextSibling = nullptr;
    m_parent = nullptr;
}

// The control must already be unlinked: its old neighbours are not updated here and would go on
// pointing to it.
void ZT_ViewControl::insertAsFirstChild(ZT_ViewControl* parent) {
    if (parent == nullptr) return;
    auto* first = static_cast<ZT_ViewControl*>(parent->m_firstChild);
    m_parent = parent;
    m_prevSibling = nullptr;
    m_nextSibling = first;
    if (first != nullptr) first->m_prevSibling = this;
    parent->m_firstChild = this;
}

void ZT_ViewControl::nameAfterType(const char* type) {
    char name[48];
    // Type "Knob" with instance number 12 gives "Knob 12". The buffer holds more than a name can,
    // and setName cuts the result to the 31 characters of m_name.
    std::snprintf(name, sizeof name, "%s %d", type != nullptr ? type : "", m_instanceNumber);
    setName(name);
}

// Takes the parent from the previous control, so both end up on the same level. As with
// insertAsFirstChild, the control must be unlinked beforehand.
void ZT_ViewControl::insertAfter(ZT_ViewControl* previous) {
    if (previous == nullptr) return;
    auto* next = static_cast<ZT_ViewControl*>(previous->m_nextSibling);
    m_parent = previous->m_parent;
    m_prevSibling = previous;
    m_nextSibling = next;
    if (next != nullptr) next->m_prevSibling = this;
    previous->m_nextSibling = this;
}

// --- Messages ---

void ZT_ViewControl::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    // Null when the sender is missing or is no control. The cases that compare it with the
    // prototype test for null first, since a control without a prototype would otherwise match.
    auto* senderControl = dynamic_cast<ZT_ViewControl*>(sender);
    switch (id) {
        case ZT_ViewMessage_CollectSelected:
            if ((m_editFlags & kEditSelected) != 0 && sender != nullptr)
                sender->receiveMessage(this, argument, ZT_ViewMessage_CollectSelected, data);
            break;
        case ZT_ViewMessage_BeforeSaving:
            if (isDisposed())
                sendMessage(ZT_ViewMask_All, ZT_ViewMessage_ControlRemoved, 0, nullptr);
            break;
        case ZT_ViewMessage_ControlRemoved:
            if (senderControl == nullptr) break;
            // If A follows B and B follows C, the removal of B makes A follow C. Reading the
            // sender's prototype is why the message has to be sent while the sender is still
            // whole.
            if (m_prototype == senderControl) m_prototype = senderControl->m_prototype;
            // Two controls that follow each other would leave the survivor as its own prototype,
            // so that link is dropped.
            if (m_prototype == this) m_prototype = nullptr;
            // setListener lowers the count in the sender's port record, so the sender must
            // announce its removal before it frees its ports, as the destructor does.
            for (int32_t i = 0; i < m_numListeners; ++i)
                if (m_listeners[i] != nullptr && m_listeners[i]->owner == senderControl)
                    setListener(i, nullptr);
            break;
        case ZT_ViewMessage_WriteDefinitions:
            if (isInEditMode() && !isDisposed()) outputControl(static_cast<FILE*>(data));
            break;
        case ZT_ViewMessage_WriteProperties:
            if (isInEditMode() && !isDisposed()) outputProperties(static_cast<FILE*>(data));
            break;
        case ZT_ViewMessage_BoundsChanged:
            // A selected control does not follow its prototype's bounds. The four numbers start at
            // index 1 of the data; index 0 is not read here.
            if (senderControl != nullptr && senderControl == m_prototype &&
                (m_editFlags & kEditSelected) == 0 && data != nullptr) {
                const float* d = static_cast<const float*>(data);
                changeBounds(false, d[1], d[2], d[3], d[4]);
            }
            break;
        case ZT_ViewMessage_PrototypeGraphic:
            if (senderControl != nullptr && senderControl == m_prototype)
                setGraphic(static_cast<ZT_Graphic*>(data), argument);
            break;
        case ZT_ViewMessage_PrototypeColour:
            if (senderControl != nullptr && senderControl == m_prototype)
                setColour(static_cast<ZT_Colour*>(data), argument);
            break;
        case ZT_ViewMessage_PortValue:
            // The loop does not stop at the first match, so a source connected to two listener
            // slots is reported once for each slot.
            for (int32_t i = 0; i < m_numListeners; ++i) {
                const ZT_ViewControl_PortInstance* source = m_listeners[i];
                if (source != nullptr && source->owner == senderControl &&
                    source->descriptor->portId == argument)
                    listenerValueChanged(i, data);
            }
            break;
        case ZT_ViewMessage_MovePorts:
            // The argument carries the base parameter id and data points to the int32 offset.
            if (data != nullptr) movePorts(argument, *static_cast<const int32_t*>(data));
            break;
        case ZT_ViewMessage_GraphicChanged:
            // One redraw is enough even when the same graphic sits in several slots, hence the
            // break.
            for (int32_t i = 0; i < m_numGraphics; ++i)
                if (m_graphics[i] == data) {
                    redraw();
                    break;
                }
            break;
        case ZT_ViewMessage_ColourChanged:
            for (int32_t i = 0; i < m_numColours; ++i)
                if (m_colours[i] == data) {
                    redraw();
                    break;
                }
            break;
        case ZT_ViewMessage_ViewInitialized:
            reloadPreferences();
            break;
        case ZT_ViewMessage_GuiScaleChanged:
            boundsChanged();
            break;
        case ZT_ViewMessage_ChildChanged:
            notifyParentIfHidden();
            break;
        case ZT_ViewMessage_AddTypeSize:
            if (data != nullptr && m_viewMan != nullptr)
                *static_cast<int32_t*>(data) += m_viewMan->getControlTypeSize(m_factory);
            break;
        case ZT_ViewMessage_SetColourAndInspect:
            setColourWithUndo(static_cast<ZT_Colour*>(data), argument);
            showInInspector();
            break;
        default:
            // The menu handler sees the remaining ids first. Of those it declines, just the three
            // named below reach the base class and the rest are dropped, so a new message needs a
            // case here or in the menu handler.
            if (receiveMenuMessage(sender, id, argument, data)) break;
            if (id == ZT_ViewMessage_HostGone || id == ZT_ViewMessage_LogMarker ||
                id == ZT_ViewMessage_Reply)
                ZT_GuiObject::receiveMessage(sender, id, argument, data);
            break;
    }
}

// --- Ports ---

bool ZT_ViewControl::portInRange(int32_t n, const char* operation) const {
    // The value getters use this check because a wrong port number there is a programming error
    // worth a call stack. getPort does the same test silently for callers that handle null.
    if (n >= 0 && n < m_numPorts) return true;
    ZT_STD::printv("ZT_ViewControl::%s( %d ) exceeds port in %s", operation, n, m_name);
    ZT_STD::printCallStack();
    return false;
}

const ZT_PortDescriptor* ZT_ViewControl::getPortDescriptor(int32_t n) const {
    if (n < 0 || n >= m_numPorts) {
        ZT_STD::printv("ZT_ViewControl::getPortDescriptor( %d ) exceeds port in %s", n, m_name);
        return nullptr;
    }
    return m_ports[n].descriptor;
}

ZT_ViewControl_PortInstance* ZT_ViewControl::getPort(int32_t n) {
    return n >= 0 && n < m_numPorts ? &m_ports[n] : nullptr;
}

ZT_ViewControl_PortInstance* ZT_ViewControl::findPort(const char* name) {
    if (name == nullptr) return nullptr;
    // Upper and lower case count as different, and the first port of that name wins.
    for (int32_t i = 0; i < m_numPorts; ++i)
        if (std::strcmp(m_ports[i].descriptor->name, name) == 0) return &m_ports[i];
    return nullptr;
}

// Binds a port to a parameter, or releases it when the parameter is null. The interface learns of
// the binding first, then the port gets a text converter and the current value, and finally the
// caption may change. A parameter of a type the port does not list is logged and leaves the
// existing binding in place.
void ZT_ViewControl::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr) return;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (parameter == nullptr) {
        // A parameter id of -1 with false is how a port is released at the interface.
        if (door != nullptr) door->connect(port, -1, false);
        port->parameter = nullptr;
        return;
    }
    bool accepted = false;
    for (int32_t t = 0; t < port->descriptor->numTypes && !accepted; ++t)
        accepted = port->descriptor->types[t] == parameter->type;
    if (!accepted) {
        ZT_STD::printv("trying to connect wrong parameter type! %s %d %s\n", m_name, n,
                       parameter->longName);
        return;
    }
    // The old binding is released before the new one is made, so the port is not registered for
    // two parameters.
    if (port->parameter != nullptr && door != nullptr) door->connect(port, -1, false);
    port->owner = this;
    port->parameter = parameter;
    // Meters are not registered with the interface for changes; getValue fetches their value each
    // time it is asked.
    if (parameter->type != k_meter && door != nullptr &&
        !door->connect(port, parameter->ParamID, true)) {
        ZT_STD::printv(
            "Error: ZT_ViewControl::connectParameterPort failed to connect the parameter, will "
            "simply return. param: %s",
            parameter->longName);
        return;
    }
    const int32_t kind = controlKindOf(parameter);
    // A converter that accepts the new parameter is kept, so a special one set earlier survives
    // rebinding. Otherwise float and axis parameters get the generic one, and ports of other kinds
    // are left as they are.
    if ((port->valueToString == nullptr || !port->valueToString->acceptsParameter(parameter)) &&
        (kind == k_float || kind == k_xyAxis) && m_viewMan != nullptr)
        port->valueToString = m_viewMan->getValueToStringObject("generic");
    // Shows the current engine value at once, without waiting for the next change. port->parameter
    // has to be set by now, because the value is mapped by that parameter's range and curve.
    if (parameter->type != k_meter && parameter->type != k_complexBinary && door != nullptr)
        setParameterValue(n, door->getParameterValue(parameter->ParamID));
    // The caption takes the parameter name from the lowest bound port. With port 0 bound, binding
    // port 1 leaves the caption alone; binding port 0 later replaces a name taken from port 1.
    bool earlierBound = false;
    for (int32_t i = 0; i < n && !earlierBound; ++i) earlierBound = m_ports[i].parameter != nullptr;
    if (!earlierBound) setLabelText(parameter->longName);
}

void ZT_ViewControl::notifyParent() {
    if (ZT_ViewControl* parent = getParentControl()) parent->childChanged(this);
}

void ZT_ViewControl::changePortListenerCount(int32_t port, bool add) {
    // A portId is used here as an index into m_ports, so each descriptor's portId must equal its
    // position in the table. The value message relies on the same rule.
    if (port >= 0 && port < m_numPorts) m_ports[port].listenerCount += add ? 1 : -1;
}

void* ZT_ViewControl::getParameterValue(int32_t n) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr || port->parameter == nullptr || m_viewMan == nullptr ||
        m_viewMan->getViewInterface() == nullptr)
        return nullptr;
    return m_viewMan->getViewInterface()->getParameterValue(port->parameter->ParamID);
}

// Updates the display side: caches the value, tells the listeners and redraws. Nothing is sent to
// the engine, which makes it the right call for values that come from there. With a null value the
// cache stays as it was, but listeners are still told and the control is redrawn.
void ZT_ViewControl::setParameterValue(int32_t n, void* value) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr) return;
    const int32_t kind = controlKindOf(port->parameter);
    // These kinds are read as one float and cached after mapping. For an axis parameter that is
    // the first float at the pointer. Other kinds leave the cache untouched.
    if (value != nullptr && (kind == k_integer || kind == k_float || kind == k_xyAxis))
        port->cachedValue = mapValueCurve(n, 0, *static_cast<const float*>(value));
    // The count saves a broadcast to all controls when nobody listens. Listeners receive the
    // unmapped value, not the cached one.
    if (port->listenerCount > 0)
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PortValue, n, value);
    redraw();
}

// Passes a change made at the control to the engine and then to the display. The port number must
// be valid and the value not null, otherwise nothing happens; an unbound port skips the engine and
// still updates its display.
void ZT_ViewControl::changeParameterValue(int32_t n, void* value) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr || value == nullptr) return;
    if (port->parameter != nullptr) {
        const int32_t kind = controlKindOf(port->parameter);
        // The data of this kind is not treated as a float, so it is passed on without mapping or
        // rounding.
        if (kind == k_complex) {
            sendParameterValue(n, value);
        } else {
            float v = mapValueCurve(n, 0, *static_cast<const float*>(value));
            // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5
            // becomes -2.
            if (kind == k_integer || kind == k_target) v = std::floor(v + 0.5f);
            sendParameterValue(n, &v);
        }
    }
    // Hands over the original value because setParameterValue applies the curve itself. Passing
    // the mapped one would bend it twice: with a skew of 0.25 over 0 to 1, an input of 0.5 maps to
    // 0.25, and a second pass would give 0.1.
    setParameterValue(n, value);
}

// Sends the value as given, with no mapping, and refreshes the value text. The cached value and
// the listeners are left to setParameterValue, so a direct caller has to update those itself.
void ZT_ViewControl::sendParameterValue(int32_t n, void* value) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr || port->parameter == nullptr || m_viewMan == nullptr) return;
    if (ZT_View_Interface* door = m_viewMan->getViewInterface())
        door->view_setParameter(port->parameter->ParamID, value);
    updateValueText(n, value);
}

// Bends a value along the parameter's skew within its range. Direction 0 applies the curve and any
// other direction applies its inverse, apart from rounding. An unbound port returns the input
// unchanged.
float ZT_ViewControl::mapValueCurve(int32_t n, int32_t direction, float x) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr || port->parameter == nullptr) return x;
    const ZT_parameter* p = port->parameter;
    const float c = std::fabs(p->skew);
    // The curve for 1 - c is the exact inverse of the curve for c. With c = 0.25, direction 0
    // takes 0.5 to 0.25, and direction 1 uses 0.75 and takes 0.25 back to 0.5.
    const float v = direction == 0 ? c : 1.0f - c;
    const float range = p->maxValue - p->minValue;
    // Normalises to 0..1. A parameter whose minimum equals its maximum would divide by zero, so it
    // gets 0 here and its minimum further down.
    float t = range != 0.0f ? (x - p->minValue) / range : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // The clamp above lets NaN through, since each comparison with it is false. NaN is the one
    // value that differs from itself.
    if (!(t == t)) t = 0.0f;  // a value that is not a number maps to the minimum
    // The curve is defined for a constant strictly between 0 and 1; a
    // skew of 0 or of magnitude 1 (or beyond, or not a number) would divide
    // by zero and hand NaN to the engine: such a parameter maps linearly.
    const bool curved = c > 0.0f && c < 1.0f;
    auto g = [v, curved](float u) {
        if (!curved) return u;
        // The ends 0 and 1 stay fixed and the middle lands on v. For v = 0.25 and u = 0.5, d is -3
        // times -0.5 plus 0.5, which is 2, and u / d gives 0.25.
        const float d = (1.0f - 1.0f / v) * (u - 1.0f) + u;
        return d != 0.0f ? u / d : 0.0f;
    };
    float shaped;
    // A positive skew bends the whole range; a negative one bends each half outward from the
    // centre, as bipolar ranges need. With a skew of -0.25, 0.75 becomes 0.5 + 0.5 * g(0.5) =
    // 0.625 and 0.25 becomes 0.375, while 0.5 stays. When g is linear both branches return t.
    if (p->skew >= 0.0f)
        shaped = g(t);
    else
        shaped = t > 0.5f ? 0.5f + 0.5f * g(2.0f * t - 1.0f) : 0.5f - 0.5f * g(1.0f - 2.0f * t);
    float y = range != 0.0f ? p->minValue + range * shaped : p->minValue;
    const int32_t kind = controlKindOf(p);
    if (kind == k_integer || kind == k_target) y = std::floor(y + 0.5f);
    // The result is rounded to hundredths, so finer differences are lost. Rounding the magnitude
    // and restoring the sign treats both sides alike: 0.126 gives 0.13 and -0.126 gives -0.13.
    const float magnitude = std::round(std::fabs(y) * 100.0f) * 0.01f;
    return y < 0.0f ? -magnitude : magnitude;
}

float ZT_ViewControl::getValue(int32_t n) {
    if (!portInRange(n, "getValue")) return 0.0f;
    ZT_ViewControl_PortInstance& port = m_ports[n];
    // A meter is read from the interface on each call. If no value is available, the last cached
    // one is returned.
    if (port.parameter != nullptr && port.parameter->type == k_meter)
        if (const void* v = getParameterValue(n)) port.cachedValue = *static_cast<const float*>(v);
    return port.cachedValue;
}

float ZT_ViewControl::getMinValue(int32_t n) {
    if (!portInRange(n, "getMinValue")) return 0.0f;
    return m_ports[n].parameter != nullptr ? m_ports[n].parameter->minValue : 0.0f;
}

float ZT_ViewControl::getMaxValue(int32_t n) {
    if (!portInRange(n, "getMaxValue")) return 0.0f;
    // An unbound port reports the range 0 to 1 together with getMinValue, so a control can scale
    // its drawing without a parameter.
    return m_ports[n].parameter != nullptr ? m_ports[n].parameter->maxValue : 1.0f;
}

ZT_parameter* ZT_ViewControl::getParamInfo(int32_t n) {
    if (!portInRange(n, "getParamInfo")) return nullptr;
    return m_ports[n].parameter;
}

const ZT_PortDescriptor* ZT_ViewControl::getListenerDescriptor(int32_t n) const {
    return n >= 0 && n < m_numListeners ? &m_listenerDescriptors[n] : nullptr;
}

ZT_ViewControl_PortInstance* ZT_ViewControl::getListener(int32_t i) const {
    return i >= 0 && i < m_numListeners ? m_listeners[i] : nullptr;
}

// Connects a listener slot to another control's port, or clears it with null. The old source is
// counted down before the new one is counted up, so setting the same source again leaves its count
// unchanged. The slot points into the other control's port array, and the removal message clears
// it before that array is freed.
void ZT_ViewControl::setListener(int32_t i, ZT_ViewControl_PortInstance* source) {
    if (i < 0 || i >= m_numListeners) return;
    if (ZT_ViewControl_PortInstance* old = m_listeners[i])
        if (old->owner != nullptr)
            old->owner->changePortListenerCount(old->descriptor->portId, false);
    m_listeners[i] = source;
    if (source != nullptr && source->owner != nullptr)
        source->owner->changePortListenerCount(source->descriptor->portId, true);
}

int32_t ZT_ViewControl::findListenerIndex(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < m_numListeners; ++i)
        if (std::strcmp(m_listenerDescriptors[i].name, name) == 0) return i;
    return -1;
}

// Writes the parameter's name and formatted value into display record 0 and then announces the
// change. The record has to be complete before displayInfoChanged is called. A port without a text
// converter shows nothing.
void ZT_ViewControl::updateValueText(int32_t n, void* value) {
    ZT_ViewControl_PortInstance* port = getPort(n);
    if (port == nullptr || port->parameter == nullptr || m_viewMan == nullptr || value == nullptr)
        return;
    // While a parameter refresh is requested, values are not written to the display.
    if (m_viewMan->isParameterRefreshRequested() || port->valueToString == nullptr) return;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    ZT_displayInfo* info = m_viewMan->getDisplayInfo(0);
    if (info == nullptr) return;
    const ZT_parameter* p = port->parameter;
    info->object = door != nullptr ? door->getModuleInfo(p->moduleIndex) : nullptr;
    std::snprintf(info->name, sizeof info->name, "%s", p->longName);
    port->valueToString->toString(m_viewMan, p, static_cast<const float*>(value), info->value,
                                  sizeof info->value);
    m_viewMan->displayInfoChanged(0, true);
}

// Shifts ports from one block of parameters to another. A port bound to id 105 with offset 5 has
// the base 100; a move of base 100 to offset 12 binds it to 112. Ports with another base, or
// already at that offset, are left alone.
void ZT_ViewControl::movePorts(int32_t base, int32_t offset) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        ZT_ViewControl_PortInstance& port = m_ports[i];
        if (port.parameter == nullptr || port.parameter->ParamID - port.parameterOffset != base ||
            port.parameterOffset == offset)
            continue;
        // If the target id has no parameter, the port keeps its present binding and offset.
        ZT_parameter* moved = door->getParamInfo(base + offset, false);
        if (moved == nullptr) continue;
        // The stored offset must change together with the parameter, or the next move would work
        // out a wrong base and miss this port.
        port.parameterOffset = offset;
        door->connect(&port, base + offset, true);
        port.parameter = moved;
        // Comes after the new parameter is stored, because the value is mapped with that
        // parameter's range.
        setParameterValue(i, door->getParameterValue(base + offset));
    }
}

// Rebinds the ports of this subtree to the parameters of the same short name in another module. A
// port whose parameter has no counterpart there keeps its old binding. Siblings of this control
// are included on request, those of its children in all cases.
void ZT_ViewControl::reassignPorts(int32_t moduleIndex, bool withSiblings) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    const ZT_parameterModuleInfo* module = door->getModuleInfo(moduleIndex);
    for (ZT_ViewControl* c = this; c != nullptr; c = withSiblings ? c->getNextControl() : nullptr) {
        for (int32_t i = 0; i < c->m_numPorts && module != nullptr; ++i) {
            const ZT_parameter* old = c->m_ports[i].parameter;
            if (old == nullptr) continue;
            ZT_parameter* moved = door->findParameter(module->shortName, old->shortName);
            if (moved == nullptr) continue;
            ZT_STD::printv("%s port %d reassigned to %s:%s\n", c->m_name, i, module->shortName,
                           moved->longName);
            // The old binding is gone before the new one is tried, so a counterpart of a type the
            // port refuses leaves the port unbound.
            c->connectParameterPort(i, nullptr);
            c->connectParameterPort(i, moved);
        }
        if (ZT_ViewControl* child = c->getFirstChildControl())
            child->reassignPorts(moduleIndex, true);
    }
}

// --- Modulation-source drops ---

int32_t ZT_ViewControl::modulationSourceIndex(const char* sourceName, const int32_t* sourceIndex) {
    // An index that is given and not negative wins, and the name is then not looked at. Otherwise
    // the name is searched in the interface's list, and -1 means not found.
    if (sourceIndex != nullptr && *sourceIndex >= 0) return *sourceIndex;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr || sourceName == nullptr) return -1;
    int32_t count = 0;
    const char* list = door->getModulatorList(&count);
    // The list is one block of 32-byte names, so name k starts at byte k * 32 and the third name
    // at byte 64. Comparing at most 32 characters keeps the search inside the entry.
    for (int32_t k = 0; list != nullptr && k < count; ++k)
        if (std::strncmp(list + static_cast<size_t>(k) * 32, sourceName, 32) == 0) return k;
    return -1;
}

namespace {

bool admitsSource(const ZT_parameter* p, int32_t source) {
    // Without a restriction set, each source is admitted, an index of -1 included, so callers
    // check for an unknown source themselves.
    if (p->allowedSourcesSet == 0) return true;
    if (source < 0 || source >= 128) return false;
    // The 128 possible sources are bits in words of 32. Source 37 is bit 5 of word 1.
    return (p->allowedSources[source / 32] & (1u << (source % 32))) != 0;
}

}  // namespace

// Answers whether a dropped source could be chosen here, which needs a port that selects a
// modulation source and admits this one. Kind 0 is this sort of drop; kind 1 belongs to
// acceptsModulationTarget.
bool ZT_ViewControl::acceptsModulationSource(int32_t kind, const char* sourceName,
                                             const int32_t* sourceIndex) {
    if (kind != 0) return false;
    const int32_t b = modulationSourceIndex(sourceName, sourceIndex);
    if (b < 0) return false;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        const ZT_parameter* p = m_ports[i].parameter;
        if (p != nullptr && (p->flags & ZT_ParamFlag_ModSource) != 0 && admitsSource(p, b))
            return true;
    }
    return false;
}

void ZT_ViewControl::applyModulationSource(int32_t kind, const char* sourceName,
                                           const int32_t* sourceIndex) {
    if (kind != 0) return;
    const int32_t b = modulationSourceIndex(sourceName, sourceIndex);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (b < 0 || door == nullptr) return;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        const ZT_parameter* p = m_ports[i].parameter;
        if (p == nullptr || !admitsSource(p, b)) continue;
        if ((p->flags & ZT_ParamFlag_ModSource) != 0) {
            // A source selector stores the source's index as its value, sent as a float. The first
            // fitting port takes the drop and the search ends there.
            float value = static_cast<float>(b);
            door->view_setParameter(p->ParamID, &value);
            return;
        }
        if ((p->flags & ZT_ParamFlag_Modulatable) != 0) {
            ZT_STD::printv("%s doesn't know how to actually handle %s", m_name,
                           sourceName != nullptr ? sourceName : "");
            return;
        }
    }
}

// The counterpart for kind 1: looks for a port whose parameter can itself be modulated by the
// source. An unknown source is refused.
bool ZT_ViewControl::acceptsModulationTarget(int32_t kind, const char* sourceName,
                                             const int32_t* sourceIndex) {
    if (kind != 1) return false;
    const int32_t b = modulationSourceIndex(sourceName, sourceIndex);
    if (b < 0) return false;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        const ZT_parameter* p = m_ports[i].parameter;
        if (p != nullptr && (p->flags & ZT_ParamFlag_Modulatable) != 0 && admitsSource(p, b))
            return true;
    }
    return false;
}

ZT_parameter* ZT_ViewControl::getModulationTarget(int32_t kind, const char* sourceName,
                                                  const int32_t* sourceIndex) {
    if (kind != 1) return nullptr;
    const int32_t b = modulationSourceIndex(sourceName, sourceIndex);
    for (int32_t i = 0; i < m_numPorts; ++i) {
        ZT_parameter* p = m_ports[i].parameter;
        if (p == nullptr || (p->flags & ZT_ParamFlag_Modulatable) == 0) continue;
        // Unlike acceptsModulationTarget, an unknown source does not stop the search: the first
        // parameter that can be modulated is returned then.
        if (b < 0 || admitsSource(p, b)) return p;
    }
    return nullptr;
}

// Appends to the caller's list without clearing it, so the parameters of several controls can be
// gathered in one vector. Two ports bound to the same parameter add it twice.
void ZT_ViewControl::getLearnableParameters(std::vector<ZT_parameter*>& parameters) {
    for (int32_t i = 0; i < m_numPorts; ++i) {
        ZT_parameter* p = m_ports[i].parameter;
        if (p == nullptr) continue;
        const int32_t kind = controlKindOf(p);
        if (kind == k_meter || kind == k_complex || kind == k_target) continue;
        // A parameter whose minimum equals its maximum has no range to control and is left out.
        if ((p->flags & (0x1000400u | 0x100u)) != 0 || p->minValue == p->maxValue) continue;
        parameters.push_back(p);
    }
}

// --- Colour and graphic slots ---

void ZT_ViewControl::setGraphic(ZT_Graphic* graphic, int32_t i) {
    if (i < 0 || i >= m_numGraphics) return;
    // For a selected control the change applies to the whole selection. It starts at the head of
    // the chain and goes by slot name, because the index i has a meaning just within this
    // control's own table.
    if ((m_editFlags & kEditSelected) != 0 && m_viewMan != nullptr) {
        if (ZT_ViewControl* first = m_viewMan->getFirstSelected())
            first->replaceGraphic(graphic, m_graphicNames[i]);
        if (graphic != nullptr) graphic->load();
        return;
    }
    m_graphics[i] = graphic;
    if (graphic != nullptr) graphic->load();
    redraw();
    // With the construction history on, controls that have this one as their prototype take over
    // the graphic at the same index.
    if (m_viewMan != nullptr && m_viewMan->isConstructionHistoryOn())
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PrototypeGraphic, i, graphic);
}

void ZT_ViewControl::setColour(ZT_Colour* colour, int32_t i) {
    if (i < 0 || i >= m_numColours) {
        ZT_STD::printv(
            "Error! Index out of bounds in ZT_ViewControl::setColour(colour*, index). Call will "
            "be ignored. Still, please fix this!");
        return;
    }
    // As in setGraphic, a selected control passes the change to the whole selection by slot name
    // and does not write its own slot here.
    if ((m_editFlags & kEditSelected) != 0 && m_viewMan != nullptr) {
        if (ZT_ViewControl* first = m_viewMan->getFirstSelected())
            first->replaceColour(colour, m_colourNames[i]);
        return;
    }
    m_colours[i] = colour;
    redraw();
    if (m_viewMan != nullptr && m_viewMan->isConstructionHistoryOn())
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PrototypeColour, i, colour);
}

// Walks the selection from this control onward, so it has to be called on the head to reach all of
// it. Controls of different classes take part as long as they have a slot of that name; the others
// are just redrawn.
void ZT_ViewControl::replaceGraphic(ZT_Graphic* graphic, const char* slotName) {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->m_nextSelected) {
        for (int32_t i = 0; i < c->m_numGraphics; ++i) {
            if (slotName == nullptr || std::strcmp(c->m_graphicNames[i], slotName) != 0) continue;
            c->m_graphics[i] = graphic;
            if (graphic != nullptr) graphic->load();
            if (m_viewMan != nullptr && m_viewMan->isConstructionHistoryOn())
                c->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PrototypeGraphic, i, graphic);
        }
        c->redraw();
    }
}

void ZT_ViewControl::replaceColour(ZT_Colour* colour, const char* slotName) {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->m_nextSelected) {
        // No break after a match: if a control has two slots of the same name, both get the
        // colour.
        for (int32_t i = 0; i < c->m_numColours; ++i)
            if (slotName != nullptr && std::strcmp(c->m_colourNames[i], slotName) == 0)
                c->m_colours[i] = colour;
        c->redraw();
    }
}

const char* ZT_ViewControl::getGraphicName(int32_t i) const {
    return i >= 0 && i < m_numGraphics ? m_graphicNames[i] : nullptr;
}

ZT_Graphic* ZT_ViewControl::getGraphic(int32_t i) const {
    // Null can mean a bad index or an empty slot; callers have to test before drawing.
    return i >= 0 && i < m_numGraphics ? m_graphics[i] : nullptr;
}

const char* ZT_ViewControl::getColourName(int32_t i) const {
    return i >= 0 && i < m_numColours ? m_colourNames[i] : nullptr;
}

ZT_Colour* ZT_ViewControl::getColour(int32_t i) const {
    return i >= 0 && i < m_numColours ? m_colours[i] : nullptr;
}

// --- Input, timer, active ---

void ZT_ViewControl::setTimerEnabled(bool on) {
    // Calls that change nothing return early, so a control may set its state repeatedly without
    // having the chain rebuilt each time.
    if (on == isTimerEnabled()) return;
    m_typeMask = on ? (m_typeMask | kFlagTimer) : (m_typeMask & ~uint32_t{kFlagTimer});
    if (m_viewMan != nullptr) m_viewMan->timerChainChanged();
}

void ZT_ViewControl::setTimerFollowsEngine(bool on) {
    if (on == m_timerFollowsEngine) return;
    m_timerFollowsEngine = on;
    // The mode matters to the chain while the timer is on; otherwise the stored flag is picked up
    // when the timer is enabled.
    if (m_viewMan != nullptr && isTimerEnabled()) m_viewMan->timerChainChanged();
}

std::chrono::steady_clock::time_point ZT_ViewControl::tickTime() const {
    return m_viewMan != nullptr ? m_viewMan->tickTime() : std::chrono::steady_clock::now();
}

void ZT_ViewControl::setActive(bool active) {
    m_active = active;
    redraw();
}

// Threads the members of this tree and of the siblings after it into one chain, each control
// before its children. For A with child B, followed by C, the order is A, B, C. The tail is passed
// in and returned so that recursion continues the same chain. The head is written just when the
// first member is found, so the caller must clear it beforehand.
ZT_ViewControl* ZT_ViewControl::linkChain(ZT_ViewControl* tail, ZT_ViewControl** head,
                                          bool timerChain) {
    ZT_ViewControl* ZT_ViewControl::*link =
        timerChain ? &ZT_ViewControl::m_nextInTimerChain : &ZT_ViewControl::m_nextInDisplayChain;
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        // Controls in edit mode get no timer ticks, while membership of the display chain depends
        // on the flag alone.
        const bool member = timerChain ? (!c->isInEditMode() && c->isTimerEnabled())
                                       : (c->m_typeMask & kFlagDisplayChain) != 0;
        if (member) {
            // Clears the link left from the last rebuild. Without this, the last member could
            // still point to a control that has since left the chain.
            c->*link = nullptr;
            if (tail != nullptr)
                tail->*link = c;
            else
                *head = c;
            tail = c;
        }
        if (ZT_ViewControl* child = c->getFirstChildControl())
            tail = child->linkChain(tail, head, timerChain);
    }
    return tail;
}

void ZT_ViewControl::setDisposed(bool on, bool withSiblings) {
    // Just the flag changes: the controls stay in the tree and keep their bindings, so clearing
    // the flag brings them back. The destructor later reads it to decide whether the chains need a
    // rebuild.
    forEachInTree(withSiblings, [on](ZT_ViewControl* c) {
        c->m_editFlags =
            on ? (c->m_editFlags | kEditDisposed) : (c->m_editFlags & ~uint32_t{kEditDisposed});
    });
}

// --- Labels, copies, script lines ---

ZT_ViewControl* ZT_ViewControl::createLabel(uint32_t captionFlags) {
    if (m_viewMan == nullptr) return nullptr;
    ZT_ViewControl* label = m_viewMan->createControl("Label");
    if (label == nullptr) return nullptr;
    label->setLabelText(m_name);
    // The label class is above this one: it takes the mark as a script key.
    label->setProperty("parentLabel", 0, "yes");
    // From here on the label belongs to this control's tree and is destroyed with it. Before this
    // line nothing owns it.
    addControl(label, kAllLayers, true);
    // The alignment sits above the low eight bits, so the flags 0x0302 give alignment 3.
    label->alignTo(&m_bounds, static_cast<int32_t>(captionFlags >> 8), false);
    label->setEditMode(true);
    label->setVisible(true, kAllLayers, false);
    return label;
}

namespace {

// The caption child of `control`: its first child when that is a "Label";
// layout containers have none (their first child is laid out content).
ZT_ViewControl* captionOf(const ZT_ViewControl* control) {
    if (dynamic_cast<const ZT_Layout::Base*>(control) != nullptr) return nullptr;
    ZT_ViewControl* child = control->getFirstChildControl();
    // The type name may be null and is tested before the comparison. Just the first child is
    // examined, so a label placed behind another child is not taken for the caption.
    if (child == nullptr || child->getTypeName() == nullptr ||
        std::strcmp(child->getTypeName(), "Label") != 0)
        return nullptr;
    return child;
}

}  // namespace

void ZT_ViewControl::setLabelText(const char* text) {
    // Without a caption child the text is dropped, so connectParameterPort can call this on any
    // control.
    if (ZT_ViewControl* caption = captionOf(this)) caption->setLabelText(text);
}

const char* ZT_ViewControl::getLabelText() {
    ZT_ViewControl* caption = captionOf(this);
    // Null means there is no caption, which is different from a caption with empty text. The
    // pointer comes from the caption control and must not be kept beyond its life.
    return caption != nullptr ? caption->getLabelText() : nullptr;
}
