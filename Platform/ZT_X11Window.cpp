// The X11 window: connection, windows, events and presenting.
//
// Events become the WindowEvents of ZT_PlatformWindow.h: the editor's
// modifier mask and key codes (ZT_InputTranslation.h), a click count from
// the press times and places, the wheel from buttons 4 to 7 (4 up, 5 down,
// 6 left, 7 right, one step each). Focus changes that only a grab made
// (the menus grab the keyboard) are left out, so that opening a menu does
// not look like the user leaving the editor. Motion events are compressed
// to the newest of those queued one after the other.
//
// Presenting copies the dirty rectangles of the caller's ARGB32 pixels to
// the window: with the MIT shared-memory extension (local servers) the
// rows go into one shared image of the window's size and the server reads
// them from there; otherwise XPutImage sends them through the connection,
// straight from the caller's pixels when the window's visual is the usual
// 24- or 32-bit TrueColor with 8-bit red, green and blue, converted pixel
// by pixel for any other visual. Either way the caller may draw into its
// pixels again once the call returns (the shared image is synced, Xlib has
// copied the rows out for XPutImage). bench_WindowPresent times both.
//
// XEmbed (version 0): a child window carries _XEMBED_INFO {0, 0} from its
// creation: the atoms are interned before XCreateWindow and the property is
// set before the request that creates the window leaves the client, so no
// embedder ever sees the window without it. The "mapped" flag stays clear
// (an embedder that reads it set maps the window itself and refuses one it
// finds mapped already); the owner maps the window once it is placed, since
// many hosts speak no XEmbed and map nothing. The embedder's messages come
// as the Embed* events.
//
// Visibility: a window is visible while it and every window above it are
// mapped and it is not wholly covered. The server tells a window of its own
// map state and of covering (VisibilityNotify), but not when a window above
// it is unmapped, which is how hosts hide or iconify a plug-in's window; so
// the layer also selects the structure events of the windows above its
// own (other clients' windows: selecting events there changes nothing for
// their owners) and, when any of them is mapped, unmapped or reparented,
// asks the server whether its window is viewable.
#include "Platform/ZT_X11Backend.h"

#include "Platform/ZT_ProcessLifetime.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <X11/Xlocale.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

namespace ZT_Platform::X11 {

namespace {

// --- The process-wide error handler ---

struct ErrorRegistry {
    std::mutex mutex;
    std::map<Display*, Connection*> connections;
    XErrorHandler previous = nullptr;
    bool installed = false;
};

ErrorRegistry& errorRegistry() {
    // Kept while an editor may still close its windows at exit, and gone
    // with the module when it is unloaded (ZT_ProcessLifetime.h): a
    // never-destroyed one would be lost with the module's memory.
    static ProcessObject<ErrorRegistry> registry;
    return *registry;
}

int recordError(Display* display, XErrorEvent* error) {
    ErrorRegistry& registry = errorRegistry();
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto it = registry.connections.find(display);
        if (it != registry.connections.end()) {
            it->second->recordError(error->error_code);
            return 0;
        }
        previous = registry.previous;
    }
    return previous != nullptr ? previous(display, error) : 0;
}

void registerConnection(Display* display, Connection* connection) {
    ErrorRegistry& registry = errorRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.connections[display] = connection;
    if (!registry.installed) {
        registry.previous = XSetErrorHandler(recordError);
        registry.installed = true;
    }
}

void unregisterConnection(Display* display) {
    ErrorRegistry& registry = errorRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.connections.erase(display);
    if (registry.connections.empty() && registry.installed) {
        // Only when ours is still the handler: a host may have put its own
        // over it meanwhile, which then stays.
        XErrorHandler current = XSetErrorHandler(registry.previous);
        if (current != recordError) XSetErrorHandler(current);
        registry.installed = false;
        registry.previous = nullptr;
    }
}

constexpr long kEditorEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | KeyPressMask | KeyReleaseMask | EnterWindowMask |
                               LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                               PropertyChangeMask | VisibilityChangeMask;

// The pointer fields every pointer and key event carries.
template <typename E>
void takePointer(WindowEvent& out, const E& e, bool keyEvent) {
    out.x = e.x;
    out.y = e.y;
    out.rootX = e.x_root;
    out.rootY = e.y_root;
    out.time = e.time;
    out.modifiers = editorModifiers(e.state, keyEvent);
}

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// --- Connection ---

std::shared_ptr<Connection> Connection::open(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) return nullptr;
    std::shared_ptr<Connection> c(new Connection);
    c->m_display = display;
    c->m_screen = DefaultScreen(display);
    c->m_root = RootWindow(display, c->m_screen);
    registerConnection(display, c.get());

