// Panes (layers, collapsing, visibility at initialisation, movable panes,
// the offscreen cache) and the layout containers (stack, line flow,
// columns), each case with the numbers that show its rule.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ZT_Layout.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <string>
#include <vector>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// An editor whose script is one pane (0, 0, 200, 200) with three layers
// and a test control on each layer (masks 1, 2, 4) plus one on all.
struct PaneEditor {
    ZT_Test::LogCapture log;
    ViewRig rig;
    ZT_View_Pane* pane = nullptr;
    std::vector<TestControl*> children;
    TestViewMan* vm = nullptr;

    explicit PaneEditor(bool collapsible = false) {
        // The function runs while open is still working, before vm has been assigned, so it must
        // use its own parameter v and not the member.
        vm = &rig.open([this, collapsible](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect b = {0, 0, 200, 200};
            pane = static_cast<ZT_View_Pane*>(collapsible ? ZT_View_Pane::createCollapsible(&v, &b)
                                                          : ZT_View_Pane::create(&v, &b));
            root->addControl(pane, ZT_ViewControl::kAllLayers, false);
            // Layer 0 exists from the start, so naming layers 1 and 2 makes three.
            pane->setProperty("layer", 1, "Second");
            pane->setProperty("layer", 2, "Third");
            for (uint32_t mask : {1u, 2u, 4u, 0xFFFFFFFFu}) {
                children.push_back(TestControl::make(v, {10, 10, 20, 20}));
                // The qualified name calls the base class version directly and skips any override
                // in the pane, so the mask given here is the one that counts. Bit n of the mask
                // stands for layer n.
                pane->ZT_ViewControl::addControl(children.back(), mask, true);
            }
        });
    }
    // The results are in the order of the masks 1, 2, 4 and all, so the last one is expected to be
    // true on every layer.
    std::vector<bool> visibleChildren() const {
        std::vector<bool> v;
        for (TestControl* c : children) v.push_back(c->isVisible(true));
        return v;
    }
};

TEST(Panes, TheLayerFollowsItsParameterTruncatedAndFallsBackToLayerZero) {
    PaneEditor e;
    const int32_t p = e.rig.door.addParameter("PCore", "Page", k_integer, 0, 10, 0);
    e.pane->connectParameterPort(0, e.rig.door.getParamInfo(p, false));
    ASSERT_EQ(e.pane->getNumLayers(), 3);
    struct Row {
        float value;
        int32_t layer;
    };
    // The fraction is cut off, so 2.7 is layer 2 and not 3. With three layers the valid numbers
    // are 0 to 2, and both 5 and -1 lead to layer 0.
    for (const Row& row : {Row{2.7f, 2}, Row{1.0f, 1}, Row{5.0f, 0}, Row{-1.0f, 0}}) {
        float v = row.value;
        e.pane->setParameterValue(0, &v);
        EXPECT_EQ(e.pane->getCurrentLayer(), row.layer) << row.value;
    }
    float v = 1.0f;
    e.pane->setParameterValue(0, &v);
    EXPECT_EQ(e.visibleChildren(), (std::vector<bool>{false, true, false, true}));
    // setLayer sends the number to the engine as well.
    e.pane->setLayer(2);
    EXPECT_FLOAT_EQ(e.rig.door.value(p), 2.0f);
    EXPECT_EQ(e.visibleChildren(), (std::vector<bool>{false, false, true, true}));
}

TEST(Panes, LayerIdsFrom32UpAreRefused) {
    PaneEditor e;
    // A layer's visibility is one bit of a 32-bit mask, so 31 is the highest number that can be
    // shown. Refused numbers leave the count at 3, whether they come by property or by
    // setLayerName.
    e.pane->setProperty("layer", 32, "Too far");
    e.pane->setProperty("layer", -1, "Before");
    e.pane->setLayerName(40, "Far");
    EXPECT_EQ(e.pane->getNumLayers(), 3);
    EXPECT_NE(e.log.text().find("layer 32 refused"), std::string::npos);
    e.pane->setProperty("layer", 31, "A name that is much longer than thirty-one characters");
    // The count is the highest layer number plus one, not the number of layers that were named.
    EXPECT_EQ(e.pane->getNumLayers(), 32);
    // The name is cut to its first 31 characters.
    EXPECT_EQ(std::string(e.pane->getLayerName(31)), "A name that is much longer than");
}

