// Undo steps whose control is freed while the history still holds them:
// every kind of step, with its control freed by its owner (rebuilding its
// children, as a preset panel rebuilds its rows), by an older step (a
// deletion leaving the history frees the deleted pane with its subtree)
// and by the editor's close. Undo and redo then do nothing for such a step
// (a step whose change lives outside the control still applies it), the
// rest of the history still works, and nothing reads freed memory
// (AddressSanitizer).
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/EditorTools/ZT_View_NodeView.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Stack/ZT_View_StackFolder.h"
#include "ZT_View/Stack/ZT_View_StackImage.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/EditorTools/ToolsEditor.h"
#include "tests/support/ViewTestControl.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ToolsEditor;

namespace {

// A stack's layers for the layer tree view: "A" and "B" under "top".
struct FreedUndoLayers {
    FreedUndoLayers() {
        root->setName("top");
        for (const char* name : {"A", "B"}) {
            auto* image = new ZT_View_StackImage();
            image->setName(name);
            root->add(image);
        }
    }
    ZT_View_StackElement* first() const { return root->firstChild(); }
    std::unique_ptr<ZT_View_StackFolder> root = std::make_unique<ZT_View_StackFolder>();
};

// The editor: in "Main" a pane "Holder" with the children "A", "X" (a test
// control with the inspector's properties), "P" (a pane with a child "Y")
// and "N" (a layer tree view over the layers above), then "B"; beside it a
// pane "Target", an inspector field and a control "Mover" whose moves are
// the other steps of the history.
struct FreedUndoEditor {
    FreedUndoLayers layers;  // outlives the editor
    ToolsEditor e;
    ZT_ViewControl* holder = nullptr;
    TestControl* x = nullptr;
    ZT_View_Pane* p = nullptr;
    ZT_View_NodeView* n = nullptr;
    ZT_View_Pane* target = nullptr;
    ZT_View_EditMenus* field = nullptr;
    ZT_ViewControl* mover = nullptr;
    ZT_Colour* red = nullptr;
    int32_t level = -1;

    FreedUndoEditor() {
        holder = e.add("Pane", {10, 10, 200, 280}, "Holder", true);
        const auto inHolder = [this](const char* type, ZT_Rect bounds, const char* name) {
            ZT_ViewControl* c = e.vm->createControl(type, &bounds);
            c->setName(name);
            holder->addControl(c, ZT_ViewControl::kAllLayers, false);
            c->setEditMode(true);
            c->setVisible(true, ZT_ViewControl::kAllLayers, false);
            return c;
        };
        inHolder("TestControl", {20, 20, 20, 20}, "A");
        x = dynamic_cast<TestControl*>(inHolder("TestControl", {50, 20, 40, 30}, "X"));
        p = dynamic_cast<ZT_View_Pane*>(inHolder("Pane", {100, 20, 100, 60}, "P"));
        p->setLayerName(0, "Layer 1");
        ZT_Rect inner = {110, 30, 20, 20};
        ZT_ViewControl* y = e.vm->createControl("TestControl", &inner);
        y->setName("Y");
        p->addControl(y, ZT_ViewControl::kAllLayers, false);
        n = dynamic_cast<ZT_View_NodeView*>(inHolder("NodeView", {20, 100, 180, 144}, "N"));
        n->setEditMode(false);
        n->setRoot(layers.root.get());
        inHolder("TestControl", {20, 260, 20, 20}, "B");
        target = dynamic_cast<ZT_View_Pane*>(e.add("Pane", {220, 40, 150, 150}, "Target", true));
        field =
            dynamic_cast<ZT_View_EditMenus*>(e.add("EditMenus", {300, 10, 64, 12}, "Field", false));
        mover = e.add("TestControl", {300, 250, 10, 10}, "Mover", true);
        red = new ZT_Colour(e.vm, "pure red", 0xFF0000FF);
        e.vm->addColour(red);
        level = e.rig.door.addParameter("Osc", "Level", k_float, 0, 1, 0.5f);
    }

