// The containers' fixture (scripts/Containers.txt) through the GUI-script
// reader: every container is created with its units, clients, links and
// flags from the text, and saved as the text it read (read, saved, read
// from that save and saved again: the two saves are equal and the first
// equals its golden; the rack's members settled before each save).
// ZT_UPDATE_GOLDENS=1 rewrites the golden.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Tables/ZT_View_ModulationTable.h"
#include "ZT_View/Controls/Containers/ZT_View_ControlLink.h"
#include "ZT_View/Controls/Containers/ZT_View_Grid.h"
#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"
#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/FixtureScriptEditor.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace {

void addContainersParameters(ZT_Test::FakeViewInterface& door) {
    door.addParameter("FLT1", "Cut", k_float, 0, 100, 50, ZT_ParamFlag_Modulatable);
    door.addParameter("FLT1", "Res", k_float, 0, 100, 10);
    const int32_t source =
        door.addParameter("FLT1", "CSrc", k_integer, 0, 3, 1, ZT_ParamFlag_ModSource);
    door.setValueNames(source, {"none", "LFO", "Env"});
    door.addModule("OSC1");
    door.addModule("LFO1");
    door.addParameter("Rout", "Grid", k_complex, 0, sizeof(ZT_View_Grid::Record), 0);
}

struct ContainersEditor : ZT_ControlsTest::FixtureScriptEditor {
    explicit ContainersEditor(const std::string& script)
        : FixtureScriptEditor(script, 0.0f, addContainersParameters) {}
    // The rack's members settled first (outside GUI-edit mode, where the
    // timer chain runs): a save during their easing would keep passing
    // positions.
    std::string settledSave() {
        vm->setEditMode(false);
        for (int32_t i = 0; i < 40; ++i) vm->timerUpdate();
        vm->setEditMode(true);
        return save();
    }
    template <class C>
    C* find(const char* name) {
        return dynamic_cast<C*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
    }
};

}  // namespace

TEST(ContainersScript, TheFixtureSavesTheTextItRead) {
    std::string first, second;
    {
        ContainersEditor editor(ZT_ControlsTest::FixtureScriptEditor::script("Containers.txt"));
        auto* rack = editor.find<ZT_View_Rack>("Units");
        ASSERT_NE(rack, nullptr);
        EXPECT_EQ(rack->findUnit("LFO1"), 2);
        EXPECT_TRUE(rack->isMovable());
        EXPECT_FALSE(rack->isSwappingAllowed());
        auto* tabs = editor.find<ZT_View_LayerSelector>("Tabs");
        ASSERT_NE(tabs, nullptr);
        auto* link = editor.find<ZT_View_ControlLink>("Cut And Res");
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->isMidiLearnable());
        auto* grid = editor.find<ZT_View_Grid>("Routing");
        ASSERT_NE(grid, nullptr);
        EXPECT_NE(grid->getParamInfo(0), nullptr);
        auto* table = editor.find<ZT_View_ModulationTable>("Targets");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getWatchedSource(), 1);
        EXPECT_EQ(table->getRows().size(), 1u) << "FLT1:CSrc carries LFO";
        first = editor.settledSave();
    }
    {
        ContainersEditor editor(first);
        second = editor.settledSave();
    }
    EXPECT_EQ(first, second);
    for (const char* line :
         {"name='layer' id='2' value='LFO1'", "name='allowSwapping' id='0' value='NO'",
          "name='clientpane' id='0' value='Pages'", "name='skipselected' id='1' value='yes'",
          "name='throughMidiLearn' id='0' value='yes'", "name='linkedControl2' id='1' value='Res'",
          "name='isMidiLearnable' id='1' value='no'", "name='clientRack' id='1' value='Units'",
          "name='watchedModSource' id='1' value='LFO'"})
        EXPECT_NE(first.find(line), std::string::npos) << line;
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/scripts/Containers.golden", first));
}
