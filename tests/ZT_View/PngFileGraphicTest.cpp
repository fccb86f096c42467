// ZT_PngFileGraphic: names from file names, lazy loading with adjustments
// and graphics gamma, failures, unload and reload, and painting (straight,
// scaled, turned, faded) into the software renderer.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZT_View/Graphics/ZT_PngFileGraphic.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestContext;

namespace {

// A small picture with a transparent corner: straight RGBA.
std::vector<uint8_t> straightRgbaPicture(int w, int h) {
    std::vector<uint8_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool corner = x + y < 3;
            p.insert(p.end(), {static_cast<uint8_t>(40 + x * 200 / w),
                               static_cast<uint8_t>(220 - y * 180 / h), static_cast<uint8_t>(90),
                               static_cast<uint8_t>(corner ? 0 : (x == w - 1 ? 128 : 255))});
        }
    return p;
}

std::unique_ptr<ZT_PngFileGraphic> graphicFor(const ZT_Test::TempDir& dir, const std::string& name,
                                              const std::string& bytes, ZT_ViewMan* vm = nullptr) {
    const auto path = dir.write(name, bytes);
    return std::unique_ptr<ZT_PngFileGraphic>(
        ZT_PngFileGraphic::createFromPath(vm, path.string(), 0));
}

std::vector<uint8_t> imageBytes(ZT_PngFileGraphic& g) {
    ZT_Context* image = g.getImage();
    const uint8_t* p = image->getPixels();
    return {p, p + static_cast<size_t>(image->getPixelWidth()) * image->getPixelHeight() * 4};
}

}  // namespace

TEST(PngFileGraphic, NamesComeFromTheFileName) {
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"knob_rot64.png", "knob_rot64"},
        {"a_picture_with_a_name_of_35_ch.png", "a_picture_with_a_name_of_35_ch"},  // first 30
        {"x.png", "x"},
        {".png", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZT_PngFileGraphic> g(
            ZT_PngFileGraphic::createFromPath(nullptr, std::string("/images/") + c.file, 0));
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->getName(), c.name);
        EXPECT_STREQ(g->getFileName(), c.file);
        EXPECT_EQ(g->getKind(), 1);
        EXPECT_STREQ(g->getTypeName(), "png");
        EXPECT_FALSE(g->isLoaded());
    }
    EXPECT_EQ(ZT_PngFileGraphic::createFromPath(nullptr, std::string(60, 'n') + ".png", 0),
              nullptr);
}

TEST(PngFileGraphic, LoadsLazilyWithAdjustmentsAndTheGraphicsGamma) {
    ZT_Test::TempDir dir;
    const std::vector<uint8_t> straight = {100, 50, 20, 255, 64, 64, 64, 255};
    auto g = graphicFor(dir, "two.png", ZT_Test::encodePngRgba8(2, 1, straight));
    g->setAdjustment(ZT_Graphic::kExposure, 3);
    g->load();
    EXPECT_FALSE(g->isLoaded());  // counted, not decoded yet
    EXPECT_EQ(g->getWidth(), 2.0f);
    EXPECT_TRUE(g->isLoaded());
    EXPECT_EQ(g->getPixelHeight(), 1.0f);
    EXPECT_EQ(imageBytes(*g), (std::vector<uint8_t>{200, 100, 40, 255, 128, 128, 128, 255}));
    EXPECT_FALSE(g->hasTransparentPixels());

    // Gamma level 0 ("brighter") is 1.3: 64 becomes 255 x (64 / 255)^(1 / 1.3).
    ZT_Headless_ViewMan viewMan(nullptr);
    viewMan.setGraphicsGamma(0);
    auto bright = graphicFor(dir, "two.png", ZT_Test::encodePngRgba8(2, 1, straight), &viewMan);
    ASSERT_TRUE(bright->ensureLoaded());
    EXPECT_EQ(imageBytes(*bright)[4], 88);
    EXPECT_EQ(ZT_PngFileGraphic::gammaForLevel(7), 1.0f);
    EXPECT_EQ(ZT_PngFileGraphic::gammaForLevel(4), 0.8f);
}

TEST(PngFileGraphic, BrokenFilesPaintNothingAndAreTriedAgain) {
    ZT_Test::TempDir dir;
    auto g = graphicFor(dir, "broken.png", "\x89PNG\r\n\x1a\nnot really");
    TestContext context(8, 8);
    ZT_Rect r = {0, 0, 8, 8};
    g->paintSimple(&context, &r, 0);
    EXPECT_FALSE(g->isLoaded());
    EXPECT_EQ(g->getLoadResult(), 1);
    EXPECT_EQ(context.coveredPixels(), 0);
    dir.write("broken.png", ZT_Test::encodePngRgba8(8, 8, std::vector<uint8_t>(256, 255)));
    g->paintSimple(&context, &r, 0);
    EXPECT_EQ(g->getLoadResult(), 0);
    EXPECT_EQ(context.coveredPixels(), 64);
}

