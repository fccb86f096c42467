// The meta range editor over a core module of the test's own ("PCore":
// the eight meta axes and the ML, MR and MT triples): binding by text,
// the ranges a target gives (kept in the editor, never written into the
// engine's records), the shared double-click preset cycle, the handle and
// scale drags, and the meta line.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/XY/ZT_View_MetaRange.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// "PCore" with "X_1".."Y_4" (-100..100), the triples of metas 1 and 2,
// slots 3 ("ML13", "MR13", "MT13", "ML23", ...) and two targets ("Syn:Cut"
// 0..127 at 100 and "Syn:Pan" -24..24). A 167 x 167 editor at (20, 20),
// out of GUI-edit mode unless told.
struct MetaRangeEditor {
    ControlsEditor e;
    ZT_View_MetaRange* range = nullptr;
    int32_t axes[8] = {};
    int32_t ml[3] = {}, mr[3] = {}, mt[3] = {};
    int32_t cut = 0, pan = 0;
    explicit MetaRangeEditor(bool editMode = false) {
        const char* axisNames[8] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};
        for (int32_t i = 0; i < 8; ++i)
            axes[i] = e.door().addParameter("PCore", axisNames[i], k_xyAxis, -100, 100, 0);
        for (int32_t m = 1; m <= 2; ++m) {
            const std::string s = std::to_string(m) + "3";
            ml[m] = e.door().addParameter("PCore", ("ML" + s).c_str(), k_float, -100, 100, 50);
            mr[m] = e.door().addParameter("PCore", ("MR" + s).c_str(), k_float, -100, 100, -50);
            mt[m] = e.door().addParameter("PCore", ("MT" + s).c_str(), k_target, -1, 10000, -1);
        }
        cut = e.door().addParameter("Syn", "Cut", k_float, 0, 127, 64);
        e.door().setValue(cut, 100);
        pan = e.door().addParameter("Syn", "Pan", k_float, -24, 24, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            range =
                ControlsEditor::make<ZT_View_MetaRange>(v, root, "MetaRange", {20, 20, 167, 167});
        });
        range->setEditFlags(editMode ? ZT_ViewControl::kEditMode : 0);
        ZT_View_MetaRange::presetStep() = 0;
    }
    // Binds the triple of meta m (1 or 2) and targets `target`.
    void bind(int32_t m, int32_t target) {
        range->connectParameterPort(0, e.parameter(ml[m]));
        range->connectParameterPort(1, e.parameter(mr[m]));
        range->connectParameterPort(2, e.parameter(mt[m]));
        float t = static_cast<float>(target);
        e.door().setValue(mt[m], t);
        range->setParameterValue(2, &t);
    }
};

// Records drawn lines.
class MetaLineRecorder final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void drawLine(vec2* a, vec2* b, float width) override { lines.push_back({*a, *b}); }
    void strokeRect(ZT_Rect*, float) override {}
    void fillRect(ZT_Rect*) override {}
    void fillPath(vec2*, int, const PixelShader*) override {}
    std::vector<std::pair<vec2, vec2>> lines;
};

}  // namespace

TEST(MetaRange, TheBindingText23BindsTheTripleOfMeta2Slot3) {
    MetaRangeEditor r(true);
    r.e.vm->answerTextInputWith("23");
    r.e.doubleClick({100, 100});
    ASSERT_NE(r.range->getParamInfo(0), nullptr);
    EXPECT_STREQ(r.range->getParamInfo(0)->shortName, "ML23");
    ASSERT_NE(r.range->getParamInfo(1), nullptr);
    EXPECT_STREQ(r.range->getParamInfo(1)->shortName, "MR23");
    ASSERT_NE(r.range->getParamInfo(2), nullptr);
    EXPECT_STREQ(r.range->getParamInfo(2)->shortName, "MT23");
    ASSERT_NE(r.range->metaSource(), nullptr);
    EXPECT_STREQ(r.range->metaSource()->shortName, "Y_1");
    // Numbers outside 11..88, and no number, bind nothing.
    for (const char* text : {"9", "89", "abc"}) {
        MetaRangeEditor s(true);
        s.e.vm->answerTextInputWith(text);
        s.e.doubleClick({100, 100});
        EXPECT_EQ(s.range->getParamInfo(0), nullptr) << text;
    }
}

