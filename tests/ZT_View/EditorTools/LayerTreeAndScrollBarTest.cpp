// The layer tree view over a small stack of layers (pre-order rows, the
// depth limit, drops and their refusals, eye drags, selection, scrolling,
// renames in and out of GUI-edit mode, undo) and the scroll bar record.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/EditorTools/ZT_ScrollBar.h"
#include "ZT_View/EditorTools/ZT_View_NodeView.h"
#include "ZT_View/Stack/ZT_View_StackFolder.h"
#include "ZT_View/Stack/ZT_View_StackImage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;

namespace {

// top: A (image), F (folder: F1, F2), B (image).
struct LayerTree {
    LayerTree() {
        root = std::make_unique<ZT_View_StackFolder>();
        root->setName("top");
        a = image("A");
        f = folder("F");
        b = image("B");
        root->add(a);
        root->add(f);
        root->add(b);
        f1 = image("F1");
        f2 = image("F2");
        f->add(f1);
        f->add(f2);
    }
    static ZT_View_StackImage* image(const char* name) {
        auto* e = new ZT_View_StackImage();
        e->setName(name);
        return e;
    }
    static ZT_View_StackFolder* folder(const char* name) {
        auto* e = new ZT_View_StackFolder();
        e->setName(name);
        return e;
    }
    std::unique_ptr<ZT_View_StackFolder> root;
    ZT_View_StackElement *a, *f, *f1, *f2, *b;
};

std::string layerRows(ZT_View_NodeView& view) {
    std::string rows;
    int32_t depth = 0;
    for (int32_t i = 0; ZT_View_StackElement* e = view.nodeAtRow(i, &depth); ++i)
        rows += std::string(depth, '.') + e->getName() + " ";
    return rows;
}

// A tree view of 240 x 224 points at (0, 0): five rows of 40 below the
// 24-point header.
struct TreeEditor {
    TreeEditor() {
        vm = &rig.open([this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect bounds = {0, 0, 240, 224};
            view = dynamic_cast<ZT_View_NodeView*>(v.createControl("NodeView", &bounds));
            root->addControl(view, ZT_ViewControl::kAllLayers, false);
            view->setVisible(true, ZT_ViewControl::kAllLayers, false);
        });
        // An editor pane's control: outside GUI-edit mode (the editor
        // switched its script's controls into it while it opened).
        view->setEditMode(false);
        view->setRoot(tree.root.get());
    }
    // The press, drag and release of the view manager's road.
    void drag(std::vector<vec2> points, uint32_t modifiers = 0) {
        vec2 p = points.front();
        const bool tracked = vm->handleMouseDown(&p, modifiers);
        if (!tracked) return;
        for (size_t i = 1; i < points.size(); ++i) {
            p = points[i];
            vm->handleMouseDrag(&p, modifiers);
        }
        p = points.back();
        vm->handleMouseUp(&p, modifiers);
    }
    static float rowY(int32_t row, float fraction = 0.25f) { return 24 + 40 * (row + fraction); }
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig{"TestProduct", 0.0f, true};
    TestViewMan* vm = nullptr;
    ZT_View_NodeView* view = nullptr;
    LayerTree tree;
};

}  // namespace

TEST(LayerTree, RowsArePreOrderAndAFolderOpensAndClosesWithItsTriangle) {
    TreeEditor e;
    EXPECT_EQ(layerRows(*e.view), "A F .F1 .F2 B ");
    // The triangle of F (depth 0: left of 40 + 10 points).
    e.drag({{45, TreeEditor::rowY(1)}});
    EXPECT_TRUE(e.tree.f->isCollapsed());
    EXPECT_EQ(layerRows(*e.view), "A F B ");
    e.drag({{45, TreeEditor::rowY(1)}});
    EXPECT_EQ(layerRows(*e.view), "A F .F1 .F2 B ");
}

