// The X11 backend of ZT_PlatformWindow.h, for the files of this backend
// only (ZT_X11Window.cpp: connection, windows, events, presenting;
// ZT_X11Clipboard.cpp: the CLIPBOARD selection; ZT_X11Dnd.cpp: XDND as
// target and source). The rest of the project sees the Window interface.
//
// A Connection is one Display of ours with its atoms, its input method and
// its windows; every window made from a window shares it, and it closes
// with the last of them.
//
// Errors: Xlib's default error handler ends the process, and a host's
// window can go away under ours at any time. The first connection installs
// one process-wide handler that records errors on our connections (each
// keeps its last error code) and passes the errors of every other display
// to the handler that was there before. Requests to windows that are not
// ours (drag and drop, embedders) run inside an ErrorTrap that reads the
// recorded code.
#pragma once

#include "Platform/ZT_InputTranslation.h"
#include "Platform/ZT_PlatformWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZT_Platform::X11 {

struct Atoms {
    Atom wmProtocols, wmDeleteWindow, wmState, wmTransientFor;
    Atom netWmName, netWmPid, netWmWindowType, netWmWindowTypeDialog, netWmWindowTypeMenu;
    Atom netWorkarea, netFrameExtents;
    Atom utf8String, clipboard, targets, incr, selectionProperty;
    Atom xembed, xembedInfo;
    Atom xdndAware, xdndProxy, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop;
    Atom xdndFinished, xdndSelection, xdndTypeList, xdndActionList;
    Atom xdndActionCopy, xdndActionMove, xdndActionLink, xdndActionAsk, xdndActionPrivate;
    Atom uriList;
};

class X11Window;

class Connection {
public:
    // Null when the server cannot be reached.
    static std::shared_ptr<Connection> open(const std::string& name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }
    int screen() const { return m_screen; }
    ::Window root() const { return m_root; }
    const Atoms& atoms() const { return m_atoms; }
    XIM inputMethod() const { return m_inputMethod; }
    bool hasSharedMemory() const { return m_sharedMemory; }
    Atom intern(const char* name);
    std::string atomName(Atom atom);

    void add(::Window id, X11Window* window) { m_windows[id] = window; }
    void remove(::Window id);
    X11Window* find(::Window id) const;
    // Another client's window above one of ours whose map state that window
    // follows (its structure events go to `watcher`).
    void watch(::Window ancestor, X11Window* watcher) { m_watched[ancestor] = watcher; }
    void unwatch(::Window ancestor) { m_watched.erase(ancestor); }
    // One of our windows that is not a pop-up or dialog, for drags.
    bool isOurs(::Window id) const { return find(id) != nullptr; }

    // Reads once, then handles every queued event (dispatchQueued).
    void dispatch();
    // Handles the events queued already; reads only when a reply came in
    // since the last read (events may have come with it).
    void dispatchQueued();
    // XFlush when a request was made since the last flush (Xlib's request
    // number moved); an idle connection makes no system call.
    void flush();
    bool wait(double seconds);
    // Waits up to `seconds` for the first event that `match` takes, leaving
    // every other event queued; false on timeout.
    bool waitForMatching(XEvent& event, Bool (*match)(Display*, XEvent*, XPointer), XPointer arg,
                         double seconds);

    // The last server time an event gave (CurrentTime before the first).
    Time lastTime() const { return m_lastTime; }
    void noteTime(Time time) {
        if (time != CurrentTime) m_lastTime = time;
    }

    // While set, pointer and key events of the connection's other windows
    // are dropped (a modal dialog is up).
    void setModalWindow(::Window window) { m_modalWindow = window; }

    // The last error the handler recorded on this connection (0 none).
    int takeError() { return m_lastError.exchange(0); }
    void recordError(int code) { m_lastError.store(code); }

private:
    Connection() = default;
    void route(XEvent& event);

