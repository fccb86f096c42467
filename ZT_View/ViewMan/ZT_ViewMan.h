// ZT_ViewMan: the view manager of one open editor.
//
// It owns the editor's object host ("ViewHost"), the control tree built
// from the GUI script, the chains of graphics and colours, the dirty
// rectangles, the top layer, the menu model, the timer clients, the modal
// message-box queue and its share of the image loader; it routes timer
// ticks, painting and input from the platform view to the controls, and
// reaches the engine only through its ZT_View_Interface.
//
// The class is abstract: a platform subclass (the headless one in
// ZT_Headless_ViewMan.h, the X11 one in ZT_View/X11/ZT_X11_ViewMan.h) makes
// the drawing context, shows menus and text fields and owns the clipboard.
// The platform constructs the view manager, hands it the process
// description, registers the "Scripts", "Images" and "Fonts" folders, calls
// initialize, ticks timerUpdate at the frame rate, calls beforeDelete while
// its view still exists, and then destroys it.
//
// Where the operations are (ZT_ViewMan*.cpp, one file per area):
//   ZT_ViewMan.cpp             life cycle, its own messages, the instance
//                              records, the author text, the GUI scale steps
//   ZT_ViewManRegistries.cpp   registries of controls, graphics, colours and
//                              value texts, folders and files, GUI scale and
//                              gamma, the edit mode
//   ZT_ViewManSetup.cpp        GUI scripts between files and the editor:
//                              loading, injecting, writing back
//   ZT_ViewManScript.cpp       the GUI-script parser
//   ZT_ViewManSkins.cpp        alternative scripts and the choice of skin
//   ZT_ViewManPreferences.cpp  the product's preferences and the Themes scan
//   ZT_ViewManPaint.cpp        dirty rectangles, painting, the top layer
//   ZT_ViewManTimer.cpp        the frame timer, timer clients, image loader
//   ZT_ViewManInput.cpp        mouse and key dispatch, the focus, the GUI
//                              editor's selection
//   ZT_ViewManUndo.cpp         the undo history
//   ZT_ViewManServices.cpp     the flat menu model and text input
//   ZT_ViewManMenus.cpp        menu trees, the parameter and look entries of
//                              context menus, MIDI learn of one parameter
//   ZT_ViewManActions.cpp      the modal blocker, the engine's messages,
//                              MIDI-learn commands, the editor actions
//   ZT_ViewManDrop.cpp         the platform-independent side of the
//                              clipboard and of drag and drop; the dialog
//   ZT_ViewManArchive.cpp      soundset receivers of drags and the open panel
//
// Threads: everything here runs on the main thread, the host's GUI thread
// that made the view manager (its owner thread: debug builds check each
// entry point with ZT_AssertOwnerThread). The image loader's
// thread only decodes; finished images are swapped in by the tick
// (ZT_ImageLoader.h). Process-wide state (the live-instance count, the
// instance records, the author text, the control-type registrar) is not
// locked: every editor of the process lives on the main thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_View_IPreferenceListener.h"
#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZT_ArchiveReceiver;
class ZT_Colour;
class ZT_Context;
class ZT_Graphic;
class ZT_ImageLoaderClient;
class ZT_LayoutClient;
class ZT_ObjectHost;
class ZT_PreferencesView;
class ZT_StopWatch;
class ZT_TimerClient;
class ZT_UndoObject;
namespace ZT_Menu {
class Menu;
}
namespace ZT_Clipboard {
class Clipboard;
class Initiator;
}  // namespace ZT_Clipboard
namespace ZT_DragDrop {
class Session;
}
namespace ZT_Dialog {
// A platform dialog the view manager owns while it is up.
class Delegate {
public:
    virtual ~Delegate() = default;
};
}  // namespace ZT_Dialog
class ZT_ValueToStringObject;
class ZT_ViewControl;
class ZT_View_ControlsRegistrar;
class ZT_View_IModalMessageBox;
class ZT_View_Interface;
class ZT_View_PresetEditor;
class ZT_PresetEditor;
class ZT_Tree;
class ZT_NamedValueList;
struct ZT_OpenPanelRequest;
namespace ZT_Platform {
class FileChooser;
}
struct ZT_PreferenceDescriptor;
struct ZT_ScriptLine;
struct ZT_ViewInstanceRecord;
struct ZT_parameter;

// Makes a graphic of a type a GRAPHIC line names (a vector shape, a layer
// stack) for a view manager and its current graphic path.
using ZT_ScriptGraphicFactory = ZT_Graphic* (*)(ZT_ViewMan* viewMan, int32_t graphicPath);

// The host callback a platform view keeps for its subclass.
using ZT_ViewHostCallback = void (*)();

// One line of the editor's info display: the object described (a GUI
// object or a module record), whether it changed, its name and value. The
// name holds a parameter's whole long name (its record's field: hosts show
// up to 59 characters), the value a formatted value or a meta target's
// "<long name> -> <long name>": the info display fits them to its width,
// nothing cuts them before.
struct ZT_displayInfo {
    void* object = nullptr;
    bool flag = false;
    char name[sizeof(ZT_parameter::longName)] = {};
    char value[2 * sizeof(ZT_parameter::longName) + 8] = {};
};

// The control under the pointer and whether it wants hover calls.
struct ZT_MoverOverInfo {
    ZT_ViewControl* control = nullptr;
    vec2 lastPosition = {-1, -1};
    bool wantsHover = false;
};

