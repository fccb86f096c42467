// Mouse, wheel and key input from the platform view to the controls: point
// conversion, the gestures and undo steps around a drag, the undo history,
// typed values, the handle zones of GUI-edit mode, hit testing with the
// top layer and arrow navigation.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <string>
#include <vector>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// An editor whose script is a row of test controls; the first `bound` of
// them show one float parameter each ("Mod" "P<n>", 0 to 100, automatable).
// The view is fitted to the script: give the controls an extent that
// starts at (0, 0), or they move there.
struct InputEditor {
    ZT_Test::LogCapture log;
    ViewRig rig;
    std::vector<TestControl*> controls;
    std::vector<int32_t> parameters;
    TestViewMan* vm = nullptr;

    explicit InputEditor(std::vector<ZT_Rect> bounds, int bound = 1, float guiScale = 0.0f)
        : rig("TestProduct", guiScale) {
        for (int i = 0; i < bound; ++i)
            parameters.push_back(rig.door.addParameter("Mod", ("P" + std::to_string(i)).c_str(),
                                                       k_float, 0, 100, 50,
                                                       ZT_ParamFlag_Automatable));
        vm = &rig.open([this, bounds](TestViewMan& v, ZT_ViewControl* root) {
            for (const ZT_Rect& b : bounds) {
                controls.push_back(TestControl::make(v, b));
                root->addControl(controls.back(), ZT_ViewControl::kAllLayers, false);
            }
        });
        for (int i = 0; i < bound; ++i) {
            controls[i]->connectParameter("Value", "Mod", ("P" + std::to_string(i)).c_str(),
                                          nullptr);
            controls[i]->dragsValue = true;
        }
        rig.door.calls.clear();
    }
    float value(int i = 0) { return rig.door.value(parameters[i]); }
    void press(float x, float y, uint32_t modifiers = 0) {
        vec2 p = {x, y};
        vm->handleMouseDown(&p, modifiers);
    }
    void drag(float x, float y) {
        vec2 p = {x, y};
        vm->handleMouseDrag(&p, 0);
    }
    void release(float x, float y) {
        vec2 p = {x, y};
        vm->handleMouseUp(&p, 0);
    }
    // A press, drags by `dy` points in `steps` steps, a release.
    void dragBy(float x, float y, float dy, int steps) {
        press(x, y);
        for (int i = 1; i <= steps; ++i) drag(x, y + dy * static_cast<float>(i) / steps);
        release(x, y + dy);
    }
};

TEST(InputDispatch, PointsAreConvertedByTheOffsetAndTheGuiScale) {
    // GScale 5 is the scale index 8: 150 %.
    InputEditor e({{0, 0, 200, 200}}, 0, 5.0f);
    e.vm->setViewOffset({10, 20});
    e.press(160, 170);
    EXPECT_EQ(e.vm->getLastMousePosition().x, 100.0f);
    EXPECT_EQ(e.vm->getLastMousePosition().y, 100.0f);
    EXPECT_EQ(e.vm->getFocusControl(), e.controls[0]);

    InputEditor f({{0, 0, 20, 20}}, 0);
    f.press(10.5f, 3.5f);
    EXPECT_EQ(f.vm->getLastMousePosition().x, 11.0f);
    EXPECT_EQ(f.vm->getLastMousePosition().y, 4.0f);
}

TEST(InputDispatch, ADragGivesGesturesValueStepsAndOneUndoGroup) {
    InputEditor e({{0, 0, 30, 30}});
    e.dragBy(20, 20, -5, 5);  // up by 5 points: 50 -> 55
    EXPECT_FLOAT_EQ(e.value(), 55.0f);
    const std::vector<std::string>& calls = e.rig.door.calls;
    const std::string id = std::to_string(e.parameters[0]);
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls.front(), "setParameterGesture " + id + " 1");
    EXPECT_EQ(e.rig.door.count("view_setParameter " + id), 5);
    EXPECT_EQ(calls.back(), "setParameterGesture " + id + " 0");
    EXPECT_EQ(e.vm->countUndoGroups(), 1);
    EXPECT_TRUE(e.vm->canUndo());
    EXPECT_FALSE(e.vm->canRedo());
    EXPECT_FLOAT_EQ(e.controls[0]->getValue(0), 55.0f);

    e.vm->undo();
    EXPECT_FLOAT_EQ(e.value(), 50.0f);
    EXPECT_FLOAT_EQ(e.controls[0]->getValue(0), 50.0f);
    EXPECT_TRUE(e.vm->canRedo());
    e.vm->redo();
    EXPECT_FLOAT_EQ(e.value(), 55.0f);

    // Back where it started: the step reports no change and is dropped.
    e.dragBy(20, 20, 3, 1);
    e.dragBy(20, 20, -3, 1);
    EXPECT_EQ(e.vm->countUndoGroups(), 3);
    e.dragBy(20, 20, 0, 2);
    EXPECT_EQ(e.vm->countUndoGroups(), 3);
    EXPECT_NE(e.log.text().find("undoObject Change Parameter reports invalid!"), std::string::npos);
}