    Display* m_display = nullptr;
    int m_screen = 0;
    ::Window m_root = 0;
    Atoms m_atoms = {};
    XIM m_inputMethod = nullptr;
    bool m_sharedMemory = false;
    std::map<::Window, X11Window*> m_windows;
    std::map<::Window, X11Window*> m_watched;
    Time m_lastTime = CurrentTime;
    ::Window m_modalWindow = 0;
    unsigned long m_flushedRequest = 0;  // NextRequest at the last flush
    unsigned long m_readThrough = 0;     // LastKnownRequestProcessed at the last read
    std::atomic<int> m_lastError{0};
};

// Requests whose errors are expected: syncs before and after and answers
// the error code the requests raised (0 none).
class ErrorTrap {
public:
    explicit ErrorTrap(Connection& connection);
    int end();

private:
    Connection& m_connection;
};

class X11Window final : public Window {
public:
    enum class Kind { Child, TopLevel, Popup, Dialog, DragImage };

    static std::unique_ptr<X11Window> create(std::shared_ptr<Connection> connection, Kind kind,
                                             ::Window parent, int x, int y, int width, int height,
                                             const std::string& title);
    ~X11Window() override;

    // --- Window ---
    uint64_t nativeId() const override { return m_id; }
    uint64_t topLevelId() const override { return topLevelAncestor(true); }
    void setListener(WindowListener* listener) override { m_listener = listener; }
    void map() override;
    void unmap() override;
    void raise() override;
    void setSize(int width, int height) override;
    void move(int x, int y) override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool isViewable() const override { return m_viewable; }
    bool isObscured() const override { return m_fullyObscured; }
    void present(const uint8_t* pixels, int strideBytes, int width, int height,
                 const PixelRect* rects, int count) override;
    bool presentsThroughSharedMemory() const override { return m_shmImage != nullptr; }
    uint64_t takeInputFocus() override;
    void giveInputFocusTo(uint64_t previous) override;
    bool grabInput() override;
    void releaseInput() override;
    void setModal(bool modal) override { m_connection->setModalWindow(modal ? m_id : 0); }
    bool pointerPosition(double* x, double* y) const override;
    bool pointerRootPosition(double* x, double* y) const override;
    PixelRect screenArea() const override;
    PixelRect safeSize() const override;
    bool rootOrigin(int* x, int* y) const override;
    int fileDescriptor() const override;
    void dispatchEvents() override { m_connection->dispatch(); }
    void dispatchQueuedEvents() override { m_connection->dispatchQueued(); }
    bool waitForEvents(double seconds) override { return m_connection->wait(seconds); }
    void flush() override { m_connection->flush(); }
    std::unique_ptr<Window> createPopup(int x, int y, int width, int height) override;
    std::unique_ptr<Window> createDialog(int width, int height, const std::string& title) override;
    bool setClipboardText(const std::string& text) override;
    std::string clipboardText(double timeoutSeconds) override;
    void setDropTarget(DropTarget* target) override;
    bool startDrag(DragSource* source, int allowedActions, const DragImage& image) override;
    bool isDragging() const override { return m_drag != nullptr; }

