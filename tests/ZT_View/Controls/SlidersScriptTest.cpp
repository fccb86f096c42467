// The sliders' GUI-script lines: their fixture over the product's engine
// is read, saved, read from that save and saved again; the two saves are
// equal byte for byte and the first equals its golden.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/support/TestViewMan.h"

#include <string>

namespace {

const char* const kSliderFixture[][2] = {
    {"Cutoff Slider", "Slider"},   {"Morph Slider", "Slider"},  {"Zoom Range", "RangeSlider"},
    {"Step Values", "FaderBox16"}, {"Snapshot Level", "Meter"}, {"Step Lamp", "Meter"},
    {"Gate Display", "Display"},   {"Time Display", "Display"}};

}  // namespace

TEST(SlidersScript, TheFixtureSavesTheTextItRead) {
    ZT_Test::LogCapture log;
    const std::string fixture =
        ZT_Test::readFile(ZT_Test::sourceDir() / "tests/ZT_View/Controls/scripts/Sliders.txt");
    std::string first, second;
    {
        ZT_ControlsTest::ScriptEngineEditor editor(fixture);
        ZT_ViewControl* root = editor.vm->getRootControl();
        for (const auto& [name, type] : kSliderFixture) {
            auto* c = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, name));
            ASSERT_NE(c, nullptr) << name;
            EXPECT_STREQ(c->getTypeName(), type);
        }
        first = editor.save();
    }
    {
        ZT_ControlsTest::ScriptEngineEditor editor(first);
        second = editor.save();
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/Sliders.golden", first));
    EXPECT_EQ(log.text().find("not found"), std::string::npos);
}
