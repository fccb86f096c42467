// ZT_X11_ViewMan: the view manager of one editor in an X11 window, the
// platform subclass of ZT_ViewMan that the front ends make with their
// native view (ZT_Pulsemire_X11View). It owns the window's drawing context
// (a ZT_Cairo_Context of the view kind: the backing store), turns the
// base's repaint requests into invalidations of the view and paints the
// regions the view asks for, shows the editor's pop-up menus, text fields
// and panels and alerts in our own toolkit, and keeps the clipboard
// through the window.
//
// It never runs an event loop of its own: whoever owns the GUI thread
// serves it through the fd-and-timer interface below. The hosts watch
// getFileDescriptor() in their run loops and call processEvents() when it
// is readable, and call processQueuedEvents(), runDueTimers() and
// flushAndProcessQueued() from a timer (secondsUntilNextTimer says when);
// tools and tests do the same with poll (runFor). A host that watches no
// descriptor (VST 2.4's effEditIdle) calls processEvents() from its idle
// call instead. The frame
// timer starts 0.3 s after setUpGUI and then fires at the editor frame
// rate. A pop-up menu is windows of the same connection, served by the
// same processEvents: showPopupMenu opens it and returns, and its answer
// is dispatched once the events that gave it have been handled. While a
// menu is open the frame timer does not fire (the stand-in for the default
// run-loop mode); a window that goes away or is hidden ends the menu at
// once with no choice. Only an alert and a clipboard request wait inside a
// call, each on the window's connection alone.
//
// Idle costs nothing: the frame timer does no work at all while the
// window is not viewable (a host hid or iconified it), paints nothing
// while nothing is dirty or the window is wholly covered, and the
// preferences it follows (frame rate, update strategy, text antialiasing)
// are read again only when the preference store changed.
//
// Where the operations are: life cycle, painting and the timer in
// ZT_X11_ViewMan.cpp; menus in ZT_X11_PopupMenu.cpp; text fields and
// panels in ZT_X11_TextInput.cpp; alerts in ZT_X11_Alert.cpp; clipboard and
// drag sessions in ZT_X11_ViewManDrag.cpp.
//
// Thread contract: main thread, like every view manager.
#pragma once

#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZT_Cairo_Context;
class ZT_Pulsemire_X11View;
class ZT_X11_PopupMenu;
class ZT_X11_TextInput;
struct ZT_TextInputItem;

class ZT_X11_ViewMan : public ZT_ViewMan {
public:
    // The base constructor with the first three (the front ends pass a null
    // callback and their editor object), then the view context. `view` may
    // be null (offscreen: the screenshot tool, tests).
    ZT_X11_ViewMan(ZT_View_Interface* viewInterface, ZT_ViewHostCallback hostCallback, void* owner,
                   ZT_Pulsemire_X11View* view);
    ~ZT_X11_ViewMan() override;

    // The set-up the front end calls once: "Scripts", "Images" and "Fonts"
    // of the product's data folder (its process description names it),
    // initialize with (rect.x, rect.y, 2048, 1024), the rectangle back to
    // the caller, the view's frame, and the frame timer. The second form
    // takes the data folder itself (tools, tests); empty: no folders.
    void setUpGUI(const ZT_ProcessDescription* product, ZT_Rect* rect);
    void setUpGUI(const std::string& dataFolder, ZT_Rect* rect);
    // The view got its window after set-up (a front end builds the editor
    // offscreen to learn its size, then puts it into the host's window):
    // alerts belong to that window from now on.
    void windowAttached();
    ZT_Pulsemire_X11View* getView() const { return m_view; }

    // --- The fd-and-timer interface ---
    // The window's connection (-1 without a window).
    int getFileDescriptor() const;
    // Seconds until the frame timer is due (0: now); -1 before setUpGUI,
    // while a menu is open and while the window is not viewable (the next
    // event says when that changes).
    double secondsUntilNextTimer() const;
    // The descriptor is readable: reads and handles the window's events,
    // then the answer of a menu that they gave.
    void processEvents();
    // A timer tick's share: the events already read (by a round trip, a
    // flush) and a menu's answer, without reading the connection (an
    // idle tick makes no system call here).
    void processQueuedEvents();
    // Sends what the tick asked of the server (nothing to send: no system
    // call), then handles what came in meanwhile.
    void flushAndProcessQueued();
    // Fires the frame timer when it is due (one tick however late); nothing
    // while a menu is open or the window is not viewable. The second form
    // takes the caller's reading of the steady clock.
    void runDueTimers();
    void runDueTimers(std::chrono::steady_clock::time_point now);
    // The frame timer's interval at the frame rate as last read.
    double frameInterval();
    // Tools and tests: poll on the connection and serve events and timers
    // for `seconds`, or until `done` answers true.
    void runFor(double seconds, const std::function<bool()>& done = {});

