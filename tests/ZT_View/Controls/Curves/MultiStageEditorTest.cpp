// The multi-stage envelope editor over an engine of its own ("MSG": two
// 560-byte envelope blocks and their phase meters): one table of golden
// blocks after scripted drags, Command-clicks and menu commands (snaps,
// adding at 32 and deleting at 1 segment, the loop indices that follow,
// quantising, scaling, spacing, bending and straightening, the loop
// markers, the point menu), one undo step per gesture and per menu
// command, the view's zoom limits and its fit, the phase pointer, the
// engine's block taken on the tick, and blocks with broken counts.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_MSEGBlock.h"
#include "ZT_View/Controls/Curves/ZT_View_MultiStage.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/CurveParameters.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// The test envelope: 6 segments, the loop from point 2 to point 4.
ZT_MSEGEnvelope multiStageTestBlock() {
    return ZT_Test::multiStageFixtureBlock();
}

// An envelope area of 208 x 72 at (15, 22): 16 units of 13 pixels, time
// t at x = 15 + 13 t, level v at y = 94 - 72 v; the loop strip above
// y = 20. The view manager rounds event positions to whole points, so the
// scripted positions are whole points (the test levels are eighths).
struct MultiStageRig {
    ControlsEditor e;
    ZT_View_MultiStage* view = nullptr;
    int32_t env1 = 0, env2 = 0, phase1 = 0;
    explicit MultiStageRig(const ZT_MSEGEnvelope& start = multiStageTestBlock(),
                           float bytes = 560) {
        env1 = e.door().addParameter("MSG", "Env1", 0x504, 0, bytes, 0);
        env2 = e.door().addParameter("MSG", "Env2", 0x504, 0, 560, 0);
        phase1 = e.door().addParameter("MSG", "Phase1", k_meter, 0, 128, 0);
        e.door().view_setParameter(env1, const_cast<ZT_MSEGEnvelope*>(&start));
        const ZT_MSEGEnvelope plain = ZT_MSEGEnvelope::makeDefault();
        e.door().view_setParameter(env2, const_cast<ZT_MSEGEnvelope*>(&plain));
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_MultiStage>(vm, root, "MultiStage",
                                                            {10, 10, 218, 100});
            view->connectParameterPort(0, e.parameter(env1));
            view->connectParameterPort(4, e.parameter(phase1));
            view->connectParameterPort(1, e.parameter(env2));
            view->setEditFlags(0);
        });
        e.tick();
    }
    ZT_MSEGEnvelope block(int32_t index = -1) {
        ZT_MSEGEnvelope b;
        std::memcpy(&b, e.door().getParameterValue(index < 0 ? env1 : index), sizeof b);
        return b;
    }
    static vec2 at(float t, float v) { return {15.0f + 13.0f * t, 94.0f - 72.0f * v}; }
    void gesture(const std::vector<vec2>& path, uint32_t modifiers = 0) {
        e.press(path.front(), modifiers);
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k], modifiers);
        e.release(path.back(), modifiers);
    }
    void click(vec2 p, uint32_t modifiers = 0) {
        if (e.press(p, modifiers)) e.release(p, modifiers);
    }
    // The envelope menu (Control-click on empty space after the last point).
    void envelopeMenu(const std::string& entry) {
        e.vm->answerMenuWith(entry);
        click({200, 30}, ZT_Modifier::Control);
    }
    void pointMenu(int32_t point, const std::string& entry) {
        const ZT_MSEGPoint& p = view->envelope(0).points[point];
        e.vm->answerMenuWith(entry);
        click(at(p.time, p.level), ZT_Modifier::Control);
    }
};

bool sameBlock(const ZT_MSEGEnvelope& a, const ZT_MSEGEnvelope& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string describe(const ZT_MSEGEnvelope& b) {
    std::string s = "n " + std::to_string(b.numSegments) + " loop " + std::to_string(b.loopStart) +
                    ".." + std::to_string(b.loopEnd) + " mode " + std::to_string(b.modeWord) + ":";
    for (int32_t i = 0; i <= std::min(b.numSegments, 32); ++i)
        s += " (" + std::to_string(b.points[i].time) + ", " + std::to_string(b.points[i].level) +
             ", " + std::to_string(b.points[i].sCurve) + ", " + std::to_string(b.points[i].bend) +
             ")";
    return s;
}

}  // namespace

