// Links between controls that a GUI script names, one case each: either end
// deleted in the GUI editor and freed when its deletion leaves the history
// of ten steps, the other end then ticks, paints, takes a click and is
// saved without it. A link is kept by message 38 (the named control is
// being deleted) or by both ends knowing of each other; a pointer that
// neither keeps reads freed memory, which AddressSanitizer reports.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/FixtureScriptEditor.h"
#include "tests/support/EditorHistory.h"

#include <string>

namespace {

struct ControlLinkCase {
    const char* link;
    // Controls and PROPERTY lines under the pane "Links Main".
    const char* lines;
    const char* target;   // the control the link names
    const char* deleted;  // the end deleted: the target, or the control naming it
    const char* other;    // the end that stays
};

std::string linksScript(const char* lines) {
    return std::string(
               "CONTROL type='Pane' name='Links Main' bounds='0 0 400 300' parent='root'\n") +
           lines + "CONTROL type='Pane' name='Mover' bounds='370 270 20 20' parent='Links Main'\n";
}

ZT_ViewControl* linkControl(ZT_ViewMan& vm, const char* name) {
    return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm.getRootControl(), name));
}

const char kLinksTwoKnobs[] =
    "CONTROL type='Knob' name='Knob A' bounds='10 10 40 40' parent='Links Main'\n"
    "CONTROL type='Knob' name='Knob B' bounds='60 10 40 40' parent='Links Main'\n"
    "CONTROL type='ControlLink' name='Link' bounds='10 60 90 40' parent='Links Main'\n"
    "PROPERTY control='Link' name='linkedControl1' id='1' value='Knob A'\n"
    "PROPERTY control='Link' name='linkedControl2' id='1' value='Knob B'\n";
const char kLinksGridPane[] =
    "CONTROL type='Pane' name='Cells' bounds='150 10 60 40' parent='Links Main'\n"
    "CONTROL type='Grid' name='Grid' bounds='10 60 100 80' parent='Links Main'\n"
    "PROPERTY control='Grid' name='clientPane' id='1' value='Cells'\n";
const char kLinksGridRack[] =
    "CONTROL type='Rack' name='Units' bounds='150 10 60 120' parent='Links Main'\n"
    "CONTROL type='Grid' name='Grid' bounds='10 60 100 80' parent='Links Main'\n"
    "PROPERTY control='Grid' name='clientRack' id='1' value='Units'\n";
const char kLinksDisplayPane[] =
    "CONTROL type='Pane' name='Pages' bounds='150 10 60 40' parent='Links Main'\n"
    "CONTROL type='Display' name='Page' bounds='10 10 80 14' parent='Links Main'\n"
    "PROPERTY control='Page' name='clientpane' id='1' value='Pages'\n";
const char kLinksButtonPane[] =
    "CONTROL type='Pane' name='Popup' bounds='150 10 60 40' parent='Links Main'\n"
    "CONTROL type='Button On-Off' name='Show' bounds='10 10 40 16' parent='Links Main'\n"
    "PROPERTY control='Show' name='clientpane' id='1' value='Popup'\n";
const char kLinksButtonMaster[] =
    "CONTROL type='Button On-Off' name='Leader' bounds='10 10 40 16' parent='Links Main'\n"
    "CONTROL type='Button On-Off' name='Follower' bounds='60 10 40 16' parent='Links Main'\n"
    "PROPERTY control='Follower' name='master' id='1' value='Leader'\n";
const char kLinksSliderPane[] =
    "CONTROL type='Pane' name='Layers' bounds='150 10 60 40' parent='Links Main'\n"
    "CONTROL type='Slider' name='Chooser' bounds='10 10 20 100' parent='Links Main'\n"
    "PROPERTY control='Chooser' name='clientpane' id='0' value='Layers'\n";
const char kLinksSelectorPane[] =
    "CONTROL type='Pane' name='Layers' bounds='150 10 60 40' parent='Links Main'\n"
    "CONTROL type='LayerSelector' name='Tabs' bounds='10 10 120 16' parent='Links Main'\n"
    "PROPERTY control='Tabs' name='clientpane' id='0' value='Layers'\n";