TEST(InputDispatch, TheHistoryKeepsTenGroupsAndANewEditCutsTheRedoTail) {
    InputEditor e({{0, 0, 30, 30}});
    for (int i = 1; i <= 11; ++i) e.dragBy(20, 20, -1, 1);  // 51 .. 61
    EXPECT_EQ(e.vm->countUndoGroups(), 10);
    for (int i = 0; i < 10; ++i) e.vm->undo();
    EXPECT_FLOAT_EQ(e.value(), 51.0f);  // the first edit's group was trimmed
    e.vm->undo();                       // nothing left to undo
    EXPECT_FLOAT_EQ(e.value(), 51.0f);

    for (int i = 0; i < 2; ++i) e.vm->redo();
    EXPECT_FLOAT_EQ(e.value(), 53.0f);
    e.dragBy(20, 20, 10, 1);  // 53 -> 43: the eight undone groups go
    EXPECT_EQ(e.vm->countUndoGroups(), 3);
    EXPECT_FALSE(e.vm->canRedo());
    e.vm->undo();
    EXPECT_FLOAT_EQ(e.value(), 53.0f);
}

TEST(InputDispatch, AGestureEndsOnlyWhereOneBegan) {
    InputEditor e({{0, 0, 30, 30}});
    const std::string id = std::to_string(e.parameters[0]);
    e.controls[0]->dragsValue = false;  // the control declines the press
    e.press(20, 20);
    e.release(20, 20);
    EXPECT_EQ(e.rig.door.count("setParameterGesture " + id + " 1"), 1);
    EXPECT_EQ(e.rig.door.count("setParameterGesture " + id + " 0"), 1);
    EXPECT_EQ(e.vm->countUndoGroups(), 0);
    EXPECT_NE(e.log.text().find("MouseUp Without Tracking"), std::string::npos);
}

TEST(InputDispatch, WheelStepsMakeOneUndoGroupThatEndsWithTheTimeout) {
    InputEditor e({{0, 0, 30, 30}});
    const std::string id = std::to_string(e.parameters[0]);
    e.controls[0]->setWheelEditEnabled(true);
    for (int i = 0; i < 3; ++i) {
        vec2 p = {20, 20};
        e.vm->handleMouseWheel(&p, 1.7f, 0);  // steps of 1 (truncated)
    }
    EXPECT_FLOAT_EQ(e.value(), 53.0f);
    EXPECT_EQ(e.vm->getWheelTarget(), e.controls[0]);
    EXPECT_EQ(e.vm->countUndoGroups(), 0);  // still open
    for (int tick = 0; tick < ZT_ViewMan::kWheelTicks; ++tick) e.vm->timerUpdate();
    EXPECT_EQ(e.vm->getWheelTarget(), nullptr);
    EXPECT_EQ(e.vm->countUndoGroups(), 1);
    EXPECT_EQ(e.rig.door.count("setParameterGesture " + id + " 1"), 1);
    EXPECT_EQ(e.rig.door.count("setParameterGesture " + id + " 0"), 1);
    e.vm->undo();
    EXPECT_FLOAT_EQ(e.value(), 50.0f);

    // A press ends a running wheel edit before it is handled.
    vec2 p = {20, 20};
    e.vm->handleMouseWheel(&p, 1.0f, 0);
    const int ends = e.controls[0]->wheelEnds;
    e.press(20, 20);
    EXPECT_EQ(e.controls[0]->wheelEnds, ends + 1);
    EXPECT_EQ(e.vm->getWheelTarget(), nullptr);
}

