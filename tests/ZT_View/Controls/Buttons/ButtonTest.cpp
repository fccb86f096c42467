// The on/off button through the headless view manager: on gives the
// minimum, the push timing, master and client buttons, named actions bound
// from a script value ("provider->action") and written back (names holding
// "->" are logged, not written), a deleted provider's actions dropped, the
// engine's context menu shown once per new menu, and its script keys.
#include <gtest/gtest.h>

#include "ZT_View/Controls/ZT_EngineMenu.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/View_ButtonAction.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A control that offers named actions, as a table offers its page steps.
class ButtonTestProvider : public ZT_ViewControl, public View_AbstractButtonActionProvider {
public:
    // Counts its runs in the provider's counter instead of doing any work. Both actions share that
    // counter, so a test sees that an action ran, but not which one.
    struct CountingAction : View_ButtonAction {
        CountingAction(View_AbstractButtonActionProvider* p, const char* name, int32_t* runs)
            : View_ButtonAction(p, name, false), runs(runs) {}
        void perform() override { ++*runs; }
        int32_t* runs;
    };
    // The name matters: it is the part before the arrow in a script value. The provider owns its
    // actions through the unique pointers, so they die with it.
    ButtonTestProvider(ZT_ViewMan* vm, const char* name) : ZT_ViewControl(vm, nullptr) {
        setName(name);
        addButtonAction(std::make_unique<CountingAction>(this, "next Page", &runs));
        addButtonAction(std::make_unique<CountingAction>(this, "prev Page", &runs));
    }
    // Lets code that holds a plain control reach the provider interface without a cast.
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    std::string getButtonActionProviderName() override { return getName(); }
    std::string getButtonActionProviderTypeName() override { return "ButtonTestProvider"; }
    int32_t runs = 0;
};

// A button at (20, 20, 40, 16) on "Sw:Mode", an integer `minimum`..`maximum`
// at `value`.
struct ButtonTestEditor {
    // One editor with one button on one parameter. A test can add further controls through `more`,
    // which runs inside the open callback once the button exists and is connected.
    ControlsEditor e;
    ZT_View_Button* button = nullptr;
    int32_t mode = 0;
    ButtonTestEditor(float minimum = 0, float maximum = 1, float value = 0,
                     ControlsEditor::Build more = {}) {
        // Registered before open, since the callback connects the button to it.
        mode = e.door().addParameter("Sw", "Mode", k_integer, minimum, maximum, value);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            button =
                ControlsEditor::make<ZT_View_Button>(v, root, "Button On-Off", {20, 20, 40, 16});
            button->connectParameterPort(0, e.parameter(mode));
            if (more) more(v, root);
        });
        // Leaves edit mode, so that clicks work the button as they do for a player rather than
        // edit the GUI.
        button->setEditMode(false);
    }
    void click() {
        // (30, 28) lies inside the button, which covers 20 to 60 in x and 20 to 36 in y.
        e.press({30, 28});
        e.release({30, 28});
    }
    float value() { return e.door().value(mode); }
    std::string scriptLines() {
        // The lines go through a temporary file that vanishes when closed. The rewind between
        // writing and reading is required, both to reach the start and to change direction.
        std::FILE* f = std::tmpfile();
        button->outputProperties(f);
        std::rewind(f);
        std::string text;
        char chunk[256];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, f)) text.append(chunk, n);
        std::fclose(f);
        return text;
    }
};

// A pane "Extra" at (100, 20, 60, 60) under `root`.
ZT_ViewControl* buttonTestPane(TestViewMan& v, ZT_ViewControl* root) {
    const ZT_Rect area = {100, 20, 60, 60};
    ZT_ViewControl* pane = v.createControl("Pane", &area);
    pane->setName("Extra");
    root->addControl(pane, ZT_ViewControl::kAllLayers, false);
    return pane;
}

}  // namespace

TEST(Button, OnTogglesToTheParametersMinimumNotZero) {
    // The range is 2 to 5 and the on value is 5. The first click goes from 5 to 2, the minimum,
    // and the second goes back to 5; a toggle to 0 would leave the range.
    ButtonTestEditor b(2, 5, 5);
    b.button->setOnValue(5);
    b.click();
    EXPECT_FLOAT_EQ(b.value(), 2);
    b.click();
    EXPECT_FLOAT_EQ(b.value(), 5);
}

