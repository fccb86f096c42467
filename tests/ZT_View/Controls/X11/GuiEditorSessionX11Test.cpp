// GUI-editing sessions in a window, with real input (xdotool). One: the grid
// by its key, a drag that snaps a knob to the grid, a rename typed into the
// one-line field and accepted with Return, the rename undone from the
// root's context menu, the move undone with the keyboard (Control-U) and
// both redone (Control-R), the script saved from the context menu and the
// editor taken out of edit mode. What the window then shows of the edited
// controls equals what pulsemire-editor-shot renders of the saved script.
// Two: the inspector shows the clicked control, a click on one of its
// property fields edits the property, and Control-U takes the edit back.
//
// Each step waits on what the editor holds (selection, tracking, bounds,
// names, an open menu or text field), never on time.
#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZT_View/ZT_RootView.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"
#include "tests/ZT_View/Controls/X11/X11WindowInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct GuiEditorWindow {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir files;
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<ZT_Pulsemire_X11View> view;
    ZT_X11_ViewMan* vm = nullptr;
    std::string scriptPath;
    std::atomic<int> menusShown{0};

    GuiEditorWindow() {
        ZT_ControlFactories::provideControlFactories();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        scriptPath =
            files
                .write("Session.txt",
                       ZT_Test::readFile(ZT_Test::sourceDir() /
                                         "tests/ZT_View/Controls/scripts/EditorSession.txt"))
                .string();
        view = std::make_unique<ZT_Pulsemire_X11View>();
        vm = new ZT_X11_ViewMan(door.get(), nullptr, nullptr, view.get());
        view->setViewMan(vm, true);
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 1;  // what "!EDITOR YES" in the default preset does
        vm->setProcessDescription(&description);
        vm->setPath(ZT_ViewMan::kPathMainScript, scriptPath);
        vm->onMenuShown = [this] { ++menusShown; };
        view->openTopLevel("Pulsemire GUI editor test", {0, 0, 100, 100});
        ZT_Rect rect = {0, 0, 0, 0};
        vm->setUpGUI(ZT_STAGED_PRODUCT_DATA, &rect);
        if (view->getWindow() != nullptr) view->getWindow()->move(0, 0);
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^Pulsemire GUI editor test$"});
    }
    ~GuiEditorWindow() {
        view.reset();
        door.reset();
    }
    void xdotool(const std::vector<std::string>& args, const std::function<bool()>& done = {}) {
        ZT_ControlsTest::xdotoolServing(vm, args, done);
    }
    // A right click at (x, y); once the menu holds the keyboard, `keys`.
    void menuAt(int x, int y, const std::vector<std::string>& keys,
                const std::function<bool()>& done) {
        ZT_ControlsTest::clickThenKeysServing(vm, windowId(), x, y, 3, keys, menusShown, done);
    }
    ZT_ViewControl* control(const char* name) {
        return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
    }
    bool at(const char* name, float x, float y) {
        ZT_ViewControl* c = control(name);
        return c != nullptr && c->getBounds().x == x && c->getBounds().y == y;
    }
    std::vector<std::string> move(float x, float y) {
        return {"mousemove", "--window", windowId(), number(x), number(y)};
    }
    std::string windowId() const {
        return view->getWindow() != nullptr ? std::to_string(view->getWindow()->nativeId()) : "";
    }
    static std::string number(float v) { return std::to_string(static_cast<int>(v)); }
};

// The root's menu ends with the key entries; counted up from its end
// (Up from no highlight takes the last entry; separators are skipped):
// "-", "+", "Delete Selection", "Redo", "Undo", "ShapeLab", "Transform",
// "TreeView", "ColurLab", "Inspector", "check out", "save changes".
std::vector<std::string> upTimes(int n) {
    std::vector<std::string> keys(static_cast<size_t>(n), "Up");
    keys.push_back("Return");
    return keys;
}

