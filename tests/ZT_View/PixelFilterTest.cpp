// The pixel filters of ZT_Context: each filter's rules on chosen pixels,
// the smears and the Gaussian against a direct float convolution (with one
// deliberately wrong reference to show the comparison can fail), and one
// golden image of every filter on the same picture.
#include <gtest/gtest.h>

#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using ZT_Test::TestContext;

namespace {

using Pixel = std::vector<int>;

void setPixel(ZT_Context& c, int x, int y, Pixel p) {
    uint8_t* q = c.getPixels() + (y * c.getStride() + x) * 4;
    for (int k = 0; k < 4; ++k) q[k] = static_cast<uint8_t>(p[k]);
}

Pixel getPixel(TestContext& c, int x, int y) {
    const uint8_t* q = c.pixel(x, y);
    return {q[0], q[1], q[2], q[3]};
}

// A one-pixel context, filtered.
Pixel filtered(Pixel p, const std::function<void(TestContext&)>& filter) {
    TestContext c(1, 1);
    setPixel(c, 0, 0, p);
    filter(c);
    return getPixel(c, 0, 0);
}

// A picture with hard edges, soft alpha and every hue: premultiplied.
void paintTestPicture(ZT_Context& c) {
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            const float dx = x - c.getWidth() * 0.4f, dy = y - c.getHeight() * 0.5f;
            const bool disc = dx * dx + dy * dy < c.getHeight() * c.getHeight() * 0.12f;
            const int a = disc ? 255 : std::max(0, 255 - (c.getWidth() - x) * 24);
            const int r = (x * 255) / c.getWidth(), g = (y * 255) / c.getHeight();
            const int b = disc ? 230 : 40;
            setPixel(c, x, y, {r * a / 255, g * a / 255, b * a / 255, a});
        }
}

// Applies a one-pole filter with coefficient k(i, n) to one line directly
// as a convolution with its impulse response, in double precision.
std::vector<double> convolveOnePole(const std::vector<double>& in,
                                    const std::function<double(int, int)>& k) {
    const int n = static_cast<int>(in.size());
    std::vector<double> out(in.size(), 0.0);
    for (int i = 0; i < n; ++i)
        for (int m = 0; m <= i; ++m) {
            double weight = k(m, n);
            for (int j = m + 1; j <= i; ++j) weight *= 1.0 - k(j, n);
            out[static_cast<size_t>(i)] += in[static_cast<size_t>(m)] * weight;
        }
    return out;
}

// An image as doubles, channel by channel.
struct Plane {
    int w, h;
    std::vector<double> v;  // (y * w + x) * 4 + c
    explicit Plane(TestContext& c) : w(c.getWidth()), h(c.getHeight()) {
        const uint8_t* p = c.getPixels();
        v.assign(p, p + static_cast<size_t>(w) * h * 4);
    }
    double& at(int x, int y, int c) { return v[(static_cast<size_t>(y) * w + x) * 4 + c]; }

    // One pass along rows (horizontal) or columns, forward or backward.
    void pass(bool rows, bool forward, const std::function<double(int, int)>& k) {
        const int lines = rows ? h : w, length = rows ? w : h;
        for (int l = 0; l < lines; ++l)
            for (int c = 0; c < 4; ++c) {
                std::vector<double> in(static_cast<size_t>(length));
                auto cell = [&](int i) -> double& {
                    const int p = forward ? i : length - 1 - i;
                    return rows ? at(p, l, c) : at(l, p, c);
                };
                for (int i = 0; i < length; ++i) in[static_cast<size_t>(i)] = cell(i);
                std::vector<double> out = convolveOnePole(in, k);
                for (int i = 0; i < length; ++i) cell(i) = out[static_cast<size_t>(i)];
            }
    }
};

// The largest difference between the filtered bytes and the reference.
int maxDifference(TestContext& c, const Plane& reference) {
    const uint8_t* p = c.getPixels();
    int worst = 0;
    for (size_t i = 0; i < reference.v.size(); ++i)
        worst = std::max(worst, std::abs(p[i] - static_cast<int>(reference.v[i])));
    return worst;
}

std::function<double(int, int)> constant(double amount) {
    return [amount](int, int) { return 1.0 - amount; };
}