    // One step of the history that does not name the controls below.
    void moveMover(float dx) {
        mover->recordUndo("move", 1, false, false);
        mover->moveBy(false, false, dx, 0);
        e.vm->closeUndoGroup();
    }
    // The property of X's inspector list named `name`.
    ZT_PropertyDescriptor property(const char* name) const {
        ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
        const int count = x->getPropertyList(list);
        for (int i = 0; i < count; ++i)
            if (std::string(list[i].name) == name) return list[i];
        ADD_FAILURE() << "no property " << name;
        return {};
    }
    void choose(ZT_ViewControl* pane, const std::string& title) {
        e.choose(title, [pane] { pane->createMenu({pane->getBounds().x + 1, 1}, true); });
    }
    // As a preset panel rebuilds its rows: the children unlinked and freed,
    // outside the history.
    void rebuildHolder() {
        while (ZT_ViewControl* child = holder->getFirstChildControl()) {
            child->unlink();
            delete child;
        }
    }
    float levelValue() { return e.rig.door.value(level); }
};

struct FreedUndoKind {
    const char* id;
    // Records one group: the step of this kind about a control in Holder.
    std::function<void(FreedUndoEditor&)> record;
    // What is true with the step undone (true) or redone (false) after its
    // control was freed by the owner or by the older deletion.
    std::function<void(FreedUndoEditor&, bool undone)> afterwards;
};

void freedUndoInspectorWheel(FreedUndoEditor& f, const char* property) {
    f.field->setPropertyTarget(f.x, f.property(property));
    f.field->mouseWheel(1, 0);
    f.e.vm->closeUndoGroup();
}

const FreedUndoKind kFreedUndoKinds[] = {
    {"ParameterValue",
     [](FreedUndoEditor& f) {
         ZT_parameter* record = f.e.rig.door.getParamInfo(f.level, false);
         f.e.vm->addUndoObject(
             new ZT_ViewControl_ParameterUndo(f.e.vm, "Change Parameter", record, f.x));
         float v = 0.9f;
         f.e.rig.door.view_setParameter(f.level, &v);
         f.e.vm->closeUndoGroup();
     },
     // The value is the engine's: it is still undone and redone.
     [](FreedUndoEditor& f, bool undone) {
         EXPECT_FLOAT_EQ(f.levelValue(), undone ? 0.5f : 0.9f);
     }},
    {"Move",
     [](FreedUndoEditor& f) {
         f.x->recordUndo("move", 1, false, false);
         f.x->moveBy(false, false, 5, 5);
         f.e.vm->closeUndoGroup();
     },
     {}},
    {"Delete",
     [](FreedUndoEditor& f) {
         f.x->deleteWithUndo();
         f.e.vm->closeUndoGroup();
     },
     // Its place is gone: the control stays out (the step's own).
     [](FreedUndoEditor& f, bool) { EXPECT_EQ(f.x->getParentControl(), nullptr); }},
    {"EmbedToLayer",
     [](FreedUndoEditor& f) {
         ZT_ViewControl* tail = nullptr;
         f.e.vm->setFirstSelected(nullptr);
         f.holder->addToSelection(&tail, f.x, false, false);
         ASSERT_EQ(f.e.vm->getFirstSelected(), f.x);
         f.choose(f.target, "embed to Layer");
         ASSERT_EQ(f.x->getParentControl(), f.target);
     },
     [](FreedUndoEditor& f, bool) { EXPECT_EQ(f.x->getParentControl(), f.target); }},
    {"RenameControl",
     [](FreedUndoEditor& f) {
         f.e.vm->answerTextInputWith("Renamed");
         f.x->renameWithTextInput();
     },
     {}},
    {"ColourSlot", [](FreedUndoEditor& f) { f.x->setColourWithUndo(f.red, 0); }, {}},
    {"InspectorFloat", [](FreedUndoEditor& f) { freedUndoInspectorWheel(f, "Level"); }, {}},
    {"InspectorInteger", [](FreedUndoEditor& f) { freedUndoInspectorWheel(f, "Mode"); }, {}},
    {"InspectorText",
     [](FreedUndoEditor& f) {
         f.field->setPropertyTarget(f.x, f.property("Caption"));
         f.e.vm->answerTextInputWith("Shown");
         f.field->mouseDoubleClick({310, 15}, 0);
     },
     {}},
    {"PaneSettings", [](FreedUndoEditor& f) { f.choose(f.p, "movable"); }, {}},
    {"PaneChildren", [](FreedUndoEditor& f) { f.choose(f.p, "enumerate children"); }, {}},
    {"PaneLayerName",
     [](FreedUndoEditor& f) {
         f.e.vm->answerTextInputWith("Front");
         f.choose(f.p, "rename Layer 1");
     },
     {}},
    {"LayerVisibility",
     [](FreedUndoEditor& f) {
         const ZT_Rect& b = f.n->getBounds();
         const vec2 eye = {b.x + 10, b.y + 24 + 10};
         f.n->mouseDown(eye, 0);
         f.n->mouseUp(eye, 0);
         f.e.vm->closeUndoGroup();
         ASSERT_TRUE(f.layers.first()->isHidden());
     },
     // The layers are the stack graphic's: still undone and redone.
     [](FreedUndoEditor& f, bool undone) { EXPECT_EQ(f.layers.first()->isHidden(), !undone); }},
};

enum class FreedBy { Owner, OlderStep, EditorClose };

void recordFreedUndoKind(FreedUndoEditor& f, const FreedUndoKind& kind) {
    const int32_t before = f.e.vm->countUndoGroups();
    kind.record(f);
    ASSERT_EQ(f.e.vm->countUndoGroups(), before + 1) << "one step recorded";
}

// The holder deleted in the GUI editor (alive, detached, in the history),
// then the step about a control in it.
void freedUndoAfterHolderDeleted(FreedUndoEditor& f, const FreedUndoKind& kind) {
    f.holder->deleteWithUndo();
    f.e.vm->closeUndoGroup();
    recordFreedUndoKind(f, kind);
}

// Undoes the newest `groups` groups, then redoes them: the mover's moves
// among them come and go (`moved` in all), and the kind's own check holds.
void freedUndoWalk(FreedUndoEditor& f, const FreedUndoKind& kind, int groups, float moverX,
                   float moved) {
    for (int i = 0; i < groups; ++i) f.e.vm->undo();
    EXPECT_EQ(f.mover->getBounds().x, moverX);
    if (kind.afterwards) kind.afterwards(f, true);
    for (int i = 0; i < groups; ++i) f.e.vm->redo();
    if (kind.afterwards) kind.afterwards(f, false);
    EXPECT_EQ(f.mover->getBounds().x, moverX + moved);
}

class FreedUndoSteps : public ::testing::TestWithParam<std::tuple<FreedUndoKind, FreedBy>> {};

std::string freedUndoStepName(const ::testing::TestParamInfo<FreedUndoSteps::ParamType>& info) {
    static const char* const kBy[] = {"FreedByOwner", "FreedByOlderStep", "FreedByClose"};
    return std::string(std::get<0>(info.param).id) + "_" +
           kBy[static_cast<int>(std::get<1>(info.param))];
}

}  // namespace

