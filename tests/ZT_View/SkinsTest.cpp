// Skins: the list of alternative scripts, which skin an editor loads
// ("GFile", "DefaultSkin", the product's default file, Themes folders),
// switching skins at a tick, making the current skin the default, and the
// pane of an incomplete installation.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// An editor with the GUI editor off, a "GFile" parameter of 64 bytes, the
// given scripts, and themes "Blue" and "Red" (with a script) and "Empty"
// (without one) in the Themes folder of the local domain.
struct SkinsEditor {
    ZT_Test::LogCapture log;  // and the editor's HOME
    ViewRig rig{"TestProduct", 0.0f, false};
    int32_t gfile;
    explicit SkinsEditor(const std::string& main) {
        gfile = rig.door.addParameter("PCore", "GFile", k_complex, 0, 64, 0);
        rig.writeScript("TestProduct.txt", main);
        rig.writeScript("Day.txt",
                        "CONTROL type='TestControl' name='Sun' bounds='5 5 10 10' "
                        "parent='root'\n");
        rig.writeScript("Night.txt",
                        "CONTROL type='TestControl' name='Moon' bounds='50 40 10 10' "
                        "parent='root'\n");
        const fs::path themes = log.home().home() / "local-domain/Vorn/Themes";
        for (const char* theme : {"Blue", "Red"}) {
            const fs::path script = themes / theme / "Scripts/TestProduct.txt";
            fs::create_directories(script.parent_path());
            std::ofstream(script.string()) << "CONTROL type='TestControl' name='" << theme
                                           << "Knob' bounds='0 0 20 20' parent='root'\n";
        }
        fs::create_directories(themes / "Empty");
        std::ofstream((themes / "Red/EditorSetup.txt").string()) << "// panes\n";
    }
    TestViewMan& open() { return rig.openReadingScripts(); }
    void setGFile(const char* name) {
        auto* block = static_cast<char*>(rig.door.getParameterValue(gfile));
        std::memset(block, 0, 64);
        std::snprintf(block, 64, "%s", name);
    }
    ZT_ViewControl* find(const char* name) {
        return dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(rig.viewMan->getRootControl(), name));
    }
};

const char kSkinsMain[] =
    "ALTERNATIVE filename='Day.txt' name='Day'\n"
    "ALTERNATIVE filename='Night.txt' name='Night'\n"
    "ALTERNATIVE filename='Night.txt' name='Night again'\n"
    "CONTROL type='TestControl' name='Home' bounds='0 0 30 30' parent='root'\n";

TEST(Skins, TheListHasOneEntryPerPathAndTheThemesFolderNumbersThemesWithAScript) {
    SkinsEditor e(kSkinsMain);
    TestViewMan& vm = e.open();
    // The themes are scanned before the main script adds its lines.
    ASSERT_EQ(vm.getNumAlternativeScripts(), 4);
    EXPECT_EQ(vm.getAlternativeScript(0)->name, "Blue");
    EXPECT_EQ(vm.getAlternativeScript(0)->themeNumber, 1);
    EXPECT_FALSE(vm.getAlternativeScript(0)->hasEditorScript);
    EXPECT_EQ(vm.getAlternativeScript(1)->name, "Red");
    EXPECT_EQ(vm.getAlternativeScript(1)->themeNumber, 2);
    EXPECT_TRUE(vm.getAlternativeScript(1)->hasEditorScript);
    EXPECT_EQ(vm.getAlternativeScript(3)->name, "Night") << "the first entry of a path stays";
    EXPECT_EQ(vm.findAlternativeScript("Night again"), nullptr);
    EXPECT_EQ(vm.getAlternativeScript(4), nullptr);
    EXPECT_EQ(vm.getAlternativeScript(-1), nullptr);
    EXPECT_TRUE(fs::is_directory(e.log.home().home() / "local-domain/Vorn/Themes/Empty/Scripts"));
}

TEST(Skins, GFileThenDefaultSkinThenTheDefaultFileChooseTheSkin) {
    SkinsEditor e(kSkinsMain);
    TestViewMan& vm = e.open();
    std::string path;
    e.setGFile("Night");
    EXPECT_EQ(vm.loadDefaultSkin(path), 0);
    EXPECT_EQ(path, "Night.txt");
    e.setGFile("Dusk");  // not a skin: the preference decides
    vm.setPreference("AllViews", "DefaultSkin", "Red", 0, 1, 0);
    EXPECT_EQ(vm.loadDefaultSkin(path), 2);
    EXPECT_EQ(
        path,
        (e.log.home().home() / "local-domain/Vorn/Themes/Red/Scripts/TestProduct.txt").string());
    // The editor follows the preference: the skin's name went into GFile.
    EXPECT_EQ(vm.loadDefaultSkin(path), 2);
    e.setGFile("Dusk");
    vm.setPreference("AllViews", "DefaultSkin", "Nope", 0, 1, 0);
    EXPECT_EQ(vm.loadDefaultSkin(path), 0);
    EXPECT_EQ(path, "TestProductdefault.txt");
}

