// The GUI editor's tree graph and composite view: rows dropped in the upper
// or lower half of another row relink the siblings before or after it (the
// drawing and script order), a press on an eye hides every row the drag
// passes, each gesture one undo step, and rows and a shown pane that are
// freed are forgotten; the composite view fits a graphic into its bounds
// keeping its proportions, wraps at both ends of the graphics list, and
// pastes adjustments only after a copy.
#include <gtest/gtest.h>

#include "ZT_View/Controls/GuiEditor/ZT_CompositeView.h"
#include "ZT_View/Controls/GuiEditor/ZT_View_TreeGraph.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/EditorHistory.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A graphic that paints nothing: the composite view's list walks and
// adjustments need no pixels.
struct BlankGraphic : ZT_Graphic {
    using ZT_Graphic::ZT_Graphic;
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
};

// A holder pane with the children "A", "B", "C" and a tree graph showing
// it: header 24, rows of 40 from y 24; a pane "Mover" beside them.
struct TreeEditor {
    ControlsEditor e;
    ZT_ViewControl* holder = nullptr;
    ZT_ViewControl* mover = nullptr;
    ZT_View_TreeGraph* graph = nullptr;
    TreeEditor() {
        e.open([this](TestViewMan& v, ZT_ViewControl* root) {
            holder = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 200, 150});
            for (const char* name : {"A", "B", "C"}) {
                ZT_ViewControl* c =
                    ControlsEditor::make<ZT_ViewControl>(v, holder, "Pane", {10, 10, 50, 30});
                c->setName(name);
            }
            mover = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {210, 200, 10, 10});
            graph =
                ControlsEditor::make<ZT_View_TreeGraph>(v, root, "TreeGraph", {300, 0, 240, 224});
        });
        for (ZT_ViewControl* c = holder->getFirstChildControl(); c != nullptr;
             c = c->getNextControl())
            c->setVisible(true, ZT_ViewControl::kAllLayers, false);
        graph->setShownNode(holder);
    }
    // The children's names forwards, checked against the backward links.
    std::string order() const {
        std::string forwards, backwards;
        ZT_ViewControl* last = nullptr;
        for (ZT_ViewControl* c = holder->getFirstChildControl(); c != nullptr;
             c = c->getNextControl()) {
            forwards += c->getName();
            EXPECT_EQ(c->getParentControl(), holder);
            last = c;
        }
        for (ZT_Tree* c = last; c != nullptr; c = c->getPrevSibling())
            backwards = std::string(static_cast<ZT_ViewControl*>(c)->getName()) + backwards;
        EXPECT_EQ(forwards, backwards);
        return forwards;
    }
    // The names of the children whose eye is closed.
    std::string hidden() const {
        std::string names;
        for (ZT_ViewControl* c = holder->getFirstChildControl(); c != nullptr;
             c = c->getNextControl())
            if ((c->getEditFlags() & ZT_ViewControl::kEditHidden) != 0) names += c->getName();
        return names;
    }
    ZT_ViewControl* child(const char* name) const {
        for (ZT_ViewControl* c = holder->getFirstChildControl(); c != nullptr;
             c = c->getNextControl())
            if (std::string(c->getName()) == name) return c;
        return nullptr;
    }
    // A press at `from`, drag steps of 10 points down to `to` and the
    // release there, through the editor's input (which closes the
    // gesture's undo step).
    void gesture(vec2 from, vec2 to) {
        e.press(from);
        for (float y = from.y + 10; y < to.y; y += 10) e.drag({to.x, y});
        e.drag(to);
        e.release(to);
    }
    static float rowY(float rows) { return 24 + 40 * rows; }
};

}  // namespace

TEST(TreeGraph, DropsRelinkTheSiblingsBeforeOrAfterTheTargetRow) {
    struct Case {
        float pressRow, releaseRow;  // in rows from the top of the first row
        const char* order;
        const char* why;
    };
    // Each case starts from the order the previous one left.
    const Case cases[] = {
        {0.5f, 2.75f, "BCA", "the lower half of the last row: after it"},
        {1.5f, 0.25f, "CBA", "the upper half of the first row: before it, as first child"},
        {2.5f, 1.4f, "CAB", "the upper half of a middle row: between its neighbours"},
        {0.5f, 0.9f, "CAB", "released on its own row: nothing moves"},
        {0.5f, 1.6f, "ACB", "the first child after its neighbour: the first link follows"},
    };
    TreeEditor t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const vec2 press = {400, TreeEditor::rowY(c.pressRow)};
        ASSERT_TRUE(t.graph->mouseDown(press, 0));
        EXPECT_EQ(t.graph->getPaintMode(), ZT_View_TreeGraph::kMove);
        const vec2 drop = {400, TreeEditor::rowY(c.releaseRow)};
        t.graph->mouseDrag(drop, 0);
        t.graph->mouseUp(drop, 0);
        EXPECT_EQ(t.order(), c.order);
    }
}

