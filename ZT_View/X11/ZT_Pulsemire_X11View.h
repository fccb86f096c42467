// ZT_Pulsemire_X11View: the native editor view on X11, the one window a
// host sees. It turns the window's events into the view manager's calls
// (ZT_X11_ViewMan, and the input dispatch of ZT_ViewMan) in the editor's
// coordinates, collects the rectangles the view manager invalidates and
// paints them at the end of each frame tick into the view context's
// backing store, which it then presents to the window.
//
// Kinds: a child of a host's window (embed, the stand-in for the macOS
// view's embed:bounds:), a top-level window (tools: open), or no window at
// all (offscreen: the screenshot tool and the tests paint the backing
// store and read it back; nothing is presented).
//
// Coordinates: window pixels and the editor's view coordinates are both y
// down here, so nothing is flipped; the view manager converts by the GUI
// scale.
//
// Input (the stand-in notes' table): the left button is mouseDown /
// mouseDragged / mouseUp, the right button rightMouseDown with Control (2)
// added to the mask, the middle button nothing; a click count of 2 or more
// without Control asks wantsDoubleClick; the wheel goes through
// ZT_wheelStep; keys through handleKeyEvent (an open text field takes them
// first). The editor-active flag is set by a press and by the keyboard
// focus (or the embedder's activation) coming, and cleared when it goes,
// which also ends an open inline field without taking its text.
//
// Drawing: what to paint is ZT_UpdateRectCollection's choice (ECO: the
// union of the tick's invalidations; SMOOTH: the merged rectangles, the
// whole frame after 32); an Expose presents the backing store again, after
// painting what is still dirty (the first showing, or a window that was
// covered). Nothing is painted while the window is wholly covered, and the
// frame timer does not tick while it is not viewable (ZT_X11_ViewMan): the
// dirty rectangles wait.
//
// The child window maps itself as soon as it is made (embed): hosts that
// speak XEmbed would map it, but many (Ardour, Qtractor) only hand over a
// parent window.
//
// Thread contract: main thread.
#pragma once

#include "Platform/ZT_PlatformWindow.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/ZT_NativeViewRules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ZT_X11_ViewMan;
class ZT_View_Interface;

// The drag state the view shares between source and destination: the
// platform-free session and what the view keeps of the press that may
// start a drag of its own.
struct ZT_SessionCoreX11 : ZT_DragDrop::Session {
    void reset() override;
    vec2 mMouseDownLocation = {0, 0};
    uint64_t mMouseDownEventTime = 0;  // server milliseconds
    // The files a drag out of the editor carries as they are (not
    // promised): told to the initiator when another program moved them.
    std::vector<std::string> mLocalPathsInClipboard;
    bool mPathsDroppedOnTarget = false;
    // The initiator of the drag in progress, kept while the clipboard is
    // cleared.
    ZT_Clipboard::Initiator* mInitiatorCache = nullptr;
};

