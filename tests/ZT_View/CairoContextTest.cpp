// The platform context on cairo: the platform's rectangle rounding, arcs,
// blend modes, gradients, clips and their stack, shadows, images, and
// offscreen buffers meeting the window's backing store. Window fills run
// through both backends (cairo and the renderer on the backing store):
// they must land in the same places.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_ImageCache.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using CairoBackend = ZT_Cairo_Context::FillBackend;

std::unique_ptr<ZT_Cairo_Context> cairoView(int w, int h, CairoBackend backend,
                                            float scale = 1.0f) {
    auto c = std::make_unique<ZT_Cairo_Context>(ZT_Cairo_Context::Kind::View);
    c->setFillBackend(backend);
    c->setScaleFactor(scale, w, h);
    ZT_Rect clip = {0, 0, w / scale, h / scale};
    c->setClipRectDirect(&clip);
    return c;
}

// RGBA of pixel (x, y) of a view's backing store.
// The pixel at (x, y) of a copy of a backing store `width` pixels wide.
std::vector<uint8_t> cairoPixelAt(const std::vector<uint8_t>& rgba, size_t width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::vector<uint8_t> cairoPixel(ZT_Cairo_Context& c, int x, int y) {
    return cairoPixelAt(c.backingStoreAsRgba(), c.getPixelWidth(), x, y);
}

int cairoCovered(ZT_Cairo_Context& c) {
    const std::vector<uint8_t> rgba = c.backingStoreAsRgba();
    int n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] > 127;
    return n;
}

TEST(CairoContext, RectanglesAreRoundedAsThePlatformRoundsThem) {
    auto c = cairoView(100, 100, CairoBackend::Cairo, 1.5f);
    const ZT_Rect n = c->toNativeRect({1, 1, 1, 1});
    EXPECT_EQ(n.x, 2.0f);
    EXPECT_EQ(n.y, 97.0f);
    EXPECT_EQ(n.w, 2.0f);
    EXPECT_EQ(n.h, 2.0f);
    const ZT_Rect d = c->toDeviceRect({1, 1, 1, 1});
    EXPECT_EQ(d.y, 1.0f);  // 100 - (97 + 2)
    c->setScaleFactor(1.0f);
    const ZT_Rect exact = c->toNativeRect({1.25f, 2.5f, 3.75f, 4});
    EXPECT_EQ(exact.x, 1.25f);
    EXPECT_EQ(exact.y, 100.0f - 6.5f);
    EXPECT_EQ(exact.w, 3.75f);
}

class CairoContextBackends : public ::testing::TestWithParam<CairoBackend> {};

TEST_P(CairoContextBackends, ArcsRunClockwiseFromTwelveAndEqualAnglesDrawNothing) {
    auto c = cairoView(40, 40, GetParam());
    c->setColourRGBA32(0xFF0000FF);
    vec2 centre = {20, 20};
    c->fillArc(&centre, 0, 15, 90, 90);
    EXPECT_EQ(cairoCovered(*c), 0);
    c->fillArc(&centre, 5, 15, -90, 0);  // the upper-left quarter ring
    EXPECT_GT(cairoPixel(*c, 12, 12)[3], 200);
    EXPECT_EQ(cairoPixel(*c, 28, 12)[3], 0);
    EXPECT_EQ(cairoPixel(*c, 12, 28)[3], 0);
    EXPECT_EQ(cairoPixel(*c, 28, 28)[3], 0);
    EXPECT_EQ(cairoPixel(*c, 19, 19)[3], 0) << "inside the inner radius";
    EXPECT_EQ(cairoPixel(*c, 12, 12)[0], 255) << "red stays red in the ARGB store";
}