class ZT_ViewMan : public ZT_Object,
                   public ZT_View_IPreferenceListener,
                   public ZT_IPreferencesStorage {
public:
    static constexpr int32_t kNumDirtyRects = 8;
    static constexpr int32_t kTopLayerCapacity = 128;
    static constexpr int32_t kNumPaths = 10;
    static constexpr int32_t kNumGuiScales = 14;
    static constexpr int32_t kNumGammaLevels = 5;
    static constexpr int32_t kNumGraphicPaths = 9;
    static constexpr int32_t kMenuCapacity = 8192;  // entry 0 is the main menu
    static constexpr int32_t kMaxSubMenus = 255;
    static constexpr int32_t kViewHostEntries = 10000;
    static constexpr int32_t kWheelTicks = 20;
    static constexpr int32_t kGuiScaleCountdown = 5;
    // Path ids (setPath / getPath).
    enum PathId : int32_t {
        kPathScripts = 3,
        kPathImages = 4,
        kPathFonts = 5,
        kPathMainScript = 6,
        kPathEditorSetup = 7,
        kPathPreferencesMenu = 8,
        kPathInject = 9,
    };

    // The GUI scales 0.7 to 2.0 and their names "70%" to "200%".
    static float guiScaleForIndex(int32_t index);
    static const char* guiScaleName(int32_t index);
    // A length in points at a GUI scale, in whole pixels (truncated). The
    // scales are not exact in binary: 720 x 1.3f is 935.99994, which must
    // give the 936 pixels a host works out from "130%".
    static int32_t scaledPixels(float points, float scale);
    // "brighter", "bright", "neutral", "dark", "darker".
    static const char* gammaLevelName(int32_t level);

    // Takes the registrar, makes the object host, asks the view interface
    // to build its connection table and counts the editor open (PCore
    // UI_op). `viewInterface` may be null (objects made for tests, tools).
    ZT_ViewMan(ZT_View_Interface* viewInterface, ZT_ViewHostCallback hostCallback,
               void* hostUserData);
    // Runs the tear-down of beforeDelete when the platform did not.
    ~ZT_ViewMan() override;
    ZT_ViewMan(const ZT_ViewMan&) = delete;
    ZT_ViewMan& operator=(const ZT_ViewMan&) = delete;

    // --- Life cycle ---
    // 0 forgets the host; 33 answers; 70 requests a parameter refresh; 76
    // types a key ('^' adds Shift, '@' Command); 128 writes 1 into the int
    // at data.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getClassName() const override { return "ViewMan"; }
    // Joins the image loader, writes the preference file when this was the
    // product's last editor, destroys the control tree, the graphics, the
    // colours and the object host. Once only.
    virtual void beforeDelete();
    virtual void reservedA() {}
    virtual ZT_ControlTypeInfo* getControlTypeList();
    virtual int32_t getControlTypeSize(ZT_ControlFactory factory);
    virtual void setProcessDescription(const ZT_ProcessDescription* description);
    const ZT_ProcessDescription& getProcessDescription() const { return m_description; }
    virtual const char* getAuthorName();
    virtual void setAuthorName(const char* author);
    virtual int32_t getNumInstances() { return s_numInstances; }
    virtual int32_t getNumProductEditors();
    // The product's record (by the description's `sub` name), made on
    // first use.
    virtual ZT_ViewInstanceRecord* getInstanceRecord();
    // Builds the whole editor. `hostRect` is the native view's frame; on
    // return its width and height are the size the view must take.
    virtual void initialize(ZT_Rect* hostRect);
    virtual void setViewOffset(const vec2& point) { m_viewOffset = point; }
    const vec2& getViewOffset() const { return m_viewOffset; }
    // The view's origin in window coordinates: the offset becomes the
    // point minus the root control's top left, and the drawing context's
    // device offset the point.
    virtual void setViewOffset(float x, float y);
    // Called by the platform view when it leaves its window: stops wire
    // painting (message 199), counts this editor out of its product's
    // record (writing the preference file after the last one) and tells
    // the view interface.
    void prepareForWindowRemoval();
    // The built-in colours, control types and value-to-text objects.
    virtual void registerBuiltIns();
    bool isDeleting() const { return m_deleting; }

    // --- Preferences (ZT_ViewManPreferences.cpp) ---
    // Reads the product's preference file ("com.%s.%s.Preferences.txt", the
    // older "UIprefs" name when that cannot be read) into the store, with
    // the process-wide loading flag set (nothing is written meanwhile).
    virtual void loadPreferences();
    // Creates every declared preference that is missing with its default,
    // attaches the option texts and registers this view manager as the
    // listener of those it wants and of the audio preferences (asking the
    // engine for each of those).
    virtual void applyPreferences();
    // ZT_IPreferencesStorage, for the file reader: listeners told, not saved.
    void setPreference(const char* group, const char* name, const char* value, int32_t key,
                       int32_t kind) override {
        setPreference(group, name, value, key, kind, 0);
    }
    const char* findPreference(const char* group, const char* name) override {
        return getPreference(group, name, 0);
    }
    // Copies at most 126 characters into the process-wide author text.
    void setAuthor(const char* author) override;
    // Sets or creates the entry and tells its listeners; with `save` the
    // product's file is written at the next frame tick.
    virtual void setPreference(const char* group, const char* name, const char* value, int32_t key,
                               int32_t kind, int32_t save);
    // The same without telling listeners.
    virtual void storePreference(const char* group, const char* name, const char* value,
                                 int32_t key, int32_t kind, int32_t save);
    // The descriptor's option texts into the entry ("ZT_ViewMan::
    // setPreferenceGUIInfo -> no such prederence found: %s %s %d" without one).
    virtual void setPreferenceGUIInfo(const char* group, const char* name, int32_t key,
                                      const ZT_PreferenceDescriptor* descriptor);
    // The value text of (group, name, key), or null.
    virtual const char* getPreference(const char* group, const char* name, int32_t key = 0);
    virtual void registerPreferenceListener(const char* group, const char* name, int32_t key,
                                            ZT_View_IPreferenceListener* listener);
    virtual void unregisterPreferenceListener(const char* group, const char* name, int32_t key,
                                              ZT_View_IPreferenceListener* listener);
    // The stored text read with "%d"; when missing, the default is stored
    // (saved) and returned.
    virtual int32_t getIntPreference(const char* group, const char* name, int32_t key,
                                     int32_t defaultValue, int32_t kind);
    virtual float getFloatPreference(const char* group, const char* name, int32_t key, int32_t kind,
                                     float defaultValue);
    // The value, stored (saved) with `defaultValue` first when missing.
    virtual const char* getOrCreatePreference(const char* group, const char* name, int32_t key,
                                              const char* defaultValue, int32_t kind);
    // The product's store; null when the process's table of stores is full.
    virtual ZT_PreferencesView* getPreferencesStore();
    // The store's change count (ZT_PreferencesView::getChangeCount; 0
    // without a store): values kept from the store are read again when it
    // moved.
    uint64_t getPreferenceChangeCount();
    // The built-in declarations ("DefaultSkin" first when more than one
    // skin is known), in table order.
    void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) override;
    virtual void unregisterViewsPreferenceListeners();
    // Registers the skins of the Themes folder (maker data, local domain)
    // and loads their images.
    virtual void scanThemeFolders();
    // Writes the product's store when a saved value changed (the frame tick
    // calls it; also callable by the platform before it goes).
    void savePreferencesIfDue();
    // Text messages addressed "ViewMan" (ZT_ViewManDrop.cpp has the
    // clipboard's).
    virtual void receiveCom(const char* subject, const char* body);

    // --- Frame timer ---
    // One tick at `now`, the platform timer call's reading of the steady
    // clock (the steps are listed in ZT_ViewManTimer.cpp).
    virtual void timerUpdate(std::chrono::steady_clock::time_point now);
    // One tick at the clock's present reading (tools, tests, a table's
    // press that wants the tick's work at once).
    void timerUpdate() { timerUpdate(std::chrono::steady_clock::now()); }
    // The time of the tick that runs, or of the last one (the view
    // manager's construction before the first): what the controls' timers
    // and the timer clients do every so often counts it (ZT_TickPeriod.h).
    std::chrono::steady_clock::time_point tickTime() const { return m_tickTime; }
    virtual void setWheelTarget(ZT_ViewControl* control);
    virtual void requestParameterRefresh() { m_parameterRefreshRequested = true; }
    virtual bool isParameterRefreshRequested() { return m_parameterRefreshRequested; }
    virtual void handlePresetNameChanged() {}
    // Rebuilds the timer chain from the root: every control outside edit
    // mode flagged 0x80000, depth first.
    virtual void updateTimerChain();
    // The chain is rebuilt at the next tick.
    virtual void timerChainChanged() { m_timerChainChanged = true; }
    // Every control flagged 0x800000, depth first.
    virtual void updateDisplayChain();
    void addTimerClient(ZT_TimerClient* client);
    // Inside the tick's client loop the removal waits for the loop's end.
    void removeTimerClient(ZT_TimerClient* client);
    virtual void scheduleModulatorActivityUpdate(bool all);
    // Queues a box; the tick shows one at a time. The queue owns it.
    virtual void showModalMessageBox(ZT_View_IModalMessageBox* box);
    // Preset steps to perform, one per tick (positive: forward).
    void addPresetSteps(int32_t steps) { m_pendingPresetSteps += steps; }
    // Set by the preset list model when its first load has finished; the
    // image loader starts only then.
    void setImagesMayLoad(bool mayLoad) { m_imagesMayLoad = mayLoad; }
    void requestImageLoad(bool redrawAfter) {
        m_imageLoadRequested = true;
        m_redrawAfterImageLoad = m_redrawAfterImageLoad || redrawAfter;
    }
    // The platform counts colour-space changes of the screen: the next tick
    // unloads every graphic and the image loader loads them again. (No
    // platform of this machine reports such a change; tests call it.)
    void colourProfileChanged();
    bool isImageLoaderRunning() const { return m_imageLoaderRunning.load(); }
    // The delay before the loader's first round for this editor (500 ms:
    // the editor comes up first).
    void setImageLoadDelayMs(int32_t ms) { m_imageLoadDelayMs = ms; }

    // --- Input dispatch (ZT_ViewManInput.cpp) ---
    // The platform view calls these with a point in view coordinates (y
    // down; converted in place: minus the view offset, times 1 / GUI
    // scale, rounded) and the modifier mask (1 Shift, 2 Control, 4 Option,
    // 8 Command). Events that arrive while input is blocked, while another
    // one is handled, inside the excluded rectangle, while an alternative
    // script is pending or drawing is stopped are dropped.
    virtual bool wantsDoubleClick(vec2* point, uint32_t modifiers);
    virtual void handleDoubleClick(vec2* point, uint32_t modifiers);
    // True when the control under the point tracks the mouse.
    virtual bool handleMouseDown(vec2* point, uint32_t modifiers);
    virtual void handleMouseDrag(vec2* point, uint32_t modifiers);
    virtual void handleMouseUp(vec2* point, uint32_t modifiers);
    virtual void handleMouseMove(vec2* point, uint32_t modifiers);
    // `step` reaches the controls truncated to an integer.
    virtual void handleMouseWheel(vec2* point, float step, uint32_t modifiers);
    // Keys: arrows 28 left, 29 right, 30 up, 31 down; Delete 8. True when
    // a control or an editor key used it.
    virtual bool handleKeyEvent(int32_t character, uint32_t modifiers);
    // While input is blocked (a text field is open): Enter confirms and
    // Escape cancels by the text-input mode.
    virtual bool handleTextInputKey(int32_t character, uint32_t modifiers);
    // keyDown of the key receiver, or false without one.
    virtual bool forwardKeyToReceiver(int32_t character, uint32_t modifiers);
    // The text-input mode the platform's text field runs in (1 and 2:
    // Enter confirms; 1, 2 and 4: Escape cancels).
    void setTextInputMode(int32_t mode) { m_textInputMode = mode; }
    int32_t getTextInputMode() const { return m_textInputMode; }
    virtual void confirmTextInput() { abortTextInput(false); }
    virtual void cancelTextInput() { abortTextInput(true); }
    virtual bool isKeyControlEnabled();
    virtual void setKeyControlEnabled(bool on);
    // Closes a held undo group, makes `control` the focus (redrawing the
    // old one's focus frame) and tells it when key control is on.
    virtual void setFocusControl(ZT_ViewControl* control);
    virtual ZT_ViewControl* getFocusControl() { return m_focusControl; }
    // The parameter of the n-th most recent press (1 to 10) on a control
    // with a bound port 0, or null.
    virtual ZT_parameter* getRecentParameter(int32_t n);
    // Selects or deselects a control of the GUI script (null: rebuilds the
    // selection from the flags).
    virtual void selectControl(ZT_ViewControl* control, bool select);
    // The named layer of the panes (message 78: 0 to the previous name,
    // 1 to this one).
    virtual void selectLayer(const char* name) { setHighlightedName(name); }
    virtual void clearMidiLearnSelection() { m_midiLearnTargetCount = 0; }
    bool isTracking() const { return m_tracking; }
    ZT_ViewControl* getHoverControl() const { return m_hover.control; }
    ZT_ViewControl* getWheelTarget() const { return m_wheelTarget; }
    virtual ZT_displayInfo* getDisplayInfo(int32_t index);
    // Flags record `index` and sends message 60 along the display chain.
    virtual void displayInfoChanged(int32_t index, bool changed);
    virtual ZT_ViewControl* getFirstSelected() { return m_editSelection; }
    virtual void setFirstSelected(ZT_ViewControl* control) { m_editSelection = control; }
    virtual bool hasMultipleSelection();
    virtual bool isLiveScaleOn() { return m_liveScale; }
    virtual void setLiveScale(bool on) { m_liveScale = on; }
    virtual bool isFirstClickOn() { return m_firstClick; }
    virtual void setFirstClick(bool on) { m_firstClick = on; }
    virtual bool shouldBroadcastEdits();
    virtual void setBroadcastEdits(bool on) { m_broadcastEdits = on; }
    // The GUI editor's "Construction History" option.
    bool isConstructionHistoryOn() const { return m_broadcastEdits; }
    // The GUI editor's cloning options: the mode (0 ports unbound, 1 to 16
    // the parameter that many further, 17 the same parameter of the next
    // module) and whether a selection is being cloned with Command held
    // (every port bound to the same parameter).
    virtual int32_t getCloningMode() { return m_cloningMode; }
    virtual void setCloningMode(int32_t mode) { m_cloningMode = mode; }
    // Where the mode is kept, for the GUI editor's field that edits it.
    int32_t* cloningModeStorage() { return &m_cloningMode; }
    virtual bool isCloningWithCommand() { return m_cloningWithCommand; }
    virtual void setCloningWithCommand(bool on) { m_cloningWithCommand = on; }
    virtual bool isEditorEnabled() { return m_description.editorEnabled != 0; }
    virtual bool isEditModeOn() { return m_editModeOn; }
    // Switches the GUI editor's content into or out of edit mode.
    virtual void setEditMode(bool on);
    virtual void setInputBlocked(bool blocked) { m_inputBlocked = blocked; }
    virtual bool isInputBlocked() { return m_inputBlocked; }
    vec2 getLastMousePosition() const { return m_lastMousePosition; }

    // --- Registries, folders, GUI scale and gamma ---
    virtual void setHighlightedName(const char* name);
    const char* getHighlightedName() const { return m_highlightedName; }
    virtual FILE* openFile(int32_t id, bool forWriting);
    virtual void setPath(int32_t id, const std::string& path);
    virtual void clearPath(int32_t id);
    // The path when set, else empty.
    virtual std::string getPath(int32_t id);
    virtual void createFolder(const std::string& base, const char* name, int32_t id);
    // The platform set-up's first step: "Scripts", "Images" and "Fonts" of
    // `dataFolder` (created when missing) become paths 3 to 5; an empty
    // folder logs "ERROR(setUpGUI): could not create pathes." and
    // registers none.
    void registerDataFolders(const std::string& dataFolder);
    virtual void setGuiScale(float scale);
    virtual float getGuiScale() { return m_guiScale; }
    // The engine's "GScale" (PCore) reached the editor (a control, the
    // host, a state): a new step (-3..10, 70 % to 200 %) is applied at the
    // next frame tick, so that the window never resizes inside the menu or
    // drag that chose it. The value the editor opened with, and echoes of
    // it, change nothing (a refresh must not undo a "DefaultUISize").
    void guiScaleParameterChanged(float value);
    // The scale the next frame tick applies (setGuiScale); the platform
    // may fold its own device scale in.
    virtual void requestGuiScale(float scale);
    virtual float getInverseGuiScale() { return m_inverseGuiScale; }
    // The drawing context; null in the base.
    virtual ZT_Context* getGraphicsContext() { return nullptr; }
    virtual void setGraphicsGamma(int32_t level);
    virtual int32_t getGraphicsGamma();
    virtual void setGraphicsFrame(float position);
    virtual int32_t nextObjectNumber() { return m_objectCounter++; }
    // Registers a control with the object host; one without a parent
    // becomes the root or joins the root's sibling chain.
    virtual void addControl(ZT_ViewControl* control, bool hasParent);
    virtual void addGraphic(ZT_Graphic* graphic);
    virtual void addColour(ZT_Colour* colour);
    virtual void registerValueToStringObject(ZT_ValueToStringObject* object);
    virtual ZT_Graphic* getGraphic(const char* name);
    virtual ZT_Graphic* findGraphic(const char* name, int32_t graphicPath);
    virtual ZT_Graphic* getGraphicsList() { return m_graphics; }
    // The graphic the GUI editor's tools copied for pasting (a plain
    // pointer into the graphics list), or null.
    ZT_Graphic* getCopiedGraphic() const { return m_copiedGraphic; }
    void setCopiedGraphic(ZT_Graphic* graphic) { m_copiedGraphic = graphic; }
    // A drawing context of its own pixels (offscreen buffers).
    virtual ZT_Context* createGraphicsContext(int32_t width, int32_t height) = 0;
    // The colour of exactly that name, or null; with no name the first.
    virtual ZT_Colour* getColour(const char* name);
    virtual ZT_ValueToStringObject* getValueToStringObject(const char* name);
    // A control of a registered type, with `bounds` or at (0, 0) with the
    // type's default size; null (logged) for an unknown type or a type
    // whose control is not built yet.
    virtual ZT_ViewControl* createControl(const char* typeName, const ZT_Rect* bounds = nullptr);
    virtual ZT_ViewControl* getRootControl() { return m_rootControl; }
    virtual ZT_ViewControl* getEditorRoot() { return m_editorRoot; }
    ZT_ViewControl* getEditRootControl() { return m_editRootControl; }
    virtual int32_t getNumGraphicPaths() { return kNumGraphicPaths; }
    virtual int32_t findGraphicPath(const char* name);
    virtual const char* getGraphicPathName(int32_t index);
    virtual int32_t getCurrentGraphicPath() { return m_currentGraphicPath; }
    // Submenus "Shapes" to "Stacks" under submenu `subMenu` (numbered
    // subMenu + 1 to + 8) and one item per built-in graphic of the list in
    // the submenu of its graphic path, command `command`.
    virtual void addGraphicsMenu(int32_t subMenu, int32_t command);
    // The platform loads the images of a folder as graphics.
    virtual void loadImageFolder(const std::string& folder, int32_t flag) {}
    // One default control per parameter of a module in `container`.
    virtual void createDefaultControlsForModule(ZT_ViewControl* container, int32_t module);
    virtual bool showPreferencesPane();
    // First object of exactly that name, depth first from `start`.
    static ZT_Tree* findViewNode(ZT_Tree* start, const char* name);
    // The product's named value list of that name, or null.
    const ZT_NamedValueList* getNamedValueList(const char* listName);
    void addLayoutClient(ZT_LayoutClient* client);
    void removeLayoutClient(ZT_LayoutClient* client);
    const std::vector<ZT_LayoutClient*>& getLayoutClients() const { return m_layoutClients; }
    ZT_ObjectHost* getViewHost() const { return m_viewHost; }

    // --- Dirty rectangles, painting, top layer ---
    virtual bool isCoveredByTopLayer(const ZT_Rect* rect);
    // Adds a dirty rectangle (null: the root's bounds), merged by area.
    virtual void redrawRect(const ZT_Rect* rect = nullptr);
    // Null: paints and empties every dirty rectangle (the timer). Else
    // paints that rectangle now and leaves the dirty rectangles alone.
    virtual void paint(const ZT_Rect* rect = nullptr);
    virtual void redrawAll();
    virtual void setRedrawLimitRect(const ZT_Rect* rect);
    // Neither painted nor taking input while its width is positive.
    virtual void setInputExcludedRect(const ZT_Rect* rect);
    // Inserts by top-layer level (insert flag), then tells the control.
    virtual void addTopLayerControl(ZT_ViewControl* control, bool insert, bool notify);
    virtual bool removeTopLayerControl(ZT_ViewControl* control);
    virtual int32_t findTopLayerControl(ZT_ViewControl* control);
    virtual void suspendTopLayer(bool suspend);
    // Dirty rectangle i (tests, diagnostics); empty slots have area < 1.
    const ZT_Rect& getDirtyRect(int32_t i) const;
    int32_t countDirtyRects() const;
    ZT_ViewControl* getTopLayerControl(int32_t i) const;

    // --- Menus and text input ---
    virtual void beginMenu(ZT_ViewControl* target, const vec2* position, int32_t value);
    virtual bool isMenuOpen() { return m_menuOpen; }
    // Index of the new entry (1 to 8191), 0 for a dropped separator.
    virtual int32_t addMenuItem(int32_t menu, int32_t id, const char* text, ZT_Graphic* icon,
                                uint32_t flags, void* data);
    // Number of the new submenu (1 to 255).
    virtual int32_t addSubMenu(int32_t menu, const char* text, ZT_Graphic* icon, bool copyText);
    // The platform shows the model and reports the choice; 0 here.
    virtual int32_t showPopupMenu(int32_t reserved, int32_t indexUnderMouse);
    virtual bool dispatchMenuItem(ZT_ViewControl* control, const vec2* position, int32_t value,
                                  int32_t index, ZT_MenuItem* item);
    virtual void endMenu();
    // True while a menu shown by showPopupMenu waits for its answer (a
    // platform whose menus are served by the host's loop); never in the
    // base, whose menus are answered inside showPopupMenu.
    virtual bool isMenuAnswerPending() const { return false; }
    // A press that tracks nothing but opened such a menu ends with the
    // menu's answer: its undo step stays open for the choice, and its
    // gestures with it (finishPressAwaitingMenu ends them).
    void setPressAwaitingMenu(ZT_ViewControl* control) { m_pressAwaitingMenu = control; }
    // The menu was answered (its choice dispatched) or ended: the press
    // that waited for it ends now.
    void finishPressAwaitingMenu();
    int32_t getMenuItemCount() const { return m_menuItemCount; }
    ZT_MenuItem* getMenuItem(int32_t index);
    ZT_ViewControl* getMenuControl() const { return m_menuControl; }
    vec2 getMenuPosition() const { return m_menuPosition; }
    // --- Menu trees and parameter entries (ZT_ViewManMenus.cpp) ---
    // Builds the tree into the open model (menu id 32), keeps it while the
    // platform shows the menu (the caller's root is left empty) and
    // returns showPopupMenu's result.
    virtual int32_t runMenu(ZT_Menu::Menu& root, int32_t indexUnderMouse);
    // beginMenu without a target at `position`, then runMenu.
    virtual int32_t popupMenu(const vec2* position, int32_t indexUnderMouse, ZT_Menu::Menu& root);
    // Not built: it only logs.
    virtual void sortMenus();
    // The tree of the menu being shown, or null.
    ZT_Menu::Menu* getMenuTree() const { return m_menu; }
    // A control's parameter entries: "Lock"/"Locked", the MIDI learn
    // entries (unless a "MidiLearnPane" exists) and "MouseWheel is
    // rastered"; null records are skipped.
    static void addParameterMenuSection(int32_t menu, ZT_ViewMan* viewMan,
                                        ZT_parameter* const* parameters, int32_t count);
    // The editor's look in a menu being built (the commands of
    // ZT_LookCommand are the usual ones), each entry's id
    // ZT_MenuItem::makeId (command, argument):
    // the fourteen GUI scales "70% - W x H" (`scaleCommand`, argument
    // entry + 1; the current one checked; those reaching `safe`, when not
    // zero, disabled); then "Text Antialiasing" (`antialiasingCommand`)
    // and the submenu "Gamma" (`gammaCommand`, argument the level).
    void addGuiScaleMenuItems(int32_t menu, int32_t scaleCommand, vec2 safe);
    void addLookMenuItems(int32_t menu, int32_t antialiasingCommand, int32_t gammaCommand);
    // The preference AllViews:"Text Antialiasing" from "YES" to "NO" and
    // back (created when missing), then a redraw.
    void toggleTextAntialiasing();
    // MIDI learn of one parameter: {index, 1} into "PCore" "MidiC" and the
    // parameter the only learn target; unlearn writes {index, 0} and
    // empties the targets.
    virtual void setMidiLearnTarget(int32_t parameterIndex);
    virtual void unlearnMidiTarget(int32_t parameterIndex);
    virtual void openTextEditor() {}
    // The preset save box for a list ("Presets" without a name) with a
    // suggested name and the list's name limit; the platform's view manager
    // shows it. Here it is only logged.
    virtual void openPresetSaveDialog(const char* listName, const char* suggestedName,
                                      int32_t bufferSize);
    virtual void openTextInput(ZT_ViewControl* client, int32_t size, char* buffer, void* data,
                               bool multiLine);
    virtual void openInlineTextInput(ZT_ViewControl* client, int32_t size, char* buffer,
                                     void* data);
    // Tells the client (message 67, argument = cancelled) and forgets it.
    virtual void abortTextInput(bool cancelled);
    // The open inline field's text changed as it is typed: its client hears
    // it (message 69, data = the text); its buffer is written only when the
    // edit is accepted.
    void textInputEdited(const std::string& text);
    ZT_ViewControl* getTextInputClient() const { return m_textInputClient; }
    char* getTextInputBuffer() const { return m_textInputBuffer; }
    int32_t getTextInputSize() const { return m_textInputSize; }

    // --- GUI scripts: the parser (ZT_ViewManScript.cpp) ---
    // Parses `length` characters of `text` into objects of this view
    // manager, line by line; `editable` makes them part of the editable
    // script. Bad lines are skipped (a few logged).
    virtual void parseScript(const char* text, int32_t length, bool editable);
    // A line beginning with ".": message 189 to every object of the host.
    virtual void broadcastScriptCommand(ZT_ScriptLine* line, int32_t tokenCount);
    // The graphic types of GRAPHIC lines (the vector shapes, "stack",
    // "blur", "hsv") have built-in factories; this replaces one
    // (process-wide; null: a GRAPHIC line of that type makes nothing).
    // False for a type that is not one of these.
    static bool provideScriptGraphicFactory(const char* type, ZT_ScriptGraphicFactory factory);
    static ZT_ScriptGraphicFactory findScriptGraphicFactory(const char* type);

    // --- GUI scripts: files (ZT_ViewManSetup.cpp) ---
    virtual int32_t reservedB() { return 0; }
    // The GUI editor's grid snap of `point` (the correction in `offset`).
    virtual bool getGridSnap(const vec2& point, vec2* offset);
    // Loads a script file. editable -1 with an empty path takes the main
    // script (path 6) and edits it. With `parentName` every "*placeholder*"
    // of the text becomes that name first (nothing is parsed without one).
    virtual void loadSetup(const std::string& path, int32_t editable, const char* parentName);
    // The inject file (path 9) under `parentName`.
    virtual void injectSetup(int32_t editable, const char* parentName);
    // Script text (modal message boxes), placeholder replaced as above.
    virtual void parseScriptText(const char* text, int32_t ignored, int32_t editable,
                                 const char* parentName);
    // Replaces the GUI editor's root view (and with it the loaded script)
    // under "editRootControl".
    virtual void createEditorRoot();
    // Writes the editable script back to the main script file.
    virtual void saveSetup();
    // Writes the children of `control` as a script of their own next to the
    // main script ("<script stem><control name>.txt"), with the parent
    // "*placeholder*".
    virtual void saveControlScript(ZT_ViewControl* control);
    // V_PROPERTY lines: "ObjectInstance", "Author", "Preference".
    virtual void setViewProperty(const char* name, int32_t id, const char* value);
    virtual const char* getCurrentScriptPath() { return m_currentScriptPath.c_str(); }
    const std::string& getSetupScriptPath() const { return m_setupScriptPath; }

    // --- Skins, themes and alternative scripts (ZT_ViewManSkins.cpp) ---
    struct AlternativeScript {
        std::string path;  // relative to "Scripts" (theme 0) or complete
        std::string name;
        int32_t themeNumber = 0;
        bool hasEditorScript = false;
    };
    // The pane "MsgPane" with the message (or "unspecified error"), and
    // the places of setMissingDataPlaces when there are any.
    virtual void showInstallationErrorPane(const char* message, int32_t centre);
    // The folders where the product's data folder was looked for and not
    // found; the installation pane lists them (the first six).
    void setMissingDataPlaces(std::vector<std::string> places) {
        m_missingDataPlaces = std::move(places);
    }
    virtual void loadSetupByName(const char* name);
    // The skin to load: its path into `path`, its theme number returned.
    virtual int32_t loadDefaultSkin(std::string& path);
    // Nothing when an entry has the same path.
    virtual void addAlternativeScript(const std::string& path, const char* name,
                                      int32_t themeNumber, bool hasEditorScript);
    virtual AlternativeScript* getAlternativeScript(int32_t index);
    virtual AlternativeScript* findAlternativeScript(const char* name);
    int32_t getNumAlternativeScripts() const {
        return static_cast<int32_t>(m_alternativeScripts.size());
    }
    // The skin is switched at the next tick; controls stop listening to
    // preferences now.
    virtual void requestAlternativeScript(int32_t index);
    virtual void loadAlternativeScript(int32_t index);
    virtual void makeDefaultTheme();
    // The text after the last "/" or backslash (the text itself without).
    static const char* getFileNamePart(const char* path);
    // A theme's image folder: nothing here, the platform builds graphics.
    virtual void loadMultiFrameGraphics(const std::string& folder, int32_t pathId) {}

    // --- Undo (ZT_ViewManUndo.cpp) ---
    // The object joins the open group (or opens one); the view manager
    // owns it from then on.
    virtual void addUndoObject(ZT_UndoObject* object);
    // Ends the open group: kept (cutting the redo tail, trimming the
    // history to 10 groups) when a member reports a change, else dropped.
    virtual void closeUndoGroup();
    // closeUndoGroup for a press that ended without a drag (a click, a
    // menu): a group without a change is dropped without the log line,
    // which stays for a gesture that tried a change and ended where it
    // began.
    void closePressUndoGroup();
    virtual void undo();
    virtual void redo();
    virtual void flushUndoHistory();
    // The graphics "UndoHighlight" and "RedoHighlight" on the controls
    // "UndoButton" and "RedoButton" while a step is available.
    virtual void updateUndoButtons();
    // A wheel handler keeps its group open across steps.
    void holdUndoForWheel() { m_undoHeldByWheel = true; }
    // A control holds the open group for the steps of one wheel edit.
    bool isUndoHeldByWheel() const { return m_undoHeldByWheel; }
    bool canUndo() const;
    bool canRedo() const;
    int32_t countUndoGroups() const;
    ZT_UndoObject* getUndoHistory() const { return m_undoHistory; }
    ZT_UndoObject* getOpenUndoGroup() const { return m_openUndoGroup; }

    // --- MIDI learn ---
    // Index among the local MIDI-learn targets, or -1.
    virtual int32_t isMidiLearnTarget(int32_t parameterIndex);
    // The commands through "PCore" "MidiC" ({index, command}: 0 unlearn,
    // 1 learn alone, 3 add, 4 clear all); each does nothing without that
    // parameter. The local targets follow (at most 8).
    virtual void resetMidiLearnSelection();
    virtual void clearMidiLearnTarget();
    virtual void addMidiLearnTarget(int32_t parameterIndex);
    virtual void clearAllMidiAssigns();
    // The local targets only; the engine is not told.
    virtual void setOnlyMidiLearnTarget(int32_t parameterIndex);
    // The product's MIDI-assign file into the map the product's editors
    // share (made in the preference store on first use).
    virtual void loadMidiAssignFile();

    // --- Modal boxes, engine messages and editor actions
    //     (ZT_ViewManActions.cpp; the boxes: ZT_View_BaseModalMessageBox.h) ---
    // The blocker pane of the modal boxes: found under the root, or made
    // over the root's first child ("trans black", top-layer level 40,
    // hidden, not saved); null without a first child.
    virtual ZT_ViewControl* createModalBlockerPane();
    ZT_View_IModalMessageBox* getCurrentModalBox() const { return m_currentModalBox; }
    size_t countQueuedModalBoxes() const { return m_modalBoxes.size(); }
    // The engine's messages to "ViewMan" besides the clipboard's: audio
    // preference reports, the base-latency reset, a missing wavetable and
    // warnings (boxes queued); true when the subject was one of them.
    virtual bool receiveEngineMessage(const char* subject, const char* body);
    // ZT_View_IPreferenceListener: "DefaultSkin" switches the skin, "Graphics
    // Gamma" reloads the graphics, an audio preference goes to the engine.
    void notifyPreferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override;

    // Editor actions: four-character codes ('nepr' 0x6E657072 ...).
    struct ActionRecord {
        uint32_t code;
        char label[32];
    };
    static constexpr int32_t kNumActions = 24;
    static const ActionRecord* actionTable();
    // The 24 actions as menu entries (the record as the entry's data).
    virtual void addActionMenuItems(int32_t menu, int32_t command);
    // Runs one action; unknown codes do nothing. `argument`: a link for
    // '_lnk' and '_web', a folder for '_dir', a preset list name for
    // 'nepr' and 'pvpr'.
    virtual void performAction(uint32_t code, const char* argument);
    // Opens a link or a folder with the desktop's opener (xdg-open, an
    // argument vector, no shell); tests replace it.
    virtual bool openWithDesktop(const std::string& target);
    // The alternative-script record of the script in use, or null.
    virtual AlternativeScript* getCurrentAlternativeScript();
    // The GUI editor's transform settings that 'xfrm' and 'xarr' read
    // (clone count, offset in points, scale in percent); the GUI editor's
    // tool sets them.
    struct EditorTransform {
        int32_t cloneCount = 0;
        float offsetX = 0, offsetY = 0;
        float scaleX = 100, scaleY = 100;
    };
    EditorTransform& editorTransform() { return m_editorTransform; }
    int32_t getPendingPresetSteps() const { return m_pendingPresetSteps; }

    // --- Clipboard and view size (the platform's) ---
    virtual bool copyToClipboard(const char* text) { return false; }
    virtual std::string pasteFromClipboard() { return {}; }
    virtual vec2 getSafeViewSize() { return {0, 0}; }

    // --- Paste and drop (ZT_ViewManDrop.cpp) ---
    // The engine's clipboard messages: "REQUEST_STRING_FROM_CLIPBOARD"
    // sends "STRING_FROM_CLIPBOARD_PASTED" with the clipboard text (at most
    // 959 bytes, cut before a character that would not fit whole) to the
    // addressee the body names; "COPY_STRING_TO_CLIPBOARD" puts the body on
    // the clipboard (receiveCom).
    // Dropped files as clipboard items: one item of paths per file type,
    // product and module (in the order of each group's first path), with
    // the user data "DropSource" 0, "Product" and "ShortModuleType"; files
    // of no known type are left out.
    virtual void addFilesToClipboard(const std::vector<std::string>& paths,
                                     ZT_Clipboard::Clipboard& clipboard);
    // The platform's: a control announces a drag of its own; the session the
    // view keeps for it (none here).
    virtual ZT_DragDrop::Session* startDragSession(ZT_Clipboard::Initiator* initiator,
                                                   const vec2& point) {
        return nullptr;
    }
    // The platform's: a drag from outside entered the view.
    virtual void receiveDragSession(ZT_DragDrop::Session* session) {}
    // The pointer moved during a drag: the receiver under the session's
    // point is told (prepareDrop when it is new, dragExited for the one it
    // left) and asked for its info; the operation a drop would do (0 none).
    virtual int32_t dragUpdated(ZT_DragDrop::Session& session);
    // The receiver under the point takes the drop; false without one.
    virtual bool performDrop(ZT_DragDrop::Session& session);
    // The drag left the editor or ended: the receiver is told, the info
    // emptied, the affected items counted.
    virtual ZT_DragDrop::Session& dragExited(ZT_DragDrop::Session& session);
    ZT_ViewControl* getDropControl() const { return m_dropControl; }

    // --- Soundset drops (ZT_ViewManArchive.cpp; the receiver:
    //     ZT_ArchiveReceiver.h) ---
    // Called on every drag session from outside that enters the editor:
    // makes a new archive receiver (registered as a timer client) when the
    // items include soundset packages, or when the first item of files and
    // folders lists no path or only folders holding "config.json"; else
    // none. It replaces the current receiver and is prepared with the
    // session; while it exists the drag's feedback and drop go to it rather
    // than to the control under the pointer. A replaced receiver whose job
    // still runs is kept (and ticked) until its job has ended.
    void createArchiveReceiver(ZT_DragDrop::Session& session);
    // The current receiver (owned), or null.
    ZT_ArchiveReceiver* archiveReceiver() const { return m_archiveReceiver.get(); }
    // Makes `receiver` the current one (the open panel's install); the
    // previous one goes as a new drag's would.
    void setArchiveReceiver(std::unique_ptr<ZT_ArchiveReceiver> receiver);
    // True while a receiver of this editor runs a job; otherwise false only
    // when the view interface's "Presets" list has a database in state 6
    // (ready).
    bool isArchiveDropBlocked();
    // A receiver of this editor (current or kept) runs a job.
    bool isArchiveJobRunning() const;
    // Called by a receiver's tick when its job has ended: it leaves the
    // editor (current or kept) and is deleted once the tick is over.
    void archiveJobEnded(ZT_ArchiveReceiver* receiver);
    // The platform's open panel. It never waits: `done` is called later,
    // from a timer tick on the main thread, with the chosen path, or none
    // when the panel was cancelled or failed. Here the desktop's file
    // chooser (zenity, kept above the editor's top-level window); while one
    // is open a second request brings nothing new up (logged, `done` is
    // dropped); without zenity an alert says it is needed and `done` is
    // dropped. Closing the editor closes an open chooser without an answer.
    using OpenPanelDone = std::function<void(std::optional<std::string> chosen)>;
    virtual void runOpenPanel(const ZT_OpenPanelRequest& request, OpenPanelDone done);
    // The top-level window the open panel is kept above (an X11 window id);
    // 0: none (a headless editor).
    virtual uint64_t openPanelParentWindow() const { return 0; }
    bool isOpenPanelOpen() const;
    // Takes the dialog over, destroying the one held before.
    virtual void setDialog(ZT_Dialog::Delegate* dialog);
    virtual void closeDialog();

    // --- For the control base ---
    // Called by a control's destructor: drops every reference the view
    // manager holds to it (focus, navigation anchor, wheel target, key
    // receiver, hover, top layer, selection head, menu and text-input
    // client, chains).
    void forgetControl(ZT_ViewControl* control);
    // Called by a control's destructor in any state: the script parser's
    // hints (process-wide, the last control and container a line named)
    // drop the control.
    static void forgetScriptHints(const ZT_ViewControl* control);
    ZT_View_Interface* getViewInterface() const { return m_viewInterface; }
    // The thread the editor belongs to: the one that made it.
    const ZT_OwnerThread& ownerThread() const { return m_ownerThread; }
    // This editor as the preset layer sees it (the preset lists the door
    // keeps were made for it); made on first use, it lives as long as the
    // view manager.
    ZT_PresetEditor* getPresetEditor();
    ZT_View_ControlsRegistrar* getRegistrar() const { return m_registrar; }