TEST(Skins, LoadingDefaultWithAThemeLoadsItsScriptAndSetsTheGraphicPath) {
    SkinsEditor e(kSkinsMain);
    TestViewMan& vm = e.open();
    vm.setPreference("AllViews", "DefaultSkin", "Blue", 0, 1, 0);
    vm.createEditorRoot();
    vm.loadSetupByName("default");
    EXPECT_EQ(vm.getCurrentGraphicPath(), 1);
    EXPECT_NE(e.find("BlueKnob"), nullptr);
}

// A requested skin is loaded at the next tick: the old controls go, the
// editor is fitted to the new ones, and the switched skin becomes the
// main script.
TEST(Skins, ARequestedSkinIsLoadedAtTheNextTick) {
    SkinsEditor e(kSkinsMain);
    TestViewMan& vm = e.open();
    ASSERT_NE(e.find("Home"), nullptr);
    vm.requestAlternativeScript(3);  // Night
    EXPECT_NE(e.find("Home"), nullptr) << "not before the tick";
    vm.timerUpdate();
    EXPECT_EQ(e.find("Home"), nullptr);
    ZT_ViewControl* moon = e.find("Moon");
    ASSERT_NE(moon, nullptr);
    EXPECT_EQ(moon->getBounds().x, 0.0f) << "moved to the view's origin";
    EXPECT_EQ(vm.getRootControl()->getBounds().w, 10.0f);
    EXPECT_EQ(vm.getPath(ZT_ViewMan::kPathMainScript),
              (e.rig.data.path() / "Scripts/Night.txt").string());
    EXPECT_EQ(vm.getCurrentGraphicPath(), 0);
    // An index with no skin changes nothing.
    vm.requestAlternativeScript(9);
    vm.timerUpdate();
    EXPECT_NE(e.find("Moon"), nullptr);
}

TEST(Skins, MakingTheDefaultWritesThemeOrIncludeLines) {
    SkinsEditor e(kSkinsMain);
    TestViewMan& vm = e.open();
    const fs::path target = e.rig.data.path() / "Scripts/TestProductdefault.txt";

    // A theme: a THEME line, and the preference.
    vm.requestAlternativeScript(1);  // Red
    vm.timerUpdate();
    vm.makeDefaultTheme();
    EXPECT_EQ(ZT_Test::readFile(target), "THEME name='Red'\n");
    EXPECT_STREQ(vm.getPreference("AllViews", "DefaultSkin", 0), "Red");

    // A script of the Scripts folder named by an ALTERNATIVE line.
    vm.requestAlternativeScript(2);  // Day
    vm.timerUpdate();
    vm.makeDefaultTheme();
    EXPECT_EQ(ZT_Test::readFile(target), "INCLUDE filename='Day.txt'\n");
    EXPECT_STREQ(vm.getPreference("AllViews", "DefaultSkin", 0), "Day");

    // One that no line names: the INCLUDE line, the preference unchanged.
    vm.setPath(ZT_ViewMan::kPathMainScript, (e.rig.data.path() / "Scripts/Other.txt").string());
    vm.makeDefaultTheme();
    EXPECT_EQ(ZT_Test::readFile(target), "INCLUDE filename='Other.txt'\n");
    EXPECT_STREQ(vm.getPreference("AllViews", "DefaultSkin", 0), "Day");

    // The default file itself is shown: only a log line.
    vm.setPath(ZT_ViewMan::kPathMainScript, target.string());
    vm.makeDefaultTheme();
    EXPECT_EQ(ZT_Test::readFile(target), "INCLUDE filename='Other.txt'\n");
    EXPECT_NE(e.log.text().find("Couldn't make default: Editor opened on default theme..."),
              std::string::npos);
}

TEST(Skins, TheInstallationPaneShowsItsMessageCentredInItsLabels) {
    ZT_Test::ScopedLabelType labels;
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open([](TestViewMan& v, ZT_ViewControl* root) {
        ZT_Rect r = {0, 0, 1000, 600};
        root->addControl(v.createControl("TestControl", &r), ZT_ViewControl::kAllLayers, false);
    });
    vm.showInstallationErrorPane(nullptr, 1);
    auto label = [&](const char* name) {
        return dynamic_cast<ZT_Test::TestLabel*>(
            ZT_ViewMan::findViewNode(vm.getRootControl(), name));
    };
    ASSERT_NE(label("Message"), nullptr);
    EXPECT_EQ(label("Message")->text, "unspecified error");
    EXPECT_EQ(label("Message")->getFontSize(), 20.0f);
    EXPECT_EQ(label("Message2")->text, "please run the installer again");
    EXPECT_EQ(label("Message3")->text, "TestProduct");
    EXPECT_EQ(label("Message4")->getFontSize(), 12.0f);
    auto* pane =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), "MsgPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getBounds().x, 200.0f);
    EXPECT_EQ(pane->getBounds().y, 100.0f);
}

}  // namespace