TEST(MultiStageEditor, DragsClicksAndMenusGiveTheirGoldenBlocks) {
    using R = MultiStageRig;
    using E = ZT_MSEGEnvelope;
    struct Case {
        const char* name;
        std::function<void(E&)> setUp;  // the engine's block before (from the test block)
        std::function<void(R&)> act;
        std::function<void(E&)> expect;  // the block after, from the block before
    };
    const auto none = [](E&) {};
    const auto spread = [](E& e, int32_t n) {
        e.numSegments = n;
        for (int32_t i = 0; i <= n; ++i) e.points[i] = {float(i) * 0.25f, 0.5f, 0, -0.3f};
    };
    const Case cases[] = {
        // Unit snap 3 and value snap 12: a drag to x 74 (time 4.54) and
        // level 0.875 lands on (14 / 3, 11 / 12); the snaps are stored in
        // the mode word.
        {"snaps 3 and 12", none,
         [](R& t) {
             t.envelopeMenu("Unit snap 3");
             t.envelopeMenu("Value snap 12");
             t.gesture({R::at(4, 0.75f), {74, R::at(0, 0.875f).y}});
         },
         [](E& e) {
             e.modeWord = (3u << 8) | (12u << 16);
             e.points[3].time = 14.0f / 3.0f;
             e.points[3].level = 11.0f / 12.0f;
         }},
        // Shift at the press drags without snapping.
        {"Shift drags unsnapped", [](E& e) { e.modeWord = (3u << 8) | (12u << 16); },
         [](R& t) {
             t.gesture({R::at(4, 0.75f), {74, R::at(0, 0.875f).y}}, ZT_Modifier::Shift);
         },
         [](E& e) {
             e.points[3].time = (74.0f - 15.0f) / 208.0f * 16.0f;
             e.points[3].level = 0.875f;
         }},
        // A point cannot pass its successor outside edit mode 1.
        {"no passing the next point", none,
         [](R& t) {
             t.gesture({R::at(4, 0.75f), R::at(6, 0.75f)});
         },
         [](E& e) { e.points[3].time = 5; }},
        // In edit mode 1 the later points follow a moved point.
        {"edit mode 1 shifts later points", [](E& e) { e.modeWord = 1; },
         [](R& t) {
             t.gesture({R::at(4, 0.75f), R::at(6, 0.75f)});
         },
         [](E& e) {
             for (int32_t i = 3; i <= 6; ++i) e.points[i].time += 2;
         }},
        // Point 0 keeps time 0.
        {"point 0 stays at time 0", none,
         [](R& t) {
             t.gesture({R::at(0, 0), R::at(2, 0.5f)});
         },
         [](E& e) { e.points[0].level = 0.5f; }},
        // Command-click on empty space before the loop: both loop indices
        // move up; the new point takes the shape of the point before it.
        {"add before the loop", none,
         [](R& t) {
             t.click({34, R::at(0, 0.25f).y}, ZT_Modifier::Command);
         },
         [](E& e) {
             for (int32_t i = 7; i > 2; --i) e.points[i] = e.points[i - 1];
             e.points[2] = {(34.0f - 15.0f) / 208.0f * 16.0f, 0.25f, 0.0f, -0.4f};
             e.numSegments = 7;
             e.loopStart = 3;
             e.loopEnd = 5;
         }},
        {"add the 32nd segment", [&](E& e) { spread(e, 31); },
         [](R& t) { t.click(R::at(12.0f, 0.875f), ZT_Modifier::Command); },
         [](E& e) {
             e.points[32] = {12.0f, 0.875f, 0.0f, -0.3f};
             e.numSegments = 32;
         }},
        {"no 33rd segment", [&](E& e) { spread(e, 32); },
         [](R& t) { t.click(R::at(12.0f, 0.875f), ZT_Modifier::Command); }, none},
        // Command-click deletes; the loop end point's deletion lowers the
        // loop end.
        {"delete the loop end point", none,
         [](R& t) { t.click(R::at(5, 0.625f), ZT_Modifier::Command); },
         [](E& e) {
             e.points[4] = e.points[5];
             e.points[5] = e.points[6];
             e.numSegments = 5;
             e.loopEnd = 3;
         }},
        {"no deletion at 1 segment",
         [](E& e) {
             e.numSegments = 1;
             e.loopStart = 0;
             e.loopEnd = 1;
         },
         [](R& t) { t.click(R::at(1, 1), ZT_Modifier::Command); }, none},
        {"point 0 is never deleted", none, [](R& t) { t.click(R::at(0, 0), ZT_Modifier::Command); },
         none},
        // A Command sweep deletes the points it passes.
        {"delete sweep", none,
         [](R& t) {
             t.gesture({R::at(5, 0.625f), R::at(7, 0.25f)}, ZT_Modifier::Command);
         },
         [](E& e) {
             e.points[4] = e.points[5] = e.points[6];
             e.numSegments = 4;
             e.loopEnd = 3;
         }},
        // A click on a segment straightens it; with Option every segment.
        {"click straightens a segment", none,
         [](R& t) {
             t.click({120.0f, 81.0f});
         },
         [](E& e) { e.points[5].bend = 0; }},
        {"Option-click straightens all", none,
         [](R& t) {
             t.click({120.0f, 81.0f}, ZT_Modifier::Option);
         },
         [](E& e) {
             for (int32_t i = 0; i < 6; ++i) e.points[i].sCurve = e.points[i].bend = 0;
         }},
        // A vertical drag on a straight segment bends it: 20 pixels up
        // give bend 0.2, 5 to the left sCurve 0.05.
        {"bend a segment", none,
         [](R& t) {
             t.gesture({{93, 62}, {93, 52}, {88, 42}});
         },
         [](E& e) {
             e.points[4].bend = 0.0f + 10 * 0.01f + 10 * 0.01f;
             e.points[4].sCurve = 0.0f + 0 * 0.01f + 5 * 0.01f;
         }},
        {"a horizontal move does not bend", none,
         [](R& t) {
             t.gesture({{93, 62}, {99, 62}});
         },
         none},
        // In edit mode 2 a drag draws the level of the point under it.
        {"draw levels", [](E& e) { e.modeWord = 2; },
         [](R& t) {
             t.gesture({R::at(4, 0.75f), R::at(4, 0.25f), R::at(5, 0.125f)});
         },
         [](E& e) {
             e.points[3].level = 0.25f;
             e.points[4].level = 0.125f;
         }},
        // The loop start marker dragged right to time 4.5 lands on point 3.
        {"drag the loop start", none,
         [](R& t) {
             t.gesture({{45, 15}, {73.5f, 15}});
         },
         [](E& e) { e.loopStart = 3; }},
        {"drag the loop end", none,
         [](R& t) {
             t.gesture({{83, 15}, {120, 15}});
         },
         [](E& e) { e.loopEnd = 5; }},
        // The point menu.
        {"point menu loop end", none, [](R& t) { t.pointMenu(5, "loop end"); },
         [](E& e) { e.loopEnd = 5; }},
        {"point menu loop start", none, [](R& t) { t.pointMenu(1, "loop start"); },
         [](E& e) { e.loopStart = 1; }},
        {"point menu remove point", none, [](R& t) { t.pointMenu(1, "remove point"); },
         [](E& e) {
             for (int32_t i = 1; i < 6; ++i) e.points[i] = e.points[i + 1];
             e.numSegments = 5;
             e.loopStart = 1;
             e.loopEnd = 3;
         }},
        // Quantise to Snap with unit snap 4 and value snap 12: (2.3, 0.5)
        // to (2.25, 0.5), (127.9, 0.97) to (128, 1).
        {"quantise to snap",
         [](E& e) {
             e.modeWord = (4u << 8) | (12u << 16);
             e.points[2].time = 2.3f;
             e.points[2].level = 0.5f;
             e.points[6] = {127.9f, 0.97f, 0, 0};
         },
         [](R& t) { t.envelopeMenu("Quantise to Snap"); },
         [](E& e) {
             e.points[2].time = 2.25f;
             e.points[4].level = 8.0f / 12.0f;
             e.points[6].time = 128;
             e.points[6].level = 1;
         }},
        {"half size",
         [](E& e) {
             e.numSegments = 2;
             e.loopStart = 0;
             e.loopEnd = 2;
             e.points[1].time = 3;
             e.points[2].time = 8;
         },
         [](R& t) { t.envelopeMenu("Half Size"); },
         [](E& e) {
             e.points[1].time = 1.5f;
             e.points[2].time = 4;
         }},
        {"double size", none, [](R& t) { t.envelopeMenu("Double Size"); },
         [](E& e) {
             for (int32_t i = 0; i <= 6; ++i) e.points[i].time *= 2;
         }},
        {"upside down", none, [](R& t) { t.envelopeMenu("Upside Down"); },
         [](E& e) {
             for (int32_t i = 0; i <= 6; ++i) e.points[i].level = 1.0f - e.points[i].level;
         }},
        {"unit spacing", none, [](R& t) { t.envelopeMenu("Unit Spacing"); },
         [](E& e) {
             for (int32_t i = 0; i <= 6; ++i) e.points[i].time = float(i);
         }},
        {"even spacing",
         [](E& e) {
             e.numSegments = 4;
             e.points[4].time = 8;
         },
         [](R& t) { t.envelopeMenu("Even Spacing"); },
         [](E& e) {
             for (int32_t i = 0; i <= 4; ++i) e.points[i].time = 2.0f * float(i);
         }},
        {"even spacing needs 2 segments",
         [](E& e) {
             e.numSegments = 1;
             e.loopStart = 0;
             e.loopEnd = 1;
         },
         [](R& t) { t.envelopeMenu("Even Spacing"); }, none},
    };
    for (const Case& c : cases) {
        ZT_MSEGEnvelope start = multiStageTestBlock();
        c.setUp(start);
        MultiStageRig t(start);
        c.act(t);
        ZT_MSEGEnvelope expected = start;
        c.expect(expected);
        const ZT_MSEGEnvelope got = t.block();
        EXPECT_TRUE(sameBlock(got, expected))
            << c.name << "\n got      " << describe(got) << "\n expected " << describe(expected);
        EXPECT_TRUE(sameBlock(got, t.view->envelope(0))) << c.name << ": the editor's copy";
    }
}

