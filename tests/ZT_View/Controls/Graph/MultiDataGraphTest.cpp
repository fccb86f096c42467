// The multi data graph over a fake door: its axes (linear, logarithmic,
// and a logarithmic minimum of 0 or below), render blocks whose counts,
// offsets and strides reach past their size, the curve styles and colour
// slots, the serial that keeps the last picture, the render schedule of
// the timer, the mode menu and the "Blur" rule.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Graph/ZT_View_MultiDataGraph.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using ZT_ControlsTest::ControlsEditor;

// A render block as the engine lays it out: the header, then the curve
// entries, then their points.
struct MultiGraphBlock {
    struct CurveSpec {
        std::vector<float> xy;
        uint32_t colour = 0, style = 0;
        bool active = true;
    };
    std::vector<uint8_t> bytes;
    MultiGraphBlock(size_t size, const std::vector<CurveSpec>& curves, const float axes[6],
                    uint32_t serial, bool serialValid = true)
        : bytes(size, 0) {
        put<uint32_t>(8, static_cast<uint32_t>(curves.size()));
        put<int64_t>(16, 72);
        put<int64_t>(24, 36);
        if (axes != nullptr) {
            std::memcpy(bytes.data() + 32, axes, 24);
            bytes[56] = 1;
        }
        bytes[60] = serialValid ? 1 : 0;
        put<uint32_t>(64, serial);
        size_t points = 72 + 36 * curves.size();
        for (size_t k = 0; k < curves.size(); ++k) {
            const size_t entry = 72 + 36 * k;
            put<int64_t>(entry + 8, static_cast<int64_t>(points - entry));
            put<uint32_t>(entry + 20, static_cast<uint32_t>(curves[k].xy.size() / 2));
            bytes[entry + 24] = curves[k].active ? 1 : 0;
            put<uint32_t>(entry + 28, curves[k].colour);
            put<uint32_t>(entry + 32, curves[k].style);
            std::memcpy(bytes.data() + points, curves[k].xy.data(), 4 * curves[k].xy.size());
            points += 4 * curves[k].xy.size();
        }
    }
    template <typename T>
    void put(size_t at, T v) {
        std::memcpy(bytes.data() + at, &v, sizeof v);
    }
};

struct MultiGraphRig {
    ControlsEditor e;
    ZT_View_MultiDataGraph* graph = nullptr;
    int32_t data = -1, update = -1, blurBad = -1, blurGood = -1;
    static constexpr size_t kBlock = 4096;
    explicit MultiGraphRig(ZT_Rect bounds = {10, 10, 104, 100}) {
        data = e.door().addParameter("Plot", "Data", k_complex, 0, kBlock, 0);
        update = e.door().addParameter("Plot", "Upd", k_meter, 0, 1, 0);
        blurBad = e.door().addParameter("Plot", "Blur1", k_float, 0, 100, 0);
        blurGood = e.door().addParameter("Plot", "Blur2", k_float, 0, 8200, 0);
        e.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            graph = ControlsEditor::make<ZT_View_MultiDataGraph>(v, root, "MultiDataGraph", bounds);
            graph->setEditFlags(0);
        });
    }
    void bind() {
        graph->connectParameterPort(ZT_View_MultiDataGraph::kRenderData, e.parameter(data));
    }
    void load(const MultiGraphBlock& b) {
        auto* block = static_cast<uint8_t*>(e.door().getParameterValue(data));
        std::memset(block, 0, kBlock);
        std::memcpy(block, b.bytes.data(), std::min(b.bytes.size(), kBlock));
    }
    uint32_t pixel(int32_t x, int32_t y) {
        ZT_Context* s = graph->surface();
        uint32_t p = 0;
        std::memcpy(&p, s->getPixels() + 4 * (static_cast<size_t>(y) * s->getPixelStride() + x), 4);
        return p;
    }
    bool surfaceEmpty() {
        ZT_Context* s = graph->surface();
        const size_t n = static_cast<size_t>(s->getPixelStride()) * s->getPixelHeight() * 4;
        for (size_t i = 0; i < n; ++i)
            if (s->getPixels()[i] != 0) return false;
        return true;
    }
};