    // Every atom in one round trip, before any window exists (XEmbed wants
    // _XEMBED_INFO on a child from its first moment).
    static const char* const kNames[] = {
        "WM_PROTOCOLS",
        "WM_DELETE_WINDOW",
        "WM_STATE",
        "WM_TRANSIENT_FOR",
        "_NET_WM_NAME",
        "_NET_WM_PID",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU",
        "_NET_WORKAREA",
        "_NET_FRAME_EXTENTS",
        "UTF8_STRING",
        "CLIPBOARD",
        "TARGETS",
        "INCR",
        "ZT_SELECTION",
        "_XEMBED",
        "_XEMBED_INFO",
        "XdndAware",
        "XdndProxy",
        "XdndEnter",
        "XdndPosition",
        "XdndStatus",
        "XdndLeave",
        "XdndDrop",
        "XdndFinished",
        "XdndSelection",
        "XdndTypeList",
        "XdndActionList",
        "XdndActionCopy",
        "XdndActionMove",
        "XdndActionLink",
        "XdndActionAsk",
        "XdndActionPrivate",
        "text/uri-list",
    };
    constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
    Atom values[kCount] = {};
    XInternAtoms(display, const_cast<char**>(kNames), kCount, False, values);
    Atom* fields[] = {
        &c->m_atoms.wmProtocols,
        &c->m_atoms.wmDeleteWindow,
        &c->m_atoms.wmState,
        &c->m_atoms.wmTransientFor,
        &c->m_atoms.netWmName,
        &c->m_atoms.netWmPid,
        &c->m_atoms.netWmWindowType,
        &c->m_atoms.netWmWindowTypeDialog,
        &c->m_atoms.netWmWindowTypeMenu,
        &c->m_atoms.netWorkarea,
        &c->m_atoms.netFrameExtents,
        &c->m_atoms.utf8String,
        &c->m_atoms.clipboard,
        &c->m_atoms.targets,
        &c->m_atoms.incr,
        &c->m_atoms.selectionProperty,
        &c->m_atoms.xembed,
        &c->m_atoms.xembedInfo,
        &c->m_atoms.xdndAware,
        &c->m_atoms.xdndProxy,
        &c->m_atoms.xdndEnter,
        &c->m_atoms.xdndPosition,
        &c->m_atoms.xdndStatus,
        &c->m_atoms.xdndLeave,
        &c->m_atoms.xdndDrop,
        &c->m_atoms.xdndFinished,
        &c->m_atoms.xdndSelection,
        &c->m_atoms.xdndTypeList,
        &c->m_atoms.xdndActionList,
        &c->m_atoms.xdndActionCopy,
        &c->m_atoms.xdndActionMove,
        &c->m_atoms.xdndActionLink,
        &c->m_atoms.xdndActionAsk,
        &c->m_atoms.xdndActionPrivate,
        &c->m_atoms.uriList,
    };
    static_assert(sizeof fields / sizeof fields[0] == kCount);
    for (int i = 0; i < kCount; ++i) *fields[i] = values[i];

    int major = 0, minor = 0;
    Bool pixmaps = False;
    // Shared memory works only where client and server share a machine:
    // the first attach (ensureSharedImage) is checked and falls back.
    // ZT_X11_NO_SHM in the environment turns it off (tests and benchmarks
    // of the other path).
    c->m_sharedMemory = XShmQueryVersion(display, &major, &minor, &pixmaps) == True &&
                        std::getenv("ZT_X11_NO_SHM") == nullptr;

