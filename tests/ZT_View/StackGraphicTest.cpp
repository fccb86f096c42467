// Layer stacks and their filter graphics: compositing with opacity and
// blend modes, the property rules of the layers, the guards against a
// stack that would contain itself, an unknown graphic and painting before
// the canvas is sized, and the HSV filter against python3's colorsys.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "ZT_View/Shapes/ZT_RoundRect.h"
#include "ZT_View/Stack/ZT_View_StackBlur.h"
#include "ZT_View/Stack/ZT_View_StackFolder.h"
#include "ZT_View/Stack/ZT_View_StackGraphic.h"
#include "ZT_View/Stack/ZT_View_StackHSV.h"
#include "ZT_View/Stack/ZT_View_StackImage.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <array>
#include <cstdio>
#include <string>

using ZT_Test::TestContext;

namespace {

// An editor with one opaque red square shape "red" (square corners, no
// outline) to put into stacks.
struct StackGraphicRig {
    // The view manager has to be declared first: members are initialised in declaration order, and
    // the colour and the shape below both take its address.
    ZT_Headless_ViewMan vm{nullptr};
    ZT_Colour* red = new ZT_Colour(&vm, "red", 0xff0000ff);
    ZT_RoundRect* square = new ZT_RoundRect(&vm, 0);
    StackGraphicRig() {
        vm.addColour(red);
        square->setName("red");
        square->radius = 0.0f;
        square->border = 0.0f;
        square->setShapeColour(0, red);
        // Registering the shape under the name "red" lets an Image line with the value "red" find
        // it.
        vm.addGraphic(square);
    }
    // A stack read from GR_PROPERTY lines ({name, id, value}), registered.
    ZT_View_StackGraphic* read(const char* stackName,
                               std::initializer_list<std::array<const char*, 3>> lines) {
        auto* stack = new ZT_View_StackGraphic(&vm, 0);
        stack->setName(stackName);
        vm.addGraphic(stack);
        // The lines are replayed in the order given, and that order matters: a layer line has to
        // come before its properties, and each property carries the id of the layer being created.
        // The table holds text, so the id goes through atoi.
        for (const auto& l : lines) stack->setPropertyWithId(l[0], std::atoi(l[1]), l[2]);
        return stack;
    }
};

// The opacity sits on the inner folder, so the square passes through that folder and the root
// before it reaches the target. At 100 the full 255 survives. At 99.9 plain scaling would give
// about 254.7, and the expected 253 includes the integer losses on the way.
TEST(StackGraphic, FolderOpacityPassOnlyBelowOneHundred) {
    for (auto [opacity, alpha] : {std::pair{"100", 255}, std::pair{"99.9", 253}}) {
        StackGraphicRig rig;
        ZT_View_StackGraphic* stack = rig.read("s", {{"Folder", "1", "Root"},
                                                     {"Folder", "2", "Inner"},
                                                     {"Parent", "2", "Root"},
                                                     {"Opacity", "2", opacity},
                                                     {"Image", "3", "red"},
                                                     {"Parent", "3", "Inner"},
                                                     {"Bounds", "3", "0 0 16 16"}});
        // The size has to be set before painting, because a folder has no workbench until then.
        stack->setSize({0, 0, 16, 16});
        TestContext out(16, 16);
        ZT_Rect r{0, 0, 16, 16};
        stack->paint(&out, &r, nullptr, nullptr, 0, 0, 1);
        EXPECT_EQ(out.alpha(8, 8), alpha) << opacity;
    }
}

TEST(StackGraphic, AtScaleTwoTheWorkbenchesCoverTheTargetsPixels) {
    StackGraphicRig rig;
    // The gui scale is set before the stack is read and sized, and the target gets the same factor
    // below. Bounds stay in logical units: x from 8 to 16 becomes pixel columns 16 to 31.
    rig.vm.setGuiScale(2.0f);
    ZT_View_StackGraphic* stack = rig.read("s", {{"Folder", "1", "Root"},
                                                 {"Folder", "2", "Inner"},
                                                 {"Parent", "2", "Root"},
                                                 {"Image", "3", "red"},
                                                 {"Parent", "3", "Inner"},
                                                 {"Bounds", "3", "8 0 8 16"}});
    stack->setSize({0, 0, 16, 16});
    TestContext out(32, 32);
    out.setScaleFactor(2.0f);
    ZT_Rect r{0, 0, 16, 16};
    stack->paint(&out, &r, nullptr, nullptr, 0, 0, 1);
    // The last pixel shows that the layer reaches the far corner of the 32 x 32 target. Column 17
    // lies just inside the image's left edge at 16, and column 14 just outside it.
    EXPECT_EQ(out.alpha(31, 31), 255);
    EXPECT_EQ(out.alpha(17, 2), 255);
    EXPECT_EQ(out.alpha(14, 2), 0);
}

TEST(StackGraphic, BlendModeNamesAndNumbers) {
    struct Case {
        const char* text;
        int mode;
    };
    // A mode may be given as a name or as a number. Text that yields no accepted mode falls back
    // to 1, as do 13, one above "erase", and "abc".
    for (const Case& c : {Case{"screen", 3}, Case{"7", 7}, Case{"13", 1}, Case{"abc", 1},
                          Case{"selected", 1}, Case{"erase", 12}}) {
        StackGraphicRig rig;
        ZT_View_StackGraphic* stack =
            rig.read("s", {{"Folder", "1", "Root"}, {"Blendmode", "1", c.text}});
        ASSERT_NE(stack->getRoot(), nullptr);
        EXPECT_EQ(stack->getRoot()->getBlendMode(), c.mode) << c.text;
    }
}

TEST(StackGraphic, LayersShrinkToOnePixelAtLeast) {
    ZT_View_StackImage image;
    // The change is relative and far larger than the layer, so the width and the height both run
    // into the lower limit instead of turning negative.
    image.resizeBy(-500, -500);
    EXPECT_FLOAT_EQ(image.getBounds()->w, 1.0f);
    EXPECT_FLOAT_EQ(image.getBounds()->h, 1.0f);
}

TEST(StackGraphic, UnsizedEmptyOrImageRootedStacksPaintNothing) {
    ZT_Test::LogCapture log;
    StackGraphicRig rig;
    TestContext out(8, 8);
    ZT_Rect r{0, 0, 8, 8};
    ZT_View_StackGraphic empty(&rig.vm, 0);
    empty.paint(&out, &r, nullptr, nullptr, 0, 0, 1);
    EXPECT_NE(log.text().find("trying to paint an empty paintWorkbench"), std::string::npos);
    // Read but never sized: the root folder has no workbench yet.
    ZT_View_StackGraphic* unsized = rig.read("u", {{"Folder", "1", "Root"}});
    unsized->paint(&out, &r, nullptr, nullptr, 0, 0, 1);
    // An image as the root has no workbench to show.
    ZT_View_StackGraphic* imageRoot = rig.read("i", {{"Image", "1", "red"}});
    // This stack does get a size, so a missing size cannot be why it paints nothing: the cause is
    // that its root is an image and not a folder.
    imageRoot->setSize({0, 0, 8, 8});
    imageRoot->paint(&out, &r, nullptr, nullptr, 0, 0, 1);
    // The three paints share one target, so a single count of covered pixels checks them all.
    EXPECT_EQ(out.coveredPixels(), 0);
}

TEST(StackGraphic, AStackNeverPaintsItself) {
    ZT_Test::LogCapture log;
    StackGraphicRig rig;
    // "a" shows "b"; "b" naming "a" (which encloses it) or itself is refused.
    ZT_View_StackGraphic* b = rig.read("b", {{"Folder", "1", "Root"}});
    // "b" is registered before "a" is read, so that the Image line of "a" can find it. The reverse
    // reference can then be tried only afterwards, by adding more lines to "b".
    ZT_View_StackGraphic* a =
        rig.read("a", {{"Folder", "1", "Root"}, {"Image", "2", "b"}, {"Parent", "2", "Root"}});
    b->setPropertyWithId("Image", 2, "a");
    b->setPropertyWithId("Parent", 2, "Root");
    b->setPropertyWithId("Image", 3, "b");
    b->setPropertyWithId("Parent", 3, "Root");
    b->setPropertyWithId("Image", 4, "nothing");
    b->setPropertyWithId("Parent", 4, "Root");
    // A refused graphic still leaves its layer in the stack, with a null graphic. The loop
    // therefore expects layers under the root, and the assertion keeps it from passing without
    // having looked at one.
    auto* first = dynamic_cast<ZT_View_StackImage*>(b->getRoot()->firstChild());
    ASSERT_NE(first, nullptr);
    for (auto* e = first; e != nullptr; e = dynamic_cast<ZT_View_StackImage*>(e->next()))
        EXPECT_EQ(e->getGraphic(), nullptr) << e->getName();
    EXPECT_FALSE(b->paintsGraphic(a));
    EXPECT_TRUE(a->paintsGraphic(b));
    // Both stacks are sized, so painting "a" really goes on into "b" and does not stop at a folder
    // without a workbench.
    a->setSize({0, 0, 8, 8});
    b->setSize({0, 0, 8, 8});
    TestContext out(8, 8);
    ZT_Rect r{0, 0, 8, 8};
    a->paint(&out, &r, nullptr, nullptr, 0, 0, 1);  // returns: no endless recursion
    EXPECT_NE(log.text().find("would paint this stack itself"), std::string::npos);
}

TEST(StackGraphic, BrokenLayerLinesAreLoggedAndIgnored) {
    ZT_Test::LogCapture log;
    StackGraphicRig rig;
    // The Bounds line comes before any layer exists. "Loose" then names an unknown parent, so it
    // is still unattached when the line for folder 3 arrives. The later lines carry ids 9 and 1,
    // which do not match the layer being created.
    ZT_View_StackGraphic* s = rig.read("s", {{"Bounds", "1", "0 0 1 1"},
                                             {"Folder", "1", "Root"},
                                             {"Folder", "2", "Loose"},
                                             {"Parent", "2", "Nowhere"},
                                             {"Folder", "3", "Next"},
                                             {"Opacity", "9", "5"},
                                             {"Parent", "1", "Loose"}});
    const std::string text = log.text();
    EXPECT_NE(text.find("ALERT, starting properties without object created"), std::string::npos);
    EXPECT_NE(text.find("ALERT! Stack Element Loose Parent Nowhere without Stack"),
              std::string::npos);
    EXPECT_NE(text.find("ALERT! Stack Element Loose has no Parent"), std::string::npos);
    // The message gives id 2 and not 3: "Loose", still without a parent, remains the layer being
    // created after the line for folder 3.
    EXPECT_NE(text.find("creating->createID 2 != inID 9"), std::string::npos);
    EXPECT_EQ(s->getRoot()->firstChild(), nullptr);
}

TEST(StackGraphic, InsertGoesAboveTheOneSelectedLayer) {
    StackGraphicRig rig;
    ZT_View_StackGraphic stack(&rig.vm, 0);
    auto* root = new ZT_View_StackFolder();
    auto* low = new ZT_View_StackImage();
    auto* high = new ZT_View_StackImage();
    // The first element inserted into an empty stack becomes its root, and the following ones
    // become children of that folder. The child list runs from top to bottom, so the first child
    // is the topmost layer.
    stack.insertElement(root);
    stack.insertElement(low);
    stack.insertElement(high);  // on top: first child
    EXPECT_EQ(root->firstChild(), high);
    low->setSelected(true);
    auto* middle = new ZT_View_StackImage();
    stack.insertElement(middle);
    // With "low" selected the new layer goes directly above it, which gives the order high,
    // middle, low.
    EXPECT_EQ(high->next(), middle);
    EXPECT_EQ(middle->next(), low);
    high->setSelected(true);  // two selected: to the top again
    auto* top = new ZT_View_StackImage();
    stack.insertElement(top);
    EXPECT_EQ(root->firstChild(), top);
    root->setSelected(true);  // a folder's selection clears its children's
    EXPECT_FALSE(low->isSelected());
    EXPECT_EQ(stack.getSelectedElement(), root);
}

// python3's colorsys, the outside oracle: the premultiplied bytes the HSV
// filter should give for an opaque colour (or an empty string when python3
// is not there).
std::string stackColorsysOracle(int r, int g, int b, float hue, float sat, float val) {
    char command[512];
    // colorsys keeps the hue in 0 to 1, so degrees are divided by 360. Python's modulo gives a
    // non-negative result here, so red turned by -180 becomes (0 - 0.5) % 1 = 0.5, the same as for
    // +180. Saturation and value are clamped, not wrapped. The doubled percent sign is how
    // snprintf writes a single one.
    std::snprintf(command, sizeof command,
                  "python3 -c \"import colorsys as c;h,s,v=c.rgb_to_hsv(%d/255,%d/255,%d/255);"
                  "h=(h+%f/360)%%1;s=min(1,max(0,s+%f));v=min(1,max(0,v+%f));"
                  "print(*[round(x*255) for x in c.hsv_to_rgb(h,s,v)])\"",
                  r, g, b, static_cast<double>(hue), static_cast<double>(sat),
                  static_cast<double>(val));
    std::string out;
    // popen starts a shell, so it can succeed even where python3 is not installed. Nothing then
    // arrives on standard output and the result stays empty, which the caller takes as the sign to
    // skip.
    if (FILE* p = popen(command, "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, p) != nullptr) out += line;
        pclose(p);
    }
    return out;
}

TEST(StackFilters, HsvAgreesWithColorsys) {
    struct Case {
        int r, g, b;
        float hue, sat, val;
    };
    // In the third case (200, 100, 50) has hue 20, saturation 0.75 and value 0.78. The shifts make
    // them 110, 0.55 and 0.88, which gives roughly (122, 225, 101).
    for (const Case& k :
         {Case{255, 0, 0, 180, 0, 0}, Case{255, 0, 0, -180, 0, 0},
          Case{200, 100, 50, 90, -0.2f, 0.1f}, Case{30, 60, 200, -45, 0.3f, -0.25f}}) {
        const std::string expected = stackColorsysOracle(k.r, k.g, k.b, k.hue, k.sat, k.val);
        if (expected.empty()) GTEST_SKIP() << "python3 not found";
        int er = 0, eg = 0, eb = 0;
        ASSERT_EQ(std::sscanf(expected.c_str(), "%d %d %d", &er, &eg, &eb), 3) << expected;
        TestContext c(2, 2);
        // The colour is opaque, so its premultiplied bytes equal the plain ones and can be
        // compared directly with the oracle's.
        c.setColourRGBA(k.r / 255.0f, k.g / 255.0f, k.b / 255.0f, 1.0f);
        ZT_Rect all{0, 0, 2, 2};
        c.fillRect(&all);
        ZT_View_StackHSV filter(nullptr, 0);
        // The cases hold saturation and value as fractions, as colorsys wants them, while the
        // filter takes percent: -0.2 becomes -20. The hue is in degrees for both.
        filter.hue = k.hue, filter.saturation = k.sat * 100.0f, filter.value = k.val * 100.0f;
        filter.paint(&c, &all, nullptr, nullptr, 0, 0, 1);
        const uint8_t* px = c.pixel(1, 1);
        // A difference of 2 is allowed because the two calculations may round differently. Alpha
        // has no such margin.
        EXPECT_NEAR(px[0], er, 2) << expected;
        EXPECT_NEAR(px[1], eg, 2) << expected;
        EXPECT_NEAR(px[2], eb, 2) << expected;
        EXPECT_EQ(px[3], 255);
    }
}

TEST(StackFilters, ZeroSettingsLeaveThePixelsAlone) {
    TestContext c(8, 8);
    // An alpha of 0.6 makes the byte comparison stricter than an opaque fill would: dividing the
    // colours by alpha and multiplying them back could already shift a byte.
    c.setColourRGBA(0.2f, 0.5f, 0.7f, 0.6f);
    ZT_Rect part{1, 1, 5, 5};
    c.fillRect(&part);
    const auto before = c.bytes();
    ZT_View_StackBlur blur(nullptr, 0);
    ZT_View_StackHSV hsv(nullptr, 0);
    blur.paint(&c, &part, nullptr, nullptr, 0, 0, 1);
    hsv.paint(&c, &part, nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(c.bytes(), before);
    // The same filter object now has to change the pixels, which shows that the equality above
    // came from the zero setting and not from a paint that does nothing.
    blur.blur = 50.0f;
    blur.paint(&c, &part, nullptr, nullptr, 0, 0, 1);
    EXPECT_NE(c.bytes(), before);
    // Value -100: black, alpha kept.
    TestContext d(4, 4);
    d.setColourRGBA(0.9f, 0.4f, 0.1f, 1.0f);
    ZT_Rect all{0, 0, 4, 4};
    d.fillRect(&all);
    // The value shift is in percent, so -100 takes any colour's value down to 0, whatever its hue
    // and saturation.
    hsv.value = -100.0f;
    hsv.paint(&d, &all, nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(d.pixel(2, 2)[0], 0);
    EXPECT_EQ(d.alpha(2, 2), 255);
}

TEST(StackFilters, HsvPropertyLinesSetBothEntriesOfAName) {
    ZT_View_StackHSV hsv(nullptr, 0);
    hsv.setProperty("Hue", "30");
    // The field and the adjustment entry are read separately, since a property line that updated
    // one of them alone would leave the two out of step.
    EXPECT_FLOAT_EQ(hsv.hue, 30.0f);
    EXPECT_FLOAT_EQ(hsv.getAdjustment(ZT_Graphic::kHue), 30.0f);
}

}  // namespace
