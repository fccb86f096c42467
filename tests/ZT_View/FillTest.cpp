// Behaviour of the polygon fillers: coverage, clipping, scale and origin,
// gradients, blend mode 11, the column-wise switch, the tiled filler and
// the limits of the scratch buffers.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Blend.h"
#include "tests/ZT_View/RenderTestSupport.h"

#include <cmath>
#include <vector>

using ZT_Test::rectPath;
using ZT_Test::TestContext;

namespace {

void fill(TestContext& c, std::vector<vec2> points) {
    c.fillPath(points.data(), static_cast<int>(points.size()));
}

// A tall ellipse of `n` points: many edges, much taller than wide.
std::vector<vec2> tallEllipse(float cx, float cy, float rx, float ry, int n) {
    std::vector<vec2> p;
    for (int i = 0; i < n; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(n);
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

}  // namespace

TEST(Fill, HalfPixelEdgesGiveHalfCoverage) {
    TestContext c(32, 32);
    c.setColourRGBA(1, 1, 1, 1);
    fill(c, rectPath(10.5f, 10.0f, 20.5f, 20.0f));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool row = y >= 10 && y <= 19;
            int expected = !row ? 0 : (x == 10 || x == 20) ? 127 : (x > 10 && x < 20) ? 255 : 0;
            ASSERT_EQ(c.alpha(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Fill, ShapesReachingOrExceedingTheBufferCoverEveryPixel) {
    const std::vector<vec2> shapes[] = {
        rectPath(0, 0, 16, 12),        // exactly the buffer: last row and column too
        rectPath(-10, -10, 26, 22),    // larger on every side: only edges left of 0
        rectPath(-1e9f, 2, 1e9f, 12),  // far beyond: projected onto the guard box
    };
    for (const auto& shape : shapes) {
        TestContext c(16, 12);
        c.setColourRGBA(0, 0, 1, 1);
        fill(c, shape);
        int firstRow = shape[0].y > 0 ? static_cast<int>(shape[0].y) : 0;
        for (int y = firstRow; y < 12; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(c.alpha(x, y), 255) << x << "," << y;
    }
}

TEST(Fill, OppositeWindingCutsHolesSameWindingStaysCovered) {
    for (bool reversed : {true, false}) {
        TestContext c(24, 24);
        c.setColourRGBA(1, 1, 1, 1);
        std::vector<vec2> p = rectPath(2, 2, 22, 22);
        std::vector<vec2> inner = rectPath(8, 8, 16, 16);
        if (reversed) std::reverse(inner.begin(), inner.end());
        p.push_back(kPathSeparator);
        p.insert(p.end(), inner.begin(), inner.end());
        fill(c, p);
        EXPECT_EQ(c.alpha(12, 12), reversed ? 0 : 255);
        EXPECT_EQ(c.alpha(4, 4), 255);
    }
}

TEST(Fill, TriangleInsideOneRowStillDraws) {
    TestContext c(16, 16);
    c.setColourRGBA(1, 1, 1, 1);
    fill(c, {{2.0f, 5.2f}, {12.0f, 5.4f}, {4.0f, 5.9f}});
    int total = 0;
    for (int x = 0; x < 16; ++x) total += c.alpha(x, 5);
    // Area 0.5 * |cross| = 0.5 * |10 * 0.7 - 2 * 0.2| = 3.3 pixels.
    EXPECT_NEAR(total / 255.0, 3.3, 0.1);
}

// Columns clipped off must not change the pixels that stay: a shallow edge
// that runs on past the clip's right side still gives the last pixel
// inside the clip its exact coverage.
TEST(Fill, ClippingKeepsThePixelsInsideTheClip) {
    const std::vector<vec2> shape = {{1, 2}, {30, 9}, {30, 13}, {2, 11}};
    TestContext whole(32, 16), clipped(32, 16);
    whole.setColourRGBA(1, 1, 1, 1);
    clipped.setColourRGBA(1, 1, 1, 1);
    fill(whole, shape);
    ZT_Rect clip = {3.5f, 4.0f, 14.2f, 6.0f};  // columns 3..17, rows 4..9
    clipped.setClipRect(&clip);
    fill(clipped, shape);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            bool inside = x >= 3 && x < 18 && y >= 4 && y < 10;
            ASSERT_EQ(clipped.alpha(x, y), inside ? whole.alpha(x, y) : 0) << x << "," << y;
        }
    // A clip of size 0 draws nothing.
    TestContext none(32, 16);
    none.setColourRGBA(1, 1, 1, 1);
    ZT_Rect outside = {100, 100, 1, 1};
    none.setClipRect(&outside);
    fill(none, shape);
    EXPECT_EQ(none.coveredPixels(), 0);
}

// A point maps to point * scale + origin: rows and gradients must follow
// the same mapping as the edges, or a shape loses rows at scale 2.
TEST(Fill, ScaleAndOriginMoveTheWholeShape) {
    TestContext plain(40, 40), moved(40, 40);
    for (TestContext* c : {&plain, &moved}) c->setColourRGBA(1, 0, 0, 1);
    moved.setScaleFactor(2.0f);
    moved.setOrigin(6.0f, 9.0f);
    ZT_Rect clip = {0, 0, 20, 20};  // drawing units: the whole buffer at scale 2
    moved.setClipRectDirect(&clip);
    fill(plain, rectPath(4.5f, 6.0f, 24.5f, 28.0f));  // the moved rectangle, in pixels
    fill(moved, rectPath(-0.75f, -1.5f, 9.25f, 9.5f));
    EXPECT_EQ(plain.bytes(), moved.bytes());
}

TEST(Fill, GradientRunsOverTheShapesOwnBounds) {
    ZT_Colour gradient;
    gradient.setRGBA(1, 0, 0, 1);  // red at the top
    ZT_Colour* blue = new ZT_Colour();
    blue->setRGBA(0, 0, 1, 1);
    blue->setLocation(1.0f);
    blue->setElement(true);
    gradient.add(blue);
    TestContext c(40, 60);
    c.setColour(&gradient);
    fill(c, rectPath(2, 4, 12, 24));
    fill(c, rectPath(20, 30, 30, 50));
    for (int row = 0; row < 20; ++row) {
        const uint8_t* a = c.pixel(5, 4 + row);
        const uint8_t* b = c.pixel(25, 30 + row);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(a[k], b[k]) << row;
    }
    EXPECT_GT(c.pixel(5, 4)[0], 240);   // top row red
    EXPECT_GT(c.pixel(5, 23)[2], 240);  // bottom row blue
}

TEST(Fill, AlphaModeKeepsOnlyWhatTheShapeCovers) {
    TestContext c(32, 32);
    c.setColourRGBA(0.2f, 0.9f, 0.3f, 1);
    fill(c, rectPath(0, 0, 32, 32));
    ZT_Rect clip = {4, 4, 20, 20};
    c.setClipRect(&clip);
    c.setBlendMode(kBlendAlpha);
    vec2 centre = {16, 16};
    c.fillCircle(&centre, 5.0f);
    EXPECT_EQ(c.alpha(16, 16), 254);  // (255 * 255 + 127) >> 8
    EXPECT_EQ(c.alpha(16, 8), 0);     // inside the clip, outside the circle
    EXPECT_EQ(c.alpha(1, 16), 0);     // outside the clip: the mask clears it too
    EXPECT_EQ(c.alpha(16, 30), 0);    // below the shape's rows
    int partial = c.alpha(16, 11);    // on the circle's edge: scaled by coverage
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, 255);
    EXPECT_TRUE(ZT_Test::isPremultiplied(c));
}

// Tall shapes with more than 100 edges are filled column by column; a no-op
// shader keeps the same polygon on the row-wise path for comparison.
TEST(Fill, ColumnWiseFillMatchesTheRowWiseFill) {
    const std::vector<vec2> ellipse = tallEllipse(20.3f, 40.0f, 9.0f, 36.0f, 160);
    ZT_Context::PixelShader noop = [](const vec2*, ZT_Colour*) {};
    for (int clipped = 0; clipped < 2; ++clipped) {
        TestContext columns(40, 80), rows(40, 80);
        ZT_Rect clip = {13.5f, 10.0f, 30.0f, 50.0f};
        for (TestContext* c : {&columns, &rows}) {
            c->setColourRGBA(1, 1, 1, 1);
            if (clipped) c->setClipRect(&clip);
        }
        std::vector<vec2> a = ellipse, b = ellipse;
        columns.fillPath(a.data(), static_cast<int>(a.size()));
        rows.fillPath(b.data(), static_cast<int>(b.size()), &noop);
        int differing = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 40; ++x) {
                int d = std::abs(columns.alpha(x, y) - rows.alpha(x, y));
                ASSERT_LE(d, 1) << x << "," << y;  // float rounding in either direction
                differing += d;
            }
        EXPECT_LT(differing, 20);
        EXPECT_GT(columns.coveredPixels(), 400);
    }
}

// Lines whose edges are all vertical repeat the previous line's compositing
// calls. A sloped triangle right of the buffer, over the same rows (the
// gradient follows the rows of the whole polygon), changes no pixel but
// keeps every line off that path: the two must agree byte for byte.
TEST(Fill, SteadyLineReplayMatchesTheFullSweep) {
    ZT_Colour gradient;
    gradient.setRGBA(0.1f, 0.8f, 0.3f, 0.6f);
    ZT_Colour* end = new ZT_Colour();
    end->setRGBA(0.9f, 0.2f, 0.7f, 1.0f);
    end->setLocation(1.0f);
    end->setElement(true);
    gradient.add(end);
    for (int mode : {kBlendNormal, kBlendScreen}) {
        TestContext fast(48, 40), full(48, 40);
        for (TestContext* c : {&fast, &full}) {
            c->setColourRGBA(0.5f, 0.5f, 0.5f, 0.5f);
            std::vector<vec2> back = rectPath(0, 0, 48, 40);
            c->fillPath(back.data(), 4);
            c->setBlendMode(mode);
            c->setColour(&gradient);
        }
        std::vector<vec2> shape = rectPath(3.3f, 2.6f, 20.7f, 33.2f);
        shape.push_back(kPathSeparator);
        for (const vec2& p : rectPath(25.5f, 5.25f, 31.0f, 17.75f)) shape.push_back(p);
        std::vector<vec2> withTriangle = shape;
        withTriangle.insert(withTriangle.end(),
                            {kPathSeparator, {60, 2.6f}, {70, 33.2f}, {80, 2.6f}});
        fast.fillPath(shape.data(), static_cast<int>(shape.size()));
        full.fillPath(withTriangle.data(), static_cast<int>(withTriangle.size()));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(fast.pixel(x, y)[k], full.pixel(x, y)[k])
                        << "mode " << mode << " at " << x << "," << y << " byte " << k;
    }
}

TEST(Fill, ShaderSeesEveryPaintedPixelAtItsCentre) {
    TestContext c(16, 16);
    c.setOrigin(2.0f, 1.0f);
    c.setColourRGBA(1, 1, 1, 1);
    int calls = 0;
    ZT_Context::PixelShader shader = [&](const vec2* p, ZT_Colour* colour) {
        ++calls;
        EXPECT_EQ(p->x - std::floor(p->x), 0.5f);
        colour->setRGBA(p->x < 6.0f ? 1.0f : 0.0f, 0, 0, 1);
    };
    std::vector<vec2> r = rectPath(2, 2, 10, 6);  // pixels (4..11, 3..6)
    c.fillPath(r.data(), 4, &shader);
    EXPECT_EQ(calls, 8 * 4);
    EXPECT_EQ(c.pixel(4, 3)[0], 255);  // position x 2.5: red
    EXPECT_EQ(c.pixel(11, 3)[0], 0);   // position x 9.5: black
    EXPECT_EQ(c.pixel(11, 3)[3], 255);
}

TEST(Fill, MissingPaintFallsBackToTheOwnColour) {
    TestContext c(8, 8);
    ASSERT_EQ(c.getPaint(), nullptr);
    fill(c, rectPath(0, 0, 8, 8));
    EXPECT_EQ(c.pixel(3, 3)[0], 0);
    EXPECT_EQ(c.pixel(3, 3)[3], 255);  // opaque black
}

// Colour channels are not clamped on entry; every pixel a fill writes must
// still keep its colour bytes at or below its alpha.
TEST(Fill, OutOfRangeColoursStayPremultiplied) {
    ZT_Colour wild;
    wild.setRGBA(2.0f, -1.0f, 0.5f, 1.5f);
    ZT_Colour* stop = new ZT_Colour();
    stop->setRGBA(3.0f, 4.0f, -2.0f, 0.4f);
    stop->setLocation(1.0f);
    stop->setElement(true);
    wild.add(stop);
    for (int mode = 0; mode < kNumBlendModes; ++mode) {
        TestContext c(24, 24);
        c.setColourRGBA(0.3f, 0.2f, 0.1f, 0.5f);
        fill(c, rectPath(0, 0, 24, 24));
        c.setBlendMode(mode);
        c.setColour(&wild);
        vec2 centre = {12, 12};
        c.fillCircle(&centre, 9.0f);
        c.fillPolygonTiled(rectPath(1, 1, 5, 20).data(), 4);
        EXPECT_TRUE(ZT_Test::isPremultiplied(c)) << "mode " << mode;
    }
}

TEST(Fill, TiledFillHasExactCoverageAcrossTiles) {
    TestContext c(600, 300);
    c.setColourRGBA(1, 1, 1, 1);
    std::vector<vec2> r = rectPath(10.5f, 4.0f, 20.5f, 9.0f);
    c.fillPolygonTiled(r.data(), 4);
    EXPECT_EQ(c.alpha(10, 5), 127);
    EXPECT_EQ(c.alpha(20, 5), 127);
    EXPECT_EQ(c.alpha(15, 5), 255);
    EXPECT_EQ(c.alpha(9, 5), 0);
    // A triangle over several tiles (and far off to the left) agrees with
    // the scan-line filler to within the last bit.
    std::vector<vec2> triangle = {{-4000.0f, 150.0f}, {590.3f, 12.7f}, {420.8f, 297.1f}};
    TestContext tiled(600, 300), scanned(600, 300);
    tiled.setColourRGBA(1, 1, 1, 1);
    scanned.setColourRGBA(1, 1, 1, 1);
    tiled.fillPolygonTiled(triangle.data(), 3);
    scanned.fillPath(triangle.data(), 3);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_LE(std::abs(tiled.alpha(x, y) - scanned.alpha(x, y)), 1) << x << "," << y;
}

// The edge table holds 16,380 edges: a larger polygon is refused whole.
TEST(Fill, PolygonBeyondTheEdgeTableIsRefused) {
    for (int n : {16000, 16400}) {
        std::vector<vec2> zigzag;
        for (int i = 0; i < n / 2; ++i) {
            float x = 1.0f + static_cast<float>(i) * 0.001f;
            zigzag.push_back({x, 1.0f});
            zigzag.push_back({x, 15.0f});
        }
        zigzag.push_back({40.0f, 8.0f});
        TestContext c(64, 16);
        c.setColourRGBA(1, 1, 1, 1);
        fill(c, zigzag);
        if (n > 16380)  // n + 1 edges
            EXPECT_EQ(c.coveredPixels(), 0);
        else
            EXPECT_GT(c.coveredPixels(), 0);
    }
}

// Rows wider than the accumulators' first size, non-finite and huge
// coordinates: drawn or dropped, never a crash.
TEST(Fill, WideBuffersAndWildCoordinates) {
    TestContext wide(5000, 4);
    wide.setColourRGBA(1, 1, 1, 1);
    fill(wide, rectPath(0.5f, 0, 4999.5f, 4));
    EXPECT_EQ(wide.alpha(4998, 2), 255);
    EXPECT_EQ(wide.alpha(4999, 2), 127);
    TestContext tall(4, 5000);
    tall.setColourRGBA(1, 1, 1, 1);
    tall.fillPathVertical(rectPath(0, 0.5f, 4, 4999.5f).data(), 4);
    EXPECT_EQ(tall.alpha(2, 4998), 255);

    const float nan = std::nanf(""), inf = INFINITY;
    TestContext c(16, 16);
    c.setColourRGBA(1, 1, 1, 1);
    fill(c, {{1, 1}, {nan, 5}, {12, 12}});
    fill(c, {{1, 1}, {inf, 5}, {-inf, 12}});
    fill(c, {{3e38f, -3e38f}, {-3e38f, 3e38f}, {5, 5}});
    c.setScaleFactor(nan);
    fill(c, rectPath(1, 1, 5, 5));
    SUCCEED();
}
