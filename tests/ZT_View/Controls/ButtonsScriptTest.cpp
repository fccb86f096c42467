// The buttons' GUI-script lines: the fixture with every button type, the
// radio group, the state button and the info display is read over the
// product's engine, saved, read from that save and saved again; the saves
// are equal and the first equals its golden. The references the buttons'
// keys name (client pane, master, the info display's action) are resolved.
#include <gtest/gtest.h>

#include "ZT_View/Controls/ZT_View_Button.h"
#include "ZT_View/View_ButtonAction.h"
#include "ZT_View/ZT_ViewControl.h"
#include "ZT_View/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/ControlsScriptRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <string>

using ZT_ControlsTest::ScriptEngineEditor;

namespace {

const char* const kButtonsFixture[][2] = {
    {"Info", "InfoDisplay"},         {"Show Pages", "Button On-Off"}, {"Surround", "Button On-Off"},
    {"No LFE", "Button On-Off"},     {"Init", "Button On-Off"},       {"Manual", "Button On-Off"},
    {"Learn", "Radio/Buttongroup"}, {"Tag", "StateButton"}};

ZT_ViewControl* buttonsFixtureControl(ScriptEngineEditor& editor, const char* name) {
    return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(editor.vm->getRootControl(), name));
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