TEST(Button, APushShowsOnForThreeTicksOrUntilReleaseWhicheverIsLater) {
    struct Row {
        int32_t ticksHeld, ticksAfter;
        float value;
        const char* why;
    };
    // The three ticks count from the press. Released at once, the button is still on after two
    // ticks and off after the third. Held for five ticks, it has passed that time, so the release
    // alone turns it off without another tick.
    const Row rows[] = {
        {0, 2, 1, "released at once: still on after two ticks"},
        {0, 3, 0, "released at once: back on the third tick"},
        {5, 0, 0, "held longer: back at the release"},
    };
    for (const Row& row : rows) {
        ButtonTestEditor b;
        b.button->setProperty("PushOnly", 1, "Yes");
        b.e.press({30, 28});
        EXPECT_FLOAT_EQ(b.value(), 1) << row.why;
        for (int32_t i = 0; i < row.ticksHeld; ++i) b.e.tick();
        // While the mouse is held the button stays on, even after the three ticks are over.
        EXPECT_FLOAT_EQ(b.value(), 1) << row.why;
        b.e.release({30, 28});
        for (int32_t i = 0; i < row.ticksAfter; ++i) b.e.tick();
        EXPECT_FLOAT_EQ(b.value(), row.value) << row.why;
    }
}

TEST(Button, AClientSetsItsMastersParameterAndShowsOnWhenItMatches) {
    // Filled by the callback with two buttons below the first, at y = 50 and y = 70.
    ZT_View_Button* clients[2] = {};
    ButtonTestEditor b(0, 3, 0, [&](TestViewMan& v, ZT_ViewControl* root) {
        for (int32_t i = 0; i < 2; ++i)
            clients[i] = ControlsEditor::make<ZT_View_Button>(v, root, "Button On-Off",
                                                              {20, 50.0f + 20 * i, 40, 16});
    });
    // The master is marked before the clients name it, and the assertion below makes sure that
    // each link was made.
    b.button->setProperty("isMaster", 0, "YES");
    for (int32_t i = 0; i < 2; ++i) {
        clients[i]->setEditMode(false);
        clients[i]->setProperty("master", 1, b.button->getName());
        // The clients stand for the values 2 and 3 of the master's parameter, whose range is 0 to
        // 3.
        clients[i]->setOnValue(static_cast<float>(i + 2));
        ASSERT_EQ(clients[i]->getMaster(), b.button);
    }
    // The press alone sets the value; no release is needed.
    b.e.press({30, 78});  // the second client, on value 3
    EXPECT_FLOAT_EQ(b.value(), 3);
    EXPECT_EQ(clients[1]->getParamInfo(0), nullptr) << "no parameter of its own";
    EXPECT_FLOAT_EQ(clients[1]->getButtonValue(), 3);
    EXPECT_FALSE(clients[0]->isOn());
    EXPECT_TRUE(clients[1]->isOn());
    // Pressing the other client moves the shared parameter to 2. Both buttons take their state
    // from it, so the second one goes off without being touched.
    b.e.press({30, 58});
    EXPECT_FLOAT_EQ(b.value(), 2);
    EXPECT_TRUE(clients[0]->isOn());
    EXPECT_FALSE(clients[1]->isOn());
}