TEST(InputDispatch, TypedNumbersSetTheValueClampedToItsRange) {
    struct Row {
        float max;
        const char* keys;
        float expected;
    };
    for (const Row& row : {Row{100, "12.5\r", 12.5f}, Row{10, "12.5\r", 10.0f},
                           Row{100, "12345678901\r", 100.0f}, Row{100, "+", 51.0f}}) {
        InputEditor e({{0, 0, 30, 30}}, 0);
        const int32_t p = e.rig.door.addParameter("Mod", "Typed", k_float, 0, row.max, 50);
        e.rig.door.calls.clear();
        e.vm->setKeyControlEnabled(true);
        e.vm->setFocusControl(e.controls[0]);
        // The door was built before this parameter: bind it by record.
        e.controls[0]->connectParameterPort(0, e.rig.door.getParamInfo(p, false));
        for (const char* k = row.keys; *k != '\0'; ++k) e.vm->handleKeyEvent(*k, 0);
        EXPECT_FLOAT_EQ(e.rig.door.value(p), row.expected) << row.keys << " max " << row.max;
    }
    EXPECT_STREQ(ZT_ViewControl::getTypedValue(), "");
}

TEST(InputDispatch, ValueNamesAreFoundByAbbreviation) {
    InputEditor e({{0, 0, 30, 30}}, 0);
    const int32_t p = e.rig.door.addParameter("Mod", "Wave", k_integer, 0, 2, 0);
    e.vm->setKeyControlEnabled(true);
    e.vm->setFocusControl(e.controls[0]);
    e.controls[0]->connectParameterPort(0, e.rig.door.getParamInfo(p, false));
    e.controls[0]->valueNames = {{0, "Sine"}, {1, "Saw"}, {2, "Square"}};
    struct Row {
        const char* keys;
        const char* shown;
    };
    for (const Row& row :
         {Row{"s", "Sine"}, Row{"sq", "Square"}, Row{"sw", "Saw"}, Row{"x", "?!?"}}) {
        e.vm->setFocusControl(nullptr);  // a new search
        e.vm->setFocusControl(e.controls[0]);
        ZT_ViewControl::endTyping();
        for (const char* k = row.keys; *k != '\0'; ++k) e.vm->handleKeyEvent(*k, 0);
        EXPECT_STREQ(e.vm->getDisplayInfo(0)->value, row.shown) << row.keys;
    }
    ZT_ViewControl::endTyping();
    for (const char* k = "sq\r"; *k != '\0'; ++k) e.vm->handleKeyEvent(*k, 0);
    EXPECT_FLOAT_EQ(e.rig.door.value(p), 2.0f);
}

TEST(InputDispatch, HandleZonesFollowTheControlsSize) {
    struct Row {
        ZT_Rect bounds;
        vec2 point;
        uint32_t zone;
    };
    const uint32_t L = ZT_ViewControl::kEditResizeLeft, T = ZT_ViewControl::kEditResizeTop;
    const uint32_t R = ZT_ViewControl::kEditResizeRight, B = ZT_ViewControl::kEditResizeBottom;
    const uint32_t M = ZT_ViewControl::kEditMoving;
    for (const Row& row : {
             Row{{0, 0, 30, 30}, {3, 15}, L},       // 3 inside the left edge
             Row{{0, 0, 30, 30}, {15, 15}, M},      // the inner rectangle
             Row{{0, 0, 30, 30}, {1, 1}, L | T},    // top left
             Row{{0, 0, 30, 30}, {29, 29}, R | B},  // bottom right
             Row{{0, 0, 30, 30}, {13, 28}, B},      // bottom middle
             Row{{0, 0, 30, 30}, {22, 3}, M},       // the top band, off centre
             Row{{0, 0, 10, 10}, {2, 4}, L},        // 5-point handles
             Row{{0, 0, 10, 10}, {4, 9}, B},
             Row{{0, 0, 10, 10}, {5, 5}, M},  // the inner rectangle is one point
             Row{{0, 0, 10, 10}, {6, 5}, B},  // the bands overlap: bottom middle first
         }) {
        InputEditor e({row.bounds}, 0);
        TestControl* c = e.controls[0];
        c->setEditMode(true);
        EXPECT_TRUE(c->trackMouseDown(row.point, 0));
        EXPECT_EQ(c->getEditFlags() & 0x1F, row.zone)
            << row.bounds.w << " at " << row.point.x << "," << row.point.y;
    }
    InputEditor e({{0, 0, 30, 30}}, 0);
    TestControl* c = e.controls[0];
    c->setEditMode(true);
    c->setEditFlags(c->getEditFlags() | ZT_ViewControl::kEditMoveOnly);
    c->trackMouseDown({1, 1}, 0);
    EXPECT_EQ(c->getEditFlags() & 0x1F, ZT_ViewControl::kEditMoving);
    c->trackMouseDrag({11, 6}, 0);  // moved by (10, 5), one undo step "move"
    c->trackMouseUp({11, 6}, 0);
    e.vm->closeUndoGroup();
    EXPECT_EQ(c->getBounds().x, 10.0f);
    EXPECT_EQ(c->getBounds().y, 5.0f);
    e.vm->undo();
    EXPECT_EQ(c->getBounds().x, 0.0f);
    EXPECT_EQ(c->getBounds().y, 0.0f);
}

