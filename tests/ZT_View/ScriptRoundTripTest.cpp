// GUI scripts are read and written by the same objects, so a script the
// editor wrote reads back into the same editor and writes back to the same
// bytes. One table of fixture skins (tests/ZT_View/scripts/<case>/): each
// is loaded by an editor with the GUI editor on and saved; a second editor
// loads that first save and saves again; the two saves must be equal byte
// for byte (the first load cannot be: "%.2f" rewrites the bounds, and
// INCLUDE and THEME lines are replaced by what they loaded). The first
// save is also held against a golden file, so that a change of the written
// form is seen and reviewed.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"
#include "tests/support/TestSupport.h"

#include <boost/filesystem.hpp>
#include <string>

namespace fs = boost::filesystem;
using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

const char* const kRoundTripFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An editor of "TestProduct" with the GUI editor on, over a parameter
// Synth:Cutoff, whose Scripts folder holds `files` and whose Fonts folder
// holds DejaVuSans.
struct RoundTripEditor {
    ViewRig rig{"TestProduct", 0.0f, true};
    explicit RoundTripEditor(const std::vector<std::pair<std::string, std::string>>& files) {
        rig.door.addParameter("Synth", "Cutoff", k_float, 0, 1, 0.5f);
        // The GUI editor's own panes (none here: a missing file would show
        // the installation pane).
        rig.writeScript("EditorSetup.txt", "// the GUI editor's panes\n");
        for (const auto& [name, text] : files) rig.writeScript(name, text);
        boost::system::error_code ec;
        fs::create_directories(rig.data.path() / "Fonts", ec);
        if (fs::exists(kRoundTripFont, ec))
            ZT_Test::copyFile(kRoundTripFont, rig.data.path() / "Fonts" / "DejaVuSans.ttf");
        rig.openReadingScripts();
    }
    TestViewMan& vm() { return *rig.viewMan; }
    std::string mainScript() {
        return ZT_Test::readFile(rig.data.path() / "Scripts" / "TestProduct.txt");
    }
};

std::vector<std::pair<std::string, std::string>> roundTripFixture(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (fs::directory_iterator it(ZT_Test::sourceDir() / "tests/ZT_View/scripts" / folder), end;
         it != end; ++it)
        if (it->path().extension() == ".txt")
            files.emplace_back(it->path().filename().string(), ZT_Test::readFile(it->path()));
    return files;
}

std::string roundTripWithoutListeners(const std::string& script) {
    std::string kept;
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start + 1);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(start, end - start);
        if (line.find("\nLISTENER ") != 0) kept += line;
        start = end;
    }
    return kept;
}

struct RoundTripCase {
    const char* folder;
    const char* why;
};

const RoundTripCase kRoundTripCases[] = {
    {"everything",
     "every keyword, comments of both kinds, '.', '#' and digit lines, a text value holding "
     "an apostrophe, '//', '/*', '=' and a tab, fractional bounds, INCLUDE, ALTERNATIVE and "
     "THEME (whose objects join the main script)"},
    {"crlf", "CR LF line ends"},
    {"shapes",
     "every vector shape kind, the blur and hsv filters and a stack of three folders "
     "(the reader makes every kind the writer writes); a colour slot id of 16 is "
     "refused; a stack image naming its own stack paints nothing"},
    {"fonts",
     "font controls: the font line, their style properties and the transient Font "
     "preferences they create as DEFAULT lines; a font that is not there"},
    {"fields",
     "inspector fields: \"iterate\" (set by any value text) is written back as "
     "'yes' only where it was set"},
};

class ScriptRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ScriptRoundTrip, SavingTwiceWritesTheSameBytes) {
    const RoundTripCase& c = GetParam();
    SCOPED_TRACE(c.why);
    ZT_Test::ScopedHome home;
    std::string first, second;
    {
        RoundTripEditor editor(roundTripFixture(c.folder));
        editor.vm().saveSetup();
        first = editor.mainScript();
    }
    {
        RoundTripEditor editor({{"TestProduct.txt", first}});
        editor.vm().saveSetup();
        second = editor.mainScript();
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ZT_Test::matchesGolden(std::string("ZT_View/scripts/") + c.folder + "/saved.golden",
                                       first));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScriptRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.folder);
                         });