TEST_P(CairoContextBackends, AlphaAndEraseDrawNormallyInAWindow) {
    for (int mode : {11, 12}) {
        auto c = cairoView(10, 10, GetParam());
        c->setColourRGBA32(0x00FF00FF);
        c->setBlendMode(mode);
        ZT_Rect r = {2, 2, 4, 4};
        c->fillRect(&r);
        EXPECT_EQ(cairoPixel(*c, 3, 3), (std::vector<uint8_t>{0, 255, 0, 255})) << mode;
    }
}

// The same shapes through both backends cover the same pixels.
TEST_P(CairoContextBackends, LongPathsAndTheRendererAgreeWithEachOther) {
    std::vector<vec2> star;
    for (int i = 0; i < 1000; ++i) {  // far more than 256 points
        const double t = 2 * 3.14159265358979 * i / 1000;
        const double r = i % 2 == 0 ? 30 : 18;
        star.push_back(
            {static_cast<float>(40 + r * std::sin(t)), static_cast<float>(40 - r * std::cos(t))});
    }
    auto c = cairoView(160, 160, GetParam(), 2.0f);
    c->setColourRGBA32(0x3366CCFF);
    c->fillPath(star.data(), static_cast<int>(star.size()));
    ZT_Cairo_Context reference(ZT_Cairo_Context::Kind::Offscreen);
    reference.setScaleFactor(2.0f, 160, 160);
    reference.setColourRGBA32(0x3366CCFF);
    reference.fillPath(star.data(), static_cast<int>(star.size()));
    int differ = 0, covered = 0;
    const std::vector<uint8_t> rgba = c->backingStoreAsRgba();
    for (int i = 0; i < 160 * 160; ++i) {
        covered += reference.getPixels()[i * 4 + 3] > 127;
        differ += std::abs(rgba[i * 4 + 3] - reference.getPixels()[i * 4 + 3]) > 64;
    }
    EXPECT_GT(covered, 5000);
    EXPECT_LT(differ, covered / 100) << "only edge pixels may differ, and only a little";
}

TEST_P(CairoContextBackends, AGradientPaintRunsFromTopToBottom) {
    ZT_Colour gradient(nullptr, "g", 0xFF0000FF);
    auto* end = new ZT_Colour(nullptr, "end", 0x0000FFFF);
    end->setLocation(1.0f);
    gradient.add(end);
    auto c = cairoView(20, 40, GetParam());
    c->setColour(&gradient);
    ZT_Rect r = {0, 0, 20, 40};
    c->fillRect(&r);
    const std::vector<uint8_t> top = cairoPixel(*c, 10, 0), bottom = cairoPixel(*c, 10, 39);
    EXPECT_GT(top[0], 240);
    EXPECT_LT(top[2], 15);
    EXPECT_GT(bottom[2], 240);
    EXPECT_LT(bottom[0], 15);
}

INSTANTIATE_TEST_SUITE_P(Fills, CairoContextBackends,
                         ::testing::Values(CairoBackend::Cairo, CairoBackend::Software),
                         [](const ::testing::TestParamInfo<CairoBackend>& info) {
                             return info.param == CairoBackend::Cairo ? "Cairo" : "Software";
                         });

// Several colours in a direction given in turns: 0 top to bottom, 0.25
// right to left; null locations space the stops evenly.
TEST(CairoContext, GradientsOfColoursFollowTheirAngle) {
    ZT_Colour red(nullptr, "r", 0xFF0000FF), blue(nullptr, "b", 0x0000FFFF);
    ZT_Colour* colours[2] = {&red, &blue};
    for (float angle : {0.0f, 0.25f}) {
        auto c = cairoView(40, 40, ZT_Cairo_Context::kDefaultWindowFills);
        vec2 square[4] = {{0, 0}, {0, 40}, {40, 40}, {40, 0}};
        c->fillPathWithColours(square, 4, colours, nullptr, 2, angle);
        const std::vector<uint8_t> first =
            angle == 0.0f ? cairoPixel(*c, 20, 0) : cairoPixel(*c, 39, 20);
        const std::vector<uint8_t> last =
            angle == 0.0f ? cairoPixel(*c, 20, 39) : cairoPixel(*c, 0, 20);
        EXPECT_GT(first[0], 240) << angle;
        EXPECT_GT(last[2], 240) << angle;
    }
    auto c = cairoView(40, 40, ZT_Cairo_Context::kDefaultWindowFills);
    vec2 line[2] = {{0, 20}, {40, 20}};
    c->strokePathWithColours(line, 2, false, colours, nullptr, 4.0f, 0.25f, 2);
    EXPECT_GT(cairoPixel(*c, 38, 20)[0], 200);
    EXPECT_GT(cairoPixel(*c, 1, 20)[2], 200);
    EXPECT_EQ(cairoPixel(*c, 20, 10)[3], 0);
}