TEST(Button, AScriptValueBindsTheProvidersActionOnlyWithTheArrow) {
    struct Row {
        const char* value;
        // Serves for two checks: how many actions get bound, and how often the provider's action
        // runs on one click.
        size_t bound;
        const char* logged;
    };
    const Row rows[] = {
        {"Table->next Page", 1, "yo, action found"},
        {"Table-next Page", 0, "no delimiter '->' found, will ignore: Table-next Page"},
        {"Nobody->next Page", 0, "provider control with name Nobody totally not found"},
    };
    for (const Row& row : rows) {
        ButtonTestProvider* table = nullptr;
        ButtonTestEditor b(0, 1, 0, [&](TestViewMan& v, ZT_ViewControl* root) {
            // Added within the callback, so the provider can be found by name when the property is
            // set later.
            table = new ButtonTestProvider(&v, "Table");
            root->addControl(table, ZT_ViewControl::kAllLayers, false);
        });
        ZT_Test::LogCapture log;  // after the editor: its home is the log's
        b.button->setProperty("buttonAction", 0, row.value);
        EXPECT_EQ(b.button->getButtonActions().size(), row.bound) << row.value;
        EXPECT_NE(log.text().find(row.logged), std::string::npos) << log.text();
        b.click();
        // A value that bound nothing leaves an ordinary button: the click goes through and the
        // counter stays 0.
        EXPECT_EQ(table->runs, static_cast<int32_t>(row.bound)) << row.value;
        if (row.bound > 0) {
            // What is written has the same form as what was read, so a saved script binds the
            // action again.
            EXPECT_NE(b.scriptLines().find("name='buttonAction' id='0' value='Table->next Page'"),
                      std::string::npos);
        }
    }
}

TEST(Button, AnActionNameHoldingTheArrowIsLoggedInsteadOfWritten) {
    ButtonTestProvider* odd = nullptr;
    ButtonTestEditor b(0, 1, 0, [&](TestViewMan& v, ZT_ViewControl* root) {
        // With the arrow in the provider's name, "Pages->Odd->next Page" would be cut at the first
        // arrow or the last, and a reader couldn't tell which one was meant.
        odd = new ButtonTestProvider(&v, "Pages->Odd");
        root->addControl(odd, ZT_ViewControl::kAllLayers, false);
    });
    std::vector<View_ButtonAction*> actions;
    odd->getButtonActions(actions);
    // Bound directly, because the script form can't express this name. The button has the action,
    // and the trouble shows only when it is written out.
    b.button->addButtonAction(actions[0], odd);
    ZT_Test::LogCapture log;
    const std::string lines = b.scriptLines();
    EXPECT_EQ(lines.find("buttonAction"), std::string::npos) << lines;
    EXPECT_NE(log.text().find("You shall not use \"->\""), std::string::npos);
    EXPECT_NE(log.text().find("provider: Pages->Odd"), std::string::npos);
}

TEST(Button, ADeletedProvidersActionsAreDroppedNotRun) {
    ButtonTestProvider* table = nullptr;
    ButtonTestEditor b(0, 1, 0, [&](TestViewMan& v, ZT_ViewControl* root) {
        table = new ButtonTestProvider(&v, "Table");
        root->addControl(table, ZT_ViewControl::kAllLayers, false);
    });
    b.button->setProperty("buttonAction", 0, "Table->prev Page");
    ASSERT_EQ(b.button->getButtonActions().size(), 1u);
    // The provider leaves the control tree before it is deleted, so the tree doesn't keep a
    // pointer to it.
    table->unlink();
    delete table;  // its actions go with it
    // The button's list is empty without any call on the button, so deleting the provider reaches
    // the buttons that use its actions.
    EXPECT_TRUE(b.button->getButtonActions().empty());
    b.click();  // would run a freed action
    EXPECT_EQ(b.scriptLines().find("buttonAction"), std::string::npos);
}

TEST(Button, TheEnginesMenuIsShownOncePerNewMenu) {
    // Declared before the editor and so destroyed after it: the parameter below holds a plain
    // pointer to this record.
    ZT_EngineMenuRecord record;
    int32_t chosen = 0;
    record.menu.addAction("Reset", [&] { ++chosen; });
    int32_t menuParameter = 0;
    ButtonTestEditor b;
    menuParameter = b.e.door().addParameter("Sw", "Menu", 0x804, 0, 16, 0);
    // Port 2 is the menu's port. The parameter's value is a pointer, so the next line stores the
    // record's address in it, and the button reaches the menu from there.
    b.button->connectParameterPort(2, b.e.parameter(menuParameter));
    *static_cast<ZT_EngineMenuRecord**>(b.e.door().getParameterValue(menuParameter)) = &record;
    // The answer is set before the click, so the menu is answered as soon as it is shown.
    b.e.vm->answerMenuWith("Reset");
    b.click();
    EXPECT_EQ(b.e.vm->getShownMenus().size(), 0u) << "no new menu yet";
    // Marks the menu as new. The button shows it on the next click and sets the mark back to 0,
    // which is why the click after that shows nothing.
    record.pending = 1;
    b.click();
    ASSERT_EQ(b.e.vm->getShownMenus().size(), 1u);
    EXPECT_EQ(b.e.vm->getShownMenus()[0][0], "Reset");
    // The chosen item's action still ran, although the items were moved out of the record.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(record.pending, 0);
    EXPECT_TRUE(record.menu.getItems().empty()) << "the items moved out";
    b.click();
    EXPECT_EQ(b.e.vm->getShownMenus().size(), 1u) << "shown once";
}

