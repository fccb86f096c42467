// The control link: a drag on it moves both linked knobs (the first
// mirrored with Command, or without it under "switchProportionalCtrl"), the
// wheel turns the first backwards under "switchProportionalCtrl", a press
// on a linked knob's modulation handle reaches only that knob, the
// active-state mark ends with the release, and for MIDI learn the link
// stands for both knobs unless "isMidiLearnable" is off.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Containers/ZT_View_ControlLink.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/ControlsTestAssigner.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// Knobs on "Flt:Cut" (20, 20) and "Flt:Res" (80, 20), 48 px, both at 50
// of 0..100, a link over both, and an assigner for "MM1:Depth1".
struct LinkEditor {
    ControlsEditor e;
    ZT_View_Knob* first = nullptr;
    ZT_View_Knob* second = nullptr;
    ZT_View_ControlLink* link = nullptr;
    ZT_ControlsTest::ControlsTestAssigner* assigner = nullptr;
    // Parameter ids, filled before the editor opens because the callback binds the knobs through
    // them.
    int32_t cut = 0, res = 0, depth = 0;
    LinkEditor() {
        cut = e.door().addParameter("Flt", "Cut", k_float, 0, 100, 50);
        res = e.door().addParameter("Flt", "Res", k_float, 0, 100, 50);
        depth = e.door().addParameter("MM1", "Depth1", k_float, -100, 100, 20);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            first = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
            second = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {80, 20, 48, 48});
            first->connectParameterPort(0, e.parameter(cut));
            second->connectParameterPort(0, e.parameter(res));
            // The link spans x from 20 to 128: the first knob up to 68, a gap of 12 units, and the
            // second knob from 80.
            link = ControlsEditor::make<ZT_View_ControlLink>(v, root, "ControlLink",
                                                             {20, 20, 108, 48});
            // The link is told its knobs by name, so both have to be made before their names can
            // be read here.
            link->setProperty("linkedControl1", 1, first->getName());
            link->setProperty("linkedControl2", 1, second->getName());
            assigner = new ZT_ControlsTest::ControlsTestAssigner(&v);
            root->addControl(assigner, ZT_ViewControl::kAllLayers, false);
        });
    }
    // Drags `by` units upwards; y grows downwards, hence the subtraction. The same modifiers go
    // with the press, the drag and the release, so the whole gesture is made with one set of keys.
    void dragUp(vec2 from, float by, uint32_t modifiers) {
        EXPECT_TRUE(e.press(from, modifiers));
        e.drag({from.x, from.y - by}, modifiers);
        e.release({from.x, from.y - by}, modifiers);
    }
};

}  // namespace

TEST(ControlLink, BothControlsFollowTheFirstMirroredOnRequest) {
    struct Row {
        bool proportional;
        uint32_t modifiers;
        bool mirrored;
    };
    // The first knob is mirrored when exactly one of the two holds, the property or the Command
    // key; with both, they cancel out.
    const Row rows[] = {{false, 0, false},
                        {false, ZT_Modifier::Command, true},
                        {true, 0, true},
                        {true, ZT_Modifier::Command, false}};
    for (const Row& row : rows) {
        LinkEditor l;
        l.link->setProperty("switchProportionalCtrl", 0, row.proportional ? "YES" : "NO");
        // x = 74 lies in the gap between the knobs, so the gesture starts on the link and on
        // neither knob.
        l.dragUp({74, 44}, 20, row.modifiers);
        // The second knob's change is the yardstick, which keeps the test free of how far a knob
        // turns per unit of drag. Both start at 50: if the second reached 60, the first would have
        // to be at 40 when mirrored and at 60 otherwise.
        const float up = l.e.door().value(l.res) - 50;
        EXPECT_GT(up, 0) << "the second knob follows the drag";
        EXPECT_NEAR(l.e.door().value(l.cut) - 50, row.mirrored ? -up : up, 1e-3)
            << "proportional " << row.proportional << " modifiers " << row.modifiers;
    }
}