TEST(LayerTree, RowsStopAtDepthNine) {
    TreeEditor e;
    ZT_View_StackElement* at = e.tree.f;
    for (int depth = 2; depth <= 11; ++depth) {
        ZT_View_StackElement* child = LayerTree::folder(("D" + std::to_string(depth)).c_str());
        at->add(child);
        at = child;
    }
    std::string deepest;
    int32_t maxDepth = 0, depth = 0;
    for (int32_t i = 0; ZT_View_StackElement* n = e.view->nodeAtRow(i, &depth); ++i)
        if (depth >= maxDepth) {
            maxDepth = depth;
            deepest = n->getName();
        }
    EXPECT_EQ(maxDepth, 9);
    EXPECT_EQ(deepest, "D10");  // F at 0, F1 at 1, D2 at 1 ... D10 at 9; D11 is no row
}

TEST(LayerTree, DropsLandBeforeIntoOrAfterByTheHalfRowAndNeverInTheirOwnSubtree) {
    struct Case {
        const char* what;
        int32_t fromRow;
        int32_t toRow;
        float fraction;
        const char* rows;
    };
    const Case cases[] = {
        // B onto the upper half of A: before it.
        {"upper half", 4, 0, 0.3f, "B A F .F1 .F2 "},
        // A onto the lower half of the folder F: to the folder's top.
        {"lower half of a folder", 0, 1, 0.7f, "F .A .F1 .F2 B "},
        // A onto the lower half of the image F1: after it, in F.
        {"lower half of an image", 0, 2, 0.7f, "F .F1 .A .F2 B "},
        // F onto its own child F2: refused.
        {"own subtree", 1, 3, 0.7f, "A F .F1 .F2 B "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeEditor e;
        e.drag({{120, TreeEditor::rowY(c.fromRow, 0.5f)},
                {120, TreeEditor::rowY(c.toRow, c.fraction)}});
        EXPECT_EQ(layerRows(*e.view), c.rows);
        // The move is one undo step.
        if (std::string(c.rows) != "A F .F1 .F2 B ") {
            e.vm->undo();
            EXPECT_EQ(layerRows(*e.view), "A F .F1 .F2 B ");
        }
    }
}

TEST(LayerTree, AnEyeDragHidesOrShowsEveryRowItCrosses) {
    TreeEditor e;
    e.drag({{10, TreeEditor::rowY(0)}, {10, TreeEditor::rowY(1)}, {10, TreeEditor::rowY(2)}});
    EXPECT_TRUE(e.tree.a->isHidden());
    EXPECT_TRUE(e.tree.f->isHidden());
    EXPECT_TRUE(e.tree.f1->isHidden());
    EXPECT_FALSE(e.tree.b->isHidden());
    // From a hidden eye: shown again.
    e.drag({{10, TreeEditor::rowY(1)}, {10, TreeEditor::rowY(2)}});
    EXPECT_FALSE(e.tree.f->isHidden());
    EXPECT_FALSE(e.tree.f1->isHidden());
    EXPECT_TRUE(e.tree.a->isHidden());
    e.vm->undo();
    EXPECT_TRUE(e.tree.f->isHidden());
}

TEST(LayerTree, ShiftClickOnASelectedRowDeselectsWithoutAMove) {
    TreeEditor e;
    e.drag({{120, TreeEditor::rowY(4)}});
    ASSERT_TRUE(e.tree.b->isSelected());
    e.drag({{120, TreeEditor::rowY(4)}, {120, TreeEditor::rowY(0, 0.2f)}}, ZT_Modifier::Shift);
    EXPECT_FALSE(e.tree.b->isSelected());
    EXPECT_EQ(layerRows(*e.view), "A F .F1 .F2 B ");
}

TEST(LayerTree, ScrollingPastTheEndKeepsTheLastRowAtTheBottom) {
    TreeEditor e;
    for (int i = 0; i < 6; ++i)
        e.tree.b->addSibling(LayerTree::image(("X" + std::to_string(i)).c_str()));
    // 11 rows, 5 visible: the first row is at most 6.
    e.view->mouseWheel(-20, 0);
    EXPECT_EQ(e.view->getFirstRow(), 6);
    e.view->mouseWheel(2, 0);
    EXPECT_EQ(e.view->getFirstRow(), 4);
}

TEST(LayerTree, AFolderIsRenamedByADoubleClickOnlyOutsideGuiEditMode) {
    TreeEditor e;
    vec2 p = {120, TreeEditor::rowY(1)};
    e.vm->answerTextInputWith("Shadows");
    e.view->mouseDoubleClick(p, 0);
    EXPECT_STREQ(e.tree.f->getName(), "Shadows");
    e.vm->undo();
    EXPECT_STREQ(e.tree.f->getName(), "F");
    // An image is not renamable: no field opens.
    e.vm->answerTextInputWith("never");
    e.view->mouseDoubleClick({120, TreeEditor::rowY(0)}, 0);
    EXPECT_STREQ(e.tree.a->getName(), "A");
    // In GUI-edit mode the taken text changes nothing.
    e.view->setEditMode(true);
    e.view->mouseDoubleClick(p, 0);  // takes the "never" answer
    EXPECT_STREQ(e.tree.f->getName(), "F");
}

TEST(ScrollBar, ThumbDragAndTrackClicksMoveInWholeStepsWithinTheContent) {
    auto bar = [](float content, float step) {
        ZT_ScrollBar b;
        b.step = step;
        b.contentSize = content;
        b.viewport = {0, 0, 100, 100};
        b.track = {90, 0, 10, 100};
        b.thumbStale = true;
        return b;
    };
    {
        SCOPED_TRACE("content 100, visible 100: nothing drawn, a track click stays at 0");
        ZT_ScrollBar b = bar(100, 1);
        bool onThumb = true;
        ZT_ScrollBar::mouseDown(b, {95, 90}, &onThumb);
        EXPECT_FALSE(onThumb);
        EXPECT_EQ(b.position, 0.0f);
    }
    {
        SCOPED_TRACE("content 300, step 1: a third of the track, 10 pixels move by 30");
        ZT_ScrollBar b = bar(300, 1);
        ZT_ScrollBar::updateThumb(b);
        EXPECT_NEAR(b.thumb.h, 100.0f / 3.0f, 1e-4);
        bool onThumb = false;
        EXPECT_FALSE(ZT_ScrollBar::mouseDown(b, {95, 10}, &onThumb));
        EXPECT_TRUE(onThumb);
        EXPECT_TRUE(ZT_ScrollBar::dragTo(b, {95, 20}));
        EXPECT_EQ(b.position, 30.0f);
        EXPECT_TRUE(ZT_ScrollBar::dragTo(b, {95, 300}));
        EXPECT_EQ(b.position, 200.0f);  // clamped to content - visible
    }
    {
        SCOPED_TRACE("step 10: multiples of 10; a drag that rounds back reports no move");
        ZT_ScrollBar b = bar(300, 10);
        bool onThumb = false;
        ZT_ScrollBar::mouseDown(b, {95, 10}, &onThumb);
        EXPECT_FALSE(ZT_ScrollBar::dragTo(b, {95, 11}));  // 3 units round to 0
        EXPECT_TRUE(ZT_ScrollBar::dragTo(b, {95, 12}));   // 6 units round to 10
        EXPECT_EQ(b.position, 10.0f);
    }
    {
        SCOPED_TRACE("a track click d from the centre moves by d x content / visible");
        ZT_ScrollBar b = bar(300, 10);
        b.position = 0;
        EXPECT_TRUE(ZT_ScrollBar::mouseDown(b, {95, 90}, nullptr));  // d = 40: 120
        EXPECT_EQ(b.position, 120.0f);
        EXPECT_FALSE(b.dragging);
    }
}
