// The curve and step editors' fixture (scripts/Curves.txt) over the tests'
// curve parameters: every type is created from the script, painted at GUI
// scales 1 and 2 equal to its golden PNG, and saved as the text it read
// (read, saved, read from that save and saved again: the two saves are
// equal and the first equals its golden). ZT_UPDATE_GOLDENS=1 rewrites the
// goldens. Over a real engine with the same parameters
// (tests/support/CurveTestProduct.h) the fixture paints the same goldens.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/ZT_View/Controls/FixtureScriptEditor.h"
#include "tests/support/CurveParameters.h"
#include "tests/support/CurveTestProduct.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const kCurvesFixture[][2] = {{"Stairs", "GenericStep"},
                                         {"Line", "GenericStep"},
                                         {"Bars", "GenericStep"},
                                         {"Wave", "GenericStep"},
                                         {"Key Scale", "Scale4"},
                                         {"Velocity Scale", "Scale4"},
                                         {"Envelope", "MultiStage"},
                                         {"Segments", "SegmentEnvelope"},
                                         {"Segment Lens", "SegmentEnvelope"},
                                         {"Rows", "SegmentSelector"},
                                         {"Grid", "SegmentSelector"},
                                         {"Waves", "MultiPoint"},
                                         {"Wave Rows", "MultiPoint"},
                                         {"Wave Order", "MultiOrder"},
                                         {"Spline", "SplineWave"},
                                         {"Uno Spline", "UnoSplineWave"}};

// The fixture's editor at GScale `gscale` (0: 100 %, 10: 200 %).
struct CurvesEditor : ZT_ControlsTest::FixtureScriptEditor {
    CurvesEditor(const std::string& script, float gscale)
        : FixtureScriptEditor(script, gscale, ZT_Test::addCurveParameters) {}
};

std::string curvesFixture() {
    return ZT_ControlsTest::FixtureScriptEditor::script("Curves.txt");
}

// The fixture as the main script of an editor over the curve test
// product's engine, at GScale `gscale`.
struct CurvesOverEngine {
    ZT_Test::ScopedHome home;
    ZT_Test::CurveTestProduct engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    explicit CurvesOverEngine(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        engine.engage();
        engine.fillFixture();
        engine.setParameterValue(engine.index("PCore:GScale"), false, gscale);
        door = std::make_unique<ZT_View_EngineInterface>(&engine);
        // Read as the fake door's fixture editor reads it: the product's
        // script of a product named "TestProduct", the GUI editor on.
        ZT_ProcessDescription description = *engine.getProcessDescription();
        std::snprintf(description.sub, sizeof description.sub, "%s", "TestProduct");
        description.editorEnabled = 1;
        data.write("Scripts/EditorSetup.txt", "// panes\n");
        data.write("Scripts/TestProduct.txt", curvesFixture());
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setUpGUI(data.path().string());
    }
    ~CurvesOverEngine() {
        vm.reset();
        door.reset();
    }
};

const char* const kCurvesGoldens[2] = {"ZT_View/Controls/goldens/curves-scale1.png",
                                       "ZT_View/Controls/goldens/curves-scale2.png"};

}  // namespace

TEST(CurvesScript, TheFixtureSavesTheTextItRead) {
    std::string first, second;
    {
        CurvesEditor editor(curvesFixture(), 0.0f);
        for (const auto& [name, type] : kCurvesFixture) {
            auto* c = dynamic_cast<ZT_ViewControl*>(
                ZT_ViewMan::findViewNode(editor.vm->getRootControl(), name));
            ASSERT_NE(c, nullptr) << name;
            EXPECT_STREQ(c->getTypeName(), type);
            EXPECT_NE(c->getParamInfo(0), nullptr) << name << ": its first port is bound";
        }
        first = editor.save();
    }
    {
        CurvesEditor editor(first, 0.0f);
        second = editor.save();
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("name='dot shape' id='0' value='circle'"), std::string::npos);
    EXPECT_NE(first.find("name='scaleVal' id='0' value='YES'"), std::string::npos);
    EXPECT_NE(first.find("name='magnifier' id='0' value='Segment Lens'"), std::string::npos);
    EXPECT_NE(first.find("name='clientmultipoint' id='1' value='Waves'"), std::string::npos);
    // The spline editor's palette and range slider find it again.
    EXPECT_NE(first.find("control='Spline Tools' name='client' id='0' value='Uno Spline'"),
              std::string::npos);
    EXPECT_NE(first.find("control='Spline Zoom' name='client' id='0' value='Uno Spline'"),
              std::string::npos);
    EXPECT_NE(first.find("control='Uno Spline' name='Dot Radius' id='0' value='3.50'"),
              std::string::npos);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/Curves.golden", first));
}

TEST(CurvesScript, EveryTypePaintsItsGoldenAtScalesOneAndTwo) {
    struct Row {
        float gscale;
        const char* golden;
    };
    for (const Row& row : {Row{0.0f, kCurvesGoldens[0]}, Row{10.0f, kCurvesGoldens[1]}}) {
        CurvesEditor editor(curvesFixture(), row.gscale);
        // The wave order strip's cells settle and read their thumbnails.
        auto* order = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), "Wave Order"));
        ASSERT_NE(order, nullptr);
        for (int i = 0; i < 40; ++i) order->timer();
        // The played step and the wave's position are polled.
        const std::string picture = editor.picture(true);
        auto* stairs = dynamic_cast<ZT_View_GenericStep*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), "Stairs"));
        auto* wave = dynamic_cast<ZT_View_GenericStep*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), "Wave"));
        ASSERT_TRUE(stairs != nullptr && wave != nullptr);
        EXPECT_EQ(stairs->playedStep(), 3) << "the played step, polled";
        EXPECT_FALSE(wave->displaysSteps());
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, picture)) << row.golden;
    }
}

TEST(CurvesScript, OverARealEngineThePicturesAreTheSame) {
    for (int scale = 0; scale < 2; ++scale) {
        CurvesOverEngine editor(scale == 0 ? 0.0f : 10.0f);
        auto* order = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), "Wave Order"));
        ASSERT_NE(order, nullptr);
        for (int i = 0; i < 40; ++i) order->timer();
        editor.vm->setEditMode(false);
        editor.vm->timerUpdate();
        const std::string picture = ZT_ControlsTest::editorPicture(*editor.vm);
        // The goldens are the fake door's: this case never rewrites them.
        EXPECT_TRUE(picture ==
                    ZT_Test::readFile(ZT_Test::sourceDir() / "tests" / kCurvesGoldens[scale]))
            << kCurvesGoldens[scale];
    }
}
