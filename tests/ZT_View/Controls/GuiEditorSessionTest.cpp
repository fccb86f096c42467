// A GUI-editing session over the product's engine without a window: the
// GUI editor on (its own panes from the staged "EditorSetup.txt"), a
// control moved by a drag that snaps to the grid, two controls aligned by
// the inspector's button, a label recoloured from its context menu, a knob
// renamed by a double click; every step undone and redone by keys; the
// script saved from the root's menu. The saved text is the expected one
// (a golden), the engine's state never changed (no edit reached the host
// as a parameter), and the saved script, opened as the product opens it,
// paints the same picture as the edited editor once it leaves edit mode.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_RootView.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/ZT_View/Controls/ScriptLayoutCheck.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string sessionFixture() {
    return ZT_Test::readFile(ZT_Test::sourceDir() /
                             "tests/ZT_View/Controls/scripts/EditorSession.txt");
}

ZT_ViewControl* sessionControl(ZT_ViewMan& vm, const char* name) {
    return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), name));
}

void sessionClick(ZT_ViewMan& vm, float x, float y, uint32_t modifiers = 0) {
    vec2 p = {x, y};
    const bool tracked = vm.handleMouseDown(&p, modifiers);
    p = {x, y};
    if (tracked) vm.handleMouseUp(&p, modifiers);
}

void sessionDrag(ZT_ViewMan& vm, vec2 from, vec2 to) {
    vec2 p = from;
    ASSERT_TRUE(vm.handleMouseDown(&p, 0));
    for (int step = 1; step <= 4; ++step) {
        p = {from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4};
        vm.handleMouseDrag(&p, 0);
    }
    p = to;
    vm.handleMouseUp(&p, 0);
}

// The pixels of the editor's top left w x h points, painted afresh.
std::vector<uint8_t> sessionPixels(ZT_ViewMan& vm, int w, int h) {
    ZT_Context* c = vm.getGraphicsContext();
    c->clear();
    vm.redrawAll();
    std::vector<uint8_t> out;
    const uint8_t* pixels = c->getPixels();
    if (pixels == nullptr || c->getPixelWidth() < w) return out;
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), pixels + static_cast<size_t>(y) * c->getPixelStride() * 4,
                   pixels + (static_cast<size_t>(y) * c->getPixelStride() + w) * 4);
    return out;
}

std::string engineState(ZT_AudioMan& engine) {
    int32_t length = 0;
    const char* text = engine.getStateInfo(&length, 0, nullptr);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
}

struct EditedLook {
    ZT_Rect fine, tune, phase;
    std::string tuneName;
    std::string titleBackground;
};

EditedLook lookOf(ZT_ViewMan& vm, const char* tuneName) {
    EditedLook look;
    look.fine = sessionControl(vm, "Fine")->getBounds();
    ZT_ViewControl* tune = sessionControl(vm, tuneName);
    look.tune = tune != nullptr ? tune->getBounds() : ZT_Rect{};
    look.tuneName = tune != nullptr ? tune->getName() : "";
    look.phase = sessionControl(vm, "Phase")->getBounds();
    const ZT_Colour* c = sessionControl(vm, "Title")->getColour(0);
    look.titleBackground = c != nullptr ? c->getName() : "";
    return look;
}

}  // namespace