const char kLinksOrderStrip[] =
    "CONTROL type='MultiPoint' name='Waves' bounds='10 10 196 96' parent='Links Main'\n"
    "CONTROL type='MultiOrder' name='Order' bounds='10 110 300 18' parent='Links Main'\n"
    "PROPERTY control='Order' name='clientmultipoint' id='1' value='Waves'\n";
const char kLinksStackNodeView[] =
    "CONTROL type='NodeView' name='Layers' bounds='10 10 120 120' parent='Links Main'\n"
    "CONTROL type='GraphicControl' name='Stacks' bounds='140 10 128 128' parent='Links Main'\n"
    "PROPERTY control='Stacks' name='clientNodeView' id='1' value='Layers'\n";
const char kLinksTableDeleteAll[] =
    "CONTROL type='Pane' name='Ask' bounds='150 200 60 40' parent='Links Main'\n"
    "CONTROL type='ModulationTable' name='Targets' bounds='10 10 300 12' parent='Links Main'\n"
    "PROPERTY control='Targets' name='deleteAllPane' id='1' value='Ask'\n";
const char kLinksTableChain[] =
    "CONTROL type='ModulationTable' name='First' bounds='10 10 300 12' parent='Links Main'\n"
    "CONTROL type='ModulationTable' name='Second' bounds='10 100 300 12' parent='Links Main'\n"
    "PROPERTY control='Second' name='masterTable' id='1' value='First'\n";
const char kLinksPalette[] =
    "CONTROL type='UnoSplineWave' name='Curve' bounds='10 10 200 100' parent='Links Main'\n"
    "CONTROL type='Palette' name='Tools' bounds='220 10 24 120' parent='Links Main'\n"
    "PROPERTY control='Tools' name='client' id='0' value='Curve'\n";
const char kLinksRangeSlider[] =
    "CONTROL type='UnoSplineWave' name='Curve' bounds='10 10 200 100' parent='Links Main'\n"
    "CONTROL type='RangeSlider' name='Zoom' bounds='10 120 200 16' parent='Links Main'\n"
    "PROPERTY control='Zoom' name='client' id='0' value='Curve'\n";
const char kLinksMagnifier[] =
    "CONTROL type='SegmentEnvelope' name='Lens' bounds='10 120 196 50' parent='Links Main'\n"
    "CONTROL type='SegmentEnvelope' name='Segments' bounds='10 10 196 50' parent='Links Main'\n"
    "PROPERTY control='Segments' name='magnifier' id='0' value='Lens'\n";
const char kLinksSaverPane[] =
    "CONTROL type='Pane' name='Browser' bounds='150 10 60 40' parent='Links Main'\n"
    "CONTROL type='PresetSaver' name='Saver' bounds='10 10 60 12' parent='Links Main'\n"
    "PROPERTY control='Saver' name='clientpane' id='1' value='Browser'\n";

const ControlLinkCase kLinkCases[] = {
    {"control link -> first knob", kLinksTwoKnobs, "Knob A", "Knob A", "Link"},
    {"grid -> client pane", kLinksGridPane, "Cells", "Cells", "Grid"},
    {"grid -> client rack", kLinksGridRack, "Units", "Units", "Grid"},
    {"display -> client pane", kLinksDisplayPane, "Pages", "Pages", "Page"},
    {"button -> client pane", kLinksButtonPane, "Popup", "Popup", "Show"},
    {"button -> master button", kLinksButtonMaster, "Leader", "Leader", "Follower"},
    {"slider -> client pane", kLinksSliderPane, "Layers", "Layers", "Chooser"},
    {"layer selector -> client pane", kLinksSelectorPane, "Layers", "Layers", "Tabs"},
    {"order strip -> multipoint editor", kLinksOrderStrip, "Waves", "Waves", "Order"},
    {"multipoint editor -> its order strip", kLinksOrderStrip, "Waves", "Order", "Waves"},
    {"graphic-stack control -> node view", kLinksStackNodeView, "Layers", "Layers", "Stacks"},
    {"table -> delete-all pane", kLinksTableDeleteAll, "Ask", "Ask", "Targets"},
    {"table -> master table", kLinksTableChain, "First", "First", "Second"},
    {"master table -> the table continuing it", kLinksTableChain, "First", "Second", "First"},
    {"palette -> client", kLinksPalette, "Curve", "Curve", "Tools"},
    {"client -> its palette", kLinksPalette, "Curve", "Tools", "Curve"},
    {"range slider -> client", kLinksRangeSlider, "Curve", "Curve", "Zoom"},
    {"client -> its range slider", kLinksRangeSlider, "Curve", "Zoom", "Curve"},
    {"envelope -> magnifier", kLinksMagnifier, "Lens", "Lens", "Segments"},
    {"magnifier -> the envelope it shows", kLinksMagnifier, "Lens", "Segments", "Lens"},
    {"preset saver -> client pane", kLinksSaverPane, "Browser", "Browser", "Saver"},
};

}  // namespace

