// The knob through the headless view manager's input: the angle mapping,
// the drag formulas (sensitivity, fine, custom scale, snap, quantise,
// modulo), the wheel, the inactive knob of a value named "none", and its
// modulation arc; plus the faults the knob must not have: an arc longer
// than its point buffer, a quantise step larger than the range, a modulo
// without a period, a name value outside its table.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Knobs/ZT_KnobFamily.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cmath>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A knob at (20, 20, 48, 48), centre (44, 44), on parameter "Mod:Cut"
// (0..100 unless told, at `value`), and a "Mod:Mode" enumeration of three
// names for its menu port.
struct KnobEditor {
    ControlsEditor e;
    ZT_View_Knob* knob = nullptr;
    int32_t cut = 0, mode = 0;
    explicit KnobEditor(float minimum = 0, float maximum = 100, float value = 50, float def = 50,
                        bool bindMenu = false, float menuValue = 1) {
        cut = e.door().addParameter("Mod", "Cut", k_float, minimum, maximum, def);
        e.door().setValue(cut, value);
        mode = e.door().addParameter("Mod", "Mode", k_integer, 0, 2, menuValue);
        e.door().setValueNames(mode, {"none", "Saw", "Sqr"});
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
            knob->connectParameterPort(0, e.parameter(cut));
            if (bindMenu) knob->connectParameterPort(1, e.parameter(mode));
        });
    }
    float value() { return e.door().value(cut); }
    // A press at the centre, a drag `up` points upwards, and the release.
    void dragUp(float up, uint32_t modifiers = 0) {
        e.press({44, 44}, modifiers);
        e.drag({44, 44 - up}, modifiers);
        e.release({44, 44 - up}, modifiers);
    }
};

// Records the polylines stroked.
class KnobStrokeRecorder final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void strokePath(vec2* points, int count, bool closed, float width) override {
        paths.emplace_back(points, points + count);
        widths.push_back(width);
    }
    std::vector<std::vector<vec2>> paths;
    std::vector<float> widths;
};

// The sweep position of a point around centre c (0 lower left, 1 lower
// right).
float knobSweepOf(const vec2& p, const vec2& c) {
    const float degrees = std::atan2(p.x - c.x, c.y - p.y) * 180.0f / 3.14159265f;
    return degrees / 300.0f + 0.5f;
}

}  // namespace

TEST(Knob, APressInTheRingSetsTheValueFromTheAngle) {
    struct Row {
        vec2 point;
        float value;
        const char* why;
    };
    // Radius 30 around (44, 44), outside the inner circle of 24.
    const Row rows[] = {
        {{14, 44}, 20, "straight left is 20 % of the range"},
        {{44, 14}, 50, "straight up is the middle"},
        {{74, 44}, 80, "straight right is 80 %"},
        {{29, 70}, 0, "30 degrees left of straight down gives the minimum"},
        {{56, 71}, 100, "25 degrees right of straight down gives the maximum"},
        {{44, 74}, 37, "straight down is the dead zone: the value stays"},
    };
    for (const Row& row : rows) {
        KnobEditor k(0, 100, 37);
        k.knob->setRadialExtent(1.0f);
        EXPECT_TRUE(k.e.press(row.point)) << row.why;
        EXPECT_FLOAT_EQ(k.value(), row.value) << row.why;
        // Only a press that set the value follows the angle.
        EXPECT_EQ(ZT_View_Knob::isAngleFollowing(), row.value != 37) << row.why;
        k.e.release(row.point);
    }
}

TEST(Knob, TheAngleMappingStepsByTheRange) {
    struct Row {
        float maximum, value;
    };
    // 100 degrees into the sweep: a third of the range, stepped.
    const Row rows[] = {{20, 6.5f}, {40, 13.0f}, {100, 33.0f}};
    for (const Row& row : rows) {
        KnobEditor k(0, row.maximum, 0, 0);
        k.knob->setBounds({0, 0, 48, 48});
        EXPECT_FLOAT_EQ(k.knob->pointToValue({24.0f - 766.0f, 24.0f - 643.0f}), row.value)
            << "range " << row.maximum;
    }
}