TEST(ControlLink, TheWheelTurnsTheFirstBackwardsWhenProportional) {
    for (const bool proportional : {false, true}) {
        LinkEditor l;
        l.link->setProperty("switchProportionalCtrl", 0, proportional ? "YES" : "NO");
        // The wheel is sent straight to the link with no modifiers, so the property alone decides
        // the first knob's direction.
        l.link->mouseWheel(2, 0);
        const float up = l.e.door().value(l.res) - 50;
        EXPECT_GT(up, 0);
        EXPECT_NEAR(l.e.door().value(l.cut) - 50, proportional ? -up : up, 1e-3);
    }
}

TEST(ControlLink, TheModulationHandleOfOneKnobTakesTheGestureAlone) {
    LinkEditor l;
    // Showing the assigner's depth parameter for `res` attaches the modulation handle to the
    // second knob. This is asserted next, as the handle's centre is used as the place to press.
    l.assigner->show(l.res, l.e.parameter(l.depth));
    ASSERT_TRUE(l.second->isAttached());
    const vec2 spot = l.second->getSpotCentre();
    EXPECT_TRUE(l.link->mouseDown(spot, 0));
    // Index 0 is the first knob and index 1 the second. The press marks the knob without the
    // handle as skipped, and the drag that follows then leaves it alone.
    EXPECT_TRUE(l.link->skips(0));
    EXPECT_FALSE(l.link->skips(1));
    l.link->mouseDrag({spot.x, spot.y - 10}, 0);
    l.link->mouseUp({spot.x, spot.y - 10}, 0);
    // The depth started at 20 and the handle was dragged 10 units up, giving 30, while both knobs
    // keep their 50.
    EXPECT_FLOAT_EQ(l.e.door().value(l.depth), 30) << "the depth follows the handle";
    EXPECT_FLOAT_EQ(l.e.door().value(l.cut), 50) << "the first knob is left out";
    EXPECT_FLOAT_EQ(l.e.door().value(l.res), 50) << "the second knob's own value stays";
}

TEST(ControlLink, TheActiveMarkEndsWithTheReleaseAndTheCountdown) {
    LinkEditor l;
    EXPECT_TRUE(l.e.press({74, 44}));
    EXPECT_TRUE(l.link->isPressed());
    l.e.release({74, 44});
    EXPECT_FALSE(l.link->isPressed());
    // Pressed state and active mark end at different times: the release clears the first at once,
    // while the mark lasts until the timer has run down, which three ticks are enough for.
    EXPECT_TRUE(l.link->showsActiveState()) << "the countdown keeps it a moment";
    for (int32_t i = 0; i < 3; ++i) l.e.tick();
    EXPECT_FALSE(l.link->showsActiveState());
}

TEST(ControlLink, MidiLearnSeesBothKnobsUnlessTurnedOff) {
    LinkEditor l;
    std::vector<ZT_parameter*> learnable;
    ASSERT_TRUE(l.link->isMidiLearnable());
    l.link->getLearnableParameters(learnable);
    // Asserted because the next two lines index the list; they also fix its order, the first
    // linked knob before the second.
    ASSERT_EQ(learnable.size(), 2u);
    EXPECT_EQ(learnable[0]->ParamID, l.cut);
    EXPECT_EQ(learnable[1]->ParamID, l.res);
    l.link->setProperty("isMidiLearnable", 1, "no");
    // Emptied first, so that the entries of the earlier call cannot be mistaken for parameters the
    // link still offers.
    learnable.clear();
    l.link->getLearnableParameters(learnable);
    EXPECT_FALSE(l.link->isMidiLearnable());
    EXPECT_TRUE(learnable.empty());
    // Turning MIDI learn off must not drop the links themselves: the saved lines still name the
    // second knob next to the explicit "no".
    const std::string lines = ZT_ControlsTest::controlLines(l.link, true);
    EXPECT_NE(lines.find("name='linkedControl2' id='1' value='" + std::string(l.second->getName())),
              std::string::npos);
    EXPECT_NE(lines.find("name='isMidiLearnable' id='1' value='no'"), std::string::npos);
}
