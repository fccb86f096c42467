// The vector shapes: a golden image per kind at scales 1 and 2
// (ZT_UPDATE_GOLDENS=1 rewrites tests/ZT_View/goldens/shape_*.pam), the
// geometry edge cases of each kind, and the colour slot range.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Shapes/ZT_CaptionRect.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "ZT_View/Shapes/ZT_LolliRect.h"
#include "ZT_View/Shapes/ZT_RoundRect.h"
#include "ZT_View/Shapes/ZT_ShapeCirc.h"
#include "ZT_View/Shapes/ZT_ShapeHexaRect.h"
#include "ZT_View/Shapes/ZT_ShapeRotateTri.h"
#include "ZT_View/Shapes/ZT_ShapeStar.h"
#include "ZT_View/Shapes/ZT_ShapeTickRing.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using ZT_Test::RecordingContext;
using ZT_Test::TestContext;

namespace {

// Colours the shapes of a test paint with (owned here, not by the editor).
struct VectorShapeColours {
    // The hex values are red, green, blue, alpha from the top byte down, so 0xff8000ff is an
    // opaque orange.
    ZT_Colour fill{nullptr, "fill", 0x2a4d6eff};
    ZT_Colour line{nullptr, "line", 0xe0e8f0ff};
    ZT_Colour warm{nullptr, "warm", 0xff8000ff};
    ZT_Colour shade{nullptr, "shade", 0x000000ff};
    ZT_Colour red{nullptr, "red", 0xff0000ff};
    ZT_Colour green{nullptr, "green", 0x00ff00ff};
    ZT_Colour blue{nullptr, "blue", 0x0000ffff};
};

// One golden image: name goes into the file name, make builds the shape, and value is what paint()
// receives as the shape's value. The shapes are given pointers to the colours, so the
// VectorShapeColours must still exist when paint() runs.
struct VectorShapeScene {
    const char* name;
    std::function<std::unique_ptr<ZT_Shape>(VectorShapeColours&)> make;
    float value;
};

// The factories capture nothing and build a new shape on each call, so no scene can leave state
// behind for the next. Renaming a scene means renaming its two golden files as well, since the
// test builds their paths from the name.
std::vector<VectorShapeScene> vectorShapeScenes() {
    return {
        {"rounded_rect",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_RoundRect>(nullptr, 0);
             s->setShapeColour(0, &c.fill), s->setShapeColour(1, &c.line);
             s->radius = 0.12f;
             return s;
         },
         0.0f},
        {"lolli_rect",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_LolliRect>(nullptr, 0);
             s->setShapeColour(0, &c.fill), s->setShapeColour(1, &c.line);
             s->setShapeColour(2, &c.shade);
             s->shadowSize = 0.5f, s->shadowAlpha = 0.6f;
             return s;
         },
         0.0f},
        {"captioned_rect",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_CaptionRect>(nullptr, 0);
             s->setShapeColour(0, &c.fill), s->setShapeColour(1, &c.warm);
             s->setShapeColour(2, &c.line), s->setShapeColour(3, &c.shade);
             s->caption = 16.0f;
             return s;
         },
         0.0f},
        {"hexarect",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_ShapeHexaRect>(nullptr, 0);
             s->setShapeColour(0, &c.warm);
             s->hexOut = 20.0f;
             return s;
         },
         0.0f},
        {"rotate_tri",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_ShapeRotateTri>(nullptr, 0);
             s->setShapeColour(0, &c.line);
             return s;
         },
         0.3f},
        {"tick_ring",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_ShapeTickRing>(nullptr, 0);
             s->setShapeColour(0, &c.line);
             s->numDivs = 1.0f, s->divLen = 70.0f, s->divWidth = 60.0f, s->tickWidth = 6.0f;
             s->outerRadius = 95.0f;
             return s;
         },
         0.0f},
        {"circ",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_ShapeCirc>(nullptr, 0);
             s->setShapeColour(0, &c.red), s->setShapeColour(1, &c.green);
             s->setShapeColour(2, &c.blue), s->setShapeColour(3, &c.line);
             s->RI1 = 0.3f, s->RO0 = 0.45f, s->RO1 = 0.48f;
             return s;
         },
         0.6f},
        {"star_shape",
         [](VectorShapeColours& c) {
             auto s = std::make_unique<ZT_ShapeStar>(nullptr, 0);
             s->setShapeColour(0, &c.warm), s->setShapeColour(1, &c.line);
             s->numEdges = 6.0f, s->cornerRadius = 12.0f, s->edgeBow = 20.0f;
             s->outlineWidth = 1.5f;
             return s;
         },
         0.0f},
    };
}

