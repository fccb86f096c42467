// The step editor over an engine of its own ("STP": a 512-byte step block,
// the played step as a meter, the step count as an 18-entry list, the step
// mode, the wave meters): the step-count table, one table of golden blocks
// after scripted drags and menu commands, the spectral resynthesis against
// Python's ctypes call of the C library's rand(), one undo step per gesture
// and per menu command, the editor's own random generator, and the mends
// (counts clamped, blocks that are not numbers, narrow areas, small blocks).
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_CurveRandom.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_SharedRandom.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

struct StepEditorRigOptions {
    ZT_Rect bounds = {10, 10, 266, 74};  // a step area of 256 x 64 at (15, 15)
    float countMaximum = 17;             // the 18-entry list
    float count = 11;                    // 16 steps
    float blockBytes = 512;
    bool waveMode = false;
};

struct StepEditorRig {
    ControlsEditor e;
    ZT_View_GenericStep* view = nullptr;
    int32_t steps = 0, run = 0, num = 0, mode = 0, wave = 0, waveValue = 0;

    explicit StepEditorRig(const StepEditorRigOptions& o = {}) {
        steps = e.door().addParameter("STP", "Steps", 0x904, 0, o.blockBytes, 0);
        run = e.door().addParameter("STP", "Run", k_meter, 0, 127, 0);
        num = e.door().addParameter("STP", "Num", k_integer, 0, o.countMaximum, o.count);
        mode = e.door().addParameter("STP", "Mode", k_integer, 0, 2, 2);
        wave = e.door().addParameter("STP", "WMode", k_meter, 0, 1, 1);
        waveValue = e.door().addParameter("STP", "WVal", k_meter, -2, 2, 0.5f);
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_GenericStep>(vm, root, "GenericStep", o.bounds);
            view->connectParameterPort(ZT_View_GenericStep::kSteps, e.parameter(steps));
            view->connectParameterPort(ZT_View_GenericStep::kMeter, e.parameter(run));
            view->connectParameterPort(ZT_View_GenericStep::kNumSteps, e.parameter(num));
            view->connectParameterPort(ZT_View_GenericStep::kStepMode, e.parameter(mode));
            // The played step beyond the steps: no press locks onto it.
            e.door().setValue(run, 100);
            if (o.waveMode) {
                view->connectParameterPort(ZT_View_GenericStep::kWaveMode, e.parameter(wave));
                view->connectParameterPort(ZT_View_GenericStep::kWaveVal, e.parameter(waveValue));
            }
            view->setEditFlags(0);
        });
        e.tick();
    }
    int32_t blockFloats() { return int32_t(e.door().getParamInfo(steps, false)->maxValue) / 4; }
    std::vector<float> block() {
        const auto* f = static_cast<const float*>(e.door().getParameterValue(steps));
        return std::vector<float>(f, f + blockFloats());
    }
    // The engine's block: `first` values, the rest `rest`; shown on the editor.
    void setBlock(const std::vector<float>& first, float rest = 0.0f) {
        std::vector<float> b(size_t(blockFloats()), rest);
        for (size_t i = 0; i < first.size() && i < b.size(); ++i) b[i] = first[i];
        e.door().view_setParameter(steps, b.data());
    }
    void setCount(float tableIndex) { e.door().view_setParameter(num, &tableIndex); }
    // Step i at value v: the middle of the step, in whole points (the
    // editor's input arrives in whole pixels); v a multiple of 1/32 lands
    // on a whole point too.
    vec2 at(int32_t i, float v) const {
        const ZT_Rect a = view->stepArea();
        const float n = float(view->stepCount());
        const float sw = std::floor(a.w / n) >= 1 ? std::floor(a.w / n) : a.w / n;
        return {std::floor(a.x + sw * float(i) + sw / 2), a.y + a.h / 2 - a.h / 2 * v};
    }
    // A press at the first point, a drag step to each further one, the
    // release at the last.
    void gesture(const std::vector<vec2>& path, uint32_t modifiers = 0) {
        e.press(path.front(), modifiers);
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k], modifiers);
        e.release(path.back(), modifiers);
    }
    // A Control-click whose menu answers with `title`.
    void menu(const std::string& title) {
        e.vm->answerMenuWith(title);
        e.press(at(0, 0), ZT_Modifier::Control);
        e.release(at(0, 0), ZT_Modifier::Control);
    }
};