    // The input method: the desktop's (XMODIFIERS) where one runs, Xlib's
    // own otherwise (dead keys and compose); without one, keys are looked up
    // without it. The locale is the host's: only its modifiers are set.
    if (XSupportsLocale()) XSetLocaleModifiers("");
    c->m_inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    if (c->m_inputMethod == nullptr) {
        XSetLocaleModifiers("@im=none");
        c->m_inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    return c;
}

Connection::~Connection() {
    if (m_inputMethod != nullptr) XCloseIM(m_inputMethod);
    XCloseDisplay(m_display);
    unregisterConnection(m_display);
}

Atom Connection::intern(const char* name) {
    return XInternAtom(m_display, name, False);
}

std::string Connection::atomName(Atom atom) {
    if (atom == None) return {};
    ErrorTrap trap(*this);
    char* name = XGetAtomName(m_display, atom);
    trap.end();
    std::string out = name != nullptr ? name : "";
    if (name != nullptr) XFree(name);
    return out;
}

X11Window* Connection::find(::Window id) const {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second;
}

void Connection::remove(::Window id) {
    m_windows.erase(id);
    for (auto it = m_watched.begin(); it != m_watched.end();)
        it = it->second->nativeId() == id ? m_watched.erase(it) : std::next(it);
}

void Connection::dispatch() {
    // One read (XPending in a loop read once more at its end, and found
    // nothing), then what it queued.
    m_readThrough = LastKnownRequestProcessed(m_display);
    XEventsQueued(m_display, QueuedAfterReading);
    dispatchQueued();
}

void Connection::dispatchQueued() {
    for (;;) {
        // A reply read since the last read (a round trip of ours, a
        // handler's) may have brought events behind it, which wait in
        // xcb's queue where Xlib's count does not see them and the
        // descriptor no longer says so: read them over. Nothing read since
        // (an idle tick): no system call.
        if (LastKnownRequestProcessed(m_display) != m_readThrough) {
            m_readThrough = LastKnownRequestProcessed(m_display);
            XEventsQueued(m_display, QueuedAfterReading);
        }
        if (XEventsQueued(m_display, QueuedAlready) == 0) return;
        XEvent event;
        XNextEvent(m_display, &event);
        if (XFilterEvent(&event, None)) continue;
        route(event);
    }
}

void Connection::flush() {
    // XFlush also reads (an empty read at every idle frame tick): only
    // when there is something to send.
    if (NextRequest(m_display) == m_flushedRequest) return;
    XFlush(m_display);
    m_flushedRequest = NextRequest(m_display);
}

void Connection::route(XEvent& event) {
    if (event.type == MappingNotify) {
        // The keyboard's map changed (xdotool remaps a spare key to type a
        // character): Xlib's copy must follow, or that key types nothing.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            noteTime(event.xkey.time);
            break;
        case ButtonPress:
        case ButtonRelease:
            noteTime(event.xbutton.time);
            break;
        case MotionNotify:
            noteTime(event.xmotion.time);
            break;
        case PropertyNotify:
            noteTime(event.xproperty.time);
            break;
        default:
            break;
    }
    if (m_modalWindow != 0 && event.xany.window != m_modalWindow) {
        switch (event.type) {
            case KeyPress:
            case KeyRelease:
            case ButtonPress:
            case ButtonRelease:
            case MotionNotify:
                return;
            default:
                break;
        }
    }
    if (X11Window* window = find(event.xany.window)) {
        window->handle(event);
        return;
    }
    auto watched = m_watched.find(event.xany.window);
    if (watched != m_watched.end()) watched->second->ancestorChanged(event);
}

bool Connection::wait(double seconds) {
    XFlush(m_display);
    if (XPending(m_display) > 0) return true;
    pollfd fd = {ConnectionNumber(m_display), POLLIN, 0};
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    return poll(&fd, 1, ms) > 0;
}

bool Connection::waitForMatching(XEvent& event, Bool (*match)(Display*, XEvent*, XPointer),
                                 XPointer arg, double seconds) {
    const double deadline = secondsNow() + seconds;
    XFlush(m_display);
    for (;;) {
        if (XCheckIfEvent(m_display, &event, match, arg)) return true;
        const double left = deadline - secondsNow();
        if (left <= 0) return false;
        pollfd fd = {ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, std::max(1, static_cast<int>(std::ceil(left * 1000.0))));
        // Reads what arrived into the queue without taking anything out.
        XEventsQueued(m_display, QueuedAfterReading);
    }
}

ErrorTrap::ErrorTrap(Connection& connection) : m_connection(connection) {
    XSync(connection.display(), False);
    connection.takeError();
}

int ErrorTrap::end() {
    XSync(m_connection.display(), False);
    return m_connection.takeError();
}

// --- Windows ---

X11Window::X11Window(std::shared_ptr<Connection> connection, Kind kind)
    : m_connection(std::move(connection)), m_kind(kind) {}

std::unique_ptr<X11Window> X11Window::create(std::shared_ptr<Connection> connection, Kind kind,
                                             ::Window parent, int x, int y, int width, int height,
                                             const std::string& title) {
    Display* d = connection->display();
    const Atoms& atoms = connection->atoms();
    std::unique_ptr<X11Window> w(new X11Window(connection, kind));
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (parent == 0) parent = connection->root();

    XSetWindowAttributes attributes = {};
    unsigned long valueMask = CWEventMask | CWBackPixmap | CWBitGravity;
    attributes.background_pixmap = None;  // we draw every pixel ourselves
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = kEditorEvents;
    if (kind == Kind::Popup || kind == Kind::DragImage) {
        attributes.override_redirect = True;
        attributes.save_under = True;
        valueMask |= CWOverrideRedirect | CWSaveUnder;
        if (kind == Kind::DragImage) attributes.event_mask = ExposureMask | StructureNotifyMask;
    }
    ErrorTrap trap(*connection);
    w->m_id =
        XCreateWindow(d, parent, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                      0, CopyFromParent, InputOutput, CopyFromParent, valueMask, &attributes);
    if (kind == Kind::Child) {
        // Before anything else leaves the client (see the top of the file).
        const long info[2] = {0, 0};  // version 0, flags: not mapped
        XChangeProperty(d, w->m_id, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
    }
    if (trap.end() != 0 || w->m_id == 0) {
        w->m_id = 0;
        return nullptr;
    }
    w->m_width = width;
    w->m_height = height;

    XWindowAttributes actual = {};
    XGetWindowAttributes(d, w->m_id, &actual);
    w->m_visual = actual.visual;
    w->m_depth = actual.depth;
    w->m_gc = XCreateGC(d, w->m_id, 0, nullptr);

    const long pid = static_cast<long>(getpid());
    XChangeProperty(d, w->m_id, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (kind == Kind::TopLevel || kind == Kind::Dialog) {
        XStoreName(d, w->m_id, title.c_str());
        XChangeProperty(d, w->m_id, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        Atom protocols[] = {atoms.wmDeleteWindow};
        XSetWMProtocols(d, w->m_id, protocols, 1);
        XClassHint hint = {const_cast<char*>("pulsemire"), const_cast<char*>("Pulsemire")};
        XSetClassHint(d, w->m_id, &hint);
    }
    if (kind == Kind::Dialog) {
        const Atom type = atoms.netWmWindowTypeDialog;
        XChangeProperty(d, w->m_id, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(d, w->m_id, hints);
        XFree(hints);
    }
    if (kind == Kind::Popup) {
        const Atom type = atoms.netWmWindowTypeMenu;
        XChangeProperty(d, w->m_id, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
    }
    if ((kind == Kind::Child || kind == Kind::TopLevel) && connection->inputMethod() != nullptr) {
        w->m_inputContext =
            XCreateIC(connection->inputMethod(), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                      XNClientWindow, w->m_id, XNFocusWindow, w->m_id, nullptr);
        if (w->m_inputContext != nullptr) {
            long filter = 0;
            XGetICValues(w->m_inputContext, XNFilterEvents, &filter, nullptr);
            XSelectInput(d, w->m_id, kEditorEvents | filter);
        }
    }
    connection->add(w->m_id, w.get());
    if (kind == Kind::Child) w->watchAncestors();
    XFlush(d);
    return w;
}

X11Window::~X11Window() {
    if (m_id == 0) return;
    Display* d = m_connection->display();
    if (m_drag != nullptr) dragEnd(0, false);
    forgetDrop();
    releaseSharedImage();
    if (m_inputContext != nullptr) XDestroyIC(m_inputContext);
    if (m_gc != nullptr) XFreeGC(d, m_gc);
    unwatchAncestors();
    m_connection->remove(m_id);
    // The host may have destroyed its window (and ours with it) first.
    ErrorTrap trap(*m_connection);
    if (m_ownsClipboard && XGetSelectionOwner(d, m_connection->atoms().clipboard) == m_id)
        XSetSelectionOwner(d, m_connection->atoms().clipboard, None, m_connection->lastTime());
    forgetClipboard();
    XDestroyWindow(d, m_id);
    trap.end();
}

void X11Window::map() {
    XMapWindow(m_connection->display(), m_id);
    XFlush(m_connection->display());
}

void X11Window::unmap() {
    XUnmapWindow(m_connection->display(), m_id);
    XFlush(m_connection->display());
}

void X11Window::raise() {
    XRaiseWindow(m_connection->display(), m_id);
}

void X11Window::setSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_width && height == m_height) return;
    m_width = width;
    m_height = height;
    if (m_kind == Kind::Dialog) {
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(m_connection->display(), m_id, hints);
        XFree(hints);
    }
    XResizeWindow(m_connection->display(), m_id, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(m_connection->display());
}

void X11Window::move(int x, int y) {
    XMoveWindow(m_connection->display(), m_id, x, y);
    XFlush(m_connection->display());
}

int X11Window::fileDescriptor() const {
    return ConnectionNumber(m_connection->display());
}

std::unique_ptr<Window> X11Window::createPopup(int x, int y, int width, int height) {
    return create(m_connection, Kind::Popup, 0, x, y, width, height, {});
}

std::unique_ptr<Window> X11Window::createDialog(int width, int height, const std::string& title) {
    const PixelRect screen = screenArea();
    const int x = std::max(0, (screen.width - width) / 2);
    const int y = std::max(0, (screen.height - height) / 3);
    auto dialog = create(m_connection, Kind::Dialog, 0, x, y, width, height, title);
    if (dialog != nullptr) {
        XSetTransientForHint(m_connection->display(), dialog->m_id, topLevelAncestor(false));
        // Placed where asked even without a window manager.
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(m_connection->display(), dialog->m_id, hints);
        XFree(hints);
    }
    return dialog;
}

// --- Events ---

void X11Window::deliver(const WindowEvent& event) {
    if (m_listener != nullptr) m_listener->windowEvent(event);
}

void X11Window::handle(XEvent& event) {
    if (m_drag != nullptr && dragHandles(event)) return;
    WindowEvent out;
    switch (event.type) {
        case ButtonPress:
            translateButton(event.xbutton, true);
            return;
        case ButtonRelease:
            translateButton(event.xbutton, false);
            return;
        case MotionNotify: {
            // The newest position of the motion events that directly follow
            // in the queue. Never one from behind a press or release: taken
            // out of order, the motion of a drag would come before the press
            // that began it (a quick press, drag and release, or any drag
            // while the host was busy, lost its drag).
            Display* display = m_connection->display();
            XEvent next;
            while (XEventsQueued(display, QueuedAfterReading) > 0) {
                XPeekEvent(display, &next);
                if (next.type != MotionNotify || next.xmotion.window != m_id) break;
                XNextEvent(display, &next);
                event = next;
            }
            out.type = WindowEventType::PointerMoved;
            takePointer(out, event.xmotion, false);
            deliver(out);
            return;
        }
        case KeyPress:
            translateKey(event.xkey, true);
            return;
        case KeyRelease:
            translateKey(event.xkey, false);
            return;
        case EnterNotify:
        case LeaveNotify: {
            const XCrossingEvent& c = event.xcrossing;
            if (c.mode != NotifyNormal) return;
            out.type = event.type == EnterNotify ? WindowEventType::PointerEntered
                                                 : WindowEventType::PointerLeft;
            takePointer(out, c, false);
            deliver(out);
            return;
        }
        case FocusIn:
        case FocusOut: {
            const XFocusChangeEvent& f = event.xfocus;
            // Grabs (menus, drags) move the focus only for their length;
            // focus moving to or from a window inside this one is no change
            // for the editor either.
            if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
            if (f.detail == NotifyInferior || f.detail == NotifyPointer) return;
            if (m_inputContext != nullptr) {
                if (event.type == FocusIn)
                    XSetICFocus(m_inputContext);
                else
                    XUnsetICFocus(m_inputContext);
            }
            out.type =
                event.type == FocusIn ? WindowEventType::FocusGained : WindowEventType::FocusLost;
            deliver(out);
            return;
        }
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            out.type = WindowEventType::Exposed;
            out.area = {e.x, e.y, e.width, e.height};
            deliver(out);
            return;
        }
        case ConfigureNotify: {
            const XConfigureEvent& c = event.xconfigure;
            if (c.width == m_width && c.height == m_height) return;
            m_width = c.width;
            m_height = c.height;
            out.type = WindowEventType::Resized;
            out.area = {0, 0, c.width, c.height};
            deliver(out);
            return;
        }
        case MapNotify:
            m_mapped = true;
            updateVisibility();
            return;
        case DestroyNotify:
            if (event.xdestroywindow.window == m_id) {
                m_mapped = false;
                updateVisibility();
                out.type = WindowEventType::Destroyed;
                deliver(out);
            }
            return;
        case UnmapNotify:
            m_mapped = false;
            updateVisibility();
            return;
        case ReparentNotify:
            // A window manager framed a top-level window: new ancestors.
            if (event.xreparent.window == m_id) {
                watchAncestors();
                updateVisibility();
            }
            return;
        case VisibilityNotify:
            m_fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
            updateVisibility();
            return;
        case ClientMessage:
            handleClientMessage(event.xclient);
            return;
        case SelectionRequest:
            answerSelectionRequest(event.xselectionrequest);
            return;
        case SelectionClear:
            if (event.xselectionclear.selection == m_connection->atoms().clipboard)
                forgetClipboard();
            return;
        case SelectionNotify:
            if (event.xselection.selection == m_connection->atoms().xdndSelection)
                dropDataArrived(event.xselection);
            return;
        default:
            return;
    }
}

void X11Window::translateButton(const XButtonEvent& e, bool press) {
    WindowEvent out;
    takePointer(out, e, false);
    if (e.button >= 4 && e.button <= 7) {
        if (!press) return;
        out.type = WindowEventType::WheelTurned;
        out.wheelY = e.button == 4 ? 1.0 : (e.button == 5 ? -1.0 : 0.0);
        out.wheelX = e.button == 6 ? 1.0 : (e.button == 7 ? -1.0 : 0.0);
        deliver(out);
        return;
    }
    out.button = static_cast<int>(e.button);
    if (press) {
        out.type = WindowEventType::ButtonDown;
        out.clickCount = m_clicks.press(out.button, e.time, e.x, e.y);
    } else {
        out.type = WindowEventType::ButtonUp;
    }
    deliver(out);
}

void X11Window::translateKey(XKeyEvent& e, bool press) {
    WindowEvent out;
    out.type = press ? WindowEventType::KeyDown : WindowEventType::KeyUp;
    takePointer(out, e, true);
    KeySym keysym = NoSymbol;
    char buffer[64] = {};
    int length = 0;
    if (press && m_inputContext != nullptr) {
        Status status = 0;
        length = Xutf8LookupString(m_inputContext, &e, buffer, sizeof buffer - 1, &keysym, &status);
        if (status == XBufferOverflow) length = 0;
        if (status != XLookupChars && status != XLookupBoth) length = 0;
        if (status != XLookupKeySym && status != XLookupBoth) keysym = XLookupKeysym(&e, 0);
    } else {
        length = XLookupString(&e, buffer, sizeof buffer - 1, &keysym, nullptr);
        // XLookupString answers Latin-1: the text is taken from the keysym.
        length = 0;
    }
    const auto symbol = static_cast<uint32_t>(keysym);
    if (isModifierKeysym(symbol)) {
        out.type = WindowEventType::ModifiersChanged;
        out.modifiers = modifiersAfterKey(e.state, symbol, press);
        out.key = ZT_Key::NoCode;
        deliver(out);
        return;
    }
    if (length > 0) {
        out.text.assign(buffer, static_cast<size_t>(length));
    } else if (press) {
        out.text = textForKeysym(symbol);
    }
    // Control characters type nothing (Control held, Return, Escape).
    out.text.erase(std::remove_if(out.text.begin(), out.text.end(),
                                  [](char c) {
                                      const auto u = static_cast<unsigned char>(c);
                                      return u < 0x20 || u == 0x7F;
                                  }),
                   out.text.end());
    if ((out.modifiers & (ZT_Modifier::Control | ZT_Modifier::Option)) != 0) out.text.clear();
    out.key = editorKeyForKeysym(symbol);
    deliver(out);
}

void X11Window::handleClientMessage(const XClientMessageEvent& e) {
    const Atoms& atoms = m_connection->atoms();
    if (e.message_type == atoms.wmProtocols && e.format == 32 &&
        static_cast<Atom>(e.data.l[0]) == atoms.wmDeleteWindow) {
        WindowEvent out;
        out.type = WindowEventType::CloseRequested;
        deliver(out);
        return;
    }
    if (e.message_type == atoms.xembed) {
        handleXEmbed(e);
        return;
    }
    handleXdndMessage(e);
}

void X11Window::handleXEmbed(const XClientMessageEvent& e) {
    // The messages an embedder sends to its client (XEmbed, version 0).
    enum {
        kEmbeddedNotify = 0,
        kWindowActivate = 1,
        kWindowDeactivate = 2,
        kFocusIn = 4,
        kFocusOut = 5,
    };
    WindowEvent out;
    out.time = static_cast<uint64_t>(e.data.l[0]);
    m_connection->noteTime(static_cast<Time>(e.data.l[0]));
    switch (e.data.l[1]) {
        case kEmbeddedNotify:
            out.type = WindowEventType::EmbeddedNotify;
            break;
        case kWindowActivate:
            out.type = WindowEventType::EmbedActivate;
            break;
        case kWindowDeactivate:
            out.type = WindowEventType::EmbedDeactivate;
            break;
        case kFocusIn:
            out.type = WindowEventType::EmbedFocusIn;
            break;
        case kFocusOut:
            out.type = WindowEventType::EmbedFocusOut;
            break;
        default:
            return;  // modality and accelerators: nothing for the editor
    }
    deliver(out);
}

// --- Visibility ---

void X11Window::watchAncestors() {
    unwatchAncestors();
    Display* d = m_connection->display();
    ErrorTrap trap(*m_connection);
    ::Window current = m_id;
    for (int depth = 0; depth < 64; ++depth) {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, current, &rootReturn, &parent, &children, &count)) break;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == rootReturn) break;
        // Our own windows (a tool's top-level) hear their events anyway.
        if (m_connection->find(parent) == nullptr) {
            XSelectInput(d, parent, StructureNotifyMask);
            m_connection->watch(parent, this);
            m_ancestors.push_back(parent);
        }
        current = parent;
    }
    trap.end();
}

void X11Window::unwatchAncestors() {
    if (m_ancestors.empty()) return;
    Display* d = m_connection->display();
    ErrorTrap trap(*m_connection);
    for (::Window ancestor : m_ancestors) {
        XSelectInput(d, ancestor, NoEventMask);  // only our selection on it
        m_connection->unwatch(ancestor);
    }
    trap.end();
    m_ancestors.clear();
}

void X11Window::ancestorChanged(const XEvent& event) {
    switch (event.type) {
        case MapNotify:
        case UnmapNotify:
            updateVisibility();
            return;
        case ReparentNotify:
            watchAncestors();
            updateVisibility();
            return;
        case DestroyNotify:
            // Gone, and with it every window below it (ours too: that
            // window's own DestroyNotify follows).
            m_connection->unwatch(event.xdestroywindow.window);
            m_ancestors.erase(
                std::remove(m_ancestors.begin(), m_ancestors.end(), event.xdestroywindow.window),
                m_ancestors.end());
            return;
        default:
            return;
    }
}

void X11Window::updateVisibility() {
    bool viewable = false;
    if (m_mapped) {
        XWindowAttributes attributes = {};
        ErrorTrap trap(*m_connection);
        const Status ok = XGetWindowAttributes(m_connection->display(), m_id, &attributes);
        viewable = trap.end() == 0 && ok != 0 && attributes.map_state == IsViewable;
    }
    // A window that is not viewable gets no VisibilityNotify: it starts
    // uncovered when it is shown again, and the server says otherwise then.
    if (!viewable) m_fullyObscured = false;
    if (viewable == m_viewable && m_fullyObscured == m_toldObscured) return;
    m_viewable = viewable;
    m_toldObscured = m_fullyObscured;
    WindowEvent out;
    out.type = WindowEventType::VisibilityChanged;
    out.viewable = viewable;
    out.obscured = m_fullyObscured;
    deliver(out);
}

// --- Input ---

uint64_t X11Window::takeInputFocus() {
    Display* d = m_connection->display();
    ::Window previous = None;
    int revert = 0;
    XGetInputFocus(d, &previous, &revert);
    // A window must be viewable to take the focus: wait for the server to
    // map it (a window just mapped).
    XWindowAttributes attributes = {};
    ErrorTrap trap(*m_connection);
    XGetWindowAttributes(d, m_id, &attributes);
    if (attributes.map_state == IsViewable) XSetInputFocus(d, m_id, RevertToParent, CurrentTime);
    trap.end();
    return previous;
}

void X11Window::giveInputFocusTo(uint64_t previous) {
    if (previous == None || previous == PointerRoot || previous == m_id) return;
    Display* d = m_connection->display();
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus != m_id) return;  // someone else took it meanwhile
    ErrorTrap trap(*m_connection);
    XSetInputFocus(d, static_cast<::Window>(previous), RevertToParent, CurrentTime);
    trap.end();
}

