// The editor's window on this machine, behind the platform factory
// (ZT_PlatformFactory.h: createWindow). This machine's backend is X11
// (ZT_X11Window.cpp and its companions, the only files that include Xlib):
// a child window of a host's window (its XID) or a top-level window for
// tools, which draws ARGB32 pixels of the caller's, turns the server's
// events into the events below, owns the CLIPBOARD selection and speaks
// the drag-and-drop (XDND 5) and embedding (XEmbed 0) protocols.
//
// One window and the windows made from it (pop-ups, dialogs) share one
// connection to the server. Nothing here runs an event loop: the owner
// watches fileDescriptor() and calls dispatchEvents() when it is readable
// (the hosts' run loops, or a poll loop in tools and tests), and
// dispatchQueuedEvents() and flush() from its timer. Only two
// things wait inside a call, each on this connection alone and bounded by
// its caller: an alert that runs waitForEvents/dispatchEvents until it is
// answered, and a clipboard request (at most its timeout). Menus run from
// the owner's dispatch like every other window.
//
// Events are given in the editor's own terms (see WindowEvent); what the
// server says that the editor does not need is left out: focus changes
// caused by pointer or keyboard grabs, repeated keys' releases.
//
// Thread contract: one thread (the host's GUI thread) per window and the
// windows made from it; nothing here locks.
#pragma once

#include "Platform/ZT_EditorKeys.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZT_Platform {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Drag actions, the editor's operation bits: 1 default, 2 move, 4 copy,
// 8 link.
enum DragActionBit : int {
    kDragDefault = 1,
    kDragMove = 2,
    kDragCopy = 4,
    kDragLink = 8,
};

enum class WindowEventType {
    ButtonDown,  // button 1 left, 2 middle, 3 right; clickCount 1, 2, ...
    ButtonUp,    // button
    PointerMoved,
    WheelTurned,       // wheelX, wheelY in steps: up and left positive
    KeyDown,           // key, text (not for modifier keys)
    KeyUp,             // key (not for modifier keys)
    ModifiersChanged,  // a modifier key went down or up: modifiers is the new mask
    PointerEntered,
    PointerLeft,
    FocusGained,      // keyboard focus came (not by a grab)
    FocusLost,        // keyboard focus went (not by a grab)
    Exposed,          // area: what the server lost of the window's pixels
    Resized,          // area: the window's new size
    CloseRequested,   // a top-level window's close button
    Destroyed,        // someone else destroyed the window (a host, a tool)
    EmbeddedNotify,   // XEmbed: the embedder took the window
    EmbedActivate,    // XEmbed: the embedder's window became active
    EmbedDeactivate,  // XEmbed: ... and inactive
    EmbedFocusIn,     // XEmbed: the embedder gave its focus to the window
    EmbedFocusOut,    // XEmbed: ... and took it away
    // Whether the window is viewable (`viewable`: it and every window above
    // it mapped) or wholly covered (`obscured`) changed. A host that hides
    // or iconifies its window unmaps an ancestor, which the window itself
    // hears nothing of: the layer follows the ancestors too.
    VisibilityChanged,
};

struct WindowEvent {
    WindowEventType type = WindowEventType::PointerMoved;
    double x = 0, y = 0;          // window pixels
    double rootX = 0, rootY = 0;  // screen pixels
    int button = 0;
    // Presses of the same button within 400 ms (server time) and 4 pixels
    // of the one before count on (the server has no click count).
    int clickCount = 0;
    uint32_t modifiers = 0;  // the editor's mask (ZT_Modifier)
    uint64_t time = 0;       // server time, milliseconds
    double wheelX = 0, wheelY = 0;
    // Key events: the editor's code of the key (ZT_Key, printable ASCII as
    // itself, else ZT_Key::NoCode).
    int32_t key = ZT_Key::NoCode;
    std::string text;  // KeyPress: the typed text, UTF-8 (input method)
    PixelRect area;
    bool viewable = false;  // VisibilityChanged
    bool obscured = false;  // VisibilityChanged
};

class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void windowEvent(const WindowEvent& event) = 0;
};

// A drag from another program (or another editor) over the window. The
// platform calls these in this order: dragEntered once the offered files
// are known, dragMoved for every position (the answer is what a drop
// would do: action bits, 0 for none), then dragExited (the pointer left)
// or dragDropped (the button was released) and at last dragEnded.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    // `paths`: the dropped file URIs as local paths (others left out);
    // `allowedActions`: what the source allows.
    virtual void dragEntered(const std::vector<std::string>& paths, int allowedActions) = 0;
    virtual int dragMoved(double x, double y, uint32_t modifiers) = 0;
    virtual void dragExited(double x, double y) = 0;
    // True when the drop was taken.
    virtual bool dragDropped(double x, double y) = 0;
    virtual void dragEnded() = 0;
};

// What a drag out of the window carries (asked only when a target wants
// it), and where the pointer goes while it lasts. While the pointer is
// over the source window itself the drag stays inside it: the internal
// calls replace the protocol.
class DragSource {
public:
    virtual ~DragSource() = default;
    // The MIME types offered ("text/uri-list" first).
    virtual std::vector<std::string> dragTypes() = 0;
    // The data of one type, when a target asks for it.
    virtual std::string dragData(const std::string& type) = 0;
    // The pointer over the source window (window pixels): the action a
    // drop would do there, 0 for none.
    virtual int internalDragMoved(double x, double y, uint32_t modifiers) = 0;
    virtual void internalDragExited(double x, double y) = 0;
    virtual bool internalDragDropped(double x, double y) = 0;
    // The drag is over: the action the target performed (0: none, also
    // when cancelled) and whether it ended on the source window.
    virtual void dragEnded(int action, bool onSourceWindow) = 0;
};

