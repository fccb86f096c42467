// The meta XY pad: the axis steps of the range table at its boundaries,
// the drag (steps, sensitivity, fine, inversion of the odd pairs), the
// refused press outside the grab circle, the wheel on the Y ports only,
// the double clicks by display mode, the assignment from the selected
// controls, and its script lines.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/XY/ZT_View_MetaXY.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A 28 x 28 pad at (100, 100) with ports 0, 1 (X) and 4, 5 (Y) bound to
// "M:X1", "M:X2", "M:Y1", "M:Y2" (min..max, default and value 50 unless told).
struct MetaXYEditor {
    ControlsEditor e;
    ZT_View_MetaXY* pad = nullptr;
    int32_t p[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    explicit MetaXYEditor(float minimum = 0, float maximum = 127, int32_t mode = 0,
                          float def = 50) {
        const int32_t ports[] = {0, 1, 4, 5};
        const char* names[] = {"X1", "X2", "Y1", "Y2"};
        for (int32_t i = 0; i < 4; ++i)
            p[ports[i]] = e.door().addParameter("M", names[i], k_float, minimum, maximum, def);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            pad = ControlsEditor::make<ZT_View_MetaXY>(v, root, "MetaXY", {100, 100, 28, 28});
            for (int32_t port : ports) pad->connectParameterPort(port, e.parameter(p[port]));
            pad->setProperty("displayMode", 0, std::to_string(mode).c_str());
            pad->setEditFlags(0);
        });
    }
    float value(int32_t port) { return e.door().value(p[port]); }
    void gesture(vec2 from, vec2 to, uint32_t modifiers = 0) {
        e.press(from, modifiers);
        e.drag(to, modifiers);
        e.release(to, modifiers);
    }
};

}  // namespace

TEST(MetaXYPad, TheAxisStepFollowsTheRangeTableAtItsBoundaries) {
    struct Row {
        float d, x, y;
    };
    // The X and Y rows differ only between 500 and 6400.
    const Row rows[] = {
        {20000, 200, 200}, {10001, 200, 200},    {10000, 100, 100}, {6401, 100, 100},
        {6400, 100, 20},   {5000, 50, 20},       {2500, 10, 20},    {1500, 10, 10},
        {640, 10, 4},      {500, 4, 4},          {191, 4, 4},       {190, 2, 2},
        {131, 2, 2},       {130, 1, 1},          {127, 1, 1},       {75, 1, 1},
        {74, 0.4f, 0.4f},  {24, 0.4f, 0.4f},     {16, 0.4f, 0.4f},  {15, 0.2f, 0.2f},
        {8, 0.2f, 0.2f},   {7.9f, 0.04f, 0.04f}, {1, 0.04f, 0.04f},
    };
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(ZT_View_MetaXY::stepForRange(r.d, false), r.x) << "d " << r.d;
        EXPECT_FLOAT_EQ(ZT_View_MetaXY::stepForRange(r.d, true), r.y) << "d " << r.d;
    }
}

TEST(MetaXYPad, ADragAddsTheScaledOffsetToTheValuesAtThePress) {
    struct Row {
        uint32_t modifiers;
        float sensitivity;
        float x1, x2, y1, y2;
        const char* why;
    };
    // Range 0..127: step 1. 10 right and 10 up from values 50.
    const Row rows[] = {
        {0, 1, 55, 55, 55, 55, "half a step per point on both axes"},
        {ZT_Modifier::Shift, 1, 50.1f, 50.1f, 50.1f, 50.1f, "fine: a hundredth of a step"},
        {ZT_Modifier::Command, 1, 55, 45, 55, 45, "Command: the odd pairs the other way"},
        {0, 2, 60, 60, 55, 55, "sensitivity X 2 doubles the X offset only"},
    };
    for (const Row& r : rows) {
        MetaXYEditor m;
        m.pad->setProperty("controlSensitivityX", 0, std::to_string(r.sensitivity).c_str());
        m.gesture({114, 114}, {124, 104}, r.modifiers);
        EXPECT_NEAR(m.value(0), r.x1, 1e-4) << r.why;
        EXPECT_NEAR(m.value(1), r.x2, 1e-4) << r.why;
        EXPECT_NEAR(m.value(4), r.y1, 1e-4) << r.why;
        EXPECT_NEAR(m.value(5), r.y2, 1e-4) << r.why;
        EXPECT_FALSE(m.pad->isGrabbing());
    }
    // A drag back to the press point restores the values at the press;
    // the clamp holds at the range.
    MetaXYEditor m;
    m.e.press({114, 114});
    m.e.drag({1000, 114});
    EXPECT_FLOAT_EQ(m.value(0), 127);
    m.e.drag({114, 114});
    m.e.release({114, 114});
    EXPECT_FLOAT_EQ(m.value(0), 50);
}