TEST(MultiDataGraph, AxesMapAsLaidDownIncludingALogMinimumOfZero) {
    MultiGraphRig r({0, 0, 104, 100});
    r.bind();
    struct Case {
        float axes[6];
        float x, y;
        float wantX, wantY;
        const char* why;
    };
    const Case cases[] = {
        {{-1, 1, 20, 20000, 1, 0},
         2000,
         0,
         2 + 100.0f * 2 / 3,
         50,
         "log x: 2000 of 20 .. 20000 at two thirds; y 0 at 98 - 48"},
        {{-1, 1, 0, 1, 0, 0}, 0.5f, 1, 52, 2, "linear: y 1 at the top margin"},
        {{0, 1, 0, 1000, 1, 0}, 1000, 0, 102, 98, "log x from 0: the minimum is taken as 1e-13"},
        {{0, 1, -5, 1000, 1, 0}, 1000, 0, 102, 98, "log x from below 0: the same"},
    };
    for (const Case& c : cases) {
        r.load(MultiGraphBlock(512, {{{c.x, c.y, -3.0f, 0.0f}, 0, 0}}, c.axes, 1));
        r.graph->renderOffscreen();
        ASSERT_EQ(r.graph->curves().size(), 1u) << c.why;
        std::vector<vec2> mapped;
        const int32_t n = r.graph->mapCurvePoints(r.graph->curves()[0], mapped);
        ASSERT_GE(n, 1) << c.why;
        EXPECT_NEAR(mapped[0].x, c.wantX, 0.01) << c.why;
        EXPECT_NEAR(mapped[0].y, c.wantY, 0.01) << c.why;
        for (const vec2& p : mapped) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.why;
        if (c.axes[4] != 0) EXPECT_EQ(n, 1) << "a point at x = -3 has no logarithm: " << c.why;
    }
}

TEST(MultiDataGraph, BlocksAreMeasuredBeforeTheyAreRead) {
    MultiGraphRig r;
    r.bind();
    const float axes[6] = {0, 1, 0, 1, 0, 0};
    MultiGraphBlock good(512, {{{0.1f, 0.1f, 0.9f, 0.9f}, 1, 0}, {{0.2f, 0.5f}, 2, 0}}, axes, 7);
    r.load(good);
    r.graph->renderOffscreen();
    ASSERT_EQ(r.graph->curves().size(), 2u);
    EXPECT_EQ(r.graph->curves()[0].count, 2u);

    struct Case {
        const char* why;
        void (*spoil)(MultiGraphBlock&);
        size_t curves;
        uint32_t firstCount;
    };
    const Case cases[] = {
        {"a count of 4 billion stops at the block's end",
         [](MultiGraphBlock& b) { b.put<uint32_t>(8, 0xFFFFFFFFu); },
         (MultiGraphRig::kBlock - 72) / 36, 2},
        {"the first entry outside the block",
         [](MultiGraphBlock& b) { b.put<int64_t>(16, 1 << 20); }, 0, 0},
        {"a negative first offset", [](MultiGraphBlock& b) { b.put<int64_t>(16, -8); }, 0, 0},
        {"a stride that overflows",
         [](MultiGraphBlock& b) { b.put<int64_t>(24, INT64_MAX / 2 + 1); }, 1, 2},
        {"points past the block", [](MultiGraphBlock& b) { b.put<int64_t>(72 + 8, 4090); }, 2, 0},
        {"a point count past the block",
         [](MultiGraphBlock& b) { b.put<uint32_t>(72 + 20, 1u << 30); }, 2, 0},
    };
    for (const Case& c : cases) {
        MultiGraphBlock spoilt = good;
        c.spoil(spoilt);
        r.load(spoilt);
        r.graph->renderOffscreen();
        EXPECT_EQ(r.graph->curves().size(), c.curves) << c.why;
        if (!r.graph->curves().empty())
            EXPECT_EQ(r.graph->curves()[0].count, c.firstCount) << c.why;
    }
    // A block too small for its header is not read at all.
    const int32_t tiny = r.e.door().addParameter("Plot", "Tiny", k_complex, 0, 40, 0);
    r.graph->connectParameterPort(0, r.e.parameter(tiny));
    r.graph->renderOffscreen();
    EXPECT_TRUE(r.graph->curves().empty());
}

TEST(MultiDataGraph, StylesColoursAndTheSerial) {
    MultiGraphRig r({0, 0, 104, 100});
    ZT_ViewMan* vm = r.e.vm;
    r.graph->setColour(vm->getColour("red"), 3);
    r.graph->setColour(vm->getColour("blue"), ZT_View_MultiDataGraph::kBackground);
    r.bind();
    vm->setPreference("MultiDataGraph", "Graph Mode", "fast", 1, 1, 1);
    const float axes[6] = {0, 1, 0, 1, 0, 0};
    // A filled square in "Graph Colour 3", a line in the "Background" colour (index 10).
    const std::vector<MultiGraphBlock::CurveSpec> curves = {
        {{0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.8f}, 3, 2},
        {{0.0f, 0.95f, 1.0f, 0.95f}, 10, 0}};
    r.load(MultiGraphBlock(512, curves, axes, 5));
    r.graph->renderOffscreen();
    EXPECT_EQ(ZT_View_MultiDataGraph::graphMode(), ZT_View_MultiDataGraph::kFast);
    const uint32_t inside = r.pixel(52, 50);
    EXPECT_EQ(inside & 0xFF, 0xFFu) << std::hex << inside;  // red, red in the low byte
    EXPECT_EQ((inside >> 16) & 0xFF, 0u);
    const uint32_t line = r.pixel(52, static_cast<int32_t>(98 - 96 * 0.95f));
    EXPECT_GT((line >> 16) & 0xFF, 0u) << "the line is blue";
    // The same serial again in "fast": nothing is drawn and the picture stays.
    r.graph->renderOffscreen();
    EXPECT_EQ(r.pixel(52, 50), inside);
    // A new serial without the square: only the new curves show.
    r.load(MultiGraphBlock(512, {curves[1]}, axes, 6));
    r.graph->renderOffscreen();
    EXPECT_EQ(r.pixel(52, 50), 0u);
    // No active curve clears the surface.
    MultiGraphBlock idle(512, {curves[0]}, axes, 7);
    idle.bytes[72 + 24] = 0;
    r.load(idle);
    r.graph->renderOffscreen();
    EXPECT_TRUE(r.surfaceEmpty());
}

