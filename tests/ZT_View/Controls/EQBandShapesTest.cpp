// The EQ views' band shapes as pure functions: one golden table of the y
// values each shape adds for representative inputs and the edges the
// views reach (G = 0, w = 0 and 100, a peak near the left end, a low
// shelf at p = 0, the high-pass at p = 100 in the six- and four-band
// grids), and the properties that hold for every shape.
// ZT_UPDATE_GOLDENS=1 rewrites the table.
#include <gtest/gtest.h>

#include "ZT_View/Controls/EQ/ZT_EQBandShapes.h"
#include "ZT_View/Controls/EQ/ZT_EQMath.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<vec2> bandCurve(const ZT_EQBandShapes::Grid& grid) {
    std::vector<vec2> points(static_cast<size_t>(grid.n));
    for (int32_t i = 0; i < grid.n; ++i) points[static_cast<size_t>(i)] = {2.0f * i, 0.0f};
    return points;
}

struct ShapeCase {
    const char* name;  // why the case is in the table
    int32_t code;
    int32_t grid;  // 0 generic at scale 1, 1 generic at scale 2, 2 six-band, 3 four-band
    float p, G, w;
};

ZT_EQBandShapes::Grid bandGrid(int32_t which) {
    switch (which) {
        case 1:
            return ZT_EQBandShapes::Grid::generic(2, 2);
        case 2:
            return ZT_EQBandShapes::Grid::sixBand();
        case 3:
            return ZT_EQBandShapes::Grid::fourBand();
        default:
            return ZT_EQBandShapes::Grid::generic(1, 1);
    }
}

const ShapeCase kShapeCases[] = {
    {"peak-middle", ZT_EQBandShapes::kPeak, 0, 50, 24, 50},
    {"peak-cut-narrowest", ZT_EQBandShapes::kPeak, 0, 50, -24, 100},
    {"peak-widest", ZT_EQBandShapes::kPeak, 0, 50, 12, 0},
    {"peak-near-left-edge", ZT_EQBandShapes::kPeak, 0, 3, 20, 10},
    {"peak-generic-scale2", ZT_EQBandShapes::kPeak, 1, 100, 24, 50},
    {"low-shelf-middle", ZT_EQBandShapes::kLowShelf, 0, 40, 18, 50},
    {"low-shelf-at-zero", ZT_EQBandShapes::kLowShelf, 0, 0, 18, 50},
    {"high-shelf-middle", ZT_EQBandShapes::kHighShelf, 0, 60, -18, 30},
    {"low-pass-w0", ZT_EQBandShapes::kLowPass, 2, 50, 0, 0},
    {"low-pass-w100", ZT_EQBandShapes::kLowPass, 2, 50, 0, 100},
    {"high-pass-middle", ZT_EQBandShapes::kHighPass, 0, 50, 0, 50},
    {"high-pass-at-100-six-band", ZT_EQBandShapes::kHighPass, 2, 100, 0, 50},
    {"high-pass-at-100-four-band", ZT_EQBandShapes::kHighPass, 3, 100, 0, 50},
    {"band-pass-middle", ZT_EQBandShapes::kBandPass, 0, 50, 12, 50},
    {"band-pass-narrow", ZT_EQBandShapes::kBandPass, 0, 50, 12, 100},
};

}  // namespace

TEST(EQBandShapes, TheShapesMatchTheirGoldenTable) {
    std::string text;
    for (const ShapeCase& c : kShapeCases) {
        const ZT_EQBandShapes::Grid grid = bandGrid(c.grid);
        std::vector<vec2> points = bandCurve(grid);
        ZT_EQBandShapes::addShape(c.code, points.data(), grid.n, grid, c.p, c.G, c.w);
        text += c.name;
        text += ":";
        char number[32];
        for (const vec2& point : points) {
            std::snprintf(number, sizeof number, " %.6g", static_cast<double>(point.y));
            text += number;
        }
        text += "\n";
    }
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/goldens/eq-band-shapes.txt", text));
}

TEST(EQBandShapes, EveryShapeWritesOnlyYAndNothingOutsideItsInputs) {
    for (int32_t code = -1; code <= 6; ++code) {
        const ZT_EQBandShapes::Grid grid = ZT_EQBandShapes::Grid::generic(1, 1);
        std::vector<vec2> points = bandCurve(grid);
        ZT_EQBandShapes::addShape(code, points.data(), grid.n, grid, 50, 12, 50);
        bool moved = false;
        for (int32_t i = 0; i < grid.n; ++i) {
            EXPECT_FLOAT_EQ(points[static_cast<size_t>(i)].x, 2.0f * i) << "code " << code;
            EXPECT_TRUE(std::isfinite(points[static_cast<size_t>(i)].y)) << "code " << code;
            moved = moved || points[static_cast<size_t>(i)].y != 0.0f;
        }
        EXPECT_EQ(moved, code >= 0 && code <= 5) << "codes outside 0..5 add nothing: " << code;
    }
}