// The shape is built anew for each scale, so nothing it might keep from the paint at scale 1 can
// affect scale 2.
TEST(VectorShapes, EachKindMatchesItsGoldenAtScalesOneAndTwo) {
    VectorShapeColours colours;
    for (const VectorShapeScene& scene : vectorShapeScenes())
        for (int scale : {1, 2}) {
            auto shape = scene.make(colours);
            // Only the canvas and the scale factor grow, to 96 x 96 at scale 2; the rectangle
            // stays in unscaled units. 2 + 44 + 2 = 48 leaves a margin of two units on every side.
            TestContext c(48 * scale, 48 * scale);
            c.setScaleFactor(static_cast<float>(scale));
            ZT_Rect r{2, 2, 44, 44};
            shape->paint(&c, &r, nullptr, nullptr, scene.value, 0.0f, 1.0f);
            const std::string file = std::string("ZT_View/goldens/shape_") + scene.name + "_x" +
                                     std::to_string(scale) + ".pam";
            // Checked apart from the golden: an empty picture would match a golden that was itself
            // rewritten from an empty picture.
            EXPECT_GT(c.coveredPixels(), 0) << file;
            EXPECT_TRUE(ZT_Test::isPremultiplied(c)) << file;
            EXPECT_TRUE(ZT_Test::matchesGolden(file, ZT_Test::toPam(c))) << file;
        }
}

// The top edge of an outline, as y grows downwards. An outline without points gives 1e9, which
// fails the comparisons below instead of passing as 0.
float vectorShapeMinY(const std::vector<vec2>& points) {
    float y = 1e9f;
    for (const vec2& p : points) y = std::min(y, p.y);
    return y;
}

// The bottom edge of an outline; -1e9 if it has no points.
float vectorShapeMaxY(const std::vector<vec2>& points) {
    float y = -1e9f;
    for (const vec2& p : points) y = std::max(y, p.y);
    return y;
}

TEST(VectorShapes, RoundedRectTakesTheSquareBranchBelowOnePixelOfRadius) {
    VectorShapeColours colours;
    // Both radii end in square corners, so the picture would not tell the branches apart; the
    // number of recorded points does.
    for (auto [radius, points] : {std::pair{0.01f, 4u}, std::pair{0.005f, 5u}}) {
        ZT_RoundRect s(nullptr, 0);
        s.setShapeColour(0, &colours.fill);
        s.radius = radius;
        RecordingContext c(40, 40);
        ZT_Rect r{0, 0, 40, 40};
        s.paint(&c, &r, nullptr, nullptr, 0, 0, 1);
        // 0.01: the rounded branch, whose outline builder gives the four
        // corners for r' below 2; 0.005: fillRect's own five-point path.
        ASSERT_EQ(c.fills.size(), 1u) << radius;
        EXPECT_EQ(c.fills[0].size(), points) << radius;
    }
}

// The builder returns the number of points it wrote. Below a radius of 2 a corner is a single
// point, at 2 it becomes two, and at 100 it has 63, which makes 252 points that the array of
// kPathPoints must hold.
TEST(VectorShapes, OutlineBuilderPointsPerCorner) {
    vec2 p[ZT_Shape::kPathPoints];
    EXPECT_EQ(ZT_Shape::buildPath(p, {0, 0, 400, 400}, 1.9f), 4);
    EXPECT_EQ(ZT_Shape::buildPath(p, {0, 0, 400, 400}, 2.0f), 8);
    EXPECT_EQ(ZT_Shape::buildPath(p, {0, 0, 400, 400}, 100.0f), 4 * 63);
    // A corner runs from (x, y + r) to (x + r, y).
    ZT_Shape::buildPath(p, {10, 20, 100, 50}, 8.0f);
    // With r = 8 at (10, 20) the first corner starts at (10, 20 + 8) and ends at (10 + 8, 20). The
    // end is p[7], so this corner takes eight points.
    EXPECT_NEAR(p[0].x, 10.0f, 1e-4f);
    EXPECT_NEAR(p[0].y, 28.0f, 1e-4f);
    EXPECT_NEAR(p[7].x, 18.0f, 1e-4f);
    EXPECT_NEAR(p[7].y, 20.0f, 1e-4f);
}

