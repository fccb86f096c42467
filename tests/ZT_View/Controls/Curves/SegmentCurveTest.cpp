// The segment envelope's curve: the unit pieces of each shape and ratchet
// range (one table), the split against the Bernstein closed form, the
// roots against GSL's solvers (degenerate cubics included), the clipped
// pieces inside the hexagon outline with their ends on it, and the
// painted outline of a 256 x 64 strip cut by 5 %.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Curves/ZT_SegmentCurve.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"

#include <gsl/gsl_poly.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using ZT_SegmentCurve::kMaxPieces;

struct CurveCase {
    const char* name;
    int32_t shape;
    float S, E, c, r;
    // The expected pieces in unit coordinates.
    std::vector<vec2> pieces;
};

// The piece list as text, for messages.
std::string segmentCurveText(const vec2* p, int32_t count) {
    std::string s;
    for (int32_t i = 0; i < 4 * count; ++i)
        s += "(" + std::to_string(p[i].x) + ", " + std::to_string(p[i].y) + ")" +
             (i % 4 == 3 ? " | " : " ");
    return s;
}

// The three Bernstein basis polynomials of degree 3, written out.
vec2 segmentCurveBernstein(const vec2* p, double t) {
    const double b[4] = {std::pow(1 - t, 3), 3 * t * std::pow(1 - t, 2), 3 * t * t * (1 - t),
                         t * t * t};
    double x = 0, y = 0;
    for (int32_t i = 0; i < 4; ++i) x += b[i] * p[i].x, y += b[i] * p[i].y;
    return {float(x), float(y)};
}

}  // namespace