TEST_P(FreedUndoSteps, UndoAndRedoPassOverTheStepAndTheRestOfTheHistoryWorks) {
    const auto& [kind, by] = GetParam();
    FreedUndoEditor f;
    ZT_ViewMan& vm = *f.e.vm;
    const float moverX = f.mover->getBounds().x;
    switch (by) {
        case FreedBy::Owner:
            f.moveMover(3);
            recordFreedUndoKind(f, kind);
            f.rebuildHolder();
            freedUndoWalk(f, kind, 2, moverX, 3);
            break;
        case FreedBy::OlderStep:
            // The holder's deletion, the step, nine more: the deletion leaves
            // the history of ten and frees the holder with its subtree.
            freedUndoAfterHolderDeleted(f, kind);
            for (int i = 0; i < 9; ++i) f.moveMover(1);
            ASSERT_EQ(vm.countUndoGroups(), 10);
            freedUndoWalk(f, kind, 10, moverX, 9);
            break;
        case FreedBy::EditorClose:
            // The close lets the history go: the deletion frees the holder
            // (no message 38 while the editor goes), then the newer step
            // goes, undone.
            freedUndoAfterHolderDeleted(f, kind);
            vm.undo();
            vm.redo();
            vm.undo();
            f.e.vm = nullptr;
            f.e.rig.viewMan.reset();
            return;
    }
    vm.redrawAll();
    vm.timerUpdate();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FreedUndoSteps,
                         ::testing::Combine(::testing::ValuesIn(kFreedUndoKinds),
                                            ::testing::Values(FreedBy::Owner, FreedBy::OlderStep,
                                                              FreedBy::EditorClose)),
                         freedUndoStepName);
