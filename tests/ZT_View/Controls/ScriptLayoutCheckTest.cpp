// The layout check finds what it is for: a caption cut by its rectangle, a
// value name too wide for its display (only one of the values), two
// captions running into each other, two panes painting over each other, a
// text touching the frame around it and a cable painted over a caption
// while not ghosted; a tidy caption, a pane inside a pane, a hidden pane,
// a text a few points inside its frame and a ghosted cable pass, at both
// scales.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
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

TEST(ScriptLayoutCheck, FindsTextsTouchingTheirFramesAndSolidCablesOverCaptions) {
    ControlsEditor e;
    e.withFont();
    const int32_t selector = e.door().addParameter("Mix", "In1", k_integer, 0, 1, 0);
    e.door().setValueNames(selector, {"none", "Osc"});
    ZT_View_WireIn* in = nullptr;
    e.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
        // Two framed words: one written from its frame's left edge, one four
        // points in.
        const auto framed = [&](const char* name, const ZT_Rect& b, const ZT_Rect& text) {
            auto* frame = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", b);
            frame->setName(name);
            frame->setColour(v.getColour("white"), 1);
            ZT_View_Label* label =
                layoutCheckLabel(v, frame, (std::string(name) + " Text").c_str(), text, "Save");
            label->setProperty("FontAlignment", 0, "left");
        };
        framed("Tight", {250, 10, 60, 20}, {250, 12, 60, 16});
        framed("Roomy", {250, 40, 60, 24}, {254, 44, 52, 16});
        // A cable straight down from a source socket over a caption.
        auto* out = ControlsEditor::make<ZT_View_WireOut>(v, root, "Wire Out", {100, 10, 9, 9});
        out->setName("Wire@Osc");
        layoutCheckLabel(v, root, "Level Cap", {80, 60, 60, 14}, "Level");
        in = ControlsEditor::make<ZT_View_WireIn>(v, root, "Wire In", {100, 130, 9, 9});
        in->setName("Mix Socket");
        in->connectParameterPort(0, e.parameter(selector));
    });
    ASSERT_NE(in, nullptr);
    e.door().setValue(selector, 1);
    e.door().extern_setParameter(selector, e.door().getParameterValue(selector), false);
    ASSERT_NE(in->sourceSocket(), nullptr) << "plugged";
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const std::string faults = ZT_ControlsTest::checkScriptLayout(*e.vm, scale);
        EXPECT_NE(faults.find("'Save' of Tight Text: "), std::string::npos) << faults;
        EXPECT_NE(faults.find("px from the left of the frame of Tight"), std::string::npos)
            << faults;
        EXPECT_EQ(faults.find("Roomy"), std::string::npos) << faults;
        EXPECT_EQ(faults.find("cable"), std::string::npos) << "ghosted at rest\n" << faults;
    }
    e.vm->setPreference(ZT_View_WireIn::kTypeName, "WireTransparency", "solid", 0, 1, 0);
    const std::string faults = ZT_ControlsTest::checkScriptLayout(*e.vm, 1.0f);
    EXPECT_NE(faults.find("the cable of Mix Socket crosses 'Level' of Level Cap, painted solid"),
              std::string::npos)
        << faults;
    // The transparency is the process's: back to the default for the tests after.
    e.vm->setPreference(ZT_View_WireIn::kTypeName, "WireTransparency", "ghosted", 0, 1, 0);
    EXPECT_EQ(ZT_WireState::get().transparencyIndex, ZT_Wires::kGhosted);
}
