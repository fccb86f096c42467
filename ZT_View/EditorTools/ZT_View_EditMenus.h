// ZT_View_EditMenus ("EditMenus"): the small field of the GUI editor's
// inspector and tool panes. One field shows and edits one attribute of
// another control, its target:
//
//   mode 0  an integer (the root view's grid, transform and clone values,
//           the cloning mode, an integer property): its value name or the
//           number; a click toggles a range of 0..1, opens the value menu
//           when there are names, else starts a drag (5 pixels up = +1);
//           the wheel steps it;
//   mode 1  a colour slot: the colour's name; a click opens the target's
//           colour menu for the slot;
//   mode 2  a graphic slot: the graphic's name; a click opens the target's
//           graphic menu ("Paste" of the copied graphic first);
//   mode 3  a parameter port: "module: parameter"; a click opens the
//           target's parameter menu of the editor's module;
//   mode 4  a text (the control's name, a text property): a double click
//           opens the one-line text field;
//   mode 6  one channel of a colour (red, green, blue, alpha, a gradient
//           element's location, hue, saturation, value), drawn as a strip
//           with a marker, changed by a horizontal drag (1 pixel = 1 step
//           of 255, or 1 degree of hue) or the wheel, with a process-wide
//           copy and paste of the whole colour on a Control-click;
//   mode 7  a layer of a pane: "* name" for the current one; a click
//           switches the pane to it;
//   mode 8  a float or on/off property: "YES"/"NO" or the number; a click
//           toggles an on/off value, the wheel steps a float, a double
//           click resets it to its default.
//
// The menus of modes 1 to 3 are the target's own: the choice runs the
// target's menu command. Every applied change goes to the target as message
// 109, and every edit is one undo step. The field follows outside changes
// on the editor's timer.
//
// Value names: entry k names the value minimum + k. A list shorter than
// the range names what it has; the other values show (and are offered in
// the value menu) as numbers, and nothing past the list is read.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ZT_Colour;
class ZT_UndoObject;

class ZT_View_EditMenus : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "EditMenus";
    enum Mode : int32_t {
        kModeInt = 0,
        kModeColourSlot = 1,
        kModeGraphicSlot = 2,
        kModeParameterPort = 3,
        kModeText = 4,
        k_EditmenuMode_ColourComponent = 6,
        kModeColourComponent = k_EditmenuMode_ColourComponent,
        kModeLayer = 7,
        kModeProperty = 8,
    };
    enum Channel : int32_t {
        kRed = 0,
        kGreen,
        kBlue,
        kAlpha,
        kLocation,
        kHue,
        kSaturation,
        kValue,
    };
    // What a field shows where its target or the target's object is missing.
    static constexpr const char* kNothingShown = " . ";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_EditMenus(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }

    // --- Targets ---
    // A property of `target` (a copy of its descriptor is kept): an integer
    // goes to setIntTarget, a text to setTextTarget, a float or on/off value
    // is mode 8; the property's name is the caption.
    virtual void setPropertyTarget(ZT_ViewControl* target, const ZT_PropertyDescriptor& property);
    // Mode 0: `*value` of `target` within minimum..maximum; `names` (may be
    // empty) names the values from minimum on; `label`, when given, becomes
    // the caption.
    virtual void setIntTarget(ZT_ViewControl* target, const char* label, int32_t* value,
                              std::span<const char* const> names, int32_t minimum, int32_t maximum);
    virtual void setColourSlotTarget(ZT_ViewControl* target, int32_t slot);
    // Mode 6: one channel of `colour` for `target`; no colour unbinds.
    virtual void setColourComponentTarget(ZT_ViewControl* target, ZT_Colour* colour,
                                          int32_t component);
    virtual void setGraphicSlotTarget(ZT_ViewControl* target, int32_t slot);
    virtual void setParameterPortTarget(ZT_ViewControl* target, int32_t port);
    virtual void setLayerTarget(ZT_ViewControl* target, int32_t layer);
    // Mode 4: the text at `text` (room for `capacity` bytes) of `target`.
    virtual void setTextTarget(ZT_ViewControl* target, char* text, int32_t capacity,
                               const char* label);
    // The shown text of modes 1 to 4 from the target's object.
    virtual void updateText();
    // The value, kept in range, written and announced to the target.
    virtual void applyValue();
    // One entry per value from minimum to maximum (command Value, argument
    // value - minimum), checked for the current one; the index of that one.
    virtual int32_t addValueListToMenu(int32_t menu);

    int32_t getMode() const { return m_mode; }
    ZT_ViewControl* getTarget() const { return m_owner; }
    int32_t getShownValue() const { return m_value; }
    int32_t getSlot() const { return m_slot; }
    ZT_Colour* getBoundColour() const { return m_colour; }
    int32_t getChannel() const { return m_channel; }
    bool isIterating() const { return m_iterate; }
    // The text the field shows ("" for a colour channel).
    const char* getShownText() const;

    // Channel `channel` of `colour` on the field's scale (0..255, hue in
    // whole degrees).
    static int32_t channelSteps(const ZT_Colour* colour, int32_t channel);

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // One undo step for every channel, the location and the name of
    // `colour` (the colour lab's edits and the channel fields').
    static ZT_UndoObject* makeColourUndo(ZT_ViewMan* viewMan, const char* label, ZT_Colour* colour);

private:
    // Points the field at `target` in `mode`, forgetting the other modes'
    // targets.
    void retarget(int32_t mode, ZT_ViewControl* target);
    // Modes 1 to 3: the slot's (or port's) name as the caption, "n/a" for
    // one the target lacks, `withoutTarget` without a target.
    void setSlotTarget(int32_t mode, ZT_ViewControl* target, int32_t slot,
                       const char* withoutTarget);
    // An undo step for the value this field edits, in the open group.
    void openUndoStep();
    // The menus of modes 1 to 3, begun for the target.
    void openSlotMenu(const vec2& point);
    // The object modes 1 to 3 show now (colour, graphic or parameter).
    void* currentReference() const;
    const char* valueName(int32_t value) const;
    void drawChannelStrip(ZT_Context* context);

    int32_t m_mode = kModeInt;
    ZT_ViewControl* m_owner = nullptr;  // the target control
    int32_t* m_target = nullptr;        // mode 0
    std::vector<std::string> m_names;   // mode 0 (and 8's integer lists)
    int32_t m_minimum = 0;
    int32_t m_maximum = 16;
    int32_t m_value = 0;
    int32_t m_slot = 0;            // colour slot, graphic slot, port or layer
    void* m_reference = nullptr;   // modes 1 to 3
    char* m_textTarget = nullptr;  // mode 4
    int32_t m_textCapacity = 64;
    char m_editText[256] = {};         // mode 4 while the text field is open
    ZT_PropertyDescriptor m_property;  // mode 8
    ZT_Colour* m_colour = nullptr;     // mode 6
    int32_t m_channel = 0;
    bool m_hsv = false;
    vec2 m_lastMouse = {0, 0};
    int32_t m_alignH = 1, m_alignV = 1;
    float m_fontSize = 9.0f;
    float m_textOffset = -2.0f;
    bool m_iterate = false;
    // What the field shows; room for a port's "<module>: <long name>" (31,
    // 2 and 59 characters, the records' fields).
    mutable char m_text[96] = {};
};
