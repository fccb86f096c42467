// The headless platform view manager: its folders and images, the window
// context that follows the GUI scale, scripted answers to menus and text
// input, and the clipboard in memory.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <boost/filesystem.hpp>
#include <cstring>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

TEST(HeadlessViewMan, SetUpRegistersTheFoldersAndLoadsTheImages) {
    ZT_Test::LogCapture log;
    ViewRig rig;
    const std::vector<uint8_t> red = {255, 0, 0, 255};
    rig.data.write("Images/b.png", ZT_Test::encodePngRgba8(1, 1, red));
    rig.data.write("Images/a.png", ZT_Test::encodePngRgba8(1, 1, red));
    rig.data.write("Images/notes.txt", "not an image");
    TestViewMan& vm = rig.open();
    for (const char* folder : {"Scripts", "Images", "Fonts"})
        EXPECT_TRUE(boost::filesystem::is_directory(rig.data.path() / folder)) << folder;
    EXPECT_EQ(vm.getPath(ZT_ViewMan::kPathMainScript),
              (rig.data.path() / "Scripts" / "TestProduct.txt").string());
    ASSERT_NE(vm.getGraphicsList(), nullptr);
    EXPECT_STREQ(vm.getGraphicsList()->getName(), "a");  // sorted by file name
    EXPECT_NE(vm.getGraphic("b"), nullptr);
    EXPECT_EQ(vm.getGraphic("notes"), nullptr);
    EXPECT_EQ(vm.loadSetups, 1);

    // Without a data folder nothing is registered and the installation
    // error replaces the GUI.
    ViewRig bare;
    bare.viewMan = std::make_unique<TestViewMan>(&bare.door, &bare.description);
    bare.viewMan->setUpGUI("");
    EXPECT_EQ(bare.viewMan->getPath(ZT_ViewMan::kPathScripts), "");
    EXPECT_EQ(bare.viewMan->loadSetups, 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("ERROR(setUpGUI): could not create pathes."), std::string::npos);
    EXPECT_NE(text.find("Installation Issue: No GUI resources"), std::string::npos);
    EXPECT_NE(text.find("ERROR(ZT_ViewMan::initialize): image path not set."), std::string::npos);
}

// Mend: the GUI scale hands the context its scale and its pixel size in
// one call, so a window's buffer and scale never disagree.
TEST(HeadlessViewMan, TheWindowFollowsTheGuiScaleInOneCall) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open([](TestViewMan& v, ZT_ViewControl* root) {
        root->addControl(TestControl::make(v, {0, 0, 100, 50}), ZT_ViewControl::kAllLayers, false);
    });
    EXPECT_EQ(vm.getViewWidth(), 100);
    vm.setGuiScale(1.5f);
    ZT_Context* window = vm.getGraphicsContext();
    EXPECT_EQ(window->getScaleFactor(), 1.5f);
    EXPECT_EQ(vm.getViewWidth(), 150);
    EXPECT_EQ(vm.getViewHeight(), 75);
    EXPECT_EQ(rig.door.calls.back(), "setSize 150 75");
    EXPECT_FLOAT_EQ(vm.getInverseGuiScale(), 1.0f / 1.5f);
    // The fifth tick applies the scale once more, at the same size.
    for (int i = 0; i < 5; ++i) vm.timerUpdate();
    EXPECT_EQ(vm.getViewWidth(), 150);
}

TEST(HeadlessViewMan, MenusTakeTheirScriptedAnswers) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    TestControl* control = TestControl::make(vm, {0, 0, 10, 10});
    vm.getEditorRoot()->addControl(control, ZT_ViewControl::kAllLayers, false);
    auto show = [&] {
        const vec2 at = {3, 4};
        vm.beginMenu(control, &at, 7);
        EXPECT_EQ(vm.addMenuItem(0, 1, "-", nullptr, ZT_MenuItem::kSeparator, nullptr),
                  0);  // leading
        vm.addMenuItem(0, 1, "Copy", nullptr, 0, nullptr);
        vm.addMenuItem(0, 2, "Paste", nullptr, ZT_MenuItem::kOwnedText, nullptr);
        const int32_t sub = vm.addSubMenu(0, "More", nullptr, true);
        vm.addMenuItem(sub, 3, "Deeper", nullptr, 0, nullptr);
        vm.showPopupMenu(0, 0);
        EXPECT_FALSE(vm.isMenuOpen());
    };
    vm.answerMenuWith("Deeper");
    vm.answerMenuWithIndex(2);
    show();
    EXPECT_EQ(control->lastMenuIndex, 4);
    show();
    EXPECT_EQ(control->lastMenuIndex, 2);
    show();  // no answer left: the control hears that nothing was chosen
    EXPECT_EQ(control->lastMenuIndex, 0);
    ASSERT_EQ(vm.getShownMenus().size(), 3u);
    EXPECT_EQ(vm.getShownMenus()[0], (std::vector<std::string>{"Copy", "Paste", "More", "Deeper"}));
}

TEST(HeadlessViewMan, TextInputTakesTheScriptedTextCutToTheBuffer) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    TestControl* client = TestControl::make(vm, {0, 0, 10, 10});
    vm.getEditorRoot()->addControl(client, ZT_ViewControl::kAllLayers, false);
    char buffer[8] = "old";
    vm.answerTextInputWith("na\xC3\xAFve text");  // the 2-byte letter must not be cut in half
    vm.answerTextInputWithCancel();
    vm.openTextInput(client, 4, buffer, nullptr, false);
    EXPECT_STREQ(buffer, "na");
    EXPECT_EQ(client->lastTextInputEnd, 0);
    EXPECT_EQ(vm.getTextInputClient(), nullptr);
    std::strcpy(buffer, "keep");
    vm.openInlineTextInput(client, sizeof buffer, buffer, nullptr);
    EXPECT_STREQ(buffer, "keep");  // cancelled: untouched
    EXPECT_EQ(client->lastTextInputEnd, 1);

    EXPECT_TRUE(vm.copyToClipboard("clip"));
    EXPECT_EQ(vm.pasteFromClipboard(), "clip");
}
