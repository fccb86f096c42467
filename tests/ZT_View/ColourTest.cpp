/*
 * Checks ZT_Colour as a single colour, as a gradient and as a line of script. A gradient is a
 * colour that is its own element 0, with further stops appended by add(), so sampling, copying,
 * alpha changes and transparency tests have to reach the whole list. Channels are floats that
 * become bytes or script values by truncation, and many expected numbers depend on that. Tests
 * that need names or parents create a ZT_Headless_ViewMan before the colours that are given its
 * address, so it is destroyed after the local ones.
 */
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Plain float channels, not premultiplied and not limited to 0..1; one case below goes outside
// that range on purpose.
struct RGBA {
    float r, g, b, a;
};

// Makes a gradient stop on the heap. The tests pass it straight to add() and do not delete it
// themselves.
ZT_Colour* element(float location, float r, float g, float b, float a = 1.0f) {
    ZT_Colour* e = new ZT_Colour();
    e->setRGBA(r, g, b, a);
    e->setLocation(location);
    e->setElement(true);
    return e;
}

// outputProperties writes only to a FILE, so the text takes a detour through a temporary file. The
// rewind is required between writing and reading the same stream. Text beyond 256 bytes would be
// cut off.
std::string scriptLine(const ZT_Colour& c) {
    FILE* f = std::tmpfile();
    c.outputProperties(f);
    std::string text(256, '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

}  // namespace

// Position 0.5 is (0.5 - 0.25) / (0.75 - 0.25) = half way from red to blue, hence 0.5 of each. Two
// stops were added but the count is 3, because the gradient itself counts as element 0.
TEST(Colour, GradientInterpolatesBetweenStopsAndHoldsOutsideThem) {
    ZT_Colour g;  // element 0 at location 0: black
    g.add(element(0.25f, 1, 0, 0));
    g.add(element(0.75f, 0, 0, 1));
    ZT_Colour s;
    s.setFromGradient(&g, 0.5f);
    EXPECT_FLOAT_EQ(s.getRed(), 0.5f);
    EXPECT_FLOAT_EQ(s.getBlue(), 0.5f);
    s.setFromGradient(&g, 0.9f);  // past the last stop: exactly that stop
    EXPECT_EQ(s.getRed(), 0.0f);
    EXPECT_EQ(s.getBlue(), 1.0f);
    s.setFromGradient(&g, -3.0f);  // below 0: the gradient's own colour
    EXPECT_EQ(s.getRed(), 0.0f);
    EXPECT_EQ(s.getBlue(), 0.0f);
    EXPECT_EQ(g.getNumElements(), 3);
    EXPECT_EQ(g.getElement(0), &g);
    EXPECT_EQ(g.getElement(3), nullptr);
}

// Earlier and later mean the order of the add() calls. At 0.25 the mix is half black and half
// blue; blending towards red would put the 0.5 in the red channel. At 0.75 red stays 1 on the way
// to white, whereas starting from blue would give 0.5.
TEST(Colour, EqualLocationsUseTheEarlierStopBelowAndTheLaterAbove) {
    ZT_Colour g;                    // black at 0
    g.add(element(0.5f, 1, 0, 0));  // red
    g.add(element(0.5f, 0, 0, 1));  // blue, same place
    g.add(element(1.0f, 1, 1, 1));
    ZT_Colour s;
    s.setFromGradient(&g, 0.25f);  // black .. blue (the later of the two)
    EXPECT_FLOAT_EQ(s.getRed(), 0.0f);
    EXPECT_FLOAT_EQ(s.getBlue(), 0.5f);
    s.setFromGradient(&g, 0.75f);  // red (the earlier) .. white
    EXPECT_FLOAT_EQ(s.getRed(), 1.0f);
    EXPECT_FLOAT_EQ(s.getGreen(), 0.5f);
}

// In the second case the red byte is 0.9 * 254 = 228.6 in one method and 0.9 * 254.745 = 229.27 in
// the other, truncated to 228 and 229. Alpha itself is 254 in both.
TEST(Colour, PremultipliedAndGradientPixelsDifferOnlyInHowAlphaIsRounded) {
    struct Case {
        RGBA colour;
        uint8_t premultiplied[4], gradient[4];
    } cases[] = {
        {{1, 1, 1, 0.5f}, {127, 127, 127, 127}, {127, 127, 127, 127}},
        // 0.999 * 255 = 254.745: the first multiplies by 254, the second by 254.745.
        {{0.9f, 0, 0, 0.999f}, {228, 0, 0, 254}, {229, 0, 0, 254}},
        // Out-of-range channels are clamped where they become bytes.
        {{2.0f, -1.0f, 0.5f, 1.5f}, {255, 0, 127, 255}, {255, 0, 127, 255}},
    };
    for (const Case& c : cases) {
        ZT_Colour colour;
        colour.setRGBA(c.colour.r, c.colour.g, c.colour.b, c.colour.a);
        uint8_t p[4], q[4];
        colour.getPremultipliedPixel(p);
        // The colour has no further stops, so the location does not matter and the result is the
        // colour itself.
        colour.getGradientPixel(0.3f, q);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p[i], c.premultiplied[i]) << i;
            EXPECT_EQ(q[i], c.gradient[i]) << i;
        }
    }
}