bool X11Window::grabInput() {
    Display* d = m_connection->display();
    // All pointer events to this window, in its coordinates (owner events
    // off): the grabber sorts them out by their screen position.
    const unsigned mask =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    int pointer = GrabNotViewable;
    for (int attempt = 0; attempt < 50 && pointer != GrabSuccess; ++attempt) {
        pointer = XGrabPointer(d, m_id, False, mask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime);
        if (pointer != GrabSuccess) usleep(2000);  // the window is being mapped
    }
    if (pointer != GrabSuccess) return false;
    int keyboard = GrabNotViewable;
    for (int attempt = 0; attempt < 50 && keyboard != GrabSuccess; ++attempt) {
        keyboard = XGrabKeyboard(d, m_id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (keyboard != GrabSuccess) usleep(2000);
    }
    if (keyboard != GrabSuccess) {
        XUngrabPointer(d, CurrentTime);
        return false;
    }
    return true;
}

void X11Window::releaseInput() {
    Display* d = m_connection->display();
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    XFlush(d);
}

bool X11Window::queryPointer(int* rootX, int* rootY, int* x, int* y, unsigned int* state) const {
    ::Window rootReturn = 0, child = 0;
    return XQueryPointer(m_connection->display(), m_id, &rootReturn, &child, rootX, rootY, x, y,
                         state) == True;
}

bool X11Window::pointerPosition(double* x, double* y) const {
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    if (!queryPointer(&rootX, &rootY, &winX, &winY, &state)) return false;
    *x = winX;
    *y = winY;
    return true;
}

bool X11Window::pointerRootPosition(double* x, double* y) const {
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    if (!queryPointer(&rootX, &rootY, &winX, &winY, &state)) return false;
    *x = rootX;
    *y = rootY;
    return true;
}

PixelRect X11Window::screenArea() const {
    Display* d = m_connection->display();
    const int s = m_connection->screen();
    return {0, 0, DisplayWidth(d, s), DisplayHeight(d, s)};
}

bool X11Window::rootOrigin(int* x, int* y) const {
    ::Window child = 0;
    return XTranslateCoordinates(m_connection->display(), m_id, m_connection->root(), 0, 0, x, y,
                                 &child) == True;
}

::Window X11Window::topLevelAncestor(bool clientWindow) const {
    Display* d = m_connection->display();
    const Atom wmState = m_connection->atoms().wmState;
    ::Window current = m_id, client = 0;
    ErrorTrap trap(*m_connection);
    for (;;) {
        if (clientWindow) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, current, wmState, 0, 0, False, AnyPropertyType, &type,
                                   &format, &items, &after, &data) == Success &&
                type != None)
                client = current;
            if (data != nullptr) XFree(data);
        }
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, current, &rootReturn, &parent, &children, &count)) break;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == rootReturn) break;
        current = parent;
    }
    trap.end();
    return client != 0 ? client : current;
}