TEST(Button, ItsScriptKeysAreWrittenWithTheirIdsAndReadBack) {
    ZT_ViewControl* pane = nullptr;
    ButtonTestEditor b(
        0, 1, 0, [&](TestViewMan& v, ZT_ViewControl* root) { pane = buttonTestPane(v, root); });
    b.button->setProperty("ActionID", 1, "5F6C6E6B");
    b.button->setProperty("PushOnly", 1, "Yes");
    b.button->setProperty("clientpane", 1, "Extra");
    // The key takes the action as eight hex digits and is written back in the same form.
    EXPECT_EQ(b.button->getActionId(), ZT_View_Button::kActionLink);
    EXPECT_TRUE(b.button->isPushOnly());
    EXPECT_EQ(b.button->getClientPane(), pane);
    // The editor gave the button its name, so the expected lines are built from it instead of a
    // fixed text.
    const std::string name = b.button->getName();
    const std::string lines = b.scriptLines();
    for (const std::string& line :
         {"name='clientpane' id='1' value='Extra'", "name='ActionID' id='1' value='5F6C6E6B'",
          "name='PushOnly' id='1' value='Yes'"})
        EXPECT_NE(lines.find("PROPERTY control='" + name + "' " + line), std::string::npos)
            << lines;
    // A spelling that doesn't match is not ignored: it turns the setting off, although it was on
    // before.
    b.button->setProperty("PushOnly", 1, "yes");
    EXPECT_FALSE(b.button->isPushOnly()) << "exactly \"Yes\"";
}

TEST(Button, TheClientPaneFollowsTheValueAndAHiddenPaneTurnsTheButtonOff) {
    ZT_ViewControl* pane = nullptr;
    ButtonTestEditor b(
        0, 1, 0, [&](TestViewMan& v, ZT_ViewControl* root) { pane = buttonTestPane(v, root); });
    // The pane is given by its name and must already be in the editor.
    b.button->setProperty("clientpane", 1, "Extra");
    b.click();
    EXPECT_TRUE(pane->isVisible(false));
    EXPECT_FLOAT_EQ(b.value(), 1);
    b.click();
    EXPECT_FALSE(pane->isVisible(false));
    b.click();
    ASSERT_TRUE(b.button->isOn());
    // Hides the pane behind the button's back. The button learns of it on the next tick and then
    // goes off, so it doesn't show on for a closed pane.
    pane->setVisible(false, ZT_ViewControl::kAllLayers, false);  // closed by its own button
    b.e.tick();
    EXPECT_FALSE(b.button->isOn());
}

TEST(Button, TheInfoLineNamesTheValueUnlessAnotherFormatterHasNoNames) {
    ButtonTestEditor b(0, 1, 1);
    b.e.door().setValueNames(b.mode, {"Bypass", "Active"});
    // The value names were set after the editor had opened, so the port is connected again to pick
    // them up.
    b.button->connectParameterPort(0, b.e.parameter(b.mode));
    // A marker in the display: if it is still there after the update, the button wrote nothing.
    std::snprintf(b.e.vm->getDisplayInfo(0)->value, 32, "%s", "stale");
    b.button->updateInfoLine();
    EXPECT_STREQ(b.e.vm->getDisplayInfo(0)->name, "Sw Mode");
    EXPECT_STREQ(b.e.vm->getDisplayInfo(0)->value, "Active");
    // A formatter other than "generic": no value names, no info line.
    b.button->getPort(0)->valueToString = b.e.vm->getValueToStringObject("hertz");
    // Connected again under the new formatter, so that the button looks once more at whether it
    // has value names.
    b.button->connectParameterPort(0, b.e.parameter(b.mode));
    std::snprintf(b.e.vm->getDisplayInfo(0)->value, 32, "%s", "stale");
    b.button->updateInfoLine();
    EXPECT_STREQ(b.e.vm->getDisplayInfo(0)->value, "stale");
}

