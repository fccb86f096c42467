// The shadow filter: the shadow's offset and blur, the highlight and shade
// edges, the gate and the work buffers.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_View_Shadow.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using ZT_Test::TestContext;

namespace {

void fillBox(ZT_Context& c, int x0, int y0, int x1, int y1, std::vector<uint8_t> rgba) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::copy(rgba.begin(), rgba.end(), c.getPixels() + (y * c.getStride() + x) * 4);
}

// An opaque box in a 24 x 24 surface `c`, painted by `shadow`.
void shadowOfBox(ZT_View_Shadow& shadow, TestContext& c, int x0 = 8, int y0 = 8, int x1 = 14,
                 int y1 = 14) {
    fillBox(c, x0, y0, x1, y1, {200, 120, 40, 255});
    ZT_Rect dirty = {0, 0, 24, 24};
    shadow.paintShadow(&c, dirty);
}

}  // namespace

TEST(Shadow, DefaultShadowFallsTwoPixelsDownRight) {
    ZT_View_Shadow shadow(nullptr, {0, 0, 24, 24});
    EXPECT_STREQ(shadow.getName(), "Shadow 0");
    TestContext c(24, 24);
    shadowOfBox(shadow, c);
    // Opaque content keeps alpha 255 and its colours.
    EXPECT_EQ(std::vector<uint8_t>(c.pixel(10, 10), c.pixel(10, 10) + 4),
              (std::vector<uint8_t>{200, 120, 40, 255}));
    // The shadow is black under the box, offset by (2, 2): read from
    // (x - 2, y - 2), trunc(-2.12) = -2.
    EXPECT_GT(c.alpha(15, 15), 0);
    EXPECT_EQ(c.pixel(15, 15)[0], 0);
    EXPECT_GT(c.alpha(15, 15), c.alpha(7, 7));
    EXPECT_GT(c.alpha(9, 15), c.alpha(9, 6));
    EXPECT_TRUE(ZT_Test::isPremultiplied(c));
}

TEST(Shadow, AngleAndDistanceMoveTheShadow) {
    ZT_View_Shadow shadow(nullptr, {0, 0, 24, 24});
    shadow.angle = 90;
    shadow.distance = 4;
    shadow.blur = 0;  // coefficient 1: no blur, only the scale of each pass
    TestContext c(24, 24);
    shadowOfBox(shadow, c);
    // Read from four pixels to the left: the shadow falls to the right.
    EXPECT_GT(c.alpha(16, 10), 0);
    EXPECT_EQ(c.alpha(17, 10), c.alpha(16, 10));
    EXPECT_EQ(c.alpha(18, 10), 0);
    EXPECT_EQ(c.alpha(7, 10), 0);
    EXPECT_EQ(c.alpha(10, 15), 0);
    // Four passes that each scale by 0.8: about 0.41 of the alpha.
    EXPECT_NEAR(c.alpha(16, 10), 255 * 0.8 * 0.8 * 0.8 * 0.8, 2);
}

TEST(Shadow, BlurSpreadsAFlatAreaToAboutTheFourthPowerOfItsAlpha) {
    ZT_View_Shadow shadow(nullptr, {0, 0, 48, 48});
    TestContext c(48, 48);
    fillBox(c, 0, 0, 48, 48, {255, 255, 255, 255});
    ZT_Rect dirty = {0, 0, 48, 48};
    shadow.paintShadow(&c, dirty);
    const int middle = shadow.getWorkBuffer()[24 * 48 + 24];
    EXPECT_NEAR(middle, 255 * 0.41, 4);
    EXPECT_EQ(c.alpha(24, 24), 255);
}