protected:
    // Input steps (ZT_ViewManInput.cpp).
    void convertPoint(vec2* point) const;
    bool inExcludedRect(const vec2& point) const;
    ZT_ViewControl* controlAt(const vec2& point);
    bool editorKey(int32_t character, uint32_t modifiers, bool* result);
    bool navigate(int32_t character);
    void togglePane(const char* name, const char* missing, bool tellEditorRoot);
    void rebuildSelection(bool clearOthers);
    // The undo walks over one group (ZT_ViewManUndo.cpp).
    ZT_UndoObject* lastAppliedGroup() const;
    ZT_UndoObject* firstUndoneGroup() const;
    void stepUndoHistory(bool undo);
    // The timer chain's run (step 16 of a tick): the whole chain when the
    // engine's change count or the view changed since its last run, else
    // only the controls whose timers do not follow the engine alone.
    void runTimerChain();
    // The every-tick chain from the timer chain, in its order.
    void linkEveryTickChain();
    // Step 20 of a tick and the swap-in of decoded images.
    void startImageLoader();
    void deliverLoadedImages();
    bool collectImageLoadRound(bool first);
    void finishImageLoad();
    void stopImageLoader();
    // Painting of one rectangle, with or without the excluded rectangle.
    void paintRect(ZT_Context* context, ZT_Rect rect, bool explicitRect);
    void paintSnapped(ZT_Context* context, const ZT_Rect& rect);
    void paintAroundExcluded(ZT_Context* context, const ZT_Rect& rect, bool explicitRect);
    bool coveredByTopLayer(const ZT_Rect& rect);
    void addDirtyRect(ZT_Rect rect, int32_t depth);
    // The step of initialize that clears every control's edit flag.
    void clearEditFlags(ZT_ViewControl* start);
    // One step of the frame timer's preset steps: the next or previous
    // preset of the "Presets" list is loaded (nothing without that list).
    void stepPreset(bool forward);
    // The path of a script file in the Scripts folder (when unset).
    void registerScriptPath(int32_t id, const char* fileName);
    // The parser's steps (ZT_ViewManScript.cpp).
    void resetScriptHints();
    void parseScriptLine(ZT_ScriptLine& line, bool editable);
    void parseControlLine(ZT_ScriptLine& line, bool editable);
    void parseColourLine(ZT_ScriptLine& line, bool editable, bool element);
    void parseGraphicLine(ZT_ScriptLine& line, bool editable);
    ZT_Graphic* createScriptGraphic(const char* type, const char* name, int32_t pathId);
    // The default skin's name for the "DefaultSkin" preference.
    std::string defaultSkinName();
    // `name` joined to the Scripts folder, or empty (logged) when the name
    // would leave it: a "/", "." or "..", or nothing at all.
    std::string scriptPathInScriptsFolder(const char* name);
    enum class ChainLink { Timer, EveryTick, Display };
    ZT_ViewControl* unlinkFromChain(ZT_ViewControl* head, ZT_ViewControl* control, ChainLink chain);
    void tearDown();
    // Takes the next entry of the menu model (or reuses the last one, logged).
    int32_t nextMenuEntry();
    // Steps of initialize: the GUI scale from PCore:GScale or the
    // DefaultUISize preference, and the fit of the view to the script.
    void applyInitialGuiScale();
    void fitToScript(ZT_Rect* hostRect);
    // Moves the script's top-level controls so that their extent starts at
    // (x, y), gives the three roots its size and empties the dirty
    // rectangles; false without controls.
    bool fitRootsToScript(float x, float y, ZT_Rect* extent);
    void releaseInstanceRecord();
    double millisecondsSinceStart() const;

    // --- Fields ---
    bool m_deleting = false;
    bool m_tornDown = false;
    bool m_holdsInstanceRecord = false;
    // The product's record once found: the records outlive every live view
    // manager, so it stays valid until beforeDelete (which forgets it).
    ZT_ViewInstanceRecord* m_instanceRecord = nullptr;
    bool m_inputBlocked = false;
    bool m_undoHeldByKeys = false;
    bool m_undoHeldByWheel = false;
    bool m_closingPressUndoGroup = false;  // closePressUndoGroup is closing the group
    ZT_UndoObject* m_undoHistory = nullptr;
    ZT_UndoObject* m_openUndoGroup = nullptr;
    ZT_parameter* m_recentParameters[10] = {};
    int32_t m_recentParameterCount = 0;
    bool m_selectionPainting = false;
    bool m_selectionPaintValue = false;
    bool m_inMouseDrag = false;
    std::vector<ZT_LayoutClient*> m_layoutClients;
    ZT_View_Interface* m_viewInterface = nullptr;
    ZT_OwnerThread m_ownerThread;
    ZT_ViewHostCallback m_hostCallback = nullptr;
    void* m_hostUserData = nullptr;
    ZT_Graphic* m_graphics = nullptr;
    ZT_Graphic* m_copiedGraphic = nullptr;
    ZT_Graphic* m_lastGraphic = nullptr;
    ZT_Colour* m_colours = nullptr;
    ZT_ViewControl* m_rootControl = nullptr;
    ZT_ViewControl* m_focusControl = nullptr;
    ZT_ViewControl* m_keyReceiver = nullptr;
    ZT_ViewControl* m_navigationAnchor = nullptr;
    int32_t m_navigationDirection = 0;
    ZT_ViewControl* m_timerChain = nullptr;
    ZT_ViewControl* m_wheelTarget = nullptr;
    int32_t m_wheelTicksLeft = 0;
    bool m_tracking = false;
    vec2 m_lastMousePosition = {0, 0};
    uint32_t m_lastModifiers = 0;
    ZT_Rect m_dirtyRects[kNumDirtyRects] = {};
    ZT_Rect m_redrawLimitRect = {0, 0, 0, 0};
    ZT_Rect m_inputExcludedRect = {0, 0, 0, 0};
    bool m_dirtyRectsInUse = false;
    bool m_timerChainChanged = false;
    bool m_modulatorUpdatePending = false;
    bool m_modulatorUpdateAll = false;
    int32_t m_complexUpdateParameterId = 0;
    ZT_ObjectHost* m_viewHost = nullptr;
    ZT_View_ControlsRegistrar* m_registrar = nullptr;
    bool m_menuOpen = false;
    std::unique_ptr<ZT_MenuItem[]> m_menuItems;
    vec2 m_menuPosition = {0, 0};
    ZT_ViewControl* m_menuControl = nullptr;
    ZT_ViewControl* m_pressAwaitingMenu = nullptr;  // see setPressAwaitingMenu
    int32_t m_subMenuCount = 0;
    int32_t m_menuItemCount = 0;
    // The tree runMenu shows (owned; deleted by endMenu).
    ZT_Menu::Menu* m_menu = nullptr;
    // The control a drag is over (it stays after the drag).
    ZT_ViewControl* m_dropControl = nullptr;
    // The soundset receiver of the last drag (or of the open panel), the
    // replaced ones whose jobs still run, and the ended ones deleted after
    // the tick that ended them.
    std::unique_ptr<ZT_ArchiveReceiver> m_archiveReceiver;
    std::vector<std::unique_ptr<ZT_ArchiveReceiver>> m_workingArchiveReceivers;
    std::vector<std::unique_ptr<ZT_ArchiveReceiver>> m_endedArchiveReceivers;
    void releaseArchiveReceivers();
    // The open panel's chooser while one is up (or was), and its answer's
    // receiver; polled by the frame tick.
    std::unique_ptr<ZT_Platform::FileChooser> m_openPanel;
    OpenPanelDone m_openPanelDone;
    void pollOpenPanel();
    ZT_Dialog::Delegate* m_dialog = nullptr;
    char m_highlightedName[32] = {};
    ZT_displayInfo m_displayInfo[2];
    ZT_ViewControl* m_displayChain = nullptr;
    bool m_absolutelyNoDrawing = false;
    bool m_inTimer = false;
    bool m_editorActive = false;
    bool m_editModeOn = false;
    bool m_broadcastEdits = false;
    int32_t m_cloningMode = 0;
    bool m_cloningWithCommand = false;
    bool m_liveScale = true;
    bool m_firstClick = true;
    bool m_lastMenuEntryWasSeparator = false;
    bool m_parameterRefreshRequested = false;
    int32_t m_guiScaleCountdown = kGuiScaleCountdown;
    float m_requestedGuiScale = 0.0f;  // applied when the countdown ends; 0: the current one
    int32_t m_guiScaleStep = 0;        // the last "GScale" step seen
    ZT_ViewControl* m_editSelection = nullptr;
    ZT_ViewControl* m_editorRoot = nullptr;
    ZT_ViewControl* m_editRootControl = nullptr;
    int32_t m_topLayerSuspend = 0;
    ZT_ViewControl** m_topLayerControls = nullptr;
    void** m_topLayerData = nullptr;
    std::string m_paths[kNumPaths];
    int32_t m_objectCounter = 0;
    ZT_ViewControl* m_textInputClient = nullptr;
    int32_t m_textInputSize = 0;
    void* m_textInputUserData = nullptr;
    char* m_textInputBuffer = nullptr;
    int32_t m_openTextInputCount = 0;
    int32_t m_inlineTextInput = 0;
    int32_t m_paintStartIndex = 0;
    ZT_ProcessDescription m_description = {};
    std::vector<std::string> m_missingDataPlaces;
    int32_t m_pendingAlternativeScript = -1;
    int32_t m_currentGraphicPath = 0;
    float m_guiScale = 1.0f;
    float m_inverseGuiScale = 1.0f;
    uint32_t m_uiOpenCount = 0;
    // "KeyControl" as last read, and the preference change count then:
    // every control asks while it paints.
    bool m_keyControl = false;
    uint64_t m_keyControlReadAt = ~uint64_t(0);
    vec2 m_viewOffset = {0, 0};
    std::shared_ptr<ZT_ImageLoaderClient> m_imageLoader;
    bool m_imageLoadRequested = false;
    bool m_imageLoadRequestedDefault = true;
    bool m_eventBusy = false;
    int32_t m_pendingPresetSteps = 0;
    EditorTransform m_editorTransform;
    int32_t m_midiLearnTargets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_midiLearnTargetCount = 0;
    std::deque<ZT_View_IModalMessageBox*> m_modalBoxes;
    ZT_View_IModalMessageBox* m_currentModalBox = nullptr;
    int32_t m_textInputMode = 0;
    int32_t m_colourProfileUpdates = 0;
    std::atomic<bool> m_imageLoaderRunning{false};
    bool m_redrawAfterImageLoad = false;
    bool m_firstPaintPending = true;
    int32_t m_imageLoadDelayMs = 500;
    std::unique_ptr<ZT_StopWatch> m_stopWatch;
    std::unique_ptr<ZT_View_PresetEditor> m_presetEditor;
    std::string m_setupScriptPath;
    std::string m_currentScriptPath;
    std::vector<AlternativeScript> m_alternativeScripts;
    // Depth of nested script loads (INCLUDE, THEME): only the outermost
    // sets the file saveSetup writes.
    int32_t m_loadDepth = 0;
    // The scripts whose lines are being read, outermost first (their
    // canonical paths): an INCLUDE or THEME of one of them is a circle.
    std::vector<std::string> m_scriptsBeingRead;
    // Scripts read since the outermost load began.
    int32_t m_scriptsReadInLoad = 0;
    // Every script file this editor has read (canonical paths): a pane's
    // own script never replaces one of them.
    std::vector<std::string> m_scriptsLoaded;
    std::vector<ZT_TimerClient*> m_timerClients;
    std::vector<ZT_TimerClient*> m_timerClientRemovals;
    bool m_inTimerClients = false;
    std::chrono::steady_clock::time_point m_tickTime = std::chrono::steady_clock::now();
    ZT_MoverOverInfo m_hover;
    bool m_imagesMayLoad = false;
    uint64_t m_mouseDownCount = 0;
    // The run of the timer chain: the next control to call (a control
    // deleted during the run moves it on), and whether a run is going on.
    ZT_ViewControl* m_timerChainCursor = nullptr;
    bool m_runningTimerChain = false;
    // The chain's members whose timers run at every tick (those that do
    // not only follow the engine), and which of the two chains the run
    // walks.
    ZT_ViewControl* m_everyTickChain = nullptr;
    bool m_runningEveryTickChain = false;
    // Redraws asked for and chain rebuilds so far, and what the engine's
    // change count and this were when the whole chain last ran.
    uint64_t m_viewChanges = 0;
    uint64_t m_chainEngineCount = ~uint64_t{0};
    uint64_t m_complexUpdateEngineCount = ~uint64_t{0};
    uint64_t m_chainViewChanges = ~uint64_t{0};

    // Process-wide.
    static int32_t s_numInstances;
    static bool s_constructing;
    static bool s_destructing;
    static char s_authorName[128];
};