TEST(Button, ALinkButtonOpensOnlyWebLinksWithoutAShell) {
    struct Row {
        const char* link;
        bool opened;
    };
    const Row rows[] = {
        {"https://example.org/manual", true},
        {"http://example.org/", true},
        {"file:///etc/passwd", false},
        {"$(touch /tmp/pwned)", false},
    };
    for (const Row& row : rows) {
        ButtonTestEditor b;
        b.button->setAction(ZT_View_Button::kActionLink, row.link, false);
        b.click();
        EXPECT_EQ(b.e.vm->opened.size(), row.opened ? 1u : 0u) << row.link;
        // Checks for an entry first, because the expectation above doesn't stop the test and
        // reading an empty list would be undefined.
        if (row.opened && !b.e.vm->opened.empty()) EXPECT_EQ(b.e.vm->opened[0], row.link);
    }
}

TEST(Button, TheHelpMenuOffersAUserGuideOnlyWhenExactlyOneFileMatches) {
    struct Row {
        std::vector<std::string> files;
        bool guide;
    };
    // The text "user guide" may stand anywhere in the file name, as "old user guide.pdf" shows.
    // Two matches count like none, since there is no telling which one is meant.
    const Row rows[] = {
        {{}, false},
        {{"old user guide.pdf"}, true},
        {{"a user guide.pdf", "b user guide.pdf"}, false},
    };
    for (const Row& row : rows) {
        ButtonTestEditor b;
        const ZT_OptionalPath docs = SFindDirectoryForProduct(
            ZT_FolderType::Documentation, ZT_FolderDomain::Local, &b.e.vm->getProcessDescription(),
            ZT_FolderCreateMode::CreateIfMissing);
        ASSERT_TRUE(docs.has_value());
        // The stream is a temporary that closes at the end of the statement, so each file is
        // complete on disk before the click looks for it.
        for (const std::string& f : row.files) std::ofstream((*docs / f).string()) << "%PDF";
        b.button->setAction(ZT_View_Button::kActionWeb, "Help", false);
        // Closes the menu without a choice, so the test sees the items offered and no action runs.
        b.e.vm->answerMenuWithNothing();
        b.click();
        ASSERT_EQ(b.e.vm->getShownMenus().size(), 1u);
        const std::vector<std::string>& shown = b.e.vm->getShownMenus()[0];
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "User Guide"), row.guide ? 1 : 0)
            << row.files.size() << " files";
        // This item doesn't depend on the files and is there in all three cases, which also shows
        // that the right menu was opened.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Install Soundset..."), 1);
    }
}

TEST(Button, TheMirrorPortGetsTheNewValueAndACloneOfAMasterIsItsClient) {
    ButtonTestEditor b;
    const int32_t mirror = b.e.door().addParameter("Sw", "Copy", k_integer, 0, 1, 0);
    // Port 1 is the mirror: a click writes the new value to it as well as to the parameter on port
    // 0.
    b.button->connectParameterPort(1, b.e.parameter(mirror));
    b.click();
    EXPECT_FLOAT_EQ(b.e.door().value(mirror), 1);
    EXPECT_FLOAT_EQ(b.value(), 1);
    b.button->setProperty("isMaster", 0, "YES");
    b.button->setEditMode(true);
    auto* copy = dynamic_cast<ZT_View_Button*>(b.button->clone(false, nullptr, 0, 20));
    ASSERT_NE(copy, nullptr);
    // Although its source is a master, the copy doesn't become a second master on the same
    // parameter but follows the first one.
    EXPECT_EQ(copy->getMaster(), b.button);
}
