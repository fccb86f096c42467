// The Perlin-noise filter: its own generator and tables, the texture's
// mapping to grey levels and gradients, the alpha mask, and the gate.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_PerlinNoise.h"
#include "ZT_View/Graphics/ZT_View_PNoise.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestContext;

namespace {

// An opaque surface with a transparent hole and a translucent corner.
void paintSurface(TestContext& c) {
    const int w = c.getWidth(), h = c.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = c.getPixels() + (y * w + x) * 4;
            const bool hole = x >= 4 && x < 8 && y >= 4 && y < 8;
            p[0] = p[1] = p[2] = 90;
            p[3] = hole ? 0 : (x < 2 && y < 2 ? 128 : 255);
            if (hole) p[0] = p[1] = p[2] = 0;
        }
}

}  // namespace

TEST(PerlinNoise, GeneratorIsGlibcsRandomOfOurOwn) {
    // With seed 1 the sequence is the one an unseeded random() gives, but
    // it never touches random()'s state.
    srandom(1);
    ZT_PerlinNoise::Random own(1);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(own.next(), static_cast<int32_t>(random())) << i;
    // Whatever the host does with random(), the tables stay the same.
    srandom(4242);
    for (int i = 0; i < 77; ++i) random();
    auto rebuilt = std::make_unique<ZT_PerlinNoise::Tables>();
    ZT_PerlinNoise::buildTables(1, *rebuilt);
    EXPECT_EQ(std::memcmp(rebuilt.get(), &ZT_PerlinNoise::sharedTables(), sizeof *rebuilt), 0);
    // The permutation is one, extended past 256.
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i) ++seen[rebuilt->p[i]];
    EXPECT_EQ(seen, std::vector<int>(256, 1));
    EXPECT_EQ(rebuilt->p[256 + 7], rebuilt->p[7]);
    // Noise is 0 on the lattice points.
    EXPECT_EQ(perlinNoise2(3, 5), 0.0);
    EXPECT_NE(perlinNoise2(3.5, 5.25), 0.0);
}

TEST(PerlinNoise, GreyTextureSpansBlackToWhiteUnderTheAlphaMask) {
    ZT_View_PNoise noise(nullptr, {0, 0, 32, 24});
    TestContext c(32, 24);
    paintSurface(c);
    noise.renderNoise(&c);
    int white = 0, black = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* p = c.pixel(x, y);
            if (x >= 4 && x < 8 && y >= 4 && y < 8) {
                EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(4, 0));
                continue;
            }
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
            EXPECT_EQ(p[3], x < 2 && y < 2 ? 128 : 255);
            white += p[0] == 255;
            black += p[0] == 0 && p[3] == 255;
        }
    // The range is the surface's own: its maximum is white, its minimum
    // black (the hole takes part in the range too, so at most one each).
    EXPECT_LE(white, 1);
    EXPECT_LE(black, 1);
    EXPECT_GE(white + black, 1);
    EXPECT_TRUE(ZT_Test::isPremultiplied(c));

    // A changed property sums the octaves again; going back gives the
    // first texture back.
    const std::vector<uint8_t> first = c.bytes();
    noise.zoomX = 2;
    paintSurface(c);
    noise.renderNoise(&c);
    EXPECT_NE(c.bytes(), first);
    noise.zoomX = 1;
    paintSurface(c);
    noise.renderNoise(&c);
    EXPECT_EQ(c.bytes(), first);
    // Two filters with the same properties: the same pixels.
    ZT_View_PNoise twin(nullptr, {5, 5, 1, 1});
    TestContext d(32, 24);
    paintSurface(d);
    twin.renderNoise(&d);
    EXPECT_EQ(c.bytes(), d.bytes());
    // No octaves (only a script can ask): a flat field, black, no NaN.
    twin.octaves = 0;
    twin.renderNoise(&d);
    EXPECT_EQ(d.pixel(20, 20)[0], 0);
    EXPECT_EQ(d.pixel(20, 20)[3], 255);
    // A wild octave count from a script sums the property's maximum.
    twin.octaves = 2000000000;
    ZT_View_PNoise nine(nullptr, {});
    nine.octaves = 9;
    EXPECT_EQ(twin.octaveSum(0.3, 0.7), nine.octaveSum(0.3, 0.7));
}

TEST(PerlinNoise, GradientMapsTheNoiseToColours) {
    ZT_View_PNoise noise(nullptr, {0, 0, 48, 32});
    noise.zoomX = 3;
    noise.zoomY = 2;
    noise.octaves = 4;
    ZT_Colour gradient;
    gradient.setRGBA(0.1f, 0.0f, 0.3f, 1.0f);
    auto* middle = new ZT_Colour();
    middle->setRGBA(0.9f, 0.4f, 0.1f, 1.0f);
    middle->setLocation(0.5f);
    middle->setElement(true);
    auto* top = new ZT_Colour();
    top->setRGBA(1.0f, 1.0f, 0.8f, 0.5f);
    top->setLocation(1.0f);
    top->setElement(true);
    gradient.add(middle);
    gradient.add(top);
    noise.setGradient(&gradient);
    TestContext c(48, 32);
    paintSurface(c);
    noise.renderNoise(&c);
    EXPECT_TRUE(ZT_Test::isPremultiplied(c));
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/perlin_gradient.pam", ZT_Test::toPam(c)));
}

TEST(PerlinNoise, FilterWorksOnTheParentsOffscreenContextOnly) {
    ZT_View_PNoise noise(nullptr, {0, 0, 8, 8});
    EXPECT_EQ(noise.octaves, 8);
    ZT_Rect parent = {0, 0, 32, 24};
    TestContext window(32, 24), offscreen(32, 24);
    paintSurface(window);
    paintSurface(offscreen);
    const std::vector<uint8_t> before = window.bytes();
    noise.paintFilter(&window, parent, {true, false, &parent, &offscreen});
    EXPECT_EQ(window.bytes(), before);
    EXPECT_NE(offscreen.bytes(), before);
    TestContext again(32, 24);
    paintSurface(again);
    noise.paintFilter(&window, parent, {true, true, &parent, &again});  // edit mode
    EXPECT_EQ(again.bytes(), before);
    noise.paintFilter(&window, parent, {true, false, &parent, nullptr});  // no offscreen
    EXPECT_EQ(window.bytes(), before);
    // Without ParentBounds the draw bounds are the filter's own.
    noise.parentBounds = false;
    EXPECT_EQ(noise.getDrawBounds({true, false, &parent, nullptr}).w, 8.0f);
}
