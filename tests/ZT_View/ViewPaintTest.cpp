// Painting a control tree through the view manager: golden images of a
// scene at GUI scales 1 and 2, and partial repaints held against a full
// repaint of the same state, the oracle, at several scales. One partial
// repaint is given a wrong rectangle on purpose, to show that the
// comparison catches what a wrong clip leaves behind.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <string>
#include <vector>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// The scene: an opaque background, overlapping opaque and translucent
// controls with discs and rings at fractional positions, a container with
// two children, a framed control and a top-layer control above all.
struct PaintScene {
    TestControl *background = nullptr, *solid = nullptr, *translucent = nullptr,
                *container = nullptr, *childA = nullptr, *childB = nullptr, *framed = nullptr,
                *top = nullptr;

    void build(TestViewMan& vm, ZT_ViewControl* root) {
        auto add = [&](ZT_ViewControl* parent, ZT_Rect r, uint32_t rgba, float level,
                       bool container = false) {
            TestControl* c = TestControl::make(vm, r, container);
            c->fillRgba = rgba;
            c->level = level;
            parent->addControl(c, ZT_ViewControl::kAllLayers, false);
            return c;
        };
        background = add(root, {0, 0, 160, 100}, 0x202830FF, 0.05f);
        solid = add(root, {10.5f, 10.25f, 40, 30}, 0x3366CCFF, 0.8f);
        translucent = add(root, {35, 25, 50.5f, 40}, 0xCC663380, 0.6f);
        translucent->mode = 1;
        container = add(root, {90, 10, 60, 60}, 0x40A040FF, 0.2f, true);
        childA = add(container, {95, 15, 20, 20}, 0xE0E040FF, 0.9f);
        childB = add(container, {120.25f, 40, 25, 25}, 0x8040E0C0, 0.7f);
        framed = add(root, {20, 60, 30, 30}, 0x606060FF, 0.4f);
        framed->setColour(vm.getColour("white"), 1);
        top = add(root, {60.5f, 50, 30, 20}, 0x000000FF, 0.5f);
    }
};

// An editor showing the scene at the GUI scale of engine value `gscale`
// (0: 1.0; 10: 2.0; 3: 1.3; 6: 1.6).
struct PaintEditor {
    ZT_Test::ScopedHome home;
    PaintScene scene;
    ViewRig rig;
    TestViewMan& vm;
    explicit PaintEditor(float gscale)
        : rig("TestProduct", gscale),
          vm(rig.open([this](TestViewMan& v, ZT_ViewControl* root) { scene.build(v, root); })) {
        vm.addTopLayerControl(scene.top, true, false);
        vm.redrawAll();
        vm.paint(nullptr);  // nothing dirty is left from the opening
    }
    std::vector<uint8_t> pixels() {
        ZT_Context* c = vm.getGraphicsContext();
        const size_t n = static_cast<size_t>(c->getPixelStride()) * c->getPixelHeight() * 4;
        return std::vector<uint8_t>(c->getPixels(), c->getPixels() + n);
    }
    // The full repaint of the state as it is now: the oracle.
    std::vector<uint8_t> fullRepaint() {
        ZT_Context* c = vm.getGraphicsContext();
        c->clear();
        vm.redrawAll();
        return pixels();
    }
};

int paintCoveredPixels(ZT_Context& c) {
    int n = 0;
    for (int i = 0; i < c.getPixelStride() * c.getPixelHeight(); ++i)
        n += c.getPixels()[i * 4 + 3] != 0 ? 1 : 0;
    return n;
}

int paintDifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3])
                 ? 1
                 : 0;
    return n + (a.size() == b.size() ? 0 : 1);
}

}  // namespace

TEST(ViewPaint, TheSceneMatchesItsGoldenAtScalesOneAndTwo) {
    struct Case {
        float gscale;
        int width, height;
        const char* golden;
    } cases[] = {{0.0f, 160, 100, "ZT_View/goldens/view_tree_scale1.pam"},
                 {10.0f, 320, 200, "ZT_View/goldens/view_tree_scale2.pam"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.golden);
        PaintEditor e(k.gscale);
        ZT_Context* context = e.vm.getGraphicsContext();
        ASSERT_EQ(context->getPixelWidth(), k.width);
        ASSERT_EQ(context->getPixelHeight(), k.height);
        EXPECT_GT(e.scene.top->topLayerPaints, 0);
        EXPECT_TRUE(ZT_Test::isPremultiplied(*context));
        EXPECT_TRUE(ZT_Test::matchesGolden(k.golden, ZT_Test::toPam(*context)));
    }
}

TEST(ViewPaint, PartialRepaintsEqualAFullRepaint) {
    for (float gscale : {0.0f, 10.0f, 3.0f, 6.0f}) {
        SCOPED_TRACE(gscale);
        PaintEditor e(gscale);
        PaintScene& s = e.scene;
        // Changes that ask for repaints of their own areas only.
        s.solid->moveBy(false, false, 3.5f, 2.25f);
        s.translucent->level = 0.3f;
        s.translucent->redraw();
        s.childA->setVisible(false, ZT_ViewControl::kAllLayers, false);
        s.framed->setColour(e.vm.getColour("orange"), 0);
        s.childB->changeBounds(false, 0.5f, 0, 0, 1.25f);
        ASSERT_GT(e.vm.countDirtyRects(), 1);
        e.vm.paint(nullptr);  // the timer's partial repaint
        const std::vector<uint8_t> partial = e.pixels();
        EXPECT_EQ(paintDifferingPixels(partial, e.fullRepaint()), 0);
    }
}

// The check that shows the comparison above can fail: the repaint clipped
// to the control's new place leaves its old place stale.
TEST(ViewPaint, AWrongClipLeavesPixelsThatTheFullRepaintShowsUp) {
    PaintEditor e(10.0f);
    TestControl* moved = e.scene.solid;
    moved->moveBy(false, false, 7.0f, 0.0f);
    const ZT_Rect onlyTheNewPlace = moved->getBounds();
    e.vm.paint(&onlyTheNewPlace);
    const std::vector<uint8_t> partial = e.pixels();
    EXPECT_GT(paintDifferingPixels(partial, e.fullRepaint()), 100);
}

TEST(ViewPaint, TheExcludedRectangleIsNotPainted) {
    PaintEditor e(0.0f);
    ZT_Context* context = e.vm.getGraphicsContext();
    const ZT_Rect excluded = {20, 20, 60, 40};
    e.vm.setInputExcludedRect(&excluded);
    context->clear();
    const ZT_Rect inside = {30, 30, 10, 10};
    e.vm.paint(&inside);  // lies within: nothing is painted
    EXPECT_EQ(paintCoveredPixels(*context), 0);
    e.vm.redrawAll();  // around it: everything but the excluded area
    const int covered = paintCoveredPixels(*context);
    EXPECT_EQ(covered, 160 * 100 - 60 * 40);
}