PixelRect X11Window::safeSize() const {
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    PixelRect work = screenArea();
    auto readLongs = [&](::Window w, Atom property, long* out, int count) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(d, w, property, 0, count, False, XA_CARDINAL, &type, &format,
                                     &items, &after, &data) == Success &&
                  type == XA_CARDINAL && format == 32 && items >= static_cast<unsigned>(count);
        if (ok) std::memcpy(out, data, sizeof(long) * static_cast<size_t>(count));
        if (data != nullptr) XFree(data);
        return ok;
    };
    long area[4] = {};
    if (readLongs(m_connection->root(), atoms.netWorkarea, area, 4))
        work = {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                static_cast<int>(area[3])};
    const ::Window top = topLevelAncestor(true);
    long extents[4] = {};  // left, right, top, bottom
    readLongs(top, atoms.netFrameExtents, extents, 4);
    XWindowAttributes topAttributes = {};
    if (!XGetWindowAttributes(d, top, &topAttributes)) return {0, 0, -1, -1};
    const int width =
        work.width - static_cast<int>(extents[0] + extents[1]) - (topAttributes.width - m_width);
    const int height =
        work.height - static_cast<int>(extents[2] + extents[3]) - (topAttributes.height - m_height);
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

// --- Presenting ---

bool X11Window::canPutDirectly() const {
    return m_visual != nullptr && m_visual->c_class == TrueColor &&
           (m_depth == 24 || m_depth == 32) && m_visual->red_mask == 0xFF0000 &&
           m_visual->green_mask == 0xFF00 && m_visual->blue_mask == 0xFF;
}