class ZT_Pulsemire_X11View : public ZT_Platform::WindowListener,
                             public ZT_Platform::DropTarget,
                             public ZT_Platform::DragSource {
public:
    ZT_Pulsemire_X11View();
    ~ZT_Pulsemire_X11View() override;
    ZT_Pulsemire_X11View(const ZT_Pulsemire_X11View&) = delete;
    ZT_Pulsemire_X11View& operator=(const ZT_Pulsemire_X11View&) = delete;

    // The view in a child window of the host's window `parent` (its XID),
    // of the rectangle's size, mapped; false when no window could be made
    // (the view stays offscreen).
    bool embed(uint64_t parent, const ZT_Rect& bounds);
    // The view in a top-level window (tools), mapped.
    bool openTopLevel(const std::string& title, const ZT_Rect& bounds);
    // Sets the frame (pixels): the window's size, the whole frame dirty.
    void initFrame(const ZT_Rect& rect);
    float getFrameWidth() const { return m_frameWidth; }
    float getFrameHeight() const { return m_frameHeight; }

    // Stores the view manager; an owned previous one is deleted first.
    void setViewMan(ZT_X11_ViewMan* viewMan, bool responsibleForFree);
    void setViewInterface(ZT_View_Interface* viewInterface, bool responsibleForFree);
    ZT_X11_ViewMan* getViewMan() const { return m_viewMan; }
    // The window, or null offscreen.
    ZT_Platform::Window* getWindow() const { return m_window.get(); }
    // A window that is not viewable (never shown yet, hidden, iconified);
    // false offscreen.
    bool isHidden() const { return m_window != nullptr && !m_window->isViewable(); }
    // Regions painted into the backing store so far (tests: an idle editor
    // paints nothing).
    uint64_t getPaintedRegionCount() const { return m_paintedRegions; }

    // One dirty rectangle in view pixels (y down).
    void flippedUpdateRegion(const ZT_Rect& rect);
    // Every frame tick: paints and presents what was collected.
    void doTimerBasedUpdate();
    // The drawing pass: paints the rectangles chosen and presents them.
    void drawNow();
    // Paints the whole frame into the backing store (no presenting).
    void paintWholeFrame();
    const ZT_UpdateRectCollection& getUpdateRects() const { return m_updateRects; }

    // The largest size the view may take on its screen; (-1, -1) without
    // a window.
    vec2 viewSafeSize() const;
    // The pointer in window pixels, or false.
    bool pointerInView(vec2* point) const;

    // Called when a top-level window's close button is pressed, or when the
    // window was destroyed by someone else.
    std::function<void()> onCloseRequested;

    // --- The event handlers (also called by tests with made-up events) ---
    void windowEvent(const ZT_Platform::WindowEvent& event) override;
    void mouseDown(const ZT_Platform::WindowEvent& event);
    void rightMouseDown(const ZT_Platform::WindowEvent& event);
    void mouseDragged(const ZT_Platform::WindowEvent& event);
    void mouseUp(const ZT_Platform::WindowEvent& event);
    void rightMouseUp(const ZT_Platform::WindowEvent& event);
    void mouseMoved(const ZT_Platform::WindowEvent& event);
    void scrollWheel(const ZT_Platform::WindowEvent& event);
    void keyDown(const ZT_Platform::WindowEvent& event);
    void windowDidBecomeKey();
    void windowDidResignKey();
    void mouseDownInWindowOutsideView();

    int32_t getCurrentMouseButton() const { return m_currentMouseButton; }

    // --- Drag and drop (ZT_Pulsemire_X11ViewDrag.cpp) ---
    // A control announces a drag: the clipboard emptied, the initiator kept,
    // state 1; the drag itself starts once the pointer has moved far and
    // long enough (ZT_dragStartPassed).
    ZT_DragDrop::Session* setInitiator(ZT_Clipboard::Initiator* initiator, const vec2& point);
    // Fills the clipboard from the initiator and starts the window's drag.
    bool createDragSession(const ZT_Platform::WindowEvent& event);
    ZT_SessionCoreX11& getSessionCore() { return m_sessionCore; }
    // Files of others: the drop target of the window.
    void dragEntered(const std::vector<std::string>& paths, int allowedActions) override;
    int dragMoved(double x, double y, uint32_t modifiers) override;
    void dragExited(double x, double y) override;
    bool dragDropped(double x, double y) override;
    void dragEnded() override;
    // Our own drags: what they offer, and the pointer over this view.
    std::vector<std::string> dragTypes() override;
    std::string dragData(const std::string& type) override;
    int internalDragMoved(double x, double y, uint32_t modifiers) override;
    void internalDragExited(double x, double y) override;
    bool internalDragDropped(double x, double y) override;
    void dragEnded(int action, bool onSourceWindow) override;

private:
    // The drag's point in the editor's coordinates (divided by the GUI
    // scale, rounded) and its modifiers.
    void moveSession(double x, double y, uint32_t modifiers);
    // Message 61 to every object when the info text changed.
    void tellInfoText();
    // The one end of every drag the view manager saw, ours or another
    // program's: the view manager's exit (the receiver told, the text
    // emptied), message 61, then the session reset.
    void endSession();
    ZT_Platform::DragImage dragImageFor(const ZT_Clipboard::Item& item);
    void presentRects(const std::vector<ZT_Rect>& rects);
    void paintRects(const std::vector<ZT_Rect>& rects);
    void forgetWindow();

    std::unique_ptr<ZT_Platform::Window> m_window;
    ZT_X11_ViewMan* m_viewMan = nullptr;
    bool m_ownsViewMan = false;
    ZT_View_Interface* m_viewInterface = nullptr;
    bool m_ownsViewInterface = false;
    float m_frameWidth = 0, m_frameHeight = 0;
    uint32_t m_mouseDragType = 0;
    int32_t m_currentMouseButton = 0;  // 0 none, 1 left, 2 right
    vec2 m_mouseDownLocation = {0, 0};
    uint64_t m_mouseDownTime = 0;
    // Window pixels minus screen pixels at the last press or move, so that
    // a drag outside the window keeps its coordinates.
    vec2 m_mouseLocDifference = {0, 0};
    ZT_UpdateRectCollection m_updateRects;
    int32_t m_redrawDebugCounter = 0;
    bool m_redrawDebugLogged = false;
    uint64_t m_paintedRegions = 0;
    ZT_SessionCoreX11 m_sessionCore;
    // Where promised files of our own drags are written when another
    // program asks for them (made on first use, removed with the view).
    std::string m_promiseFolder;
};
