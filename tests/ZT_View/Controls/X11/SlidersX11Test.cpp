// A slider and a display in an X11 window with real input: an xdotool drag
// moves the slider inside one host gesture, and a value chosen in the
// display's pop-up menu reaches the fake view interface.
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A vertical slider at (20, 10, 16, 100) on "Amp:Lvl" (0..1 at 0.5) and a
// display at (160, 36, 64, 14) on "Filt:Mode" (0..4 at 1, named).
struct SlidersX11Editor {
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    int32_t level = 0, mode = 0;
    SlidersX11Editor() {
        ZT_ControlFactories::provideControlFactories();
        ZT_Test::FakeViewInterface& door = rig.base.door;
        level = door.addParameter("Amp", "Lvl", k_float, 0, 1, 0.5f, ZT_ParamFlag_Automatable);
        mode = door.addParameter("Filt", "Mode", k_integer, 0, 4, 1, ZT_ParamFlag_Automatable);
        door.setValueNames(mode, {"Off", "LP", "BP", "HP", "Notch"});
        rig.open([this](X11TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect area = {0, 0, 300, 140}, sliderBounds = {20, 10, 16, 100},
                          displayBounds = {160, 36, 64, 14};
            root->addControl(vm.createControl("Pane", &area), ZT_ViewControl::kAllLayers, false);
            ZT_ViewControl* slider = vm.createControl("Slider", &sliderBounds);
            ZT_ViewControl* display = vm.createControl("Display", &displayBounds);
            for (ZT_ViewControl* c : {slider, display})
                root->addControl(c, ZT_ViewControl::kAllLayers, false);
            slider->connectParameterPort(0, rig.base.door.getParamInfo(level, false));
            display->connectParameterPort(0, rig.base.door.getParamInfo(mode, false));
        });
        rig.base.door.calls.clear();
    }
    int32_t calls(const std::string& prefix) { return rig.base.door.count(prefix); }
};

TEST(SlidersX11, ASliderDragAndADisplayMenuChoiceReachTheEngine) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    SlidersX11Editor e;
    const std::string id = e.rig.windowId();
    const std::string l = std::to_string(e.level);
    // 20 points up at 0.005 a point (100 points of travel for a range of 1).
    e.rig.dragParameter(e.level, {{28, 60}, {28, 50}, {28, 40}});
    EXPECT_EQ(e.calls("setParameterGesture " + l + " 1"), 1);
    EXPECT_NEAR(e.rig.base.door.value(e.level), 0.6f, 0.011f);
    // A click opens the value menu with the current value ("LP") under the
    // pointer; rows are 22 pixels high, so "BP" is the next one down.
    const std::string m = std::to_string(e.mode);
    e.rig.xdotool(
        {"mousemove", "--window", id, "190", "43", "click", "1"},
        [&] { return e.rig.viewMan->isPopupMenuShown(); }, 10.0);
    ASSERT_TRUE(e.rig.viewMan->isPopupMenuShown());
    e.rig.xdotool(
        {"mousemove", "--window", id, "200", "65", "click", "1"},
        [&] { return e.calls("view_setParameter " + m) > 0; }, 10.0);
    EXPECT_FLOAT_EQ(e.rig.base.door.value(e.mode), 2.0f);
}

}  // namespace
