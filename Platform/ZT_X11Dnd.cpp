// Drag and drop of the X11 window: XDND version 5, as target and as source.
//
// Target. The window carries XdndAware (5) while it has a drop target. At
// the first XdndPosition of a drag it asks the source for text/uri-list
// (XDND lets the target ask before the drop) and answers "not yet"; when
// the list arrives the target learns the files (dragEntered) and the
// window sends a fresh XdndStatus for the last position, so that a pointer
// that does not move still gets its answer. Every later position is
// answered at once from dragMoved. The source's allowed actions are its
// suggested action and its XdndActionList: Copy 4, Move 2, Link 8
// (Private and Ask carry no action of the editor's). A drop that comes
// before the list waits for it. The status always asks for every position
// (an empty rectangle): receivers differ inside one window.
//
// Source. startDrag owns XdndSelection, grabs pointer and keyboard and
// shows the drag image in a window of its own that takes no input (its
// input shape is empty, so it is never the window under the pointer). The
// following motion events find the drop target under the pointer
// (dropTargetAt) and speak Enter, Position, Leave and Drop to it, one
// Position at a time (the next waits for the last one's status). Over the
// source window itself the drag stays inside: the DragSource's internal
// calls answer and no message is sent. Escape cancels. After a
// drop the source keeps answering the target's requests for data until
// XdndFinished comes (or 10 s pass, checked at the window's next event).
//
// The drop target rule (dropTargetAt, the one place a drag looks for its
// target): the drop target is the deepest window on the path from the root
// to the pointer that takes XDND (XdndAware of version 3 or more on it, or
// on the window its XdndProxy names); when the path reaches the source
// window, the drag stays inside and is answered directly, whatever windows
// above it carry. XDND expects XdndAware on top-level windows, where the
// outermost and the deepest aware window are one; they differ only where
// aware windows nest, as a host's window over an embedded editor, and
// there the outer one does not pass the drop on to the inner: Ardour's
// (7.3, VST3) and Qtractor's windows carry XdndAware, and a drag inside
// an editor they embed went to them and never dropped (in Ardour the
// editor still showed the drop offered, and kept the outline).
//
// Move is not offered to other programs: a drag out of the editor whose
// source allows Move offers Copy in its place, so that a file manager
// never takes a file out of the product's folders unnoticed.
#include "Platform/ZT_X11Backend.h"

#include "Platform/ZT_FileUri.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>

namespace ZT_Platform::X11 {

namespace {

constexpr int kXdndVersion = 5;
constexpr double kFinishTimeoutSeconds = 10.0;
// A bound on the walk down from the root, which only a tree that changes
// under the walk could reach.
constexpr int kDeepestPath = 32;

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int actionBitsFor(const Atoms& atoms, Atom action) {
    if (action == atoms.xdndActionCopy) return kDragCopy;
    if (action == atoms.xdndActionMove) return kDragMove;
    if (action == atoms.xdndActionLink) return kDragLink;
    return 0;
}

// The action to answer for `bits`: the requested one when the bits hold it,
// else copy, move, link in that order; None for no bits.
Atom actionAtomFor(const Atoms& atoms, int bits, Atom requested) {
    if (bits == 0) return None;
    const int requestedBits = actionBitsFor(atoms, requested);
    if (requestedBits != 0 && (bits & requestedBits) != 0) return requested;
    if ((bits & (kDragCopy | kDragDefault)) != 0) return atoms.xdndActionCopy;
    if ((bits & kDragMove) != 0) return atoms.xdndActionMove;
    if ((bits & kDragLink) != 0) return atoms.xdndActionLink;
    return None;
}

std::vector<Atom> readAtoms(Display* d, ::Window w, Atom property) {
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, XA_ATOM, &type, &format, &items, &after,
                           &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        const auto* values = reinterpret_cast<const Atom*>(data);
        atoms.assign(values, values + items);
    }
    if (data != nullptr) XFree(data);
    return atoms;
}

}  // namespace

// --- Target ---

