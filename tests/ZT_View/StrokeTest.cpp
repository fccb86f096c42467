// Strokes, lines, rectangles, arcs and circles: the polygons they hand to
// fillPath and the pixels that come of them.
#include <gtest/gtest.h>

#include "tests/ZT_View/RenderTestSupport.h"

#include <cmath>
#include <memory>
#include <vector>

using ZT_Test::RecordingContext;
using ZT_Test::rectPath;
using ZT_Test::TestContext;

TEST(Stroke, LineHasFlatEndsAndNoExtension) {
    TestContext c(32, 24);
    c.setColourRGBA(1, 1, 1, 1);
    vec2 a = {10, 10}, b = {20, 10};
    c.drawLine(&a, &b, 2.0f);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(c.alpha(x, y), (x >= 10 && x < 20 && y >= 9 && y < 11) ? 255 : 0)
                << x << "," << y;
}

TEST(Stroke, ClosedSquareIsAHollowFrame) {
    TestContext c(32, 32);
    c.setColourRGBA(1, 1, 1, 1);
    std::vector<vec2> square = {{8, 8}, {24, 8}, {24, 24}, {8, 24}};
    c.strokePath(square.data(), 4, true, 2.0f);
    EXPECT_EQ(c.alpha(16, 16), 0);  // inside
    EXPECT_EQ(c.alpha(16, 7), 255);
    EXPECT_EQ(c.alpha(16, 8), 255);
    EXPECT_EQ(c.alpha(16, 9), 0);
    EXPECT_EQ(c.alpha(7, 7), 255);  // mitred corner
    EXPECT_EQ(c.alpha(6, 16), 0);
}

// The outline of an open three-point path: start (2 points), join, end (2
// points). A gentle turn mitres both sides (1 + 1 points); a turn sharper
// than 120 degrees bevels its outer side (3 points) and mitres the inner
// one, where the miter point lies on both offset segments.
TEST(Stroke, SharpTurnsBevelGentleTurnsMitre) {
    struct Case {
        const char* why;
        vec2 turn;
        size_t outlinePoints;
    } cases[] = {
        {"90 degrees: mitre", {20, 20}, 6},
        {"156 degrees: bevel outside", {2, 12}, 8},
        {"a full reversal is parallel: no join", {2, 4}, 4},
    };
    for (const Case& k : cases) {
        RecordingContext c(32, 32);
        c.setColourRGBA(1, 1, 1, 1);
        std::vector<vec2> path = {{4, 4}, {20, 4}, k.turn};
        c.strokePath(path.data(), 3, false, 2.0f);
        ASSERT_EQ(c.fills.size(), 1u) << k.why;
        EXPECT_EQ(c.fills[0].size(), k.outlinePoints) << k.why;
    }
}

