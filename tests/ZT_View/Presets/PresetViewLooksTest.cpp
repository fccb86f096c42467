// The folder tree and the preset selector as pictures over the fixture
// bank (Arpeggio, Bass, Brass): indented rows with expanders, the selected
// folder and preset on their highlight, a favourite and a junk row in
// their colours, at scales 1 and 2 (regenerable with ZT_UPDATE_GOLDENS=1).
#include <gtest/gtest.h>

#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/TestSupport.h"

using ZT_PresetViewsTest::PresetViewsRig;

namespace {

void colourLooksViews(PresetViewsRig& t) {
    ZT_ViewMan& vm = *t.vm;
    t.tree->setColour(vm.getColour("grey20"), ZT_View_PresetManager::kBackground);
    t.tree->setColour(vm.getColour("white"), ZT_View_PresetManager::kText);
    t.tree->setColour(vm.getColour("grey60"), ZT_View_PresetManager::kHiliteBack);
    t.tree->setColour(vm.getColour("blue"), ZT_View_PresetManager::kHiliteText);
    using S = ZT_View_PresetSelector;
    for (const auto& [slot, name] :
         std::vector<std::pair<int32_t, const char*>>{{S::kBackground, "grey20"},
                                                      {S::kText, "white"},
                                                      {S::kHiliteBack, "grey60"},
                                                      {S::kHiliteText, "blue"},
                                                      {S::kFavText, "green"},
                                                      {S::kFavHiliteBack, "grey40"},
                                                      {S::kJunkText, "red"}})
        t.selector->setColour(vm.getColour(name), slot);
}

}  // namespace

TEST(PresetViewLooks, TreeAndSelectorAtScalesOneAndTwo) {
    struct Row {
        float gscale;
        const char* golden;
    };
    const Row rows[] = {
        {0.0f, "ZT_View/Presets/goldens/views-scale1.png"},
        {10.0f, "ZT_View/Presets/goldens/views-scale2.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        PresetViewsRig t({3, {0, 0, 160, 112}, {170, 0, 200, 112}, false, row.gscale});
        colourLooksViews(t);
        t.folder("/Local")->setExpanded(true);
        t.show("/Local/Bass");
        // Deep Sub a favourite (mark 2), FM Bass junk; Acid Line loaded.
        for (const auto& [name, mark] :
             std::vector<std::pair<std::string, int32_t>>{{"Deep Sub", 2}, {"FM Bass", 0}})
            for (PresetListItem& r : t.list->displayedPresets)
                if (r.record->name == name) {
                    t.database->setFavourite(r.record->presetID, mark);
                    r.record->mark = mark;
                }
        t.selector->mouseDown(t.rowCentre(0), 0);
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, ZT_ControlsTest::editorPicture(*t.vm)));
    }
}
