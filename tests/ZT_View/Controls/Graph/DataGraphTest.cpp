// The data graph against outside oracles and its own rules: spectrum
// blocks made with Python's struct from numpy.fft.rfft (levels within the
// decibel approximation's measured error, the logarithmic axis and its
// labels), value-curve blocks from struct, band simplification against
// shapely, the trail effects' pixel words on fixture surfaces, the
// update/standby tick tables, the graph mode menu and preference, and
// the blocks a broken engine or patch could hand over.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Graph/ZT_GraphTrails.h"
#include "ZT_View/Controls/Graph/ZT_SpectrumAxis.h"
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "Platform/ZT_EditorKeys.h"
#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

using DG = ZT_View_DataGraph;

// The oracle's blocks and answer, made once for the suite.
struct DataGraphOracle {
    bool available = false;
    std::string missing;
    std::vector<uint8_t> spectrum, curves;
    nlohmann::json answer;
    static const DataGraphOracle& get() {
        static const DataGraphOracle oracle = [] {
            DataGraphOracle o;
            ZT_Test::TempDir dir;
            const std::string script =
                (ZT_Test::sourceDir() / "tests/ZT_View/Controls/oracles/data_graph_oracle.py")
                    .string();
            FILE* pipe = popen(
                ("/usr/bin/python3 '" + script + "' '" + dir.path().string() + "'").c_str(), "r");
            std::string text;
            char buffer[65536];
            while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
                text += buffer;
            const int status = pipe != nullptr ? pclose(pipe) : -1;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                o.missing = text;
                return o;
            }
            const auto bytes = [&](const char* name) {
                const std::string s = ZT_Test::readFile(dir.path() / name);
                return std::vector<uint8_t>(s.begin(), s.end());
            };
            o.spectrum = bytes("spectrum.bin");
            o.curves = bytes("curves.bin");
            o.answer = nlohmann::json::parse(text);
            o.available = true;
            return o;
        }();
        return oracle;
    }
};

// A graph at (10, 10) of the given size, ports bound as asked, on the
// door's scope trace "Scope1:Plot" (1536 bytes), spectrum "Spec:Spec"
// (`spectrumBytes`), value curves "Vals:Curves" (`curveBytes`), points
// "Pts:XY", the meters "Scope1:upd" (DoUpdate), "Vals:On", "Vals:Off" and
// the wheel "Vals:Zoom" (0..10).
struct DataGraphRig {
    ControlsEditor e;
    DG* view = nullptr;
    int32_t scope = 0, spectrum = 0, curves = 0, points = 0, update = 0, on = 0, off = 0, zoom = 0;
    struct Binding {
        bool scope = false, spectrum = false, curves = false, points = false, update = false,
             on = false;
        float spectrumBytes = 8200, curveBytes = 256, pointBytes = 64;
    };
    DataGraphRig(ZT_Rect bounds, Binding b) {
        scope = e.door().addParameter("Scope1", "Plot", k_complexBinary, 0, 1536, 0);
        spectrum = e.door().addParameter("Spec", "Spec", k_complex, 0, b.spectrumBytes, 0);
        curves = e.door().addParameter("Vals", "Curves", k_complexBinary, 0, b.curveBytes, 0);
        points = e.door().addParameter("Pts", "XY", 1796, 0, b.pointBytes, 0);
        update = e.door().addParameter("Scope1", "upd", k_meter, 0, 1, 0);
        on = e.door().addParameter("Vals", "On", k_meter, 0, 1, 0);
        off = e.door().addParameter("Vals", "Off", k_meter, 0, 1, 0);
        zoom = e.door().addParameter("Vals", "Zoom", k_float, 0, 10, 10);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            view = ControlsEditor::make<DG>(v, root, "DataGraph", bounds);
            if (b.scope) view->connectParameterPort(DG::kScopePort, e.parameter(scope));
            if (b.spectrum) view->connectParameterPort(DG::kSpectrumPort, e.parameter(spectrum));
            if (b.curves) view->connectParameterPort(DG::kValuePort, e.parameter(curves));
            if (b.points) view->connectParameterPort(DG::kPointsPort, e.parameter(points));
            if (b.update) view->connectParameterPort(DG::kDoUpdate, e.parameter(update));
            if (b.on) view->connectParameterPort(DG::kMeterOn, e.parameter(on));
            view->connectParameterPort(DG::kWheelPort, e.parameter(zoom));
            view->setEditFlags(0);
        });
    }
    void setBlock(int32_t index, std::vector<uint8_t> bytes) {
        bytes.resize(static_cast<size_t>(e.parameter(index)->maxValue));
        e.door().view_setParameter(index, bytes.data());
    }
};