// The reference Gaussian: a direct two-dimensional sum with the kernel
// computed here, pixels outside transparent.
Plane gaussianReference(TestContext& c, double radius) {
    Plane in(c), out(c);
    const double r = std::max(1.0, radius);
    const int n = static_cast<int>(r + 0.5);
    const double sigma = r / 3;
    std::vector<double> tap;
    double sum = 0;
    for (int i = -n; i <= n; ++i) {
        tap.push_back(std::exp(-i * i / (2 * sigma * sigma)));
        sum += tap.back();
    }
    for (double& t : tap) t /= sum;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                double s = 0;
                for (int j = -n; j <= n; ++j)
                    for (int i = -n; i <= n; ++i) {
                        const int sx = x + i, sy = y + j;
                        if (sx >= 0 && sy >= 0 && sx < in.w && sy < in.h)
                            s += tap[static_cast<size_t>(i + n)] * tap[static_cast<size_t>(j + n)] *
                                 in.at(sx, sy, ch);
                    }
                out.at(x, y, ch) = s;
            }
    return out;
}

}  // namespace

TEST(PixelFilter, OpacityMaskAndAlphaCopies) {
    const Pixel white = {255, 255, 255, 255};
    auto opacity = [&](float o) {
        return filtered(white, [o](TestContext& c) { c.applyOpacity(o); });
    };
    EXPECT_EQ(opacity(0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(opacity(0.5f), (Pixel{126, 126, 126, 126}));  // k = 127
    EXPECT_EQ(opacity(1), white);
    EXPECT_EQ(opacity(300), white);  // far above 1 still means "no change"
    EXPECT_EQ(opacity(NAN), (Pixel{0, 0, 0, 0}));

    TestContext image(4, 3), mask(2, 2);
    paintTestPicture(image);
    const std::vector<uint8_t> before = image.bytes();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) setPixel(mask, x, y, {0, 0, 0, 255});
    image.applyMask(&mask, false, 1.0f);  // opaque mask: (b * 255 + 255) >> 8 == b
    EXPECT_EQ(image.bytes(), before);
    image.applyMask(&mask, true, 1.0f);  // inverted: clears where the mask is
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.alpha(x, y) == 0, (x < 2 && y < 2) || before[(y * 4 + x) * 4 + 3] == 0)
                << x << "," << y;
    setPixel(mask, 0, 0, {0, 0, 0, 128});
    setPixel(image, 0, 0, {200, 100, 0, 255});
    image.applyMask(&mask, false, 0.5f);  // v = 127: (b * (a * v + 255) + 255) >> 16
    EXPECT_EQ(getPixel(image, 0, 0),
              (Pixel{(200 * (128 * 127 + 255) + 255) >> 16, (100 * (128 * 127 + 255) + 255) >> 16,
                     0, (255 * (128 * 127 + 255) + 255) >> 16}));

    TestContext grey(3, 1);
    paintTestPicture(grey);
    grey.copyAlphaAsGrey(&mask);  // only the two columns the mask has
    EXPECT_EQ(getPixel(grey, 0, 0), (Pixel{128, 128, 128, 128}));
    EXPECT_EQ(getPixel(grey, 1, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_NE(getPixel(grey, 2, 0)[0], 255);
}

TEST(PixelFilter, GreyAndRedToAlphaStayPremultiplied) {
    auto grey = [](Pixel p) { return filtered(p, [](TestContext& c) { c.toGreyscale(); }); };
    EXPECT_EQ(grey({30, 40, 0, 255}), (Pixel{50, 50, 50, 255}));
    // The length of white's colour vector is 441: it stays white, not the
    // low 8 bits of 441 (185).
    EXPECT_EQ(grey({255, 255, 255, 255}), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(grey({100, 100, 100, 128}), (Pixel{128, 128, 128, 128}));
    EXPECT_EQ(grey({0, 0, 0, 0}), (Pixel{0, 0, 0, 0}));
    auto redToAlpha = [](Pixel p) { return filtered(p, [](TestContext& c) { c.redToAlpha(); }); };
    EXPECT_EQ(redToAlpha({90, 90, 90, 200}), (Pixel{90, 90, 90, 90}));
    // Green and blue above the new alpha would no longer be premultiplied.
    EXPECT_EQ(redToAlpha({40, 120, 10, 200}), (Pixel{40, 40, 10, 40}));
    EXPECT_EQ(redToAlpha({0, 0, 0, 0}), (Pixel{0, 0, 0, 0}));
}

TEST(PixelFilter, SmearDirectionsAndNeutralBlur) {
    struct Case {
        float direction;
        bool horizontal, vertical;
    } cases[] = {{0, true, true}, {0.5f, false, true}, {1, true, false}, {0.7f, true, false}};
    for (const Case& c : cases) {
        TestContext dot(9, 9);
        setPixel(dot, 4, 4, {255, 255, 255, 255});
        dot.smear(0.5f, c.direction);
        EXPECT_EQ(dot.alpha(6, 4) > 0, c.horizontal) << c.direction;
        EXPECT_EQ(dot.alpha(4, 6) > 0, c.vertical) << c.direction;
    }
    TestContext image(12, 8);
    paintTestPicture(image);
    const std::vector<uint8_t> before = image.bytes();
    image.blurRecursive(0, 0, 0, 0);
    EXPECT_EQ(image.bytes(), before);
}

TEST(PixelFilter, SmearsMatchADirectConvolution) {
    struct Case {
        const char* what;
        std::function<void(TestContext&)> filter;
        std::function<void(Plane&)> reference;
        int passes;
    } cases[] = {
        {"smear both ways along rows and columns", [](TestContext& c) { c.smear(0.6f, 0); },
         [](Plane& p) {
             p.pass(true, true, constant(0.6));
             p.pass(true, false, constant(0.6));
             p.pass(false, true, constant(0.6));
             p.pass(false, false, constant(0.6));
         },
         4},
        {"recursive blur, three of four passes",
         [](TestContext& c) { c.blurRecursive(0.3f, 0, 0.8f, 0.5f); },
         [](Plane& p) {
             p.pass(true, true, constant(0.3));
             p.pass(false, true, constant(0.8));
             p.pass(false, false, constant(0.5));
         },
         3},
        {"gradient smear: the amount runs along each line",
         [](TestContext& c) { c.smearGradient(0.9f, 0, 0, 0.2f, 0.1f, 0, 0, 0.7f); },
         [](Plane& p) {
             auto ramp = [](double start, double end) {
                 return [start, end](int i, int n) {
                     return static_cast<double>(static_cast<float>(
                         (1.0f - static_cast<float>(start)) + static_cast<float>(i) *
                                                                  static_cast<float>(start - end) /
                                                                  static_cast<float>(n)));
                 };
             };
             p.pass(true, true, ramp(0.9, 0.1));
             p.pass(false, false, ramp(0.2, 0.7));
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestContext image(20, 14);
        paintTestPicture(image);
        Plane reference(image);
        c.reference(reference);
        c.filter(image);
        // Each pass truncates once: at most one level per pass below the
        // exact result.
        EXPECT_LE(maxDifference(image, reference), c.passes);
        EXPECT_TRUE(ZT_Test::isPremultiplied(image));
    }
    // The comparison can fail: the same smear against a reference of a
    // slightly different amount.
    TestContext image(20, 14);
    paintTestPicture(image);
    Plane wrong(image);
    wrong.pass(true, true, constant(0.5));
    image.blurRecursive(0.6f, 0, 0, 0);
    EXPECT_GT(maxDifference(image, wrong), 1);
}

TEST(PixelFilter, GaussianMatchesADirectConvolution) {
    for (float radius : {0.3f, 1.0f, 2.5f, 6.0f}) {
        SCOPED_TRACE(radius);
        TestContext image(23, 17);
        paintTestPicture(image);
        const Plane reference = gaussianReference(image, radius);
        image.gaussianBlur(radius);
        // One truncation between the passes and one at the end.
        EXPECT_LE(maxDifference(image, reference), 2);
        EXPECT_TRUE(ZT_Test::isPremultiplied(image));
    }
    // Radius 0.3 is radius 1: three taps.
    TestContext a(23, 17), b(23, 17);
    paintTestPicture(a);
    paintTestPicture(b);
    a.gaussianBlur(0.3f);
    b.gaussianBlur(1.0f);
    EXPECT_EQ(a.bytes(), b.bytes());
    // The border fades: pixels outside count as transparent black.
    TestContext flat(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) setPixel(flat, x, y, {255, 255, 255, 255});
    flat.gaussianBlur(3);
    EXPECT_LT(flat.alpha(0, 0), flat.alpha(0, 4));
    EXPECT_LT(flat.alpha(0, 4), flat.alpha(4, 4));
    // A wild radius is capped at the buffer's size, not turned into a
    // kernel of a billion taps.
    flat.gaussianBlur(1e9f);
    // The comparison can fail: radius 3 against the reference of radius 2.
    TestContext image(23, 17);
    paintTestPicture(image);
    const Plane wrong = gaussianReference(image, 2.0);
    image.gaussianBlur(3.0f);
    EXPECT_GT(maxDifference(image, wrong), 2);
}

TEST(PixelFilter, ToneFiltersKeepStraightColoursAtNeutral) {
    TestContext image(20, 14);
    paintTestPicture(image);
    const std::vector<uint8_t> before = image.bytes();
    for (auto filter :
         {std::function<void(TestContext&)>([](TestContext& c) { c.contrastBrightness(0, 0); }),
          std::function<void(TestContext&)>([](TestContext& c) { c.applyGamma(1); })}) {
        TestContext copy(20, 14);
        paintTestPicture(copy);
        filter(copy);
        const std::vector<uint8_t> after = copy.bytes();
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_LE(std::abs(after[i] - before[i]), 1) << i;
            if (i % 4 == 3) {
                ASSERT_EQ(after[i], before[i]);
            }
        }
    }
    // Contrast 1 doubles the distance from the middle; brightness shifts.
    auto contrast = [](Pixel p, float b, float k) {
        return filtered(p, [b, k](TestContext& c) { c.contrastBrightness(b, k); });
    };
    EXPECT_EQ(contrast({192, 64, 128, 255}, 0, 1), (Pixel{255, 0, 128, 255}));
    EXPECT_EQ(contrast({100, 100, 100, 255}, 0.2f, 0), (Pixel{151, 151, 151, 255}));
    EXPECT_EQ(contrast({0, 0, 0, 0}, 0.5f, 0.5f), (Pixel{0, 0, 0, 0}));
    // Gamma 2 lifts the straight value, alpha stays.
    EXPECT_EQ(filtered({64, 64, 64, 255}, [](TestContext& c) { c.applyGamma(2); }),
              (Pixel{127, 127, 127, 255}));
}

TEST(PixelFilter, RecursiveFilterKeepsBytesBetweenZeroAndAlpha) {
    // A bright run followed by a dark one drives the accumulator below 0;
    // the byte stays 0 instead of wrapping round to a bright speck.
    TestContext line(6, 1);
    for (int x = 0; x < 6; ++x)
        setPixel(line, x, 0, x < 3 ? Pixel{250, 250, 250, 255} : Pixel{0, 0, 0, 255});
    line.recursiveFilter(0.5f);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(line.alpha(x, 0), 255);
    EXPECT_TRUE(ZT_Test::isPremultiplied(line));
    EXPECT_LT(line.pixel(4, 0)[0], 64);
}

TEST(PixelFilter, NoiseIsRepeatableBySeedAndStaysPremultiplied) {
    auto noisy = [](const std::function<void(TestContext&)>& f) {
        TestContext c(16, 8);
        paintTestPicture(c);
        f(c);
        return c.bytes();
    };
    const auto a = noisy([](TestContext& c) { c.addNoise(0.8f, 12); });
    EXPECT_EQ(a, noisy([](TestContext& c) { c.addNoise(0.8f, 12); }));
    EXPECT_NE(a, noisy([](TestContext& c) { c.addNoise(0.8f, 13); }));
    EXPECT_NE(noisy([](TestContext& c) { c.addNoiseUnseeded(0.8f); }),
              noisy([](TestContext& c) { c.addNoiseUnseeded(0.8f); }));
    // Translucent pixels keep their colour at or below their alpha.
    TestContext glass(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) setPixel(glass, x, y, {100, 100, 100, 100});
    glass.addNoise(1.0f, 5);
    glass.addNoiseUnseeded(1.0f);
    EXPECT_TRUE(ZT_Test::isPremultiplied(glass));
    EXPECT_EQ(glass.alpha(3, 3), 100);
}

TEST(PixelFilter, ColouriseAndHsv) {
    auto colourise = [](Pixel p, float hue, float s) {
        return filtered(p, [hue, s](TestContext& c) { c.colourise(hue, s); });
    };
    const Pixel white = {255, 255, 255, 255};
    EXPECT_EQ(colourise(white, 0, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(colourise(white, 360, 1), colourise(white, 0, 1));
    // Straight 60 / 128 times alpha 128, truncated: 59.
    EXPECT_EQ(colourise({60, 60, 60, 128}, 120, 1), (Pixel{0, 59, 0, 128}));
    // Saturation above 1 drives channels below 0: they stay 0.
    EXPECT_EQ(colourise(white, 30, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(colourise({0, 0, 0, 0}, 30, 1), (Pixel{0, 0, 0, 0}));

    auto hsv = [](Pixel p, float h, float s, float v) {
        return filtered(p, [h, s, v](TestContext& c) { c.adjustHSV(h, s, v); });
    };
    EXPECT_EQ(hsv({255, 0, 0, 255}, 120, 0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(hsv({255, 0, 0, 255}, -120, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(hsv({150, 90, 30, 160}, 0, 0, -1), (Pixel{0, 0, 0, 160}));
    EXPECT_EQ(hsv({128, 0, 0, 128}, 240, 0, 0), (Pixel{0, 0, 128, 128}));
    EXPECT_EQ(hsv({100, 100, 100, 255}, 0, 0, 0), (Pixel{100, 100, 100, 255}));
}

TEST(PixelFilter, NothingHappensWithoutPixels) {
    TestContext none, some(4, 4);
    paintTestPicture(some);
    none.applyOpacity(0.5f);
    none.applyMask(&some, false, 1);
    some.applyMask(&none, false, 1);
    some.copyAlphaAsGrey(&none);
    none.toGreyscale();
    none.redToAlpha();
    none.smear(0.5f, 0);
    none.smearGradient(1, 1, 1, 1, 1, 1, 1, 1);
    none.blurRecursive(1, 1, 1, 1);
    none.contrastBrightness(1, 1);
    none.applyGamma(2);
    none.gaussianBlur(4);
    none.recursiveFilter(0.5f);
    none.addNoise(1, 1);
    none.addNoiseUnseeded(1);
    none.colourise(10, 1);
    none.adjustHSV(10, 1, 1);
    TestContext fresh(4, 4);
    paintTestPicture(fresh);
    EXPECT_EQ(some.bytes(), fresh.bytes());
}

TEST(PixelFilter, GoldenOfEveryFilter) {
    // Each tile is the same picture through one filter (rows of eight).
    const std::function<void(TestContext&)> filters[] = {
        [](TestContext&) {},
        [](TestContext& c) { c.applyOpacity(0.4f); },
        [](TestContext& c) { c.toGreyscale(); },
        [](TestContext& c) { c.redToAlpha(); },
        [](TestContext& c) { c.smear(0.7f, 0.5f); },
        [](TestContext& c) { c.smearGradient(0.9f, 0.2f, 0, 0, 0, 0.8f, 0, 0); },
        [](TestContext& c) { c.blurRecursive(0.5f, 0.5f, 0.5f, 0.5f); },
        [](TestContext& c) { c.contrastBrightness(-0.1f, 0.8f); },
        [](TestContext& c) { c.applyGamma(0.6f); },
        [](TestContext& c) { c.gaussianBlur(2.5f); },
        [](TestContext& c) { c.recursiveFilter(0.4f); },
        [](TestContext& c) { c.addNoise(0.9f, 3); },
        [](TestContext& c) { c.colourise(200, 0.7f); },
        [](TestContext& c) { c.adjustHSV(90, -0.3f, 0.2f); },
        [](TestContext& c) { c.adjustHSV(-45, 0.5f, -0.2f); },
        [](TestContext& c) { c.smear(0.4f, 0); },
    };
    const int tileW = 24, tileH = 16;
    TestContext sheet(tileW * 8, tileH * 2);
    int i = 0;
    for (const auto& filter : filters) {
        TestContext tile(tileW, tileH);
        paintTestPicture(tile);
        filter(tile);
        EXPECT_TRUE(ZT_Test::isPremultiplied(tile)) << i;
        for (int y = 0; y < tileH; ++y)
            std::copy(
                tile.pixel(0, y), tile.pixel(0, y) + tileW * 4,
                sheet.getPixels() + ((static_cast<size_t>(i / 8) * tileH + y) * sheet.getStride() +
                                     static_cast<size_t>(i % 8) * tileW) *
                                        4);
        ++i;
    }
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/pixel_filters.pam", ZT_Test::toPam(sheet)));
}