TEST(MultiStageEditor, MenusOfferWhatTheStateAllows) {
    ZT_MSEGEnvelope start = multiStageTestBlock();
    start.points[6].time = 65;
    MultiStageRig t(start);
    t.e.vm->answerMenuWithNothing();
    t.click({200, 30}, ZT_Modifier::Control);
    const std::vector<std::string> first = t.e.vm->getShownMenus().back();
    const auto has = [](const std::vector<std::string>& m, const char* s) {
        return std::find(m.begin(), m.end(), s) != m.end();
    };
    EXPECT_FALSE(has(first, "Double Size")) << "the last point lies after 64";
    EXPECT_FALSE(has(first, "Quantise to Snap")) << "both snaps are off";
    EXPECT_TRUE(has(first, "Unit snap 8"));
    ZT_View_MultiStage::clipboard().filled = false;
    EXPECT_FALSE(has(first, "Paste"));
    t.envelopeMenu("Copy");
    t.envelopeMenu("Unit snap 4");
    t.e.vm->answerMenuWithNothing();
    t.click({200, 30}, ZT_Modifier::Control);
    const std::vector<std::string> second = t.e.vm->getShownMenus().back();
    EXPECT_TRUE(has(second, "Paste"));
    EXPECT_TRUE(has(second, "Quantise to Snap"));
    // The checkmark on "Unit snap 4": entries 1.. of the last menu.
    const std::vector<uint32_t>& flags = t.e.vm->shownFlags.back();
    const auto at = std::find(second.begin(), second.end(), "Unit snap 4") - second.begin();
    ASSERT_LT(size_t(at), flags.size());
    EXPECT_NE(flags[size_t(at)] & 0x40000u, 0u);
    // The point menu of point 0 offers no removal; of the loop start no
    // "loop end".
    t.e.vm->answerMenuWithNothing();
    t.click(MultiStageRig::at(0, 0), ZT_Modifier::Control);
    const std::vector<std::string> pointMenu = t.e.vm->getShownMenus().back();
    EXPECT_FALSE(has(pointMenu, "remove point"));
    EXPECT_TRUE(has(pointMenu, "loop start"));
    EXPECT_FALSE(has(pointMenu, "loop end"));
}

