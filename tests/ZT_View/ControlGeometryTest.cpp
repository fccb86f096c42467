// Control geometry and painting walks: bounds changes with their children,
// alignment, visibility by layer, the paint walk's skipping rules, the
// GUI editor's frames and the selection marks.
#include <gtest/gtest.h>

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

bool geometrySame(const ZT_Rect& a, const ZT_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Records the colours set and the texts drawn.
class GeometryRecordingContext : public ZT_Test::TestContext {
public:
    using TestContext::TestContext;
    void setColourRGBA32(uint32_t rgba) override {
        colours.push_back(rgba);
        TestContext::setColourRGBA32(rgba);
    }
    void drawTextNative(const char* text, ZT_Rect*, int, int) override { texts.push_back(text); }
    void fillRect(ZT_Rect* rect) override {
        fills.push_back(*rect);
        TestContext::fillRect(rect);
    }
    std::vector<uint32_t> colours;
    std::vector<std::string> texts;
    std::vector<ZT_Rect> fills;
};

struct GeometryEditor {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm;
    GeometryEditor() : vm(rig.open()) { vm.paint(nullptr); }
    TestControl* add(ZT_ViewControl* parent, ZT_Rect bounds, bool container = false) {
        TestControl* c = TestControl::make(vm, bounds, container);
        parent->addControl(c, ZT_ViewControl::kAllLayers, false);
        return c;
    }
};

}  // namespace

TEST(ControlGeometry, BoundsChangesCarryTheChildren) {
    TestControl c(nullptr, nullptr);
    c.setBounds({10, 10, 3, 3});
    c.changeBounds(false, 0, 0, 0, 0);  // at least 6 wide and high
    EXPECT_TRUE(geometrySame(c.getBounds(), {10, 10, 6, 6}));
    c.changeBounds(false, 2, 1, 4, 3);
    EXPECT_TRUE(geometrySame(c.getBounds(), {8, 9, 12, 10}));

    // translate: children are relative and become absolute level by level.
    TestControl parent(nullptr, nullptr);
    parent.setBounds({5, 5, 50, 50});
    auto* child = new TestControl(nullptr, nullptr);
    child->setBounds({2, 3, 10, 10});
    parent.add(child);
    parent.translate({10, 10});
    EXPECT_TRUE(geometrySame(parent.getBounds(), {15, 15, 50, 50}));
    EXPECT_TRUE(geometrySame(child->getBounds(), {17, 18, 10, 10}));
    EXPECT_EQ(child->getRelativeX(), 2.0f);
    EXPECT_EQ(child->getRelativeY(), 3.0f);

    // scale: the child's size and its offset inside the parent scale.
    parent.scaleBounds(false, false, 2.0f, 0.5f);
    EXPECT_TRUE(geometrySame(parent.getBounds(), {15, 15, 100, 25}));
    EXPECT_TRUE(geometrySame(child->getBounds(), {19, 16.5f, 20, 5}));

    // moveBy moves the subtree.
    parent.moveBy(false, false, -15, -15);
    EXPECT_TRUE(geometrySame(child->getBounds(), {4, 1.5f, 20, 5}));

    // In edit mode the extent takes the children in.
    child->setBounds({90, 20, 30, 30});
    ZT_Rect extent;
    parent.getExtent(&extent, false);
    EXPECT_TRUE(geometrySame(extent, {0, 0, 120, 50}));
}

TEST(ControlGeometry, AlignToPlacesByTheModesTwoRules) {
    const ZT_Rect target = {100, 100, 50, 40};
    struct Case {
        int32_t mode;
        float x, y;
    } cases[] = {
        {15, 100, 110},  // horizontal 2 (left edges), vertical 3 (centred)
        {23, 115, 140},  // 3: centred below (caption mode)
        {17, 100, 140},  // 2, 5: left edges, below
        {6, 80, 0},      // 1: right edge on the target's left; vertical unchanged
        {34, 150, 120},  // 5, 4: on the right, bottoms
        {1, 0, 80},      // 0, 1: horizontal unchanged, bottom on the target's top
    };
    for (const Case& k : cases) {
        TestControl c(nullptr, nullptr);
        c.setBounds({0, 0, 20, 20});
        c.alignTo(&target, k.mode, false);
        EXPECT_EQ(c.getBounds().x, k.x) << k.mode;
        EXPECT_EQ(c.getBounds().y, k.y) << k.mode;
    }
}

