// The product's engine and an editor with the GUI editor on, whose main
// script is a copy of a fixture: the controls' script round trips. The
// data folder (Images, Fonts) is a fresh one unless given; without the GUI
// editor the script loads as the product loads it. Made without opening,
// the editor opens (setUpGUI, which initializes it) at open().
#pragma once

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/support/TestViewMan.h"

#include <functional>
#include <memory>
#include <string>

namespace ZT_ControlsTest {

struct ScriptEngineEditor {
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::string scriptPath;
    std::string dataFolder;
    std::unique_ptr<ZT_Test::TestViewMan> vm;

    // `beforeEngage` sets the engine up before it engages (e.g. its meta XY
    // axes, setXYLayout).
    explicit ScriptEngineEditor(const std::string& script, const std::string& folder = {},
                                bool guiEditor = true, bool openNow = true,
                                const std::function<void(ZT_AudioMan&)>& beforeEngage = {}) {
        ZT_ControlFactories::provideControlFactories();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        if (beforeEngage) beforeEngage(*engine);
        engine->engage();
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = guiEditor ? 1 : 0;
        scriptPath = data.write("Main.txt", script).string();
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setPath(ZT_ViewMan::kPathMainScript, scriptPath);
        dataFolder = folder.empty() ? (data.path() / "data").string() : folder;
        if (openNow) open();
    }
    void open() { vm->setUpGUI(dataFolder); }
    ~ScriptEngineEditor() {
        vm.reset();  // the editor goes before its door and engine
        door.reset();
    }
    std::string save() {
        vm->saveSetup();
        return ZT_Test::readFile(scriptPath);
    }
};

}  // namespace ZT_ControlsTest