TEST(SegmentCurve, ShapesAndRatchetsGiveTheirUnitPieces) {
    const float third = 1.0f / 3.0f;
    const CurveCase cases[] = {
        // Saw without bend: control points on the straight line.
        {"saw straight", 0, 1, 0, 0, 1, {{0, 1}, {0.25f, 0.75f}, {0.75f, 0.25f}, {1, 0}}},
        // c = 1 puts both on (right edge, start level), c = -1 on (left
        // edge, end level).
        {"saw late", 0, 1, 0, 1, 1, {{0, 1}, {1, 1}, {1, 1}, {1, 0}}},
        {"saw early", 0, 1, 0, -1, 1, {{0, 1}, {0, 0}, {0, 0}, {1, 0}}},
        {"saw half bend", 0, 0, 1, 0.5f, 1, {{0, 0}, {0.625f, 0.125f}, {0.875f, 0.375f}, {1, 1}}},
        // Any shape other than 1 and 2 is a Saw.
        {"unknown shape", 7, 1, 0, 0, 1, {{0, 1}, {0.25f, 0.75f}, {0.75f, 0.25f}, {1, 0}}},
        {"square middle",
         1,
         0.8f,
         0.2f,
         0,
         1,
         {{0, 0.8f},
          {0.25f, 0.8f},
          {0.25f, 0.8f},
          {0.5f, 0.8f},
          {0.5f, 0.2f},
          {0.75f, 0.2f},
          {0.75f, 0.2f},
          {1, 0.2f}}},
        {"square only E", 1, 0.8f, 0.2f, -1, 1, {{0, 0.2f}, {0.5f, 0.2f}, {0.5f, 0.2f}, {1, 0.2f}}},
        {"square only S", 1, 0.8f, 0.2f, 1, 1, {{0, 0.8f}, {0.5f, 0.8f}, {0.5f, 0.8f}, {1, 0.8f}}},
        // Triangle from E 0 up to the peak S 1 in the middle.
        {"triangle pointed",
         2,
         1,
         0,
         0,
         1,
         {{0, 0}, {0, 0}, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {1, 0}, {1, 0}}},
        {"triangle sharp",
         2,
         1,
         0,
         -0.5f,
         1,
         {{0, 0},
          {0.25f, 0},
          {0.5f, 0.5f},
          {0.5f, 1},
          {0.5f, 1},
          {0.5f, 0.5f},
          {0.75f, 0},
          {1, 0}}},
        {"triangle rounded",
         2,
         1,
         0,
         0.5f,
         1,
         {{0, 0}, {0.25f, 0}, {0.25f, 1}, {0.5f, 1}, {0.5f, 1}, {0.75f, 1}, {0.75f, 0}, {1, 0}}},
        // Ratchet 1.25: the Saw over the first 75 %, then a hold at E.
        {"ratchet 1.25",
         0,
         1,
         0,
         0,
         1.25f,
         {{0, 1},
          {0.1875f, 0.75f},
          {0.5625f, 0.25f},
          {0.75f, 0},
          {0.75f, 0},
          {0.75f + 0.25f * third, 0},
          {0.75f + 0.5f * third, 0},
          {1, 0}}},
        // Ratchet 2: two half-width Saws.
        {"ratchet 2",
         0,
         1,
         0,
         0,
         2,
         {{0, 1},
          {0.125f, 0.75f},
          {0.375f, 0.25f},
          {0.5f, 0},
          {0.5f, 1},
          {0.625f, 0.75f},
          {0.875f, 0.25f},
          {1, 0}}},
        // Ratchet 1.75: the second Saw at half amplitude around E.
        {"ratchet 1.75",
         0,
         1,
         0,
         0,
         1.75f,
         {{0, 1},
          {0.125f, 0.75f},
          {0.375f, 0.25f},
          {0.5f, 0},
          {0.5f, 0.5f},
          {0.625f, 0.375f},
          {0.875f, 0.125f},
          {1, 0}}},
        // Just above 1.5 the second copy is flat at E, as the hold was.
        {"ratchet 1.5 hold",
         0,
         1,
         0,
         0,
         1.5f,
         {{0, 1},
          {0.125f, 0.75f},
          {0.375f, 0.25f},
          {0.5f, 0},
          {0.5f, 0},
          {0.5f + 0.5f * third, 0},
          {0.5f + 1.0f * third, 0},
          {1, 0}}},
        // Ratchet 2.5: pattern, hold, pattern in thirds.
        {"ratchet 2.5",
         0,
         1,
         0,
         0,
         2.5f,
         {{0, 1},
          {0.25f * third, 0.75f},
          {0.75f * third, 0.25f},
          {third, 0},
          {third, 0},
          {third + third * third, 0},
          {third + 2 * third * third, 0},
          {2 * third, 0},
          {2 * third, 1},
          {2 * third + 0.25f * third, 0.75f},
          {2 * third + 0.75f * third, 0.25f},
          {1, 0}}},
        // Ratchet 4: four quarter-width copies, the last at full amplitude.
        {"ratchet 4",
         1,
         1,
         0,
         -1,
         4,
         {{0, 0},
          {0.125f, 0},
          {0.125f, 0},
          {0.25f, 0},
          {0.25f, 0},
          {0.375f, 0},
          {0.375f, 0},
          {0.5f, 0},
          {0.5f, 0},
          {0.625f, 0},
          {0.625f, 0},
          {0.75f, 0},
          {0.75f, 0},
          {0.875f, 0},
          {0.875f, 0},
          {1, 0}}},
        // A ratchet that is not a number repeats nothing.
        {"ratchet NaN",
         0,
         1,
         0,
         0,
         std::numeric_limits<float>::quiet_NaN(),
         {{0, 1}, {0.25f, 0.75f}, {0.75f, 0.25f}, {1, 0}}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        vec2 out[4 * kMaxPieces];
        const int32_t n = ZT_SegmentCurve::unitPieces(c.shape, c.S, c.E, c.c, c.r, out);
        ASSERT_EQ(size_t(4 * n), c.pieces.size()) << segmentCurveText(out, n);
        for (int32_t i = 0; i < 4 * n; ++i) {
            EXPECT_NEAR(out[i].x, c.pieces[size_t(i)].x, 1e-5f)
                << i << ": " << segmentCurveText(out, n);
            EXPECT_NEAR(out[i].y, c.pieces[size_t(i)].y, 1e-5f)
                << i << ": " << segmentCurveText(out, n);
        }
    }
}

TEST(SegmentCurve, LargeEngineRatchetsStayWithinThePieceList) {
    vec2 out[4 * kMaxPieces];
    // 6.2 repeats the Triangle 6 times; 1e30 and infinity only as often as
    // 32 pieces hold, spanning the segment.
    EXPECT_EQ(ZT_SegmentCurve::unitPieces(2, 1, 0, 0, 6.2f, out), 12);
    for (const float r : {1e30f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(ZT_SegmentCurve::unitPieces(2, 1, 0, 0, r, out), kMaxPieces);
        EXPECT_NEAR(out[4 * kMaxPieces - 1].x, 1.0f, 1e-5f);
    }
}

TEST(SegmentCurve, MappingAddsConnectorsWherePiecesDoNotMeet) {
    vec2 unit[4 * kMaxPieces];
    // A Square split in the middle on a rectangle of 32 x 64 at (8, 10):
    // level 1 at y 11, level 0 at y 73; the vertical edge is a connector.
    const int32_t n = ZT_SegmentCurve::unitPieces(1, 1, 0, 0, 1, unit);
    std::vector<vec2> view;
    ZT_SegmentCurve::mapIntoRect(unit, n, {8, 10, 32, 64}, view);
    ASSERT_EQ(view.size(), 12u);
    EXPECT_EQ(view[0], (vec2{8, 11}));
    EXPECT_EQ(view[4], (vec2{24, 11}));
    EXPECT_EQ(view[7], (vec2{24, 73}));
    EXPECT_EQ(view[11], (vec2{40, 73}));
    EXPECT_NEAR(view[5].y, 11 + 62.0f / 3.0f, 1e-4f);
}

TEST(SegmentCurve, DeCasteljauHalvesReproduceTheBernsteinCurve) {
    const vec2 pieces[][4] = {{{0, 1}, {0.25f, 0.75f}, {0.75f, 0.25f}, {1, 0}},
                              {{10, 80}, {90, -40}, {-20, 30}, {200, 60}},
                              {{5, 5}, {5, 5}, {5, 5}, {5, 5}}};
    for (const auto& p : pieces)
        for (const float t : {0.01f, 0.3f, 0.5f, 0.97f}) {
            vec2 before[4], after[4];
            ZT_SegmentCurve::split(p, t, before, after);
            for (const float s : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
                const vec2 a = segmentCurveBernstein(p, double(s) * t);
                const vec2 b = segmentCurveBernstein(p, t + double(s) * (1 - t));
                const vec2 ga = ZT_SegmentCurve::pointAt(before, s),
                           gb = ZT_SegmentCurve::pointAt(after, s);
                EXPECT_NEAR(ga.x, a.x, 1e-3f);
                EXPECT_NEAR(ga.y, a.y, 1e-3f);
                EXPECT_NEAR(gb.x, b.x, 1e-3f);
                EXPECT_NEAR(gb.y, b.y, 1e-3f);
                const vec2 direct = ZT_SegmentCurve::pointAt(p, s);
                const vec2 closed = segmentCurveBernstein(p, s);
                EXPECT_NEAR(direct.x, closed.x, 1e-3f);
                EXPECT_NEAR(direct.y, closed.y, 1e-3f);
            }
        }
}

TEST(SegmentCurve, RootsAgreeWithGsl) {
    struct Poly {
        double a3, a2, a1, a0;
    };
    const Poly cases[] = {
        {1, -6, 11, -6},         // 1, 2, 3
        {2, -3, -3, 2},          // -1, 0.5, 2
        {1, 0, 0, -8},           // one real root
        {1, -3, 3, -1},          // triple root 1
        {1, 0, -3, 2},           // double root 1 and -2
        {1, 0, -3, -2},          // double root -1 and 2
        {0.5, 0.1, -0.2, 0.01},  // three close roots
        {0.0005, 1, -3, 2},      // a tiny leading term: the quadratic 1, 2
        {0.0005, 1, -2, 1},      // a quadratic's double root
        {0.0, 0.0005, 2, -1},    // linear: 0.5
        {0.0, 0.0, 0.0005, 1},   // nothing left
        {1, 1, 1, 1},            // one real root -1
    };
    for (const Poly& p : cases) {
        SCOPED_TRACE(std::to_string(p.a3) + " " + std::to_string(p.a2) + " " +
                     std::to_string(p.a1) + " " + std::to_string(p.a0));
        double got[3] = {};
        const int32_t n = ZT_SegmentCurve::realRoots(p.a3, p.a2, p.a1, p.a0, got);
        double want[3] = {};
        int32_t m = 0;
        if (std::fabs(p.a3) >= 0.001)
            m = gsl_poly_solve_cubic(p.a2 / p.a3, p.a1 / p.a3, p.a0 / p.a3, &want[0], &want[1],
                                     &want[2]);
        else if (std::fabs(p.a2) >= 0.001)
            m = gsl_poly_solve_quadratic(p.a2, p.a1, p.a0, &want[0], &want[1]);
        else if (std::fabs(p.a1) >= 0.001)
            m = 1, want[0] = -p.a0 / p.a1;
        ASSERT_EQ(n, m);
        for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    }
}

TEST(SegmentCurve, ClippedPiecesStayInsideTheOutlineAndEndOnIt) {
    // Every shape, bend and ratchet of a 40 x 64 segment at the left edge
    // of a 256 x 64 strip cut by 20 %: the cut diagonals pass through it.
    const ZT_Rect strip = {0, 0, 256, 64};
    std::vector<vec2> outline;
    ASSERT_GT(ZT_Graphics::makeHexagonClipPath(outline, strip, 20), 0);
    const auto worst = [&](vec2 p) {
        float d = -1e9f;
        for (size_t e = 0; e < outline.size(); ++e) {
            const vec2 a = outline[e], b = outline[(e + 1) % outline.size()];
            const vec2 u = (b - a) * (1.0f / length(b - a));
            d = std::max(d, u.x * (p.y - a.y) - u.y * (p.x - a.x));
        }
        return d;
    };
    int32_t clippedSomewhere = 0;
    for (int32_t shape = 0; shape < 3; ++shape)
        for (const float c : {-1.0f, -0.4f, 0.0f, 0.7f, 1.0f})
            for (const float r : {1.0f, 1.3f, 2.0f, 3.7f}) {
                SCOPED_TRACE(std::to_string(shape) + " " + std::to_string(c) + " " +
                             std::to_string(r));
                vec2 unit[4 * kMaxPieces];
                const int32_t n = ZT_SegmentCurve::unitPieces(shape, 1.0f, 0.0f, c, r, unit);
                std::vector<vec2> pieces;
                ZT_SegmentCurve::mapIntoRect(unit, n, {0, 0, 40, 64}, pieces);
                const std::vector<vec2> original = pieces;
                ZT_SegmentCurve::clipToOutline(pieces, outline);
                ASSERT_EQ(pieces.size() % 4, 0u);
                clippedSomewhere += pieces != original;
                for (size_t i = 0; i < pieces.size(); i += 4)
                    for (int32_t k = 0; k <= 16; ++k) {
                        const vec2 q = ZT_SegmentCurve::pointAt(&pieces[i], float(k) / 16.0f);
                        EXPECT_LE(worst(q), 0.05f) << i << " t " << k;
                    }
            }
    EXPECT_GT(clippedSomewhere, 0);
    // A straight piece from outside the left cut inwards: it is shortened
    // to start on the cut (at x = 40.83 on y = 20).
    std::vector<vec2> line = {{0, 20}, {20, 20}, {40, 20}, {60, 20}};
    ZT_SegmentCurve::clipToOutline(line, outline);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_NEAR(worst(line[0]), 0.0f, 0.01f);
    EXPECT_NEAR(line[0].x, 40.83f, 0.02f);
    EXPECT_EQ(line[3], (vec2{60, 20}));
    // A piece wholly outside is dropped.
    std::vector<vec2> outside = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    ZT_SegmentCurve::clipToOutline(outside, outline);
    EXPECT_TRUE(outside.empty());
}

TEST(SegmentCurve, TheBackgroundOutlineOfAFivePercentCut) {
    vec2 p[8];
    ZT_SegmentCurve::backgroundOutline({0, 0, 256, 64}, 5, p);
    // c = 12.8; the side points 12.8 tan 60 = 22.17 below the top and
    // above the bottom.
    const vec2 want[8] = {{12.8f, 0},   {243.2f, 0}, {256, 22.17f}, {256, 41.83f},
                          {243.2f, 64}, {12.8f, 64}, {0, 41.83f},   {0, 22.17f}};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(p[i].x, want[i].x, 0.01f) << i;
        EXPECT_NEAR(p[i].y, want[i].y, 0.01f) << i;
    }
    // A strip of no height: the side points fall back to the middle of
    // the side.
    ZT_SegmentCurve::backgroundOutline({0, 10, 256, 0}, 5, p);
    EXPECT_EQ(p[2], (vec2{256, 10}));
    EXPECT_EQ(p[7], (vec2{0, 10}));
}
