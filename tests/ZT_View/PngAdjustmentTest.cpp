// ZT_PngGraphic::adjustPixels: the tone table (exposure, offset, gamma), the
// HSV changes, premultiplied pixels, and the adjustments of parents.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_PngGraphic.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

class Png : public ZT_PngGraphic {
public:
    Png() : ZT_PngGraphic(nullptr, 0) {}
    bool isLoaded() override { return true; }
    bool ensureLoaded() override { return true; }
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
};

using Pixels = std::vector<uint8_t>;

Pixels adjusted(Png& png, Pixels p, float gamma = 1.0f) {
    png.adjustPixels(p.data(), static_cast<int>(p.size() / 4), gamma);
    return p;
}

Pixels adjustedBy(int adjustment, float amount, const Pixels& p, float gamma = 1.0f) {
    Png png;
    png.setAdjustment(adjustment, amount);
    return adjusted(png, p, gamma);
}

}  // namespace

TEST(PngAdjustment, NeutralLeavesEveryByteAndNotesTransparency) {
    const Pixels mixed = {200, 100, 0, 255, 60, 30, 10, 128, 0, 0, 0, 0};
    Png png;
    EXPECT_EQ(adjusted(png, mixed, 1.0005f), mixed);
    EXPECT_TRUE(png.hasTransparentPixels());
    const Pixels opaque = {1, 2, 3, 255, 250, 251, 252, 255};
    EXPECT_EQ(adjusted(png, opaque), opaque);
    EXPECT_FALSE(png.hasTransparentPixels());
}

TEST(PngAdjustment, ToneTableFollowsGammaExposureAndOffset) {
    Pixels greys;
    for (int c = 0; c < 256; ++c)
        greys.insert(greys.end(), {uint8_t(c), uint8_t(c), uint8_t(c), 255});
    Png png;
    const Pixels out = adjusted(png, greys, 2.0f);
    for (int c = 0; c < 256; ++c) {
        const uint8_t expected =
            static_cast<uint8_t>(std::trunc(255.0 * std::pow(c / 255.0, 0.5) + 0.5));
        ASSERT_EQ(out[c * 4], expected) << c;
        ASSERT_EQ(out[c * 4 + 3], 255);
    }
    // Exposure in thirds of a stop: 3 doubles; offset on the byte scale.
    EXPECT_EQ(adjustedBy(ZT_Graphic::kExposure, 3, {100, 50, 200, 255}),
              (Pixels{200, 100, 255, 255}));
    EXPECT_EQ(adjustedBy(ZT_Graphic::kOffset, 10, {0, 0, 250, 255}), (Pixels{10, 10, 255, 255}));
    // The gamma adjustment adds to the exponent's denominator.
    Png plain;
    EXPECT_EQ(adjustedBy(ZT_Graphic::kGamma, 1.0f, {64, 64, 64, 255}),
              adjusted(plain, {64, 64, 64, 255}, 2.0f));
}

TEST(PngAdjustment, TransparentPixelsAreAdjustedStraightAndStayPremultiplied) {
    // (50, 25, 0) at alpha 128 is straight (99, 49, 0); exposure 3 doubles
    // that to (198, 98, 0), premultiplied again by (c * a + 127) >> 8.
    EXPECT_EQ(adjustedBy(ZT_Graphic::kExposure, 3, {50, 25, 0, 128}), (Pixels{99, 49, 0, 128}));
    // Alpha 0 stays transparent black through every adjustment.
    const Pixels clear = {0, 0, 0, 0, 255, 255, 255, 255};
    for (int a = 0; a < ZT_Graphic::kNumAdjustments; ++a) {
        SCOPED_TRACE(a);
        Pixels out = adjustedBy(a, a == ZT_Graphic::kGamma ? 0.5f : 40.0f, clear, 1.3f);
        EXPECT_EQ((Pixels{out[0], out[1], out[2], out[3]}), (Pixels{0, 0, 0, 0}));
    }
}

TEST(PngAdjustment, HueSaturationAndValue) {
    const Pixels red = {255, 0, 0, 255};
    struct Case {
        const char* what;
        int adjustment;
        float amount;
        Pixels in, out;
    } cases[] = {
        {"hue 120 turns red green", ZT_Graphic::kHue, 120, red, {0, 255, 0, 255}},
        {"hue 240 turns red blue", ZT_Graphic::kHue, 240, red, {0, 0, 255, 255}},
        // A negative turn goes the other way round the circle.
        {"hue -120 equals 240", ZT_Graphic::kHue, -120, red, {0, 0, 255, 255}},
        {"hue -480 equals 240", ZT_Graphic::kHue, -480, red, {0, 0, 255, 255}},
        {"hue 360 equals 0", ZT_Graphic::kHue, 360, {200, 120, 40, 255}, {200, 120, 40, 255}},
        {"hue 480 equals 120", ZT_Graphic::kHue, 480, red, {0, 255, 0, 255}},
        {"saturation -100 greys by the largest channel",
         ZT_Graphic::kSaturation,
         -100,
         {200, 120, 40, 255, 10, 30, 20, 255},
         {200, 200, 200, 255, 30, 30, 30, 255}},
        {"value -100 blackens", ZT_Graphic::kValue, -100, {200, 120, 40, 255}, {0, 0, 0, 255}},
        {"value +20 lifts the largest channel",
         ZT_Graphic::kValue,
         20,
         {100, 50, 0, 255},
         {151, 76, 0, 255}},
        // A grey has no hue; raising its saturation tints it as hue 0.
        {"saturation +50 on grey",
         ZT_Graphic::kSaturation,
         50,
         {100, 100, 100, 255},
         {100, 50, 50, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(adjustedBy(c.adjustment, c.amount, c.in), c.out);
    }
}

TEST(PngAdjustment, ParentsAdjustTheImagesBelowThem) {
    Png folder;
    auto* image = new Png();
    folder.add(image);
    folder.setAdjustment(ZT_Graphic::kExposure, 3);
    EXPECT_EQ(adjusted(*image, {100, 50, 20, 255}), (Pixels{200, 100, 40, 255}));
    image->setAdjustment(ZT_Graphic::kExposure, -3);  // cancels the folder's
    EXPECT_EQ(adjusted(*image, {100, 50, 20, 255}), (Pixels{100, 50, 20, 255}));
}