TEST(MetaXYPad, InversionIsSetOnlyByAPressInDisplayModeZero) {
    MetaXYEditor m;
    m.gesture({114, 114}, {114, 114}, ZT_Modifier::Command);
    EXPECT_TRUE(m.pad->isInverted());
    m.pad->setProperty("displayMode", 0, "1");
    m.gesture({114, 114}, {124, 114});
    EXPECT_TRUE(m.pad->isInverted()) << "mode 1 keeps the last mode-0 setting";
    EXPECT_FLOAT_EQ(m.value(1), 45);
}

TEST(MetaXYPad, InGrabFeedbackAPressOutsideTheCircleMovesNothing) {
    MetaXYEditor m(0, 127, ZT_View_MetaXY::kGrabFeedback);
    // The pad is 28 wide: every point of it lies within the radius 30, so
    // the test widens the pad.
    m.pad->setBounds(ZT_Rect{100, 100, 100, 100});
    m.e.press({101, 101});
    EXPECT_FALSE(m.pad->isGrabbing());
    m.e.drag({190, 101});
    m.e.release({190, 101});
    EXPECT_FLOAT_EQ(m.value(0), 50);
    // Inside: the gesture moves; after the release the resting graphic
    // fades in from 0.58 to 1 in seven ticks.
    m.gesture({150, 150}, {160, 150});
    EXPECT_FLOAT_EQ(m.value(0), 55);
    m.pad->timer();
    EXPECT_FLOAT_EQ(m.pad->fade(), 0.58f);
    for (int i = 0; i < 6; ++i) m.pad->timer();
    EXPECT_FLOAT_EQ(m.pad->fade(), 1.0f);
}

TEST(MetaXYPad, TheWheelMovesOnlyTheYPortsByTheStepWithoutSensitivity) {
    MetaXYEditor m;
    m.pad->setProperty("controlSensitivityY", 0, "3");
    EXPECT_FLOAT_EQ(m.pad->sensitivityX(), 1) << "Y's key leaves X alone";
    m.pad->mouseWheel(2, 0);
    EXPECT_FLOAT_EQ(m.value(0), 50);
    EXPECT_FLOAT_EQ(m.value(4), 52);
    EXPECT_FLOAT_EQ(m.value(5), 52);
    m.pad->mouseWheel(2, ZT_Modifier::Command);
    EXPECT_FLOAT_EQ(m.value(4), 54);
    EXPECT_FLOAT_EQ(m.value(5), 50) << "Command: port 5 the other way";
}