void X11Window::setDropTarget(DropTarget* target) {
    Display* d = m_connection->display();
    const Atom aware = m_connection->atoms().xdndAware;
    if (target != nullptr && m_dropTarget == nullptr) {
        const Atom version = kXdndVersion;
        XChangeProperty(d, m_id, aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    } else if (target == nullptr && m_dropTarget != nullptr) {
        forgetDrop();
        XDeleteProperty(d, m_id, aware);
    }
    m_dropTarget = target;
    XFlush(d);
}

void X11Window::forgetDrop() {
    if (m_drop == nullptr) return;
    std::unique_ptr<DropState> drop = std::move(m_drop);
    if (drop->entered && m_dropTarget != nullptr) {
        double x = 0, y = 0;
        pointerPosition(&x, &y);
        m_dropTarget->dragExited(x, y);
        m_dropTarget->dragEnded();
    }
}

void X11Window::handleXdndMessage(const XClientMessageEvent& e) {
    const Atoms& atoms = m_connection->atoms();
    if (e.format != 32) return;
    if (e.message_type == atoms.xdndStatus) {
        if (m_drag != nullptr) dragStatusArrived(e);
        return;
    }
    if (e.message_type == atoms.xdndFinished) {
        if (m_drag != nullptr) dragFinishedArrived(e);
        return;
    }
    if (m_dropTarget == nullptr) return;
    const auto source = static_cast<::Window>(e.data.l[0]);
    if (e.message_type == atoms.xdndEnter) {
        forgetDrop();
        m_drop = std::make_unique<DropState>();
        m_drop->source = source;
        m_drop->version = static_cast<int>((static_cast<unsigned long>(e.data.l[1]) >> 24) & 0xFF);
        std::vector<Atom> types;
        if ((e.data.l[1] & 1) != 0) {
            ErrorTrap trap(*m_connection);
            types = readAtoms(m_connection->display(), source, atoms.xdndTypeList);
            trap.end();
        } else {
            for (int i = 2; i <= 4; ++i)
                if (e.data.l[i] != 0) types.push_back(static_cast<Atom>(e.data.l[i]));
        }
        m_drop->usable = std::find(types.begin(), types.end(), atoms.uriList) != types.end();
        return;
    }
    if (m_drop == nullptr || source != m_drop->source) return;
    if (e.message_type == atoms.xdndPosition) {
        dropPositioned(e);
    } else if (e.message_type == atoms.xdndLeave) {
        forgetDrop();
    } else if (e.message_type == atoms.xdndDrop) {
        m_drop->time = m_drop->version >= 1 ? static_cast<Time>(e.data.l[2]) : CurrentTime;
        if (!m_drop->usable) {
            finishDrop(false);
        } else if (m_drop->dataArrived) {
            finishDrop(true);
        } else {
            m_drop->dropPending = true;
        }
    }
}

void X11Window::dropPositioned(const XClientMessageEvent& e) {
    DropState& drop = *m_drop;
    const Atoms& atoms = m_connection->atoms();
    drop.rootX = static_cast<double>((static_cast<unsigned long>(e.data.l[2]) >> 16) & 0xFFFF);
    drop.rootY = static_cast<double>(static_cast<unsigned long>(e.data.l[2]) & 0xFFFF);
    drop.time = drop.version >= 1 ? static_cast<Time>(e.data.l[3]) : CurrentTime;
    m_connection->noteTime(drop.time);
    drop.requestedAction =
        drop.version >= 2 ? static_cast<Atom>(e.data.l[4]) : atoms.xdndActionCopy;
    if (drop.usable && !drop.dataRequested) {
        drop.dataRequested = true;
        Display* d = m_connection->display();
        XDeleteProperty(d, m_id, atoms.selectionProperty);
        XConvertSelection(d, atoms.xdndSelection, atoms.uriList, atoms.selectionProperty, m_id,
                          drop.time);
    }
    sendStatus();
}

void X11Window::sendStatus() {
    DropState& drop = *m_drop;
    const Atoms& atoms = m_connection->atoms();
    int bits = 0;
    if (drop.entered && m_dropTarget != nullptr) {
        int x = 0, y = 0;
        rootOrigin(&x, &y);
        ::Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(m_connection->display(), m_id, &rootReturn, &child, &rx, &ry, &wx, &wy,
                      &mask);
        bits =
            m_dropTarget->dragMoved(drop.rootX - x, drop.rootY - y, editorModifiers(mask, false));
        if (m_drop == nullptr) return;  // the target gave up the drag meanwhile
    }
    drop.lastBits = bits;
    const Atom action = actionAtomFor(atoms, bits, drop.requestedAction);
    sendXdnd(drop.source, atoms.xdndStatus, (action != None ? 1 : 0) | 2, 0, 0,
             static_cast<long>(action));
}

void X11Window::dropDataArrived(const XSelectionEvent& e) {
    if (m_drop == nullptr || !m_drop->dataRequested || m_drop->dataArrived) return;
    DropState& drop = *m_drop;
    const Atoms& atoms = m_connection->atoms();
    Display* d = m_connection->display();
    std::string list;
    if (e.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, m_id, atoms.selectionProperty, 0, 0x1000000, True,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
            format == 8 && data != nullptr && type != atoms.incr)
            list.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr) XFree(data);
    }
    drop.dataArrived = true;
    // What the source allows: its suggestion and its list.
    int allowed = actionBitsFor(atoms, drop.requestedAction);
    {
        ErrorTrap trap(*m_connection);
        for (const Atom a : readAtoms(d, drop.source, atoms.xdndActionList))
            allowed |= actionBitsFor(atoms, a);
        trap.end();
    }
    drop.allowed = allowed != 0 ? allowed : kDragCopy;
    drop.entered = true;
    m_dropTarget->dragEntered(pathsFromUriList(list), drop.allowed);
    if (m_drop == nullptr) return;
    if (drop.dropPending) {
        sendStatus();
        if (m_drop != nullptr) finishDrop(true);
        return;
    }
    sendStatus();
}