// At scale 2 the curves land where the control is at that scale (its
// bounds doubled), not where its bounds lie at scale 1.
TEST(MultiDataGraph, TheCurvesLieInTheControlAtEveryScale) {
    MultiGraphRig r({100, 60, 104, 100});
    ZT_ViewMan* vm = r.e.vm;
    r.graph->setColour(vm->getColour("red"), 3);
    r.bind();
    vm->setPreference("MultiDataGraph", "Graph Mode", "fast", 1, 1, 1);
    const float axes[6] = {0, 1, 0, 1, 0, 0};
    r.load(
        MultiGraphBlock(512, {{{0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.8f}, 3, 2}}, axes, 5));
    vm->setGuiScale(2.0f);
    const std::unique_ptr<ZT_Context> c = r.e.drawAlone(*r.graph, 2.0f);
    const auto red = [&](int32_t x, int32_t y) {
        return c->getPixels()[4 * (static_cast<size_t>(y) * c->getPixelStride() + x)];
    };
    EXPECT_EQ(red(2 * 152, 2 * 110), 0xFF) << "the square's middle at scale 2";
    EXPECT_EQ(red(152, 110), 0) << "nothing where the bounds lie at scale 1";
}

TEST(MultiDataGraph, TimerScheduleMenuAndBlurRule) {
    MultiGraphRig r;
    r.bind();
    const float axes[6] = {0, 1, 0, 1, 0, 0};
    r.load(MultiGraphBlock(512, {{{0.1f, 0.1f, 0.9f, 0.9f}, 0, 0}}, axes, 1, false));
    auto rendersOver = [&](const char* mode, int32_t ticks) {
        r.e.vm->setPreference("MultiDataGraph", "Graph Mode", mode, 1, 1, 1);
        r.graph->renderOffscreen();  // reads the preference
        std::vector<int32_t> at;
        for (int32_t t = 1; t <= ticks; ++t) {
            const int32_t before = r.graph->renders();
            r.graph->timer();
            if (r.graph->renders() > before) at.push_back(t);
        }
        return at;
    };
    // Each list starts where the divider stood after the previous one.
    const std::vector<int32_t> eco = rendersOver("eco", 9);
    ASSERT_GE(eco.size(), 2u);
    for (size_t i = 1; i < eco.size(); ++i) EXPECT_EQ(eco[i] - eco[i - 1], 3);
    const std::vector<int32_t> fast = rendersOver("fast", 9);
    ASSERT_GE(fast.size(), 2u);
    for (size_t i = 1; i < fast.size(); ++i) EXPECT_EQ(fast[i] - fast[i - 1], 2);
    // "DoUpdate" bound: a render on each tick it is not 0, none otherwise.
    r.graph->connectParameterPort(ZT_View_MultiDataGraph::kDoUpdate, r.e.parameter(r.update));
    const int32_t before = r.graph->renders();
    r.graph->timer();
    EXPECT_EQ(r.graph->renders(), before);
    r.e.door().setValue(r.update, 1.0f);
    r.graph->timer();
    EXPECT_EQ(r.graph->renders(), before + 1);

    // "Blur" takes only a parameter whose maximum is 8200.
    r.graph->connectParameterPort(ZT_View_MultiDataGraph::kBlur, r.e.parameter(r.blurBad));
    EXPECT_EQ(r.graph->getParamInfo(ZT_View_MultiDataGraph::kBlur), nullptr);
    r.graph->connectParameterPort(ZT_View_MultiDataGraph::kBlur, r.e.parameter(r.blurGood));
    EXPECT_EQ(r.graph->getParamInfo(ZT_View_MultiDataGraph::kBlur), r.e.parameter(r.blurGood));

    // The mode menu: five modes with a block bound; choosing sets the mode and the preference.
    vec2 p = {20, 20};
    r.graph->mouseDown(p, 2);
    ASSERT_FALSE(r.e.vm->shownFlags.empty());
    EXPECT_EQ(r.e.vm->shownFlags.back().size(), 5u);
    ZT_MenuItem item;
    item.id = 5 + (50 + 3) * 65536;
    r.graph->menuCommand(p, 0, 1, &item);
    EXPECT_EQ(ZT_View_MultiDataGraph::graphMode(), ZT_View_MultiDataGraph::kFire);
    ASSERT_NE(r.e.vm->getPreference("MultiDataGraph", "Graph Mode", 1), nullptr);
    EXPECT_STREQ(r.e.vm->getPreference("MultiDataGraph", "Graph Mode", 1), "fire");
}

}  // namespace