void X11Window::releaseSharedImage() {
    if (m_shmImage == nullptr) return;
    XShmDetach(m_connection->display(), &m_shmInfo);
    XSync(m_connection->display(), False);
    XDestroyImage(m_shmImage);  // frees the XImage, not the segment
    shmdt(m_shmInfo.shmaddr);
    m_shmImage = nullptr;
    m_shmInfo = {};
}

void X11Window::ensureSharedImage(int width, int height) {
    if (m_shmFailed || !m_connection->hasSharedMemory() || !canPutDirectly()) return;
    if (m_shmImage != nullptr && m_shmImage->width >= width && m_shmImage->height >= height) return;
    releaseSharedImage();
    Display* d = m_connection->display();
    XImage* image =
        XShmCreateImage(d, m_visual, static_cast<unsigned>(m_depth), ZPixmap, nullptr, &m_shmInfo,
                        static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) {
        m_shmFailed = true;
        return;
    }
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
    m_shmInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmInfo.shmid < 0) {
        XDestroyImage(image);
        m_shmFailed = true;
        return;
    }
    m_shmInfo.shmaddr = image->data = static_cast<char*>(shmat(m_shmInfo.shmid, nullptr, 0));
    m_shmInfo.readOnly = False;
    ErrorTrap trap(*m_connection);
    XShmAttach(d, &m_shmInfo);
    const bool attached = trap.end() == 0;
    // Marked for removal now: it goes when both sides have detached, also
    // when this process ends without detaching.
    shmctl(m_shmInfo.shmid, IPC_RMID, nullptr);
    if (!attached || m_shmInfo.shmaddr == reinterpret_cast<char*>(-1)) {
        if (m_shmInfo.shmaddr != reinterpret_cast<char*>(-1)) shmdt(m_shmInfo.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        m_shmInfo = {};
        m_shmFailed = true;  // a remote server: XPutImage from now on
        return;
    }
    m_shmImage = image;
}