// The stroke works on a copy: the caller's array is neither changed (the
// path is closed and thinned on the copy) nor written past its end.
TEST(Stroke, CallersPointsAreLeftAlone) {
    auto points = std::make_unique<vec2[]>(5);  // exactly five: no room to close
    const vec2 path[5] = {{4, 4}, {4.1f, 4.0f}, {20, 4}, {20, 20}, {4, 20}};
    std::copy(path, path + 5, points.get());
    TestContext c(32, 32);
    c.setColourRGBA(1, 1, 1, 1);
    c.strokePath(points.get(), 5, true, 1.5f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(points[static_cast<size_t>(i)], path[i]) << i;
    EXPECT_GT(c.coveredPixels(), 0);
}

// Closing a triangle gives (A, B, C, A); thinning it must not take it for
// an out-and-back spike and leave nothing to draw.
TEST(Stroke, ClosedTriangleIsStroked) {
    RecordingContext c(64, 40);
    c.setColourRGBA(1, 1, 1, 1);
    std::vector<vec2> triangle = {{30, 20}, {56, 24}, {36, 28}};
    c.strokePath(triangle.data(), 3, true, 1.5f);
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_GT(c.alpha(44, 22), 240);  // on the side from (30, 20) to (56, 24)
    EXPECT_EQ(c.alpha(40, 24), 0);    // inside
}

TEST(Stroke, RectangleThickerThanItselfIsFilledGrown) {
    RecordingContext c(40, 40);
    c.setColourRGBA(1, 1, 1, 1);
    ZT_Rect r = {10, 10, 20, 4};
    c.strokeRect(&r, 6.0f);  // wider than the rectangle is high
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_EQ(c.fills[0].size(), 5u);
    EXPECT_EQ(c.fills[0][0], (vec2{7, 7}));
    EXPECT_EQ(c.fills[0][2], (vec2{33, 17}));
    c.fills.clear();
    ZT_Rect frame = {10, 10, 20, 20};
    c.strokeRect(&frame, 2.0f);
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_EQ(c.alpha(20, 20), 0);  // hollow
}

TEST(Stroke, FillRectSkipsSlivers) {
    struct Case {
        float w, h;
        bool draws;
    } cases[] = {{0.1f, 5, false}, {0.11f, 5, true}, {5, 0.009f, false}, {5, 0.01f, true}};
    for (const Case& k : cases) {
        RecordingContext c(16, 16);
        c.setColourRGBA(1, 1, 1, 1);
        ZT_Rect r = {2, 2, k.w, k.h};
        c.fillRect(&r);
        EXPECT_EQ(c.fills.size(), k.draws ? 1u : 0u) << k.w << " x " << k.h;
    }
}

TEST(Stroke, CirclePointCountsFollowTheRadius) {
    struct Case {
        float radius;
        size_t points;
    } cases[] = {{0.5f, 4}, {1.9f, 4}, {10.0f, 40}, {100.0f, 256}, {1000.0f, 256}};
    for (const Case& k : cases) {
        RecordingContext c(8, 8);
        vec2 centre = {4, 4};
        c.fillCircle(&centre, k.radius);
        ASSERT_EQ(c.fills.size(), 1u);
        EXPECT_EQ(c.fills[0].size(), k.points) << k.radius;
        // It starts at the bottom and runs right, up, left.
        EXPECT_NEAR(c.fills[0][0].x, 4.0f, 1e-5f);
        EXPECT_NEAR(c.fills[0][0].y, 4.0f + k.radius, 1e-3f * k.radius);
        EXPECT_NEAR(c.fills[0][k.points / 4].x, 4.0f + k.radius, 1e-3f * k.radius);
    }
}

TEST(Stroke, ArcsRunClockwiseFromTheTop) {
    {
        RecordingContext c(64, 64);
        vec2 centre = {32, 32};
        c.fillArc(&centre, 0.0f, 20.0f, 0.0f, 360.0f);  // a disc, through fillCircle
        ASSERT_EQ(c.fills.size(), 1u);
        EXPECT_EQ(c.fills[0].size(), 80u);
    }
    {
        RecordingContext c(64, 64);
        c.setColourRGBA(1, 1, 1, 1);
        vec2 centre = {32, 32};
        c.fillArc(&centre, 10.0f, 20.0f, 0.0f, 90.0f);  // top to the right
        EXPECT_EQ(c.alpha(40, 20), 255);                // upper right quadrant
        EXPECT_EQ(c.alpha(24, 20), 0);                  // upper left
        EXPECT_EQ(c.alpha(40, 44), 0);                  // lower right
        EXPECT_EQ(c.alpha(32, 32), 0);                  // inside the inner radius
        ASSERT_EQ(c.fills.size(), 1u);
        EXPECT_EQ(c.fills[0].size(), 91u);  // 2 * 45 + 1
    }
    {
        RecordingContext c(64, 64);
        vec2 centre = {32, 32};
        c.fillArc(&centre, 10.0f, 20.0f, 10.0f, 13.0f);  // 3 degrees
        ASSERT_EQ(c.fills.size(), 1u);
        const std::vector<vec2>& q = c.fills[0];
        ASSERT_EQ(q.size(), 5u);                                          // a quadrilateral, closed
        EXPECT_NEAR(std::hypot(q[1].x - 32, q[1].y - 32), 20.0f, 1e-4f);  // outer corners
        EXPECT_NEAR(std::hypot(q[2].x - 32, q[2].y - 32), 20.0f, 1e-4f);
        EXPECT_EQ(q[4], q[0]);
    }
    RecordingContext c(8, 8);
    vec2 centre = {4, 4};
    c.fillArc(&centre, 1.0f, 2.0f, 0.0f, 1e9f);  // a sweep beyond the shape buffer: refused
    c.fillArc(&centre, 1.0f, 2.0f, 0.0f, NAN);
    EXPECT_TRUE(c.fills.empty());
}

TEST(Stroke, PolylineSubPathsArePaintedEachOnItsOwn) {
    TestContext c(40, 20);
    c.setColourRGBA(1, 1, 1, 0.5f);
    const std::vector<vec2> squares = {{2, 2},  {10, 2}, {10, 10}, {2, 10},  kPathSeparator,
                                       {20, 2}, {36, 2}, {36, 18}, {20, 18}, kPathSeparator,
                                       {24, 6}, {32, 6}, {32, 14}, {24, 14}};
    c.fillPolyline(squares);
    EXPECT_EQ(c.alpha(5, 5), 127);
    EXPECT_EQ(c.alpha(22, 4), 127);
    EXPECT_EQ(c.alpha(28, 10), 190);  // inner square painted over the outer, not cut out
    TestContext s(40, 20);
    s.setColourRGBA(1, 1, 1, 1);
    s.strokePolyline(squares, true, 1.0f);
    EXPECT_EQ(s.alpha(6, 2), 127);  // a 1-wide frame centred on y = 2: rows 1.5 .. 2.5
    EXPECT_EQ(s.alpha(6, 6), 0);
}

TEST(Stroke, BezierCurvesFlattenThenDraw) {
    RecordingContext c(64, 64);
    c.setColourRGBA(1, 1, 1, 1);
    std::vector<vec2> curve = {{4, 60}, {4, 4}, {60, 4}, {60, 60}};
    c.fillBezier(curve);
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_EQ(c.fills[0].size(), 32u);
    EXPECT_EQ(c.alpha(32, 30), 255);
    c.fills.clear();
    c.strokeBezier(curve, false, 2.0f);
    EXPECT_EQ(c.fills.size(), 1u);
    c.strokeBezier({}, false, 2.0f);  // no segment: nothing
    EXPECT_EQ(c.fills.size(), 1u);
}

// The outline buffer holds 16,384 points; a stroke that needs more is
// refused, never written past the buffer.
TEST(Stroke, OutlineBeyondItsBufferIsRefused) {
    RecordingContext c(64, 64);
    c.setColourRGBA(1, 1, 1, 1);
    std::vector<vec2> zigzag;
    for (int i = 0; i < 9000; ++i)
        zigzag.push_back({static_cast<float>(i) * 0.5f, (i % 2) ? 10.0f : 30.0f});
    c.strokePath(zigzag.data(), static_cast<int>(zigzag.size()), false, 1.0f);
    EXPECT_TRUE(c.fills.empty());
    std::vector<vec2> tooLong(20000, vec2{1, 1});
    c.strokePath(tooLong.data(), static_cast<int>(tooLong.size()), false, 1.0f);
    EXPECT_TRUE(c.fills.empty());
}