TEST(PngFileGraphic, UnloadDropsAndReloadDecodesAgain) {
    ZT_Test::TempDir dir;
    auto g = graphicFor(dir, "p.png", ZT_Test::encodePngRgba8(1, 1, {10, 20, 30, 255}));
    ASSERT_TRUE(g->ensureLoaded());
    dir.write("p.png", ZT_Test::encodePngRgba8(1, 1, {40, 50, 60, 255}));
    EXPECT_FALSE(g->reload(false));
    EXPECT_EQ(imageBytes(*g), (std::vector<uint8_t>{40, 50, 60, 255}));
    g->unload(false);
    EXPECT_FALSE(g->isLoaded());
    dir.write("p.png", "gone");
    EXPECT_FALSE(g->reload(false));  // nothing loaded: nothing to reload
    EXPECT_FALSE(g->ensureLoaded());
}

// A positive angle turns counter-clockwise on screen, as the platform
// context turns images and as knob strips' in-between frames expect.
TEST(PngFileGraphic, QuarterTurnMovesEveryPixelCounterClockwise) {
    // A turn by 90 degrees maps pixel centres onto pixel centres, so the
    // result is exact: source (x, y) lands at (y, w - 1 - x).
    ZT_Test::TempDir dir;
    const int w = 6, h = 4;
    auto g = graphicFor(dir, "q.png", ZT_Test::encodePngRgba8(w, h, straightRgbaPicture(w, h)));
    TestContext context(10, 10);
    ZT_Rect r = {2, 3, 6, 4};  // centre (5, 5): the turned box is x 3..7, y 2..8
    g->paint(&context, &r, nullptr, nullptr, 0, 90.0f, 1.0f);
    const std::vector<uint8_t> image = imageBytes(*g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* expected = &image[(y * w + x) * 4];
            const uint8_t* actual = context.pixel(3 + y, 2 + (w - 1 - x));
            ASSERT_EQ(std::vector<uint8_t>(actual, actual + 4),
                      std::vector<uint8_t>(expected, expected + 4))
                << x << "," << y;
        }
    EXPECT_EQ(context.coveredPixels(), w * h - 6);  // the transparent corner stays clear
}

TEST(PngFileGraphic, PaintsStraightScaledTurnedAndFaded) {
    ZT_Test::TempDir dir;
    auto g =
        graphicFor(dir, "tile.png", ZT_Test::encodePngRgba8(12, 8, straightRgbaPicture(12, 8)));
    TestContext context(64, 40);
    context.setScaleFactor(2.0f);
    context.setOrigin(1, 0);
    ZT_Rect straight = {0, 0, 6, 4};  // 12 x 8 pixels at scale 2: a plain copy
    g->paintSimple(&context, &straight, 0);
    ZT_Rect scaled = {7, 0, 9, 6};
    g->paintSimple(&context, &scaled, 0);
    ZT_Rect turned = {2, 8, 8, 5};
    g->paint(&context, &turned, nullptr, nullptr, 0, 30.0f, 1.0f);
    ZT_Rect faded = {18, 10, 6, 4};
    g->paint(&context, &faded, nullptr, nullptr, 0, -20.0f, 0.5f);
    EXPECT_TRUE(ZT_Test::isPremultiplied(context));
    const std::vector<uint8_t> image = imageBytes(*g);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(context.pixel(1 + x, y)[1], image[(y * 12 + x) * 4 + 1]);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/png_paint.pam", ZT_Test::toPam(context)));
}

TEST(PngFileGraphic, KnobStripOfFilesPaintsTwoTurnedFrames) {
    ZT_Test::TempDir dir;
    ZT_MultiFrameGraphic knob(nullptr, 0);
    knob.setName("knob_rot90");
    for (const char* f : {"k0.png", "k1.png"}) {
        std::vector<uint8_t> p = straightRgbaPicture(8, 8);
        if (f[1] == '1')
            for (size_t i = 0; i < p.size(); i += 4) p[i] = 255 - p[i];
        ZT_Graphic* frame = ZT_PngFileGraphic::createFromPath(
            nullptr, dir.write(f, ZT_Test::encodePngRgba8(8, 8, p)).string(), 0);
        knob.add(frame);
    }
    knob.load();
    EXPECT_EQ(knob.getWidth(), 8.0f);
    TestContext context(36, 12);
    for (int i = 0; i < 3; ++i) {
        ZT_Rect r = {2.0f + 12.0f * static_cast<float>(i), 2, 8, 8};
        knob.paintSimple(&context, &r, 0.25f * static_cast<float>(i + 1));
    }
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/knob_strip.pam", ZT_Test::toPam(context)));
}
