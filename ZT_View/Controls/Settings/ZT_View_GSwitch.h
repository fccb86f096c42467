// ZT_View_GSwitch ("GSwitch"): the editor's look in one button. A press
// opens a menu of the skins (the view manager's alternative scripts, the
// one loaded checked, then "make default"), the fourteen GUI scales with
// the editor size each gives, "Text Antialiasing" and the "Gamma" levels.
//
// The skin and scale chosen also go to the engine's core parameters
// "GFile" (port 0, the skin's name as text) and "GScale" (port 1, the step
// -3 to 10: scale = 1 + GScale / 10), so that they travel with the
// instance's state; both ports are connected when the switch is made. The
// switch keeps no state of its own: the rest lives in the view manager and
// its preferences.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_GSwitch : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "GSwitch";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_GSwitch(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDoubleClick(const vec2&, uint32_t) override {}
    void mouseDrag(const vec2&, uint32_t) override {}
    void mouseUp(const vec2&, uint32_t) override {}
    void mouseWheel(float, uint32_t) override {}
    void timer() override {}
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // The skin menu at `point` (what a press opens).
    void showSkinMenu(const vec2& point);

private:
    // The skin's name as the text of port 0, cut to what the parameter
    // holds.
    void sendSkinName(const char* name);
};
