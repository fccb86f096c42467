// The segment envelope editor over an engine of its own ("SEG": a 904-byte
// segment envelope block): one table of golden blocks after scripted drags,
// wheel steps, double clicks and the shape menu in each usage profile; the
// strip's segments for different start marks; the shape buttons as a radio
// group with one undo step; the magnifier's geometry, its edits of the main
// block and its link dropped when the main envelope dies; blocks copied as
// at most the parameter's size; the script lines of the properties and the
// magnifier.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_SegmentEnvelopeBlock.h"
#include "ZT_View/Controls/Curves/ZT_View_SegmentEnvelope.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/Curves/ListenerButtons.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

using SegBlock = ZT_SegmentEnvelopeBlock;

// The test block: the default with a header and reserved words the editor
// must carry, segment 8 rising (0 to 1, no bend) and segment 12 a
// Triangle.
SegBlock segmentTestBlock() {
    SegBlock b = SegBlock::makeDefault();
    b.header[0] = 7;
    b.header[1] = -9;
    for (int32_t i = 0; i < SegBlock::kSteps; ++i) b.reserved[i] = 1000 + i;
    b.startLevel[8] = 0.0f;
    b.endLevel[8] = 1.0f;
    b.curve[8] = 0.0f;
    b.shape[12] = SegBlock::kTriangle;
    return b;
}

// A strip of 256 x 64 at (0, 0): step i from x = 8 i, segment k of four
// steps 32 wide; handles 20 x 10, tools 10.
struct SegmentEnvelopeRig {
    ControlsEditor e;
    ZT_View_SegmentEnvelope* view = nullptr;
    ZT_View_SegmentEnvelope* lens = nullptr;
    int32_t env = 0;
    explicit SegmentEnvelopeRig(int32_t profile, const SegBlock& start = segmentTestBlock(),
                                float bytes = 904, bool withLens = false) {
        env = e.door().addParameter("SEG", "Envelope", k_complex, 0, bytes, 0);
        e.door().view_setParameter(env, const_cast<SegBlock*>(&start));
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_SegmentEnvelope>(vm, root, "SegmentEnvelope",
                                                                 {0, 0, 256, 64});
            view->setProperty("usage profile", 0, std::to_string(profile).c_str());
            view->connectParameterPort(0, e.parameter(env));
            view->setEditFlags(0);
            if (withLens) {
                lens = ControlsEditor::make<ZT_View_SegmentEnvelope>(vm, root, "SegmentEnvelope",
                                                                     {0, 80, 256, 64});
                lens->setName("Lens");
                lens->connectParameterPort(0, e.parameter(env));
                lens->setEditFlags(0);
                view->setProperty("magnifier", 0, "Lens");
            }
        });
    }
    SegBlock block() {
        SegBlock b;
        std::memcpy(&b, e.door().getParameterValue(env), sizeof b);
        return b;
    }
    void gesture(const std::vector<vec2>& path, uint32_t modifiers = 0) {
        e.press(path.front(), modifiers);
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k], modifiers);
        e.release(path.back(), modifiers);
    }
    void wheel(vec2 p, int32_t notches, uint32_t modifiers = 0) {
        for (int32_t i = 0; i < std::abs(notches); ++i)
            e.wheel(p, notches > 0 ? 1.0f : -1.0f, modifiers);
    }
};

// Words equal and floats within 1e-5 (wheel steps add up in float).
std::string segmentBlockDifference(const SegBlock& want, const SegBlock& got) {
    const auto* w = reinterpret_cast<const int32_t*>(&want);
    const auto* g = reinterpret_cast<const int32_t*>(&got);
    constexpr int32_t firstFloat = offsetof(SegBlock, curve) / 4,
                      endFloat = offsetof(SegBlock, reserved) / 4;
    std::string out;
    for (int32_t i = 0; i < int32_t(sizeof(SegBlock) / 4); ++i) {
        bool same = w[i] == g[i];
        float a = 0, b = 0;
        if (i >= firstFloat && i < endFloat) {
            std::memcpy(&a, w + i, 4);
            std::memcpy(&b, g + i, 4);
            same = std::fabs(a - b) <= 1e-5f;
        }
        if (!same) {
            char line[96];
            std::snprintf(line, sizeof line, " word %d: want %d/%g got %d/%g", i, w[i], double(a),
                          g[i], double(b));
            out += line;
        }
    }
    return out;
}

}  // namespace