TEST(MetaRange, ATargetSetsTheOffsetRangesInTheEditorOnly) {
    MetaRangeEditor r;
    r.bind(1, r.cut);
    EXPECT_EQ(r.range->target(), r.e.parameter(r.cut));
    EXPECT_FALSE(r.range->isBipolar());
    EXPECT_FLOAT_EQ(r.range->upper().minimum, -127);
    EXPECT_FLOAT_EQ(r.range->upper().maximum, 127);
    EXPECT_FLOAT_EQ(r.range->lower().maximum, 127);
    EXPECT_FLOAT_EQ(r.range->lower().defaultValue, 0);
    // The engine's records of the offset parameters are untouched.
    EXPECT_FLOAT_EQ(r.e.parameter(r.ml[1])->minValue, -100);
    EXPECT_FLOAT_EQ(r.e.parameter(r.ml[1])->maxValue, 100);
    EXPECT_FLOAT_EQ(r.e.parameter(r.mr[1])->defaultValue, -50);
    // A bipolar target; then no target restores -100..100.
    float pan = static_cast<float>(r.pan);
    r.range->setParameterValue(2, &pan);
    EXPECT_TRUE(r.range->isBipolar());
    EXPECT_FLOAT_EQ(r.range->upper().maximum, 48);
    float none = -1;
    r.range->setParameterValue(2, &none);
    EXPECT_EQ(r.range->target(), nullptr);
    EXPECT_FLOAT_EQ(r.range->upper().maximum, 100);
    // An index without a record leaves no target and the ranges as they were.
    r.range->setParameterValue(2, &pan);
    float missing = 9999;
    r.range->setParameterValue(2, &missing);
    EXPECT_EQ(r.range->target(), nullptr);
    EXPECT_FLOAT_EQ(r.range->upper().maximum, 48);
}

TEST(MetaRange, DoubleClicksCycleThroughThreePresetRanges) {
    MetaRangeEditor r;
    r.bind(1, r.cut);
    struct Row {
        float upper, lower;
    };
    // Target 100 of 0..127.
    const Row rows[] = {{0, 0}, {-100, 27}, {27, -100}, {0, 0}};
    for (const Row& row : rows) {
        r.range->mouseDoubleClick({100, 100}, 0);
        EXPECT_FLOAT_EQ(r.e.door().value(r.ml[1]), row.upper);
        EXPECT_FLOAT_EQ(r.e.door().value(r.mr[1]), row.lower);
    }
    EXPECT_EQ(ZT_View_MetaRange::presetStep(), 1) << "shared, and advanced four times";
}

TEST(MetaRange, ATieBetweenTheHandlesGoesToLowerAndAFineDragMovesAHundredthPerPoint) {
    MetaRangeEditor r;
    r.bind(1, r.cut);
    // Both handles at 0 (the middle, x = 20 + 83.5): a press 9 points
    // from each starts a Lower drag.
    float zero = 0;
    r.range->setParameterValue(0, &zero);
    r.range->setParameterValue(1, &zero);
    r.range->mouseDown({103.5f, 103.5f}, 0);
    EXPECT_EQ(r.range->dragMode(), ZT_View_MetaRange::kNone) << "the centre is 83.5 from both";
    // In an editor 18 high the handles are 18 apart: a press between them
    // is 9 from each, a tie that goes to Lower.
    r.range->setBounds(ZT_Rect{20, 20, 167, 18});
    EXPECT_TRUE(r.range->mouseDown({103.5f, 29}, 0));
    EXPECT_EQ(r.range->dragMode(), ZT_View_MetaRange::kLower);
    // Fine: 150 points right raises the offset by 1.5.
    r.range->mouseDown({103.5f, 29}, ZT_Modifier::Shift);
    r.range->mouseDrag({253.5f, 29}, ZT_Modifier::Shift);
    EXPECT_FLOAT_EQ(r.e.door().value(r.mr[1]), 1.5f);
}

TEST(MetaRange, WithoutTheScaleGraphicAPressAwayFromTheHandlesIsNotTaken) {
    MetaRangeEditor r;
    r.bind(1, r.cut);
    ZT_Rect scale;
    EXPECT_FALSE(r.range->scaleRect(scale));
    EXPECT_FALSE(r.range->mouseDown({100, 100}, 0)) << "no scale graphic: the press is not taken";
}

TEST(MetaRange, TheMetaLineEndsHalfwayToTheUpperHandleAtMetaFifty) {
    MetaRangeEditor r;
    r.bind(1, r.cut);
    float half = 127.0f / 2;
    r.range->setParameterValue(0, &half);
    r.e.door().setValue(r.axes[0], 50);
    r.range->timer();
    r.range->setProperty("colours", 3, "red");
    MetaLineRecorder c;
    r.range->draw(&c);
    ASSERT_EQ(c.lines.size(), 1u);
    const float cx = 20 + 167 / 2.0f;
    EXPECT_FLOAT_EQ(c.lines[0].first.x, cx);
    EXPECT_NEAR(c.lines[0].second.x, cx + 160.0f / 8, 1e-4);
}
