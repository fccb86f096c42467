// The multipoint waves' curve and operations: the mode values, the segment
// curve against straight lines (tension 0) and the uniform Catmull-Rom
// spline (tension 1/3) with the neighbour rules of both curve modes, the
// rendering and its summary (broken counts and positions stay inside the
// arrays), inserting and removing a point across 16 waves, the order
// strip's move, copy and morph, and the row filters against numpy's
// circular convolution.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Curves/ZT_MultipointWaves.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace MW = ZT_MultipointWaves;

// 16 different waves of 6 points (values from a fixed pattern), tensions
// `tension` everywhere.
MW::Curve multipointTestCurve(float tension) {
    MW::Curve c = MW::Curve::makeDefault();
    c.count = 6;
    const float xs[6] = {0.0f, 0.12f, 0.3f, 0.55f, 0.7f, 0.85f};
    for (int32_t w = 0; w < 16; ++w)
        for (int32_t i = 0; i < 6; ++i) {
            c.x[w][i] = xs[i];
            c.value[w][i] = std::sin(float(w * 7 + i * 3)) * 0.9f;
            c.tensionIn[w][i] = c.tensionOut[w][i] = tension;
        }
    return c;
}

// The uniform Catmull-Rom spline through p1..p2 with neighbours p0, p3.
float multipointCatmullRom(float p0, float p1, float p2, float p3, float t) {
    return 0.5f * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                   (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

// Wave w's curve at x (the segment that holds x, at its t).
float multipointValueAt(const MW::Curve& c, int32_t w, int32_t mode, float x) {
    const int32_t m = MW::pointCount(c);
    for (int32_t i = 0; i < m; ++i) {
        const float left = c.x[w][i], right = MW::segmentEndX(c, w, i);
        if (x >= left && x <= right)
            return MW::segmentValue(c, w, i, mode, (x - left) / (right - left));
    }
    return std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

TEST(MultipointWaves, ModeValuesPickTheirModes) {
    const std::pair<float, int32_t> cases[] = {
        {1, 1}, {2, 2},  {3, 2},     {0, 0},     {4, 0},
        {9, 0}, {-1, 0}, {1.95f, 2}, {0.95f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& [value, mode] : cases) EXPECT_EQ(MW::modeOf(value), mode) << value;
}

TEST(MultipointWaves, TensionsGiveLinesAndCatmullRomSegments) {
    // Segment i's neighbours: mode 0 wraps (before point 0 the last point,
    // after the end point point 1, the end at point 0's value), mode 1
    // ends at value +1 and repeats the ends.
    for (const int32_t mode : {0, 1}) {
        const MW::Curve straight = multipointTestCurve(0.0f);
        const MW::Curve smooth = multipointTestCurve(1.0f / 3.0f);
        const float* v = smooth.value[4];
        const float end = mode == 1 ? 1.0f : v[0];
        // Values of points -1 .. 7 as the neighbour rules see them.
        const float before = mode == 1 ? v[0] : v[5];
        const float afterEnd = mode == 1 ? end : v[1];
        const float chain[9] = {before, v[0], v[1], v[2], v[3], v[4], v[5], end, afterEnd};
        for (int32_t i = 0; i < 6; ++i)
            for (const float t : {0.0f, 0.25f, 0.6f, 1.0f}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " segment " + std::to_string(i));
                const float y0 = chain[i + 1], y1 = chain[i + 2];
                EXPECT_NEAR(MW::segmentValue(straight, 4, i, mode, t), y0 + (y1 - y0) * t, 1e-5f);
                EXPECT_NEAR(MW::segmentValue(smooth, 4, i, mode, t),
                            multipointCatmullRom(chain[i], y0, y1, chain[i + 3], t), 1e-5f);
            }
    }
}

TEST(MultipointWaves, RenderingAndSummariesStayInsideTheirArrays) {
    MW::Curve c = MW::Curve::makeDefault();
    MW::Rows rows;
    float out[MW::kRendered];
    // The default wave, straight: sample j at x = j / 256, negated.
    MW::renderWave(c, rows, 0, 0, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[25], -0.5f, 0.02f);  // point 1 at x 0.1, value 0.5
    EXPECT_NEAR(out[128], 0.0f, 1e-5f);  // point 2 at x 0.5
    EXPECT_NEAR(out[230], 0.5f, 0.01f);  // point 3 at x 0.9, value -0.5
    // Mode 2: sample j is row sample j * 127 / 256.
    for (int32_t k = 0; k < 128; ++k) rows.samples[3][k] = float(k) / 127.0f;
    MW::renderWave(c, rows, 3, 2, out);
    EXPECT_FLOAT_EQ(out[255], 126.0f / 127.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    // Summaries: runs ending at 85, 170, 256; the largest magnitude of
    // each, the first of equal ones.
    float samples[MW::kRendered] = {};
    samples[10] = -0.4f, samples[20] = 0.4f, samples[100] = 0.3f, samples[200] = -0.9f;
    samples[85] = 0.8f;  // the second run's first sample
    float summary[3];
    MW::summarise(samples, 3, summary);
    EXPECT_EQ(summary[0], -0.4f);
    EXPECT_EQ(summary[1], 0.8f);
    EXPECT_EQ(summary[2], -0.9f);
    // Counts out of 4..32 and positions that are not numbers or beyond 1:
    // the walk stays inside its arrays.
    for (const int32_t count : {-7, 0, 33, 1000}) {
        c.count = count;
        c.x[0][1] = std::numeric_limits<float>::quiet_NaN();
        c.x[0][2] = 7.0f;
        MW::renderWave(c, rows, 0, 1, out);
        EXPECT_EQ(MW::pointCount(c), count < 4 ? 4 : 32);
    }
}

TEST(MultipointWaves, InsertAndRemoveAcrossSixteenWavesKeepTheOtherShapes) {
    const MW::Curve original = multipointTestCurve(0.0f);
    MW::Curve c = original;
    bool selected[32] = {};
    selected[2] = true;
    // Into wave 5 at x 0.4: slot 3 (after x 0.3), value 0.7, selected alone.
    ASSERT_EQ(MW::insertPoint(c, 0, 5, 0.4f, 0.7f, selected), 3);
    EXPECT_EQ(c.count, 7);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(selected[i], i == 3) << i;
    EXPECT_EQ(c.value[5][3], 0.7f);
    for (int32_t w = 0; w < 16; ++w) {
        EXPECT_EQ(c.x[w][3], 0.4f);
        EXPECT_EQ(c.x[w][4], 0.55f);
        if (w == 5) continue;
        for (int32_t k = 0; k <= 100; ++k) {
            const float x = float(k) / 100.0f;
            ASSERT_NEAR(multipointValueAt(c, w, 0, x), multipointValueAt(original, w, 0, x), 1e-5f)
                << w << " " << x;
        }
    }
    // Removing it gives every wave back its points.
    ASSERT_TRUE(MW::removePoint(c, 3, selected));
    EXPECT_EQ(c.count, 6);
    for (int32_t w = 0; w < 16; ++w)
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(c.x[w][i], original.x[w][i]);
            EXPECT_EQ(c.value[w][i], original.value[w][i]);
        }
    // Positions outside 0..1 come in just inside; no point at 32, no
    // removal at 4 points nor of point 0.
    EXPECT_EQ(MW::insertPoint(c, 0, 0, 1.5f, 0.0f, selected), 6);
    EXPECT_EQ(c.x[0][6], 0.999f);
    EXPECT_EQ(MW::insertPoint(c, 0, 0, -2.0f, 0.0f, selected), 1);
    EXPECT_EQ(c.x[0][1], 0.001f);
    EXPECT_FALSE(MW::removePoint(c, 0, selected));
    c.count = 32;
    EXPECT_EQ(MW::insertPoint(c, 0, 0, 0.5f, 0.0f, selected), -1);
    c.count = 4;
    EXPECT_FALSE(MW::removePoint(c, 2, selected));
}

TEST(MultipointWaves, MoveCopyAndMorphActOnWholeWaves) {
    const MW::Curve original = multipointTestCurve(0.2f);
    MW::Rows originalRows;
    for (int32_t w = 0; w < 16; ++w)
        for (int32_t k = 0; k < 128; ++k) originalRows.samples[w][k] = std::cos(float(w + k));
    for (const int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        // The first value of wave w (curve or row) in the given blocks.
        const auto first = [mode](const MW::Curve& c, const MW::Rows& r, int32_t w) {
            return mode == 2 ? r.samples[w][0] : c.value[w][0];
        };
        MW::Curve c = original;
        MW::Rows rows = originalRows;
        // Morph 2 to 7 blends waves 3 to 6.
        MW::morphWaves(c, rows, mode, 7, 2);
        for (int32_t w = 0; w < 16; ++w) {
            const float a = first(original, originalRows, 2), b = first(original, originalRows, 7);
            const float want = w > 2 && w < 7 ? a + (b - a) * float(w - 2) / 5.0f
                                              : first(original, originalRows, w);
            EXPECT_NEAR(first(c, rows, w), want, 1e-6f) << w;
        }
        // Neighbours have nothing between them.
        c = original, rows = originalRows;
        MW::morphWaves(c, rows, mode, 4, 5);
        EXPECT_EQ(first(c, rows, 4), first(original, originalRows, 4));
        // Move 1 to 4: 0, 2, 3, 4, 1, 5, ...; and back.
        MW::moveWave(c, rows, mode, 1, 4);
        const int32_t order[6] = {0, 2, 3, 4, 1, 5};
        for (int32_t w = 0; w < 6; ++w)
            EXPECT_EQ(first(c, rows, w), first(original, originalRows, order[w])) << w;
        MW::moveWave(c, rows, mode, 4, 1);
        for (int32_t w = 0; w < 16; ++w)
            EXPECT_EQ(first(c, rows, w), first(original, originalRows, w)) << w;
        MW::copyWave(c, rows, mode, 9, 3);
        EXPECT_EQ(first(c, rows, 3), first(original, originalRows, 9));
    }
}

TEST(MultipointWaves, RowFiltersAgreeWithNumpysCircularConvolution) {
    std::vector<float> row(128);
    for (int32_t k = 0; k < 128; ++k)
        row[size_t(k)] = std::sin(float(k) * 0.21f) * 0.6f + (k % 9 == 0 ? 0.35f : 0.0f);
    const std::string script =
        (ZT_Test::sourceDir() / "tests/ZT_View/Controls/oracles/multipoint_filter_oracle.py")
            .string();
    struct Filter {
        const char* side;
        const char* middle;
        float s, m;
    };
    for (const Filter& f :
         {Filter{"0.25", "0.5", 0.25f, 0.5f}, Filter{"-0.1", "0.8", -0.1f, 0.8f}}) {
        SCOPED_TRACE(f.middle);
        std::ostringstream args;
        args.precision(9);
        for (float v : row) args << v << ' ';
        ZT_Test::TempDir dir;
        const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
            {"/usr/bin/python3", script, f.side, f.middle, args.str()}, {}, dir.path() / "out.txt",
            60);
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream in(run.output);
        std::vector<float> want;
        for (float v; in >> v;) want.push_back(v);
        ASSERT_EQ(want.size(), 128u) << run.output;
        std::vector<float> got = row;
        MW::filterRow(got.data(), f.s, f.m);
        for (int32_t k = 0; k < 128; ++k) EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 5e-6f) << k;
    }
    // A silent row stays silent.
    float silent[128] = {};
    MW::filterRow(silent, 0.25f, 0.5f);
    for (float v : silent) EXPECT_EQ(v, 0.0f);
}

TEST(MultipointWaves, MaximizeStretchesTheRangeThatHoldsZero) {
    float row[128];
    for (int32_t k = 0; k < 128; ++k) row[k] = 0.2f + 0.4f * float(k) / 127.0f;
    MW::maximizeRow(row);
    // The range is 0..0.6: 0.2 goes to -1/3, 0.6 to +1.
    EXPECT_NEAR(row[0], -1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(row[127], 1.0f, 1e-6f);
    float silent[128] = {};
    MW::maximizeRow(silent);
    EXPECT_EQ(silent[64], 0.0f);
}