// The clipboard is shared by every editor of the process: what one copies
// another pastes, byte for byte.
TEST(MultiStageEditor, CopyInOneEditorPastesInAnother) {
    MultiStageRig a;
    a.envelopeMenu("Copy");
    MultiStageRig b(ZT_MSEGEnvelope::makeDefault());
    b.envelopeMenu("Paste");
    EXPECT_TRUE(sameBlock(b.block(), multiStageTestBlock()));
}

TEST(MultiStageEditor, EachGestureAndMenuCommandIsOneUndoStep) {
    MultiStageRig t;
    const int32_t groups = t.e.vm->countUndoGroups();
    t.gesture({MultiStageRig::at(4, 0.75f), {72, 70}, {74, 80}});
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1);
    t.envelopeMenu("Upside Down");
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 2);
    t.e.vm->undo();
    t.e.vm->undo();
    EXPECT_TRUE(sameBlock(t.block(), multiStageTestBlock()));
    EXPECT_TRUE(sameBlock(t.view->envelope(0), multiStageTestBlock()));
}

TEST(MultiStageEditor, ZoomStaysWithinItsLimitsAndADoubleClickFits) {
    MultiStageRig t;
    // Upward drags widen the span by 0.25 units per 4 pixels, at most 128.
    t.gesture({{200, 60}, {200, -4000}});
    EXPECT_EQ(t.view->viewSpan(), 128.0f);
    EXPECT_EQ(t.view->viewOffset(), 0.0f);
    t.gesture({{200, 60}, {200, 9000}});
    EXPECT_EQ(t.view->viewSpan(), 1.0f);
    EXPECT_GE(t.view->viewOffset(), 0.0f);
    EXPECT_LE(t.view->viewOffset(), 127.0f);
    t.e.doubleClick({200, 60});
    EXPECT_EQ(t.view->viewSpan(), 9.0f) << "the last point at 9";
    EXPECT_EQ(t.view->viewOffset(), 0.0f);
    ZT_MSEGEnvelope short_ = multiStageTestBlock();
    short_.points[6].time = 2.2f;
    for (int32_t i = 3; i < 6; ++i) short_.points[i].time = 2.0f;
    MultiStageRig u(short_);
    u.e.doubleClick({200, 60});
    EXPECT_EQ(u.view->viewSpan(), 4.0f) << "at least 4 units";
}

