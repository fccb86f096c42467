// ZT_ViewControl: the base class of every control of the editor.
//
// A control is a GUI object in the view manager's control tree with
// absolute bounds in view coordinates (GUI points), a layer mask, parameter
// ports that bind it to engine parameters, listener ports that bind it to
// other controls' ports, named colour and graphic slots, and the state the
// built-in GUI editor needs (selection, handles, disposal). Its virtual
// operations are the whole contract between a control and the view
// manager: messages, timer, drawing, bounds, layers, ports, script lines
// and preferences. Subclasses replace getTypeName, draw, the input hooks,
// timer, the property list and setParameterValue; the tree walks (painting,
// moving, selection) are not replaced.
//
// Life cycle: a factory constructs the control (in GUI-edit mode,
// invisible, built in, active), names it "%s %d" and calls declareSlots; a
// parent adds it (addControl), which registers it with the view manager;
// the view manager switches edit mode off once the tree is built. Deleted
// in the editor, a control is only marked disposed (kept for undo). When
// it is destroyed it unbinds its ports, leaves the chains and the
// selection, tells the view manager to forget every reference to it, and
// destroys its subtree and the siblings after it (ZT_Tree).
//
// Flag word (ZT_GuiObject): 0x100C00 at construction; 0x80000 timer chain,
// 0x800000 display chain, 0x4000 / 0x8000 / 0x10000 editor marks.
// Edit flags: see the EditFlag enum.
//
// The control's menu is declared here with the least behaviour; the menus
// fill it in. Input tracking, the gestures and undo steps of the bound
// parameters and the hit tests are in ZT_ViewControlInput.cpp; script
// lines, cloning and preferences in ZT_ViewControlScript.cpp.
//
// Thread contract: main (GUI) thread, like the whole control tree.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"
#include "ZT_View/ControlBase/ZT_GuiObject.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_View_IPreferenceListener.h"
#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class View_AbstractButtonActionProvider;
class ZT_Colour;
class ZT_Context;
class ZT_Graphic;
class ZT_ViewControl;
class ZT_View_Interface;
struct ZT_MenuItem;
struct ZT_parameter;

// One entry of a value-name list (a display's values and their texts).
struct ZT_ValueString {
    int32_t value = 0;
    std::string text;
};

class ZT_ViewControl : public ZT_GuiObject, public ZT_View_IPreferenceListener {
public:
    // Flag-word bits of controls.
    enum ControlFlag : uint32_t {
        kFlagEditMarkCyan = 0x4000,
        kFlagEditMarkCyan2 = 0x8000,
        kFlagEditMarkGreen = 0x10000,
        kFlagTimer = 0x80000,
        kFlagDisplayChain = 0x800000,
    };
    // Edit flags (getEditFlags).
    enum EditFlag : uint32_t {
        kEditMoving = 0x1,
        kEditResizeLeft = 0x2,
        kEditResizeTop = 0x4,
        kEditResizeRight = 0x8,
        kEditResizeBottom = 0x10,
        kEditMode = 0x10000,
        kEditLocked = 0x20000,
        kEditNoLockItem = 0x40000,
        kEditMoveOnly = 0x80000,
        kEditSelected = 0x100000,
        kEditInsideSelected = 0x200000,
        kEditMouseInEditMode = 0x800000,
        kEditDisposed = 0x1000000,
        kEditHidden = 0x2000000,
    };
    static constexpr uint32_t kAllLayers = 0xFFFFFFFF;

    // instanceNumber from the view manager (0 without one), bounds copied,
    // all layers, edit mode on, invisible, active, named "Control %d".
    ZT_ViewControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_ViewControl() override;

    // Called once by every factory after construction: adds `flags` (and
    // 0x80000 when wantsTimer), fills each colour and graphic slot with the
    // view manager's object named "default" + the slot name (graphics only
    // for non-containers of a product with the built-in GUI editor), and
    // makes the port records and the listener links.
    void declareSlots(uint32_t flags, int32_t numPorts, const ZT_PortDescriptor* portDescriptors,
                      int32_t numListeners, const ZT_PortDescriptor* listenerDescriptors,
                      int32_t numColours, const char (*colourNames)[32], int32_t numGraphics,
                      const char (*graphicNames)[32], bool wantsTimer);