TEST(SegmentEnvelopeEditor, GesturesGiveTheirGoldenBlocks) {
    using R = SegmentEnvelopeRig;
    using P = ZT_View_SegmentEnvelope::Profile;
    struct Case {
        const char* name;
        int32_t profile;
        std::function<void(SegBlock&)> setup;
        std::function<void(R&)> act;
        std::function<void(SegBlock&)> expect;
    };
    const auto none = [](SegBlock&) {};
    const Case cases[] = {
        // The start handle at level 0 sits at y 50..68; a drag up by the
        // full height reaches 1 and stays there.
        {"start handle up the full height", P::kMouseAll, [](SegBlock& b) { b.startLevel[0] = 0; },
         [](R& t) {
             t.gesture({{2, 55}, {2, -9}, {2, -60}});
         },
         [](SegBlock& b) { b.startLevel[0] = 1; }},
        {"end handle down to half", P::kMouseAll, none,
         [](R& t) {
             t.gesture({{30, 55}, {30, 23}});
         },
         [](SegBlock& b) { b.endLevel[0] = 0.5f; }},
        // In "level+select" a level drag sweeps: every segment passed over
        // takes the level of the vertical distance.
        {"level drag sweeps", P::kLevelSelect, none,
         [](R& t) {
             t.gesture({{2, 5}, {20, 37}, {40, 37}, {100, 37}});
         },
         [](SegBlock& b) { b.startLevel[0] = b.startLevel[4] = b.startLevel[12] = 0.5f; }},
        // In "mouse all" it does not.
        {"level drag without sweep", P::kMouseAll, none,
         [](R& t) {
             t.gesture({{2, 5}, {40, 37}, {100, 37}});
         },
         [](SegBlock& b) { b.startLevel[0] = 0.5f; }},
        // The tools of segment 0 are 10 x 10 at x 11..21 (right of the
        // start handle, which reaches x 20): shape at y 8.5, curve at 27,
        // ratchet at 45.5. From Saw, (height - 10) points up reach Square,
        // one less stays Saw.
        {"shape tool 54 up", P::kHoverTools, none,
         [](R& t) {
             t.gesture({{21, 13}, {21, -41}});
         },
         [](SegBlock& b) { b.shape[0] = SegBlock::kSquare; }},
        {"shape tool 53 up", P::kHoverTools, none,
         [](R& t) {
             t.gesture({{21, 13}, {21, -40}});
         },
         none},
        {"shape tool to the top", P::kHoverTools, none,
         [](R& t) {
             t.gesture({{21, 13}, {21, -400}});
         },
         [](SegBlock& b) { b.shape[0] = SegBlock::kTriangle; }},
        // 16 up from curve -1 gives -0.75.
        {"curve tool", P::kHoverTools, none,
         [](R& t) {
             t.gesture({{21, 30}, {21, 14}});
         },
         [](SegBlock& b) { b.curve[0] = -0.75f; }},
        // 32 up from ratchet 1 gives 1.5.
        {"ratchet tool", P::kHoverTools, none,
         [](R& t) {
             t.gesture({{21, 46}, {21, 14}});
         },
         [](SegBlock& b) { b.ratchet[0] = 1.5f; }},
        // A press on empty area in "mouse all" bends; on a rising segment
        // dragging up lowers the curve amount.
        {"curve drag on a rising segment", P::kMouseAll, none,
         [](R& t) {
             t.gesture({{80, 32}, {80, 16}});
         },
         [](SegBlock& b) { b.curve[8] = -0.25f; }},
        {"curve drag on a falling segment", P::kMouseAll, none,
         [](R& t) {
             t.gesture({{112, 32}, {112, 16}});
         },
         [](SegBlock& b) { b.curve[12] = 0.0f; }},
        // Control-press in "mouse all" drags the ratchet.
        {"control drag ratchets", P::kMouseAll, none,
         [](R& t) {
             t.gesture({{80, 32}, {80, 0}}, ZT_Modifier::Control);
         },
         [](SegBlock& b) { b.ratchet[8] = 1.5f; }},
        {"ratchet stays within 4", P::kMouseAll, none,
         [](R& t) {
             t.gesture({{80, 32}, {80, -900}}, ZT_Modifier::Control);
         },
         [](SegBlock& b) { b.ratchet[8] = 4.0f; }},
        // Wheel in "mouse all": up from Triangle gives Saw, down from Saw
        // gives Triangle.
        {"wheel up from Triangle", P::kMouseAll, none,
         [](R& t) {
             t.wheel({112, 32}, 1);
         },
         [](SegBlock& b) { b.shape[12] = SegBlock::kSaw; }},
        {"wheel down from Saw", P::kMouseAll, none,
         [](R& t) {
             t.wheel({16, 32}, -1);
         },
         [](SegBlock& b) { b.shape[0] = SegBlock::kTriangle; }},
        // Wheel in "mouse+menu": 0.1 per notch, 0.01 with Shift, 1..4.
        {"ten notches of ratchet", P::kMouseMenu, none,
         [](R& t) {
             t.wheel({16, 32}, 10);
         },
         [](SegBlock& b) { b.ratchet[0] = 2.0f; }},
        {"ten fine notches", P::kMouseMenu, none,
         [](R& t) {
             t.wheel({16, 32}, 10, ZT_Modifier::Shift);
         },
         [](SegBlock& b) { b.ratchet[0] = 1.1f; }},
        {"ratchet never below 1", P::kMouseMenu, none,
         [](R& t) {
             t.wheel({16, 32}, -3);
         },
         none},
        {"wheel does nothing in hover tools", P::kHoverTools, none,
         [](R& t) {
             t.wheel({16, 32}, 3);
         },
         none},
        // Control-press in "mouse+menu" opens the shape menu.
        {"shape menu", P::kMouseMenu, none,
         [](R& t) {
             t.e.vm->answerMenuWith("Square");
             t.gesture({{48, 32}}, ZT_Modifier::Control);
         },
         [](SegBlock& b) { b.shape[4] = SegBlock::kSquare; }},
        // A double click on a main envelope swaps the levels.
        {"double click swaps", P::kHoverTools, none,
         [](R& t) {
             t.e.doubleClick({80, 32});
         },
         [](SegBlock& b) { std::swap(b.startLevel[8], b.endLevel[8]); }},
        // No segment under the point: nothing changes.
        {"wheel outside the strip", P::kMouseAll, none,
         [](R& t) {
             t.wheel({300, 32}, 1);
         },
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegBlock start = segmentTestBlock();
        c.setup(start);
        SegmentEnvelopeRig t(c.profile, start);
        c.act(t);
        SegBlock want = start;
        c.expect(want);
        EXPECT_EQ(segmentBlockDifference(want, t.block()), "");
        EXPECT_EQ(segmentBlockDifference(want, t.view->block()), "");
    }
}

TEST(SegmentEnvelopeEditor, StartMarksDivideTheStripWithinGroupsOfFour) {
    struct Case {
        const char* name;
        std::vector<int32_t> active;  // repeated over the 32 steps
        std::vector<std::pair<float, int32_t>> xToSegment;
        int32_t segment, widthInSteps;
    };
    const Case cases[] = {
        {"one-step segments", {1}, {{4, 0}, {12, 1}, {255, 31}}, 5, 1},
        {"four-step segments", {1, 0, 0, 0}, {{4, 0}, {31, 0}, {33, 4}, {255, 28}}, 4, 4},
        // A start at the group's third step: 2 + 2; the end of the group
        // stops a segment even when no start follows.
        {"starts at 0 and 2", {1, 0, 1, 0}, {{12, 0}, {17, 2}, {31, 2}}, 2, 2},
        {"last step of a group", {1, 0, 0, 1}, {{20, 0}, {25, 3}}, 3, 1},
        // Step 0 counts as a start whatever its mark.
        {"unmarked step 0", {0, 0, 0, 0}, {{4, 0}, {40, 0}}, 0, 4},
        {"outside", {1}, {{-1, -1}, {257, -1}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegBlock b = SegBlock::makeDefault();
        for (int32_t i = 0; i < SegBlock::kSteps; ++i) b.active[i] = c.active[i % c.active.size()];
        SegmentEnvelopeRig t(ZT_View_SegmentEnvelope::kHoverTools, b);
        for (const auto& [x, segment] : c.xToSegment)
            EXPECT_EQ(t.view->segmentAt({x, 30}), segment) << x;
        EXPECT_FLOAT_EQ(t.view->segmentRect(c.segment).w, 8.0f * float(c.widthInSteps));
    }
}

TEST(SegmentEnvelopeEditor, ShapeButtonsAreARadioGroupWithOneUndoStep) {
    SegmentEnvelopeRig t(ZT_View_SegmentEnvelope::kHoverTools, segmentTestBlock(), 904, true);
    ZT_ControlsTest::ListenerButtons buttons(t.e, *t.view, 3);
    const auto lit = [&] { return buttons.lit(); };
    // Nothing selected: switching a button on changes nothing and the
    // buttons are set back.
    t.e.click(buttons.at(0));
    EXPECT_EQ(lit(), "000");
    EXPECT_EQ(segmentBlockDifference(segmentTestBlock(), t.block()), "");
    // A selection drag on the main strip picks segment 12 (a Triangle).
    t.gesture({{100, 60}});
    EXPECT_EQ(t.view->selectedSegment(), 12);
    EXPECT_EQ(lit(), "001");
    // Switching the lit button off lights it again.
    t.e.click(buttons.at(2));
    EXPECT_EQ(lit(), "001");
    // Another one changes the selected segment's shape: one undo step.
    const int32_t groups = t.e.vm->countUndoGroups();
    t.e.click(buttons.at(1));
    EXPECT_EQ(lit(), "010");
    EXPECT_EQ(t.block().shape[12], SegBlock::kSquare);
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1);
    t.e.vm->undo();
    EXPECT_EQ(segmentBlockDifference(segmentTestBlock(), t.block()), "");
}

TEST(SegmentEnvelopeEditor, TheMagnifierShowsTheSelectedGroupAndEditsTheMainBlock) {
    SegmentEnvelopeRig t(ZT_View_SegmentEnvelope::kSelectOnly, segmentTestBlock(), 904, true);
    ASSERT_EQ(t.view->magnifier(), t.lens);
    // A selection drag sweeps over segments 4 and 8 and stops on 12.
    t.gesture({{40, 60}, {70, 60}, {100, 60}});
    EXPECT_EQ(t.view->selectedSegment(), 12);
    EXPECT_EQ(t.lens->magnifyStep(), 12);
    EXPECT_EQ(t.lens->mainEnvelope(), t.view);
    // Steps 12..15 fill the middle with an inset of min(64, 40) = 40 on
    // each side: step width 44, strip from 40 - 12 * 44.
    EXPECT_FLOAT_EQ(t.lens->stepWidth(), 44.0f);
    const ZT_Rect r = t.lens->segmentRect(12);
    EXPECT_FLOAT_EQ(r.x, 40.0f);
    EXPECT_FLOAT_EQ(r.w, 176.0f);
    // A double click on the magnified segment straightens it; the main
    // block changes and reaches the engine.
    t.e.doubleClick({128, 110});
    EXPECT_EQ(t.view->block().curve[12], 0.0f);
    SegBlock want = segmentTestBlock();
    want.curve[12] = 0.0f;
    EXPECT_EQ(segmentBlockDifference(want, t.block()), "");
    // A press on the neighbour at step 8 in the magnifier selects it.
    t.e.click({20, 110});
    EXPECT_EQ(t.lens->magnifyStep(), 8);
    EXPECT_EQ(t.view->selectedSegment(), 8);
    // The main envelope dies: the magnifier edits a block of its own.
    t.view->unlink();
    delete t.view;
    t.view = nullptr;
    EXPECT_EQ(t.lens->mainEnvelope(), nullptr);
    EXPECT_EQ(t.lens->magnifyStep(), -1);
    t.e.doubleClick({100, 110});
    EXPECT_EQ(t.lens->block().startLevel[12], 0.0f);
}

TEST(SegmentEnvelopeEditor, ABlockIsCopiedAsAtMostTheParametersSize) {
    // A parameter of 520 bytes reaches up to the start levels: they and
    // what follows keep the editor's values.
    SegBlock start = segmentTestBlock();
    start.startLevel[0] = 0.25f;
    SegmentEnvelopeRig t(ZT_View_SegmentEnvelope::kHoverTools, start, 520);
    const SegBlock defaults = SegBlock::makeDefault();
    EXPECT_EQ(t.view->block().header[0], 7);
    EXPECT_EQ(t.view->block().endLevel[8], 1.0f);
    EXPECT_EQ(t.view->block().startLevel[0], defaults.startLevel[0]);
    EXPECT_EQ(t.view->block().reserved[3], 0);
}

TEST(SegmentEnvelopeEditor, ScriptLinesCarryEveryChangedValueAndTheMagnifier) {
    SegmentEnvelopeRig t(ZT_View_SegmentEnvelope::kMouseMenu, segmentTestBlock(), 904, true);
    t.view->setProperty("tool size", 0, "80");
    t.view->setProperty("handle width", 0, "80");
    FILE* file = std::tmpfile();
    t.view->outputProperties(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::fclose(file);
    const std::string name = t.view->getName();
    for (const std::string line :
         {"name='usage profile' id='0' value='mouse+menu'", "name='tool size' id='0' value='80",
          "name='handle width' id='0' value='80", "name='magnifier' id='0' value='Lens'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    EXPECT_EQ(text.find("magnify inset"), std::string::npos) << text;
}
