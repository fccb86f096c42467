#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace ZT_Graphics;

namespace {

std::string describe(const std::vector<vec2>& points) {
    std::string text;
    char line[64];
    for (const vec2& p : points) {
        if (isPathSeparator(p))
            text += "  --\n";
        else {
            std::snprintf(line, sizeof line, "  %.6f %.6f\n", static_cast<double>(p.x),
                          static_cast<double>(p.y));
            text += line;
        }
    }
    return text;
}

}  // namespace

TEST(PathGeometry, OptimizePathThinsButKeepsTheEnds) {
    struct Case {
        const char* why;
        std::vector<vec2> in;
        float radius;
        std::vector<vec2> out;
    } cases[] = {
        {"a point within the radius", {{0, 0}, {0.001f, 0}, {10, 0}}, 0.01f, {{0, 0}, {10, 0}}},
        {"an out-and-back spike", {{0, 0}, {5, 5}, {0, 0}, {10, 0}}, 0.3f, {{0, 0}, {10, 0}}},
        {"a point on the line to its successor",
         {{0, 0}, {5, 0.001f}, {10, 0}},
         0.3f,
         {{0, 0}, {10, 0}}},
        {"a corner stays", {{0, 0}, {5, 5}, {10, 0}}, 0.3f, {{0, 0}, {5, 5}, {10, 0}}},
        {"first and last stay even when close", {{0, 0}, {0.1f, 0}}, 0.3f, {{0, 0}, {0.1f, 0}}},
        {"two equal points become one", {{3, 3}, {3, 3}}, 0.3f, {{3, 3}}},
        {"a closed triangle is no spike",
         {{0, 0}, {9, 1}, {4, 7}, {0, 0}},
         0.3f,
         {{0, 0}, {9, 1}, {4, 7}, {0, 0}}},
        {"a two-point spike inside the path",
         {{0, 0}, {5, 5}, {5, 6}, {0, 0}, {10, 0}},
         0.3f,
         {{0, 0}, {10, 0}}},
    };
    for (Case& k : cases) {
        std::vector<vec2> p = k.in;
        int n = optimizePath(p.data(), static_cast<int>(p.size()), k.radius, 0.005f);
        p.resize(static_cast<size_t>(n));
        EXPECT_EQ(p, k.out) << k.why;
    }
}

TEST(PathGeometry, BezierSegmentsAreJoinedOrSeparated) {
    const std::vector<vec2> joined = {{0, 0},   {10, 0},  {20, 10}, {30, 30},
                                      {30, 30}, {40, 50}, {50, 50}, {60, 40}};
    std::vector<vec2> out;
    bezierToPolyline(out, &joined[0], &joined[4]);
    ASSERT_EQ(out.size(), 65u);
    EXPECT_TRUE(isPathSeparator(out.back()));
    EXPECT_EQ(out[0], (vec2{0, 0}));
    EXPECT_NEAR(out[31].x, 30.0f, 1e-3f);

    std::vector<vec2> disjoint = joined;
    disjoint[4] = {35, 30};
    out.clear();
    bezierToPolyline(out, &disjoint[0], &disjoint[4]);
    ASSERT_EQ(out.size(), 66u);
    EXPECT_TRUE(isPathSeparator(out[32]));
    EXPECT_TRUE(isPathSeparator(out.back()));
}

TEST(PathGeometry, OutlineOfAStraightPolyline) {
    const vec2 line[3] = {{0, 0}, {10, 0}, {20, 0}};
    vec2 out[12];
    int capacity = 12;
    buildOutlinePath(line, 3, out, &capacity, 1.0f);
    ASSERT_EQ(capacity, 12);
    const float k = 0.70710677f;
    const vec2 expected[12] = {{-1, 0}, {-k, k},      {0, 1},   {10, 1},  {20, 1}, {20 + k, k},
                               {21, 0}, {20 + k, -k}, {20, -1}, {10, -1}, {0, -1}, {-k, -k}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-5f) << i;
    }
    capacity = 11;  // one short: nothing written
    vec2 untouched[11] = {};
    buildOutlinePath(line, 3, untouched, &capacity, 1.0f);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(untouched[0], (vec2{0, 0}));
}

