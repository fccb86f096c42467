// The generic EQ view over a fake engine of its own ("EQ:" ports): the
// configurations read from the EQ Mode value texts (and the fallback),
// the handle, width and output-gain drags with their clamps, the double
// click's undoable gain reset, the Command-click resend, copy and paste
// between two views (and paste before any copy), and a band outline of
// luminance 0; a draw after the first (handle numbers included) allocates
// nothing of ours.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/EQ/ZT_EQBandShapes.h"
#include "ZT_View/Controls/EQ/ZT_View_GenericEQ_View.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/AllocationCount.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

const std::vector<std::string> kGenericModeNames = {
    "4 Peaks",      "LS-Peak-Peak-HS",   "LS-P-P-P-P-HS", "LP-BP-BP-HP",
    "4 Bandpasses", "Panned Bandpasses", "Bogus"};

// Views at reference size (221 x 117) at (0, 0) and, with `two`, at
// (0, 130); each bound to its own 25 "EQ<v>:" parameters (frequencies
// 0..100 default 50, gains -24..24, Qs 0..100, output gain -36..36) and an
// EQ Mode of the names above (default 1).
struct GenericEQEditor {
    ControlsEditor e;
    ZT_View_GenericEQ_View* view[2] = {nullptr, nullptr};
    int32_t port[2][51] = {};
    explicit GenericEQEditor(bool two = false, int32_t modeDefault = 1,
                             std::vector<std::string> modeNames = kGenericModeNames) {
        const int32_t views = two ? 2 : 1;
        for (int32_t v = 0; v < views; ++v) {
            const std::string m = "EQ" + std::to_string(v);
            for (int32_t b = 0; b < 8; ++b) {
                const std::string n = std::to_string(b + 1);
                port[v][b] =
                    e.door().addParameter(m.c_str(), ("F" + n).c_str(), k_float, 0, 100, 50);
                port[v][8 + b] =
                    e.door().addParameter(m.c_str(), ("G" + n).c_str(), k_float, -24, 24, 0);
                port[v][16 + b] =
                    e.door().addParameter(m.c_str(), ("Q" + n).c_str(), k_float, 0, 100, 50);
            }
            port[v][24] = e.door().addParameter(m.c_str(), "Out", k_float, -36, 36, 0);
            port[v][50] = e.door().addParameter(m.c_str(), "Mode", k_integer, 0,
                                                float(modeNames.size() - 1), float(modeDefault));
            e.door().setValueNames(port[v][50], modeNames);
        }
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            for (int32_t v = 0; v < views; ++v) {
                view[v] = ControlsEditor::make<ZT_View_GenericEQ_View>(vm, root, "GenericEQ_View",
                                                                       {0, 130.0f * v, 221, 117});
                for (int32_t p = 0; p <= 24; ++p)
                    view[v]->connectParameterPort(p, e.parameter(port[v][p]));
                view[v]->connectParameterPort(50, e.parameter(port[v][50]));
                view[v]->setEditFlags(0);
            }
        });
    }
    void draw(int32_t v = 0) {
        std::unique_ptr<ZT_Context> c(e.vm->createGraphicsContext(240, 260));
        view[v]->draw(c.get());
    }
    float value(int32_t p, int32_t v = 0) { return e.door().value(port[v][p]); }
    void setValue(int32_t p, float x, int32_t v = 0) {
        e.door().setValue(port[v][p], x);
        view[v]->setParameterValue(p, e.door().getParameterValue(port[v][p]));
    }
    // The centre of band t's handle box (hit-test zero line y + h / 2).
    vec2 handle(int32_t t, int32_t v = 0) {
        const ZT_Rect r = view[v]->getBounds();
        return {r.x + 10 + 2 * view[v]->cached(t), r.y + r.h / 2 - 2 * view[v]->cached(8 + t)};
    }
};

}  // namespace