TEST(Shadow, EdgesTakeWholeStepsAndSpareFullPixels) {
    auto edged = [](float highLight, float shade, float depth = 0.7f) {
        ZT_View_Shadow shadow(nullptr, {0, 0, 24, 24});
        shadow.alpha = 0;  // edges only
        shadow.highLight = highLight;
        shadow.shade = shade;
        shadow.depth = depth;
        shadow.softness = 0.5f;
        ZT_Colour white;
        white.setRGBA(1, 1, 1, 1);
        shadow.setHighlightColour(&white);
        TestContext c(24, 24);
        shadowOfBox(shadow, c, 6, 6, 18, 18);
        return c.bytes();
    };
    TestContext plain(24, 24);
    fillBox(plain, 6, 6, 18, 18, {200, 120, 40, 255});
    const std::vector<uint8_t> none = plain.bytes();
    const std::vector<uint8_t> half = edged(0.5f, 0), one = edged(1, 0),
                               oneAndHalf = edged(1.5f, 0);
    // Below 1 no highlight: only the rounding of (255 c + 127) >> 8.
    for (size_t i = 0; i < none.size(); ++i) ASSERT_LE(none[i] - half[i], 1) << i;
    EXPECT_NE(one, half);
    EXPECT_EQ(one, oneAndHalf);
    // The highlight lifts the edge facing the light (top left: the smear
    // runs down and right, so the top and left edges fall short of 255).
    TestContext lit(24, 24), shaded(24, 24);
    std::copy(one.begin(), one.end(), lit.getPixels());
    const std::vector<uint8_t> s = edged(0, 2);
    std::copy(s.begin(), s.end(), shaded.getPixels());
    EXPECT_GT(lit.pixel(6, 10)[2], lit.pixel(17, 10)[2] + 100);
    EXPECT_LT(shaded.pixel(17, 10)[0] + 100, shaded.pixel(6, 10)[0]);
    // Depth 0 copies the alpha: the box's pixels have work byte 255 and the
    // others alpha 0, so neither edge changes a byte.
    EXPECT_EQ(edged(3, 3, 0), none);
    EXPECT_TRUE(ZT_Test::isPremultiplied(lit));
    EXPECT_TRUE(ZT_Test::isPremultiplied(shaded));
}

TEST(Shadow, GateUsesTheParentAndBuffersFollowTheSurface) {
    ZT_View_Shadow shadow(nullptr, {2, 2, 4, 4});
    ZT_Rect parent = {0, 0, 24, 24};
    EXPECT_EQ(shadow.getDrawBounds({true, false, &parent, nullptr}).w, 24.0f);
    shadow.parentBounds = false;
    EXPECT_EQ(shadow.getDrawBounds({true, false, &parent, nullptr}).w, 4.0f);
    // The dirty rectangle is tested against the parent's bounds, whatever
    // the draw bounds.
    TestContext surface(24, 24);
    fillBox(surface, 8, 8, 14, 14, {0, 0, 0, 255});
    const std::vector<uint8_t> before = surface.bytes();
    ZT_Rect dirty = {20, 20, 2, 2};
    shadow.paintFilter(nullptr, dirty, {true, false, &parent, &surface});
    EXPECT_NE(surface.bytes(), before);
    // A new surface size gets new buffers; a surface without pixels is logged.
    TestContext small(8, 6);
    ZT_Rect all = {0, 0, 8, 6};
    shadow.paintShadow(&small, all);
    TestContext none;
    shadow.paintShadow(&none, all);
    EXPECT_EQ(shadow.getWorkBuffer()[0], 0);
}

TEST(Shadow, GoldenWithShadowHighlightAndShade) {
    ZT_View_Shadow shadow(nullptr, {0, 0, 40, 32});
    shadow.highLight = 2;
    shadow.shade = 1;
    shadow.depth = 0.6f;
    shadow.softness = 0.3f;
    shadow.distance = 4;
    shadow.angle = 30;
    ZT_Colour warm;
    warm.setRGBA(1.0f, 0.9f, 0.6f, 1.0f);
    shadow.setHighlightColour(&warm);
    TestContext c(40, 32);
    c.setColourRGBA(0.3f, 0.5f, 0.8f, 1.0f);
    vec2 centre = {18, 14};
    c.fillCircle(&centre, 9);
    ZT_Rect dirty = {0, 0, 40, 32};
    shadow.paintShadow(&c, dirty);
    EXPECT_TRUE(ZT_Test::isPremultiplied(c));
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/shadow.pam", ZT_Test::toPam(c)));
}