TEST(GuiEditorSessionX11, DragSnapsRenameByTypingUndoByMenuAndKeysAndTheSavedScriptRendersAlike) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    GuiEditorWindow e;
    ASSERT_TRUE(e.vm->isEditModeOn());
    auto* root = dynamic_cast<ZT_RootView*>(e.vm->getEditorRoot());
    ASSERT_NE(root, nullptr);

    e.xdotool({"key", "--window", e.windowId(), "g"}, [&] { return root->isGridShown(); });
    ASSERT_TRUE(root->isGridShown());

    // "First Click" off ("f"): a press on a control selects and drags it at
    // once. "Fine" (113, 75, 40 x 40) dragged by (30, 7) lands on the grid
    // lines 140 and 80.
    e.xdotool({"key", "--window", e.windowId(), "f"}, [&] { return !e.vm->isFirstClickOn(); });
    ASSERT_FALSE(e.vm->isFirstClickOn());
    std::vector<std::string> press = e.move(133, 95);
    press.insert(press.end(), {"mousedown", "1"});
    e.xdotool(press, [&] { return e.vm->isTracking() && e.control("Fine")->isInSelection(); });
    e.xdotool(e.move(148, 99), [&] { return !e.at("Fine", 113, 75); });
    e.xdotool(e.move(163, 102), [&] { return e.at("Fine", 140, 80); });
    e.xdotool({"mouseup", "1"}, [&] { return !e.vm->isTracking(); });
    EXPECT_TRUE(e.at("Fine", 140, 80))
        << e.control("Fine")->getBounds().x << " " << e.control("Fine")->getBounds().y;

    // Rename by typing: a double click opens a one-line field; Return takes it.
    ZT_X11_TextInput* input = e.vm->getTextInput();
    std::vector<std::string> twice = e.move(50, 80);
    twice.insert(twice.end(), {"click", "--repeat", "2", "--delay", "60", "1"});
    e.xdotool(twice, [&] { return input->isOpen(); });
    ASSERT_TRUE(input->isOpen());
    e.xdotool({"type", "--delay", "30", "Tune Knob"},
              [&] { return input->fieldText() == "Tune Knob"; });
    e.xdotool({"key", "Return"}, [&] { return !input->isOpen(); });
    ASSERT_NE(e.control("Tune Knob"), nullptr) << "Return accepts the one-line field";

    // The root's context menu: "Undo" takes the rename back.
    e.menuAt(700, 450, upTimes(5),
             [&] { return e.control("Tune") != nullptr && !e.vm->isPopupMenuShown(); });
    ASSERT_NE(e.control("Tune"), nullptr);
    // Control-U takes the move back, Control-R twice redoes both.
    e.xdotool({"key", "--window", e.windowId(), "ctrl+u"}, [&] { return e.at("Fine", 113, 75); });
    EXPECT_TRUE(e.at("Fine", 113, 75));
    e.xdotool({"key", "--window", e.windowId(), "ctrl+r"}, [&] { return e.at("Fine", 140, 80); });
    e.xdotool({"key", "--window", e.windowId(), "ctrl+r"},
              [&] { return e.control("Tune Knob") != nullptr; });
    ASSERT_NE(e.control("Tune Knob"), nullptr);

    // "save changes", then "check out".
    const std::string original = ZT_Test::readFile(e.scriptPath);
    e.menuAt(700, 450, upTimes(12), [&] {
        return ZT_Test::readFile(e.scriptPath) != original && !e.vm->isPopupMenuShown();
    });
    const std::string saved = ZT_Test::readFile(e.scriptPath);
    EXPECT_NE(saved.find("name='Tune Knob' bounds='30.00 60.00 40.00 40.00'"), std::string::npos);
    EXPECT_NE(saved.find("name='Fine' bounds='140.00 80.00 40.00 40.00'"), std::string::npos);
    e.menuAt(700, 450, upTimes(11),
             [&] { return !e.vm->isEditModeOn() && !e.vm->isPopupMenuShown(); });
    ASSERT_FALSE(e.vm->isEditModeOn());
    e.vm->redrawAll();
    e.vm->runFor(1.0, [] { return false; });

    // The window's top left 400 x 240 against the offscreen render of the
    // saved script (the product's way: no GUI editor) over the same engine:
    // equal. The screenshot tool's render of the saved script: the same
    // picture (its own engine; antialiased edges within one level).
    ZT_Test::TempDir dir;
    const std::string dump = (dir.path() / "window.xwd").string();
    ASSERT_EQ(ZT_Test::runTool({"xwd", "-silent", "-id", e.windowId(), "-out", dump}), 0);
    const std::string window = (dir.path() / "window.png").string();
    ASSERT_EQ(ZT_Test::runTool(
                  {"convert", dump, "-crop", "400x240+0+0", "+repage", "-alpha", "off", window}),
              0);
    const std::string offscreen = (dir.path() / "offscreen.png").string();
    {
        ZT_View_EngineInterface door(e.engine.get());
        ZT_Pulsemire_X11View view;
        auto* vm = new ZT_X11_ViewMan(&door, nullptr, nullptr, &view);
        view.setViewMan(vm, true);
        vm->setProcessDescription(e.engine->getProcessDescription());
        vm->setPath(ZT_ViewMan::kPathMainScript, e.scriptPath);
        ZT_Rect rect = {0, 0, 0, 0};
        vm->setUpGUI(ZT_STAGED_PRODUCT_DATA, &rect);
        EXPECT_EQ(rect.w, 400.0f);
        view.paintWholeFrame();
        ZT_Cairo_Context* context = vm->getViewContext();
        std::vector<uint8_t> rgba = context->backingStoreAsRgba();
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        ZT_Test::writeFile(offscreen, ZT_Test::encodePngRgba8(context->getPixelWidth(),
                                                              context->getPixelHeight(), rgba));
        view.setViewMan(nullptr, false);
    }
    std::string out;
    ZT_Test::runTool({"compare", "-metric", "AE", window, offscreen, "null:"}, &out, 20.0, true);
    EXPECT_EQ(out, "0") << "pixels differing between the window and the offscreen render";

    const std::string shot = (dir.path() / "shot.png").string();
    std::string said;
    ASSERT_EQ(ZT_Test::runTool({ZT_EDITOR_SHOT_PROGRAM, "--data", ZT_STAGED_PRODUCT_DATA,
                                "--script", e.scriptPath, "-o", shot},
                               &said, 120.0),
              0)
        << said;
    const std::string flat = (dir.path() / "shot-flat.png").string();
    ASSERT_EQ(ZT_Test::runTool({"convert", shot, "-alpha", "off", flat}), 0);
    out.clear();
    ZT_Test::runTool({"compare", "-metric", "AE", "-fuzz", "0.5%", window, flat, "null:"}, &out,
                     20.0, true);
    EXPECT_EQ(out, "0") << "pixels differing between the window and the screenshot tool's render";
    if (const char* keep = std::getenv("ZT_KEEP_PICTURES"))
        ZT_Test::runTool({"cp", window, offscreen, flat, keep});
}