// Blocks from patches and engines with counts out of range are clamped
// where they are read, and a parameter shorter than 560 bytes keeps the
// rest of the editor's block.
TEST(MultiStageEditor, BrokenCountsAreClampedAndShortBlocksKeepTheRest) {
    ZT_MSEGEnvelope broken = multiStageTestBlock();
    broken.numSegments = 99;
    broken.loopStart = 80;
    broken.loopEnd = 70;
    MultiStageRig t(broken);
    EXPECT_EQ(t.view->envelope(0).numSegments, 32);
    EXPECT_EQ(t.view->envelope(0).loopEnd, 32);
    EXPECT_EQ(t.view->envelope(0).loopStart, 32);
    ZT_MSEGEnvelope negative = multiStageTestBlock();
    negative.numSegments = -5;
    negative.loopStart = -1;
    MultiStageRig n(negative);
    EXPECT_EQ(n.view->envelope(0).numSegments, 1);
    EXPECT_EQ(n.view->envelope(0).loopStart, 0);
    EXPECT_EQ(n.view->envelope(0).loopEnd, 1);
    // Painting and menus work on what was clamped.
    n.envelopeMenu("Half Size");

    MultiStageRig s(multiStageTestBlock(), 96);  // points 0 to 3 only
    const ZT_MSEGEnvelope& e = s.view->envelope(0);
    EXPECT_EQ(e.points[3].time, 4.0f);
    EXPECT_EQ(e.points[5].time, 5.0f) << "the editor's default beyond 96 bytes";
}

TEST(MultiStageEditor, ThePhasePointerFollowsTheEngineOnTheTick) {
    MultiStageRig t;
    t.envelopeMenu("Pointer fine");
    EXPECT_EQ(t.view->pointerMode(), 2);
    t.e.door().setValue(t.phase1, 3.01f);
    t.e.tick();
    EXPECT_FLOAT_EQ(t.view->lastPhase(), 3.01f);
    t.e.door().setValue(t.phase1, 3.02f);
    t.e.tick();
    EXPECT_FLOAT_EQ(t.view->lastPhase(), 3.01f) << "within the fine threshold 0.02";
    t.envelopeMenu("Pointer coarse");
    t.e.door().setValue(t.phase1, 3.2f);
    t.e.tick();
    EXPECT_FLOAT_EQ(t.view->lastPhase(), 3.2f);
}