void X11Window::finishDrop(bool tryIt) {
    std::unique_ptr<DropState> drop = std::move(m_drop);
    const Atoms& atoms = m_connection->atoms();
    bool accepted = false;
    Atom action = None;
    if (drop->entered && m_dropTarget != nullptr) {
        int x = 0, y = 0;
        rootOrigin(&x, &y);
        if (tryIt && drop->lastBits != 0) {
            accepted = m_dropTarget->dragDropped(drop->rootX - x, drop->rootY - y);
            if (accepted) action = actionAtomFor(atoms, drop->lastBits, drop->requestedAction);
        }
        m_dropTarget->dragEnded();
    }
    sendXdnd(drop->source, atoms.xdndFinished, accepted ? 1 : 0, static_cast<long>(action), 0, 0);
}

bool X11Window::sendXdnd(::Window window, Atom type, long l1, long l2, long l3, long l4,
                         ::Window to) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = m_connection->display();
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_id);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    ErrorTrap trap(*m_connection);  // the peer may be gone
    XSendEvent(m_connection->display(), to != 0 ? to : window, False, NoEventMask, &event);
    return trap.end() == 0;
}

// --- Source ---

bool X11Window::startDrag(DragSource* source, int allowedActions, const DragImage& image) {
    if (source == nullptr || m_drag != nullptr) return false;
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    auto drag = std::make_unique<DragState>();
    drag->source = source;
    if ((allowedActions & (kDragDefault | kDragMove | kDragCopy)) != 0) drag->offered |= kDragCopy;
    if ((allowedActions & kDragLink) != 0) drag->offered |= kDragLink;
    drag->suggested =
        (drag->offered & kDragCopy) != 0 ? atoms.xdndActionCopy : atoms.xdndActionLink;
    drag->typeNames = source->dragTypes();
    for (const std::string& name : drag->typeNames)
        drag->types.push_back(m_connection->intern(name.c_str()));

    XSetSelectionOwner(d, atoms.xdndSelection, m_id, m_connection->lastTime());
    if (XGetSelectionOwner(d, atoms.xdndSelection) != m_id) return false;
    XChangeProperty(d, m_id, atoms.xdndTypeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(drag->types.data()),
                    static_cast<int>(drag->types.size()));
    std::vector<Atom> actions;
    if ((drag->offered & kDragCopy) != 0) actions.push_back(atoms.xdndActionCopy);
    if ((drag->offered & kDragLink) != 0) actions.push_back(atoms.xdndActionLink);
    XChangeProperty(d, m_id, atoms.xdndActionList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(actions.data()),
                    static_cast<int>(actions.size()));

    double rootX = 0, rootY = 0;
    pointerRootPosition(&rootX, &rootY);
    if (image.width > 0 && image.height > 0 &&
        image.pixels.size() >= static_cast<size_t>(image.width) * image.height * 4) {
        drag->hotX = image.hotX;
        drag->hotY = image.hotY;
        drag->image = create(m_connection, Kind::DragImage, 0, static_cast<int>(rootX) - image.hotX,
                             static_cast<int>(rootY) - image.hotY, image.width, image.height, {});
        if (drag->image != nullptr) {
            // No input: never the window under the pointer.
            XShapeCombineRectangles(d, drag->image->m_id, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                    Unsorted);
            drag->image->map();
            const PixelRect all = {0, 0, image.width, image.height};
            drag->image->present(image.pixels.data(), image.width * 4, image.width, image.height,
                                 &all, 1);
        }
    }
    m_drag = std::move(drag);
    // The press's own grab becomes an active grab of pointer and keyboard
    // (Escape), in this window's coordinates.
    m_drag->grabbed = grabInput();
    dragMoveTo(rootX, rootY, m_connection->lastTime(), 0);
    return true;
}