// The mode is process-wide: each test sets the one it needs and puts
// "glow" back.
struct DataGraphMode {
    explicit DataGraphMode(int32_t mode) { DG::setGraphMode(mode); }
    ~DataGraphMode() { DG::setGraphMode(DG::kGlow); }
};

}  // namespace

// A 1 kHz sine at 44100 Hz over 400 columns: the axis of the edge-case
// list (bins 2.322 to 975.24, 17 labels), each column against numpy's
// exact decibels of the same bins, and the peak where 1 kHz lies.
TEST(DataGraph, SpectrumFollowsNumpyOnALogarithmicAxis) {
    const DataGraphOracle& oracle = DataGraphOracle::get();
    if (!oracle.available) GTEST_SKIP() << "numpy or shapely missing: " << oracle.missing;
    DataGraphMode mode(DG::kGlow);
    DataGraphRig g({10, 10, 400, 200}, {.spectrum = true});
    g.setBlock(g.spectrum, oracle.spectrum);
    g.view->computeGraphData();
    const ZT_SpectrumAxis::Columns& c = g.view->columns();
    EXPECT_NEAR(c.startBin, 2.322, 0.001);
    EXPECT_NEAR(c.endBin, 975.24, 0.01);
    const std::vector<int32_t> labels = {12,  35,  59,  82,  106, 129, 153, 176, 200,
                                         224, 247, 271, 294, 318, 341, 365, 388};
    ASSERT_EQ(c.labels, 17);
    EXPECT_EQ(std::vector<int32_t>(c.labelX, c.labelX + 17), labels);
    EXPECT_EQ(c.labelX[17], ZT_SpectrumAxis::kLabelEnd);

    const std::vector<double> db = oracle.answer["db"].get<std::vector<double>>();
    const double ratio = std::pow(c.endBin / c.startBin, 1.0 / 400.0);
    double F = c.startBin;
    int32_t compared = 0, loudest = 0;
    for (int32_t j = 0; j < 400; ++j, F *= ratio) {
        if (c.level[j] > c.level[loudest]) loudest = j;
        if (F * ratio - F < 1.0) continue;  // interpolated columns
        const int32_t first = static_cast<int32_t>(F),
                      last = std::max(first, static_cast<int32_t>(F * ratio) - 1);
        double exact = -120.0;
        for (int32_t k = first; k <= last; ++k) exact = std::max(exact, db[static_cast<size_t>(k)]);
        if (exact <= -100.0) continue;
        // The approximation's measured error: 0.055 dB, plus 0.0172 dB per
        // octave of magnitude away from 1.
        const double allowed = 0.06 + 0.0172 * std::fabs(exact / 6.0206);
        EXPECT_NEAR(c.level[j], exact, allowed) << "column " << j;
        ++compared;
    }
    EXPECT_GT(compared, 100);
    const int32_t peakBin = oracle.answer["peak_bin"].get<int32_t>();
    const double peakF = c.startBin * std::pow(ratio, loudest);
    EXPECT_LE(std::fabs(peakF - peakBin), 1.5) << "the loudest column holds the sine's bin";
    // Points: width + 1, y = offset - level * scale for the default window.
    ASSERT_EQ(g.view->curve(0).count, 401);
    const float scale = (200.0f - 9.0f) / 48.0f, offset = (-24.0f + 48.0f) * scale - 9.0f;
    EXPECT_FLOAT_EQ(g.view->points()[1 + 100].y, offset - c.level[100] * scale);
}

TEST(DataGraph, CatmullRomMatchesItsClosedForm) {
    const float y[4] = {-30.0f, -12.0f, -20.0f, -6.0f};
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        // The textbook form: 0.5 (2 y1 + (y2 - y0) t + (2 y0 - 5 y1 + 4 y2 - y3) t^2
        // + (3 y1 - y0 - 3 y2 + y3) t^3).
        const double closed =
            0.5 * (2 * y[1] + (y[2] - y[0]) * t + (2 * y[0] - 5 * y[1] + 4 * y[2] - y[3]) * t * t +
                   (3 * y[1] - y[0] - 3 * y[2] + y[3]) * t * t * t);
        EXPECT_NEAR(ZT_SpectrumAxis::catmullRom(y[0], y[1], y[2], y[3], t), closed, 1e-4) << t;
    }
    EXPECT_NEAR(ZT_SpectrumAxis::levelOfPower(0.5f), -3.05f, 0.005f);
    EXPECT_EQ(ZT_SpectrumAxis::levelOfPower(0.0f), -120.0f);
}

