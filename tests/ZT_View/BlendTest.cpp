/*
 * Checks the pixel blending rules at two levels. The Blend tests call blendPixel on single
 * four-byte pixels with colour bytes first and alpha last: hand-picked results, a golden text over
 * many pairs, then random input held to one invariant. The Compositing tests fill whole
 * TestContext buffers and send a source through drawInto or blendInto to a target rectangle, then
 * read single target pixels inside and outside it. Expected bytes are exact integer results
 * including rounding, so a change of rounding in the blend code shows up here even when the
 * picture looks the same.
 */
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Blend.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <array>
#include <cstdio>
#include <random>
#include <string>

using ZT_Graphics::blendPixel;
using ZT_Test::TestContext;

namespace {

using Rgba = std::array<uint8_t, 4>;

// Both pixels come in by value: blendPixel writes its result over the copy of the destination, so
// callers can still print the original after a failure.
Rgba blend(Rgba d, Rgba s, int mode) {
    blendPixel(d.data(), s.data(), mode);
    return d;
}

// The stride is counted in pixels, hence the factor 4 on the index, and any padding at the end of
// a row is filled too. The pixel should be premultiplied, with no colour byte above its alpha.
void fillContext(TestContext& c, Rgba p) {
    uint8_t* b = c.getPixels();
    for (int i = 0; i < c.getStride() * c.getHeight(); ++i)
        for (int k = 0; k < 4; ++k) b[i * 4 + k] = p[static_cast<size_t>(k)];
}

}  // namespace