TEST(InputDispatch, TheLaterSiblingAndTheTopLayerAreHitFirst) {
    InputEditor e({{0, 0, 50, 50}, {20, 20, 50, 50}}, 0);
    ZT_ViewControl* root = e.vm->getRootControl();
    EXPECT_EQ(root->getControlInPoint({30, 30}, false, nullptr), e.controls[1]);
    EXPECT_EQ(root->getControlInPoint({10, 10}, false, nullptr), e.controls[0]);
    EXPECT_EQ(root->getControlInPoint({60, 60}, false, nullptr), e.controls[1]);
    // Raised into the top layer, the earlier sibling is on top.
    e.controls[0]->setTopLayerLevel(5);
    e.vm->addTopLayerControl(e.controls[0], true, false);
    EXPECT_EQ(root->getControlInPoint({30, 30}, false, nullptr), e.controls[0]);
    EXPECT_EQ(root->getControlInPoint({60, 60}, false, nullptr), e.controls[1]);
    // Invisible controls are not hit.
    e.controls[0]->setVisible(false, ZT_ViewControl::kAllLayers, false);
    EXPECT_EQ(root->getControlInPoint({30, 30}, false, nullptr), e.controls[1]);
}

TEST(InputDispatch, ArrowsMoveTheFocusWithinTheBandOfTheRunsFirstControl) {
    // A at the left; B to its right, lower but inside A's band; C right of
    // B at B's height, outside A's band; D below A.
    InputEditor e({{0, 0, 20, 20}, {50, 5, 20, 20}, {100, 18, 20, 20}, {0, 100, 20, 20}}, 4);
    ZT_Test::FakeViewInterface& door = e.rig.door;
    e.vm->setKeyControlEnabled(true);
    e.vm->setFocusControl(e.controls[0]);
    EXPECT_TRUE(e.vm->handleKeyEvent(ZT_Key::Right, 0));  // right: B
    EXPECT_EQ(e.vm->getFocusControl(), e.controls[1]);
    EXPECT_EQ(door.count("view_setParameter " + std::to_string(e.parameters[1])), 1);  // again
    EXPECT_TRUE(e.vm->handleKeyEvent(ZT_Key::Right, 0));  // right again, in A's band: C is outside
    EXPECT_EQ(e.vm->getFocusControl(), e.controls[1]);
    EXPECT_TRUE(e.vm->handleKeyEvent(ZT_Key::Left, 0));  // left: A
    EXPECT_EQ(e.vm->getFocusControl(), e.controls[0]);
    EXPECT_TRUE(e.vm->handleKeyEvent(ZT_Key::Down, 0));  // down re-anchors: D
    EXPECT_EQ(e.vm->getFocusControl(), e.controls[3]);
}

TEST(InputDispatch, RecentParametersAreTheLastPressedNewestFirst) {
    InputEditor e({{0, 0, 20, 20}, {30, 0, 20, 20}, {60, 0, 20, 20}}, 3);
    for (TestControl* c : e.controls) c->dragsValue = false;
    for (float x : {10.0f, 40.0f, 70.0f}) {
        e.press(x, 10);
        e.release(x, 10);
    }
    EXPECT_EQ(e.vm->getRecentParameter(1)->ParamID, e.parameters[2]);
    EXPECT_EQ(e.vm->getRecentParameter(3)->ParamID, e.parameters[0]);
    EXPECT_EQ(e.vm->getRecentParameter(4), nullptr);
}

TEST(InputDispatch, HoverCallsGoToTheControlThatAskedForThem) {
    InputEditor e({{0, 0, 20, 20}, {30, 0, 20, 20}}, 0);
    e.controls[0]->wantsHover = true;
    for (float x : {5.0f, 10.0f, 35.0f, 100.0f}) {
        vec2 p = {x, 5};
        e.vm->handleMouseMove(&p, 0);
    }
    EXPECT_EQ(e.controls[0]->mouseEnters, 1);
    EXPECT_EQ(e.controls[0]->mouseOvers, 1);
    EXPECT_EQ(e.controls[0]->mouseExits, 1);
    EXPECT_EQ(e.controls[1]->mouseEnters, 1);
    EXPECT_EQ(e.controls[1]->mouseExits, 0);  // it did not ask
}

}  // namespace
