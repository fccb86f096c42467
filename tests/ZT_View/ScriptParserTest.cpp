// The GUI-script parser line by line: one table of small scripts, each
// parsed into a fresh editor and checked through the objects it made and
// the log; then loading files (placeholders, missing files, nesting) and
// the V_PROPERTY lines.
#include <gtest/gtest.h>

#include <cstring>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <cstring>
#include <functional>
#include <string>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// Hands a case's check the editor and the log as they stand after parsing. Both members are
// references to locals of the test body, so a ParserCheck must not outlive the call it is passed
// to.
struct ParserCheck {
    TestViewMan& vm;
    const std::string& log;
    // Null when no node has the name, and also when the node found is not a ZT_ViewControl, so a
    // check asserts on the result before reading through it.
    ZT_ViewControl* find(const char* name) {
        return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), name));
    }
    // The cast of a null pointer is null, so a missing control and one of another class both come
    // out as null here.
    TestControl* test(const char* name) { return dynamic_cast<TestControl*>(find(name)); }
    // A plain substring search: a check can quote just the telling part of a message, but a short
    // text may also match inside an unrelated line.
    bool logged(const std::string& text) const { return log.find(text) != std::string::npos; }
};

// One row of the table. The check returns void because the ASSERT_ macros need that; a failed
// ASSERT_ leaves only the lambda, which is enough since the test body does nothing after it.
struct ParserCase {
    const char* why;
    std::string script;
    std::function<void(ParserCheck&)> check;
};

// A std::string so that a case can append its own lines with +. It has to stay above kParserCases:
// objects at namespace scope are initialised in the order they are defined in a file, and the
// table reads this one while it is being built.
const std::string kParserPane =
    "CONTROL type='Pane' name='P' bounds='100 100 200 200' parent='root'\n";