// The value is written in hexadecimal without leading zeros: black at alpha 0.5 is 127.5,
// truncated to 0x7f, and appears as '7f' instead of eight digits. A reader must therefore take it
// as a number, not as digit pairs from the left.
TEST(Colour, ScriptLinesAddTheTruncatedChannels) {
    ZT_Headless_ViewMan viewMan(nullptr);
    ZT_Colour red(&viewMan, "Red", 0xff0000ffu);
    EXPECT_EQ(scriptLine(red), "\n\nCOLOUR name='Red' rgba='ff0000ff'");
    ZT_Colour shade(&viewMan, "Shade");
    shade.setRGBA(0, 0, 0, 0.5f);
    EXPECT_EQ(shade.getScriptValue(), 0x7fu);
    shade.setLocation(0.5f);
    EXPECT_EQ(scriptLine(shade), "\n\nCOLOUR name='Shade' rgba='7f' location='0.500000'");

    ZT_Colour* gradient = new ZT_Colour(&viewMan, "Sky", 0x000000ffu);
    ZT_Colour* stop = new ZT_Colour(&viewMan, "Sky 1", 0x0000ffffu);
    stop->setElement(true);
    stop->setLocation(1.0f);
    // This link is where the COL_ELEMENT line gets its parent name; the stop itself is never told
    // "Sky".
    gradient->add(stop);
    viewMan.addColour(gradient);
    EXPECT_EQ(scriptLine(*stop),
              "\n\nCOL_ELEMENT name='Sky 1' parent='Sky' rgba='ffff' location='1.000000'");
    red.outputProperties(nullptr);  // no file: nothing, no crash
}