bool X11Window::dragHandles(XEvent& event) {
    DragState& drag = *m_drag;
    if (drag.dropSent && nowSeconds() > drag.finishDeadline) {
        dragEnd(0, false);  // the target never finished
        return false;
    }
    if (drag.dropSent || drag.dropWanted) {
        // Only the protocol's messages and data requests matter now.
        return event.type == MotionNotify || event.type == ButtonPress ||
               event.type == ButtonRelease || event.type == KeyPress || event.type == KeyRelease;
    }
    switch (event.type) {
        case MotionNotify: {
            XEvent next;
            while (XCheckTypedWindowEvent(m_connection->display(), m_id, MotionNotify, &next))
                event = next;
            dragMoveTo(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time,
                       event.xmotion.state);
            return true;
        }
        case ButtonRelease:
            if (event.xbutton.button == Button1) {
                dragMoveTo(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.time,
                           event.xbutton.state);
                if (m_drag != nullptr) dragDrop(event.xbutton.time);
            }
            return true;
        case ButtonPress:
        case KeyRelease:
            return true;
        case KeyPress:
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape) {
                dragLeaveTarget(event.xkey.time);
                if (m_drag != nullptr && m_drag->overSource) {
                    double x = 0, y = 0;
                    pointerPosition(&x, &y);
                    m_drag->source->internalDragExited(x, y);
                }
                if (m_drag != nullptr) dragEnd(0, false);
            }
            return true;
        default:
            return false;
    }
}

