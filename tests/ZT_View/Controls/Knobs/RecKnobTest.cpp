// The record knob: a Command-press records, the frame timer writes the
// recorded value into the step after the sequencer's current one (index =
// RecParam + step x offset), once per change; an index outside the
// engine's parameters is never written.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Knobs/ZT_View_Rec_Knob.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A record knob at (20, 20, 28, 28): "Seq:Knob" 0..100 on port 0, the
// step family "Seq:S0".."Seq:S15" (0..100) from index `family` on port 2
// and the sequencer step "Seq:Step" (a meter 0..7) on port 3.
struct RecEditor {
    ControlsEditor e;
    ZT_View_Rec_Knob* knob = nullptr;
    int32_t own = 0, family = 0, step = 0;
    // The family is registered last and in one run, so a step's index is `family` plus a multiple
    // of the offset. The defaults give 8 steps of 2 indices each, which fills the 16 parameters
    // exactly.
    explicit RecEditor(int32_t offset = 2, int32_t familySize = 16) {
        own = e.door().addParameter("Seq", "Knob", k_float, 0, 100, 50);
        step = e.door().addParameter("Seq", "Step", k_meter, 0, 7, 0);
        for (int32_t i = 0; i < familySize; ++i) {
            const int32_t id =
                e.door().addParameter("Seq", ("S" + std::to_string(i)).c_str(), k_float, 0, 100, 0);
            if (i == 0) family = id;
        }
        // The ports need the ids returned above, so the parameters have to be registered before
        // the editor opens.
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            knob = ControlsEditor::make<ZT_View_Rec_Knob>(v, root, "Rec_Knob", {20, 20, 28, 28});
            knob->connectParameterPort(0, e.parameter(own));
            knob->connectParameterPort(2, e.parameter(family));
            knob->connectParameterPort(3, e.parameter(step));
            knob->setParameterOffset(offset);
        });
    }
    int32_t writes() { return e.door().count("view_setParameter " + std::to_string(family)); }
};

}  // namespace

TEST(RecKnob, RecordingWritesTheStepAfterTheCurrentOneAndWraps) {
    struct Row {
        float current;
        int32_t index;
        const char* why;
    };
    // The target is (current + 1) mod 8, times the offset: from 3 it is 4 x 2 = 8, from 7 it is 0
    // x 2 = 0.
    const Row rows[] = {
        {3, 8, "step 4 of offset 2: RecParam + 8"},
        {7, 0, "after the last step comes step 0: RecParam itself"},
    };
    for (const Row& row : rows) {
        RecEditor r;
        r.e.door().setValue(r.step, row.current);
        r.e.press({34, 34}, ZT_Modifier::Command);
        r.e.drag({34, 24}, ZT_Modifier::Command);
        r.e.tick();
        // 5 and not 55: the recorded value does not start from the 50 that the knob's own
        // parameter holds.
        EXPECT_FLOAT_EQ(r.knob->getRecordedValue(), 5) << "10 pixels at sensitivity 1";
        EXPECT_FLOAT_EQ(r.e.door().value(r.family + row.index), 5) << row.why;
        r.e.release({34, 24});
    }
}

TEST(RecKnob, AStillPointerWritesOncePerStepChange) {
    RecEditor r;
    r.e.door().setValue(r.step, 1);
    r.e.press({34, 34}, ZT_Modifier::Command);
    // Command is held at the press alone; the drag goes on recording without it.
    r.e.drag({34, 24});
    const auto writesTo = [&](int32_t step) {
        // The space after the number keeps the text for one id from also fitting a longer id that
        // begins with the same digits.
        return r.e.door().count("view_setParameter " + std::to_string(r.family + step * 2) + " ");
    };
    for (int i = 0; i < 5; ++i) r.e.tick();
    EXPECT_EQ(writesTo(2), 1);
    // With step 1 current the target was step 2 (`family` + 4); now it is step 3 (`family` + 6).
    // The pointer has not moved, so the change of step alone brings the second write.
    r.e.door().setValue(r.step, 2);
    for (int i = 0; i < 5; ++i) r.e.tick();
    EXPECT_EQ(writesTo(3), 1);
    EXPECT_EQ(writesTo(2), 1);
    r.e.release({34, 24});
}

TEST(RecKnob, AStepBeyondTheEnginesParametersIsNotWritten) {
    struct Row {
        int32_t offset;
        const char* why;
    };
    // Step 3 is current in both rows, so step 4 is the target: 4 x 16 = 64 and 4 x -40 = -160 from
    // the family's first index.
    const Row rows[] = {{16, "step 4 of offset 16 lies 64 beyond a family of 16"},
                        {-40, "a negative offset points below the first parameter"}};
    for (const Row& row : rows) {
        RecEditor r(row.offset);
        ZT_Test::LogCapture log;  // after the editor: its home is the log's
        // This counts writes to every parameter, so one to the knob's own value would show as
        // well.
        const int32_t before = r.e.door().count("view_setParameter");
        r.e.door().setValue(r.step, 3);
        r.e.press({34, 34}, ZT_Modifier::Command);
        r.e.drag({34, 24});
        r.e.tick();
        EXPECT_EQ(r.e.door().count("view_setParameter"), before) << row.why;
        EXPECT_NE(log.text().find("names no parameter"), std::string::npos) << row.why;
        r.e.release({34, 24});
    }
}

TEST(RecKnob, OptionClickSetsTheDefaultWithoutADrag) {
    RecEditor r;
    // The value has to leave its default of 50 first, or the check for 50 below would pass without
    // the click doing anything.
    float v = 20;
    r.e.door().view_setParameter(r.own, &v);
    EXPECT_FALSE(r.e.press({34, 34}, ZT_Modifier::Option));
    EXPECT_FLOAT_EQ(r.e.door().value(r.own), 50);
    EXPECT_EQ(r.knob->getRecordState(), ZT_View_Rec_Knob::kOff);
}
