// The EQ views' and XY pads' fixture (scripts/EQAndXY.txt) over the tests'
// EQ and XY parameters: every type is created from the script, painted at
// GUI scales 1 and 2 equal to its golden PNG, and saved as the text it
// read (read, saved, read from that save and saved again: the two saves
// are equal and the first equals its golden). ZT_UPDATE_GOLDENS=1
// rewrites the goldens.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/FixtureScriptEditor.h"
#include "tests/support/EQAndXYParameters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <memory>
#include <string>

namespace {

const char* const kEQAndXYFixture[][2] = {{"Generic EQ", "GenericEQ_View"},
                                          {"Six Band EQ", "EQ6_View"},
                                          {"Four Band EQ", "EQView"},
                                          {"Spline EQ", "SplineEQ_View"},
                                          {"Pad", "XY"},
                                          {"Meta Pad", "MetaXY"},
                                          {"Meta Range", "MetaRange"},
                                          {"Multi Pad", "MultiXY"}};

// The fixture's editor at GScale `gscale` (0: 100 %, 10: 200 %).
struct EQAndXYEditor : ZT_ControlsTest::FixtureScriptEditor {
    EQAndXYEditor(const std::string& script, float gscale)
        : FixtureScriptEditor(script, gscale, ZT_Test::addEQAndXYParameters) {}
};

std::string eqAndXYFixture() {
    return ZT_ControlsTest::FixtureScriptEditor::script("EQAndXY.txt");
}

}  // namespace

TEST(EQAndXYScript, TheFixtureSavesTheTextItRead) {
    std::string first, second;
    {
        EQAndXYEditor editor(eqAndXYFixture(), 0.0f);
        for (const auto& [name, type] : kEQAndXYFixture) {
            auto* c = dynamic_cast<ZT_ViewControl*>(
                ZT_ViewMan::findViewNode(editor.vm->getRootControl(), name));
            ASSERT_NE(c, nullptr) << name;
            EXPECT_STREQ(c->getTypeName(), type);
            EXPECT_NE(c->getParamInfo(0), nullptr) << name << ": its first port is bound";
        }
        first = editor.save();
    }
    {
        EQAndXYEditor editor(first, 0.0f);
        second = editor.save();
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/EQAndXY.golden", first));
}

TEST(EQAndXYScript, EveryTypePaintsItsGoldenAtScalesOneAndTwo) {
    struct Row {
        float gscale;
        const char* golden;
    };
    for (const Row& row : {Row{0.0f, "ZT_View/Controls/goldens/eq-xy-scale1.png"},
                           Row{10.0f, "ZT_View/Controls/goldens/eq-xy-scale2.png"}}) {
        EQAndXYEditor editor(eqAndXYFixture(), row.gscale);
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, editor.picture())) << row.golden;
    }
}
