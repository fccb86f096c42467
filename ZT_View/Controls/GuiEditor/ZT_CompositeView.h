// ZT_CompositeView ("CompositeView"): the GUI editor's graphic viewer. It
// shows one graphic of the view manager's list fitted into its bounds over
// a grey background, steps through the list (click, arrow keys, the "Prev
// Graphic" and "Next Graphic" listeners) and lets sliders on its listener
// ports set the shown graphic's six colour adjustments. Adjustments are
// copied and pasted through a clipboard shared by every composite view of
// the process; "Copy Graphic" hands the shown graphic to the other editor
// tools as the view manager's copied graphic.
//
// The view never owns a graphic: the shown graphic is a plain pointer into
// the view manager's list.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_Graphic;

class ZT_CompositeView : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "CompositeView";
    enum Listener : int32_t {
        kPrevGraphic = 0,
        kNextGraphic,
        kBackground,
        kFrameValue,
        kFirstAdjustment,  // Exposure; Offset, Gamma, Hue, Saturation, Brightness follow
        kNumListeners = 10,
    };
    // Arguments of command Action of the pop-up menu.
    enum MenuArgument : int32_t {
        kCopyAdjustments = 1,
        kPasteAdjustments,
        kResetAdjustments,
        kCopyGraphic,
        kEditCopied,
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_CompositeView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }

    void listenerValueChanged(int32_t i, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    bool keyDown(int32_t character, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // The rectangle a graphic of gw x gh is drawn in: shrunk to fit the
    // bounds, keeping its proportions, and centred.
    ZT_Rect fittedRect(float gw, float gh) const;
    void showGraphic(ZT_Graphic* graphic);
    void showNext();
    void showPrevious();
    ZT_Graphic* getShownGraphic() const { return m_shown; }
    float getBackgroundLevel() const { return m_background; }

private:
    // Range, default and value of every connected adjustment control.
    void refreshAdjustmentControls();

    ZT_Graphic* m_shown = nullptr;
    float m_background = 0.0f;
    float m_frame = 0.0f;
};