TEST(Colour, HsvShiftsWrapHueOnceAndClampTheRest) {
    ZT_Colour c;
    c.setRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    c.updateHSV();
    EXPECT_FLOAT_EQ(c.getHue(), 30.0f);
    EXPECT_FLOAT_EQ(c.getSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(c.getValue(), 1.0f);
    c.shiftHSV(370.0f - 20.0f, 0.0f, 0.0f);  // 30 + 350 = 380 -> 20
    EXPECT_FLOAT_EQ(c.getHue(), 20.0f);
    // Limits apply on every call, not only when reading: value 1 - 5 is stored as 0, so the next
    // shift by 0.5 gives 0.5. Kept unclamped it would be -3.5 by then.
    c.shiftHSV(-20.0f, 5.0f, -5.0f);  // 0, saturation 1, value 0
    c.shiftHSV(-10.0f, 0.0f, 0.5f);   // 0 - 10 -> 350
    EXPECT_FLOAT_EQ(c.getHue(), 350.0f);
    EXPECT_FLOAT_EQ(c.getSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(c.getValue(), 0.5f);

    // Round trips through the cache.
    const RGBA colours[] = {{0.2f, 0.4f, 0.6f, 1}, {0.9f, 0.1f, 0.3f, 1}, {0.5f, 0.5f, 0.5f, 1}};
    // The grey has saturation 0 and no meaningful hue, so it must come back from its value alone.
    for (const RGBA& k : colours) {
        ZT_Colour x;
        x.setRGBA(k.r, k.g, k.b, k.a);
        x.updateHSV();
        x.updateRGB();
        EXPECT_NEAR(x.getRed(), k.r, 1e-6f);
        EXPECT_NEAR(x.getGreen(), k.g, 1e-6f);
        EXPECT_NEAR(x.getBlue(), k.b, 1e-6f);
    }
}

// Brightness here is the length of the RGB vector: grey 0.5 has sqrt(3 * 0.25) = sqrt(0.75), and
// the full red tint puts all of that into red. A tint with alpha 0 changes nothing, so the second
// tint still starts from grey. The colour's own alpha is left alone.
TEST(Colour, TintKeepsBrightnessAndMixesByTheTintsAlpha) {
    ZT_Colour grey, red, clear;
    grey.setRGBA(0.5f, 0.5f, 0.5f, 0.7f);
    red.setRGBA(1, 0, 0, 1);
    clear.setRGBA(1, 0, 0, 0);
    ZT_Colour c;
    c.copyRGBA(&grey);
    c.applyTint(&clear);
    EXPECT_FLOAT_EQ(c.getRed(), 0.5f);
    EXPECT_FLOAT_EQ(c.getGreen(), 0.5f);
    c.applyTint(&red);
    EXPECT_NEAR(c.getRed(), std::sqrt(0.75f), 1e-6f);
    EXPECT_EQ(c.getGreen(), 0.0f);
    EXPECT_FLOAT_EQ(c.getAlpha(), 0.7f);
}

// The copy is deep: its elements are new objects whose parent is the copy, not the original.
TEST(Colour, CopiesNameThemselvesAndTheirElements) {
    ZT_Headless_ViewMan viewMan(nullptr);
    ZT_Colour sky(&viewMan, "Sky", 0x336699ffu);
    sky.add(new ZT_Colour(&viewMan, "Dawn", 0xff8800ffu));
    sky.add(new ZT_Colour(&viewMan, "Noon", 0x0000ffffu));
    ZT_Colour copy(&sky, &viewMan);
    EXPECT_STREQ(copy.getName(), "Copy of Sky");
    EXPECT_EQ(copy.getNumElements(), 3);
    EXPECT_STREQ(copy.getElement(1)->getName(), "Copy of Dawn");
    EXPECT_STREQ(copy.getElement(2)->getName(), "Copy of Noon");
    EXPECT_EQ(copy.getElement(2)->getParent(), &copy);
    EXPECT_EQ(copy.getScriptValue(), 0x336699ffu);

    // The prefix takes 8 characters, so with names limited to 31 only the first 23 of the original
    // remain, up to the letter w.
    ZT_Colour longName(&viewMan, "abcdefghijklmnopqrstuvwxyz01234");  // 31 characters
    ZT_Colour longCopy(&longName, &viewMan);
    EXPECT_STREQ(longCopy.getName(), "Copy of abcdefghijklmnopqrstuvw");
    EXPECT_NE(copy.getFlags() & ZT_Colour::kFlagColour, 0u);
}

// The number counter is shared by all view managers, which is why a colour made in one can predict
// names in another. Constructing any other colour between the probe and the unnamed colour would
// shift the count and break the prediction.
TEST(Colour, AutomaticNameSkipsATakenCounterValue) {
    ZT_Headless_ViewMan probe(nullptr);
    ZT_Colour first(&probe, nullptr);
    int n = std::stoi(std::string(first.getName()).substr(7));  // "Colour N": counter now N + 1
    ZT_Headless_ViewMan viewMan(nullptr);
    // Named constructions take a number too: after this one the counter is
    // N + 2, the name this colour holds.
    std::string taken = "Colour " + std::to_string(n + 2);
    viewMan.addColour(new ZT_Colour(&viewMan, taken.c_str()));
    // Would be called "Colour N + 2", but this view manager already holds that name, so the search
    // falls back to the lowest free number, 1.
    ZT_Colour fresh(&viewMan, nullptr);
    EXPECT_STREQ(fresh.getName(), "Colour 1");
    ZT_Colour gradient(&viewMan, "GRADIENT");
    EXPECT_EQ(std::string(gradient.getName()).rfind("Gradient ", 0), 0u);
    ZT_Colour literal(&viewMan, "GRADIENT", 0xffu);  // the rule is only for the two-argument form
    EXPECT_STREQ(literal.getName(), "GRADIENT");
    EXPECT_EQ(viewMan.getColour(taken.c_str())->getObjectNumber(), 0);
}

// Each alpha is scaled, not replaced: 0.5 becomes 0.25 and 0.8 becomes 0.4. The different starting
// values tell the two apart.
TEST(Colour, MultiplyAlphaReachesEveryElement) {
    ZT_Colour g;
    g.add(element(0.3f, 1, 0, 0, 1.0f));
    g.add(element(0.6f, 0, 1, 0, 0.5f));
    g.add(element(0.9f, 0, 0, 1, 0.8f));
    g.multiplyAlpha(0.5f);
    EXPECT_FLOAT_EQ(g.getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(g.getElement(1)->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(g.getElement(2)->getAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(g.getElement(3)->getAlpha(), 0.4f);
}

// A pane skips repainting beneath an opaque background; a gradient whose
// later stop is transparent must not pass for opaque.
TEST(Colour, GradientIsTransparentWhenAnyElementIs) {
    ZT_Colour g;
    g.add(element(0.5f, 1, 0, 0, 1.0f));
    EXPECT_FALSE(g.hasTransparency(false));
    g.add(element(1.0f, 0, 0, 1, 0.0f));
    EXPECT_TRUE(g.hasTransparency(false));

    // The argument decides whether siblings count as well as elements. Both colours must be on the
    // heap, because deleting the first also deletes its sibling.
    ZT_Colour* opaque = new ZT_Colour();
    ZT_Colour* seeThrough = new ZT_Colour();
    seeThrough->setRGBA(0, 0, 0, 0.5f);
    opaque->addSibling(seeThrough);
    EXPECT_FALSE(opaque->hasTransparency(false));
    EXPECT_TRUE(opaque->hasTransparency(true));
    delete opaque;  // and its sibling
}

// Alpha 0 must be caught before the division, and the colour it hides is dropped. For the
// half-transparent pixel red is 64 / 128 = 0.5 in floats; going through the byte table would give
// 127 / 255, about 0.498, and fail.
TEST(Colour, UnpremultiplyOfAlphaZeroGivesZero) {
    ZT_Colour c;
    c.setRGBA(0.5f, 0.25f, 1.0f, 0.0f);
    c.unpremultiply();
    EXPECT_EQ(c.getRed(), 0.0f);
    EXPECT_EQ(c.getGreen(), 0.0f);
    EXPECT_EQ(c.getBlue(), 0.0f);
    const uint8_t transparent[4] = {0, 0, 0, 0};
    c.setFromPixel(transparent);
    EXPECT_EQ(c.getRed(), 0.0f);
    const uint8_t half[4] = {64, 32, 0, 128};
    c.setFromPixel(half);
    EXPECT_FLOAT_EQ(c.getRed(), 0.5f);
    EXPECT_FLOAT_EQ(c.getAlpha(), 128.0f / 255.0f);
}

// The packed form holds red in the highest byte and alpha in the lowest. Separate channels are
// masked, not clamped: 0x1ff becomes 255, but 0x100 becomes 0.
TEST(Colour, ChannelConversions) {
    ZT_Colour c;
    c.setRGBA32(0xff804040u);
    EXPECT_FLOAT_EQ(c.getRed(), 1.0f);
    EXPECT_FLOAT_EQ(c.getGreen(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.getAlpha(), 64.0f / 255.0f);
    c.setRGBA8(0x1ff, 0, 0x100, 255);  // low 8 bits of each
    EXPECT_FLOAT_EQ(c.getRed(), 1.0f);
    EXPECT_FLOAT_EQ(c.getBlue(), 0.0f);
}