    // --- Painting ---
    ZT_Context* getGraphicsContext() override;
    ZT_Cairo_Context* getViewContext() const { return m_context.get(); }
    ZT_Context* createGraphicsContext(int32_t width, int32_t height) override;
    // Paints nothing: invalidates (around the excluded rectangle).
    void paint(const ZT_Rect* rect) override;
    void redrawAll() override;
    // A rectangle in GUI units, scaled, widened by a unit and snapped
    // outward, to the view.
    virtual void invalidateRegion(const ZT_Rect& rect);
    // Paints a rectangle of view pixels into the backing store (the view
    // calls it while it draws).
    virtual void paintRegion(const ZT_Rect& rect);
    virtual bool drawsAsynchronously() { return true; }
    // 0 ECO or 1 SMOOTH ("Cocoa View Updates" of "AllViews", read again
    // when the preferences changed).
    virtual int32_t getViewUpdateStrategy();
    // "Editor Frame Rate" of "AllViews", read now: 30 when missing, 20 when
    // it does not parse, clamped to 12..120.
    virtual int32_t getFrameRate();
    virtual int32_t viewUpdateHook() { return 0; }
    void setGuiScale(float scale) override;
    // The requested scale times the host's content scale.
    void requestGuiScale(float scale) override;
    // The host's content scale (device pixels per pixel of the host, a
    // HiDPI screen): it multiplies the pixels per point on top of the GUI
    // scale (getGuiScale answers the product), and the door is asked for
    // the new size.
    void setContentScale(float factor);
    float getContentScale() const { return m_contentScale; }
    // Every layout client once, with the layout-in-progress flag set (the
    // view calls it before it draws).
    void runLayoutClients();
    bool isLayoutInProgress() const { return m_layoutInProgress; }

    // --- Pointer, size, activity ---
    // The pointer in GUI units (window pixels / the context's scale).
    virtual vec2 getMouseLocation();
    vec2 getSafeViewSize() override;
    // The host's top-level window holding the view's (0 without a window).
    uint64_t openPanelParentWindow() const override;
    bool isEditorActive() const { return m_editorActive; }
    void setEditorActive(bool active);

    // --- Frame timer and input ---
    using ZT_ViewMan::timerUpdate;
    void timerUpdate(std::chrono::steady_clock::time_point now) override;
    bool handleMouseDown(vec2* point, uint32_t modifiers) override;
    void handleMouseMove(vec2* point, uint32_t modifiers) override;
    void handlePresetNameChanged() override;
    void loadImageFolder(const std::string& folder, int32_t flag) override;
    void loadMultiFrameGraphics(const std::string& folder, int32_t pathId) override;

    // --- Menus (ZT_X11_PopupMenu.cpp) ---
    // Opens the model as pop-up windows and returns 0 at once; the choice
    // (0 for none) is dispatched and the model ended when the menu is
    // answered (processEvents). Without a window, or when the menu cannot
    // open, nothing is chosen now.
    int32_t showPopupMenu(int32_t reserved, int32_t indexUnderMouse) override;
    // Tests and tools: called when a menu is on the screen and holds the
    // pointer and the keyboard (showPopupMenu has opened it; its answer
    // comes later).
    std::function<void()> onMenuShown;
    // A new model, or the end of the model, ends an open menu first (its
    // windows show the model's entries): a new one with no choice.
    void beginMenu(ZT_ViewControl* target, const vec2* position, int32_t value) override;
    void endMenu() override;
    // A popup menu is on the screen (the model's isMenuOpen says a menu is
    // being built or shown).
    bool isPopupMenuShown() const { return m_popupMenu != nullptr; }
    bool isMenuAnswerPending() const override { return m_popupMenu != nullptr; }
    // Ends an open menu at once with no choice (the window goes away or is
    // hidden).
    void closePopupMenu();
    // The menu's pop-up windows now open (tests), root first.
    std::vector<uint64_t> popupMenuWindows() const;
    // Whether the open menu shows the Option alternates (Alt seen held).
    bool menuShowsAlternates() const;
    // The model's entries that menu `menu` shows, in order (with or without
    // Alt held): entries of a menu number that no earlier entry opened are
    // never shown.
    std::vector<int32_t> menuEntriesShown(int32_t menu, bool alt);

