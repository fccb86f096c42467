// The multipoint wave editor over an engine of its own ("MPT": the
// 8196-byte curve block, the 8192-byte wave values, "Select" and "Mode"):
// one table of golden blocks after scripted drags, clicks and menu
// commands, the rows drawn in mode 2 and their menu, the values the ports
// take (short blocks, select positions, modes), one undo step per gesture,
// the waveset clipboard across editors, and painting every look.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_MultipointBlock.h"
#include "ZT_View/Controls/Curves/ZT_MultipointWaves.h"
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/CurveParameters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

using Curve = ZT_MultipointCurveBlock;
using Rows = ZT_MultipointWaveBlock;
const Rows silentRows{};

// A wave area of 128 x 64 at (15, 15): x at 15 + 128 x, value v at
// 15 + 32 (v + 1). The view manager rounds event positions to whole
// points, so the scripted positions are whole points.
struct MultipointRig {
    ControlsEditor e;
    ZT_View_Multipoint* view = nullptr;
    int32_t curve = 0, rows = 0, select = 0, mode = 0;
    explicit MultipointRig(const Curve& start = Curve::makeDefault(),
                           const Rows& startRows = Rows{}, float modeValue = 0.0f,
                           float rowBytes = 8192) {
        curve = e.door().addParameter("MPT", "Curve", 0x204, 0, 8196, 0);
        rows = e.door().addParameter("MPT", "Waves", 0x404, 0, rowBytes, 0);
        select = e.door().addParameter("MPT", "Select", k_float, 0, 15, 0);
        mode = e.door().addParameter("MPT", "Mode", k_integer, 0, 3, modeValue);
        e.door().view_setParameter(curve, const_cast<Curve*>(&start));
        e.door().view_setParameter(rows, const_cast<Rows*>(&startRows));
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view =
                ControlsEditor::make<ZT_View_Multipoint>(vm, root, "MultiPoint", {10, 10, 138, 74});
            for (int32_t p : {curve, rows, select, mode})
                view->connectParameterPort(p - curve, e.parameter(p));
            view->setEditFlags(0);
        });
    }
    // The engine's blocks (copies kept in the rig, so tests can compare
    // their bytes).
    Curve block() {
        Curve b;
        std::memcpy(&b, e.door().getParameterValue(curve), sizeof b);
        return b;
    }
    Rows rowBlock() {
        Rows b;
        std::memcpy(&b, e.door().getParameterValue(rows), sizeof b);
        return b;
    }
    const void* blockBytes() { return e.door().getParameterValue(curve); }
    const void* rowBytes() { return e.door().getParameterValue(rows); }
    static vec2 at(float x, float v) { return {15.0f + 128.0f * x, 15.0f + 32.0f * (v + 1.0f)}; }
    void gesture(const std::vector<vec2>& path, uint32_t modifiers = 0) {
        e.press(path.front(), modifiers);
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k], modifiers);
        e.release(path.back(), modifiers);
    }
    void click(vec2 p, uint32_t modifiers = 0) {
        if (e.press(p, modifiers)) e.release(p, modifiers);
    }
    void menu(vec2 p, const std::string& entry) {
        e.vm->answerMenuWith(entry);
        click(p, ZT_Modifier::Control);
    }
    // The point menu opened on empty space low in the area.
    void menu(const std::string& entry) { menu({140, 76}, entry); }
};