TEST(ControlGeometry, VisibilityFollowsTheLayerMaskAndRedrawsEitherWay) {
    GeometryEditor e;
    TestControl* c = e.add(e.vm.getEditRootControl(), {10, 10, 20, 20});
    c->setEditMode(false);
    c->setLayerMask(0x1);
    ASSERT_TRUE(c->isVisible(false));
    e.vm.paint(nullptr);
    c->setVisible(false, 0x2, false);  // no common layer: unchanged
    EXPECT_TRUE(c->isVisible(false));
    EXPECT_EQ(e.vm.countDirtyRects(), 1);  // but redrawn
    c->setVisible(false, 0x1, false);
    EXPECT_FALSE(c->isVisible(false));
    c->setVisible(true, 0x1, false);
    c->setEditFlags(c->getEditFlags() | ZT_ViewControl::kEditHidden);
    EXPECT_FALSE(c->isVisible(true));  // hidden from hit tests and painting
    EXPECT_TRUE(c->isVisible(false));
}

TEST(ControlGeometry, PaintingSkipsAContainersChildrenOutsideIt) {
    GeometryEditor e;
    ZT_ViewControl* root = e.vm.getEditRootControl();
    TestControl* container = e.add(root, {0, 0, 50, 50}, true);
    TestControl* inContainer = e.add(container, {10, 10, 10, 10});
    TestControl* plain = e.add(root, {100, 0, 50, 50});
    TestControl* outlier = e.add(plain, {300, 300, 10, 10});  // outside its non-container parent
    for (TestControl* c : {container, inContainer, plain, outlier}) c->setEditMode(false);
    GeometryRecordingContext context(400, 400);
    const ZT_Rect dirty = {300, 300, 5, 5};
    root->paintTree(&context, &dirty, true, true, false);
    EXPECT_EQ(container->draws, 0);
    EXPECT_EQ(inContainer->draws, 0);
    EXPECT_EQ(plain->draws, 0);
    EXPECT_EQ(outlier->draws, 1);
    // In edit mode a container's children are visited too.
    container->setEditMode(true);
    const ZT_Rect elsewhere = {10, 10, 1, 1};
    container->setBounds({200, 200, 10, 10});
    root->paintTree(&context, &elsewhere, true, true, false);
    EXPECT_EQ(inContainer->draws, 1);
}

TEST(ControlGeometry, EditorFramesShowTheSelectionAndTheMarks) {
    GeometryEditor e;
    ZT_ViewControl* root = e.vm.getEditRootControl();
    TestControl* pane = e.add(root, {0, 0, 100, 100}, true);
    TestControl* inner = e.add(pane, {10, 10, 20, 20});
    for (ZT_ViewControl* c :
         {static_cast<ZT_ViewControl*>(pane), static_cast<ZT_ViewControl*>(inner)})
        c->setEditMode(true);
    ZT_ViewControl* tail = nullptr;
    e.vm.setFirstSelected(nullptr);
    root->addToSelection(&tail, pane, false, true);
    EXPECT_EQ(e.vm.getFirstSelected(), pane);
    EXPECT_EQ(pane->getNextSelected(), nullptr);  // the inner control moves with it, unchained
    EXPECT_EQ(inner->getEditFlags() & 0x300000u, 0x200000u);

    GeometryRecordingContext context(120, 120);
    pane->drawOverlay(&context);
    inner->drawOverlay(&context);
    ASSERT_EQ(context.colours.size(), 2u);
    EXPECT_EQ(context.colours[0], 0xFF0000FFu);  // selected: entry 1 of the plain row
    EXPECT_EQ(context.colours[1], 0x8080FFA0u);  // inside a selected pane: entry 2
    EXPECT_EQ(context.fills.size(), 8u);         // the selected pane's handles ("Live Scale")
    EXPECT_TRUE(geometrySame(context.fills[7], {94.5f, 94.5f, 5, 5}));
    EXPECT_TRUE(context.texts.empty());

    // Marked kinds show their names; the green row wins.
    ZT_ViewControl marked(nullptr, nullptr);
    marked.declareSlots(0x10000, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    marked.drawOverlay(&context);
    EXPECT_EQ(context.colours.back(), 0x80FF8040u);
    EXPECT_EQ(context.texts.back(), "Control 0");
}