TEST(GenericEQView, TheModeValueTextsPickTheConfigurationsAfterTheFirstDraw) {
    GenericEQEditor g;
    g.setValue(50, 3);
    EXPECT_FALSE(g.view[0]->configurationsBuilt());
    EXPECT_EQ(g.view[0]->getBandCount(), 6) << "a mode before the first draw is not applied";
    g.draw();
    EXPECT_EQ(g.view[0]->configurations().size(), 6u) << "\"Bogus\" names no configuration";
    EXPECT_EQ(g.view[0]->getCurrentMode(), 1) << "the first draw applies the default";
    struct Row {
        int32_t mode;
        std::vector<int32_t> codes;
    };
    using namespace ZT_EQBandShapes;
    const Row rows[] = {
        {0, {kPeak, kPeak, kPeak, kPeak}},
        {2, {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf}},
        {3, {kLowPass, kBandPass, kBandPass, kHighPass}},
        {4, {kBandPass, kBandPass, kBandPass, kBandPass}},
        {5, {kBandPass, kBandPass, kBandPass, kBandPass}},  // panned draws like 4 band-passes
        {6, {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf}},  // no configuration: fallback
        {1, {kLowShelf, kPeak, kPeak, kHighShelf}},
    };
    for (const Row& row : rows) {
        g.setValue(50, float(row.mode));
        std::vector<int32_t> codes;
        for (int32_t t = 0; t < g.view[0]->getBandCount(); ++t)
            codes.push_back(g.view[0]->getBandCode(t));
        EXPECT_EQ(codes, row.codes) << "mode " << row.mode;
    }
}

TEST(GenericEQView, ModeTextsBeyondTheTenBuffersAreNotRead) {
    std::vector<std::string> names(12, "4 Peaks");
    GenericEQEditor g(false, 0, names);
    g.draw();
    EXPECT_EQ(g.view[0]->configurations().size(), 10u);
    g.setValue(50, 11);
    EXPECT_EQ(g.view[0]->getBandCount(), 6) << "the twelfth value has the fallback layout";
}

TEST(GenericEQView, DragsSetFrequencyGainWidthAndOutputGainWithinTheirClamps) {
    GenericEQEditor g;
    g.draw();
    // Handles apart: band t at frequency 10 + 20 t.
    for (int32_t t = 0; t < 4; ++t) g.setValue(t, 10.0f + 20 * t);
    // Band 1 (frequency 30, gain 0) dragged far up and 20 points right:
    // frequency +10, gain clamped at +24.
    const vec2 h = g.handle(1);
    g.e.press(h);
    g.e.drag({h.x + 20, h.y - 500});
    g.e.release({h.x + 20, h.y - 500});
    EXPECT_NEAR(g.value(1), 40, 1e-4);
    EXPECT_FLOAT_EQ(g.value(9), 24);
    EXPECT_EQ(g.view[0]->getSelected(), -1);
    // Control-drag: no vertical movement sends nothing; 10 up raises Q by 10.
    const vec2 h2 = g.handle(2);
    g.e.press(h2, ZT_Modifier::Control);
    g.e.door().calls.clear();
    g.e.drag({h2.x + 30, h2.y}, ZT_Modifier::Control);
    EXPECT_EQ(g.e.door().count("view_setParameter"), 0);
    g.e.drag({h2.x + 30, h2.y - 10}, ZT_Modifier::Control);
    g.e.release({h2.x + 30, h2.y - 10}, ZT_Modifier::Control);
    EXPECT_FLOAT_EQ(g.value(18), 60);
    // The output gain drags to +36 while its handle stops at +24.
    const vec2 out = {215, 58};
    g.e.press(out);
    g.e.drag({215, -1000});
    g.e.release({215, -1000});
    EXPECT_FLOAT_EQ(g.value(24), 36);
    // A press on empty space selects nothing and the drag sends nothing.
    g.e.press({150, 5});
    g.e.door().calls.clear();
    g.e.drag({160, 50});
    g.e.release({160, 50});
    EXPECT_EQ(g.e.door().count("view_setParameter"), 0);
}