    // Only controls join a control tree: anything else is refused with a
    // log line.
    void add(ZT_Tree* child) override;
    void addSibling(ZT_Tree* node) override;

    // --- Messages (the table of the class comment in the source) ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // The registry's type name; null in the base (every class provides it).
    virtual const char* getTypeName() const { return nullptr; }

    // --- Ports ---
    // Binds port n to `parameter` through the view interface, or unbinds
    // it with null.
    virtual void connectParameterPort(int32_t n, ZT_parameter* parameter);
    virtual int32_t getNumPorts() const { return m_numPorts; }
    // Descriptor of port n; null (logged) when n is not a port.
    virtual const ZT_PortDescriptor* getPortDescriptor(int32_t n) const;
    virtual ZT_ViewControl_PortInstance* findPort(const char* name);
    virtual ZT_ViewControl_PortInstance* getPort(int32_t n);
    // The parent's childChanged with this control.
    virtual void notifyParent();
    virtual void changePortListenerCount(int32_t port, bool add);
    // The view interface's current value of port n's parameter, or null.
    virtual void* getParameterValue(int32_t n);
    // A value arrived for port n: cache it (through the curve), tell the
    // listening controls (message 53), redraw.
    virtual void setParameterValue(int32_t n, void* value);
    // A user edit of port n.
    virtual void changeParameterValue(int32_t n, void* value);
    // Port n's value to the engine through the view interface.
    virtual void sendParameterValue(int32_t n, void* value);
    // Port n's parameter and value in the view manager's info record 0
    // (the module, the long name, the formatter's text), announced.
    virtual void updateValueText(int32_t n, void* value);
    // The skew curve of port n's parameter; direction 1 inverts direction 0.
    virtual float mapValueCurve(int32_t n, int32_t direction, float x);
    virtual float getValue(int32_t n);
    virtual float getMinValue(int32_t n);
    virtual float getMaxValue(int32_t n);
    virtual ZT_parameter* getParamInfo(int32_t n);
    virtual int32_t getNumListeners() const { return m_numListeners; }
    virtual const ZT_PortDescriptor* getListenerDescriptor(int32_t n) const;
    virtual void setListener(int32_t i, ZT_ViewControl_PortInstance* source);
    virtual void listenerValueChanged(int32_t i, void* value) {}
    virtual int32_t findListenerIndex(const char* name) const;
    ZT_ViewControl_PortInstance* getListener(int32_t i) const;
    // Every bound port (then the children, and with withSiblings the
    // siblings after) moves to the parameter of the same short name in
    // the module with index `moduleIndex`.
    virtual void reassignPorts(int32_t moduleIndex, bool withSiblings);
    // The value names of port n (a display's entries), or null.
    virtual const std::vector<ZT_ValueString>* getValueStrings(int32_t n) { return nullptr; }
    // What a text-input box opened for this control edits, as its title
    // ("Module name"); null: the platform's general title.
    virtual const char* getTextInputTitle() const { return nullptr; }
    // Modulation-source drops: kind 0 a source selector (a parameter with
    // flag 0x10), kind 1 a destination (flag 0x8). The source is the first
    // int32 of `sourceIndex`, or when that is missing or negative the
    // position of `sourceName` in the door's modulator list.
    virtual bool acceptsModulationSource(int32_t kind, const char* sourceName,
                                         const int32_t* sourceIndex);
    virtual void applyModulationSource(int32_t kind, const char* sourceName,
                                       const int32_t* sourceIndex);
    virtual bool acceptsModulationTarget(int32_t kind, const char* sourceName,
                                         const int32_t* sourceIndex);
    virtual ZT_parameter* getModulationTarget(int32_t kind, const char* sourceName,
                                              const int32_t* sourceIndex);

    // --- Colour and graphic slots ---
    virtual void setGraphic(ZT_Graphic* graphic, int32_t i);
    virtual void setColour(ZT_Colour* colour, int32_t i);
    // setColour as a GUI-editor change: in edit mode one undo step.
    void setColourWithUndo(ZT_Colour* colour, int32_t i);
    virtual void replaceGraphic(ZT_Graphic* graphic, const char* slotName);
    virtual void replaceColour(ZT_Colour* colour, const char* slotName);
    virtual const char* getGraphicName(int32_t i) const;
    virtual int32_t getNumGraphics() const { return m_numGraphics; }
    virtual ZT_Graphic* getGraphic(int32_t i) const;
    virtual const char* getColourName(int32_t i) const;
    virtual ZT_Colour* getColour(int32_t i) const;
    virtual int32_t getNumColours() const { return m_numColours; }