TEST(ControlLinks, EitherEndFreedThroughTheHistoryLeavesTheOtherWorking) {
    for (const ControlLinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.link);
        ZT_Test::ScopedHome home;
        ZT_ControlsTest::FixtureScriptEditor e(linksScript(c.lines), 0.0f,
                                               [](ZT_Test::FakeViewInterface&) {});
        ZT_ViewMan& vm = *e.vm;
        ASSERT_TRUE(vm.isEditModeOn());
        ZT_ViewControl* deleted = linkControl(vm, c.deleted);
        ZT_ViewControl* mover = linkControl(vm, "Mover");
        ASSERT_NE(deleted, nullptr);
        ASSERT_NE(mover, nullptr);
        const std::string named = std::string("value='") + c.target + "'";
        ASSERT_NE(e.save().find(named), std::string::npos) << "the script's link was read";

        ZT_Test::deleteThroughHistory(vm, deleted, mover);
        ASSERT_EQ(vm.countUndoGroups(), 10) << "the deletion left the history";
        ZT_ViewControl* other = linkControl(vm, c.other);
        ASSERT_NE(other, nullptr);
        vm.timerUpdate();
        vm.redrawAll();
        const std::string saved = e.save();
        EXPECT_EQ(saved.find(std::string("value='") + c.deleted + "'"), std::string::npos) << saved;
        EXPECT_EQ(saved.find(std::string("control='") + c.deleted + "'"), std::string::npos);

        // Outside edit mode the other end takes a press at its centre.
        vm.setEditMode(false);
        const ZT_Rect b = other->getBounds();
        vec2 p = {b.x + b.w / 2, b.y + b.h / 2};
        if (vm.handleMouseDown(&p, 0)) vm.handleMouseUp(&p, 0);
        vm.timerUpdate();
        vm.redrawAll();
    }
}

// A script whose two order strips both name one multipoint editor: the
// editor keeps the later strip, the earlier one is told and stays
// unattached, and the editor opens, is saved and closes cleanly.
TEST(ControlLinks, TwoOrderStripsNamingOneEditorOpenAndCloseCleanly) {
    ZT_Test::ScopedHome home;
    const char lines[] =
        "CONTROL type='MultiPoint' name='Waves' bounds='10 10 196 96' parent='Links Main'\n"
        "CONTROL type='MultiOrder' name='Order 1' bounds='10 110 300 18' parent='Links Main'\n"
        "PROPERTY control='Order 1' name='clientmultipoint' id='1' value='Waves'\n"
        "CONTROL type='MultiOrder' name='Order 2' bounds='10 140 300 18' parent='Links Main'\n"
        "PROPERTY control='Order 2' name='clientmultipoint' id='1' value='Waves'\n";
    ZT_ControlsTest::FixtureScriptEditor e(linksScript(lines), 0.0f,
                                           [](ZT_Test::FakeViewInterface&) {});
    const std::string saved = e.save();
    EXPECT_EQ(saved.find("control='Order 1' name='clientmultipoint'"), std::string::npos) << saved;
    EXPECT_NE(saved.find("control='Order 2' name='clientmultipoint' id='1' value='Waves'"),
              std::string::npos)
        << saved;
    e.vm->setEditMode(false);
    for (const char* strip : {"Order 1", "Order 2"}) {
        const ZT_Rect b = linkControl(*e.vm, strip)->getBounds();
        vec2 p = {b.x + 20, b.y + b.h / 2};
        if (e.vm->handleMouseDown(&p, 0)) e.vm->handleMouseUp(&p, 0);
    }
    e.vm->timerUpdate();
    e.vm->redrawAll();
}