TEST(GenericEQView, ADoubleClickResetsOnlyThatGainAsOneUndoStep) {
    GenericEQEditor g;
    g.draw();
    g.setValue(1, 30);
    g.setValue(9, 12);
    g.setValue(10, -6);
    g.view[0]->mouseDoubleClick(g.handle(1), 0);
    EXPECT_FLOAT_EQ(g.value(9), 0);
    EXPECT_FLOAT_EQ(g.value(10), -6);
    g.e.vm->undo();
    EXPECT_FLOAT_EQ(g.value(9), 12);
}

TEST(GenericEQView, CommandClickResendsTheCachedValues) {
    GenericEQEditor g;
    g.draw();
    g.e.door().calls.clear();
    EXPECT_FALSE(g.view[0]->mouseDown({150, 5}, ZT_Modifier::Command));
    EXPECT_EQ(g.e.door().count("view_setParameter"), 25);
}

TEST(GenericEQView, CopyInOneViewPastesInAnotherAndPasteBeforeCopySendsZeros) {
    GenericEQEditor g(true);
    g.draw(0);
    g.draw(1);
    std::fill(ZT_View_GenericEQ_View::clipboard().begin(),
              ZT_View_GenericEQ_View::clipboard().end(), 0.0f);
    // Paste before any copy: 0 to all 25 ports.
    g.e.vm->answerMenuWith("Paste");
    g.view[1]->mouseDown({150, 135}, ZT_Modifier::Control);
    for (int32_t p = 0; p < 25; ++p) EXPECT_FLOAT_EQ(g.value(p, 1), 0) << p;
    g.setValue(3, 77);
    g.setValue(11, -9);
    g.e.vm->answerMenuWith("Copy");
    g.view[0]->mouseDown({150, 5}, ZT_Modifier::Control);
    g.e.vm->answerMenuWith("Paste");
    g.view[1]->mouseDown({150, 135}, ZT_Modifier::Control);
    EXPECT_FLOAT_EQ(g.value(3, 1), 77);
    EXPECT_FLOAT_EQ(g.value(11, 1), -9);
    EXPECT_FLOAT_EQ(g.value(0, 1), 50);
    // Clear sends the defaults.
    g.e.vm->answerMenuWith("Clear");
    g.view[1]->mouseDown({150, 135}, ZT_Modifier::Control);
    EXPECT_FLOAT_EQ(g.value(3, 1), 50);
    EXPECT_FLOAT_EQ(g.value(11, 1), 0);
}

TEST(GenericEQView, ABlackBandOutlineIsDrawnOpaqueInsteadOfDividingByZero) {
    // Records the plain colours set while drawing.
    class OutlineColourRecorder final : public ZT_Context {
    public:
        bool hasNativeContext() override { return false; }
        void setColourRGBA(float r, float g, float b, float a) override { alphas.push_back(a); }
        std::vector<float> alphas;
    };
    GenericEQEditor g;
    g.view[0]->setProperty("colours", 22, "black");  // "EQ_Outline1"
    g.setValue(8, 12);
    OutlineColourRecorder c;
    g.view[0]->draw(&c);
    ASSERT_FALSE(c.alphas.empty());
    for (float a : c.alphas) EXPECT_TRUE(std::isfinite(a) && a <= 1.0f) << a;
}

TEST(GenericEQView, ADrawAfterTheFirstAllocatesNothing) {
    GenericEQEditor g;
    const char* colours[] = {"grey30", "grey60", "white", "green"};
    for (int32_t i = 0; i < 4; ++i) g.view[0]->setProperty("colours", i, colours[i]);
    for (int32_t b = 0; b < 8; ++b) {
        g.view[0]->setProperty("colours", 4 + b, "orange");
        g.view[0]->setProperty("colours", 22 + b, "orange");
        g.setValue(8 + b, b % 2 ? -6.0f : 9.0f);
    }
    std::unique_ptr<ZT_Context> c(g.e.vm->createGraphicsContext(240, 260));
    g.view[0]->draw(c.get());
    ZT_Test::AllocationCount count(true);
    g.view[0]->draw(c.get());
    // Ours only: cairo's image compositor makes a solid source for each
    // shown text with malloc (pixman_image_create_solid_fill), which no
    // caller can avoid.
    EXPECT_EQ(count.news(), 0);
    EXPECT_EQ(count.trackedAllocations(), 0);
}