TEST(TreeGraph, PaintingOverTheEyesHidesThenShowsEveryRowPassed) {
    TreeEditor t;
    ASSERT_TRUE(t.graph->mouseDown({310, TreeEditor::rowY(0.5f)}, 0));
    // Any column of a passed row counts.
    t.graph->mouseDrag({450, TreeEditor::rowY(1.5f)}, 0);
    t.graph->mouseDrag({310, TreeEditor::rowY(2.5f)}, 0);
    t.graph->mouseUp({310, TreeEditor::rowY(2.5f)}, 0);
    for (ZT_ViewControl* c = t.holder->getFirstChildControl(); c != nullptr;
         c = c->getNextControl())
        EXPECT_NE(c->getEditFlags() & ZT_ViewControl::kEditHidden, 0u) << c->getName();
    // Starting on a hidden eye shows them again.
    ASSERT_TRUE(t.graph->mouseDown({310, TreeEditor::rowY(2.5f)}, 0));
    EXPECT_EQ(t.graph->getPaintMode(), ZT_View_TreeGraph::kShow);
    t.graph->mouseDrag({310, TreeEditor::rowY(0.5f)}, 0);
    t.graph->mouseUp({310, TreeEditor::rowY(0.5f)}, 0);
    EXPECT_EQ(t.holder->getFirstChildControl()->getEditFlags() & ZT_ViewControl::kEditHidden, 0u);
}

TEST(TreeGraph, ShiftAddsRowsToTheSelectionAndThreeRowsNeverScroll) {
    TreeEditor t;
    ASSERT_TRUE(t.graph->mouseDown({400, TreeEditor::rowY(0.5f)}, 1));
    EXPECT_EQ(t.graph->getPaintMode(), ZT_View_TreeGraph::kSelect);
    t.graph->mouseDrag({400, TreeEditor::rowY(2.5f)}, 1);
    t.graph->mouseUp({400, TreeEditor::rowY(2.5f)}, 1);
    int selected = 0;
    for (ZT_ViewControl* c = t.holder->getFirstChildControl(); c != nullptr;
         c = c->getNextControl())
        selected += c->isInSelection() ? 1 : 0;
    EXPECT_EQ(selected, 2);  // A and C: the drag jumped over B's row
    // Room for 5 rows, 3 children: the wheel cannot scroll.
    t.graph->mouseWheel(-3, 0);
    EXPECT_EQ(t.graph->getScrollOffset(), 0);
    // The header walks up to the holder's parent, the last column back down.
    t.graph->mouseDown({400, 10}, 0);
    EXPECT_EQ(t.graph->getShownNode(), t.holder->getParentControl());
}

TEST(TreeGraph, EyePaintingAndDropsAreUndoSteps) {
    TreeEditor t;
    TestViewMan& vm = *t.e.vm;
    const int32_t groups = vm.countUndoGroups();
    t.gesture({310, TreeEditor::rowY(0.5f)}, {310, TreeEditor::rowY(2.5f)});
    EXPECT_EQ(t.hidden(), "ABC");
    EXPECT_EQ(vm.countUndoGroups(), groups + 1) << "the whole painting is one step";
    t.gesture({400, TreeEditor::rowY(0.5f)}, {400, TreeEditor::rowY(2.75f)});
    ASSERT_EQ(t.order(), "BCA");
    EXPECT_EQ(vm.countUndoGroups(), groups + 2);
    vm.undo();
    EXPECT_EQ(t.order(), "ABC");
    EXPECT_EQ(t.hidden(), "ABC");
    vm.undo();
    EXPECT_EQ(t.hidden(), "");
    vm.redo();
    EXPECT_EQ(t.hidden(), "ABC");
    vm.redo();
    EXPECT_EQ(t.order(), "BCA");
    // A row released on itself moves nothing and leaves no step.
    t.gesture({400, TreeEditor::rowY(0.5f)}, {400, TreeEditor::rowY(0.6f)});
    EXPECT_EQ(t.order(), "BCA");
    EXPECT_EQ(vm.countUndoGroups(), groups + 2);
}

// An owner that rebuilds its children frees rows outside the history: a
// step that names one restores the others.
TEST(TreeGraph, AStepWhoseRowItsOwnerFreedRestoresTheOthers) {
    TreeEditor t;
    t.gesture({310, TreeEditor::rowY(0.5f)}, {310, TreeEditor::rowY(1.5f)});
    ASSERT_EQ(t.hidden(), "AB");
    ZT_ViewControl* b = t.child("B");
    b->unlink();
    delete b;
    t.e.vm->undo();
    EXPECT_EQ(t.hidden(), "");
    EXPECT_EQ(t.order(), "AC");
    t.e.vm->redo();
    EXPECT_EQ(t.hidden(), "A");
    t.e.tick();
    t.e.vm->redrawAll();
}