TEST(EQBandShapes, APeakWithoutGainLeavesTheCurveAndItsWidthFollowsW) {
    const ZT_EQBandShapes::Grid grid = ZT_EQBandShapes::Grid::generic(1, 1);
    std::vector<vec2> flat = bandCurve(grid);
    ZT_EQBandShapes::addPeak(flat.data(), grid.n, grid, 50, 0, 50);
    for (const vec2& p : flat) EXPECT_EQ(p.y, 0.0f);
    // w = 0 spans about +-S/2 points around the centre, w = 100 about +-S/14.
    struct Row {
        float w, halfWidth;
    };
    for (const Row& row : {Row{0, 50.0f}, Row{100, 100.0f / 14}}) {
        std::vector<vec2> points = bandCurve(grid);
        ZT_EQBandShapes::addPeak(points.data(), grid.n, grid, 50, 24, row.w);
        int32_t touched = 0;
        for (const vec2& p : points) touched += p.y != 0.0f ? 1 : 0;
        EXPECT_NEAR(touched / 2.0f, row.halfWidth, 1.5f) << "w " << row.w;
    }
}

TEST(EQBandShapes, TheApproximationsHoldTheirPublishedValuesAndStayNearTheExactOnes) {
    EXPECT_FLOAT_EQ(ZT_EQMath::fastLog2(20), 4.3125f);
    EXPECT_NEAR(ZT_EQMath::fastLog2(440), 8.786133f, 1e-5f);
    EXPECT_FLOAT_EQ(ZT_EQMath::fastLog2(0), 0.0f) << "no logarithm of nothing";
    EXPECT_FLOAT_EQ(ZT_EQMath::fastPow2(3), 8.0f);
    // The bell and shelf run from 0 to 1; the Taylor sine through m^9 is
    // within 4e-6 of the sine over -pi/2..pi/2 (its first dropped term,
    // (pi/2)^11 / 11!, is 3.6e-6).
    EXPECT_NEAR(ZT_EQMath::bell(0), 0.0f, 1e-5f);
    EXPECT_NEAR(ZT_EQMath::bell(1), 1.0f, 1e-5f);
    EXPECT_NEAR(ZT_EQMath::shelf(1), 1.0f, 1e-5f);
    for (float m = -1.5707964f; m <= 1.5707964f; m += 0.01f)
        EXPECT_NEAR(ZT_EQMath::taylorSine(m), std::sin(m), 4e-6f) << m;
    // fastLog2 and fastPow2 are within 0.6 % of the exact ones over the axis.
    for (float f = 20; f <= 20000; f *= 1.1f) {
        EXPECT_NEAR(ZT_EQMath::fastLog2(f), std::log2(f), 0.01f) << f;
        EXPECT_NEAR(ZT_EQMath::fastPow2(std::log2(f)) / f, 1.0f, 0.006f) << f;
    }
}

TEST(EQBandShapes, TheLowPassCornerAndTheHighPassAtTheRightEndFollowTheirGrids) {
    // Pass level -48 (G = 0): at the corner c = 50 a low-pass of w = 0 is
    // 6 below it, one of w = 100 18 above it (smaller y is higher).
    struct Row {
        float w, corner;
    };
    for (const Row& row : {Row{0, -42}, Row{100, -66}}) {
        const ZT_EQBandShapes::Grid grid = ZT_EQBandShapes::Grid::sixBand();
        std::vector<vec2> points = bandCurve(grid);
        ZT_EQBandShapes::addLowPass(points.data(), grid.n, grid, 50, 0, row.w);
        EXPECT_FLOAT_EQ(points[0].y, -48) << "w " << row.w;
        EXPECT_FLOAT_EQ(points[50].y, row.corner) << "w " << row.w;
    }
    // A high-pass at p = 100: its offset 0 falls on index 101 of the
    // six-band grid (nothing written) and on the last point of the
    // four-band grid.
    const ZT_EQBandShapes::Grid six = ZT_EQBandShapes::Grid::sixBand(),
                                four = ZT_EQBandShapes::Grid::fourBand();
    std::vector<vec2> a = bandCurve(six), b = bandCurve(four);
    ZT_EQBandShapes::addHighPass(a.data(), six.n, six, 100, 0, 50);
    ZT_EQBandShapes::addHighPass(b.data(), four.n, four, 100, 0, 50);
    EXPECT_FLOAT_EQ(b[100].y, -48);
    EXPECT_FLOAT_EQ(a[100].y, b[99].y);
}