    // --- Input (ZT_ViewControlInput.cpp) ---
    // Subclass hooks (nothing or false in the base).
    virtual bool acceptsDoubleClick() { return true; }
    // True: in GUI-edit mode a double click still goes to mouseDoubleClick
    // (the control's own edit-mode action) instead of renaming the control.
    virtual bool takesEditModeDoubleClick() const { return false; }
    virtual void mouseDoubleClick(const vec2& point, uint32_t modifiers) {}
    // True: the control tracks the drag.
    virtual bool mouseDown(const vec2& point, uint32_t modifiers) { return false; }
    virtual void mouseDrag(const vec2& point, uint32_t modifiers) {}
    virtual void mouseUp(const vec2& point, uint32_t modifiers) {}
    virtual void mouseDragDropFinished() {}
    // The pointer entered (true asks for mouseOver and mouseExit) or moved
    // over the control: its previous and its new position.
    virtual bool mouseEnter(const vec2& previous, const vec2& point) { return false; }
    virtual void mouseOver(const vec2& previous, const vec2& point) {}
    virtual void mouseExit() {}
    // The pointer moved while no press is tracked; told to every control in
    // the view manager's top layer, before and apart from the hover calls,
    // so that what it paints over the others (a cable) can answer the
    // pointer while the hover stays with the control under it.
    virtual void topLayerPointerMoved(const vec2& point) {}
    // The view manager's entries. Outside edit mode a press opens the host
    // gestures and the undo steps of the bound parameters around the
    // hooks; in edit mode it selects, moves and resizes. Points are in
    // view coordinates; modifiers 1 Shift, 2 Control, 4 Option, 8 Command.
    virtual bool trackMouseDown(const vec2& point, uint32_t modifiers);
    virtual void trackMouseDrag(const vec2& point, uint32_t modifiers);
    virtual void trackMouseUp(const vec2& point, uint32_t modifiers);
    virtual void trackDoubleClick(const vec2& point, uint32_t modifiers);
    virtual bool trackKeyDown(int32_t character, uint32_t modifiers);
    // Passed on to the parent unchanged.
    virtual void mouseWheel(float delta, uint32_t modifiers);
    // Around the steps of one wheel edit: gestures and a "Wheel Parameter"
    // undo step per bound parameter, which stay open until endWheelEdit.
    virtual void beginWheelEdit();
    virtual void endWheelEdit();
    virtual bool isWheelEditEnabled() const { return m_wheelEditEnabled; }
    void setWheelEditEnabled(bool on) { m_wheelEditEnabled = on; }
    // Typed values and plus/minus steps for port 0 (a parameter of type 0
    // or 1 without flag 0x400); true only for a typed name that matches
    // nothing.
    virtual bool keyDown(int32_t character, uint32_t modifiers);
    virtual bool acceptsKeyControl();
    virtual void keyFocusGained();
    // A control answering true becomes the view manager's key receiver.
    virtual bool isKeyReceiver() { return false; }
    uint32_t getMouseModifiers() const { return m_pressModifiers; }
    bool isTracking() const { return m_tracking; }
    // Ends a press that tracks nothing (a click, a menu press once its
    // menu was answered): its undo step is kept only when it changed
    // something, quietly dropped otherwise, and its gestures end.
    void endPressWithoutTracking();
    // The typed-value buffer all controls share (at most 10 characters);
    // a press and the construction of a control end the typing.
    static const char* getTypedValue();
    static void endTyping();

    // --- Hit tests (ZT_ViewControlInput.cpp) ---
    // The control under `point` (edges inclusive), searched from this
    // control through its sibling chain (later siblings are on top) and
    // the subtrees, respecting top-layer levels; called on the root with
    // best null.
    virtual ZT_ViewControl* getControlInPoint(const vec2& point, bool logFlag,
                                              ZT_ViewControl* best);
    // The nearest visible sibling before this control that holds the point.
    virtual ZT_ViewControl* getChildInPoint(const vec2& point);
    virtual ZT_ViewControl* getControlInRect(const ZT_Rect& rect, bool logFlag);
    // Every visible control of this subtree whose level is at most `level`
    // and that is itself the control under its centre.
    virtual void collectVisibleAtDepth(std::vector<ZT_ViewControl*>& found, int32_t level);