TEST(TreeGraph, ARowFreedDuringItsMoveIsNotDropped) {
    TreeEditor t;
    t.e.press({400, TreeEditor::rowY(0.5f)});
    ASSERT_EQ(t.graph->getPaintMode(), ZT_View_TreeGraph::kMove);
    ZT_ViewControl* a = t.child("A");
    a->unlink();
    delete a;
    t.e.drag({400, TreeEditor::rowY(1.75f)});
    t.e.release({400, TreeEditor::rowY(1.75f)});
    EXPECT_EQ(t.order(), "BC");
    t.e.vm->undo();
    EXPECT_EQ(t.order(), "BC");
}

// The pane whose children are listed, deleted in the editor and freed when
// its deletion leaves the history: the graph lists the editor root's
// children instead, as when nothing was chosen yet.
TEST(TreeGraph, AShownPaneFreedThroughTheHistoryIsChosenAgain) {
    TreeEditor t;
    ASSERT_EQ(t.graph->getShownNode(), t.holder);
    ZT_Test::deleteThroughHistory(*t.e.vm, t.holder, t.mover);
    ASSERT_EQ(t.e.vm->countUndoGroups(), 10);
    EXPECT_EQ(t.graph->getShownNode(), nullptr);
    t.e.tick();
    t.e.vm->redrawAll();
    EXPECT_EQ(t.graph->getShownNode(), t.e.vm->getEditorRoot());
    t.e.click({400, TreeEditor::rowY(0.5f)});
    t.graph->mouseWheel(-1, 0);
}

TEST(CompositeView, FitsAGraphicKeepingItsProportionsAndCentresIt) {
    struct Case {
        float gw, gh;
        ZT_Rect expected;
    };
    const Case cases[] = {
        {400, 100, {0, 75, 200, 50}},   // wider than the view: width fits, offset 75
        {100, 400, {75, 0, 50, 200}},   // taller: height fits
        {50, 50, {75, 75, 50, 50}},     // smaller: not enlarged, centred
        {300, 600, {50, 0, 100, 200}},  // both too big: width first, then height
        {33.3f, 20, {84, 90, 33, 20}},  // size and offset round half up
    };
    ControlsEditor e;
    ZT_CompositeView* view = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        view = ControlsEditor::make<ZT_CompositeView>(v, root, "CompositeView", {0, 0, 200, 200});
    });
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gw);
        const ZT_Rect r = view->fittedRect(c.gw, c.gh);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

TEST(CompositeView, WrapsAtBothEndsAndPastesAdjustmentsOnlyAfterACopy) {
    ControlsEditor e;
    ZT_CompositeView* view = nullptr;
    TestViewMan& vm = e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        view = ControlsEditor::make<ZT_CompositeView>(v, root, "CompositeView", {0, 0, 128, 128});
    });
    ASSERT_NE(view, nullptr);
    auto* parent = new BlankGraphic(&vm, 0);
    parent->setName("AdjustedParent");
    auto* child = new BlankGraphic(&vm, 0);
    child->setName("AdjustedChild");
    parent->add(child);
    vm.addGraphic(parent);
    auto* plain = new BlankGraphic(&vm, 0);
    plain->setName("Plain");
    vm.addGraphic(plain);
    parent->setAdjustment(ZT_Graphic::kExposure, 2);

    // "Next" on the last graphic shows the first, "Prev" on the first the
    // last top-level one; a listener value of 0 (a released button) does
    // nothing.
    view->showGraphic(plain);
    float zero = 0, one = 1;
    view->listenerValueChanged(ZT_CompositeView::kNextGraphic, &zero);
    EXPECT_EQ(view->getShownGraphic(), plain);
    view->listenerValueChanged(ZT_CompositeView::kNextGraphic, &one);
    EXPECT_EQ(view->getShownGraphic(), vm.getGraphicsList());
    view->listenerValueChanged(ZT_CompositeView::kPrevGraphic, &one);
    EXPECT_EQ(view->getShownGraphic(), plain);

    auto choose = [&](int32_t argument) {
        ZT_MenuItem item;
        item.id = (argument << 16) | 5;
        view->menuCommand({0, 0}, 0, 1, &item);
    };
    // Nothing copied yet: a paste changes nothing.
    plain->setAdjustment(ZT_Graphic::kHue, 30);
    choose(ZT_CompositeView::kPasteAdjustments);
    EXPECT_EQ(plain->getAdjustment(ZT_Graphic::kHue), 30);
    // The child's effective Exposure 2 comes from its parent; pasted onto a
    // parentless graphic it becomes that graphic's own value.
    view->showGraphic(child);
    choose(ZT_CompositeView::kCopyAdjustments);
    view->showGraphic(plain);
    choose(ZT_CompositeView::kPasteAdjustments);
    EXPECT_EQ(plain->getAdjustment(ZT_Graphic::kExposure), 2);
    EXPECT_EQ(plain->getAdjustment(ZT_Graphic::kHue), 0);
    choose(ZT_CompositeView::kResetAdjustments);
    EXPECT_FALSE(plain->hasAdjustments());
    // "Copy Graphic" hands the shown graphic to the other tools.
    choose(ZT_CompositeView::kCopyGraphic);
    EXPECT_EQ(vm.getCopiedGraphic(), plain);
}
