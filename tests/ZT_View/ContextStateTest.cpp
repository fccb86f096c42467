/*
 * Checks the state a paint context carries between drawing calls: its size and buffer, clip, saved
 * clips, paint colour, blend mode, tint and lists of paint clients. Nothing is drawn; the tests go
 * through the setters and read the result back, with exact floats where the arithmetic allows it.
 * Each test builds its own context, so no state passes from one to the next. Within a test the
 * order matters, since a clip narrows the clip before it and a resize starts from the buffer
 * already held.
 */
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_PaintClients.h"
#include "tests/ZT_View/RenderTestSupport.h"

using ZT_Test::TestContext;

namespace {

// The four checks don't stop at a failure, so a wrong rectangle reports each wrong field at once.
void expectRect(const ZT_Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

// A light that answers each query with nothing. Its one piece of state is the last index given to
// prepareForPaint, where 0 means that the context never took it into its list.
struct CountingLight : ZT_ViewLight {
    int prepared = 0;
    bool softLight(ZT_Vec3, ZT_Context*, const ZT_ViewPrimitive*, ZT_Vec3*, double*) override {
        return false;
    }
    bool hardLight(ZT_Vec3, ZT_Context*, const ZT_ViewPrimitive*, ZT_Vec3*, double*) override {
        return false;
    }
    bool areaLight(ZT_Vec3, ZT_Context*, const ZT_ViewPrimitive*, ZT_Vec3*, double*) override {
        return false;
    }
    int selectOccluders(ZT_Context*, const ZT_ViewPrimitive*, ZT_Vec3, ZT_Vec3,
                        const ZT_ViewPrimitive**) override {
        return 0;
    }
    void softLightBlock(const ZT_Vec3*, int, ZT_Context*, const ZT_ViewPrimitive*,
                        const ZT_ViewPrimitive* const*, int, bool*, ZT_Vec3*, double*) override {}
    ZT_Vec3 getPosition() const override { return {}; }
    double getBrightness() const override { return 1; }
    double getSoftnessFactor() const override { return 1; }
    double getSpecularity() const override { return 1; }
    const ZT_Colour* getLightColour() const override { return nullptr; }
    void prepareForPaint(int index) override { prepared = index; }
};
struct CountingPrimitive : ZT_ViewPrimitive {
    int registered = 0;
    bool intersect(ZT_Vec3, ZT_Vec3, ZT_Vec3*, ZT_Vec3*, double*) const override { return false; }
    bool shadowBall(double, ZT_Vec3*, double*) const override { return false; }
    void prepareForPaint(int index) override { registered = index; }
};

}  // namespace

TEST(ContextState, StartsEmpty) {
    TestContext c;
    EXPECT_EQ(c.getScaleFactor(), 1.0f);
    EXPECT_EQ(c.getBlendMode(), 1);
    EXPECT_EQ(c.getFontSize(), 9.0f);
    expectRect(c.getClipRect(), 0, 0, 0, 0);
    EXPECT_EQ(c.getPixels(), nullptr);
    EXPECT_STREQ(c.getName(), "Context");
    c.setScaleFactor(1.5f);
    EXPECT_EQ(c.getFontSize(), 13.0f);  // floor(1.5 * 9)
}

TEST(ContextState, ShrinkingKeepsTheBufferAndItsBytes) {
    TestContext c(100, 50);
    uint8_t* buffer = c.getPixels();
    ASSERT_NE(buffer, nullptr);
    // The marker 77 survives the next call only if shrinking neither replaces nor clears the
    // buffer.
    buffer[0] = 77;
    c.setSize(40, 40);
    EXPECT_EQ(c.getPixels(), buffer);
    EXPECT_EQ(buffer[0], 77);
    EXPECT_EQ(c.getWidth(), 40);
    EXPECT_EQ(c.getPixelWidth(), 40);
    // The stride follows the new width of 40, although the buffer was made for rows of 100.
    EXPECT_EQ(c.getStride(), 40);
    EXPECT_EQ(c.getPixelStride(), 40);
    EXPECT_EQ(c.getHeight(), 40);
    EXPECT_EQ(c.getPixelHeight(), 40);
    expectRect(c.getClipRect(), 0, 0, 40, 40);
    c.setSize(100, 60);  // grows past the old size: a fresh, zeroed buffer
    EXPECT_EQ(c.pixel(0, 0)[0], 0);
    c.clear();
    c.setSize(-5, 10);  // nonsense sizes count as 0 and describe no pixels
    EXPECT_EQ(c.getWidth(), 0);
    // With a width of 0 and a height of 10 there is nothing to clear, and the call must cope with
    // that.
    c.clear();
}

TEST(ContextState, ClipIntersectsAndTouchingCountsAsOverlap) {
    TestContext c(100, 100);
    ZT_Rect touching = {100, 10, 20, 20};  // meets the clip's right edge only
    c.setClipRect(&touching);
    // In x the overlap runs from 100 to min(100, 120), so the width is 0; in y it runs from 10 to
    // 30, so the height stays 20.
    expectRect(c.getClipRect(), 100, 10, 0, 20);
    // Setting the size resets the clip to the full area; otherwise the next rectangle would be cut
    // by the zero-width clip.
    c.setSize(100, 100);
    ZT_Rect inside = {10, 20, 30, 40};
    c.setClipRect(&inside);
    ZT_Rect outside = {200, 200, 5, 5};
    c.setClipRect(&outside);
    // Without any overlap the clip keeps its old corner (10, 20) and loses its width and height;
    // it doesn't move to (200, 200).
    expectRect(c.getClipRect(), 10, 20, 0, 0);
}

TEST(ContextState, SaveAndRestoreNestDeeperThanTheFixedStack) {
    TestContext c(100, 100);
    c.restoreState();  // without a save: the empty clip
    expectRect(c.getClipRect(), 0, 0, 0, 0);
    ZT_Rect start = {0, 0, 100, 100};
    // Replaces the clip outright, because intersecting with the empty clip would leave it empty.
    c.setClipRectDirect(&start);
    // Twelve nested saves, each narrowing the clip by one; then every
    // restore must give back the clip of its own level.
    for (int i = 0; i < 12; ++i) {
        // The save comes before the narrowing, so level i stores a clip starting at x = i. The
        // last round stores 11 and narrows to 12, and the first restore gives 11 back.
        c.saveState();
        ZT_Rect r = {static_cast<float>(i + 1), 0, 100, 100};
        c.setClipRect(&r);
    }
    for (int i = 11; i >= 0; --i) {
        c.restoreState();
        EXPECT_FLOAT_EQ(c.getClipRect().x, static_cast<float>(i)) << i;
    }
}

TEST(ContextState, PaintFollowsColoursGradientsAndRawValues) {
    TestContext c;
    // Red is in the highest byte and alpha in the lowest: ff, 80, 00 and 40 give 255, 128, 0 and
    // 64 out of 255.
    c.setColourRGBA32(0xff800040u);
    ZT_Colour* paint = c.getPaint();
    EXPECT_FLOAT_EQ(paint->getRed(), 1.0f);
    EXPECT_FLOAT_EQ(paint->getGreen(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(paint->getBlue(), 0.0f);
    EXPECT_FLOAT_EQ(paint->getAlpha(), 64.0f / 255.0f);

    ZT_Colour gradient;
    ZT_Colour* stop = new ZT_Colour();
    stop->setRGBA(1, 1, 1, 1);
    stop->setLocation(1.0f);
    stop->setElement(true);
    gradient.add(stop);
    c.setColour(&gradient);
    EXPECT_EQ(c.getPaint(), &gradient);  // the fills see the gradient itself
    // Halfway to the white stop at 1.0 the red is 0.5. The result is a colour of the context's
    // own, so the paint no longer points at the gradient.
    c.setColourFromGradient(&gradient, 0.5f);
    EXPECT_NE(c.getPaint(), &gradient);
    EXPECT_FLOAT_EQ(c.getPaint()->getRed(), 0.5f);
    c.setColour(nullptr);
    EXPECT_EQ(c.getPaint()->getRed(), 0.0f);
    EXPECT_EQ(c.getPaint()->getAlpha(), 1.0f);

    // Mode 0 is not stored: it reads back as 1, the mode a new context starts with.
    c.setBlendMode(0);
    EXPECT_EQ(c.getBlendMode(), 1);
    c.setBlendMode(kBlendMultiply);
    EXPECT_EQ(c.getBlendMode(), kBlendMultiply);
}

TEST(ContextState, TintedColourUsesTheGlobalTint) {
    TestContext c;
    ZT_Colour grey, red;
    grey.setRGBA(0.5f, 0.5f, 0.5f, 1);
    red.setRGBA(1, 0, 0, 1);
    EXPECT_FLOAT_EQ(c.getTintedColour(&grey)->getRed(), 0.5f);  // no tint
    c.setTintColour(&red);
    ZT_Colour* tinted = c.getTintedColour(&grey);
    // The expected value is the square root of 0.75, so tinting is not a plain product, which
    // would give 0.5. A tint channel of 0 still gives exactly 0.
    EXPECT_NEAR(tinted->getRed(), 0.8660254f, 1e-6f);
    EXPECT_EQ(tinted->getGreen(), 0.0f);
    EXPECT_FLOAT_EQ(grey.getRed(), 0.5f);  // the source is untouched
}

TEST(ContextState, PaintClientListsStopAtTheirLimits) {
    TestContext c;
    // One light more than the list holds; the last one must be turned away without being prepared.
    std::vector<CountingLight> lights(ZT_Context::kMaxLights + 1);
    for (auto& l : lights) c.addPaintClient(&l);
    EXPECT_EQ(c.getNumPaintClients(), ZT_Context::kMaxLights);
    EXPECT_EQ(lights.back().prepared, 0);
    EXPECT_EQ(lights.front().prepared, 1);  // 1-based index in the list
    EXPECT_EQ(lights[1].prepared, 2);
    // Lookup counts from 0, unlike the prepared index, so kMaxLights is already one past the end
    // and gives null.
    EXPECT_EQ(c.getPaintClient(ZT_Context::kMaxLights), nullptr);
    EXPECT_EQ(c.getPaintClient(0), &lights[0]);
    c.clearPaintClients();
    EXPECT_EQ(c.getNumPaintClients(), 0);

    std::vector<CountingPrimitive> primitives(ZT_Context::kMaxPrimitives + 1);
    for (auto& p : primitives) c.addPaintClient2(&p);
    EXPECT_EQ(c.getNumPaintClients2(), ZT_Context::kMaxPrimitives);
    EXPECT_EQ(primitives.back().registered, 0);
    EXPECT_EQ(c.getPaintClient2(-1), nullptr);
}
