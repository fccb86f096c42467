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
// is readable, and call runDueTimers() from a timer (secondsUntilNextTimer
// says when); tools and tests do the same with poll (runFor). The frame
// timer starts 0.3 s after setUpGUI and then fires at the editor frame
// rate. Only a menu, an alert and a clipboard request wait inside a call,
// each on the window's connection alone; while they do, the frame timer
// does not fire (the stand-in for the default run-loop mode).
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
class ZT_X11_TextInput;
struct ZT_TextInputItem;

class ZT_X11_ViewMan : public ZT_ViewMan {
public:
    // The base constructor with the first three (the front ends pass a null
    // callback and their editor object), then the view context. `view` may
    // be null (offscreen: the screenshot tool, tests).
    ZT_X11_ViewMan(ZT_View_Interface* viewInterface, ZT_ViewHostCallback hostCallback,
                   void* owner, ZT_Pulsemire_X11View* view);
    ~ZT_X11_ViewMan() override;

    // The set-up the front end calls once: "Scripts", "Images" and "Fonts"
    // of the product's data folder (its process description names it),
    // initialize with (rect.x, rect.y, 2048, 1024), the rectangle back to
    // the caller, the view's frame, and the frame timer. The second form
    // takes the data folder itself (tools, tests); empty: no folders.
    void setUpGUI(const ZT_ProcessDescription* product, ZT_Rect* rect);
    void setUpGUI(const std::string& dataFolder, ZT_Rect* rect);
    ZT_Pulsemire_X11View* getView() const { return m_view; }

    // --- The fd-and-timer interface ---
    // The window's connection (-1 without a window).
    int getFileDescriptor() const;
    // Seconds until the frame timer is due (0: now), -1 before setUpGUI.
    double secondsUntilNextTimer() const;
    // Handles the window's queued events.
    void processEvents();
    // Fires the frame timer when it is due (one tick however late).
    void runDueTimers();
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
    // 0 ECO or 1 SMOOTH ("Cocoa View Updates" of "AllViews", read once
    // in 600 calls).
    virtual int32_t getViewUpdateStrategy();
    // "Editor Frame Rate" of "AllViews": 30 when missing, 20 when it does
    // not parse, clamped to 12..120.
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
    void timerUpdate() override;
    bool handleMouseDown(vec2* point, uint32_t modifiers) override;
    void handleMouseMove(vec2* point, uint32_t modifiers) override;
    void handlePresetNameChanged() override;
    void loadImageFolder(const std::string& folder, int32_t flag) override;
    void loadMultiFrameGraphics(const std::string& folder, int32_t pathId) override;

    // --- Menus (ZT_X11_PopupMenu.cpp) ---
    // Shows the open model as pop-up windows (a loop of its own until it
    // is answered), dispatches the choice (0 for none) and ends the model.
    // Without a window nothing is shown and nothing is chosen.
    int32_t showPopupMenu(int32_t reserved, int32_t indexUnderMouse) override;
    // Tests and tools: called when a menu is on the screen and holds the
    // pointer and the keyboard, before it waits for its answer.
    std::function<void()> onMenuShown;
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
    // The preset save box for a module list (or "Presets" without a name).
    virtual void openPresetSaveDialog(const char* listName, const char* suggestedName,
                                      int32_t bufferSize);
    void abortTextInput(bool cancelled) override;
    virtual void readTextInput();
    virtual void readTextInputIfOpen();
    void confirmTextInput() override { readTextInputIfOpen(); }
    void cancelTextInput() override;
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
    int32_t m_menuDepth = 0;
    float m_contentScale = 1.0f;

    // Process-wide: live view managers, the update strategy and its
    // re-read countdown.
    static int32_t s_liveCount;
    static int32_t s_strategy;
    static int32_t s_strategyCountdown;
};
