// The graphic-stack control: its pop-up menu with and without a stack, the
// stacks, folders and filter layers it makes (and the names it makes
// nothing for), the node view it points at the stack's root, drags on the
// property bars and the selection, the wheel's view parameter, and its
// script keys, a blend mode without a name included; a node view freed
// under it, and it freed under the layers it made, are forgotten.
#include <gtest/gtest.h>

#include "ZT_View/Controls/GuiEditor/ZT_ViewGraphicControl.h"
#include "ZT_View/EditorTools/ZT_View_NodeView.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Stack/ZT_View_StackGraphic.h"
#include "ZT_View/Stack/ZT_View_StackImage.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/EditorHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using ZT_ControlsTest::ControlsEditor;

// A node view (10, 10, 200, 200) and the control (220, 10, 250, 300)
// pointed at it by its script key.
struct StackEditor {
    ControlsEditor e;
    ZT_View_NodeView* nodes = nullptr;
    ZT_ViewGraphicControl* control = nullptr;
    StackEditor() {
        e.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            nodes = ControlsEditor::make<ZT_View_NodeView>(v, root, "NodeView", {10, 10, 200, 200});
            control = ControlsEditor::make<ZT_ViewGraphicControl>(v, root, "GraphicControl",
                                                                  {220, 10, 250, 300});
            nodes->setName("Layers");
            control->setProperty("clientNodeView", 0, "Layers");
        });
    }
    // Control-click, choosing `title` (nothing when empty); the entries.
    std::vector<std::string> menu(const std::string& title) {
        if (title.empty())
            e.vm->answerMenuWithNothing();
        else
            e.vm->answerMenuWith(title);
        e.click({300, 150}, ZT_Modifier::Control);
        return e.vm->getShownMenus().back();
    }
    // The layers of the edited stack below its root.
    std::vector<ZT_View_StackElement*> layers() {
        std::vector<ZT_View_StackElement*> out;
        for (ZT_View_StackElement* l = control->getEditedStack()->getRoot()->firstChild(); l;
             l = l->next())
            out.push_back(l);
        return out;
    }
    // A cell of a bar (0 top, 1 bottom) by index of `count`.
    vec2 cell(int32_t i, int32_t count, bool top = true) {
        const float w = 250.0f / static_cast<float>(count);
        return {220 + w * (static_cast<float>(i) + 0.5f), top ? 30.0f : 290.0f};
    }
    void drag(vec2 from, vec2 to, uint32_t modifiers = 0) {
        e.press(from, modifiers);
        e.drag(to, modifiers);
        e.release(to, modifiers);
    }
};

}  // namespace

TEST(GraphicControl, TheMenuMakesStacksFoldersAndFilterLayers) {
    StackEditor s;
    EXPECT_EQ(s.control->getClientNodeView(), s.nodes);
    // Without a stack: "New Stack" and the editor's stacks (none yet).
    EXPECT_EQ(s.menu(""), std::vector<std::string>{"New Stack"});
    s.menu("New Stack");
    ZT_View_StackGraphic* stack = s.control->getEditedStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(s.e.vm->getGraphic(stack->getName()), stack) << "registered with the editor";
    EXPECT_EQ(s.nodes->getDisplayedNode(), stack->getRoot()) << "the node view shows its root";

    const std::vector<std::string> full = s.menu("");
    ASSERT_GE(full.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(full.begin(), full.begin() + 12),
              (std::vector<std::string>{"Add New...", "blur", "hsv", "gamma", "noise", "b+c",
                                        "turbulence", "gradient", "mask", "glow", "texture",
                                        "New Folder"}));
    EXPECT_EQ(full.back(), stack->getName());
    EXPECT_EQ(full[full.size() - 2], "New Stack");

    s.menu("gamma");
    EXPECT_TRUE(s.layers().empty()) << "a filter name without a kind makes nothing";
    s.menu("blur");
    ASSERT_EQ(s.layers().size(), 1u);
    auto* image = dynamic_cast<ZT_View_StackImage*>(s.layers()[0]);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->getGraphic(), nullptr);
    EXPECT_EQ(std::string(image->getGraphic()->getName()).rfind("Blur ", 0), 0u);
    EXPECT_EQ(s.e.vm->getGraphic(image->getGraphic()->getName()), image->getGraphic());
    EXPECT_TRUE(image->isSelected());
    s.menu("New Folder");
    ASSERT_EQ(s.layers().size(), 2u);
    EXPECT_TRUE(s.layers()[0]->isFolder()) << "inserted before the selected layer";
    EXPECT_TRUE(s.layers()[0]->isSelected());
    EXPECT_FALSE(image->isSelected()) << "the new layer alone is selected";
    s.e.vm->redrawAll();  // the stack painted through the offscreen context

    // A second stack, then the first one edited again from the list.
    s.menu("New Stack");
    ASSERT_NE(s.control->getEditedStack(), stack);
    // Stack 1 shown in the new stack, which cannot then be shown in Stack 1.
    ZT_View_StackGraphic* second = s.control->getEditedStack();
    s.menu(stack->getName());  // the first match: the "Add Graphic" entry
    ASSERT_EQ(s.layers().size(), 1u);
    s.menu(second->getName());
    EXPECT_EQ(s.layers().size(), 1u) << "a stack inside itself is refused";

    // The list's entry (the "Add Graphic" submenu names the stacks too).
    const std::vector<std::string> entries = s.menu("");
    const auto last = std::find(entries.rbegin(), entries.rend(), stack->getName());
    ASSERT_NE(last, entries.rend());
    s.e.vm->answerMenuWithIndex(static_cast<int32_t>(entries.rend() - last));
    s.e.click({300, 150}, ZT_Modifier::Control);
    EXPECT_EQ(s.control->getEditedStack(), stack);
    EXPECT_EQ(s.nodes->getDisplayedNode(), stack->getRoot());
    const size_t before = s.layers().size();
    s.menu(second->getName());
    EXPECT_EQ(s.layers().size(), before) << "nor through a stack that shows it";
}