// The engine's block changed behind the editor's back (a preset load):
// the tick takes it as a copy.
TEST(MultiStageEditor, TheTickTakesAChangedEngineBlock) {
    MultiStageRig t;
    auto* engine = static_cast<ZT_MSEGEnvelope*>(t.e.door().getParameterValue(t.env1));
    engine->points[2].level = 0.125f;
    engine->numSegments = 40;
    t.e.tick();
    EXPECT_EQ(t.view->envelope(0).points[2].level, 0.125f);
    EXPECT_EQ(t.view->envelope(0).numSegments, 32);
}

TEST(MultiStageEditor, LayersAndTheUsageMessagePickAndMarkEnvelopes) {
    MultiStageRig t;
    EXPECT_EQ(t.view->currentEnvelope(), 0);
    t.view->setVisible(true, 1u << 1, false);
    EXPECT_EQ(t.view->currentEnvelope(), 1);
    t.view->setVisible(true, 1u << 5, false);
    EXPECT_EQ(t.view->currentEnvelope(), 1) << "envelope 5 has no parameter";
    char name[] = "MSEG2";
    t.view->receiveMessage(nullptr, ZT_ViewMessage_ModulatorUsage, 1, name);
    EXPECT_TRUE(t.view->inUse(1));
    char other[] = "MSEG3";
    t.view->receiveMessage(nullptr, ZT_ViewMessage_ModulatorUsage, 1, other);
    EXPECT_FALSE(t.view->inUse(2)) << "not connected";
    t.view->setVisible(true, 1u << 1, false);
    // An edit of envelope 2 reaches its own parameter only.
    t.click({200, 30}, ZT_Modifier::Command);
    EXPECT_EQ(t.block(t.env2).numSegments, 17);
    EXPECT_TRUE(sameBlock(t.block(), multiStageTestBlock()));
}

// Painting with every colour set (fill, grid, labels, loop strip, phase
// line, dots), zoomed out to 128 units and in to 1, with a single-point
// loop and during a drag: the paint re-applies the drag at the pointer's
// last position without sending, so the engine's block stays as the last
// drag step left it.
TEST(MultiStageEditor, PaintsEveryLookAndADragInProgressSendsNothing) {
    MultiStageRig t;
    const char* looks[] = {"grey20", "grey60", "white",  "orange", "white",  "blue",   "grey40",
                           "green",  "grey30", "grey35", "red",    "yellow", "grey50", "grey25"};
    for (int32_t i = 0; i < ZT_View_MultiStage::kColours; ++i)
        t.view->setColour(t.e.vm->getColour(looks[i]), i);
    t.envelopeMenu("Pointer coarse");
    t.e.door().setValue(t.phase1, 3.5f);
    t.e.tick();
    std::unique_ptr<ZT_Context> c(t.e.vm->createGraphicsContext(240, 120));
    t.view->draw(c.get());
    // Deleting the two points after the loop start brings the loop end
    // onto it: the strip shows one triangle.
    t.click(MultiStageRig::at(4, 0.75f), ZT_Modifier::Command);
    t.click(MultiStageRig::at(5, 0.625f), ZT_Modifier::Command);
    EXPECT_EQ(t.view->envelope(0).loopStart, 2);
    EXPECT_EQ(t.view->envelope(0).loopEnd, 2);
    t.view->draw(c.get());
    t.gesture({{200, 60}, {200, -4000}});
    t.view->draw(c.get());
    t.gesture({{200, 60}, {200, 9000}});
    t.view->draw(c.get());
    t.e.doubleClick({200, 60});
    t.view->draw(c.get());
    const ZT_MSEGEnvelope before = t.block();
    // A press on empty space: a pan and zoom drag in progress.
    const vec2 p = {200, 60};
    t.e.press(p);
    t.view->draw(c.get());
    EXPECT_TRUE(sameBlock(t.block(), before)) << "a paint sends nothing";
    t.e.release(p);
}
