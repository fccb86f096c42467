// ZT_View_EditMenus ("EditMenus"): the small field of the GUI editor's
// panes that shows and edits one value another control owns.
//
// Two kinds of value are built: an integer of another control (the root
// view's grid, transform and clone-array values, the view manager's
// cloning mode), shown by its value name or as a number, changed by click
// (a range of 0..1 toggles), by the value menu (when it has names), by a
// drag (5 pixels up = +1) or the wheel; and one channel of a colour (red,
// green, blue, alpha, a gradient element's location, hue, saturation,
// value), drawn as a strip with a marker, changed by a horizontal drag
// (1 pixel = 1 step of 255, or 1 degree of hue) or the wheel, with a
// process-wide copy and paste of the whole colour on a Control-click.
// Every applied change goes to the owner as message 109. The field follows
// outside changes of its value on the editor's timer.
//
// The inspector's other field kinds (a control's colour, graphic and
// parameter slots, texts, layers, properties) are not built here: the
// inspector that points fields at the selected control does not exist yet.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_Colour;
class ZT_UndoObject;

class ZT_View_EditMenus : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "EditMenus";
    enum Mode : int32_t { kModeInt = 0, kModeColourComponent = 6 };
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

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_EditMenus(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }

    // Edits `*value` of `owner` within minimum..maximum; `names` (when
    // given) holds maximum - minimum + 1 names; `label` becomes the caption.
    void bindValue(ZT_ViewControl* owner, const char* label, int32_t* value,
                   const char* const* names, int32_t minimum, int32_t maximum);
    // Edits one channel of `colour` for `owner`; no colour unbinds.
    void bindColourChannel(ZT_ViewControl* owner, ZT_Colour* colour, int32_t channel);

    int32_t getMode() const { return m_mode; }
    int32_t getShownValue() const { return m_value; }
    ZT_Colour* getBoundColour() const { return m_colour; }
    int32_t getChannel() const { return m_channel; }
    // The text the field shows for an integer ("" for a colour channel).
    const char* getShownText() const;

    // Channel `channel` of `colour` on the field's scale (0..255, hue in
    // whole degrees).
    static int32_t channelSteps(const ZT_Colour* colour, int32_t channel);

    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // One undo step for every channel, the location and the name of
    // `colour` (the colour lab's edits and the channel fields').
    static ZT_UndoObject* makeColourUndo(ZT_ViewMan* viewMan, const char* label,
                                         ZT_Colour* colour);

private:
    // An undo step for the value this field edits, in the open group.
    void openUndoStep();
    // The value, kept in range, written and announced to the owner.
    void applyValue();
    void drawChannelStrip(ZT_Context* context);

    int32_t m_mode = kModeInt;
    ZT_ViewControl* m_owner = nullptr;
    int32_t* m_target = nullptr;
    const char* const* m_names = nullptr;
    int32_t m_minimum = 0;
    int32_t m_maximum = 16;
    int32_t m_value = 0;
    ZT_Colour* m_colour = nullptr;
    int32_t m_channel = 0;
    vec2 m_lastMouse = {0, 0};
    mutable char m_text[32] = {};
};
