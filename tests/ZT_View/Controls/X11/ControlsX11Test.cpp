// The value and text controls in an X11 window with real input: an
// xdotool drag turns a knob, a wheel turn steps a rotary switch, a label
// edit typed with Return reaches the engine's text through the fake view
// interface, and Escape sends nothing.
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A knob at (20, 20, 48, 48) on "Filt:Cut" (0..100 at 50), a rotary switch
// at (100, 30, 28, 28) on "Filt:Mode" (0..4 at 1) and a label at (160, 36,
// 120, 16) on the 32-byte text "Osc:Name" ("Bass").
struct ControlsX11Editor {
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    int32_t cut = 0, mode = 0, name = 0;
    ZT_View_Label* label = nullptr;
    ControlsX11Editor() {
        ZT_ControlFactories::provideControlFactories();
        ZT_Test::FakeViewInterface& door = rig.base.door;
        cut = door.addParameter("Filt", "Cut", k_float, 0, 100, 50, ZT_ParamFlag_Automatable);
        mode = door.addParameter("Filt", "Mode", k_integer, 0, 4, 1, ZT_ParamFlag_Automatable);
        door.setValueNames(mode, {"Off", "LP", "BP", "HP", "Notch"});
        name = door.addParameter("Osc", "Name", k_complexText, 0, 32, 0);
        char bass[32] = "Bass";
        door.view_setParameter(name, bass);
        rig.open([this](X11TestViewMan& vm, ZT_ViewControl* root) {
            // A pane first: the editor takes the size of its first controls.
            const ZT_Rect area = {0, 0, 300, 100};
            root->addControl(vm.createControl("Pane", &area), ZT_ViewControl::kAllLayers, false);
            const ZT_Rect knobBounds = {20, 20, 48, 48}, switchBounds = {100, 30, 28, 28},
                          labelBounds = {160, 36, 120, 16};
            ZT_ViewControl* knob = vm.createControl("Knob", &knobBounds);
            ZT_ViewControl* rotary = vm.createControl("Rotary Switch", &switchBounds);
            label = dynamic_cast<ZT_View_Label*>(vm.createControl("Label", &labelBounds));
            for (ZT_ViewControl* c : {knob, rotary, static_cast<ZT_ViewControl*>(label)})
                root->addControl(c, ZT_ViewControl::kAllLayers, false);
            knob->connectParameterPort(0, rig.base.door.getParamInfo(cut, false));
            rotary->connectParameterPort(0, rig.base.door.getParamInfo(mode, false));
            label->connectParameterPort(0, rig.base.door.getParamInfo(name, false));
        });
        rig.base.door.calls.clear();
    }
    int32_t calls(const std::string& prefix) { return rig.base.door.count(prefix); }
    std::string engineText() {
        return static_cast<const char*>(rig.base.door.getParameterValue(name));
    }
};

TEST(ControlsX11, ADragTurnsTheKnobAndAWheelTurnStepsTheSwitch) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ControlsX11Editor e;
    const std::string id = e.rig.windowId();
    const std::string c = std::to_string(e.cut);
    // 20 points up at 0.5 a point: 50 to 60, inside one host gesture.
    e.rig.dragParameter(e.cut, {{44, 44}, {44, 34}, {44, 24}});
    EXPECT_EQ(e.calls("setParameterGesture " + c + " 1"), 1);
    EXPECT_NEAR(e.rig.base.door.value(e.cut), 60.0f, 0.01f);
    // One wheel step up over the switch: one value, whatever the delta.
    const std::string m = std::to_string(e.mode);
    e.rig.xdotool(
        {"mousemove", "--window", id, "114", "44", "click", "4"},
        [&] { return e.calls("view_setParameter " + m) > 0; }, 10.0);
    EXPECT_FLOAT_EQ(e.rig.base.door.value(e.mode), 2.0f);
}

TEST(ControlsX11, ALabelEditTypedWithReturnReachesTheEngineAndEscapeSendsNothing) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ControlsX11Editor e;
    const std::string id = e.rig.windowId();
    const std::string n = std::to_string(e.name);
    // A double click opens the text box on the label's text.
    const auto openEdit = [&] {
        e.rig.xdotool(
            {"mousemove", "--window", id, "200", "44", "click", "--repeat", "2", "--delay", "60",
             "1"},
            [&] { return e.rig.viewMan->getTextInputClient() == e.label; }, 10.0);
        return e.rig.viewMan->getTextInputClient() == e.label;
    };
    ASSERT_TRUE(openEdit());
    // The old text opens selected: typing replaces it.
    e.rig.xdotool({"type", "--delay", "30", "Bass Lead"}, {}, 10.0);
    e.rig.xdotool(
        {"key", "Return"}, [&] { return e.calls("view_setParameter " + n) > 0; }, 10.0);
    EXPECT_EQ(e.engineText(), "Bass Lead");
    EXPECT_STREQ(e.label->getText(), "Bass Lead");

    const int32_t sent = e.calls("view_setParameter " + n);
    ASSERT_TRUE(openEdit());
    e.rig.xdotool({"type", "--delay", "30", "zz"}, {}, 10.0);
    e.rig.xdotool(
        {"key", "Escape"}, [&] { return e.rig.viewMan->getTextInputClient() == nullptr; }, 10.0);
    EXPECT_EQ(e.calls("view_setParameter " + n), sent) << "Escape sends nothing";
    EXPECT_EQ(e.engineText(), "Bass Lead");
    EXPECT_STREQ(e.label->getText(), "Bass Lead");
}

}  // namespace