// The cases don't depend on each other or on their order, because the test opens a new editor for
// each. A case that expects "nothing happens" is checked through a null look-up or the absence of
// a log text.
const ParserCase kParserCases[] = {
    {"a control under a pane at (100, 100) lands at (110, 120), on the pane's current layer "
     "(no layerMask given: a pane puts it there)",
     kParserPane + "CONTROL type='TestControl' name='K' bounds='10 20 48 48' parent='P'\n",
     [](ParserCheck& c) {
         // getBounds is in window coordinates while the script's bounds count from the parent: 100
         // + 10 gives x 110 and 100 + 20 gives y 120. The size is taken as written.
         ZT_ViewControl* k = c.find("K");
         ASSERT_NE(k, nullptr);
         EXPECT_EQ(k->getBounds().x, 110.0f);
         EXPECT_EQ(k->getBounds().y, 120.0f);
         EXPECT_EQ(k->getBounds().w, 48.0f);
         EXPECT_EQ(k->getLayerMask(), 1u);
         EXPECT_EQ(k->getParentControl(), c.find("P"));
     }},
    {"four bounds numbers with a one-digit last one and a leading blank",
     "CONTROL type='TestControl' name='K' bounds=' 1 2 30 4' parent='root'\n",
     [](ParserCheck& c) {
         // The height is the number at risk, being a single digit that ends the string; the width
         // shows that the leading blank did not shift the four values.
         ASSERT_NE(c.find("K"), nullptr);
         EXPECT_EQ(c.find("K")->getBounds().h, 4.0f);
         EXPECT_EQ(c.find("K")->getBounds().w, 30.0f);
     }},
    {"a missing parent logs the consistency error with a null text and gives the root",
     "CONTROL type='TestControl' name='Orphan' bounds='0 0 10 10'\n",
     [](ParserCheck& c) {
         // The control is still made: an unresolved parent is reported, not fatal. The script line
         // has no parent attribute at all, which is why the message shows "(null)" in place of a
         // name.
         ASSERT_NE(c.find("Orphan"), nullptr);
         EXPECT_EQ(c.find("Orphan")->getParentControl(), c.vm.getRootControl());
         EXPECT_TRUE(
             c.logged("CONSISTENCY ERROR: Control Orphan wants parent (null), but "
                      "couldn't find it"));
     }},
    {"a parent nobody has: the same log with its name",
     "CONTROL type='TestControl' name='Lost' parent='Nowhere'\n",
     [](ParserCheck& c) {
         ASSERT_NE(c.find("Lost"), nullptr);
         EXPECT_EQ(c.find("Lost")->getBounds().w, 40.0f);  // the registry's default size
         EXPECT_TRUE(c.logged("wants parent Nowhere"));
     }},
    {"fractional right or bottom edges are logged as crazy bounds and used",
     "CONTROL type='TestControl' name='C' bounds='0.5 0 10 10' parent='root'\n",
     [](ParserCheck& c) {
         // The left edge 0.5 plus the width 10 puts the right edge at 10.5, while the bottom edge
         // is 0 + 10 and whole, so one fractional edge is enough for the message. The offset is
         // kept at 0.5, not rounded.
         ASSERT_NE(c.find("C"), nullptr);
         EXPECT_EQ(c.find("C")->getRelativeX(), 0.5f);
         EXPECT_TRUE(c.logged("Crazy Bounds - C"));
     }},
    {"an unknown type makes nothing", "CONTROL type='NoSuchType' name='N' parent='root'\n",
     [](ParserCheck& c) { EXPECT_EQ(c.find("N"), nullptr); }},
    {"rgba 0 declares nothing; 000000ff an opaque black",
     "COLOUR name='clear' rgba='00000000'\nCOLOUR name='ink' rgba='000000ff'\n",
     [](ParserCheck& c) {
         // An undeclared colour can't be told from a transparent one by its alpha, so the check is
         // for no colour object under that name.
         EXPECT_EQ(c.vm.getColour("clear"), nullptr);
         ASSERT_NE(c.vm.getColour("ink"), nullptr);
         EXPECT_EQ(c.vm.getColour("ink")->getAlpha(), 1.0f);
     }},
    {"an element of a gradient that does not exist is ignored",
     "COL_ELEMENT name='e' parent='none such' rgba='ff0000ff'\n",
     [](ParserCheck& c) { EXPECT_EQ(c.vm.getColour("e"), nullptr); }},
    {"lines beginning with '#', a digit or a byte from 0x80 are ignored",
     "#CONTROL type='TestControl' name='H1' parent='root'\n"
     "1CONTROL type='TestControl' name='H2' parent='root'\n"
     "\x80"
     "CONTROL type='TestControl' name='H3' parent='root'\n"
     "\xC3\x84"
     "CONTROL type='TestControl' name='H4' parent='root'\n",
     [](ParserCheck& c) {
         // In the script above, the literals are split after the byte escapes because a hex escape
         // takes as many hex digits as follow: joined up, the C of CONTROL would be read as part
         // of the number. The loop uses EXPECT_ so that one wrongly accepted line does not hide
         // the others.
         for (const char* name : {"H1", "H2", "H3", "H4"}) EXPECT_EQ(c.find(name), nullptr) << name;
     }},
    {"a '.' line reaches every object as message 189 and changes nothing else",
     "CONTROL type='TestControl' name='D' parent='root'\n. anything at all='x'\n",
     [](ParserCheck& c) {
         // The count is 1, so the CONTROL line that made D is not itself delivered as a command.
         ASSERT_NE(c.test("D"), nullptr);
         EXPECT_EQ(c.test("D")->scriptCommands, 1);
     }},
    {"a property line for a control that does not exist changes nothing and logs nothing",
     "PROPERTY control='Ghost' name='Level' value='1'\n",
     [](ParserCheck& c) { EXPECT_FALSE(c.logged("Ghost")); }},
    {"a value equal to an attribute name shadows the later attribute",
     "CONTROL type='TestControl' name='name' parent='root'\n"
     "PROPERTY control='name' name='Caption' value='v'\n",
     [](ParserCheck& c) {
         // "name" is found as the control's value: the property name read
         // is "name" too, which no descriptor takes.
         ASSERT_NE(c.test("name"), nullptr);
         EXPECT_EQ(c.test("name")->lastTextCommand, "name");
         EXPECT_STREQ(c.test("name")->caption, "");
     }},
    {"quoted values keep '=', tabs, '//' and '/*'; a block comment joins two lines",
     "CONTROL type='TestControl' name='Q' parent='root'\n"
     "PROPERTY control='Q' /* a comment\n across lines */ name='Caption' value='a=b\t// /*'\n",
     [](ParserCheck& c) {
         ASSERT_NE(c.test("Q"), nullptr);
         EXPECT_STREQ(c.test("Q")->caption, "a=b\t// /*");
     }},
    {"CR LF line ends",
     "CONTROL type='TestControl' name='W' parent='root'\r\nPROPERTY control='W' name='Level' "
     "value='0.25'\r\n",
     [](ParserCheck& c) {
         // The level comes from the second line, so it also shows that parsing went on past the
         // first CR LF.
         ASSERT_NE(c.test("W"), nullptr);
         EXPECT_FLOAT_EQ(c.test("W")->level, 0.25f);
     }},
    {"colour and graphic slots: 'none' empties, an unknown name empties, a slot index the control "
     "does not have is ignored",
     "COLOUR name='red2' rgba='ff0000ff'\nCONTROL type='TestControl' name='S' parent='root'\n"
     "PROPERTY control='S' name='colours' id='0' value='red2'\n"
     "PROPERTY control='S' name='colours' id='1' value='red2'\n"
     "PROPERTY control='S' name='colours' id='1' value='none'\n"
     "PROPERTY control='S' name='colours' id='0' value='no such colour'\n"
     "PROPERTY control='S' name='colours' id='2' value='red2'\n"
     "PROPERTY control='S' name='colours' id='-1' value='red2'\n"
     "PROPERTY control='S' name='graphics' id='5' value='none'\n",
     [](ParserCheck& c) {
         // Both colour slots are given red2 first and emptied by a later line, slot 1 by 'none'
         // and slot 0 by the unknown name. The order of the lines matters: without the earlier
         // ones, null would only mean never set.
         ASSERT_NE(c.test("S"), nullptr);
         EXPECT_EQ(c.test("S")->getColour(0), nullptr);
         EXPECT_EQ(c.test("S")->getColour(1), nullptr);
         // The ids 2 and -1 for colours and 5 for graphics lie outside the control's slots, and
         // they are dropped without this message.
         EXPECT_FALSE(c.logged("Index out of bounds"));
     }},
    {"DEFAULT lines without type, property or value are logged; a whole one is transient",
     "DEFAULT property='p' value='v'\nDEFAULT type='t' value='v'\nDEFAULT type='t' property='p'\n"
     "DEFAULT type='Grp' property='Prop' id='4' value='v'\n",
     [](ParserCheck& c) {
         // The first three lines each leave out one attribute, in the order of these three checks.
         EXPECT_TRUE(c.logged("type NULL"));
         EXPECT_TRUE(c.logged("property NULL"));
         EXPECT_TRUE(c.logged("value NULL"));
         // The id is part of the key, so the value is asked for under 4, the id in the script.
         EXPECT_STREQ(c.vm.getPreference("Grp", "Prop", 4), "v");
         EXPECT_TRUE(c.vm.getPreferencesStore()->find("Grp", "Prop", 4)->isTransient());
     }},
    {"V_PROPERTY Preference: three parts store (AudioPrefs as kind 3), an escaped ':' stays, "
     "two parts are logged",
     "V_PROPERTY name='Preference' id='2' value='AudioPrefs:SmoothMidiCtrls:OFF'\n"
     "V_PROPERTY name='Preference' id='0' value='Look:Path:a\\:b'\n"
     "V_PROPERTY name='Preference' id='0' value='only:two'\n"
     "V_PROPERTY name='ObjectInstance' id='0' value='77'\n",
     [](ParserCheck& c) {
         // Only an unescaped ':' separates parts. In the script the second value reads
         // Look:Path:a\:b, which makes three parts, and the backslash is stored along with the
         // colon it protects.
         ZT_PreferencesView* store = c.vm.getPreferencesStore();
         ASSERT_NE(store->find("AudioPrefs", "SmoothMidiCtrls", 2), nullptr);
         EXPECT_EQ(store->find("AudioPrefs", "SmoothMidiCtrls", 2)->kind, 3);
         EXPECT_STREQ(c.vm.getPreference("Look", "Path", 0), "a\\:b");
         EXPECT_EQ(store->find("Look", "Path", 0)->kind, 0);
         EXPECT_TRUE(c.logged("Detected strange number of strings for prefs property 'only:two'"));
         // The ObjectInstance line sets the number that is handed out next, so the first request
         // returns 77 itself and not 78.
         EXPECT_EQ(c.vm.nextObjectNumber(), 77);
     }},
    {"THEME naming no skin is logged", "THEME name='Nope'\n",
     [](ParserCheck& c) { EXPECT_TRUE(c.logged("Script doesn't exist, can't load Theme")); }},
};

