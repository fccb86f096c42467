// The snapshot dial: the step under a ring point, step selection moving
// the controls of a family, interpolation across the end of the ring, the
// endless pointer, the list's entries; and entries beyond its 64.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_SnapshotDial.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/ViewTestControl.h"

#include <cmath>
#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A dial at (20, 20, 120, 120), centre (80, 80), on "Snap:Pos" (0..8); the
// family "Snap:V0".."Snap:V7" is entry 0 (base V0, alias V1: one index a
// step).
struct SnapEditor {
    ControlsEditor e;
    ZT_View_SnapshotDial* dial = nullptr;
    ZT_Test::TestControl* shower = nullptr;
    int32_t pos = 0, first = 0;
    // V0 to V7 are registered in one run, so step n is index `first` + n, and each starts at n x
    // 10. These distinct values let the tests tell which step was read or written.
    SnapEditor() {
        pos = e.door().addParameter("Snap", "Pos", k_float, 0, 8, 0);
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t id = e.door().addParameter("Snap", ("V" + std::to_string(i)).c_str(),
                                                     k_float, 0, 100, static_cast<float>(i) * 10);
            if (i == 0) first = id;
        }
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            dial = ControlsEditor::make<ZT_View_SnapshotDial>(v, root, "SnapshotDial",
                                                              {20, 20, 120, 120});
            dial->connectParameterPort(0, e.parameter(pos));
            dial->addEntry(first);
            // The alias names entry 0, so the entry has to be added first. Base and alias lie one
            // index apart, and that distance is the family's spacing.
            dial->setAlias(0, first + 1);
            // An ordinary control bound to V0, outside the dial's bounds. Its port shows whether
            // choosing a step rebinds the family's controls.
            shower = ZT_Test::TestControl::make(v, {150, 20, 20, 20});
            root->addControl(shower, ZT_ViewControl::kAllLayers, false);
            shower->connectParameterPort(0, e.parameter(first));
        });
    }
    // The ring point of direction (dx, dy) from the centre.
    vec2 ring(float dx, float dy) { return {80 + dx * 55, 80 + dy * 55}; }
    float value(int32_t step) { return e.door().value(first + step); }
};

}  // namespace

TEST(SnapshotDial, TheStepUnderARingPoint) {
    SnapEditor s;
    struct Row {
        float dx, dy;
        int32_t step;
    };
    // Step 0 is at the top and the steps run clockwise, 45 degrees each: the right is 90 / 45 =
    // step 2, the left 270 / 45 = step 6.
    const Row rows[] = {{0, -1, 0}, {1, 0, 2}, {0, 1, 4}, {-1, 0, 6}};
    for (const Row& row : rows) {
        EXPECT_TRUE(s.dial->onRing(s.ring(row.dx, row.dy)));
        EXPECT_EQ(s.dial->stepAt(s.ring(row.dx, row.dy)), row.step);
    }
    EXPECT_FALSE(s.dial->onRing({80, 80}));
}

TEST(SnapshotDial, SelectingAStepMovesTheFamilysControls) {
    SnapEditor s;
    const size_t before = s.e.door().calls.size();
    const int32_t connects = s.e.door().count("connect");
    EXPECT_FALSE(s.e.press(s.ring(0, -1))) << "the selected step: nothing";
    EXPECT_EQ(s.shower->getParamInfo(0)->ParamID, s.first);
    s.e.press(s.ring(-1, 0));
    EXPECT_EQ(s.dial->getSelectedStep(), 6);
    EXPECT_EQ(s.shower->getParamInfo(0)->ParamID, s.first + 6) << "base + 6 x 1";
    // The growth of the whole call list equals the growth of its "connect" calls, so no other kind
    // of call was made.
    EXPECT_EQ(static_cast<int32_t>(s.e.door().calls.size() - before),
              s.e.door().count("connect") - connects)
        << "a ring click sends no value: it only moves ports";
}

TEST(SnapshotDial, ASpacedFamilyMovesByItsSpacing) {
    ControlsEditor e;
    ZT_View_SnapshotDial* dial = nullptr;
    ZT_Test::TestControl* shower = nullptr;
    // The highest step, 7, of the family below reaches 100 + 7 x 4 = 128, so 130 parameters cover
    // the whole ring.
    for (int32_t i = 0; i < 130; ++i)
        e.door().addParameter("Fam", ("P" + std::to_string(i)).c_str(), k_float, 0, 1, 0);
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        dial =
            ControlsEditor::make<ZT_View_SnapshotDial>(v, root, "SnapshotDial", {20, 20, 120, 120});
        dial->addEntry(100);
        dial->setAlias(0, 104);
        shower = ZT_Test::TestControl::make(v, {150, 20, 20, 20});
        root->addControl(shower, ZT_ViewControl::kAllLayers, false);
        shower->connectParameterPort(0, e.parameter(100));
    });
    // The spacing is 104 - 100 = 4, so step 3 is 100 + 3 x 4 = 112.
    dial->selectStep(3);
    EXPECT_EQ(shower->getParamInfo(0)->ParamID, 112);
}