// Bad blocks never reach the analyser: a spectrum parameter of the wrong
// size is refused at binding; a block with a bad rate or an FFT size the
// bins cannot hold shows the flat fallback; rates lower the top frequency
// for good.
TEST(DataGraph, SpectrumBlocksAreCheckedBeforeUse) {
    {
        DataGraphRig g({10, 10, 400, 200}, {.spectrumBytes = 8100});
        ZT_Test::LogCapture log;
        g.view->connectParameterPort(DG::kSpectrumPort, g.e.parameter(g.spectrum));
        EXPECT_EQ(g.view->getParamInfo(DG::kSpectrumPort), nullptr);
        EXPECT_NE(log.text().find("Param 3 / "), std::string::npos) << log.text();
    }
    struct Case {
        const char* name;
        int32_t size;
        float rate;
        bool flat;
        float highest;
    };
    const Case cases[] = {
        {"32 kHz lowers the top", 2048, 32000, false, 16000},
        {"192 kHz keeps 21 kHz", 2048, 192000, false, 21000},
        {"5 kHz is flat", 2048, 5000, true, 21000},
        {"no FFT size", 0, 44100, true, 21000},
        {"negative size", -4, 44100, true, 21000},
        {"a size beyond the bins", 4096, 44100, true, 21000},
    };
    for (const Case& c : cases) {
        DataGraphRig g({10, 10, 400, 200}, {.spectrum = true});
        std::vector<uint8_t> block(8200, 0);
        std::memcpy(block.data(), &c.size, 4);
        std::memcpy(block.data() + 4, &c.rate, 4);
        const float loud = 2048.0f;  // every bin at 0 dB
        for (int32_t k = 0; k < 1024; ++k) std::memcpy(block.data() + 8 + 4 * k, &loud, 4);
        g.setBlock(g.spectrum, block);
        g.view->computeGraphData();
        EXPECT_FLOAT_EQ(g.view->highestFrequency(), c.highest) << c.name;
        ASSERT_EQ(g.view->curve(0).count, 401) << c.name;
        EXPECT_NEAR(g.view->columns().level[200], c.flat ? -3.05f : 0.0f, 0.06f) << c.name;
    }
}

// A value-curve block made with struct: curves 1 and 3 drawn, curve 2
// absent with only its separator, reference levels on the bottom and top
// edges, names copied.
TEST(DataGraph, ValueCurvesFromAStructBlock) {
    const DataGraphOracle& oracle = DataGraphOracle::get();
    if (!oracle.available) GTEST_SKIP() << oracle.missing;
    DataGraphRig g({10, 10, 201, 101}, {.curves = true});
    g.setBlock(g.curves, oracle.curves);
    g.view->computeGraphData();
    ASSERT_EQ(g.view->curveCount(), 3);
    const DG::Curve& a = g.view->curve(0);
    const DG::Curve& absent = g.view->curve(1);
    const DG::Curve& c = g.view->curve(2);
    EXPECT_EQ(a.count, 8);
    EXPECT_EQ(absent.count, 0);
    EXPECT_EQ(absent.first, 9) << "after curve 1 and its separator";
    EXPECT_EQ(c.first, 10) << "curve 2 left only its separator";
    EXPECT_STREQ(absent.name, "second");
    // Offscreen: xs = 0.5, W1 = 200, H1 = 100.
    EXPECT_FLOAT_EQ(g.view->points()[a.first + 4].x, 0.5f + 4 * 200.0f / 7);
    EXPECT_FLOAT_EQ(g.view->points()[a.first + 4].y, 0.5f) << "value 1 at the top";
    EXPECT_FLOAT_EQ(a.level, 100.5f) << "level 0 on the bottom edge";
    EXPECT_FLOAT_EQ(absent.level, -1.0f);
    EXPECT_FLOAT_EQ(c.level, 0.5f) << "level 1 on the top edge";
    EXPECT_EQ(g.view->points()[a.first + 8].x, DG::kSeparator);
}