TEST(Knob, DragsMoveBySensitivityFineScaleSnapAndQuantise) {
    {
        KnobEditor k;
        k.dragUp(20);
        EXPECT_FLOAT_EQ(k.value(), 60) << "0.5 units a pixel at sensitivity 1";
    }
    {
        KnobEditor k;
        k.dragUp(20, ZT_Modifier::Shift);
        EXPECT_FLOAT_EQ(k.value(), 50.2f) << "Shift: 0.01 a pixel";
    }
    {
        KnobEditor k;
        k.knob->setCustomScale(2);
        k.dragUp(7);
        EXPECT_FLOAT_EQ(k.value(), 64) << "custom scale 2: trunc(7 x 2) units";
    }
    {
        KnobEditor k;
        k.knob->setQuantise(5, false);
        k.dragUp(17);
        EXPECT_FLOAT_EQ(k.value(), 55) << "a target of 58.5 steps down to 55";
    }
    {
        KnobEditor k(0, 100, 90);
        k.knob->setQuantise(30, false);
        k.dragUp(70);
        EXPECT_FLOAT_EQ(k.value(), 90) << "125 is not clamped: 120, brought back to 90";
    }
}

TEST(Knob, ASnapPointHoldsForThreeDragSteps) {
    KnobEditor k(0, 100, 28);
    k.knob->setCustomSnap(10);
    k.e.press({44, 44});
    std::vector<float> seen;
    for (float up : {4.0f, 6.0f, 8.0f, 10.0f, 12.0f}) {
        k.e.drag({44, 44 - up});
        seen.push_back(k.value());
    }
    k.e.release({44, 32});
    EXPECT_EQ(seen, (std::vector<float>{30, 30, 30, 30, 34}));
}

TEST(Knob, ModuloWrapsThePointerAndADoubleClickFindsTheNearestDefault) {
    KnobEditor k(0, 127, 30, 64);
    k.knob->setQuantise(12, true);
    EXPECT_FLOAT_EQ(k.knob->pointerPosition(), 0.5f) << "30 / 12 wrapped";
    k.e.doubleClick({44, 44});
    EXPECT_FLOAT_EQ(k.value(), 28) << "64 - 3 x 12, the repetition nearest to 30";
}

TEST(Knob, TheWheelStepsByTheSensitivityShiftOrTheQuantiseStep) {
    struct Row {
        float start, quantise;
        uint32_t modifiers;
        float value;
        const char* why;
    };
    const Row rows[] = {
        {50, 0, 0, 51, "one step is 2 pixels of drag: 1 unit"},
        {50, 0, ZT_Modifier::Shift, 50.01f, "Shift: 0.01"},
        {50, 5, 0, 55, "the quantise step"},
        {98, 5, 0, 98, "a quantise step beyond the maximum is not taken"},
    };
    for (const Row& row : rows) {
        KnobEditor k(0, 100, row.start);
        k.knob->setQuantise(row.quantise, false);
        k.e.wheel({44, 44}, 1, row.modifiers);
        EXPECT_FLOAT_EQ(k.value(), row.value) << row.why;
    }
}

TEST(Knob, AValueNamedNoneMakesTheKnobInactive) {
    KnobEditor k(0, 100, 20, 50, true, 0);
    EXPECT_FALSE(k.knob->isKnobActive());
    EXPECT_FLOAT_EQ(k.knob->pointerPosition(), 0.5f) << "drawn at its default";
    k.e.wheel({44, 44}, 1);
    EXPECT_FLOAT_EQ(k.value(), 20) << "the wheel does nothing";
    k.e.vm->answerMenuWith("Saw");
    EXPECT_FALSE(k.e.press({44, 44})) << "a click opens the name menu";
    ASSERT_FALSE(k.e.vm->getShownMenus().empty());
    const std::vector<std::string>& shown = k.e.vm->getShownMenus().back();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "none");
    EXPECT_NE(k.e.vm->shownFlags.back()[0] & ZT_MenuItem::kChecked, 0u);
    EXPECT_EQ(k.e.vm->shownUnderMouse.back(), 1);
    EXPECT_FLOAT_EQ(k.e.door().value(k.mode), 1) << "the chosen name's value";
    EXPECT_TRUE(k.knob->isKnobActive());
}

// The info line shows a parameter's whole long name (hosts show up to 59
// characters): a name of 35 characters was cut at 31.
TEST(Knob, TheInfoLineShowsTheWholeLongName) {
    KnobEditor k;
    const std::string name(31, 'n');  // the long name: "Mod " and the short name
    const int32_t wide = k.e.door().addParameter("Mod", name.c_str(), k_float, 0, 100, 50);
    k.knob->connectParameterPort(0, k.e.parameter(wide));
    ASSERT_TRUE(k.knob->mouseEnter({0, 0}, {44, 44}));
    EXPECT_EQ(std::string(k.e.vm->getDisplayInfo(0)->name), "Mod " + name);
}

