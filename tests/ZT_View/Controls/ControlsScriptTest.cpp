// The controls' GUI-script lines: a fixture holding one of every value and
// text control, with attributes off their defaults, over the product's
// engine, is read, saved, read from that save and saved again; the two
// saves are equal byte for byte and the first equals its golden, so that
// what a control writes is what it reads. The buttons' fixture (buttons,
// radio group, state button, info display) likewise, its references
// (client pane, master, the info display's action) resolved.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/View_ButtonAction.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"

#include <boost/filesystem.hpp>
#include <memory>
#include <string>

namespace fs = boost::filesystem;

namespace {

// The fixture's controls: name and type.
const char* const kEveryControl[][2] = {
    {"Caption", "Label"},        {"Search", "TextInput"},
    {"Filter", "Header"},        {"Cutoff Value", "ValueDisplay"},
    {"Cutoff", "Knob"},          {"Gate Mode", "Rotary Switch"},
    {"Resonance", "Rec_Knob"},   {"Multiply", "EncoderRGB"},
    {"LFO Shape", "RadiusDial"}, {"Snapshots", "SnapshotDial"}};

// The product's engine and an editor with the GUI editor on whose main
// script is a copy of `script`.
struct ScriptEngineEditor {
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    fs::path scriptPath;
    std::unique_ptr<ZT_Test::TestViewMan> vm;

    explicit ScriptEngineEditor(const std::string& script) {
        ZT_ControlFactories::provideControlFactories();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 1;
        scriptPath = data.write("Main.txt", script);
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setPath(ZT_ViewMan::kPathMainScript, scriptPath.string());
        vm->setUpGUI((data.path() / "data").string());
    }
    ~ScriptEngineEditor() {
        vm.reset();  // the editor goes before its door and engine
        door.reset();
    }
    std::string save() {
        vm->saveSetup();
        return ZT_Test::readFile(scriptPath);
    }
};

}  // namespace

TEST(ControlsScript, EveryControlSavesTheTextItRead) {
    ZT_Test::LogCapture log;
    const std::string fixture =
        ZT_Test::readFile(ZT_Test::sourceDir() / "tests/ZT_View/Controls/scripts/EveryControl.txt");
    std::string first, second;
    {
        ScriptEngineEditor editor(fixture);
        ZT_ViewControl* root = editor.vm->getRootControl();
        for (const auto& [name, type] : kEveryControl) {
            auto* c = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, name));
            ASSERT_NE(c, nullptr) << name;
            EXPECT_STREQ(c->getTypeName(), type);
        }
        first = editor.save();
    }
    {
        ScriptEngineEditor editor(first);
        second = editor.save();
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/EveryControl.golden", first));
    // Every PARAMETER line found its parameter.
    EXPECT_EQ(log.text().find("not found"), std::string::npos);
}

namespace {

const char* const kButtonsFixture[][2] = {
    {"Info", "InfoDisplay"},        {"Show Pages", "Button On-Off"}, {"Surround", "Button On-Off"},
    {"No LFE", "Button On-Off"},    {"Init", "Button On-Off"},       {"Manual", "Button On-Off"},
    {"Learn", "Radio/Buttongroup"}, {"Tag", "StateButton"}};

ZT_ViewControl* buttonsFixtureControl(ScriptEngineEditor& editor, const char* name) {
    return dynamic_cast<ZT_ViewControl*>(
        ZT_ViewMan::findViewNode(editor.vm->getRootControl(), name));
}

}  // namespace

TEST(ButtonsScript, EveryButtonTypeSavesTheTextItRead) {
    ZT_Test::LogCapture log;
    const std::string fixture =
        ZT_Test::readFile(ZT_Test::sourceDir() / "tests/ZT_View/Controls/scripts/Buttons.txt");
    std::string first, second;
    {
        ScriptEngineEditor editor(fixture);
        for (const auto& [name, type] : kButtonsFixture) {
            ZT_ViewControl* c = buttonsFixtureControl(editor, name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_STREQ(c->getTypeName(), type);
        }
        auto* pages = dynamic_cast<ZT_View_Button*>(buttonsFixtureControl(editor, "Show Pages"));
        auto* client = dynamic_cast<ZT_View_Button*>(buttonsFixtureControl(editor, "No LFE"));
        auto* init = dynamic_cast<ZT_View_Button*>(buttonsFixtureControl(editor, "Init"));
        EXPECT_EQ(pages->getClientPane(), buttonsFixtureControl(editor, "Extras"));
        EXPECT_EQ(client->getMaster(), buttonsFixtureControl(editor, "Surround"));
        ASSERT_EQ(init->getButtonActions().size(), 1u);
        EXPECT_EQ(init->getButtonActions()[0]->getId(), "InfoDisplay:init plugin state confirm");
        first = editor.save();
    }
    {
        ScriptEngineEditor editor(first);
        second = editor.save();
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/Buttons.golden", first));
    EXPECT_EQ(log.text().find("not found"), std::string::npos);
    EXPECT_EQ(log.text().find("WOOOPS"), std::string::npos);
}
