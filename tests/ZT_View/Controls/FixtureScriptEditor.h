// The editor of a controls fixture script (tests/ZT_View/Controls/scripts/):
// the fake view interface with the fixture's parameters, the GUI editor
// on, the script read as the product's main script; its save, and its
// picture.
#pragma once

#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/support/FakeViewInterface.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <functional>
#include <string>

namespace ZT_ControlsTest {

struct FixtureScriptEditor {
    using Parameters = std::function<void(ZT_Test::FakeViewInterface&)>;
    ZT_Test::ViewRig rig;
    ZT_Test::TestViewMan* vm = nullptr;

    // At GScale `gscale` (0: 100 %, 10: 200 %).
    FixtureScriptEditor(const std::string& script, float gscale, const Parameters& parameters)
        : rig("TestProduct", gscale, true) {
        ZT_ControlFactories::provideControlFactories();
        parameters(rig.door);
        rig.writeScript("EditorSetup.txt", "// panes\n");
        rig.writeScript("TestProduct.txt", script);
        vm = &rig.openReadingScripts();
    }
    std::string save() {
        vm->saveSetup();
        return ZT_Test::readFile(rig.data.path() / "Scripts/TestProduct.txt");
    }
    // After a tick; with `running` outside GUI-edit mode, where the timer
    // chain polls the controls' meters.
    std::string picture(bool running = false) {
        if (running) vm->setEditMode(false);
        vm->timerUpdate();
        return editorPicture(*vm);
    }
    // The fixture `name`'s text.
    static std::string script(const char* name) {
        return ZT_Test::readFile(ZT_Test::sourceDir() / "tests/ZT_View/Controls/scripts" / name);
    }
};

}  // namespace ZT_ControlsTest