// An image that follows the pointer during a drag: ARGB32 pixels (see
// ZT_PlatformFactory.h), the pointer at (hotX, hotY) of it.
struct DragImage {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
};

struct WindowOptions {
    // The parent's XID; 0 makes a top-level window.
    uint64_t parent = 0;
    int width = 1, height = 1;
    std::string title;  // top-level windows
    // The server's name; empty: $DISPLAY.
    std::string display;
};

class Window {
public:
    virtual ~Window() = default;

    // The server's id (XID) of the window.
    virtual uint64_t nativeId() const = 0;
    // The top-level window that holds this one (the host's, for an embedded
    // editor: the window manager's client window), for dialogs of other
    // programs to be kept above it.
    virtual uint64_t topLevelId() const = 0;
    virtual void setListener(WindowListener* listener) = 0;
    // Windows are made unmapped. A child announces "not mapped" in its
    // XEmbed information (an embedder that reads the flag set would map it
    // and complain when it finds it mapped already) and its owner maps it
    // once it is placed: many hosts speak no XEmbed and map nothing, and an
    // embedder that maps it too changes nothing. Tools map their top-level
    // windows.
    virtual void map() = 0;
    virtual void unmap() = 0;
    virtual void raise() = 0;
    virtual void setSize(int width, int height) = 0;
    // Top-left corner in the parent (screen pixels for pop-ups).
    virtual void move(int x, int y) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // See VisibilityChanged: mapped with all its ancestors (false until the
    // server has shown it), and wholly covered by other windows.
    virtual bool isViewable() const = 0;
    virtual bool isObscured() const = 0;

    // Copies the rectangles of `pixels` (ARGB32, the window's size or
    // smaller) to the window: through shared memory where the server
    // offers it, else through the connection. Waits until the server has
    // the pixels (the caller may draw again at once).
    virtual void present(const uint8_t* pixels, int strideBytes, int width, int height,
                         const PixelRect* rects, int count) = 0;
    virtual bool presentsThroughSharedMemory() const = 0;

    // --- Input ---
    // The keyboard focus to this window (XSetInputFocus); returns the
    // window that had it, for giving it back.
    virtual uint64_t takeInputFocus() = 0;
    virtual void giveInputFocusTo(uint64_t previous) = 0;
    // Pointer and keyboard to this window until released (menus, drags).
    virtual bool grabInput() = 0;
    virtual void releaseInput() = 0;
    // The pointer in window pixels; false when it is on another screen.
    virtual bool pointerPosition(double* x, double* y) const = 0;
    virtual bool pointerRootPosition(double* x, double* y) const = 0;
    // While set, pointer and key events of the connection's other windows
    // are dropped (a modal dialog is up).
    virtual void setModal(bool modal) = 0;
    // The screen's size in pixels.
    virtual PixelRect screenArea() const = 0;
    // The largest size the window may take before its top-level leaves the
    // visible screen: the work area (_NET_WORKAREA, or the screen) minus
    // the window manager's frame (_NET_FRAME_EXTENTS) and what the top-
    // level holds besides this window; width -1 when unknown.
    virtual PixelRect safeSize() const = 0;
    // The window's top-left corner on the screen.
    virtual bool rootOrigin(int* x, int* y) const = 0;

    // --- The connection ---
    virtual int fileDescriptor() const = 0;
    // Reads what the connection has to read and handles every event then
    // queued, for all its windows: for a readable descriptor (a read that
    // finds nothing costs a system call, a wasted one when nothing came).
    virtual void dispatchEvents() = 0;
    // Handles the events already queued (read while the connection waited
    // for a reply, or by a flush) without reading: for a timer tick, whose
    // connection the owner's loop watches anyway.
    virtual void dispatchQueuedEvents() = 0;
    // Waits up to `seconds` for events (none queued); true when some came.
    virtual bool waitForEvents(double seconds) = 0;
    // Sends the requests made since the last flush; nothing (no system
    // call) when none were made. Sending also reads what has arrived:
    // dispatchQueuedEvents afterwards handles it.
    virtual void flush() = 0;
    // An undecorated pop-up (override-redirect) at screen position (x, y),
    // on the same connection; unmapped.
    virtual std::unique_ptr<Window> createPopup(int x, int y, int width, int height) = 0;
    // A dialog window for the top-level that holds this window (transient
    // for it), on the same connection; unmapped.
    virtual std::unique_ptr<Window> createDialog(int width, int height,
                                                 const std::string& title) = 0;

    // --- Clipboard (the CLIPBOARD selection) ---
    // Owns the selection with `text`, offered as UTF8_STRING and STRING
    // (and TARGETS); ownership ends with the window. False when the server
    // refused.
    virtual bool setClipboardText(const std::string& text) = 0;
    // The selection's text (UTF8_STRING, else STRING as Latin-1), or ""
    // when there is none or no answer came within `timeoutSeconds`.
    virtual std::string clipboardText(double timeoutSeconds) = 0;

    // --- Drag and drop ---
    // Drags of other programs over the window go to `target` (null: the
    // window refuses them). The window announces XDND version 5.
    virtual void setDropTarget(DropTarget* target) = 0;
    // Starts a drag out of the window, during a press of the left button,
    // offering `allowedActions`; the drag runs through the following events
    // and ends in source->dragEnded. False when it could not start.
    virtual bool startDrag(DragSource* source, int allowedActions, const DragImage& image) = 0;
    virtual bool isDragging() const = 0;
};

}  // namespace ZT_Platform