    // --- Timer ---
    virtual void timer() {}
    virtual bool isTimerEnabled() const { return (m_typeMask & kFlagTimer) != 0; }
    // Sets or clears 0x80000; only a change asks the view manager to
    // rebuild its timer chain at the next tick.
    virtual void setTimerEnabled(bool on);
    // A control whose timer only shows what it reads of the engine (a
    // meter, a fader box's highlight, a keyboard's keys) and keeps no
    // clock of its own says so: the frame timer calls it only when the
    // engine's change count moved or the view changed (a redraw asked for,
    // the chain rebuilt) since the tick before, so that its first tick
    // after a change still sees it (ZT_ViewMan::runTimerChain).
    bool timerFollowsEngine() const { return m_timerFollowsEngine; }
    void setTimerFollowsEngine(bool on);
    // The time of the frame tick that runs (ZT_ViewMan::tickTime), or of
    // the last one: what a control does every so often, or for a while,
    // counts it (ZT_TickPeriod.h), never its ticks, whose pace changes.
    std::chrono::steady_clock::time_point tickTime() const;

    // --- Menus (ZT_ViewControlMenu.cpp) ---
    // The control's context menu: with `standalone` a menu of its own (the
    // GUI-edit menu, ZT_MenuValue::GuiEdit, its title the control's name) that
    // is shown at once. In GUI-edit mode the base fills it with the editor's
    // tools for the control; outside it adds nothing, and subclasses add
    // their own entries after the base's.
    virtual bool createMenu(const vec2& point, bool standalone);
    // A chosen entry: the ZT_EditCommand entries (menu value
    // ZT_MenuValue::GuiEdit) and the parameter commands of
    // ZT_ContextCommand (value 0); true when handled. Nothing chosen (index 0) answers true.
    virtual bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item);
    // The parameter section of a run-time menu: the first 20 ports'
    // parameters through ZT_ViewMan::addParameterMenuSection.
    virtual void addParameterMenuItems(int32_t subMenu);
    // The colours list themselves as set-colour entries (command
    // ZT_EditCommand::SetColour, argument `slot`) of an open menu: the script's own colours into
    // `slotMenu`, the built-in ones into the submenu made right after it
    // ("standard"), the script's "default..." colours into the one after
    // that.
    void listColoursInMenu(int32_t slotMenu, int32_t slot);
    // "MidiLearn"/"MidiUnLearn" for the learnable parameters.
    virtual void addMidiLearnMenu(int32_t subMenu);
    // "assign to" the engine's meta parameters, per float port with flag 8.
    virtual void addAssignMenu(int32_t parentMenu);
    virtual int32_t getMenuModule() const { return m_menuModule; }
    virtual void setMenuModule(int32_t module) { m_menuModule = module; }
    // The control-list messages 47, 49, 50 and a colour's answer 51; true
    // when `id` was one of them.
    bool receiveMenuMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data);

    // --- Painting ---
    virtual ZT_Rect getDrawBounds() { return m_bounds; }
    // The subclass paints itself; nothing here.
    virtual void draw(ZT_Context* context) {}
    // Key-focus frame outside edit mode; edit frames, handles and the name
    // in edit mode.
    virtual void drawOverlay(ZT_Context* context);
    // The lock mark of a locked parameter.
    virtual void drawAfterChildren(ZT_Context* context);
    virtual void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) {}
    virtual bool coversRect(const ZT_Rect* rect) { return false; }
    virtual void drawKeyFocus(ZT_Context* context, bool fill, ZT_Colour* strokeColour,
                              ZT_Colour* fillColour);
    virtual void drawLockMark(ZT_Context* context, const ZT_Rect* rect);
    virtual void drawMidiLearnFrame(ZT_Context* context);
    // Asks the view manager to repaint the visible bounds.
    virtual void redraw();
    virtual bool isKeyFocusDrawn() const { return m_keyFocusDrawn; }
    virtual bool hasRoundFocusFrame() const { return false; }
    // Paints this control where it meets `dirty` (edges inclusive), its
    // children, overlays, and with withSiblings the siblings after it.
    virtual void paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf,
                           bool drawOverlays, bool withSiblings);
    // draw of this control, its children and with withSiblings the siblings
    // after it; no clipping, no visibility test.
    virtual void drawSubtree(ZT_Context* context, bool withSiblings);
    virtual ZT_Context* getOffScreenContext() { return nullptr; }

    // --- Visibility and layers ---
    virtual void setVisible(bool visible, uint32_t layerMask, bool withSiblings);
    // The visible field; false with respectEditHide while edit flag
    // 0x2000000 is set.
    virtual bool isVisible(bool respectEditHide) const;
    virtual void childChanged(ZT_ViewControl* child);
    // Message 100 to the parent while this control is not visible.
    virtual void notifyParentIfHidden();
    virtual void setLayerMask(uint32_t mask) { m_layerMask = mask; }
    virtual uint32_t getLayerMask() const { return m_layerMask; }
    virtual bool isContainer() const { return m_container; }
    virtual int32_t getNumLayers() const { return m_numLayers; }
    virtual int32_t getCurrentLayer() const { return m_currentLayer; }
    virtual void setLayer(int32_t layer) {}
    virtual const char* getLayerName(int32_t layer) { return nullptr; }
    virtual void addLayer() {}
    virtual int32_t getTopLayerLevel() const { return m_topLayerLevel; }
    virtual void setTopLayerLevel(int32_t level) { m_topLayerLevel = level; }
    virtual void topLayerListChanged(ZT_ViewControl** controls, void** data, bool inserted,
                                     bool notify) {}
    virtual void preferencesReloaded() {}

    // --- Tree and geometry ---
    // Appends `child` to the children, registers it with the view manager,
    // sets its layer mask and makes its visibility follow this control;
    // with makeAbsolute its subtree is moved by this control's origin.
    virtual void addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute);
    // The caption: a "Label" made through the registry, named after this
    // control, marked as its parent's label, added on all layers and
    // aligned by the caption mode; null when no label can be made.
    virtual ZT_ViewControl* createLabel(uint32_t captionFlags);
    // The text of the caption: the first child when it is a "Label" (not
    // for layout containers). A label itself answers with its own text.
    virtual void setLabelText(const char* text);
    virtual const char* getLabelText();
    virtual const ZT_Rect& getBounds() const { return m_bounds; }
    // The visible part: the extent in edit mode, else the draw bounds
    // clipped to a container parent.
    virtual ZT_Rect getVisibleBounds();
    virtual ZT_Rect getTopLayerBounds() { return m_bounds; }
    // Without accumulate: rect = bounds; with: the union of rect, the
    // bounds and the siblings after. In edit mode the children are merged in.
    virtual void getExtent(ZT_Rect* rect, bool accumulate);
    virtual float getRelativeX() const;
    virtual float getRelativeY() const;
    virtual void moveBy(bool withSiblings, bool withSelection, float dx, float dy);
    virtual void moveTo(const vec2& point, bool withSelection);
    // Grows each edge outwards by its amount; width and height at least 6.
    virtual void changeBounds(bool withSelection, float growLeft, float growTop, float growRight,
                              float growBottom);
    virtual void scaleBounds(bool withSiblings, bool withSelection, float sx, float sy);
    // Moves this control and the siblings after it by `offset`; children
    // are taken as relative and become absolute level by level.
    virtual void translate(const vec2& offset);
    // Horizontal rule mode / 6, vertical rule mode % 6 (see the source).
    virtual void alignTo(const ZT_Rect* rect, int32_t mode, bool withSelection);
    virtual void boundsChanged() {}
    // Appends every control of the subtree and of the siblings after it
    // whose type name equals `typeName`.
    virtual void findControlsOfType(const char* typeName, std::vector<ZT_ViewControl*>& found);
    // Sets the bounds directly (the view manager's fit and tests).
    void setBounds(const ZT_Rect& bounds) { m_bounds = bounds; }

    // --- GUI editor: edit mode and selection ---
    // 0x10000 on this control, its subtree and every sibling after it.
    virtual void setEditMode(bool on);
    virtual void setEditFlags(uint32_t flags) { m_editFlags = flags; }
    virtual uint32_t getEditFlags() const { return m_editFlags; }
    bool isInEditMode() const { return (m_editFlags & kEditMode) != 0; }
    // Rebuilds the selection chain in one walk from this control.
    virtual void addToSelection(ZT_ViewControl** tail, ZT_ViewControl* clicked, bool mark,
                                bool clearOthers);
    virtual void printSelection();
    virtual ZT_ViewControl* getNextSelected() const { return m_nextSelected; }
    virtual bool isInSelection() const { return (m_editFlags & kEditSelected) != 0; }
    void setNextSelected(ZT_ViewControl* next) { m_nextSelected = next; }
    virtual void selectionMessage(ZT_Object* target, int32_t id, int32_t argument, void* data);
    virtual void printGeometry();
    // Points the GUI editor's inspector fields at this control
    // (ZT_ViewControlInspector.cpp).
    virtual void showInInspector();
    // The named button actions the control offers (View_ButtonAction.h);
    // none here.
    virtual View_AbstractButtonActionProvider* getButtonActionProvider() { return nullptr; }
    // A bounds undo step (kind 0 resize, 1 move) or a deletion (kind 4)
    // for this control, its children (withChildren), the siblings after it
    // (withSiblings), and the selected controls after it.
    virtual void recordUndo(const char* label, int32_t kind, bool withChildren, bool withSiblings);
    virtual void deleteWithUndo();
    // Edit flag 0x1000000 on this control and its subtree, and with
    // withSiblings on the siblings after it.
    virtual void setDisposed(bool on, bool withSiblings);
    bool isDisposed() const { return (m_editFlags & kEditDisposed) != 0; }
    virtual void setPrototype(ZT_ViewControl* prototype) { m_prototype = prototype; }
    virtual ZT_ViewControl* getPrototype() const { return m_prototype; }

    // --- Copies and script lines (ZT_ViewControlScript.cpp) ---
    // A new control of the same type, at this control's position relative
    // to its parent moved by (dx, dy), under `parent` (null: this control's
    // parent): the same visibility, slots, edit flags and property values,
    // this control as its prototype, ports bound by the view manager's
    // cloning mode, the children cloned into it. withSiblings clones the
    // following siblings too; cloning the first selected control clones
    // the whole selection by the same offset.
    virtual ZT_ViewControl* clone(bool withSiblings, ZT_ViewControl* parent, float dx, float dy);
    virtual void cloneSettingsTo(ZT_ViewControl* copy) {}
    virtual void handleTextCommand(const char* name) {}
    // The GUI editor's rename of this control: a one-line text field on
    // its name; the new name (refused when another control has it) is one
    // undo step.
    void renameWithTextInput();
    // The control lines of this control and its children, then of the
    // following siblings; a control that is not persistent hides its
    // subtree.
    virtual void outputControlTree(FILE* file);
    // The CONTROL line, one line per colour and graphic slot, one PARAMETER
    // line per bound port (naming the parameter the port was made for).
    virtual void outputControl(FILE* file);
    virtual void outputPropertiesTree(FILE* file);
    // The prototype line, one LISTENER line per connected listener port,
    // and the property lines of the descriptors that differ from their
    // defaults (texts always).
    virtual void outputProperties(FILE* file);
    // "colours" and "graphics" fill slot `index` (an index the control does
    // not have is ignored), other names go to the property descriptors,
    // "prototype" (in edit mode) names a control; what nothing takes goes
    // to handleTextCommand.
    virtual void setProperty(const char* name, int32_t index, const char* value);
    // A PARAMETER line: the port of that name bound to the module's
    // parameter of that short name, with the value-to-text object when it
    // takes the parameter.
    virtual void connectParameter(const char* portName, const char* moduleName,
                                  const char* parameterName, const char* valueToStringName);

    // --- MIDI learn ---
    virtual bool isMidiLearnable() { return false; }
    // Appends every bound parameter that can be learned.
    virtual void getLearnableParameters(std::vector<ZT_parameter*>& parameters);

    // --- Preferences (ZT_ViewControlScript.cpp) ---
    // For each declared preference of this control and its subtree (and
    // with withSiblings the following siblings): created with its default
    // when missing, added to `registered`, given its option texts, and
    // listened to when wanted. The group follows the declaration's scope.
    virtual void registerPreferences(bool withSiblings,
                                     std::vector<ZT_PreferenceDescriptor*>& registered);
    virtual void unregisterPreferences(bool withSiblings,
                                       std::vector<ZT_PreferenceDescriptor*>& registered);
    // Message 74: every declared preference's value to
    // notifyPreferenceChanged, then preferencesReloaded.
    void reloadPreferences();
    // The group a declaration's scope names: "All" (4), the type name (1),
    // the control's name (0); false for other scopes, or scope 1 without a
    // type name.
    bool preferenceGroup(const ZT_PreferenceDescriptor& descriptor, char (&group)[32]) const;

    // --- Active ---
    virtual bool isActive() const { return m_active; }
    // Also redraws.
    virtual void setActive(bool active);

    // --- For the view manager ---
    int32_t getInstanceNumber() const { return m_instanceNumber; }
    // The automatic name of a factory's control: "%s %d" with `type` and
    // the instance number.
    void nameAfterType(const char* type);
    ZT_ControlFactory getFactory() const { return m_factory; }
    void setFactory(ZT_ControlFactory factory) { m_factory = factory; }
    ZT_ViewControl* getParentControl() const;
    ZT_ViewControl* getFirstChildControl() const;
    ZT_ViewControl* getNextControl() const;
    // Timer and display chains: appends every qualifying control of this
    // subtree and of the siblings after it, depth first, after `tail` (the
    // last link so far, null at the start, when the first one found
    // becomes *head); returns the new tail.
    ZT_ViewControl* linkTimerChain(ZT_ViewControl* tail, ZT_ViewControl** head) {
        return linkChain(tail, head, true);
    }
    ZT_ViewControl* linkDisplayChain(ZT_ViewControl* tail, ZT_ViewControl** head) {
        return linkChain(tail, head, false);
    }
    ZT_ViewControl* getNextInTimerChain() const { return m_nextInTimerChain; }
    void setNextInTimerChain(ZT_ViewControl* next) { m_nextInTimerChain = next; }
    // The members of the timer chain that do not follow the engine alone,
    // in chain order: what a tick with nothing new runs.
    ZT_ViewControl* getNextInEveryTickChain() const { return m_nextInEveryTickChain; }
    void setNextInEveryTickChain(ZT_ViewControl* next) { m_nextInEveryTickChain = next; }
    ZT_ViewControl* getNextInDisplayChain() const { return m_nextInDisplayChain; }
    void setNextInDisplayChain(ZT_ViewControl* next) { m_nextInDisplayChain = next; }
    bool isInTimer() const { return m_inTimer; }
    void setInTimer(bool inTimer) { m_inTimer = inTimer; }
    // Unlinks this control from its parent's children and its sibling
    // chain, so it can be destroyed alone.
    void unlink();
    // Links this (unlinked) control in as `parent`'s first child, before
    // the children it had.
    void insertAsFirstChild(ZT_ViewControl* parent);
    // Links this (unlinked) control in right after `previous`, under its
    // parent.
    void insertAfter(ZT_ViewControl* previous);