// Its picture at scale 2 covers its bounds at that scale (doubled), not
// the place its bounds give at scale 1.
TEST(GraphicControl, ThePictureLiesInTheControlAtScaleTwo) {
    StackEditor s;
    s.control->setColour(s.e.vm->getColour("red"), 0);
    const std::unique_ptr<ZT_Context> c = s.e.drawAlone(*s.control, 2.0f);
    const auto red = [&](int32_t x, int32_t y) {
        return c->getPixels()[4 * (static_cast<size_t>(y) * c->getPixelStride() + x)];
    };
    EXPECT_EQ(red(2 * 345, 2 * 160), 0xFF) << "the middle of the control at scale 2";
    EXPECT_EQ(red(300, 160), 0) << "inside its scale-1 place, left of its scale-2 one";
}

TEST(GraphicControl, DragsOnTheBarsAndTheSelectionMoveAndResizeTheSelectedLayers) {
    StackEditor s;
    s.menu("New Stack");
    s.menu("blur");
    s.menu("hsv");
    ASSERT_EQ(s.layers().size(), 2u);
    ZT_View_StackElement* a = s.layers()[0];
    ZT_View_StackElement* b = s.layers()[1];
    *a->getBounds() = {10, 10, 30, 40};
    *b->getBounds() = {50, 20, 80, 60};
    a->setSelected(true);
    b->setSelected(true);  // siblings keep their selection

    // "w" dragged down by 50: the narrowest (30) keeps 10, so both lose 20.
    s.drag(s.cell(2, 5), s.cell(2, 5) + vec2{0, 50});
    EXPECT_FLOAT_EQ(a->getBounds()->w, 10);
    EXPECT_FLOAT_EQ(b->getBounds()->w, 60);
    EXPECT_FLOAT_EQ(a->getBounds()->x, 10) << "not about the centre";
    // "x" dragged up by 10 moves right by 10; "y" dragged down by 10 moves down.
    s.drag(s.cell(0, 5), s.cell(0, 5) + vec2{0, -10});
    EXPECT_FLOAT_EQ(a->getBounds()->x, 20);
    EXPECT_FLOAT_EQ(b->getBounds()->x, 60);
    s.drag(s.cell(1, 5), s.cell(1, 5) + vec2{0, 10});
    EXPECT_FLOAT_EQ(a->getBounds()->y, 20);
    s.control->updateSelectionProperties();
    EXPECT_FLOAT_EQ(s.control->getSelectionBox().x, 20);
    EXPECT_FLOAT_EQ(s.control->getSelectionBox().w, 60 + 60 - 20) << "the box of both";

    // A plain drag moves both; with Option they grow about their centres.
    s.drag({300, 150}, {305, 147});
    EXPECT_FLOAT_EQ(a->getBounds()->x, 25);
    EXPECT_FLOAT_EQ(a->getBounds()->y, 17);
    s.drag({300, 150}, {304, 146}, ZT_Modifier::Option);
    EXPECT_FLOAT_EQ(a->getBounds()->w, 14);
    EXPECT_FLOAT_EQ(a->getBounds()->h, 44);
    EXPECT_FLOAT_EQ(a->getBounds()->x, 23);
    // Two layers selected: the bottom bar is empty, a press there moves.
    s.drag(s.cell(0, 3, false), s.cell(0, 3, false) + vec2{1, 0});
    EXPECT_EQ(s.control->getDragMode(), ZT_ViewGraphicControl::kDragMove);

    // One layer selected: its properties in the bottom bar; "Opacity"
    // (100) dragged down by 30 gives 70.
    b->setSelected(false);
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    const int32_t count = a->getPropertyList(list);
    ASSERT_GT(count, 0);
    ASSERT_STREQ(list[0].name, "Opacity");
    s.drag(s.cell(0, count, false), s.cell(0, count, false) + vec2{0, 30});
    EXPECT_EQ(s.control->getDragMode(), ZT_ViewGraphicControl::kDragLayerProperty);
    EXPECT_FLOAT_EQ(a->getOpacity(), 70);
}