    // --- For the connection ---
    void handle(XEvent& event);
    // A structure event of a watched ancestor.
    void ancestorChanged(const XEvent& event);
    Kind kind() const { return m_kind; }

private:
    X11Window(std::shared_ptr<Connection> connection, Kind kind);
    void deliver(const WindowEvent& event);
    bool queryPointer(int* rootX, int* rootY, int* x, int* y, unsigned int* state) const;
    void translateButton(const XButtonEvent& e, bool press);
    void translateKey(XKeyEvent& e, bool press);
    void handleClientMessage(const XClientMessageEvent& e);
    void handleXEmbed(const XClientMessageEvent& e);
    ::Window topLevelAncestor(bool clientWindow) const;
    // Visibility: the windows above this one are watched for their map
    // state (a host hides its window by unmapping it, which a child is not
    // told of); updateVisibility asks the server whether this window is
    // viewable when that may have changed and tells the listener when the
    // answer is new.
    void watchAncestors();
    void unwatchAncestors();
    void updateVisibility();
    // Presenting.
    bool canPutDirectly() const;
    void ensureSharedImage(int width, int height);
    void releaseSharedImage();
    void putConverted(const uint8_t* pixels, int strideBytes, const PixelRect& r);
    // Clipboard (ZT_X11Clipboard.cpp).
    void answerSelectionRequest(const XSelectionRequestEvent& request);
    bool answerOwnSelection(const XSelectionRequestEvent& request, Atom target, Atom property);
    void forgetClipboard();
    // Drag and drop (ZT_X11Dnd.cpp).
    struct DropState;
    struct DragState;
    void handleXdndMessage(const XClientMessageEvent& e);
    void dropPositioned(const XClientMessageEvent& e);
    void dropDataArrived(const XSelectionEvent& e);
    void sendStatus();
    // Ends the drop the source announced: with `tryIt` the target is asked
    // to take it; XdndFinished tells the source the outcome.
    void finishDrop(bool tryIt);
    void forgetDrop();
    bool dragHandles(XEvent& event);
    void dragMoveTo(double rootX, double rootY, Time time, unsigned int state);
    void dragLeaveTarget(Time time);
    void dragDrop(Time time);
    void dragEnd(int action, bool onSource);
    void dragStatusArrived(const XClientMessageEvent& e);
    void dragFinishedArrived(const XClientMessageEvent& e);
    bool answerDragData(const XSelectionRequestEvent& request, Atom property);
    // An XDND message from this window; false when the peer is gone.
    // `window` is the message's window field, `to` where it is sent (a
    // proxy); 0 sends it to `window`.
    bool sendXdnd(::Window window, Atom type, long l1, long l2, long l3, long l4, ::Window to = 0);
    // The drop target of this window's drag at the root point: the deepest
    // window under it that takes XDND (its version and where messages go:
    // itself or its proxy), this window when the point is over it, or 0.
    ::Window dropTargetAt(double rootX, double rootY, int* version, ::Window* proxy);

    std::shared_ptr<Connection> m_connection;
    Kind m_kind;
    ::Window m_id = 0;
    WindowListener* m_listener = nullptr;
    int m_width = 0, m_height = 0;
    bool m_mapped = false;
    bool m_fullyObscured = false;
    bool m_viewable = false;
    bool m_toldObscured = false;
    std::vector<::Window> m_ancestors;  // watched, nearest first
    XIC m_inputContext = nullptr;
    ClickCounter m_clicks;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    GC m_gc = nullptr;
    XShmSegmentInfo m_shmInfo = {};
    XImage* m_shmImage = nullptr;
    bool m_shmFailed = false;
    // Clipboard.
    std::string m_clipboardText;
    bool m_ownsClipboard = false;
    // Drag and drop.
    DropTarget* m_dropTarget = nullptr;
    std::unique_ptr<DropState> m_drop;
    std::unique_ptr<DragState> m_drag;
};

// The drop in progress of a drag from another program (ZT_X11Dnd.cpp).
struct X11Window::DropState {
    ::Window source = 0;
    int version = 0;
    bool usable = false;  // the drag offers a URI list
    bool dataRequested = false;
    bool dataArrived = false;
    bool entered = false;
    bool dropPending = false;
    double rootX = 0, rootY = 0;
    Time time = CurrentTime;
    Atom requestedAction = None;
    int allowed = 0;
    int lastBits = 0;
};

// The drag out of this window in progress (ZT_X11Dnd.cpp).
struct X11Window::DragState {
    DragSource* source = nullptr;
    int offered = 0;  // action bits offered to other programs
    Atom suggested = None;
    std::vector<Atom> types;
    std::vector<std::string> typeNames;
    std::unique_ptr<X11Window> image;
    int hotX = 0, hotY = 0;
    bool grabbed = false;
    // The window under the pointer.
    bool overSource = false;
    ::Window target = 0;  // the aware window
    ::Window sendTo = 0;  // where its messages go (its proxy, or itself)
    int targetVersion = 0;
    bool statusPending = false;
    bool positionWaiting = false;  // a newer position than the one sent
    bool targetAccepts = false;
    Atom targetAction = None;
    double rootX = 0, rootY = 0;
    Time time = CurrentTime;
    unsigned int state = 0;
    int internalBits = 0;
    // After the drop.
    bool dropWanted = false;  // released while a status was pending
    bool dropSent = false;
    double finishDeadline = 0;
};

}  // namespace ZT_Platform::X11
