// The controls' GUI-script lines: a fixture holding one of every value and
// text control, with attributes off their defaults, over the product's
// engine, is read, saved, read from that save and saved again; the two
// saves are equal byte for byte and the first equals its golden, so that
// what a control writes is what it reads.
#include <gtest/gtest.h>

#include "ZT_View/ZT_ViewControl.h"
#include "ZT_View/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/ControlsScriptRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <string>

using ZT_ControlsTest::ScriptEngineEditor;

namespace {

// The fixture's controls: name and type.
const char* const kEveryControl[][2] = {
    {"Caption", "Label"},          {"Search", "TextInput"},     {"Filter", "Header"},
    {"Cutoff Value", "ValueDisplay"}, {"Cutoff", "Knob"},       {"Gate Mode", "Rotary Switch"},
    {"Resonance", "Rec_Knob"},     {"Multiply", "EncoderRGB"}, {"LFO Shape", "RadiusDial"},
    {"Snapshots", "SnapshotDial"}};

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