// Holds no state of its own: log, rig and editor are locals of the test body, so nothing carries
// over from one case to the next.
class ScriptParser : public ::testing::TestWithParam<ParserCase> {};

// Parses one script into a new editor, then copies the log and lets the case judge both. The trace
// adds the case's description to each failure, since the lambda's line alone does not say which
// rule broke.
TEST_P(ScriptParser, Line) {
    const ParserCase& c = GetParam();
    SCOPED_TRACE(c.why);
    // Declared before the rig, so it captures while the editor opens and, as locals are destroyed
    // in reverse order, until after the rig is gone.
    ZT_Test::LogCapture log;
    ViewRig rig("TestProduct", 0.0f, true);
    TestViewMan& vm = rig.open();
    // The last argument is the parent's name for '*placeholder*'. Null means that no replacement
    // is wanted, so a script without the placeholder is parsed as it is.
    vm.parseScriptText(c.script.c_str(), 0, 1, nullptr);
    // Taken after the parse because it is a copy: messages logged later would not appear in it. It
    // needs a name of its own since ParserCheck keeps a reference to it.
    const std::string text = log.text();
    ParserCheck check{vm, text};
    c.check(check);
}

// Without a name generator the cases are numbered by their place in the table, so inserting a row
// renumbers those behind it.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptParser, ::testing::ValuesIn(kParserCases));