void expectSteps(const std::vector<float>& actual, const std::vector<float>& expected,
                 const std::string& name, float tolerance = 1e-6f) {
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual.at(i), expected[i], tolerance) << name << ", step " << i;
}

}  // namespace

TEST(StepEditor, StepCountFollowsTheEighteenEntryTableOrTheValueClampedToOneTo128) {
    struct Row {
        float maximum, value;
        int32_t count;
        bool table;
    };
    const Row rows[] = {
        {17, 11, 16, true},       {17, 17, 128, true}, {17, 0, 2, true},
        {17, 40, 128, true},  // an index past the table: its last entry
        {64, 11, 11, false},      {64, 64, 64, false}, {64, 0, 1, false},  // at least one step
        {1000, 1000, 128, false},                                          // at most 128
    };
    for (const Row& r : rows) {
        StepEditorRigOptions o;
        o.countMaximum = r.maximum;
        o.count = r.value;
        StepEditorRig t(o);
        EXPECT_EQ(t.view->usesTable(), r.table) << r.maximum << " " << r.value;
        EXPECT_EQ(t.view->stepCount(), r.count) << r.maximum << " " << r.value;
    }
}

// Each case: the count (a table index), the engine's block before, what the
// user does, and the steps after (the first ones given; the rest as noted).
TEST(StepEditor, DragsAndMenuCommandsGiveTheirGoldenBlocks) {
    struct Case {
        const char* name;
        float count;
        std::vector<float> before;
        std::function<void(StepEditorRig&)> act;
        std::vector<float> after;
    };
    using R = StepEditorRig;
    const std::vector<float> tenths(16, 0.1f);
    const Case cases[] = {
        // One fast drag fills every step in between along a line; past the
        // top it stops at +1.
        {"freehand",
         11,
         tenths,
         [](R& t) {
             t.gesture({t.at(2, 0.5f), t.at(6, -0.5f), t.at(9, 1.5f)});
         },
         {0.1f, 0.1f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, 0.5f / 3.0f, 2.5f / 3.0f, 1.0f, 0.1f}},
        // Option: a line from the press; the steps it left again take the
        // backup's values.
        {"option line",
         11,
         tenths,
         [](R& t) {
             t.gesture({t.at(2, 0.5f), t.at(8, -1.0f), t.at(6, -0.5f)}, ZT_Modifier::Option);
         },
         {0.1f, 0.1f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, 0.1f, 0.1f}},
        {"command erase",
         11,
         tenths,
         [](R& t) {
             t.menu("Erase");
             t.gesture({t.at(2, 0), t.at(5, 0.3f)}, ZT_Modifier::Command);
         },
         {0.1f, 0.1f, 0, 0, 0, 0, 0.1f}},
        // Scale: the mouse 0.5 above the press multiplies by 1.5 (clamped).
        {"command scale",
         11,
         {0.2f, -0.4f, 0.8f, -0.9f, 0.0f},
         [](R& t) {
             t.menu("Scale");
             t.gesture({t.at(3, 0), t.at(3, 0.5f)}, ZT_Modifier::Command);
         },
         {0.3f, -0.6f, 1.0f, -1.0f, 0.0f}},
        // Shift: rotate by the index difference (2) and move up by 0.25, wrapping.
        {"command shift",
         11,
         {0, 0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f, 0.5625f, 0.625f,
          0.6875f, 0.75f, 0.8125f, 0.875f, 0.9375f},
         [](R& t) {
             t.menu("Shift");
             t.gesture({t.at(2, 0), t.at(4, 0.25f)}, ZT_Modifier::Command);
         },
         {-0.875f, -0.8125f, 0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f, 0.5625f, 0.625f, 0.6875f, 0.75f,
          0.8125f, 0.875f, 0.9375f, 1.0f, -0.9375f}},
        // Fine: the mouse 1.0 above the press adds a hundredth (truncated).
        {"command fine",
         11,
         {0.25f, -0.255f, 0.5f},
         [](R& t) {
             t.menu("Fine");
             t.gesture({t.at(3, 0), t.at(3, 1.0f)}, ZT_Modifier::Command);
         },
         {0.26f, -0.24f, 0.51f}},
        {"ramp over 5 steps, repeated",
         3,
         {},
         [](R& t) { t.menu("Ramp"); },
         {-1, -0.5f, 0, 0.5f, 1, -1, -0.5f, 0, 0.5f, 1}},
        {"triangle over 4 steps, repeated",
         2,
         {},
         [](R& t) { t.menu("Triangle"); },
         {-1, 0, 1, 0, -1, 0, 1, 0}},
        {"quantise 4",
         11,
         {0.3f, -0.9f, 1.0f, -1.0f, 0.13f},
         [](R& t) { t.menu("Quantise 4"); },
         {0.25f, -1.0f, 1.0f, -1.0f, 0.25f}},
        {"normalize",
         2,
         {0.2f, -0.2f, 0.1f, 0.0f},
         [](R& t) { t.menu("Normalize"); },
         {1.0f, -1.0f, 0.5f, 0.0f}},
        {"normalize spanning -1..1 changes nothing",
         2,
         {1.0f, -1.0f, 0.5f, 0.0f},
         [](R& t) { t.menu("Normalize"); },
         {1.0f, -1.0f, 0.5f, 0.0f}},
        {"make unipolar",
         2,
         {0.2f, -0.2f, 0.1f, 0.0f},
         [](R& t) { t.menu("Make Unipolar"); },
         {1.0f, 0.0f, 0.75f, 0.5f}},
        {"reverse",
         2,
         {0.2f, -0.2f, 0.1f, 0.0f},
         [](R& t) { t.menu("Reverse"); },
         {0.0f, 0.1f, -0.2f, 0.2f, 0.0f}},
        {"straighten",
         2,
         {0.2f, 0.9f, 0.9f, -0.4f},
         [](R& t) { t.menu("Straighten"); },
         {0.2f, 0.0f, -0.2f, -0.4f}},
        {"soften",
         11,
         {0, 0, 0, 0, 0, 1.0f},
         [](R& t) { t.menu("Soften"); },
         {0, 0, 0, 0, 0.2f, 0.6f, 0.2f, 0}},
        {"reset", 11, tenths, [](R& t) { t.menu("Reset"); }, std::vector<float>(128, 0.0f)},
        // Copy 16 steps, paste with 32: steps 16..31 become 0.
        {"copy 16, paste at 32", 11, tenths,
         [](R& t) {
             t.menu("Copy");
             t.setBlock({}, 0.7f);
             t.menu("32");
             t.menu("Paste");
         },
         [] {
             std::vector<float> v(32, 0.0f);
             for (int32_t i = 0; i < 16; ++i) v[size_t(i)] = 0.1f;
             return v;
         }()},
        // Painting with a selection changes only the selected steps.
        {"freehand over a selection",
         2,
         {0.1f, 0.1f, 0.1f, 0.1f},
         [](R& t) {
             t.menu("Select every 2nd");
             t.gesture({t.at(0, -0.5f), t.at(3, -0.5f)});
         },
         {-0.5f, 0.1f, -0.5f, 0.1f}},
        // In bar mode with wide bars a press on the played step's bar edits
        // that step wherever the drag goes.
        {"locked onto the played step",
         11,
         tenths,
         [](R& t) {
             t.e.door().setValue(t.run, 5);
             t.e.tick();
             t.gesture({t.at(5, 0.125f), t.at(9, 0.875f), t.at(12, -0.625f)});
         },
         {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, -0.625f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
    };
    for (const Case& c : cases) {
        StepEditorRig t;
        t.setCount(c.count);
        t.setBlock(c.before);
        c.act(t);
        expectSteps(t.block(), c.after, c.name);
        expectSteps(std::vector<float>(t.view->steps(), t.view->steps() + 128), c.after,
                    std::string(c.name) + " (the editor's copy)");
    }
}

TEST(StepEditor, SelectionCommandsAndClicksOutside) {
    StepEditorRig t;
    t.setCount(2);  // 4 steps
    t.e.press(t.at(0, 0), ZT_Modifier::Shift);
    t.e.release(t.at(0, 0), ZT_Modifier::Shift);
    ASSERT_TRUE(t.view->selectionActive());
    const auto flags = [&] {
        return std::vector<int>(t.view->selection(), t.view->selection() + 4);
    };
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 0}));
    t.menu("Shift Right");
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0, 0}));
    t.menu("Shift Left");
    t.menu("Shift Left");
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 1}));
    // A plain click on an unselected step, released there, ends the selection.
    t.gesture({t.at(1, 0.3f)});
    EXPECT_FALSE(t.view->selectionActive());

    t.setCount(6);  // 8 steps
    t.menu("Select every 3rd");
    EXPECT_TRUE(t.view->selectionActive());
    EXPECT_EQ(std::vector<int>(t.view->selection(), t.view->selection() + 8),
              (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0}));
    // The selection menu offers its commands only while a selection is active.
    t.menu("Deselect");
    EXPECT_FALSE(t.view->selectionActive());
    t.e.vm->answerMenuWithNothing();
    t.e.press(t.at(0, 0), ZT_Modifier::Control);
    const auto& shown = t.e.vm->getShownMenus().back();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Deselect"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Select every 4th"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Spectralize"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "128"), 1);
}