::Window X11Window::dropTargetAt(double rootX, double rootY, int* version, ::Window* proxy) {
    // The whole path from the root down to the deepest window under the
    // pointer is walked, not stopped at the first aware window: a host's
    // window carries XdndAware above the editor, and it does not hand the
    // drop on to a child of another program.
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    ErrorTrap trap(*m_connection);
    ::Window current = m_connection->root(), found = 0;
    for (int depth = 0; depth < kDeepestPath; ++depth) {
        int x = 0, y = 0;
        ::Window child = None;
        if (!XTranslateCoordinates(d, m_connection->root(), current, static_cast<int>(rootX),
                                   static_cast<int>(rootY), &x, &y, &child) ||
            child == None)
            break;
        if (m_drag->image != nullptr && child == m_drag->image->m_id) break;
        current = child;
        if (current == m_id) {
            found = current;  // the source window: the drag stays inside
            *version = kXdndVersion;
            *proxy = current;
            break;
        }
        // A proxy answers for the window that names it.
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window proxyWindow = current;
        if (XGetWindowProperty(d, current, atoms.xdndProxy, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success &&
            type == XA_WINDOW && items == 1 && data != nullptr)
            proxyWindow = *reinterpret_cast<::Window*>(data);
        if (data != nullptr) XFree(data);
        data = nullptr;
        if (XGetWindowProperty(d, proxyWindow, atoms.xdndAware, 0, 1, False, XA_ATOM, &type,
                               &format, &items, &after, &data) == Success &&
            type == XA_ATOM && items == 1 && data != nullptr) {
            const int theirs = static_cast<int>(*reinterpret_cast<Atom*>(data));
            if (theirs >= 3) {
                found = current;  // a deeper one below replaces it
                *version = std::min(theirs, kXdndVersion);
                *proxy = proxyWindow;
            }
        }
        if (data != nullptr) XFree(data);
    }
    if (trap.end() != 0) return 0;
    return found;
}

void X11Window::dragMoveTo(double rootX, double rootY, Time time, unsigned int state) {
    DragState& drag = *m_drag;
    const Atoms& atoms = m_connection->atoms();
    drag.rootX = rootX;
    drag.rootY = rootY;
    drag.time = time;
    drag.state = state;
    if (drag.image != nullptr)
        drag.image->move(static_cast<int>(rootX) - drag.hotX, static_cast<int>(rootY) - drag.hotY);

    int version = 0;
    ::Window proxy = 0;
    const ::Window under = dropTargetAt(rootX, rootY, &version, &proxy);
    int ox = 0, oy = 0;
    rootOrigin(&ox, &oy);
    if (under == m_id) {
        dragLeaveTarget(time);
        drag.overSource = true;
        drag.internalBits =
            drag.source->internalDragMoved(rootX - ox, rootY - oy, editorModifiers(state, false));
        return;
    }
    if (drag.overSource) {
        drag.overSource = false;
        drag.internalBits = 0;
        drag.source->internalDragExited(rootX - ox, rootY - oy);
        if (m_drag == nullptr) return;
    }
    if (under != drag.target) {
        dragLeaveTarget(time);
        if (under == 0) return;
        drag.target = under;
        drag.sendTo = proxy;
        drag.targetVersion = version;
        drag.targetAccepts = false;
        drag.targetAction = None;
        drag.statusPending = false;
        long flags = static_cast<long>(version) << 24;
        if (drag.types.size() > 3) flags |= 1;
        long types[3] = {};
        for (size_t i = 0; i < 3 && i < drag.types.size(); ++i)
            types[i] = static_cast<long>(drag.types[i]);
        sendXdnd(under, atoms.xdndEnter, flags, types[0], types[1], types[2], proxy);
    }
    // Over no target nothing is said: a message to window 0 would go to
    // whatever window lies under the pointer, aware or not.
    if (drag.target == 0) return;
    if (drag.statusPending) {
        drag.positionWaiting = true;
        return;
    }
    const long position = (static_cast<long>(rootX) << 16) | (static_cast<long>(rootY) & 0xFFFF);
    if (!sendXdnd(drag.target, atoms.xdndPosition, 0, position, static_cast<long>(time),
                  static_cast<long>(drag.suggested), drag.sendTo)) {
        drag.target = 0;  // gone
        return;
    }
    drag.statusPending = true;
    drag.positionWaiting = false;
}

void X11Window::dragLeaveTarget(Time time) {
    if (m_drag == nullptr || m_drag->target == 0) return;
    DragState& drag = *m_drag;
    sendXdnd(drag.target, m_connection->atoms().xdndLeave, 0, 0, 0, 0, drag.sendTo);
    drag.target = 0;
    drag.sendTo = 0;
    drag.statusPending = false;
    drag.positionWaiting = false;
    drag.targetAccepts = false;
}

void X11Window::dragStatusArrived(const XClientMessageEvent& e) {
    DragState& drag = *m_drag;
    if (static_cast<::Window>(e.data.l[0]) != drag.target) return;
    drag.statusPending = false;
    drag.targetAccepts = (e.data.l[1] & 1) != 0;
    drag.targetAction = drag.targetAccepts ? static_cast<Atom>(e.data.l[4]) : None;
    if (drag.dropWanted) {
        drag.dropWanted = false;
        dragDrop(drag.time);
        return;
    }
    if (drag.positionWaiting) dragMoveTo(drag.rootX, drag.rootY, drag.time, drag.state);
}

void X11Window::dragDrop(Time time) {
    DragState& drag = *m_drag;
    if (drag.grabbed) {
        releaseInput();
        drag.grabbed = false;
    }
    if (drag.overSource) {
        int ox = 0, oy = 0;
        rootOrigin(&ox, &oy);
        const int bits = drag.internalBits;
        const bool taken =
            bits != 0 && drag.source->internalDragDropped(drag.rootX - ox, drag.rootY - oy);
        if (m_drag != nullptr) dragEnd(taken ? bits : 0, true);
        return;
    }
    if (drag.target == 0) {
        dragEnd(0, false);
        return;
    }
    if (drag.statusPending) {
        drag.dropWanted = true;  // dropped when the status comes
        drag.finishDeadline = nowSeconds() + kFinishTimeoutSeconds;
        return;
    }
    if (!drag.targetAccepts) {
        dragLeaveTarget(time);
        dragEnd(0, false);
        return;
    }
    if (!sendXdnd(drag.target, m_connection->atoms().xdndDrop, 0, static_cast<long>(time), 0, 0,
                  drag.sendTo)) {
        dragEnd(0, false);
        return;
    }
    drag.dropSent = true;
    drag.finishDeadline = nowSeconds() + kFinishTimeoutSeconds;
    if (drag.image != nullptr) drag.image->unmap();
}

void X11Window::dragFinishedArrived(const XClientMessageEvent& e) {
    DragState& drag = *m_drag;
    if (static_cast<::Window>(e.data.l[0]) != drag.target || !drag.dropSent) return;
    const Atoms& atoms = m_connection->atoms();
    int bits = 0;
    if (drag.targetVersion >= 5)
        bits = (e.data.l[1] & 1) != 0 ? actionBitsFor(atoms, static_cast<Atom>(e.data.l[2])) : 0;
    else
        bits = actionBitsFor(atoms, drag.targetAction);
    dragEnd(bits, false);
}

bool X11Window::answerDragData(const XSelectionRequestEvent& request, Atom property) {
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    DragState& drag = *m_drag;
    if (request.target == atoms.targets) {
        std::vector<Atom> targets = drag.types;
        targets.insert(targets.begin(), atoms.targets);
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets.data()),
                        static_cast<int>(targets.size()));
        return true;
    }
    for (size_t i = 0; i < drag.types.size(); ++i) {
        if (drag.types[i] != request.target) continue;
        const std::string data = drag.source->dragData(drag.typeNames[i]);
        if (m_drag == nullptr) return false;
        XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        return true;
    }
    return false;
}

void X11Window::dragEnd(int action, bool onSource) {
    std::unique_ptr<DragState> drag = std::move(m_drag);
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    if (drag->grabbed) releaseInput();
    drag->image.reset();
    if (XGetSelectionOwner(d, atoms.xdndSelection) == m_id)
        XSetSelectionOwner(d, atoms.xdndSelection, None, m_connection->lastTime());
    XDeleteProperty(d, m_id, atoms.xdndTypeList);
    XDeleteProperty(d, m_id, atoms.xdndActionList);
    XFlush(d);
    drag->source->dragEnded(action, onSource);
}

}  // namespace ZT_Platform::X11