TEST(ScriptParserFiles, APlaceholderIsReplacedByTheParentAndAScriptWithoutOneParsesNothing) {
    ZT_Test::LogCapture log;
    ViewRig rig("TestProduct", 0.0f, true);
    TestViewMan& vm = rig.open();
    vm.parseScriptText(
        "CONTROL type='Pane' name='AVeryLongParentNameIndeed' bounds='0 0 100 100' parent='root'\n",
        0, 1, nullptr);
    // A replacement longer than the placeholder makes the text longer; all
    // of it is parsed.
    vm.parseScriptText(
        "CONTROL type='TestControl' name='In' parent='*placeholder*'\n"
        "PROPERTY control='In' name='Caption' value='end of the text'\n",
        0, 1, "AVeryLongParentNameIndeed");
    // The parent's name has 25 characters and the placeholder 13, so the text grows by 12. The
    // caption is the last thing in the script and would be lost or cut if the parser stopped at
    // the old length.
    auto* in = dynamic_cast<TestControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), "In"));
    ASSERT_NE(in, nullptr);
    EXPECT_STREQ(in->getParentControl()->getName(), "AVeryLongParentNameIndeed");
    EXPECT_STREQ(in->caption, "end of the text");

    // The line is well formed and names a parent that exists. It is skipped only because a parent
    // was passed and the text has no placeholder to put it in.
    vm.parseScriptText("CONTROL type='TestControl' name='Out' parent='root'\n", 0, 1, "root");
    EXPECT_EQ(ZT_ViewMan::findViewNode(vm.getRootControl(), "Out"), nullptr);
    EXPECT_NE(log.text().find("'*placeholder*' not found but parent set in loadSetup!"),
              std::string::npos);
}