// Value-curve blocks that promise more than they hold: more than four
// curves, curves past the block's bytes, and a "PolygonLine" 1 window
// wider than the curve all stay inside the block and the buffer.
TEST(DataGraph, ValueCurveBlocksAreCutToWhatTheyHold) {
    struct Case {
        const char* name;
        int32_t count, n;
        float bytes;
        int32_t polygonLine;
        float averageFactor;
        int32_t curves;
    };
    const Case cases[] = {
        {"nine curves", 9, 4, 256, 0, 7, 4},
        {"curves past the block", 4, 20, 256, 0, 7, 1},
        {"values past the block", 1, 100000, 256, 0, 7, 0},
        // Script values are not range-checked: 1000 makes a window of 40.
        {"a window wider than the curve", 1, 8, 256, 1, 1000, 1},
        {"negative counts", -3, -3, 256, 0, 7, 0},
    };
    for (const Case& c : cases) {
        DataGraphRig g({10, 10, 200, 100}, {.curves = true, .curveBytes = c.bytes});
        g.view->setProperty("PolygonLine", 0, std::to_string(c.polygonLine).c_str());
        g.view->setProperty("AverageFactor", 0, std::to_string(c.averageFactor).c_str());
        g.view->setProperty("xResolution", 0, "1");
        std::vector<uint8_t> block(static_cast<size_t>(c.bytes), 0);
        std::memcpy(block.data(), &c.count, 4);
        std::memcpy(block.data() + 4, &c.n, 4);
        const float half = 0.5f;
        for (size_t k = 160; k + 4 <= block.size(); k += 4) std::memcpy(&block[k], &half, 4);
        g.setBlock(g.curves, block);
        g.view->computeGraphData();
        EXPECT_EQ(g.view->curveCount(), c.curves) << c.name;
        for (int32_t k = 0; k < g.view->curveCount(); ++k) {
            const DG::Curve& curve = g.view->curve(k);
            for (int32_t i = 0; i < curve.count; ++i)
                ASSERT_NEAR(g.view->points()[curve.first + i].y, 50.0f, 2.0f) << c.name;
        }
    }
}

// The band outline simplification is Douglas-Peucker: the same points as
// shapely's simplify at both tolerances the graph uses.
TEST(DataGraph, BandSimplificationMatchesShapely) {
    const DataGraphOracle& oracle = DataGraphOracle::get();
    if (!oracle.available) GTEST_SKIP() << oracle.missing;
    std::vector<vec2> band;
    for (const auto& p : oracle.answer["band"])
        band.push_back({p[0].get<float>(), p[1].get<float>()});
    for (const char* tolerance : {"0.2", "0.5"}) {
        std::vector<vec2> ours = band;
        int kept = 0;
        ZT_Graphics::simplifyPathRange(ours, 0, static_cast<int>(ours.size()) - 1, &kept,
                                       std::stof(tolerance));
        ++kept;  // the chords and the last one's end point
        const auto& theirs = oracle.answer["simplified"][tolerance];
        ASSERT_EQ(static_cast<size_t>(kept), theirs.size()) << tolerance;
        for (int i = 0; i < kept; ++i) {
            EXPECT_NEAR(ours[i].x, theirs[i][0].get<float>(), 1e-5) << tolerance << " point " << i;
            EXPECT_NEAR(ours[i].y, theirs[i][1].get<float>(), 1e-5) << tolerance << " point " << i;
        }
    }
}

// The trail effects on fixture pixel words (red in the low byte).
TEST(DataGraph, TrailEffectsGiveTheirPixelWords) {
    // Recolour: alpha 0xFF with 220: a = 219, a/2 = 109.
    EXPECT_EQ(ZT_GraphTrails::recolour(0xFF0000FFu, 220),
              (219u << 24) | (109u << 16) | (219u << 8) | 109u);
    EXPECT_EQ(ZT_GraphTrails::recolour(0x80FFFFFFu, 240),
              (120u << 24) | (60u << 16) | (120u << 8) | 60u);
    EXPECT_EQ(ZT_GraphTrails::recolour(0x00FFFFFFu, 240), 0u);
    // Wind on 5 x 5: the pixel at (1, 3) drifts to (3, 1); column 4 and row
    // 3 keep theirs; row 4 and column 0 clear.
    uint32_t p[25];
    for (uint32_t i = 0; i < 25; ++i) p[i] = 0xFF000000u | i;
    ZT_GraphTrails::windDrift(p, 5, 5, 5);
    const auto at = [&](int x, int y) { return p[y * 5 + x]; };
    EXPECT_EQ(at(3, 1), ZT_GraphTrails::recolour(0xFF000000u | 16u, 220));
    EXPECT_EQ(at(2, 0), ZT_GraphTrails::recolour(0xFF000000u | 10u, 220));
    EXPECT_EQ(at(1, 2), 0u) << "column 1 clears";
    EXPECT_EQ(at(4, 1), 0xFF000000u | 9u) << "the last column keeps its pixels";
    EXPECT_EQ(at(3, 3), 0xFF000000u | 18u) << "row height - 2 keeps its pixels";
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 4), 0u);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(at(0, y), 0u);
}