    // --- Text input (ZT_X11_TextInput.cpp) ---
    void openTextEditor() override;
    void openTextInput(ZT_ViewControl* client, int32_t size, char* buffer, void* data,
                       bool multiLine) override;
    void openInlineTextInput(ZT_ViewControl* client, int32_t size, char* buffer,
                             void* data) override;
    // The preset save box for a module list (or "Presets" without a name),
    // its name field holding the suggested name selected: typing replaces it.
    void openPresetSaveDialog(const char* listName, const char* suggestedName,
                              int32_t bufferSize) override;
    void abortTextInput(bool cancelled) override;
    virtual void readTextInput();
    virtual void readTextInputIfOpen();
    void confirmTextInput() override { readTextInputIfOpen(); }
    void cancelTextInput() override;
    // Apply in the preset save box: saves the typed name and closes the
    // box; a name that is empty, a placeholder, begins with a dot or holds a
    // character file names may not is not taken, and the box stays open
    // with the reason in place of the field's label.
    virtual void parseTextInputResult();
    virtual void buildTextInputPanel(const ZT_TextInputItem* items);
    virtual void closeTextInput();
    ZT_X11_TextInput* getTextInput() const { return m_textInput.get(); }
    // Saves the current state as a preset of a list (the preset list model
    // fills this in; here it logs and saves nothing).
    virtual bool savePresetNamed(const char* listName, const char* name);

    // --- Alerts (ZT_X11_Alert.cpp) ---
    // 2 overwrite, 1 back up and save, 0 cancel (runAlert, so a scripted
    // presenter answers in tests).
    virtual int32_t askOverwritePreset();
    // The modal dialog itself over this editor's window: the title of the
    // button pressed ("" for the close button, or for no titles).
    std::string runAlertDialog(const std::string& message, const std::string& informative,
                               const std::vector<std::string>& buttons, int style);
    // The editor whose window alerts belong to (the last one opened).
    static ZT_X11_ViewMan* alertOwner();
    // While an alert runs, every editor's frame timer waits.
    struct AlertScope {
        AlertScope();
        ~AlertScope();
    };

    // --- Clipboard and drag sessions (ZT_X11_ViewManDrag.cpp) ---
    bool copyToClipboard(const char* text) override;
    std::string pasteFromClipboard() override;
    // The view's session for a drag a control announces (null offscreen).
    ZT_DragDrop::Session* startDragSession(ZT_Clipboard::Initiator* initiator,
                                           const vec2& point) override;
    void receiveDragSession(ZT_DragDrop::Session* session) override;
    ZT_DragDrop::Session* getDragSession() const { return m_dragSession; }

protected:
    // The pieces of `rect` outside the excluded rectangle, in the Part's
    // order (above, below, left, right).
    void invalidateAroundExcluded(const ZT_Rect& rect);
    void startFrameTimer();
    // Reads the preferences the frame timer and the painting follow when
    // the store changed since the last read.
    void followPreferences();
    void readViewUpdateStrategy();
    // Dispatches a menu's choice and ends the model; the menu's windows go
    // first.
    void answerPopupMenu(int32_t chosen);
    void answerPopupMenuIfDone();
    struct PopupMenuDeleter {
        void operator()(ZT_X11_PopupMenu* menu) const;
    };
    // Joins or leaves the editors that alerts may belong to; the first
    // installs the alert presenter, the last removes it.
    void registerForAlerts(bool add);
    static std::vector<ZT_X11_ViewMan*>& windowedViewMans();
    std::unique_ptr<ZT_Cairo_Context> m_context;
    ZT_Pulsemire_X11View* m_view = nullptr;
    std::unique_ptr<ZT_X11_TextInput> m_textInput;
    bool m_firstPaintRegionLogged = false;
    bool m_layoutInProgress = false;
    // The clipboard of an editor without a window.
    std::string m_offscreenClipboard;
    // The session of the drag in progress (the view's).
    ZT_DragDrop::Session* m_dragSession = nullptr;
    bool m_timerRunning = false;
    std::chrono::steady_clock::time_point m_nextTick;
    std::unique_ptr<ZT_X11_PopupMenu, PopupMenuDeleter> m_popupMenu;
    int32_t m_timerHeld = 0;  // alerts running: the frame timer waits
    float m_contentScale = 1.0f;
    // What followPreferences read, and the store's change count then.
    uint64_t m_preferencesReadAt = ~uint64_t(0);
    int32_t m_frameRate = 30;
    bool m_textAntialiasing = true;

    // Process-wide: live view managers and the update strategy.
    static int32_t s_liveCount;
    static int32_t s_strategy;
};