TEST(MetaXYPad, TheDoubleClickResetsByDisplayMode) {
    {
        MetaXYEditor m(0, 127, 0, 20);
        m.e.door().setValue(m.p[0], 90);
        m.e.door().setValue(m.p[4], 90);
        m.pad->mouseDoubleClick({114, 114}, 0);
        EXPECT_FLOAT_EQ(m.value(0), 20);
        EXPECT_FLOAT_EQ(m.value(4), 20);
    }
    {
        // Pan width: no Y at its maximum sends the Y ports to their
        // maximums, one at its maximum to their minimums; X to its default.
        MetaXYEditor m(0, 127, ZT_View_MetaXY::kPanWidth, 20);
        m.e.door().setValue(m.p[0], 90);
        m.pad->mouseDoubleClick({114, 114}, 0);
        EXPECT_FLOAT_EQ(m.value(0), 20);
        EXPECT_FLOAT_EQ(m.value(4), 127);
        EXPECT_FLOAT_EQ(m.value(5), 127);
        m.e.door().setValue(m.p[4], 60);
        m.pad->mouseDoubleClick({114, 114}, 0);
        EXPECT_FLOAT_EQ(m.value(4), 0);
        EXPECT_FLOAT_EQ(m.value(5), 0);
    }
    {
        MetaXYEditor m(0, 127, ZT_View_MetaXY::kGraphicsOnly, 20);
        m.e.door().setValue(m.p[0], 90);
        m.pad->mouseDoubleClick({114, 114}, 0);
        EXPECT_FLOAT_EQ(m.value(0), 90) << "mode 3 does nothing";
    }
}

TEST(MetaXYPad, SelectionToXBindsTheFirstPortsOfUpToFourSelectedControls) {
    ControlsEditor e;
    std::vector<int32_t> params;
    for (int32_t i = 0; i < 6; ++i)
        params.push_back(
            e.door().addParameter("S", ("P" + std::to_string(i)).c_str(), k_float, 0, 1, 0));
    const int32_t old = e.door().addParameter("S", "Old", k_float, 0, 1, 0);
    ZT_View_MetaXY* pad = nullptr;
    std::vector<ZT_ViewControl*> others;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        pad = ControlsEditor::make<ZT_View_MetaXY>(v, root, "MetaXY", {0, 0, 28, 28});
        pad->connectParameterPort(2, e.parameter(old));
        // Five selected controls bound to P0..P4, one selected but unbound
        // (skipped), and one bound but not selected (P5, not asked).
        for (int32_t i = 0; i < 7; ++i) {
            auto* c = ControlsEditor::make<ZT_View_MetaXY>(v, root, "MetaXY",
                                                           {40.0f + 30 * i, 0, 28, 28});
            others.push_back(c);
            if (i == 1) continue;
            const int32_t n = i == 0 ? 0 : i - 1;
            c->connectParameterPort(0, e.parameter(params[i == 6 ? 5 : n]));
        }
    });
    for (size_t i = 0; i < others.size(); ++i)
        others[i]->setEditFlags(i == 6 ? ZT_ViewControl::kEditMode
                                       : ZT_ViewControl::kEditMode | ZT_ViewControl::kEditSelected);
    pad->assignFromSelection(false);
    EXPECT_EQ(ZT_View_MetaXY::metaXYAssignMode(), 0);
    std::vector<int32_t> bound;
    for (int32_t port = 0; port < 4; ++port) {
        ZT_parameter* p = pad->getParamInfo(port);
        bound.push_back(p != nullptr ? p->ParamID : -1);
    }
    EXPECT_EQ(bound, (std::vector<int32_t>{params[0], params[1], params[2], params[3]}))
        << "the first four answers, the old binding of port 2 gone";
    EXPECT_EQ(pad->getParamInfo(4), nullptr) << "the Y ports stay unbound";
}

TEST(MetaXYPad, ModeZeroWritesNoOwnLinesButTheChangedProperties) {
    MetaXYEditor m;
    const std::string line = ZT_ControlsTest::controlLines(m.pad, false);
    EXPECT_EQ(line.find("name='displayMode'"), std::string::npos);
    EXPECT_NE(ZT_ControlsTest::controlLines(m.pad, true)
                  .find("name='displayLineWidth' id='0' value='1.50'"),
              std::string::npos);
    m.pad->setProperty("displayMode", 0, "2");
    const std::string two = ZT_ControlsTest::controlLines(m.pad, false);
    const char* order[] = {"displayMode' id='0' value='2'",
                           "displayLineWidth' id='0' value='1.500000'",
                           "displayPaddingHigh",
                           "displayPaddingSides",
                           "controlSensitivityX",
                           "controlSensitivityY"};
    size_t at = 0;
    for (const char* key : order) {
        const size_t next = two.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
}