// The update and standby rules, tick by tick: renders per tick with and
// without DoUpdate, in "eco" and "glow".
TEST(DataGraph, UpdateAndStandbyTickTables) {
    struct Case {
        const char* name;
        int32_t mode;
        bool doUpdate;
        std::vector<float> updates;    // DoUpdate per tick
        std::vector<int32_t> renders;  // renders after each tick
    };
    const Case cases[] = {
        // Without DoUpdate: every tick outside "eco", every second in it.
        {"glow, free running", DG::kGlow, false, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"eco, free running", DG::kEco, false, {0, 0, 0, 0, 0}, {1, 1, 2, 2, 3}},
        // With DoUpdate: the first tick (refresh) and "Redraws before
        // Standby" (5) ticks after a change, twice per active tick; then
        // standby until DoUpdate changes.
        {"glow, standby",
         DG::kGlow,
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
         {2, 4, 6, 8, 10, 10, 10, 10, 12, 14}},
    };
    for (const Case& c : cases) {
        DataGraphMode mode(c.mode);
        DataGraphRig g({10, 10, 120, 60}, {.scope = true, .update = c.doUpdate});
        // Every render reads the stored mode first.
        g.e.vm->setPreference("DataGraph", "Graph Mode", DG::kModeNames[c.mode], 0, 1, 0);
        std::vector<uint8_t> trace(1536, 128);
        g.setBlock(g.scope, trace);
        std::vector<int32_t> renders;
        for (float u : c.updates) {
            g.e.door().setValue(g.update, u);
            g.view->timer();
            renders.push_back(g.view->renders());
        }
        EXPECT_EQ(renders, c.renders) << c.name;
    }
}

// The mode menu: three modes without the scope port, five with it, the
// current one checked; a choice sets the mode of every graph and the
// preference DataGraph:"Graph Mode".
TEST(DataGraph, ModeMenuAndPreference) {
    DataGraphMode mode(DG::kGlow);
    for (bool scope : {false, true}) {
        DataGraphRig g({10, 10, 120, 60}, {.scope = scope});
        g.e.vm->answerMenuWith(scope ? "wind" : "fast");
        g.e.click({20, 20}, ZT_Modifier::Control);
        ASSERT_FALSE(g.e.vm->getShownMenus().empty());
        const auto& shown = g.e.vm->getShownMenus().back();
        EXPECT_EQ(shown.size(), scope ? 5u : 3u);
        EXPECT_EQ(DG::graphMode(), scope ? DG::kWind : DG::kFast);
        EXPECT_STREQ(g.e.vm->getPreference("DataGraph", "Graph Mode"), scope ? "wind" : "fast");
        DG::setGraphMode(DG::kGlow);
        g.view->readGraphModePreference();
        EXPECT_EQ(DG::graphMode(), scope ? DG::kWind : DG::kFast) << "the stored preference wins";
    }
}

// The wheel steps its parameter by one within its range; XY points at
// the edge are dropped and a point block is read no further than it
// reaches.
TEST(DataGraph, WheelAndPoints) {
    DataGraphRig g({10, 10, 200, 100}, {.points = true, .pointBytes = 40});
    g.e.wheel({50, 50}, 1);
    EXPECT_FLOAT_EQ(g.e.door().value(g.zoom), 10.0f) << "kept at the maximum";
    g.e.wheel({50, 50}, -1);
    EXPECT_FLOAT_EQ(g.e.door().value(g.zoom), 9.0f);
    const float xy[10] = {0, 0, 100, 0, -50, 50, 99.9f, -99.9f, 3, -100};
    std::vector<uint8_t> block(40);
    std::memcpy(block.data(), xy, 40);
    g.setBlock(g.points, block);
    g.view->computeGraphData();
    EXPECT_EQ(g.view->drawStyle(), 0);
    ASSERT_EQ(g.view->curve(0).count, 3) << "5 pairs in 40 bytes, two on the edge";
    EXPECT_FLOAT_EQ(g.view->points()[1].x, 50.0f);
    EXPECT_FLOAT_EQ(g.view->points()[1].y, 75.0f);
}
