// The modulation assigner in a window over the matrix test product
// (tests/support/MatrixTestProduct.h), driven by xdotool: a beam dragged
// from the assigner onto a knob routes the source to the knob's parameter
// through the first free matrix module, and the knob's right-click menu
// ("remove modulation") clears that slot again. Each step waits on what the
// engine holds, never on time.
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModAssigner.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "tests/ZT_View/Controls/X11/X11WindowInput.h"
#include "tests/support/MatrixTestProduct.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

const char kMatrixScript[] =
    "CONTROL type='Pane' name='Main' bounds='0 0 320 200' parent='root' layerMask='1'\n"
    "CONTROL type='Knob' name='Cutoff' bounds='20 60 48 48' parent='Main' layerMask='1'\n"
    "PARAMETER control='Cutoff' port='Knob Value' module='Flt1' parameter='Cutoff'\n"
    "CONTROL type='ModAssigner' name='LFO Beam' bounds='200 20 80 16' parent='Main' layerMask='1'\n"
    "PROPERTY control='LFO Beam' name='ModSource' id='0' value='LFO 1'\n";

struct MatrixEditorX11 {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::MatrixTestProduct> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_ProcessDescription description = {};
    std::unique_ptr<ZT_Pulsemire_X11View> view;
    ZT_X11_ViewMan* vm = nullptr;
    std::atomic<int> menusShown{0};

    MatrixEditorX11() {
        ZT_ControlFactories::provideControlFactories();
        engine = std::make_unique<ZT_Test::MatrixTestProduct>();
        engine->engage();
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        view = std::make_unique<ZT_Pulsemire_X11View>();
        vm = new ZT_X11_ViewMan(door.get(), nullptr, nullptr, view.get());
        view->setViewMan(vm, true);
        // A player's editor: no GUI-edit mode.
        description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        vm->setProcessDescription(&description);
        vm->onMenuShown = [this] { ++menusShown; };
        view->openTopLevel("Matrix test", {0, 0, 100, 100});
        vm->setPath(ZT_ViewMan::kPathMainScript, data.write("Main.txt", kMatrixScript).string());
        ZT_Rect rect = {0, 0, 0, 0};
        vm->setUpGUI((data.path() / "data").string(), &rect);
        if (view->getWindow() != nullptr) view->getWindow()->move(0, 0);
        ZT_ControlsTest::xdotoolServing(
            vm, {"search", "--sync", "--onlyvisible", "--name", "^Matrix test$"});
    }
    ~MatrixEditorX11() {
        view.reset();
        door.reset();
    }
    std::string windowId() const {
        return view->getWindow() != nullptr ? std::to_string(view->getWindow()->nativeId()) : "";
    }
    // A control's centre in window pixels.
    std::pair<int, int> centre(const char* name) {
        auto* c =
            dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
        if (c == nullptr) return {0, 0};
        const ZT_Rect& b = c->getBounds();
        const float s = vm->getGuiScale();
        return {static_cast<int>((b.x + b.w / 2) * s), static_cast<int>((b.y + b.h / 2) * s)};
    }
};

}  // namespace

TEST(ModulationX11, ABeamOntoAKnobAssignsAndTheKnobsMenuRemovesIt) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    MatrixEditorX11 e;
    const int32_t cutoff = e.engine->index("Flt1:Cutoff");
    const auto [ax, ay] = e.centre("LFO Beam");
    const auto [kx, ky] = e.centre("Cutoff");
    ASSERT_GT(kx, 0);
    const std::string id = e.windowId();
    // Press on the assigner, move onto the knob, release there: each step
    // waits until the editor has seen it.
    auto* assigner = dynamic_cast<ZT_View_ModAssigner*>(
        ZT_ViewMan::findViewNode(e.vm->getRootControl(), "LFO Beam"));
    auto* knob =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(e.vm->getRootControl(), "Cutoff"));
    ASSERT_TRUE(assigner != nullptr && knob != nullptr);
    ZT_ControlsTest::xdotoolServing(
        e.vm,
        {"mousemove", "--window", id, std::to_string(ax), std::to_string(ay), "mousedown", "1"},
        [&] { return assigner->isShowing(); });
    ASSERT_TRUE(assigner->isShowing()) << "the press did not reach the assigner";
    ZT_ControlsTest::xdotoolServing(
        e.vm,
        {"mousemove", "--window", id, std::to_string((ax + kx) / 2), std::to_string((ay + ky) / 2),
         "mousemove", "--window", id, std::to_string(kx), std::to_string(ky)},
        [&] { return assigner->getDropTarget() == knob; });
    ASSERT_EQ(assigner->getDropTarget(), knob) << "the beam never reached the knob";
    ZT_ControlsTest::xdotoolServing(e.vm, {"mouseup", "1"}, [&] {
        return e.engine->value("MM1:Dest1") == static_cast<float>(cutoff);
    });
    ASSERT_EQ(e.engine->value("MM1:Dest1"), static_cast<float>(cutoff))
        << "the beam assigned nothing";
    EXPECT_EQ(e.engine->value("MM1:Source"), 1) << "LFO 1";

    // The knob's menu: its last entry is "remove modulation", whose only
    // entry names LFO 1 in MM1's first slot.
    ZT_ControlsTest::clickThenKeysServing(e.vm, id, kx, ky, 3, {"Up", "Right", "Return"},
                                          e.menusShown,
                                          [&] { return e.engine->value("MM1:Dest1") == 0; });
    EXPECT_EQ(e.engine->value("MM1:Dest1"), 0) << "the slot was cleared";
}