// The draw tool is one for the process: chosen in one editor, it is the
// tool of every other; a new editor resets it to "Erase".
TEST(StepEditor, TheCommandDragToolIsSharedByEveryEditor) {
    StepEditorRig a;
    a.menu("Scale");
    EXPECT_EQ(ZT_View_GenericStep::drawTool(), ZT_View_GenericStep::kScale);
    StepEditorRig b;
    EXPECT_EQ(ZT_View_GenericStep::drawTool(), ZT_View_GenericStep::kErase);
}

// Spectralize keeps the C library's rand(): after srand(7) the steps equal
// what Python computes with ctypes' libc rand() from the same amplitudes.
TEST(StepEditor, SpectralizeMatchesPythonWithTheCLibrarysRand) {
    StepEditorRig zeros;
    zeros.setBlock({});
    zeros.menu("Spectralize");
    expectSteps(zeros.block(), std::vector<float>(128, 0.0f), "zeros stay zeros");
    EXPECT_EQ(zeros.e.door().value(zeros.num), 17.0f) << "the count becomes 128";
    EXPECT_EQ(zeros.view->stepCount(), 128);

    StepEditorRig t;
    std::vector<float> amplitudes(64);
    for (int32_t h = 0; h < 64; ++h)
        amplitudes[size_t(h)] = h % 7 == 0 ? 0.9f : (h % 3 == 0 ? -0.3f : 0.05f);
    t.setBlock(amplitudes);
    std::srand(7);
    t.menu("Spectralize");

    ZT_Test::TempDir dir;
    std::ostringstream args;
    for (float a : amplitudes) args << a << ' ';
    const std::string script =
        (ZT_Test::sourceDir() / "tests/ZT_View/Controls/oracles/step_spectralize_oracle.py")
            .string();
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {"/usr/bin/python3", script, "7", args.str()}, {}, dir.path() / "out.txt", 60);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::vector<float> expected;
    for (float v; in >> v;) expected.push_back(v);
    ASSERT_EQ(expected.size(), 128u) << run.output;
    expectSteps(t.block(), expected, "spectralize after srand(7)", 2e-6f);
}