protected:
    // Steps 3 to 6 of getControlInPoint for this control alone, with the
    // best candidate its earlier siblings left.
    virtual ZT_ViewControl* hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best);
    // What getControlInPoint of this control may answer: a container that
    // lets clicks through turns itself into null.
    virtual ZT_ViewControl* filterHit(ZT_ViewControl* hit) { return hit; }
    // Gestures and undo steps of the bound parameters around a press or a
    // wheel edit, and their end.
    void beginParameterEdits(const char* undoLabel, bool wheel);
    void endParameterGestures(bool automatableOnly);
    // The typed-value handling of keyDown for a port-0 parameter.
    bool keyDownWithNames(int32_t character, const std::vector<ZT_ValueString>& names,
                          ZT_parameter* parameter);
    bool keyDownNumber(int32_t character, uint32_t modifiers, ZT_parameter* parameter);
    // The source index of a drop (the record, else the name's position).
    int32_t modulationSourceIndex(const char* sourceName, const int32_t* sourceIndex);
    // Port 0's parameter when keys may edit it (type 0 or 1, no 0x400).
    ZT_parameter* keyControlParameter();
    // Message 68: every port showing parameter `base` (plus its old
    // offset) moves to base + offset.
    void movePorts(int32_t base, int32_t offset);

    // `f` (control, declaration, group) for every preference this control,
    // its subtree and with withSiblings the following siblings declare in a
    // group their scope names.
    template <typename F>
    void forEachDeclaredPreference(bool withSiblings, F&& f);
    // Runs `f` on this control, its subtree and, with withSiblings, the
    // siblings after it; siblings iteratively, children by recursion.
    template <typename F>
    void forEachInTree(bool withSiblings, F&& f);
    // The walk of addToSelection.
    void selectionWalk(ZT_ViewControl** tail, ZT_ViewControl* clicked, bool mark, bool clearOthers);
    // Info record 1: "Bounds" and this control's bounds.
    void showBoundsInfo(bool changed);
    // Draws the editor's frame, handles and name (edit mode).
    void drawEditOverlay(ZT_Context* context);
    bool portInRange(int32_t n, const char* operation) const;
    ZT_ViewControl* linkChain(ZT_ViewControl* tail, ZT_ViewControl** head, bool timerChain);
    // A rename of this control waiting for its text (process-wide) ends
    // with it.
    void forgetPendingRename();

    int32_t m_instanceNumber = 0;
    ZT_Rect m_bounds = {0, 0, 0, 0};
    uint32_t m_layerMask = kAllLayers;
    uint8_t m_numLayers = 0;
    uint8_t m_currentLayer = 0;
    bool m_keyFocusDrawn = false;
    bool m_tracking = false;
    bool m_wheelEditActive = false;
    bool m_wheelEditEnabled = false;
    bool m_visible = false;
    bool m_inTimer = false;
    bool m_container = false;
    ZT_ViewControl* m_nextInTimerChain = nullptr;
    ZT_ViewControl* m_nextInEveryTickChain = nullptr;
    ZT_ViewControl* m_nextInDisplayChain = nullptr;
    bool m_timerFollowsEngine = false;
    vec2 m_pressPoint = {0, 0};
    uint32_t m_pressModifiers = 0;
    int32_t m_topLayerLevel = 0;
    const char (*m_graphicNames)[32] = nullptr;
    ZT_Graphic** m_graphics = nullptr;
    const char (*m_colourNames)[32] = nullptr;
    ZT_Colour** m_colours = nullptr;
    ZT_ViewControl_PortInstance* m_ports = nullptr;
    ZT_ViewControl_PortInstance** m_listeners = nullptr;
    const ZT_PortDescriptor* m_listenerDescriptors = nullptr;
    uint8_t m_numGraphics = 0, m_numColours = 0, m_numPorts = 0, m_numListeners = 0;
    ZT_ViewControl* m_nextSelected = nullptr;
    uint32_t m_editFlags = kEditMode;
    ZT_Rect m_pressBounds = {0, 0, 0, 0};
    ZT_ControlFactory m_factory = nullptr;
    ZT_ViewControl* m_prototype = nullptr;
    ZT_parameter* m_menuParameters[20] = {};
    int32_t m_menuModule = 0;
    bool m_active = true;