TEST(Panes, AMeterBoundPaneSwitchesOnlyWhenItsLayerChanges) {
    PaneEditor e;
    const int32_t m = e.rig.door.addParameter("PCore", "Shown", k_meter, 0, 3, 2.0f);
    e.pane->connectParameterPort(0, e.rig.door.getParamInfo(m, false));
    // Every switch tells every control (message 45): count them.
    struct Counter : TestControl {
        using TestControl::TestControl;
        int switches = 0;
        void receiveMessage(ZT_Object* s, int32_t id, int32_t a, void* d) override {
            if (id == ZT_ViewMessage_PaneLayerSwitched) ++switches;
            // Passed on after counting, so the control still reacts to messages as a plain test
            // control does.
            TestControl::receiveMessage(s, id, a, d);
        }
    };
    const ZT_Rect b = {0, 0, 5, 5};
    auto* counter = new Counter(e.vm, &b);
    e.vm->getRootControl()->addControl(counter, ZT_ViewControl::kAllLayers, false);
    // A meter is read when the pane's timer runs, so setting the value alone changes nothing until
    // timer is called.
    auto poll = [&](float value) {
        e.rig.door.setValue(m, value);
        e.pane->timer();
    };
    poll(2.0f);
    EXPECT_EQ(e.pane->getCurrentLayer(), 2);
    EXPECT_EQ(counter->switches, 1);
    poll(2.0f);
    EXPECT_EQ(counter->switches, 1);
    poll(1.49f);  // layer 1, applied once although 1.49 never equals 1
    poll(1.49f);
    // A different value but the same layer, so this must not count as a switch. The comparison has
    // to be made between layer numbers: against the raw 1.49 each poll would switch again.
    poll(1.2f);
    EXPECT_EQ(e.pane->getCurrentLayer(), 1);
    // One switch from layer 0 to 2 and one from 2 to 1, out of five polls.
    EXPECT_EQ(counter->switches, 2);
}

TEST(Panes, ALayerNamedMinusCollapsesThePane) {
    ZT_Test::LogCapture log;
    ViewRig rig;
    ZT_View_Pane* outer = nullptr;
    ZT_View_Pane* pane = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        // The pane fills the lowest 100 of the outer pane's 300, so collapsing it leaves the outer
        // pane at 200.
        const ZT_Rect ob = {0, 0, 200, 300}, pb = {0, 200, 200, 100};
        outer = static_cast<ZT_View_Pane*>(ZT_View_Pane::create(&v, &ob));
        root->addControl(outer, ZT_ViewControl::kAllLayers, false);
        pane = static_cast<ZT_View_Pane*>(ZT_View_Pane::createCollapsible(&v, &pb));
        outer->ZT_ViewControl::addControl(pane, ZT_ViewControl::kAllLayers, false);
        pane->setProperty("layer", 1, "-");
    });
    (void)vm;
    EXPECT_STREQ(pane->getTypeName(), "CollPane");
    pane->setLayer(1);
    EXPECT_TRUE(pane->isCollapsed());
    EXPECT_EQ(outer->getBounds().h, 200.0f);
    // Going back to a layer with another name undoes the collapse and gives the outer pane its 100
    // back.
    pane->setLayer(0);
    EXPECT_FALSE(pane->isCollapsed());
    EXPECT_EQ(outer->getBounds().h, 300.0f);
}

TEST(Panes, HideOnInitHidesUnlessAButtonShowsThePane) {
    for (bool shownByButton : {false, true}) {
        PaneEditor e;
        e.pane->setProperty("hideOnInit", 0, "YES");
        e.pane->setShownByButton(shownByButton);
        e.pane->setEditMode(false);
        // The rule is applied when this message arrives, so it is sent by hand after the property
        // and the button flag are set. Without the button the pane ends up hidden, with it the
        // pane stays visible.
        e.vm->getRootControl()->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ViewInitialized, 0,
                                            nullptr);
        EXPECT_EQ(e.pane->isVisible(true), shownByButton);
    }
}

