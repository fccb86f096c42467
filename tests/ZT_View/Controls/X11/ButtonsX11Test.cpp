// The buttons in an X11 window with real input: an xdotool click on an
// on/off button reaches the fake view interface inside one host gesture,
// and a second click switches it back.
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

TEST(ButtonsX11, AClickSwitchesTheButtonsParameterThroughTheViewInterface) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    ZT_ControlFactories::provideControlFactories();
    const int32_t power =
        rig.base.door.addParameter("Fx", "On", k_integer, 0, 1, 0, ZT_ParamFlag_Automatable);
    rig.open([&](X11TestViewMan& vm, ZT_ViewControl* root) {
        const ZT_Rect area = {0, 0, 200, 80}, bounds = {40, 30, 60, 20};
        root->addControl(vm.createControl("Pane", &area), ZT_ViewControl::kAllLayers, false);
        ZT_ViewControl* button = vm.createControl("Button On-Off", &bounds);
        root->addControl(button, ZT_ViewControl::kAllLayers, false);
        button->connectParameterPort(0, rig.base.door.getParamInfo(power, false));
    });
    rig.base.door.calls.clear();
    const std::string id = rig.windowId();
    const std::string p = std::to_string(power);
    rig.xdotool(
        {"mousemove", "--window", id, "70", "40", "click", "1"},
        [&] { return rig.base.door.count("setParameterGesture " + p + " 0") > 0; }, 10.0);
    EXPECT_EQ(rig.base.door.count("setParameterGesture " + p + " 1"), 1);
    EXPECT_EQ(rig.base.door.count("view_setParameter " + p + " 1.00"), 1);
    EXPECT_FLOAT_EQ(rig.base.door.value(power), 1.0f);
    // Past the double-click time, so that this is a click of its own.
    rig.xdotool(
        {"sleep", "0.3", "click", "1"},
        [&] { return rig.base.door.count("view_setParameter " + p + " 0.00") > 0; }, 10.0);
    EXPECT_FLOAT_EQ(rig.base.door.value(power), 0.0f);
}

}  // namespace