TEST(CairoContext, TheClipStackNestsBeyondEightAndARestoreWithoutASaveChangesNothing) {
    auto c = cairoView(40, 40, ZT_Cairo_Context::kDefaultWindowFills);
    c->setColourRGBA32(0xFFFFFFFF);
    const ZT_Rect before = c->getClipRect();
    c->restoreState();
    EXPECT_EQ(c->getClipRect().w, before.w);
    for (int i = 0; i < 12; ++i) {  // nine and more nested saves
        c->saveState();
        ZT_Rect r = {static_cast<float>(i), 0, 40, 40};
        c->setClipRect(&r);
    }
    for (int i = 0; i < 11; ++i) c->restoreState();
    EXPECT_EQ(c->getClipRect().x, 0.0f);  // the clip of the first save
    // The canvas follows: cairo strokes are clipped there too.
    c->setFillBackend(ZT_Cairo_Context::FillBackend::Cairo);
    ZT_Rect all = {0, 0, 40, 40};
    c->fillRect(&all);
    EXPECT_EQ(cairoPixel(*c, 0, 5)[3], 255);
    c->restoreState();
    EXPECT_EQ(c->getClipRect().w, 40.0f);
}

TEST(CairoContext, AShadowFallsRightAndDownUnderTheDrawing) {
    auto c = cairoView(40, 40, ZT_Cairo_Context::kDefaultWindowFills);
    c->setColourRGBA32(0xFFFFFFFF);
    c->setShadow(true);
    ZT_Rect r = {10, 10, 10, 10};
    c->fillRect(&r);
    c->setShadow(false);
    EXPECT_EQ(cairoPixel(*c, 15, 15), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_GT(cairoPixel(*c, 21, 21)[3], 60) << "shadow below right";
    EXPECT_EQ(cairoPixel(*c, 21, 21)[0], 0) << "black";
    EXPECT_LT(cairoPixel(*c, 8, 8)[3], cairoPixel(*c, 21, 21)[3]) << "less above left";
}

// An image turned by a positive angle turns counter-clockwise, in the
// window (cairo) as in an offscreen buffer (the renderer).
TEST(CairoContext, ImagesTurnTheSameWayInWindowsAndBuffers) {
    // 4 x 2: left half red, right half blue.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), x < 2 ? std::initializer_list<uint8_t>{255, 0, 0, 255}
                                              : std::initializer_list<uint8_t>{0, 0, 255, 255});
    ZT_DecodedImage image(4, 2, pixels, false);
    auto view = cairoView(20, 20, ZT_Cairo_Context::kDefaultWindowFills);
    ZT_Cairo_Context buffer(ZT_Cairo_Context::Kind::Offscreen);
    buffer.setSize(20, 20);
    ZT_Rect r = {6, 8, 8, 4};  // centre (10, 10)
    view->drawImage(image, r, 90.0f, 1.0f);
    buffer.drawImage(image, r, 90.0f, 1.0f);
    // Counter-clockwise: the left (red) half goes down, the right up.
    EXPECT_GT(cairoPixel(*view, 10, 12)[0], 200);
    EXPECT_GT(cairoPixel(*view, 10, 7)[2], 200);
    EXPECT_GT(buffer.getPixels()[(12 * 20 + 10) * 4 + 0], 200);
    EXPECT_GT(buffer.getPixels()[(7 * 20 + 10) * 4 + 2], 200);
}