TEST(GuiEditorSession, EditsSnapAlignRecolourRenameUndoAndSaveTheExpectedScript) {
    ZT_Test::ScopedHome home;
    ZT_ControlsTest::ScriptEngineEditor editor(sessionFixture(), ZT_STAGED_PRODUCT_DATA);
    ZT_ViewMan& vm = *editor.vm;
    ASSERT_TRUE(vm.isEditModeOn());
    auto* root = dynamic_cast<ZT_RootView*>(vm.getEditorRoot());
    ASSERT_NE(root, nullptr);
    // The editor's own panes came from its script and are not part of the
    // edited one.
    ASSERT_NE(sessionControl(vm, "*i*Inspector"), nullptr);
    EXPECT_FALSE(sessionControl(vm, "*i*Inspector")->isPersistent());
    const std::string stateBefore = engineState(*editor.engine);

    // The grid by its key: shown, and announced with the default spacing.
    vm.handleKeyEvent('g', 0);
    EXPECT_TRUE(root->isGridShown());
    EXPECT_STREQ(vm.getDisplayInfo(0)->name, "Grid ON");
    EXPECT_STREQ(vm.getDisplayInfo(0)->value, "pix: 20");

    // Move: a click selects "Fine" (113, 75), a drag by (30, 7) proposes
    // (143, 82), which lies within 8 of the grid lines 140 and 80.
    sessionClick(vm, 133, 95);
    sessionDrag(vm, {133, 95}, {163, 102});
    EXPECT_EQ(sessionControl(vm, "Fine")->getBounds().x, 140.0f);
    EXPECT_EQ(sessionControl(vm, "Fine")->getBounds().y, 80.0f);

    // Align: "Tune" and "Phase" selected, the inspector's "top" button.
    sessionClick(vm, 50, 80);
    sessionClick(vm, 220, 150, ZT_Modifier::Shift);
    vm.handleKeyEvent('i', 0);
    ZT_ViewControl* alignTop = sessionControl(vm, "*i*AlignTop");
    ASSERT_NE(alignTop, nullptr);
    ASSERT_TRUE(alignTop->isVisible(true));
    const ZT_Rect button = alignTop->getBounds();
    sessionClick(vm, button.x + button.w / 2, button.y + button.h / 2);
    EXPECT_EQ(sessionControl(vm, "Phase")->getBounds().y, 60.0f);
    EXPECT_EQ(sessionControl(vm, "Tune")->getBounds().y, 60.0f);

    // Recolour: the label's context menu, its background slot, "accent".
    editor.vm->answerMenuWith("accent");
    sessionClick(vm, 20, 15, ZT_Modifier::Control);
    EXPECT_STREQ(sessionControl(vm, "Title")->getColour(0)->getName(), "accent");

    // Rename: a double click on the knob, the name typed.
    editor.vm->answerTextInputWith("Tune Knob");
    vec2 p = {50, 80};
    vm.handleDoubleClick(&p, 0);
    ASSERT_NE(sessionControl(vm, "Tune Knob"), nullptr);

    // Every step undoes and redoes by its keys.
    const EditedLook edited = lookOf(vm, "Tune Knob");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(vm.handleKeyEvent('u', ZT_Modifier::Command));
    const EditedLook original = lookOf(vm, "Tune");
    EXPECT_EQ(original.tuneName, "Tune");
    EXPECT_EQ(original.titleBackground, "panel");
    EXPECT_EQ(original.fine.x, 113.0f);
    EXPECT_EQ(original.fine.y, 75.0f);
    EXPECT_EQ(original.phase.y, 130.0f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(vm.handleKeyEvent('r', ZT_Modifier::Command));
    const EditedLook redone = lookOf(vm, "Tune Knob");
    EXPECT_EQ(redone.tuneName, edited.tuneName);
    EXPECT_EQ(redone.titleBackground, "accent");
    EXPECT_EQ(redone.fine.x, edited.fine.x);
    EXPECT_EQ(redone.phase.y, edited.phase.y);

    // Save from the root's menu (a Control-click on the editor's background).
    editor.vm->answerMenuWith("save changes");
    sessionClick(vm, 1500, 900, ZT_Modifier::Control);
    const std::string saved = ZT_Test::readFile(editor.scriptPath);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/EditorSession.golden", saved));
    EXPECT_EQ(saved.find("*i*"), std::string::npos) << "the editor's own panes were saved";

    // Nothing of the session reached the engine as a parameter.
    EXPECT_EQ(engineState(*editor.engine), stateBefore);

    // Out of edit mode ("check out"), the edited editor looks as the saved
    // script does when the product opens it.
    editor.vm->answerMenuWith("check out");
    sessionClick(vm, 1500, 900, ZT_Modifier::Control);
    ASSERT_FALSE(vm.isEditModeOn());
    ZT_ControlsTest::ScriptEngineEditor reopened(saved, ZT_STAGED_PRODUCT_DATA, false);
    ASSERT_NE(sessionControl(*reopened.vm, "Tune Knob"), nullptr);
    const std::vector<uint8_t> edit = sessionPixels(vm, 400, 240);
    const std::vector<uint8_t> fresh = sessionPixels(*reopened.vm, 400, 240);
    ASSERT_FALSE(edit.empty());
    EXPECT_TRUE(edit == fresh) << "the saved script paints another picture";
}

// The GUI editor's own panes lay out as the product's do: the inspector's
// push buttons show the caption their label gives, once (a button that also
// drew its own "Off" under the label showed both words on top of another).
TEST(GuiEditorSession, TheInspectorsTextsFitTheirPlacesAndOverlapNothing) {
    ZT_Test::ScopedHome home;
    ZT_ControlsTest::ScriptEngineEditor editor(sessionFixture(), ZT_STAGED_PRODUCT_DATA);
    ZT_ViewControl* inspector = sessionControl(*editor.vm, "*i*Inspector");
    ASSERT_NE(inspector, nullptr);
    if (!inspector->isVisible(false)) editor.vm->handleKeyEvent('i', 0);
    ASSERT_TRUE(inspector->isVisible(false));
    for (const float scale : {1.0f, 2.0f})
        EXPECT_EQ(ZT_ControlsTest::checkScriptLayout(*editor.vm, scale, 0.5f, inspector), "")
            << "scale " << scale;
}