// What the "everything" skin builds, read through the objects themselves.
TEST(ScriptRoundTripObjects, TheEverythingSkinBuildsWhatItSays) {
    ZT_Test::LogCapture log;
    RoundTripEditor editor(roundTripFixture("everything"));
    TestViewMan& vm = editor.vm();
    ZT_ViewControl* root = vm.getRootControl();
    auto* a = dynamic_cast<TestControl*>(ZT_ViewMan::findViewNode(root, "Knob A"));
    auto* b = dynamic_cast<TestControl*>(ZT_ViewMan::findViewNode(root, "Knob B"));
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->caption, "it's //a /*b*/ =\tc");
    EXPECT_FLOAT_EQ(a->level, 0.75f);
    EXPECT_EQ(a->mode, 1);
    EXPECT_EQ(a->getLayerMask(), 3u);
    EXPECT_EQ(a->getColour(0), vm.getColour("panelBack"));
    ASSERT_NE(a->getGraphic(0), nullptr);
    EXPECT_STREQ(a->getGraphic(0)->getName(), "dot");
    EXPECT_FLOAT_EQ(a->getGraphic(0)->getWidth(), 24.0f);
    ASSERT_NE(a->getParamInfo(0), nullptr);
    EXPECT_STREQ(a->getParamInfo(0)->shortName, "Cutoff");
    EXPECT_EQ(b->getListener(0), a->getPort(0));
    EXPECT_EQ(b->getPrototype(), a);
    EXPECT_EQ(b->getColour(1), nullptr);  // slot 7 does not exist: the line is ignored
    EXPECT_EQ(vm.getColour("nothing"), nullptr);
    ASSERT_NE(vm.getColour("ramp"), nullptr);
    EXPECT_EQ(vm.getColour("ramp")->getNumElements(), 3);
    EXPECT_NE(ZT_ViewMan::findViewNode(root, "Extra"), nullptr);
    EXPECT_NE(ZT_ViewMan::findViewNode(root, "Moon"), nullptr);
    EXPECT_STREQ(vm.getPreference("Knobs", "Mode", 2), "fine");
    EXPECT_STREQ(vm.getPreference("TestView", "Theme Colour", 0), "teal");
    EXPECT_STREQ(vm.getAuthorName(), "Tess O'Connor");
    EXPECT_EQ(a->scriptCommands, 1);
    const std::string text = log.text();
    EXPECT_NE(text.find("Crazy Bounds - Knob B"), std::string::npos);
    EXPECT_NE(text.find("Bounds: 60.50 20.00 40.00 30.00"), std::string::npos);
    // The main script, not the last file an INCLUDE or THEME line loaded,
    // is the one saving writes.
    EXPECT_EQ(vm.getSetupScriptPath(),
              (editor.rig.data.path() / "Scripts/TestProduct.txt").string());
    EXPECT_EQ(vm.getCurrentScriptPath(), (editor.rig.data.path() / "Scripts/Night.txt").string());
    const std::string main = editor.mainScript();
    vm.saveSetup();
    EXPECT_NE(editor.mainScript(), main);
    for (const auto& [name, text] : roundTripFixture("everything")) {
        if (name == "TestProduct.txt") continue;
        EXPECT_EQ(ZT_Test::readFile(editor.rig.data.path() / "Scripts" / name), text) << name;
    }
}

// The children of a pane saved as a script of their own come back under
// another pane through the inject file: written again from there, they
// give the same script.
TEST(ScriptRoundTripObjects, ASavedSubtreeIsInjectedUnderAnotherPane) {
    ZT_Test::ScopedHome home;
    RoundTripEditor editor(roundTripFixture("everything"));
    TestViewMan& vm = editor.vm();
    auto* main =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), "Main"));
    ASSERT_NE(main, nullptr);
    vm.saveControlScript(main);
    const fs::path saved = editor.rig.data.path() / "Scripts/TestProductMain.txt";
    const std::string subtree = ZT_Test::readFile(saved);
    EXPECT_NE(subtree.find("parent='*placeholder*'"), std::string::npos);

    ZT_Rect bounds = {0, 0, 300, 200};
    ZT_ViewControl* other = vm.createControl("Pane", &bounds);
    other->setName("Other");
    other->setEditFlags(other->getEditFlags() | ZT_ViewControl::kEditMode);
    vm.getEditorRoot()->addControl(other, ZT_ViewControl::kAllLayers, true);
    vm.setPath(ZT_ViewMan::kPathInject, saved.string());
    vm.injectSetup(1, "Other");
    int children = 0;
    for (ZT_ViewControl* c = other->getFirstChildControl(); c != nullptr; c = c->getNextControl())
        ++children;
    EXPECT_EQ(children, 4);
    EXPECT_EQ(vm.getSetupScriptPath(),
              (editor.rig.data.path() / "Scripts/TestProduct.txt").string())
        << "injecting does not change the file saving writes";
    vm.saveControlScript(other);
    // A LISTENER line finds both of its controls from the root by name:
    // under Other it binds the first "Knob B" of the tree, Main's, again.
    EXPECT_EQ(ZT_Test::readFile(editor.rig.data.path() / "Scripts/TestProductOther.txt"),
              roundTripWithoutListeners(subtree));

    // A control without children leaves an empty file.
    ZT_ViewControl* empty = vm.createControl("TestControl", &bounds);
    empty->setName("Lonely");
    vm.getEditorRoot()->addControl(empty, ZT_ViewControl::kAllLayers, true);
    vm.saveControlScript(empty);
    EXPECT_EQ(ZT_Test::readFile(editor.rig.data.path() / "Scripts/TestProductLonely.txt"), "");
}

}  // namespace