TEST(Knob, TheCaptionShowsTheCurrentName) {
    KnobEditor k(0, 100, 20, 50, true, 2);
    auto* label = dynamic_cast<ZT_View_Label*>(k.e.vm->createControl("Label"));
    ASSERT_NE(label, nullptr);
    k.knob->addControl(label, ZT_ViewControl::kAllLayers, false);
    EXPECT_STREQ(label->getText(), "Sqr");
    label->setProperty("labeltext", 0, "scripted");
    EXPECT_STREQ(label->getText(), "Sqr") << "the name table owns the caption";
    float none = 0;
    k.e.door().view_setParameter(k.mode, &none);
    EXPECT_STREQ(label->getText(), "...");
}

TEST(Knob, ANameValueOutsideTheTableNamesNothing) {
    KnobEditor k(0, 100, 20, 50, true, 1);
    for (float v : {7.0f, -3.0f, 1.0e9f, std::nanf("")}) {
        k.knob->setParameterValue(1, &v);
        EXPECT_TRUE(k.knob->isKnobActive()) << v;
    }
}

TEST(Knob, TheModulationArcOfASymmetricRangeCoversHalfTheSweep) {
    KnobEditor k(-50, 50, 0, 0);
    KnobStrokeRecorder context;
    k.knob->MC_drawModulation(&context, 0, nullptr, nullptr, 100);
    ASSERT_EQ(context.paths.size(), 2u) << "the colour, then the highlight at half width";
    EXPECT_FLOAT_EQ(context.widths[1], context.widths[0] * 0.5f);
    const std::vector<vec2>& arc = context.paths[0];
    ASSERT_GE(arc.size(), 2u);
    const vec2 c = {44, 44};
    EXPECT_NEAR(knobSweepOf(arc.front(), c), 0.5f, 1e-3);
    EXPECT_NEAR(knobSweepOf(arc.back(), c), 1.0f, 1e-3);
}

TEST(Knob, AnArcLongerThanItsBufferKeepsItsEnds) {
    // 400 points wide: the whole sweep would take trunc(3 x 190) = 570
    // points of a buffer of 200.
    KnobEditor k(0, 100, 0, 0);
    k.knob->setBounds({0, 0, 400, 400});
    KnobStrokeRecorder context;
    k.knob->MC_drawModulation(&context, 0, nullptr, nullptr, 100);
    ASSERT_EQ(context.paths.size(), 2u);
    const std::vector<vec2>& arc = context.paths[0];
    EXPECT_EQ(arc.size(), static_cast<size_t>(ZT_KnobFamily::kMaxArcPoints));
    EXPECT_NEAR(knobSweepOf(arc.front(), {200, 200}), 0.0f, 1e-3);
    EXPECT_NEAR(knobSweepOf(arc.back(), {200, 200}), 1.0f, 1e-3);
}

TEST(Knob, QuantiseStepsBeyondTheRangeNeitherLoopNorLeaveTheSweep) {
    // A step above half the range leaves fewer than two pointer steps, a
    // step above the range has no repetition inside it, and a modulo of
    // step 0 has no period. Each case must end (a loop would hang the
    // test until CTest's timeout), inside the range.
    {
        KnobEditor k(0, 10, 5, 5);
        k.knob->setQuantise(8, false);
        EXPECT_FLOAT_EQ(k.knob->pointerPosition(), 0.5f) << "continuous";
    }
    {
        KnobEditor k(0, 10, 5, 5);
        k.knob->setQuantise(20, false);
        k.dragUp(200);
        EXPECT_GE(k.value(), 0);
        EXPECT_LE(k.value(), 10);
        k.dragUp(-400);
        EXPECT_GE(k.value(), 0);
        EXPECT_LE(k.value(), 10);
    }
    {
        KnobEditor k(0, 10, 3, 5);
        k.knob->setQuantise(0, true);
        const float p = k.knob->pointerPosition();
        EXPECT_TRUE(p >= 0.0f && p <= 1.0f);
        k.e.doubleClick({44, 44});
        EXPECT_FLOAT_EQ(k.value(), 5) << "no period: the default itself";
    }
    {
        KnobEditor k(0, 10, 3, 5);
        k.knob->setQuantise(25, true);
        k.e.doubleClick({44, 44});
        EXPECT_GE(k.value(), 0);
        EXPECT_LE(k.value(), 10);
    }
}

TEST(Knob, OptionClickSetsTheDefaultWithoutADrag) {
    KnobEditor k(0, 100, 20, 50);
    EXPECT_FALSE(k.e.press({44, 44}, 4));
    EXPECT_FLOAT_EQ(k.value(), 50);
}

TEST(Knob, AControlClickWithoutAParameterDoesNothing) {
    ControlsEditor e;
    ZT_View_Knob* knob = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
    });
    ASSERT_NE(knob, nullptr);
    EXPECT_FALSE(e.press({44, 44}, ZT_Modifier::Control));
    EXPECT_TRUE(e.vm->getShownMenus().empty());
}