TEST(Panes, AMovablePaneStaysInsideItsParent) {
    PaneEditor e;
    e.pane->setProperty("movable", 0, "YES");
    TestControl* inner = e.children[3];
    ZT_Rect b = e.pane->getBounds();
    b.w = 50;
    b.h = 50;
    // Made smaller than its parent, as a pane that fills the parent would have no room to move and
    // the limits could not be told apart.
    e.pane->setBounds(b);
    // A pane inside the pane: the inner test control is the parent's
    // stand-in; drag the pane across the editor root's right edge.
    const ZT_Rect root = e.pane->getParentControl()->getBounds();
    // The drags below continue this press, so the test stops if the pane does not take it.
    ASSERT_TRUE(e.pane->mouseDown({10, 10}, 0));
    e.pane->mouseDrag({10 + root.w + 500, 10}, 0);
    // The pointer is 500 beyond the edge, but the pane stops with its right side on the root's
    // right side.
    EXPECT_EQ(e.pane->getBounds().x + e.pane->getBounds().w, root.x + root.w);
    e.pane->mouseDrag({-500, -500}, 0);
    // Dragged far up and left, the pane stops at the root's corner in both directions.
    EXPECT_EQ(e.pane->getBounds().x, root.x);
    EXPECT_EQ(e.pane->getBounds().y, root.y);
    (void)inner;
}

TEST(Panes, AChildThatBecomesVisibleOnAnotherLayerSwitchesThePane) {
    PaneEditor e;
    e.pane->setLayer(0);
    // This child has mask 4 and so shows on layer 2 alone, which makes 2 the layer the pane has to
    // switch to.
    e.pane->receiveMessage(e.children[2], ZT_ViewMessage_ChildChanged, 0, nullptr);
    EXPECT_EQ(e.pane->getCurrentLayer(), 2);
    // Not when the key-focus control would become invisible.
    e.vm->setFocusControl(e.children[2]);
    // Child 1 would need layer 1, where the focused child 2 is not shown. The pane therefore stays
    // on layer 2 and writes the refusal to the log.
    e.pane->receiveMessage(e.children[1], ZT_ViewMessage_ChildChanged, 0, nullptr);
    EXPECT_EQ(e.pane->getCurrentLayer(), 2);
    EXPECT_NE(e.log.text().find("Can not switch layer"), std::string::npos);
}

TEST(Panes, TheOffscreenCacheIsKeptUntilUnCache) {
    PaneEditor e;
    e.pane->setUseOffscreen(true);
    e.vm->redrawAll();
    // Taken after the first paint, which fills the buffer. The later checks compare with this
    // number and do not depend on how often that paint drew the child.
    const int drawn = e.children[0]->draws;
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(e.pane->isCacheValid());
    EXPECT_NE(e.pane->getOffScreenContext(), nullptr);
    e.vm->redrawAll();
    EXPECT_EQ(e.children[0]->draws, drawn);  // the buffer was copied, nothing repainted
    e.pane->invalidateCache();
    e.vm->redrawAll();
    // Exactly one more: the invalid buffer is filled again by a single pass over the children.
    EXPECT_EQ(e.children[0]->draws, drawn + 1);
}