// Within 1e-5 on every meaningful slot of wave `w` and the count.
::testing::AssertionResult sameWave(const Curve& a, const Curve& b, int32_t w) {
    if (a.count != b.count)
        return ::testing::AssertionFailure() << "count " << a.count << " vs " << b.count;
    for (int32_t i = 0; i < std::clamp(a.count, 4, 32); ++i) {
        const float got[4] = {a.x[w][i], a.value[w][i], a.tensionIn[w][i], a.tensionOut[w][i]};
        const float want[4] = {b.x[w][i], b.value[w][i], b.tensionIn[w][i], b.tensionOut[w][i]};
        for (int32_t k = 0; k < 4; ++k)
            if (!(std::fabs(got[k] - want[k]) <= 1e-5f))
                return ::testing::AssertionFailure()
                       << "point " << i << " field " << k << ": " << got[k] << " vs " << want[k];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(MultipointEditor, GesturesAndMenusGiveTheirGoldenBlocks) {
    using R = MultipointRig;
    struct Case {
        const char* name;
        Curve start;
        std::function<void(R&)> act;
        std::function<void(Curve&)> expect;  // wave 0 after, from the block before
        std::vector<int32_t> selected;       // the selected slots after
        bool othersKeepShape = true;
    };
    const Curve plain = Curve::makeDefault();
    const Curve six = ZT_Test::multipointFixtureCurve();
    Curve bent = plain;
    for (int32_t w = 0; w < 16; ++w) bent.value[w][2] = 0.75f;
    const Case cases[] = {
        // A point dragged past its neighbour swaps slots with it.
        {"drag past the neighbour",
         plain,
         [](R& t) {
             t.gesture({R::at(0.5f, 0), {136, 47}});
         },
         [](Curve& c) {
             c.x[0][2] = 0.9f, c.value[0][2] = -0.5f;
             c.x[0][3] = 0.9453125f, c.value[0][3] = 0.0f;
         },
         {3}},
        // However far the pointer goes, the point stays in 0..1 and -1..1
        // (and, at x = 1, after every other point).
        {"far pointer clamps",
         plain,
         [](R& t) {
             t.gesture({{28, 63}, {500, 500}});
         },
         [](Curve& c) {
             c.x[0][1] = 0.5f, c.value[0][1] = 0.0f;
             c.x[0][2] = 0.9f, c.value[0][2] = -0.5f;
             c.x[0][3] = 1.0f, c.value[0][3] = 1.0f;
         },
         {3}},
        // The end dot stands for P0, which never moves sideways.
        {"P0 moves up and down only",
         plain,
         [](R& t) {
             t.gesture({{143, 47}, {100, 31}});
         },
         [](Curve& c) { c.value[0][0] = -0.5f; },
         {0}},
        // Option: tension in grows by 0.01 per point downwards; Command:
        // tension out; both: both; clamped to 1.
        {"Option drag down 50",
         plain,
         [](R& t) {
             t.gesture({R::at(0.5f, 0), {79, 97}}, ZT_Modifier::Option);
         },
         [](Curve& c) { c.tensionIn[0][2] = 0.5f; },
         {2}},
        {"Command drag up 30",
         plain,
         [](R& t) {
             t.gesture({R::at(0.5f, 0), {79, 17}}, ZT_Modifier::Command);
         },
         [](Curve& c) { c.tensionOut[0][2] = -0.3f; },
         {2}},
        {"Option-Command drag to the limit",
         plain,
         [](R& t) {
             t.gesture({R::at(0.5f, 0), {79, 400}}, ZT_Modifier::Option | ZT_Modifier::Command);
         },
         [](Curve& c) { c.tensionIn[0][2] = c.tensionOut[0][2] = 1.0f; },
         {2}},
        // Shift toggles dots; the rubber band adds what it encloses.
        {"Shift toggles",
         plain,
         [](R& t) {
             t.click({28, 63}, ZT_Modifier::Shift);
             t.click(R::at(0.9f, -0.5f), ZT_Modifier::Shift);
             t.click(R::at(0.9f, -0.5f), ZT_Modifier::Shift);
             t.click(R::at(0.5f, 0), ZT_Modifier::Shift);
         },
         [](Curve&) {},
         {1, 2}},
        {"rubber band",
         plain,
         [](R& t) {
             t.gesture({{20, 20}, {60, 50}, {90, 70}});
         },
         [](Curve&) {},
         {1, 2}},
        // Two selected points move together.
        {"selection moves together",
         plain,
         [](R& t) {
             t.gesture({{20, 20}, {90, 70}});
             t.gesture({R::at(0.5f, 0), {79, 31}});
         },
         [](Curve& c) { c.value[0][1] = 0.0f, c.value[0][2] = -0.5f; },
         {1, 2}},
        // Command-right press on empty space inserts at once, on a point
        // (with more than 4) removes it.
        {"Command-right insert",
         plain,
         [](R& t) {
             t.click({53, 31}, ZT_Modifier::Control | ZT_Modifier::Command);
         },
         [](Curve& c) {
             c.count = 5;
             for (int32_t i = 4; i > 2; --i) {
                 c.x[0][i] = c.x[0][i - 1], c.value[0][i] = c.value[0][i - 1];
             }
             c.x[0][2] = 38.0f / 128.0f, c.value[0][2] = -0.5f;
         },
         {2}},
        {"Command-right remove",
         six,
         [](R& t) {
             t.click(R::at(0.25f, 0.5f / 16.0f), ZT_Modifier::Control | ZT_Modifier::Command);
         },
         [](Curve& c) {
             c.count = 5;
             float(*arrays[4])[16][32] = {&c.x, &c.value, &c.tensionIn, &c.tensionOut};
             for (auto* a : arrays) std::rotate((*a)[0] + 2, (*a)[0] + 3, (*a)[0] + 6);
         },
         {},
         false},
        {"no removal at 4 points: the menu opens",
         plain,
         [](R& t) {
             t.e.vm->answerMenuWithNothing();
             t.click({28, 63}, ZT_Modifier::Control | ZT_Modifier::Command);
         },
         [](Curve&) {},
         {}},
        // The menu.
        {"insert point",
         plain,
         [](R& t) {
             t.menu({53, 31}, "insert point");
         },
         [](Curve& c) {
             c.count = 5;
             for (int32_t i = 4; i > 2; --i)
                 c.x[0][i] = c.x[0][i - 1], c.value[0][i] = c.value[0][i - 1];
             c.x[0][2] = 38.0f / 128.0f, c.value[0][2] = -0.5f;
         },
         {2}},
        {"all smooth",
         plain,
         [](R& t) { t.menu("all smooth"); },
         [](Curve& c) {
             for (int32_t i = 0; i < 32; ++i) c.tensionIn[0][i] = c.tensionOut[0][i] = 0.33333334f;
         },
         {}},
        {"peaks selected",
         plain,
         [](R& t) {
             t.click({28, 63}, ZT_Modifier::Shift);
             t.menu("peaks selected");
         },
         [](Curve& c) { c.tensionIn[0][1] = c.tensionOut[0][1] = -1.0f; },
         {1}},
        {"distribute all",
         six,
         [](R& t) { t.menu("distribute all"); },
         [](Curve& c) {
             for (int32_t i = 1; i < 6; ++i) c.x[0][i] = float(i) / 6.0f;
         },
         {}},
        {"clear with two selected",
         plain,
         [](R& t) {
             t.click({28, 63}, ZT_Modifier::Shift);
             t.click(R::at(0.5f, 0), ZT_Modifier::Shift);
             t.menu("clear");
         },
         [](Curve& c) { c.value[0][1] = c.value[0][2] = c.value[0][3] = 0.0f; },
         {1, 2}},
        // Points 1..3 lined up from (0.1, 0.5) to (0.9, -0.5): slope -1.25.
        {"line up selected",
         bent,
         [](R& t) {
             t.gesture({{20, 16}, {140, 78}});
             t.menu("line up selected");
         },
         [](Curve& c) { c.value[0][2] = 0.5f - 0.4f * 1.25f; },
         {1, 2, 3}},
        // With P0 the first selected, the slope is 0.
        {"line up from P0",
         plain,
         [](R& t) {
             t.gesture({{14, 16}, {140, 78}});
             t.menu("line up selected");
         },
         [](Curve& c) { c.value[0][1] = c.value[0][2] = c.value[0][3] = 0.0f; },
         {0, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MultipointRig t(k.start);
        k.act(t);
        Curve want = k.start;
        k.expect(want);
        EXPECT_TRUE(sameWave(t.block(), want, 0));
        EXPECT_TRUE(sameWave(t.view->curve(), want, 0));
        std::vector<int32_t> selected;
        for (int32_t i = 0; i < 32; ++i)
            if (t.view->isSelected(i)) selected.push_back(i);
        EXPECT_EQ(selected, k.selected);
        // Every other wave keeps its shape: identical slots, or (after an
        // insertion) the same rendering, up to where the rendering's whole
        // sample bounds fall.
        for (int32_t w = 1; w < 16 && k.othersKeepShape; ++w) {
            float before[256], after[256];
            ZT_MultipointWaves::renderWave(k.start, Rows{}, w, 0, before);
            ZT_MultipointWaves::renderWave(t.view->curve(), Rows{}, w, 0, after);
            for (int32_t j = 0; j < 256; ++j)
                ASSERT_NEAR(after[j], before[j], 2e-3f) << "wave " << w << " at " << j;
        }
    }
}

TEST(MultipointEditor, MenusOfferWhatTheStateAllows) {
    const auto has = [](const std::vector<std::string>& m, const char* s) {
        return std::find(m.begin(), m.end(), s) != m.end();
    };
    MultipointRig t;
    ZT_View_Multipoint::clipboard().filled = false;
    t.e.vm->answerMenuWithNothing();
    t.click({28, 63}, ZT_Modifier::Control);
    std::vector<std::string> m = t.e.vm->getShownMenus().back();
    EXPECT_FALSE(has(m, "insert point")) << "on a point";
    EXPECT_FALSE(has(m, "remove point")) << "4 points";
    EXPECT_TRUE(has(m, "all smooth"));
    EXPECT_TRUE(has(m, "clear"));
    EXPECT_FALSE(has(m, "paste waveset"));
    t.menu("copy waveset");
    t.e.vm->answerMenuWithNothing();
    t.click({53, 31}, ZT_Modifier::Control);
    m = t.e.vm->getShownMenus().back();
    EXPECT_TRUE(has(m, "insert point"));
    EXPECT_TRUE(has(m, "paste waveset"));
    // 32 points: no insertion; 6: removal of any point but P0.
    Curve full = Curve::makeDefault();
    full.count = 32;
    for (int32_t w = 0; w < 16; ++w)
        for (int32_t i = 0; i < 32; ++i) full.x[w][i] = float(i) / 32.0f, full.value[w][i] = 0.75f;
    MultipointRig u(full);
    u.e.vm->answerMenuWithNothing();
    u.click({53, 31}, ZT_Modifier::Control);
    m = u.e.vm->getShownMenus().back();
    EXPECT_FALSE(has(m, "insert point"));
    u.click({53, 31}, ZT_Modifier::Control | ZT_Modifier::Command);
    EXPECT_EQ(u.block().count, 32) << "no 33rd point";
    MultipointRig v(ZT_Test::multipointFixtureCurve());
    v.e.vm->answerMenuWithNothing();
    v.click(MultipointRig::at(0, 0), ZT_Modifier::Control);
    EXPECT_FALSE(has(v.e.vm->getShownMenus().back(), "remove point")) << "P0";
    v.click(MultipointRig::at(0.25f, 0.5f / 16.0f), ZT_Modifier::Control);
    EXPECT_TRUE(has(v.e.vm->getShownMenus().back(), "remove point"));
    // Three selected: "line up selected" in place of "clear"; a selection
    // names the tension entries "... selected".
    v.gesture({{14, 16}, {60, 78}});
    v.click({143, 47}, ZT_Modifier::Control);
    m = v.e.vm->getShownMenus().back();
    EXPECT_TRUE(has(m, "line up selected"));
    EXPECT_TRUE(has(m, "smooth selected"));
    // Mode 2: the row menu and no parameter entries.
    MultipointRig rows(Curve::makeDefault(), Rows{}, 3.0f);
    rows.e.vm->answerMenuWithNothing();
    rows.click({53, 31}, ZT_Modifier::Control);
    m = rows.e.vm->getShownMenus().back();
    for (const char* entry : {"blur", "sharpen", "maximize", "copy waveset", "paste waveset"})
        EXPECT_TRUE(has(m, entry)) << entry;
    EXPECT_FALSE(has(m, "all smooth"));
}

TEST(MultipointEditor, RowsAreDrawnFreehandInStraightLinesAndAsZeros) {
    MultipointRig t(Curve::makeDefault(), Rows{}, 3.0f);
    ASSERT_EQ(t.view->mode(), 2);
    // A press at the right edge writes sample 127; a drag to the same
    // place writes nothing more.
    t.gesture({{143, 31}, {143, 31}});
    Rows want{};
    want.samples[0][127] = 0.5f;
    EXPECT_EQ(std::memcmp(t.rowBytes(), &want, sizeof want), 0);
    // Freehand: x 15 + k (the drag's index k, the press's k * 127 / 128);
    // a jump of more than one sample fills the gap on a line.
    t.gesture({{15, 47}, {25, 15}});
    const Rows r = t.rowBlock();
    EXPECT_EQ(r.samples[0][0], 0.0f);
    EXPECT_EQ(r.samples[0][10], 1.0f);
    for (int32_t k = 1; k < 10; ++k) EXPECT_NEAR(r.samples[0][k], float(k) / 10.0f, 1e-6f) << k;
    // Option: every drag step draws a line from the press point, leaving
    // earlier strokes in place.
    t.gesture({{79, 47}, {89, 79}, {84, 15}}, ZT_Modifier::Option);
    const Rows s = t.rowBlock();
    EXPECT_EQ(s.samples[0][63], 0.0f) << "the press";
    EXPECT_EQ(s.samples[0][74], -1.0f) << "the first stroke's end stays";
    EXPECT_NEAR(s.samples[0][70], -1.0f + 4.0f / 11.0f, 1e-6f);
    EXPECT_EQ(s.samples[0][69], 1.0f);
    EXPECT_NEAR(s.samples[0][66], 0.5f, 1e-6f) << "the second stroke from the press";
    // Command draws zeros.
    t.gesture({{25, 15}, {15, 15}}, ZT_Modifier::Command);
    const Rows z = t.rowBlock();
    for (int32_t k = 0; k <= 9; ++k) EXPECT_EQ(z.samples[0][k], 0.0f) << k;
    EXPECT_EQ(z.samples[0][10], 1.0f) << "beyond the press";
    EXPECT_EQ(std::memcmp(&z.samples[1], &silentRows.samples[1], sizeof z.samples[1]), 0)
        << "wave 1 untouched";
}

TEST(MultipointEditor, RowMenuFiltersTheCurrentRow) {
    Rows start{};
    for (int32_t k = 0; k < 128; ++k) start.samples[0][k] = 0.2f + 0.4f * float(k % 11) / 10.0f;
    MultipointRig t(Curve::makeDefault(), start, 2.0f);
    t.menu({53, 31}, "maximize");
    EXPECT_NEAR(t.rowBlock().samples[0][0], 0.2f / 0.3f - 1.0f, 1e-6f);
    EXPECT_NEAR(t.rowBlock().samples[0][10], 1.0f, 1e-6f) << "0.6 becomes +1";
    t.menu({53, 31}, "blur");
    float peak = 0;
    for (float s : t.rowBlock().samples[0]) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 1.0f, 1e-5f) << "blur keeps the peak";
    t.menu({53, 31}, "sharpen");
    // A silent row stays silent.
    MultipointRig u(Curve::makeDefault(), Rows{}, 2.0f);
    u.menu({53, 31}, "blur");
    EXPECT_EQ(std::memcmp(u.rowBytes(), &silentRows, sizeof(Rows)), 0);
}

TEST(MultipointEditor, PortsTakeModesSelectPositionsAndShortBlocks) {
    {
        MultipointRig t;
        const std::pair<float, int32_t> modes[] = {{1, 1}, {2, 2}, {3, 2}, {0, 0},
                                                   {4, 0}, {1, 1}, {3, 2}};
        for (const auto& [value, mode] : modes) {
            t.view->setParameterValue(ZT_View_Multipoint::kMode, const_cast<float*>(&value));
            EXPECT_EQ(t.view->mode(), mode) << value;
        }
        // roundf: 2.5 makes wave 3 current; 15.5 stays at 15.
        float v = 2.5f;
        t.view->setParameterValue(ZT_View_Multipoint::kSelect, &v);
        EXPECT_EQ(t.view->getCurrentWave(), 3);
        v = 15.5f;
        t.view->setParameterValue(ZT_View_Multipoint::kSelect, &v);
        EXPECT_EQ(t.view->getCurrentWave(), 15);
        EXPECT_EQ(t.view->selectPosition(), 15.5f);
        // selectWave sends the wave plus the parameter's minimum.
        t.view->selectWave(6);
        EXPECT_EQ(t.e.door().value(t.select), 6.0f);
    }
    {
        // A wave-value parameter of 4096 bytes fills only the first 4096.
        Rows start;
        for (auto& row : start.samples) std::fill(row, row + 128, 0.5f);
        // The rig takes a home of its own, so the log is read where it
        // goes without a desktop file.
        std::optional<MultipointRig> rig;
        const std::string out =
            ZT_Test::captureLog([&] { rig.emplace(Curve::makeDefault(), start, 0.0f, 4096); });
        const MultipointRig& t = *rig;
        EXPECT_NE(out.find("oops... Wavevalues size is 4096"), std::string::npos);
        EXPECT_EQ(t.view->rows().samples[7][127], 0.5f);
        EXPECT_EQ(t.view->rows().samples[8][0], 0.0f);
    }
    {
        // Counts outside 4..32 are used within it; nothing reads past slot 31.
        Curve broken = Curve::makeDefault();
        broken.count = 1000;
        MultipointRig t(broken);
        std::unique_ptr<ZT_Context> c(t.e.vm->createGraphicsContext(160, 100));
        t.view->draw(c.get());
        const float* s = t.view->getWaveSummary(0, 20);
        for (int32_t k = 0; k < 20; ++k) EXPECT_TRUE(std::isfinite(s[k]));
        broken.count = -5;
        MultipointRig u(broken);
        u.view->draw(c.get());
        u.menu("distribute all");
        EXPECT_FLOAT_EQ(u.block().x[0][3], 0.75f) << "4 points";
    }
}

TEST(MultipointEditor, EachGestureIsOneUndoStepAndTheWavesetTravels) {
    MultipointRig t;
    const int32_t groups = t.e.vm->countUndoGroups();
    t.gesture({MultipointRig::at(0.5f, 0), {100, 40}, {120, 30}});
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1);
    t.menu("peaks selected");
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 2);
    t.e.vm->undo();
    t.e.vm->undo();
    const Curve plain = Curve::makeDefault();
    EXPECT_EQ(std::memcmp(t.blockBytes(), &plain, sizeof plain), 0);
    // The waveset copied in one editor pastes into another.
    MultipointRig source(ZT_Test::multipointFixtureCurve(), ZT_Test::multipointFixtureRows());
    source.menu("copy waveset");
    MultipointRig target;
    target.menu("paste waveset");
    const Curve want = ZT_Test::multipointFixtureCurve();
    const Rows wantRows = ZT_Test::multipointFixtureRows();
    EXPECT_EQ(std::memcmp(target.blockBytes(), &want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(target.rowBytes(), &wantRows, sizeof wantRows), 0);
}

TEST(MultipointEditor, PaintsEveryLookAndADragInProgressSendsNothing) {
    MultipointRig t(ZT_Test::multipointFixtureCurve(), ZT_Test::multipointFixtureRows());
    const char* looks[] = {"grey20", "grey60", "white",  "orange",
                           "white",  "blue",   "grey40", "green"};
    std::unique_ptr<ZT_Context> c(t.e.vm->createGraphicsContext(160, 100));
    t.view->draw(c.get());
    for (int32_t i = 0; i < ZT_View_Multipoint::kColours; ++i)
        t.view->setColour(t.e.vm->getColour(looks[i]), i);
    float v = 15.5f;
    t.view->setParameterValue(ZT_View_Multipoint::kSelect, &v);
    t.view->setProperty("dot shape", 0, "1");
    t.view->draw(c.get());
    // A point drag in progress follows the pointer in the paint alone.
    const Curve before = t.block();
    t.e.press(MultipointRig::at(0.5f, -0.5f));
    t.e.drag({80, 40});
    const Curve sent = t.block();
    t.view->draw(c.get());
    EXPECT_EQ(std::memcmp(t.blockBytes(), &sent, sizeof sent), 0) << "a paint sends nothing";
    EXPECT_EQ(std::memcmp(&t.view->curve(), &sent, sizeof sent), 0) << "the pointer has not moved";
    t.e.release({80, 30});
    EXPECT_NE(std::memcmp(t.blockBytes(), &before, sizeof before), 0);
    for (float mode : {1.0f, 2.0f}) {
        t.view->setParameterValue(ZT_View_Multipoint::kMode, &mode);
        t.view->draw(c.get());
    }
}