private:
    // The GUI editor's menu commands (value GuiEdit) and the context
    // menu's (value 0) of menuCommand, and the longer commands of each.
    bool editMenuCommand(const vec2& point, int32_t command, int32_t argument, ZT_MenuItem* item);
    bool contextMenuCommand(int32_t command, int32_t argument, ZT_MenuItem* item);
    bool createControlFromMenu(const vec2& point, ZT_MenuItem* item);
    // Argument 0 brings this control to the front, any other sends it to the back.
    void moveInStacking(int32_t argument);
    // Locks (or unlocks) the parameters of this control's ports that can be
    // locked.
    void lockPortParameters(bool lock, ZT_View_Interface* door);
};

template <typename F>
void ZT_ViewControl::forEachInTree(bool withSiblings, F&& f) {
    for (ZT_ViewControl* c = this; c != nullptr; c = withSiblings ? c->getNextControl() : nullptr) {
        f(c);
        if (ZT_ViewControl* child = c->getFirstChildControl()) child->forEachInTree(true, f);
    }
}

// One section of the GUI editor's inspector: the pane `rows` x 20 points
// high, its rider 20 points (collapsed, or a pane on the layer "-") or
// rows x 20 + 20 high, the pane shown 20 points below the rider's top
// while the rider is visible.
void sizeInspectorPane(ZT_ViewControl* rider, ZT_ViewControl* pane, int32_t rows);