TEST(SnapshotDial, InterpolationRunsAcrossTheEndOfTheRing) {
    SnapEditor s;
    s.dial->selectStep(6);
    // The answer has to be set before the press, because the menu opens and is answered within it.
    s.e.vm->answerMenuWith("Interpolate <-");
    s.e.press(s.ring(0.7071f, -0.7071f), 2);  // step 1, Control
    // From step 6 (60) to step 1 (10): step 7 at a third, step 0 at two
    // thirds.
    EXPECT_NEAR(s.value(7), 60 + (10 - 60) / 3.0f, 1e-3);
    // The way from 6 to 1 is three steps long, through 7 and 0: about 43.3 at step 7 and 26.7 at
    // step 0. Step 2 lies outside it and keeps its 20.
    EXPECT_NEAR(s.value(0), 60 + (10 - 60) * 2 / 3.0f, 1e-3);
    EXPECT_FLOAT_EQ(s.value(2), 20) << "untouched";
}

TEST(SnapshotDial, CopyAndPasteOfAStep) {
    SnapEditor s;
    s.e.vm->answerMenuWith("Copy");
    s.e.press(s.ring(1, 0), 2);  // step 2
    ASSERT_TRUE(s.dial->isScrapbookFilled());
    EXPECT_FLOAT_EQ(s.dial->getScrapbook(0), 20);
    s.e.vm->answerMenuWith("Paste");
    s.e.press(s.ring(0, 1), 2);  // step 4
    // Step 4 held 40 before, so the 20 can only have come from the copied step 2.
    EXPECT_FLOAT_EQ(s.value(4), 20);
}

TEST(SnapshotDial, AFullTurnOfDragReturnsThePointer) {
    SnapEditor s;
    // The centre is not on the ring, so this press starts a drag instead of choosing a step.
    s.e.press({80, 80});
    s.e.drag({80, 80 - 42});
    EXPECT_NEAR(s.dial->getDialValue(), 1, 1e-4) << "336 / 8 pixels a step";
    EXPECT_EQ(s.dial->getSelectedStep(), 1) << "auto-select follows";
    // This point is 336 pixels from the press, 294 beyond the first drag: 1 + 294 / 42 = 8, which
    // wraps to 0.
    s.e.drag({80, 80 - 336});
    EXPECT_NEAR(s.dial->getDialValue(), 0, 1e-4);
    s.e.release({80, 80 - 336});
}

TEST(SnapshotDial, RemovingAnEntryMovesTheLastIntoItsPlace) {
    SnapEditor s;
    s.dial->addEntry(s.first + 2);
    s.dial->addEntry(s.first + 4);
    // The list goes from V0, V2, V4 to V4, V2. Removal does not keep the order, so the index of
    // the last entry changes; an index past the end reads as -1.
    s.dial->removeEntry(0);
    EXPECT_EQ(s.dial->getNumEntries(), 2);
    EXPECT_EQ(s.dial->getBase(0), s.first + 4);
    EXPECT_EQ(s.dial->getBase(1), s.first + 2);
    EXPECT_EQ(s.dial->getBase(2), -1);
}

TEST(SnapshotDial, EntriesBeyondSixtyFourAreRefused) {
    SnapEditor s;
    ZT_Test::LogCapture log;  // after the editor: its home is the log's
    // 64 is the first id past the end, 200 lies far beyond it and -1 lies below the start. Each
    // must leave the count as it was.
    s.dial->setProperty("s_parameter", 64, "Snap:V2");
    s.dial->setProperty("s_offset", 200, "Snap:V3");
    s.dial->setProperty("s_parameter", -1, "Snap:V2");
    EXPECT_EQ(s.dial->getNumEntries(), 1) << "the entry the editor made";
    EXPECT_NE(log.text().find("s_parameter id 64 is not an entry"), std::string::npos);
    // 63 is the highest id allowed. Setting it raises the count from 1 to 64, so the entries
    // between come into being too and leave no room for another.
    s.dial->setProperty("s_parameter", 63, "Snap:V2");
    EXPECT_EQ(s.dial->getNumEntries(), 64);
    EXPECT_EQ(s.dial->getBase(63), s.first + 2);
    EXPECT_FALSE(s.dial->addEntry(s.first + 5)) << "the list is full";
    EXPECT_EQ(s.dial->getNumEntries(), 64);
}