TEST(ScriptParserFiles, MissingEmptyAndCircularScriptsAreLoggedAndTheEditorStaysUp) {
    ZT_Test::LogCapture log;
    ViewRig rig("TestProduct", 0.0f, true);
    rig.writeScript("EditorSetup.txt", "// panes\n");
    rig.writeScript(
        "TestProduct.txt",
        "CONTROL type='TestControl' name='Top' parent='root'\nINCLUDE filename='A.txt'\n");
    // The circle is indirect: TestProduct.txt reads A, A reads B, and B asks for A while A is
    // still being read. No script here names itself.
    rig.writeScript("A.txt",
                    "CONTROL type='TestControl' name='InA' parent='root'\n"
                    "INCLUDE filename='B.txt'\n");
    rig.writeScript("B.txt", "INCLUDE filename='A.txt'\n");  // back to A: a circle
    rig.writeScript("Empty.txt", "");
    TestViewMan& vm = rig.openReadingScripts();
    EXPECT_NE(ZT_ViewMan::findViewNode(vm.getRootControl(), "Top"), nullptr);
    // The message gives the full path of the script that was refused, here A, and not the one
    // holding the INCLUDE line, which is B.
    EXPECT_NE(log.text().find("ERROR: script '" + (rig.data.path() / "Scripts/A.txt").string() +
                              "' includes itself"),
              std::string::npos)
        << log.text();

    // Empty.txt exists with no bytes in it, while Missing.txt was never written.
    vm.loadSetup((rig.data.path() / "Scripts/Empty.txt").string(), 1, nullptr);
    vm.loadSetup((rig.data.path() / "Scripts/Missing.txt").string(), 1, nullptr);
    EXPECT_NE(log.text().find("ALERT Installation Issue: No GUI resources"), std::string::npos);
    EXPECT_NE(ZT_ViewMan::findViewNode(vm.getRootControl(), "MsgPane"), nullptr);
    // With the path cleared there is no file to inject. The target "Top" was found above, so the
    // failure comes from the file and not from the control's name.
    vm.clearPath(ZT_ViewMan::kPathInject);
    vm.injectSetup(1, "Top");
    EXPECT_NE(log.text().find("ERROR(ZT_ViewMan::injectSetup): could not load inject file."),
              std::string::npos);
    vm.clearPath(ZT_ViewMan::kPathMainScript);
    vm.loadSetup("", -1, nullptr);
    EXPECT_NE(log.text().find("ERROR(ZT_ViewMan::loadSetup): view setup path invalid."),
              std::string::npos);
}

// A script that includes itself twice was read 2^16 times (the depth limit
// alone stopped it), one that includes two others that each include two
// more and so on exponentially many times: a script already being read is
// not read again, and one load reads at most 64 scripts. Each script makes
// one control, so the controls count the scripts read.
TEST(ScriptParserFiles, SelfInclusionIsRefusedAndALoadReadsAtMost64Scripts) {
    ZT_Test::LogCapture log;
    ViewRig rig("TestProduct", 0.0f, true);
    rig.writeScript("EditorSetup.txt", "// panes\n");
    // The order of the two lines matters. Self.txt is read first and costs one read; with T0.txt
    // first, the tree would use up all that is left of the 64 and Self.txt would never be read.
    rig.writeScript("TestProduct.txt", "INCLUDE filename='Self.txt'\nINCLUDE filename='T0.txt'\n");
    rig.writeScript("Self.txt",
                    "CONTROL type='TestControl' name='InSelf' parent='root'\n"
                    "INCLUDE filename='Self.txt'\nINCLUDE filename='Self.txt'\n");
    // T0 includes T1 twice, T1 includes T2 twice, ... T7: 255 reads
    // without the bound, none of them a circle.
    for (int level = 0; level < 8; ++level) {
        // T7 gets no INCLUDE lines, so the T8 name built in the last round is not used. The reads
        // double at each level: 1 + 2 + 4 and so on up to 128 make 255.
        const std::string next = "INCLUDE filename='T" + std::to_string(level + 1) + ".txt'\n";
        rig.writeScript("T" + std::to_string(level) + ".txt",
                        "CONTROL type='TestControl' name='InTree' parent='root'\n" +
                            (level < 7 ? next + next : std::string()));
    }
    TestViewMan& vm = rig.openReadingScripts();
    // Counts every control of that name, the root included, by walking the tree with a stack of
    // controls still to visit. A look-up by name yields one node at most and could not show how
    // often a script was read.
    const auto controlsNamed = [&vm](const char* name) {
        int n = 0;
        std::vector<ZT_ViewControl*> open{vm.getRootControl()};
        while (!open.empty()) {
            ZT_ViewControl* c = open.back();
            open.pop_back();
            n += std::strcmp(c->getName(), name) == 0 ? 1 : 0;
            for (ZT_ViewControl* child = c->getFirstChildControl(); child != nullptr;
                 child = child->getNextControl())
                open.push_back(child);
        }
        return n;
    };
    // Self.txt asks for itself twice and both requests are refused, which leaves the one control
    // of its first read.
    EXPECT_EQ(controlsNamed("InSelf"), 1);
    // The main script, Self.txt and 62 of the tree make 64.
    EXPECT_EQ(controlsNamed("InTree"), 62);
    const std::string scripts = (rig.data.path() / "Scripts").string();
    EXPECT_NE(log.text().find("ERROR: script '" + scripts + "/Self.txt' includes itself"),
              std::string::npos);
    EXPECT_NE(log.text().find("ERROR: more than 64 scripts included in one load"),
              std::string::npos);

    // The next load counts afresh.
    vm.loadSetup(scripts + "/Self.txt", 1, nullptr);
    // One control from the first load and one from this. Had the count of 64 carried over, the
    // script would have been refused and the number would still be 1.
    EXPECT_EQ(controlsNamed("InSelf"), 2);
}