// An offscreen buffer (red first) drawn into a window (blue first) keeps
// its colours: the channels are swapped once on the way.
TEST(CairoContext, AnOffscreenBufferKeepsItsColoursInTheWindow) {
    ZT_Cairo_Context buffer(ZT_Cairo_Context::Kind::Offscreen);
    buffer.setSize(8, 8);
    buffer.setColourRGBA32(0xFF8000FF);
    ZT_Rect all = {0, 0, 8, 8};
    buffer.fillRect(&all);
    auto view = cairoView(16, 16, ZT_Cairo_Context::kDefaultWindowFills);
    ZT_Rect destination = {4, 4, 8, 8};
    buffer.drawInto(view.get(), &destination, 0);
    EXPECT_EQ(cairoPixel(*view, 6, 6), (std::vector<uint8_t>{255, 128, 0, 255}));
    EXPECT_EQ(cairoPixel(*view, 1, 1)[3], 0);
}

// A buffer drawn into a clipped window converts only what the clip lets
// through and gives the same pixels there as the whole buffer drawn
// without a clip; outside the clip the window keeps its pixels, and a clip
// beside the buffer draws nothing.
TEST(CairoContext, AClippedDrawIntoGivesTheUnclippedPixelsInsideTheClip) {
    ZT_Cairo_Context buffer(ZT_Cairo_Context::Kind::Offscreen);
    buffer.setSize(64, 64);
    for (int y = 0; y < 64; y += 4)
        for (int x = 0; x < 64; x += 4) {
            buffer.setColourRGBA32(static_cast<uint32_t>(x * 4) << 24 |
                                   static_cast<uint32_t>(y * 4) << 16 |
                                   static_cast<uint32_t>((x + y) & 0xFF) << 8 | 0xFFu);
            ZT_Rect cell = {static_cast<float>(x), static_cast<float>(y), 4, 4};
            buffer.fillRect(&cell);
        }
    ZT_Rect destination = {8, 8, 64, 64};
    auto whole = cairoView(80, 80, ZT_Cairo_Context::kDefaultWindowFills);
    buffer.drawInto(whole.get(), &destination, 0);
    // Each picture copied once, not once a pixel (51,200 copies of the
    // store took 39 s of CPU under the sanitizers).
    const std::vector<uint8_t> wholePixels = whole->backingStoreAsRgba();
    struct ClipCase {
        ZT_Rect clip;
        bool drawsSomething;
    };
    for (const ClipCase& c : {ClipCase{{20, 30, 10, 7}, true}, ClipCase{{0, 0, 9, 9}, true},
                              ClipCase{{70, 70, 10, 10}, true}, ClipCase{{74, 0, 6, 6}, false}}) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip.x << "," << c.clip.y);
        auto part = cairoView(80, 80, ZT_Cairo_Context::kDefaultWindowFills);
        part->saveState();
        ZT_Rect clip = c.clip;
        part->setClipRect(&clip);
        buffer.drawInto(part.get(), &destination, 0);
        part->restoreState();
        const std::vector<uint8_t> partPixels = part->backingStoreAsRgba();
        int drawn = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool inside = x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y &&
                                    y < c.clip.y + c.clip.h;
                const std::vector<uint8_t> p =
                    cairoPixelAt(partPixels, part->getPixelWidth(), x, y);
                if (inside) {
                    ASSERT_EQ(p, cairoPixelAt(wholePixels, whole->getPixelWidth(), x, y))
                        << x << "," << y;
                } else {
                    ASSERT_EQ(p[3], 0) << "outside the clip " << x << "," << y;
                }
                if (p[3] != 0) ++drawn;
            }
        EXPECT_EQ(drawn > 0, c.drawsSomething);
    }
}

}  // namespace