TEST(VectorShapes, LolliShadowLayers) {
    VectorShapeColours colours;
    ZT_LolliRect s(nullptr, 0);
    s.setShapeColour(0, &colours.fill);
    s.setShapeColour(2, &colours.shade);
    s.shadowSize = 0.5f;  // s = 5: the shadow and two more layers
    RecordingContext c(110, 110);
    ZT_Rect r{0, 0, 100, 100};
    s.paint(&c, &r, nullptr, nullptr, 0, 0, 1);
    // Three shadow layers and the body. The body is filled last, so that it covers the shadow
    // where they overlap.
    ASSERT_EQ(c.fills.size(), 4u);
    // The layers reach further up as they go: the first starts at 7.5, the third at 5.5.
    EXPECT_NEAR(vectorShapeMinY(c.fills[0]), 7.5f, 1e-4f);
    EXPECT_NEAR(vectorShapeMinY(c.fills[2]), 5.5f, 1e-4f);
    // The body: {0, 0, 95, 95} inset by half the border.
    EXPECT_NEAR(vectorShapeMaxY(c.fills[3]), 95.0f - 1.25f, 1e-4f);
    // Below 16 pixels there is no shadow at all.
    RecordingContext small(20, 20);
    // Only the width of 15 is under the limit; the height of 40 does not bring the shadow back.
    // The one fill left is the body.
    ZT_Rect tiny{0, 0, 15, 40};
    s.paint(&small, &tiny, nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(small.fills.size(), 1u);
}

TEST(VectorShapes, CaptionBandOnAThirtyPixelPanel) {
    VectorShapeColours colours;
    ZT_CaptionRect s(nullptr, 0);
    s.setShapeColour(0, &colours.fill);
    s.setShapeColour(1, &colours.warm);
    RecordingContext c(100, 30);
    ZT_Rect r{0, 0, 100, 30};
    s.paint(&c, &r, nullptr, nullptr, 0, 0, 1);
    ASSERT_EQ(c.fills.size(), 2u);  // band, then body
    // The band ends at 13.25 of the panel's 30, which leaves room for the body as a second fill.
    EXPECT_NEAR(vectorShapeMaxY(c.fills[0]), 1.25f + 12.0f, 1e-4f);
    // Square corners and a caption of 40: the band takes the whole inner
    // height (25) and there is no body.
    s.radius = 0.0f;
    s.caption = 40.0f;
    RecordingContext square(100, 30);
    s.paint(&square, &r, nullptr, nullptr, 0, 0, 1);
    ASSERT_EQ(square.fills.size(), 1u);
    // The difference of the two edges is the band's height, so the check holds wherever the band
    // starts. The caption of 40 has been cut to 25.
    EXPECT_NEAR(vectorShapeMaxY(square.fills[0]) - vectorShapeMinY(square.fills[0]), 25.0f, 1e-4f);
}

TEST(VectorShapes, TickRingMarksAndDots) {
    VectorShapeColours colours;
    ZT_ShapeTickRing s(nullptr, 0);
    s.setShapeColour(0, &colours.line);
    // The minor marks lie between neighbouring major ones: five major marks have four gaps, and
    // one division in each gives 5 + 4 * 1 = 9 fills.
    s.numDivs = 1.0f;  // 5 major and 4 minor marks
    RecordingContext bars(100, 100);
    ZT_Rect r{0, 0, 100, 100};
    s.paint(&bars, &r, nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(bars.fills.size(), 9u);
    // Without divisions only the five major marks remain, so each fill below is one dot.
    s.numDivs = 0.0f;
    s.shape = 1.0f;  // dots of radius 35: 70 points capped at 30
    RecordingContext dots(100, 100);
    s.paint(&dots, &r, nullptr, nullptr, 0, 0, 1);
    ASSERT_EQ(dots.fills.size(), 5u);
    for (const auto& dot : dots.fills) EXPECT_EQ(dot.size(), 30u);
    s.numTicks = 1.0f;  // a single mark at minAngle, not a division by zero
    RecordingContext one(100, 100);
    s.paint(&one, &r, nullptr, nullptr, 0, 0, 1);
    ASSERT_EQ(one.fills.size(), 1u);
    // A step worked out by dividing by numTicks - 1 would be a division by zero here, and would
    // show up as infinite or NaN coordinates.
    for (const vec2& p : one.fills[0]) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// The third argument of paintVector() is the room in the buffer, the return value the number of
// points. The closing copy is written but not counted: eight points fill nine entries of p.
TEST(VectorShapes, HexaRectSixOrEightPoints) {
    ZT_ShapeHexaRect s(nullptr, 0);
    vec2 p[10];
    s.hexOut = 20.0f;
    EXPECT_EQ(s.paintVector(p, {0, 0, 100, 40}, 10, 0), 6);
    // 20 - 20 / sqrt(3) is about 8.45.
    EXPECT_NEAR(p[5].x, 20.0f - 20.0f / 1.7320508f, 1e-3f);
    s.hexOut = 5.0f;
    ASSERT_EQ(s.paintVector(p, {0, 0, 100, 100}, 10, 0), 8);
    // With eight points the left and right sides are real edges of two points each: p[2] and p[3]
    // at x = 100, p[6] and p[7] at x = 0.
    EXPECT_FLOAT_EQ(p[2].x, 100.0f);
    EXPECT_FLOAT_EQ(p[3].x, 100.0f);
    EXPECT_FLOAT_EQ(p[6].x, 0.0f);
    EXPECT_FLOAT_EQ(p[7].x, 0.0f);
    EXPECT_EQ(p[8].x, p[0].x);  // the closing copy
}

// p[1] is the tip. It lies 35 above the centre of the 100 x 100 rectangle, at y = 15, because y
// grows downwards.
TEST(VectorShapes, RotateTriPointsUpAtHalfValue) {
    ZT_ShapeRotateTri s(nullptr, 0);
    vec2 p[4];
    ASSERT_EQ(s.paintVector(p, {0, 0, 100, 100}, 4, 0.5f), 3);
    EXPECT_NEAR(p[1].x, 50.0f, 1e-4f);
    EXPECT_NEAR(p[1].y, 50.0f - 35.0f, 1e-4f);
}

TEST(VectorShapes, CircColourFollowsTheValue) {
    VectorShapeColours colours;
    ZT_ShapeCirc s(nullptr, 0);
    s.setShapeColour(0, &colours.red);
    s.setShapeColour(1, &colours.green);
    s.setShapeColour(2, &colours.blue);
    // A full disc, so the centre pixel shows the colour.
    s.AS0 = s.AS1 = 0.0f, s.AE0 = s.AE1 = 360.0f;
    // An inner radius of 0 closes the hole in the ring; with the angles running from 0 to 360 no
    // gap is left either.
    s.RI0 = s.RI1 = 0.0f, s.RO0 = s.RO1 = 0.45f;
    struct Case {
        float value;
        int r, g, b;
    };
    // Slots 0, 1 and 2 are the colours at values 0, 0.5 and 1, blended in between. 0.25 is halfway
    // from red to green, hence 128, 128, 0; 0.75 is halfway from green to blue. The tolerance of 2
    // leaves room for rounding.
    for (const Case& k :
         {Case{0.25f, 128, 128, 0}, Case{0.5f, 0, 255, 0}, Case{0.75f, 0, 128, 128}}) {
        TestContext c(40, 40);
        ZT_Rect r{0, 0, 40, 40};
        s.paint(&c, &r, nullptr, nullptr, k.value, 0, 1);
        const uint8_t* px = c.pixel(20, 20);
        EXPECT_NEAR(px[0], k.r, 2) << k.value;
        EXPECT_NEAR(px[1], k.g, 2) << k.value;
        EXPECT_NEAR(px[2], k.b, 2) << k.value;
    }
    // No colours at all: opaque black.
    ZT_ShapeCirc bare(nullptr, 0);
    // The hole is closed here too, since the check reads the centre pixel.
    bare.AE0 = bare.AE1 = 360.0f, bare.RI0 = bare.RI1 = 0.0f;
    TestContext c(40, 40);
    ZT_Rect r{0, 0, 40, 40};
    bare.paint(&c, &r, nullptr, nullptr, 0.5f, 0, 1);
    EXPECT_EQ(c.alpha(20, 20), 255);
    EXPECT_EQ(c.pixel(20, 20)[0], 0);
}

// A sharp corner costs one point, a rounded one ten and a rounded, bowed one twenty. The limit
// removes whole corners: 600 points are 30 corners of 20. No edges give no points.
TEST(VectorShapes, StarPointCountsAndTheBufferLimit) {
    vec2 p[ZT_ShapeStar::kStarPoints];
    EXPECT_EQ(ZT_ShapeStar::buildStarPath(p, 5, 50, 50, 50, 0, 1, 0), 5);
    EXPECT_EQ(ZT_ShapeStar::buildStarPath(p, 5, 50, 50, 50, 10, 1, 0), 50);
    EXPECT_EQ(ZT_ShapeStar::buildStarPath(p, 50, 50, 50, 50, 0, 1, 0), 50);
    // 50 rounded and bowed corners would need 1000 points: cut to 30 corners.
    EXPECT_EQ(ZT_ShapeStar::buildStarPath(p, 50, 50, 50, 50, 10, 1.5f, 0), 600);
    EXPECT_EQ(ZT_ShapeStar::buildStarPath(p, 0, 50, 50, 50, 10, 1.5f, 0), 0);
    ZT_ShapeStar star(nullptr, 0);
    star.cornerRadius = 20.0f;
    // The star needs 5 * 10 = 50 points. With room for only 4 it returns 0 instead of a partial
    // outline, although p itself is larger.
    EXPECT_EQ(star.paintVector(p, {0, 0, 100, 100}, 4, 0), 0);
    EXPECT_EQ(star.paintVector(p, {0, 0, 100, 100}, 100, 0), 50);
    // A 50-edge star read from a script paints within its buffer.
    VectorShapeColours colours;
    star.setShapeColour(0, &colours.warm);
    star.numEdges = 50.0f, star.edgeBow = 100.0f;
    TestContext c(100, 100);
    ZT_Rect r{0, 0, 100, 100};
    star.paint(&c, &r, nullptr, nullptr, 0, 0, 1);
    // Coverage shows that the oversized star is still drawn with fewer corners, not dropped.
    EXPECT_GT(c.coveredPixels(), 0);
}

TEST(VectorShapes, ColourSlotsOutsideTheArrayAreRefused) {
    ZT_Headless_ViewMan vm(nullptr);
    // The view manager is given this colour so that the property calls below can find it by name;
    // the test does not delete it.
    auto* warm = new ZT_Colour(&vm, "warm", 0xff8000ff);
    vm.addColour(warm);
    ZT_RoundRect s(&vm, 0);
    // This set has a "warm" too, but was built without the view manager. Slot 1 holding the other
    // object shows that the name was looked up there.
    VectorShapeColours colours;
    EXPECT_FALSE(s.setShapeColour(16, &colours.warm));
    EXPECT_FALSE(s.setShapeColour(-1, &colours.warm));
    EXPECT_TRUE(s.setShapeColour(15, &colours.warm));
    // The property path has to refuse the same indexes as setShapeColour(), and getShapeColour()
    // answers nullptr for them.
    s.setPropertyWithId("colour", 16, "warm");
    s.setPropertyWithId("colour", -3, "warm");
    s.setPropertyWithId("colour", 1, "warm");
    EXPECT_EQ(s.getShapeColour(1), warm);
    EXPECT_EQ(s.getShapeColour(16), nullptr);
}

// paint() takes the fade as its last argument and multiplies it with the colour's own alpha: 0.8 *
// 0.5 = 0.4, and 0.4 * 255 = 102. The colour object must keep its 0.8, because other shapes may
// paint with it.
TEST(VectorShapes, AlphaFadesACopyAndZeroDrawsNothing) {
    ZT_Colour c80(nullptr, "c", 0xff0000cc);  // alpha 0.8
    ZT_ShapeRotateTri s(nullptr, 0);
    s.setShapeColour(0, &c80);
    TestContext none(60, 60);
    ZT_Rect r{0, 0, 60, 60};
    s.paint(&none, &r, nullptr, nullptr, 0.5f, 0, 0.0f);
    EXPECT_EQ(none.coveredPixels(), 0);
    TestContext half(60, 60);
    s.paint(&half, &r, nullptr, nullptr, 0.5f, 0, 0.5f);
    EXPECT_NEAR(half.alpha(30, 12), 102, 2);  // 0.4 of 255, inside the pointer
    EXPECT_FLOAT_EQ(c80.getAlpha(), 0.8f);
}

// A parameter is addressed by its index in the shape's table. The value is clamped before it is
// stored, and the readout shows the clamped value, not the 200 passed in.
TEST(VectorShapes, TableParametersClampAndReadOut) {
    ZT_Headless_ViewMan vm(nullptr);
    ZT_CaptionRect s(&vm, 0);
    s.changeParameter(2, 200.0f);
    EXPECT_FLOAT_EQ(s.caption, 100.0f);
    EXPECT_STREQ(vm.getDisplayInfo(1)->value, "caption: 100.00");
    ZT_RoundRect rr(&vm, 0);
    // Index 7 is past the end of both tables; the text returned for that depends on the class.
    EXPECT_STREQ(rr.getParameterName(7), "huh?");
    ZT_ShapeHexaRect hex(&vm, 0);
    EXPECT_STREQ(hex.getParameterName(7), "none");
    ZT_ShapeCirc circ(&vm, 0);
    circ.changeParameter(3, 100.0f);
    // The limit of 0.499 stays just under one half.
    EXPECT_FLOAT_EQ(circ.RO0, 0.499f);
}

}  // namespace
