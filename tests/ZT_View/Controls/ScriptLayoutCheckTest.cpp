// The layout check finds what it is for: a caption cut by its rectangle, a
// value name too wide for its display (only one of the values), two
// captions running into each other, and two panes painting over each
// other; a tidy caption, a pane inside a pane and a hidden pane pass, at
// both scales.
#include <gtest/gtest.h>

#include "ZT_View/Controls/ZT_View_Display.h"
#include "ZT_View/Controls/ZT_View_Label.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/ScriptLayoutCheck.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;

namespace {

ZT_View_Label* layoutCheckLabel(ZT_Test::TestViewMan& v, ZT_ViewControl* root, const char* name,
                                const ZT_Rect& bounds, const char* text) {
    auto* label = ControlsEditor::make<ZT_View_Label>(v, root, "Label", bounds);
    label->setName(name);
    label->setProperty("font", 0, ControlsEditor::kFontName);
    label->setText(text);
    return label;
}

}  // namespace

TEST(ScriptLayoutCheck, FindsCutCaptionsTooWideValuesAndOverlapsOnly) {
    ControlsEditor e;
    e.withFont();
    const int32_t mode = e.door().addParameter("Osc", "Mode", k_integer, 0, 2, 0, 0);
    e.door().setValueNames(mode, {"Sine", "Saw", "Supersawtooth"});
    ZT_View_Display* display = nullptr;
    e.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
        const auto pane = [&](ZT_ViewControl* parent, const char* name, const ZT_Rect& b) {
            auto* p = ControlsEditor::make<ZT_ViewControl>(v, parent, "Pane", b);
            p->setName(name);
            return p;
        };
        // Right of the rig's backdrop pane.
        ZT_ViewControl* list = pane(root, "List", {250, 10, 100, 80});
        pane(list, "Inside", {260, 20, 40, 40});
        pane(root, "Over", {330, 30, 60, 40});
        pane(root, "Beside", {400, 10, 60, 40});
        pane(root, "Hidden", {400, 10, 60, 40});
        layoutCheckLabel(v, root, "Tidy", {10, 10, 60, 14}, "Attack");
        layoutCheckLabel(v, root, "Cut", {10, 40, 30, 14}, "Glide Range");
        layoutCheckLabel(v, root, "Left", {100, 10, 60, 14}, "KeyFollow");
        layoutCheckLabel(v, root, "Right", {140, 10, 60, 14}, "LFO Triangle");
        display = ControlsEditor::make<ZT_View_Display>(v, root, "Display", {100, 40, 50, 16});
        display->setName("Wave");
        display->setProperty("font", 0, ControlsEditor::kFontName);
        display->connectParameterPort(0, e.parameter(mode));
    });
    auto* hidden =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(e.vm->getRootControl(), "Hidden"));
    ASSERT_NE(hidden, nullptr);
    hidden->setVisible(false, ZT_ViewControl::kAllLayers, false);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const std::string faults = ZT_ControlsTest::checkScriptLayout(*e.vm, scale);
        EXPECT_NE(faults.find("'Glide Range' of Cut: "), std::string::npos) << faults;
        EXPECT_NE(faults.find("px too wide"), std::string::npos) << faults;
        EXPECT_NE(faults.find("'KeyFollow' of Left overlaps 'LFO Triangle' of Right"),
                  std::string::npos)
            << faults;
        // The display shows "Sine" now; its third value is the one too wide.
        EXPECT_NE(faults.find("of Wave: "), std::string::npos) << faults;
        EXPECT_EQ(faults.find("of Tidy"), std::string::npos) << faults;
        const std::string overlap = scale == 1.0f ? "20.0 x 40.0" : "40.0 x 80.0";
        EXPECT_NE(faults.find("pane List overlaps pane Over by " + overlap), std::string::npos)
            << faults;
        for (const char* fine : {"pane Inside", "Beside", "Hidden"})
            EXPECT_EQ(faults.find(fine), std::string::npos) << fine << "\n" << faults;
        EXPECT_EQ(display->currentText(), "Sine") << "the shown value is the engine's again";
    }
}
