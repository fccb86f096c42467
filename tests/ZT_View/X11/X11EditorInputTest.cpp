// Real input on the editor's window: xdotool presses, drags, turns the
// wheel and double-clicks on test controls, and the calls reach the fake
// view interface's record (gestures, values) and the controls.
#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_PlatformWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <gtest/gtest.h>

namespace {

using ZT_Test::TestControl;
using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A test control that records its presses' masks and its double clicks.
class X11InputRecordingControl : public TestControl {
public:
    using TestControl::TestControl;
    bool mouseDown(const vec2& point, uint32_t modifiers) override {
        pressMasks.push_back(modifiers);
        return TestControl::mouseDown(point, modifiers);
    }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override { ++doubleClicks; }
    std::vector<uint32_t> pressMasks;
    int32_t doubleClicks = 0;
};

// Two controls side by side; the left one shows the parameter "Mod" "P0".
struct X11InputEditor {
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    int32_t parameter = -1;
    X11InputRecordingControl* left = nullptr;
    X11InputRecordingControl* right = nullptr;
    X11InputEditor() {
        parameter =
            rig.base.door.addParameter("Mod", "P0", k_float, 0, 100, 50, ZT_ParamFlag_Automatable);
        rig.open([this](X11TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect a = {0, 0, 100, 100}, b = {100, 0, 100, 100};
            left = new X11InputRecordingControl(&vm, &a);
            right = new X11InputRecordingControl(&vm, &b);
            root->addControl(left, ZT_ViewControl::kAllLayers, false);
            root->addControl(right, ZT_ViewControl::kAllLayers, false);
        });
        left->connectParameter("Value", "Mod", "P0", nullptr);
        left->dragsValue = true;
        left->wheelStep = 2.0f;
        rig.base.door.calls.clear();
    }
    // xdotool on a thread, the editor serving its events meanwhile.
    void pointer(const std::vector<std::string>& args, const std::function<bool()>& done) {
        rig.xdotool(args, done, 10.0);
    }
    int32_t calls(const std::string& prefix) { return rig.base.door.count(prefix); }
};

TEST(X11EditorInput, ADragGivesTheGestureAndValueStepsThroughTheDoor) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11InputEditor e;
    const std::string p = std::to_string(e.parameter);
    e.rig.dragParameter(e.parameter, {{50, 50}, {50, 60}, {50, 70}});
    EXPECT_EQ(e.calls("setParameterGesture " + p + " 1"), 1);
    EXPECT_GE(e.calls("view_setParameter " + p), 2);
    EXPECT_EQ(e.calls("setParameterGesture " + p + " 0"), 1);
    // Dragged down by 20 points at one unit per point.
    EXPECT_NEAR(e.rig.base.door.value(e.parameter), 30.0f, 0.01f);
    // The first call of the record is the gesture's beginning.
    std::vector<std::string> relevant;
    for (const std::string& c : e.rig.base.door.calls)
        if (c.rfind("setParameterGesture", 0) == 0 || c.rfind("view_setParameter", 0) == 0)
            relevant.push_back(c);
    ASSERT_FALSE(relevant.empty());
    EXPECT_EQ(relevant.front(), "setParameterGesture " + p + " 1");
    EXPECT_EQ(relevant.back(), "setParameterGesture " + p + " 0");
}

TEST(X11EditorInput, WheelTurnsDoubleClicksAndRightClicks) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11InputEditor e;
    const std::string id = e.rig.windowId();
    // Wheel up twice over the bound control: +2 each.
    e.pointer(
        {"mousemove", "--window", id, "30", "30", "click", "--delay", "30", "--repeat", "2", "4"},
        [&] { return e.left->wheelSteps >= 2; });
    EXPECT_EQ(e.left->wheelSteps, 2);
    EXPECT_NEAR(e.rig.base.door.value(e.parameter), 54.0f, 0.01f);
    // A double click on the other control.
    e.pointer(
        {"mousemove", "--window", id, "150", "50", "click", "--repeat", "2", "--delay", "60", "1"},
        [&] { return e.right->doubleClicks >= 1; });
    EXPECT_EQ(e.right->doubleClicks, 1);
    EXPECT_EQ(e.right->pressMasks.size(), 1u);  // the first press; the second is the double click
    // A right click: a press with Control, Control not held. (The pause
    // takes it past the double-click time: a press of its own.)
    e.pointer({"mousemove", "--window", id, "150", "50", "sleep", "0.5", "click", "3"},
              [&] { return e.right->pressMasks.size() >= 2; });
    ASSERT_EQ(e.right->pressMasks.size(), 2u);
    EXPECT_EQ(e.right->pressMasks[1] & 2u, 2u);
    EXPECT_EQ(e.right->pressMasks[0] & 2u, 0u);
}

TEST(X11EditorInput, FractionalWheelStepsWithAndWithoutTheRaster) {
    ZT_REQUIRE_XVFB();
    X11InputEditor e;
    // The view's wheel handler with the smooth steps a touchpad gives.
    auto turn = [&](double dy) {
        ZT_Platform::WindowEvent event;
        event.type = ZT_Platform::WindowEventType::WheelTurned;
        event.x = 30;
        event.y = 30;
        event.wheelY = dy;
        e.rig.view->windowEvent(event);
    };
    e.rig.viewMan->setPreference("All", "MouseWheel Raster", "NO", 0, 0, 0);
    const float start = e.rig.base.door.value(e.parameter);
    turn(0.1);  // dropped
    EXPECT_EQ(e.left->wheelSteps, 0);
    turn(0.5);  // one step
    turn(3.5);  // 3.5, truncated to 3 by the dispatch
    EXPECT_EQ(e.left->wheelSteps, 2);
    EXPECT_NEAR(e.rig.base.door.value(e.parameter), start + 2.0f * (1 + 3), 0.01f);
    e.rig.viewMan->setPreference("All", "MouseWheel Raster", "YES", 0, 0, 0);
    turn(0.1);  // with the raster it counts as 1
    EXPECT_EQ(e.left->wheelSteps, 3);
}

TEST(X11EditorInput, AControlDoubleClickIsAPlainPress) {
    ZT_REQUIRE_XVFB();
    X11InputEditor e;
    auto click = [&](int count, uint32_t modifiers) {
        ZT_Platform::WindowEvent event;
        event.type = ZT_Platform::WindowEventType::ButtonDown;
        event.button = 1;
        event.clickCount = count;
        event.modifiers = modifiers;
        event.x = 150;
        event.y = 50;
        e.rig.view->windowEvent(event);
        event.type = ZT_Platform::WindowEventType::ButtonUp;
        e.rig.view->windowEvent(event);
    };
    click(1, 0);
    click(2, ZT_Modifier::Control);
    EXPECT_EQ(e.right->doubleClicks, 0);
    ASSERT_EQ(e.right->pressMasks.size(), 2u);
    EXPECT_EQ(e.right->pressMasks[1] & 2u, 2u);
    click(2, 0);  // without Control it is a double click
    EXPECT_EQ(e.right->doubleClicks, 1);
}

}  // namespace