TEST(GraphicControl, TheWheelStepsTheViewParameterOnceWhateverTheTurn) {
    StackEditor s;
    s.e.wheel({300, 150}, 3);
    EXPECT_FLOAT_EQ(s.control->getViewParameter(0), 1.1f) << "scale: one step, not three";
    s.e.wheel({300, 150}, -1);
    s.e.wheel({300, 150}, -1);
    EXPECT_NEAR(s.control->getViewParameter(0), 0.9f, 1e-6);
    // Over the "value" cell of the top bar the wheel changes the frame value.
    s.e.wheel(s.cell(4, 5), 3);
    EXPECT_FLOAT_EQ(s.control->getFrameValue(), 3);
}

TEST(GraphicControl, BlendModeAndNodeViewScriptKeys) {
    StackEditor s;
    // What `write` puts into a file.
    auto written = [](const auto& write) {
        char* text = nullptr;
        size_t size = 0;
        FILE* file = open_memstream(&text, &size);
        write(file);
        std::fclose(file);
        std::string lines(text, size);
        std::free(text);
        return lines;
    };
    struct Case {
        const char* text;
        int32_t stored;
        const char* written;  // the line's value, or none
    };
    const Case cases[] = {
        {"overlay", 4, "overlay"}, {"7", 7, "colourdodge"}, {"selected", 0, nullptr},
        {"bogus", -1, nullptr},    {"99", -1, nullptr},     {"-3", -1, nullptr},
    };
    for (const Case& c : cases) {
        s.control->setProperty("blendMode", 0, c.text);
        EXPECT_EQ(s.control->getBlendMode(), c.stored) << c.text;
        const std::string lines = written([&](FILE* f) { s.control->outputControl(f); });
        const std::string line = "name='blendMode' id='0'";
        if (c.written == nullptr) {
            EXPECT_EQ(lines.find(line), std::string::npos) << c.text;
        } else {
            EXPECT_NE(lines.find(line + " value='" + c.written + "'"), std::string::npos) << c.text;
        }
    }
    EXPECT_NE(written([&](FILE* f) {
                  s.control->outputProperties(f);
              }).find("name='clientNodeView' id='1' value='Layers'"),
              std::string::npos);
    s.control->setProperty("clientNodeView", 0, "Nowhere");
    EXPECT_EQ(s.control->getClientNodeView(), nullptr);
}

// The node view deleted in the editor and freed when its deletion leaves
// the history: the control draws, makes layers and saves without it.
TEST(GraphicControl, ANodeViewFreedThroughTheHistoryIsForgotten) {
    StackEditor s;
    s.menu("New Stack");
    auto* mover = ControlsEditor::make<ZT_ViewControl>(*s.e.vm, s.control->getParentControl(),
                                                       "Pane", {480, 300, 10, 10});
    ZT_Test::deleteThroughHistory(*s.e.vm, s.nodes, mover);
    ASSERT_EQ(s.e.vm->countUndoGroups(), 10);
    EXPECT_EQ(s.control->getClientNodeView(), nullptr);
    s.menu("New Folder");
    EXPECT_EQ(s.layers().size(), 1u);
    s.e.tick();
    s.e.vm->redrawAll();
    EXPECT_EQ(ZT_ControlsTest::controlLines(s.control, true).find("clientNodeView"),
              std::string::npos);
}

// The stacks outlive the control that made their layers: once it is freed,
// a layer changed in the node view (its eye) calls no controller.
TEST(GraphicControl, LayersOfAFreedControlCallNoController) {
    StackEditor s;
    s.menu("New Stack");
    s.menu("New Folder");
    ASSERT_EQ(s.layers().size(), 1u);
    ZT_View_StackElement* folder = s.layers()[0];
    ZT_View_StackElement* root = s.control->getEditedStack()->getRoot();
    auto* mover = ControlsEditor::make<ZT_ViewControl>(*s.e.vm, s.control->getParentControl(),
                                                       "Pane", {480, 300, 10, 10});
    ZT_Test::deleteThroughHistory(*s.e.vm, s.control, mover);
    ASSERT_EQ(s.e.vm->countUndoGroups(), 10);
    EXPECT_EQ(folder->getController(), nullptr);
    EXPECT_EQ(root->getController(), nullptr);
    // The node view still shows the stack: its first row's eye.
    const float rowMiddle = 10 + ZT_View_NodeView::kHeaderHeight + ZT_View_NodeView::kRowHeight / 2;
    s.e.click({20, rowMiddle});
    EXPECT_TRUE(folder->isHidden());
    s.e.tick();
    s.e.vm->redrawAll();
}