TEST(StepEditor, EachGestureAndMenuCommandIsOneUndoStepThatRestoresTheBlockExactly) {
    StepEditorRig t;
    std::vector<float> start(128);
    for (int32_t i = 0; i < 128; ++i) start[size_t(i)] = std::sin(0.37f * float(i));
    t.setBlock(start);
    const std::vector<float> before = t.block();
    const int32_t groups = t.e.vm->countUndoGroups();

    t.gesture({t.at(1, 0.9f), t.at(7, -0.8f), t.at(12, 0.2f)});
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1);
    const std::vector<float> drawn = t.block();
    EXPECT_NE(std::memcmp(drawn.data(), before.data(), 512), 0);
    t.menu("Sine");
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 2);

    t.e.vm->undo();
    EXPECT_EQ(std::memcmp(t.block().data(), drawn.data(), 512), 0) << "the menu command undone";
    t.e.vm->undo();
    EXPECT_EQ(std::memcmp(t.block().data(), before.data(), 512), 0) << "the drag undone";
    EXPECT_EQ(std::memcmp(t.view->steps(), before.data(), 512), 0) << "the editor shows it";
}

// The editor's random values come from a generator of its own with the
// shared generator's rule: the shared words, which the engine advances on
// the audio thread, are left alone.
TEST(StepEditor, RandomValuesComeFromTheEditorsOwnGenerator) {
    const uint32_t a = ZT_SharedRandom::g_a.load(), b = ZT_SharedRandom::g_b.load();
    ZT_CurveRandom::reset();
    uint32_t ra = 0, rb = 0;
    std::vector<float> expected(128);
    for (float& v : expected) v = 2.0f * ZT_SharedRandom::step(ra, rb) - 1.0f;
    // An editor without ports keeps its initial values.
    StepEditorRigOptions o;
    {
        ControlsEditor e;
        ZT_View_GenericStep* view = nullptr;
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_GenericStep>(vm, root, "GenericStep", o.bounds);
        });
        expectSteps(std::vector<float>(view->steps(), view->steps() + 128), expected, "initial");
    }
    StepEditorRig t;
    t.setBlock({}, 0.0f);
    t.menu("Randomize");
    for (float v : t.block()) {
        EXPECT_GE(v, -0.5f);
        EXPECT_LT(v, 0.5f);
    }
    EXPECT_EQ(ZT_SharedRandom::g_a.load(), a);
    EXPECT_EQ(ZT_SharedRandom::g_b.load(), b);
}

