// The graphic filters' common gate, the standard filter and the bump filter.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_View_BumpFilter.h"
#include "ZT_View/Graphics/ZT_View_StandardFilter.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ZT_Test::TestContext;

namespace {

// A pane's surface with a picture on it: a grey disc with a soft rim on a
// coloured band.
struct Pane {
    ZT_Rect bounds;
    TestContext surface;
    Pane(int w, int h) : bounds{0, 0, static_cast<float>(w), static_cast<float>(h)}, surface(w, h) {
        draw(surface);
    }
    static void draw(ZT_Context& c) {
        c.clear();
        c.setColourRGBA(0.9f, 0.5f, 0.1f, 1.0f);
        ZT_Rect band = {0, c.getHeight() * 0.6f, static_cast<float>(c.getWidth()), 4};
        c.fillRect(&band);
        c.setColourRGBA(0.5f, 0.5f, 0.5f, 1.0f);
        vec2 centre = {c.getWidth() * 0.5f, c.getHeight() * 0.45f};
        c.fillCircle(&centre, c.getHeight() * 0.3f);
    }
    ZT_FilterSite site() { return {true, false, &bounds, &surface}; }
    std::vector<uint8_t> fresh() {
        TestContext c(surface.getWidth(), surface.getHeight());
        draw(c);
        return c.bytes();
    }
};

std::vector<std::string> propertyNames(iView_PropertyInterface& p) {
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    std::vector<std::string> names;
    for (int i = 0, n = p.getPropertyList(list); i < n; ++i) names.push_back(list[i].name);
    return names;
}

}  // namespace

TEST(GraphicFilter, GateSkipsEditModeHiddenFiltersMissedRectanglesAndMissingTargets) {
    ZT_Rect bounds = {4, 4, 16, 8};
    ZT_View_StandardFilter filter(nullptr, bounds);
    filter.alpha = 0.5f;  // any change shows
    Pane pane(24, 16);
    const std::vector<uint8_t> before = pane.fresh();
    ZT_Rect all = {0, 0, 24, 16};
    struct Case {
        const char* what;
        ZT_FilterSite site;
        ZT_Rect dirty;
        bool changes;
    } cases[] = {
        {"edit mode", {true, true, &pane.bounds, &pane.surface}, all, false},
        {"hidden", {false, false, &pane.bounds, &pane.surface}, all, false},
        {"dirty rectangle elsewhere",
         {true, false, &pane.bounds, &pane.surface},
         {30, 0, 4, 4},
         false},
        {"no parent: no target", {true, false, nullptr, nullptr}, all, false},
        {"touching edge counts", {true, false, &pane.bounds, &pane.surface}, {24, 16, 3, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane::draw(pane.surface);
        filter.paintFilter(nullptr, c.dirty, c.site);
        EXPECT_EQ(pane.surface.bytes() != before, c.changes);
    }
    // The context passed in is the target when it is exactly the parent's
    // size; otherwise the parent's offscreen context is.
    TestContext window(24, 16), other(30, 16);
    Pane::draw(window);
    Pane::draw(other);
    Pane::draw(pane.surface);
    filter.paintFilter(&window, all, pane.site());
    EXPECT_NE(window.bytes(), before);
    EXPECT_EQ(pane.surface.bytes(), before);
    filter.paintFilter(&other, all, pane.site());
    EXPECT_NE(pane.surface.bytes(), before);
    // An offscreen context without pixels: logged, nothing else.
    TestContext empty;
    filter.paintFilter(nullptr, all, {true, false, &pane.bounds, &empty});
}

TEST(GraphicFilter, StandardFilterRunsItsStepsInOrderAndIsNeutralAtFirst) {
    ZT_Headless_ViewMan viewMan(nullptr);
    viewMan.nextObjectNumber();
    ZT_Rect bounds = {3, 2, 10, 10};
    ZT_View_StandardFilter filter(&viewMan, bounds);
    EXPECT_STREQ(filter.getName(), "StandardFilter 1");
    EXPECT_EQ(filter.getOverlayColour(), nullptr);  // no "defaultOverlay" here
    EXPECT_EQ(
        propertyNames(filter),
        (std::vector<std::string>{"alpha", "brightness", "contrast", "gamma", "noise", "gauss",
                                  "hue", "saturation", "value", "Colour BlendMode"}));
    Pane pane(24, 16);
    const std::vector<uint8_t> before = pane.fresh();
    filter.paintFilter(nullptr, pane.bounds, pane.site());
    EXPECT_EQ(pane.surface.bytes(), before);

    // Every step, against the same filters run by hand in the same order.
    filter.brightness = 0.1f;
    filter.contrast = 0.3f;
    filter.gamma = 1.4f;
    filter.gauss = 2.0f;
    filter.noise = 0.5f;
    filter.hue = 0.25f;
    filter.saturation = -0.2f;
    filter.value = 0.1f;
    filter.alpha = 0.8f;
    filter.blendMode = 2;  // multiply
    ZT_Colour overlay;
    overlay.setRGBA(0.2f, 0.6f, 1.0f, 0.5f);
    filter.setOverlayColour(&overlay);
    filter.paintFilter(nullptr, pane.bounds, pane.site());
    TestContext expected(24, 16);
    Pane::draw(expected);
    expected.contrastBrightness(0.1f, 0.3f);
    expected.applyGamma(1.4f);
    expected.gaussianBlur(2.0f);
    expected.addNoise(0.5f, 3 + 1000 * 2);  // seeded by the filter's position
    expected.adjustHSV(90, -0.2f, 0.1f);
    expected.setBlendMode(2);
    std::vector<vec2> box = ZT_Test::rectPath(0, 0, 24, 16);
    expected.fillPathWithColour(box.data(), 4, &overlay);
    expected.setBlendMode(1);
    expected.applyOpacity(0.8f);
    EXPECT_EQ(pane.surface.bytes(), expected.bytes());
    EXPECT_EQ(pane.surface.getBlendMode(), 1);  // restored
}

TEST(GraphicFilter, StandardFilterHueTurnKeepsSaturationAndValue) {
    // Saturation and value are changes that are neutral at 0: a hue turn
    // alone turns the hue and nothing else.
    ZT_View_StandardFilter filter(nullptr, {0, 0, 1, 1});
    filter.hue = 1.0f / 3.0f;
    ZT_Rect bounds = {0, 0, 1, 1};
    TestContext pixel(1, 1);
    uint8_t* p = pixel.getPixels();
    p[0] = 200, p[1] = 100, p[2] = 100, p[3] = 255;
    filter.paintFilter(nullptr, bounds, {true, false, &bounds, &pixel});
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{100, 200, 100, 255}));
}

