// The rotary switch through the headless view manager: its drag in steps
// of pixels, the wheel's one value per event, the value menu (at most 40
// values, "#hidden" entries left out), the frame positions between its two
// angle values, and a value outside its name table.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_KnobInt.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A switch at (20, 20, 28, 28) on "Mod:Pos", an integer 0..`maximum` at
// `value`, named "v0", "v1", ... unless `names` are given.
struct SwitchEditor {
    ControlsEditor e;
    ZT_View_KnobInt* knob = nullptr;
    int32_t pos = 0;
    explicit SwitchEditor(int32_t maximum = 4, float value = 2,
                          std::vector<std::string> names = {}) {
        pos = e.door().addParameter("Mod", "Pos", k_integer, 0, static_cast<float>(maximum), value);
        if (names.empty())
            for (int32_t k = 0; k <= maximum; ++k) names.push_back("v" + std::to_string(k));
        e.door().setValueNames(pos, names);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            knob =
                ControlsEditor::make<ZT_View_KnobInt>(v, root, "Rotary Switch", {20, 20, 28, 28});
            knob->connectParameterPort(0, e.parameter(pos));
        });
    }
    float value() { return e.door().value(pos); }
};

}  // namespace

TEST(RotarySwitch, ADragStepsOneValuePerStepSize) {
    struct Row {
        int32_t constSteps, stepSize;
        float up, value;
        const char* why;
    };
    const Row rows[] = {
        {1, 40, 40, 3, "40 pixels a value"},
        {1, 40, 80, 4, "two values"},
        {1, 40, 200, 4, "clamped at the maximum"},
        {0, 40, 10, 3, "constSteps 0: 40 pixels for the whole range of 4"},
    };
    for (const Row& row : rows) {
        SwitchEditor s;
        s.knob->setProperty("constSteps", 0, std::to_string(row.constSteps).c_str());
        s.knob->setProperty("stepSize", 0, std::to_string(row.stepSize).c_str());
        s.e.press({34, 34});
        s.e.drag({34, 34 - row.up});
        s.e.release({34, 34 - row.up});
        EXPECT_FLOAT_EQ(s.value(), row.value) << row.why;
    }
}

TEST(RotarySwitch, OneWheelEventMovesOneValueWhateverItsDelta) {
    SwitchEditor s;
    s.e.wheel({34, 34}, 5);
    EXPECT_FLOAT_EQ(s.value(), 3);
    s.e.wheel({34, 34}, -3);
    EXPECT_FLOAT_EQ(s.value(), 2);
}

TEST(RotarySwitch, TheValueMenuListsAtMostFortyValues) {
    struct Row {
        int32_t maximum;
        size_t items;
        const char* why;
    };
    const Row rows[] = {
        {39, 40, "40 values get their items"},
        {40, 0, "41 values get none"},
    };
    for (const Row& row : rows) {
        SwitchEditor s(row.maximum, 1);
        s.e.vm->answerMenuWithNothing();
        s.e.press({34, 34}, 2);
        ASSERT_FALSE(s.e.vm->getShownMenus().empty()) << row.why;
        size_t items = 0;
        for (const std::string& title : s.e.vm->getShownMenus().back())
            if (title.size() > 1 && title[0] == 'v') ++items;
        EXPECT_EQ(items, row.items) << row.why;
    }
}

TEST(RotarySwitch, AHiddenEntryKeepsTheOthersValueNumbers) {
    SwitchEditor s(3, 0, {"Sine", "#hidden", "Saw", "Square"});
    s.e.vm->answerMenuWith("Saw");
    s.e.press({34, 34}, 2);
    ASSERT_FALSE(s.e.vm->getShownMenus().empty());
    const std::vector<std::string>& shown = s.e.vm->getShownMenus().back();
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
              (std::vector<std::string>{"Sine", "Saw", "Square"}));
    EXPECT_FLOAT_EQ(s.value(), 2) << "\"Saw\" is still value 2";
}

TEST(RotarySwitch, TheFramePositionRunsBetweenTheAngleValues) {
    SwitchEditor s(4, 0);
    s.knob->setProperty("angleValue1", 0, "20");
    s.knob->setProperty("angleValueN", 0, "80");
    EXPECT_FLOAT_EQ(s.knob->framePosition(), 0.2f);
    float top = 4;
    s.e.door().view_setParameter(s.pos, &top);
    EXPECT_FLOAT_EQ(s.knob->framePosition(), 0.8f);
}

TEST(RotarySwitch, ANameTableShorterThanTheRangeIsNotReadBeyondItsEnd) {
    // Rebound to a parameter of type 2, the switch keeps the names of the
    // integer it showed before (only type 0 fills them): values and menu
    // entries beyond those three find no name.
    SwitchEditor s(2, 1, {"a", "b", "c"});
    const int32_t wide = s.e.door().addParameter("Mod", "Wide", k_xyAxis, 0, 100, 50);
    s.knob->connectParameterPort(0, s.e.parameter(wide));
    EXPECT_TRUE(s.knob->mouseEnter({0, 0}, {34, 34}));
    EXPECT_STREQ(s.e.vm->getDisplayInfo(0)->value, "50");
    s.e.vm->answerMenuWithNothing();
    s.e.press({34, 34}, 2);
    ASSERT_FALSE(s.e.vm->getShownMenus().empty());
    const std::vector<std::string>& shown = s.e.vm->getShownMenus().back();
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
              (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[3], "-") << "the names and the separator, the parameter items after them";
}