void X11Window::present(const uint8_t* pixels, int strideBytes, int width, int height,
                        const PixelRect* rects, int count) {
    if (pixels == nullptr || count <= 0) return;
    Display* d = m_connection->display();
    ensureSharedImage(width, height);
    XImage* direct = nullptr;
    if (m_shmImage == nullptr && canPutDirectly()) {
        direct = XCreateImage(d, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                              const_cast<char*>(reinterpret_cast<const char*>(pixels)),
                              static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                              strideBytes);
        if (direct != nullptr) {
            direct->byte_order = LSBFirst;  // our words are little-endian in memory
            XInitImage(direct);
        }
    }
    for (int i = 0; i < count; ++i) {
        PixelRect r = rects[i];
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
        if (x1 <= x0 || y1 <= y0) continue;
        r = {x0, y0, x1 - x0, y1 - y0};
        if (m_shmImage != nullptr) {
            for (int row = r.y; row < r.y + r.height; ++row)
                std::memcpy(
                    m_shmImage->data + static_cast<size_t>(row) * m_shmImage->bytes_per_line +
                        static_cast<size_t>(r.x) * 4,
                    pixels + static_cast<size_t>(row) * strideBytes + static_cast<size_t>(r.x) * 4,
                    static_cast<size_t>(r.width) * 4);
            XShmPutImage(d, m_id, m_gc, m_shmImage, r.x, r.y, r.x, r.y,
                         static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), False);
        } else if (direct != nullptr) {
            XPutImage(d, m_id, m_gc, direct, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height));
        } else {
            putConverted(pixels, strideBytes, r);
        }
    }
    if (direct != nullptr) {
        direct->data = nullptr;  // the caller's pixels
        XDestroyImage(direct);
    }
    // The server has read the shared image once this returns.
    if (m_shmImage != nullptr)
        XSync(d, False);
    else
        XFlush(d);
}