TEST(Panes, TheCachedPictureEqualsTheOneDrawnStraight) {
    std::vector<uint8_t> pixels[2];
    // Index 0 is drawn straight to the window and index 1 through the buffer, with a fresh editor
    // for each so that neither picture carries anything over.
    for (int cached = 0; cached < 2; ++cached) {
        PaneEditor e;
        e.pane->setUseOffscreen(cached == 1);
        e.vm->redrawAll();  // once: the window is not cleared between paints
        ZT_Context* window = e.vm->getGraphicsContext();
        // Copied out because the editor and its window end with this round of the loop. Each pixel
        // takes four bytes.
        pixels[cached].assign(
            window->getPixels(),
            window->getPixels() + window->getPixelWidth() * window->getPixelHeight() * 4);
    }
    ASSERT_EQ(pixels[0].size(), pixels[1].size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < pixels[0].size(); ++i)
        if (pixels[0][i] != pixels[1][i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at byte " << first;
}

// --- Layout ---

struct LayoutEditor {
    ZT_Test::LogCapture log;
    ViewRig rig;
    // Must stay declared after the rig: members are initialised in this order, and the reference
    // is bound to what the rig's open returns.
    TestViewMan& vm;
    LayoutEditor() : vm(rig.open()) {}
    TestControl* item(ZT_ViewControl* parent, float w, float h) {
        TestControl* c = TestControl::make(vm, {0, 0, w, h});
        // The base class version is called by name, so a layout's own addControl, if it has one,
        // does not step in and the tests choose when layout runs.
        parent->ZT_ViewControl::addControl(c, ZT_ViewControl::kAllLayers, false);
        return c;
    }
};

TEST(Layout, AStackSharesItsFreeHeightByWeight) {
    LayoutEditor e;
    const ZT_Rect b = {0, 0, 100, 200};
    auto* stack = static_cast<ZT_Layout::Stack*>(ZT_Layout::Stack::create(&e.vm, &b));
    e.vm.getRootControl()->addControl(stack, ZT_ViewControl::kAllLayers, false);
    stack->marginH = 10;
    stack->marginV = 10;
    stack->spacing = 5;
    TestControl* fixed = e.item(stack, 30, 40);
    auto* flex1 = ZT_Layout::Spacer::create(&e.vm, &b);
    auto* flex3 = ZT_Layout::Spacer::create(&e.vm, &b);
    for (auto [spacer, weight] : {std::pair{flex1, 100.0f}, std::pair{flex3, 300.0f}}) {
        auto* s = static_cast<ZT_Layout::Spacer*>(spacer);
        // This lets the spacer take a share of the free height; the fixed control has no such
        // setting and keeps its 40.
        s->resizeTypeV = 1;
        s->weightV = weight;
        stack->ZT_ViewControl::addControl(s, ZT_ViewControl::kAllLayers, false);
    }
    // Of the height 200, margins take 20, two gaps 10 and the fixed control 40, which leaves 130.
    // Weights 100 and 300 give 32.5 and 97.5, cut to 32 and 97, and the missing 1 goes to the
    // last. The last then ends at 92 + 98 = 190, right at the lower margin.
    stack->layout(nullptr, nullptr);
    EXPECT_EQ(fixed->getBounds().h, 40.0f);
    EXPECT_EQ(flex1->getBounds().h, 32.0f);
    EXPECT_EQ(flex3->getBounds().h, 98.0f);  // floor(97.5) and the remainder 1
    EXPECT_EQ(fixed->getBounds().y, 10.0f);
    EXPECT_EQ(flex1->getBounds().y, 55.0f);
    EXPECT_EQ(flex3->getBounds().y, 92.0f);
    EXPECT_EQ(fixed->getBounds().x, 35.0f);  // centred across: 10 + round((80 - 30) / 2)
    // The layout clears the mark itself, so a finished stack is not laid out again without a
    // change.
    EXPECT_FALSE(stack->isDirty());
}

TEST(Layout, ALineFlowWrapsAtItsWidth) {
    LayoutEditor e;
    const ZT_Rect b = {0, 0, 100, 10};
    auto* flow = static_cast<ZT_Layout::LineFlow*>(ZT_Layout::LineFlow::create(&e.vm, &b));
    e.vm.getRootControl()->addControl(flow, ZT_ViewControl::kAllLayers, false);
    flow->itemSpacing = 4;
    flow->alignLine = 0;
    std::vector<TestControl*> items;
    for (float w : {30.0f, 30.0f, 30.0f, 50.0f}) items.push_back(e.item(flow, w, 10));
    // Three items of 30 with two gaps of 4 take 98 of the 100, so they share a line, and the third
    // starts at 2 x 34 = 68. The item of 50 no longer fits and opens the second line at y = 16.
    flow->layout(nullptr, nullptr);
    EXPECT_EQ(flow->getBounds().h, 32.0f);  // two lines of 16
    EXPECT_EQ(items[2]->getBounds().x, 68.0f);
    EXPECT_EQ(items[3]->getBounds().x, 0.0f);
    EXPECT_EQ(items[3]->getBounds().y, 16.0f + 3.0f);  // centred in its line
    // Centred, a line of 51 in 100 starts at round(24.5) = 25.
    flow->alignLine = 1;
    items[0]->setBounds({0, 0, 51, 10});
    // Hidden items take no room in a line, so the centring below measures the first item alone.
    items[1]->setVisible(false, ZT_ViewControl::kAllLayers, false);
    items[2]->setVisible(false, ZT_ViewControl::kAllLayers, false);
    items[3]->setVisible(false, ZT_ViewControl::kAllLayers, false);
    flow->layout(nullptr, nullptr);
    EXPECT_EQ(items[0]->getBounds().x, 25.0f);
    // An item wider than the flow gets a line of its own and the layout ends.
    items[0]->setBounds({0, 0, 150, 10});
    flow->layout(nullptr, nullptr);
    // The item of 150 cannot fit into 100 on any line. It is placed all the same, and the flow
    // ends up one line high instead of trying further lines.
    EXPECT_EQ(flow->getBounds().h, 16.0f);
}

TEST(Layout, PairsModeLeavesTheOddItemAlone) {
    LayoutEditor e;
    const ZT_Rect b = {0, 0, 200, 10};
    auto* flow = static_cast<ZT_Layout::LineFlow*>(ZT_Layout::LineFlow::create(&e.vm, &b));
    e.vm.getRootControl()->addControl(flow, ZT_ViewControl::kAllLayers, false);
    flow->lineFlowMode = 1;
    flow->alignLine = 0;
    std::vector<TestControl*> items;
    for (int i = 0; i < 5; ++i) items.push_back(e.item(flow, 20, 10));
    // Moved far away first, so an unchanged position shows that the layout did not touch the item.
    // Five items make two pairs, and the fifth has no partner.
    items[4]->setBounds({500, 500, 20, 10});
    flow->layout(nullptr, nullptr);
    EXPECT_EQ(items[1]->getBounds().x, 20.0f);  // no spacing inside a pair
    EXPECT_EQ(items[2]->getBounds().x, 40.0f);
    EXPECT_EQ(items[4]->getBounds().x, 500.0f);  // never placed
}

TEST(Layout, ColumnsAreSpreadByWeight) {
    LayoutEditor e;
    const ZT_Rect b = {0, 0, 10, 10};
    std::vector<ZT_Layout::ColumnEntry> columns;
    for (int32_t weight : {1, 0, 2}) {
        auto* flow = static_cast<ZT_Layout::LineFlow*>(ZT_Layout::LineFlow::create(&e.vm, &b));
        e.vm.getRootControl()->addControl(flow, ZT_ViewControl::kAllLayers, false);
        columns.push_back({weight, flow});
    }
    // Two gaps of 10 leave 280 of the 300, and 280 / 3 cut down is 93 for one unit of weight. The
    // first column gets 93, the last 2 x 93 + 10 = 196, starting at 93 + 10 = 103.
    ZT_Layout::distributeColumns(10, 0, 0, columns, {0, 0, 300, 100});
    EXPECT_EQ(columns[0].column->getBounds().w, 93.0f);
    // A weight of 0 hides the column instead of giving it a width of 0.
    EXPECT_FALSE(columns[1].column->isVisible(true));
    EXPECT_EQ(columns[2].column->getBounds().w, 196.0f);
    EXPECT_EQ(columns[2].column->getBounds().x, 103.0f);
}

TEST(Layout, AClickOnAnEmptyPlaceOfALayoutReachesTheControlBehindIt) {
    LayoutEditor e;
    ZT_ViewControl* root = e.vm.getRootControl();
    TestControl* behind = TestControl::make(e.vm, {0, 0, 100, 100});
    root->addControl(behind, ZT_ViewControl::kAllLayers, false);
    const ZT_Rect b = {0, 0, 100, 100};
    ZT_ViewControl* stack = ZT_Layout::Stack::create(&e.vm, &b);
    // Added after the other control and covering the same area, so it lies in front and is asked
    // first.
    root->addControl(stack, ZT_ViewControl::kAllLayers, false);
    stack->setEditMode(false);
    // Outside edit mode a layout without a child at the point lets the search go on to what lies
    // behind; in edit mode the layout itself is the answer.
    EXPECT_EQ(root->getControlInPoint({50, 50}, false, nullptr), behind);
    stack->setEditMode(true);
    EXPECT_EQ(root->getControlInPoint({50, 50}, false, nullptr), stack);
}

}  // namespace