TEST(PathGeometry, HexagonClipHasSixPointsOnlyForLongCuts) {
    std::vector<vec2> out;
    EXPECT_EQ(makeHexagonClipPath(out, {0, 0, 102, 22}, 0.0f), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(makeHexagonClipPath(out, {0, 0, 102, 22}, 10.0f), 6);  // inset 100 x 20
    out.clear();
    EXPECT_EQ(makeHexagonClipPath(out, {0, 0, 102, 102}, 10.0f), 8);  // inset 100 x 100
    // Every vertex lies on the inset rectangle's border or inside it.
    for (const vec2& p : out) {
        EXPECT_GE(p.x, 1.0f - 1e-4f);
        EXPECT_LE(p.x, 101.0f + 1e-4f);
    }
}

TEST(PathGeometry, PointInsideConvexPolygon) {
    // Counter-clockwise on screen (y down).
    const std::vector<vec2> square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case {
        vec2 p;
        int expected;
    } cases[] = {{{5, 5}, 1}, {{0, 10}, 0}, {{5, 10}, 0}, {{5, 11}, -1}, {{-1, 5}, -1}};
    for (const Case& k : cases) {
        int edge = 0;
        EXPECT_EQ(isPointInsidePath(k.p, square, &edge, false), k.expected)
            << k.p.x << "," << k.p.y;
    }
    int edge = 0;
    EXPECT_EQ(isPointInsidePath({5, 12}, square, &edge, true), -1);
    EXPECT_EQ(edge, 2);  // the bottom edge, from (0, 10) to (10, 10)
    std::vector<vec2> empty;
    EXPECT_EQ(isPointInsidePath({5, 5}, empty, &edge, false), 1);
}

TEST(PathGeometry, CrossingsAndShootThrough) {
    const std::vector<vec2> square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    vec2 crossing;
    int edge = 0;
    EXPECT_TRUE(findPathCrossing({5, 5}, {5, 20}, square, &crossing, &edge));
    EXPECT_EQ(crossing, (vec2{5, 10}));
    EXPECT_EQ(edge, 2);
    EXPECT_FALSE(findPathCrossing({20, 20}, {30, 30}, square, &crossing, &edge));

    std::vector<vec2> path;
    std::vector<int32_t> ring;
    int entry = -1, exit = -1;
    ASSERT_TRUE(resolveShootThrough({-5, 5}, {15, 5}, square, path, ring, &entry, &exit));
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0], (vec2{0, 5}));  // nearer to the start first
    EXPECT_EQ(path[1], (vec2{10, 5}));
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(exit, 3);
    EXPECT_FALSE(resolveShootThrough({-5, 50}, {15, 50}, square, path, ring, &entry, &exit));
}

TEST(PathGeometry, RingIndicesKeepTheShorterWalk) {
    std::vector<int32_t> ring;
    trimRingIndices(ring, 2, 8);
    EXPECT_EQ(ring, (std::vector<int32_t>{2}));
    trimRingIndices(ring, 4, 8);  // forward
    EXPECT_EQ(ring, (std::vector<int32_t>{2, 3, 4}));
    trimRingIndices(ring, 3, 8);  // one step back
    EXPECT_EQ(ring, (std::vector<int32_t>{2, 3}));
    trimRingIndices(ring, 0, 8);  // turning round: back to the start, then on
    EXPECT_EQ(ring, (std::vector<int32_t>{2, 1, 0}));
    trimRingIndices(ring, 7, 8);  // backward across the wrap
    EXPECT_EQ(ring, (std::vector<int32_t>{2, 1, 0, 7}));
    trimRingIndices(ring, 5, 0);  // no polygon: nothing
    EXPECT_EQ(ring.size(), 4u);
}

// A closed loop has no chord to measure from (its ends coincide); measured
// from the start point instead, the square keeps its corners rather than
// collapsing to its two equal ends.
TEST(PathGeometry, DouglasPeuckerKeepsAClosedLoop) {
    const std::vector<vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    std::vector<vec2> loop = square;
    int out = 0;
    simplifyPathRange(loop, 0, 4, &out, 0.5f);
    EXPECT_EQ(out, 4);  // points 0..4 kept
    EXPECT_EQ(loop, square);
}

// Flattening, hexagons and simplification as text: these feed the graph
// and curve controls, whose drawings shift if any point moves.
TEST(PathGeometry, OutputsMatchGolden) {
    std::string text = "bezier: S-curve and a disjoint hook\n";
    const std::vector<vec2> curves = {{5, 50},  {5, 0},   {55, 100}, {55, 50},
                                      {60, 50}, {70, 20}, {90, 20},  {95, 40}};
    std::vector<vec2> flat;
    bezierToPolyline(flat, &curves[0], &curves[4]);
    text += describe(flat);

    const struct {
        ZT_Rect rect;
        float cut;
    } hexagons[] = {{{0, 0, 102, 22}, 10},
                    {{0, 0, 102, 102}, 10},
                    {{10.5f, 3.25f, 60, 30}, 25},
                    {{0, 0, 40, 40}, 50},
                    {{0, 0, 40, 40}, -3}};
    for (const auto& h : hexagons) {
        std::vector<vec2> out;
        char line[96];
        int n = makeHexagonClipPath(out, h.rect, h.cut);
        std::snprintf(line, sizeof line, "hexagon %.2f %.2f %.2f %.2f cut %.1f: %d\n",
                      static_cast<double>(h.rect.x), static_cast<double>(h.rect.y),
                      static_cast<double>(h.rect.w), static_cast<double>(h.rect.h),
                      static_cast<double>(h.cut), n);
        text += line;
        text += describe(out);
    }

    // A noisy sine, simplified at two tolerances.
    for (float tolerance : {0.5f, 2.0f}) {
        std::vector<vec2> wave;
        for (int i = 0; i <= 200; ++i) {
            float x = static_cast<float>(i);
            float noise = static_cast<float>((i * 7919) % 13) / 13.0f - 0.5f;
            wave.push_back({x, 20.0f * std::sin(x / 20.0f) + 0.6f * noise});
        }
        int out = 0;
        simplifyPathRange(wave, 0, 200, &out, tolerance);
        wave.resize(static_cast<size_t>(out + 1));
        char line[64];
        std::snprintf(line, sizeof line, "douglas-peucker tolerance %.1f: %d points\n",
                      static_cast<double>(tolerance), out + 1);
        text += line;
        text += describe(wave);
    }
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/path_geometry.txt", text));
}