// Names that would lead out of the Scripts folder are refused.
TEST(ScriptParserFiles, IncludeThemeAndSavedSubtreesStayInTheScriptsFolder) {
    ZT_Test::LogCapture log;
    ViewRig rig("TestProduct", 0.0f, true);
    rig.writeScript("EditorSetup.txt", "// panes\n");
    // Written beside the Scripts folder, where '../outside.txt' really leads. The file exists and
    // would make a control, so the absence of "Outside" is due to the refusal and not to a missing
    // file.
    rig.data.write("outside.txt", "CONTROL type='TestControl' name='Outside' parent='root'\n");
    // Tries four ways out: a relative path, an absolute one, the bare parent folder, and an
    // ALTERNATIVE whose file name is only used once THEME asks for it by its name "Escape".
    rig.writeScript("TestProduct.txt",
                    "CONTROL type='TestControl' name='a/b' parent='root'\n"
                    "INCLUDE filename='../outside.txt'\n"
                    "INCLUDE filename='" +
                        (rig.data.path() / "outside.txt").string() +
                        "'\n"
                        "INCLUDE filename='..'\n"
                        "ALTERNATIVE filename='../outside.txt' name='Escape'\n"
                        "THEME name='Escape'\n");
    TestViewMan& vm = rig.openReadingScripts();
    // This one look-up covers all the routes, including the absolute path, which has no log check
    // of its own below.
    EXPECT_EQ(ZT_ViewMan::findViewNode(vm.getRootControl(), "Outside"), nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("script name '../outside.txt' refused"), std::string::npos);
    EXPECT_NE(text.find("script name '..' refused"), std::string::npos);

    auto* slashed =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), "a/b"));
    ASSERT_NE(slashed, nullptr);
    // A subtree's file is named after the product followed by the control, so 'a/b' would turn
    // into a folder TestProducta with a file in it. The last check makes sure that no such folder
    // was created.
    vm.saveControlScript(slashed);
    // The log is read again here because the copy in text was taken before the save.
    EXPECT_NE(log.text().find("control name 'a/b' can't name a script file"), std::string::npos);
    EXPECT_FALSE(boost::filesystem::exists(rig.data.path() / "Scripts/TestProducta"));

    // The skin switch refuses the same name.
    vm.loadAlternativeScript(0);
    // Index 0 is the skin "Escape", the only ALTERNATIVE the script declares.
    EXPECT_EQ(ZT_ViewMan::findViewNode(vm.getRootControl(), "Outside"), nullptr);
}

// Both separators count on every platform, and the later one wins: in a/b\c.txt that is the
// backslash. A name without a separator is returned whole.
TEST(ScriptParserFiles, TheFileNamePartFollowsTheLastSlashOrBackslash) {
    EXPECT_STREQ(ZT_ViewMan::getFileNamePart("a/b\\c.txt"), "c.txt");
    EXPECT_STREQ(ZT_ViewMan::getFileNamePart("plain.txt"), "plain.txt");
    EXPECT_STREQ(ZT_ViewMan::getFileNamePart(""), "");
    // A path that ends in a separator has an empty name part, not a null one: EXPECT_STREQ tells a
    // null pointer from an empty string.
    EXPECT_STREQ(ZT_ViewMan::getFileNamePart("dir/"), "");
}

}  // namespace