// The inspector ("i") shows the clicked knob; a click on its "use modulo"
// field turns the property on, Control-U turns it off again and Control-R
// on once more.
TEST(GuiEditorSessionX11, AnInspectorFieldEditIsUndoneWithTheKeyboard) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    GuiEditorWindow e;
    ASSERT_TRUE(e.vm->isEditModeOn());
    ZT_ViewControl* inspector = e.control("*i*Inspector");
    ASSERT_NE(inspector, nullptr) << "the GUI editor's own script has an inspector";
    e.xdotool({"key", "--window", e.windowId(), "i"}, [&] { return inspector->isVisible(false); });
    ASSERT_TRUE(inspector->isVisible(false));
    // The inspector beside the edited controls, where the screen shows it
    // (a skin author drags it there; the pane is movable).
    inspector->moveBy(false, false, 420 - inspector->getBounds().x, 0 - inspector->getBounds().y);

    ZT_ViewControl* fine = e.control("Fine");
    auto* name = dynamic_cast<ZT_View_EditMenus*>(e.control("*i*CtrlName"));
    ASSERT_NE(name, nullptr);
    std::vector<std::string> click = e.move(133, 95);
    click.insert(click.end(), {"click", "1"});
    e.xdotool(click, [&] { return fine->isInSelection() && name->getTarget() == fine; });
    ASSERT_EQ(name->getTarget(), fine);
    EXPECT_STREQ(name->getShownText(), "Fine");

    ZT_View_EditMenus* modulo = nullptr;
    for (int i = 0; modulo == nullptr; ++i) {
        auto* row = dynamic_cast<ZT_View_EditMenus*>(
            e.control(("*i*CtrlProperty" + std::to_string(i)).c_str()));
        ASSERT_NE(row, nullptr) << "no \"use modulo\" row";
        const char* caption = row->getLabelText();
        if (caption != nullptr && std::string(caption) == "use modulo") modulo = row;
    }
    ASSERT_TRUE(modulo->isVisible(false));
    ASSERT_STREQ(modulo->getShownText(), "NO");
    const ZT_Rect at = modulo->getBounds();
    click = e.move(at.x + at.w / 2, at.y + at.h / 2);
    click.insert(click.end(), {"click", "1"});
    e.xdotool(click,
              [&] { return std::string(modulo->getShownText()) == "YES" && !e.vm->isTracking(); });
    ASSERT_STREQ(modulo->getShownText(), "YES");
    EXPECT_TRUE(fine->isInSelection()) << "the inspector's click leaves the selection";

    e.xdotool({"key", "--window", e.windowId(), "ctrl+u"},
              [&] { return std::string(modulo->getShownText()) == "NO"; });
    EXPECT_STREQ(modulo->getShownText(), "NO");
    e.xdotool({"key", "--window", e.windowId(), "ctrl+r"},
              [&] { return std::string(modulo->getShownText()) == "YES"; });
    EXPECT_STREQ(modulo->getShownText(), "YES");
}

}  // namespace