// A block from a broken patch or engine: values that are not numbers read
// as 0, values past +-1 stop there; a block smaller than 512 bytes gives
// the count and is never written past its end.
TEST(StepEditor, BrokenAndSmallBlocksAreReadSafely) {
    StepEditorRig t;
    t.setBlock({std::nanf(""), 7.0f, -3.0f, INFINITY, 0.5f});
    expectSteps(std::vector<float>(t.view->steps(), t.view->steps() + 5), {0, 1, -1, 1, 0.5f},
                "read");
    t.e.tick();
    t.view->draw(std::unique_ptr<ZT_Context>(t.e.vm->createGraphicsContext(300, 100)).get());

    StepEditorRigOptions o;
    o.blockBytes = 64;
    o.countMaximum = 64;  // no table: 64 steps over a block of 16 floats
    o.count = 64;
    StepEditorRig small(o);
    small.e.door().view_setParameter(small.num, &o.count);
    EXPECT_EQ(small.view->stepCount(), 64) << "the count parameter's value";
    small.gesture({small.at(0, 1.0f), small.at(40, 1.0f)});
    const std::vector<float> b = small.block();
    ASSERT_EQ(b.size(), 16u);
    for (float v : b) EXPECT_FLOAT_EQ(v, 1.0f);
}

// 128 steps on an area narrower than 128 pixels, and an area of no width:
// steps still draw and are hit, nothing divides by zero.
TEST(StepEditor, NarrowAreasStillDrawAndHitEveryStep) {
    for (float width : {138.0f, 74.0f, 8.0f}) {
        StepEditorRigOptions o;
        o.bounds = {10, 10, width, 74};
        o.count = 17;  // 128 steps
        StepEditorRig t(o);
        ASSERT_EQ(t.view->stepCount(), 128);
        t.setBlock({}, 0.0f);
        t.view->draw(std::unique_ptr<ZT_Context>(t.e.vm->createGraphicsContext(300, 100)).get());
        if (width <= 10) {
            EXPECT_EQ(t.view->stepWidth(), 0.0f);
            t.gesture({{12, 20}, {14, 20}});
            continue;
        }
        EXPECT_GT(t.view->stepWidth(), 0.0f);
        t.gesture({t.at(126, 1.0f)});
        EXPECT_FLOAT_EQ(t.block()[126], 1.0f) << width;
        t.gesture({t.at(64, -1.0f)});
        EXPECT_FLOAT_EQ(t.block()[64], -1.0f) << width;
        // A drag past the right edge reaches the last step.
        t.gesture({t.at(120, 0.5f), {width + 40, 31}});
        EXPECT_FLOAT_EQ(t.block()[127], 0.5f) << width;
    }
}

TEST(StepEditor, WaveDisplayIgnoresPressesAndTheInfoLineNamesTheStep) {
    StepEditorRigOptions o;
    o.waveMode = true;
    StepEditorRig t(o);
    t.e.door().setValue(t.wave, 0);
    t.e.door().setValue(t.run, 0.5f);
    t.e.tick();
    EXPECT_FALSE(t.view->displaysSteps());
    EXPECT_FLOAT_EQ(t.view->wavePosition(), 0.5f);
    const std::vector<float> before = t.block();
    t.gesture({t.at(3, 0.7f), t.at(5, 0.7f)});
    EXPECT_EQ(t.block(), before);

    StepEditorRig s;
    s.gesture({s.at(2, 0.5f)});
    const ZT_displayInfo* info = s.e.vm->getDisplayInfo(0);
    EXPECT_STREQ(info->name, "Step Value");
    EXPECT_STREQ(info->value, "#3=50.00");
}