// Several results sit one below the ideal value because of rounding. With (d * 255 + 127) >> 8, a
// byte up to 127 is kept and one from 128 up loses one: multiplying by white gives 180 -> 179 and
// 255 -> 254, but 90 -> 90.
TEST(Blend, RulesOnTheirCharacteristicPixels) {
    struct Case {
        const char* why;
        int mode;
        Rgba destination, source, expected;
    } cases[] = {
        {"opaque source replaces",
         kBlendNormal,
         {10, 20, 30, 255},
         {200, 100, 0, 255},
         {200, 100, 0, 255}},
        {"alpha 0 source only rounds: 255 -> 254",
         kBlendNormal,
         {255, 0, 255, 255},
         {0, 0, 0, 0},
         {254, 0, 254, 254}},
        {"mode 0 blends as normal",
         kBlendSelected,
         {255, 0, 255, 255},
         {0, 0, 0, 0},
         {254, 0, 254, 254}},
        {"alpha 128 halves all four bytes",
         kBlendAlpha,
         {200, 100, 50, 255},
         {0, 0, 0, 128},
         {100, 50, 25, 127}},
        {"erase with alpha 255 clears",
         kBlendErase,
         {200, 100, 50, 255},
         {9, 9, 9, 255},
         {0, 0, 0, 0}},
        {"difference with itself is nearly black",
         kBlendDifference,
         {180, 90, 40, 255},
         {180, 90, 40, 255},
         {1, 1, 0, 255}},
        {"multiply by white keeps",
         kBlendMultiply,
         {180, 90, 40, 255},
         {255, 255, 255, 255},
         {179, 90, 40, 254}},
        {"above 12 leaves the destination", 13, {1, 2, 3, 4}, {200, 100, 0, 255}, {1, 2, 3, 4}},
        {"source alpha 0 is no overlay", kBlendOverlay, {1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend(c.destination, c.source, c.mode), c.expected) << c.why;
}

// The per-pixel rules of every mode over a spread of pixel pairs, as text.
TEST(Blend, RulesMatchGolden) {
    // All nine are premultiplied. Every pixel is used both as destination and as source, which
    // gives 81 lines for each mode. Their order and the loop order are part of the golden text, so
    // changing either means renewing the golden file.
    const Rgba pixels[] = {{0, 0, 0, 0},       {255, 255, 255, 255}, {255, 0, 0, 255},
                           {0, 128, 255, 255}, {64, 32, 16, 128},    {10, 200, 90, 200},
                           {1, 1, 1, 1},       {127, 0, 127, 127},   {40, 40, 0, 60}};
    std::string text;
    char line[160];
    // Runs one past the last mode, so the golden text also records what an out-of-range mode
    // number does; that block is titled "(none)".
    for (int mode = 0; mode <= kNumBlendModes; ++mode) {
        std::snprintf(line, sizeof line, "mode %d %s\n", mode,
                      mode < kNumBlendModes ? ZT_BlendMode[mode] : "(none)");
        text += line;
        for (const Rgba& d : pixels)
            for (const Rgba& s : pixels) {
                Rgba r = blend(d, s, mode);
                // Each number is a byte of at most three digits, so a line needs 53 characters and
                // is never cut by the buffer.
                std::snprintf(line, sizeof line,
                              "%3d %3d %3d %3d | %3d %3d %3d %3d -> %3d %3d %3d %3d\n", d[0], d[1],
                              d[2], d[3], s[0], s[1], s[2], s[3], r[0], r[1], r[2], r[3]);
                text += line;
            }
    }
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/blend_rules.txt", text));
}

// No mode leaves a colour byte above its alpha, also when the source is
// corrupt (colour above alpha, as foreign data may be): colour burn would
// otherwise divide by zero and dodge by a negative number.
TEST(Blend, EveryModeKeepsPixelsPremultipliedEvenFromCorruptInput) {
    // The fixed seed makes a failure repeatable with the same standard library. Another library
    // may draw other bytes, because the standard does not fix the algorithm of
    // uniform_int_distribution.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int mode = 0; mode < kNumBlendModes; ++mode) {
        for (int i = 0; i < 20000; ++i) {
            Rgba d, s;
            for (auto& b : d) b = static_cast<uint8_t>(byte(random));
            for (auto& b : s) b = static_cast<uint8_t>(byte(random));
            // Only the three colour bytes are limited; the alpha drawn above stays as it is, so
            // alpha 0 with nonzero source colour does occur on odd rounds.
            for (size_t k = 0; k < 3; ++k) {
                d[k] = std::min(d[k], d[3]);  // our buffers hold premultiplied pixels
                if (i % 2 == 0) s[k] = std::min(s[k], s[3]);  // half of the sources are corrupt
            }
            Rgba r = blend(d, s, mode);
            // An assertion that stops at the first bad pixel, since a broken mode could otherwise
            // print thousands of messages. The casts to int make the bytes print as numbers, not
            // characters.
            ASSERT_TRUE(r[0] <= r[3] && r[1] <= r[3] && r[2] <= r[3])
                << "mode " << mode << " d " << int(d[0]) << "," << int(d[3]) << " s " << int(s[0])
                << "," << int(s[3]);
        }
    }
}

// The name array has one entry more than there are modes, and that last one is empty.
TEST(Blend, NamesAreTheScriptNames) {
    EXPECT_STREQ(ZT_BlendMode[kBlendColourDodge], "colourdodge");
    EXPECT_STREQ(ZT_BlendMode[kBlendErase], "erase");
    EXPECT_STREQ(ZT_BlendMode[kNumBlendModes], "");
}

// The table is a triangle: alpha a owns a + 1 entries, one for each colour from 0 to a. The rows
// below 255 take 255 * 256 / 2 = 32640 entries, so the last index is 32640 + 255 = 32895. The c /
// 2 term rounds: colour 64 at alpha 128 gives (16320 + 32) / 128 = 127.
TEST(Blend, UnpremultiplyTableFollowsItsFormula) {
    using ZT_Graphics::unpremultiplyTable;
    EXPECT_EQ(unpremultiplyTable.offset[0], 0);
    EXPECT_EQ(unpremultiplyTable.value[0], 0);
    EXPECT_EQ(unpremultiplyTable.offset[255] + 255, 32895);  // the last entry
    for (int a = 1; a < 256; ++a)
        for (int c = 0; c <= a; ++c)
            ASSERT_EQ(
                ZT_Graphics::unpremultiplyByte(static_cast<uint8_t>(c), static_cast<uint8_t>(a)),
                (255 * c + c / 2) / a)
                << a << " " << c;
}

// The source is half transparent, so both pictures contribute: red comes only from the dimmed
// target and blue only from the source, while the two alpha shares add up to full opacity again.
TEST(Compositing, EqualSizeNormalCopiesOver) {
    TestContext source(100, 100), target(100, 100);
    fillContext(source, {0, 0, 128, 128});
    fillContext(target, {200, 0, 0, 255});
    ZT_Rect r = {0, 0, 100, 100};
    source.drawInto(&target, &r, kBlendNormal);
    const uint8_t* p = target.pixel(50, 50);
    EXPECT_EQ(p[0], 99);  // (200 * 127 + 127) >> 8
    EXPECT_EQ(p[2], 128);
    EXPECT_EQ(p[3], 255);  // ((255 * 127 + 127) >> 8) + 128
}

TEST(Compositing, HalfSizeDestinationSamplesBilinearly) {
    TestContext source(100, 100), target(60, 60);
    // Columns alternate white and transparent: at scale 2 each target pixel
    // lands on a white source pixel exactly.
    uint8_t* b = source.getPixels();
    // Indexes with the width 100 instead of getStride(), so this relies on rows without padding.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            for (int k = 0; k < 4; ++k) b[(y * 100 + x) * 4 + k] = (x % 2 == 0) ? 255 : 0;
    // Covers target pixels 5 to 54. Pixel 20 maps to source pixel (20 - 5) * 2 = 30, an even and
    // therefore white column; 4 and 55 are the nearest pixels outside.
    ZT_Rect r = {5, 5, 50, 50};
    source.blendInto(&target, &r, kBlendNormal);
    EXPECT_EQ(target.alpha(4, 4), 0);      // outside the rectangle
    EXPECT_GE(target.alpha(20, 20), 250);  // weights sum to 254 of 256
    EXPECT_EQ(target.alpha(55, 20), 0);
}

TEST(Compositing, ModeZeroUsesTheTargetsModeAndOnlyTheOverlapIsDrawn) {
    TestContext source(10, 10), target(20, 20);
    fillContext(source, {128, 128, 128, 255});
    fillContext(target, {200, 100, 50, 255});
    // Set on the target, not the source. With an opaque source, normal blending would give 128 at
    // the checked pixel instead of 100.
    target.setBlendMode(kBlendMultiply);
    ZT_Rect r = {15, 15, 10, 10};  // half outside the target
    source.drawInto(&target, &r, 0);
    EXPECT_EQ(target.pixel(16, 16)[0], 100);  // (128 * 200 + 127) >> 8: multiplied
    EXPECT_EQ(target.pixel(14, 14)[0], 200);  // outside the rectangle
    // The nearest-pixel path with a destination partly off the target.
    ZT_Rect off = {-5, -5, 10, 10};
    source.blendInto(&target, &off, kBlendDifference);
    EXPECT_EQ(target.pixel(0, 0)[3], 255);
}