TEST(GraphicFilter, BumpFilterLightsTheAlphaReliefFromTheTopLeft) {
    ZT_View_BumpFilter bump(nullptr, {0, 0, 8, 8});
    EXPECT_EQ(propertyNames(bump), (std::vector<std::string>{"highLight", "shade"}));
    // A flat area is neither lit nor shaded, but still passes through
    // (c * 255 + 127) >> 8.
    TestContext flat(6, 6);
    std::memset(flat.getPixels(), 255, 6 * 6 * 4);
    bump.bumpPixels(&flat);
    EXPECT_EQ(std::vector<uint8_t>(flat.pixel(3, 3), flat.pixel(3, 3) + 4),
              (std::vector<uint8_t>{254, 254, 254, 254}));

    Pane pane(32, 24);
    // The filter works on the parent's offscreen context, never on the
    // context passed in.
    TestContext window(32, 24);
    Pane::draw(window);
    const std::vector<uint8_t> untouched = window.bytes();
    bump.paintFilter(&window, pane.bounds, pane.site());
    EXPECT_EQ(window.bytes(), untouched);
    // The disc (centre (16, 10.8), radius 7.2): brighter on its top-left
    // rim, darker on its bottom-right rim, than its grey of 128.
    EXPECT_GT(pane.surface.pixel(10, 6)[0], 140);
    EXPECT_LT(pane.surface.pixel(22, 10)[0], 110);
    EXPECT_TRUE(ZT_Test::isPremultiplied(pane.surface));
    EXPECT_TRUE(
        ZT_Test::matchesGolden("ZT_View/goldens/bump_filter.pam", ZT_Test::toPam(pane.surface)));
}