void X11Window::putConverted(const uint8_t* pixels, int strideBytes, const PixelRect& r) {
    Display* d = m_connection->display();
    XImage* image =
        XCreateImage(d, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), 32, 0);
    if (image == nullptr) return;
    image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(r.height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return;
    }
    auto channel = [](unsigned value, unsigned long mask) -> unsigned long {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long top = mask >> shift;
        return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
    };
    for (int row = 0; row < r.height; ++row) {
        const uint8_t* p =
            pixels + static_cast<size_t>(r.y + row) * strideBytes + static_cast<size_t>(r.x) * 4;
        for (int col = 0; col < r.width; ++col, p += 4) {
            const unsigned long value = channel(p[2], m_visual->red_mask) |
                                        channel(p[1], m_visual->green_mask) |
                                        channel(p[0], m_visual->blue_mask);
            XPutPixel(image, col, row, value);
        }
    }
    XPutImage(d, m_id, m_gc, image, 0, 0, r.x, r.y, static_cast<unsigned>(r.width),
              static_cast<unsigned>(r.height));
    XDestroyImage(image);  // frees the data too
}

// --- The factory's entry ---

std::unique_ptr<Window> createWindow(const WindowOptions& options) {
    std::shared_ptr<Connection> connection = Connection::open(options.display);
    if (connection == nullptr) return nullptr;
    const X11Window::Kind kind =
        options.parent != 0 ? X11Window::Kind::Child : X11Window::Kind::TopLevel;
    return X11Window::create(std::move(connection), kind, static_cast<::Window>(options.parent), 0,
                             0, options.width, options.height, options.title);
}

}  // namespace ZT_Platform::X11
