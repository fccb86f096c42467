// The preset selector over the real preset list of a temporary factory
// bank: clicks with and without Shift and Command (selection and loaded
// preset), the layouts (rows per page, scroll bar, the one column width
// drawing and presses share), arrow keys in three columns, the wheel, the
// rename (Escape keeps the name), the cached layout, and the framework menu.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"

#include <boost/filesystem.hpp>

using ZT_PresetViewsTest::PresetViewsRig;
namespace fs = boost::filesystem;

namespace {

constexpr uint32_t kShiftSel = ZT_Modifier::Shift;
constexpr uint32_t kCommandSel = ZT_Modifier::Command;

}  // namespace

// Bass holds, in name order: Acid Line, Deep Sub, FM Bass, Growl Bass,
// Pluck Bass, Round Saw Bass.
TEST(PresetSelector, ClicksSelectAndLoadAsTheTableSays) {
    struct Click {
        int32_t row;
        uint32_t modifiers;
    };
    struct Case {
        const char* why;
        std::vector<Click> clicks;
        std::vector<std::string> selected;
        const char* current;
    };
    const Case cases[] = {
        {"a plain click loads the row", {{2, 0}}, {"FM Bass"}, "FM Bass"},
        {"Command adds without loading",
         {{1, 0}, {3, kCommandSel}},
         {"Deep Sub", "Growl Bass"},
         "Deep Sub"},
        {"Command on a selected row takes it out",
         {{1, 0}, {3, kCommandSel}, {1, kCommandSel}},
         {"Growl Bass"},
         "Deep Sub"},
        {"Shift below the current preset: the range downwards",
         {{1, 0}, {4, kShiftSel}},
         {"Deep Sub", "FM Bass", "Growl Bass", "Pluck Bass"},
         "Deep Sub"},
        {"Shift above it: the range upwards, clicked row last",
         {{4, 0}, {1, kShiftSel}},
         {"Pluck Bass", "Growl Bass", "FM Bass", "Deep Sub"},
         "Pluck Bass"},
        {"Shift on a selected row drops the rows added after it",
         {{1, 0}, {2, kCommandSel}, {4, kCommandSel}, {5, kCommandSel}, {2, kShiftSel}},
         {"Deep Sub", "FM Bass"},
         "Deep Sub"},
        {"Shift on the unselected current preset selects that row alone",
         {{1, 0}, {1, kCommandSel}, {1, kShiftSel}},
         {"Deep Sub"},
         "Deep Sub"},
        {"a plain click on one of several selected rows keeps them and loads nothing",
         {{0, 0}, {2, kShiftSel}, {1, 0}},
         {"Acid Line", "Deep Sub", "FM Bass"},
         "Acid Line"},
        {"both Shift and Command count as a plain click",
         {{1, 0}, {3, kShiftSel | kCommandSel}},
         {"Growl Bass"},
         "Growl Bass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PresetViewsRig t;
        t.show("/Local/Bass");
        ASSERT_EQ(t.list->displayedPresets.size(), 6u);
        for (const Click& click : c.clicks)
            t.selector->mouseDown(t.rowCentre(click.row), click.modifiers);
        EXPECT_EQ(t.selectedNames(), c.selected);
        EXPECT_EQ(t.list->currentPresetName, c.current);
    }
}

TEST(PresetSelector, AClickOnEmptySpaceClearsTheSelectionAndTellsTheViews) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(0), 0);
    t.selector->mouseDown(t.rowCentre(1), kShiftSel);
    ASSERT_EQ(t.selectedNames().size(), 2u);
    const ZT_Rect b = t.selector->getBounds();
    EXPECT_FALSE(t.selector->mouseDown({b.x + 20, b.y + b.h - 4}, 0));  // below the six rows
    EXPECT_TRUE(t.list->selectedPaths.empty());
}

TEST(PresetSelector, DrawingAndPressesShareOneColumnWidth) {
    // Three columns without a scroll bar: every point of a drawn row maps
    // back to that row, up to the right edge of the last column.
    for (const int32_t columns : {1, 2, 3}) {
        SCOPED_TRACE(columns);
        PresetViewsRig t({1000, {0, 0, 160, 160}, {170, 0, 200, 160}});
        t.show("/Local/Bass");
        t.selector->setScrollType(ZT_View_PresetSelector::kScrollVertical);
        t.selector->setColumns(columns);
        for (int32_t k = 0; k < 6; ++k) {
            const ZT_Rect r = t.selector->rowRect(k);
            for (const float fx : {0.05f, 0.5f, 0.95f}) {
                const vec2 p{r.x + r.w * fx, r.y + 2.0f + 8.0f};
                EXPECT_EQ(t.selector->rowAt(p), k) << "x " << p.x << " y " << p.y;
            }
        }
    }
}

TEST(PresetSelector, LayoutsFollowTheirRules) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    ZT_View_PresetSelector& s = *t.selector;
    // Vertical, height 160 and 6 presets: ten rows, no scroll bar.
    EXPECT_EQ(s.getRowsPerPage(), 10);
    EXPECT_EQ(s.getTrackRect().w, 0.0f);
    // Horizontal "auto" with two columns at height 96: six rows fit, the
    // sixth is the scroll bar's.
    s.setBounds({170, 0, 200, 96});
    s.setScrollType(ZT_View_PresetSelector::kScrollAuto);
    s.setColumns(2);
    EXPECT_EQ(s.getOrientation(), ZT_View_PresetSelector::kHorizontal);
    EXPECT_EQ(s.getRowsPerPage(), 5);
    // "horizontal": all six while the presets fit.
    s.setScrollType(ZT_View_PresetSelector::kScrollHorizontal);
    EXPECT_EQ(s.getRowsPerPage(), 6);
    // Forty presets in one vertical column at height 160: a scroll bar whose
    // thumb is a quarter of the track.
    PresetViewsRig all({1, {0, 0, 160, 160}, {170, 0, 200, 160}, true});
    all.show("/Local/All");
    const int32_t n = static_cast<int32_t>(all.list->displayedPresets.size());
    ASSERT_EQ(n, 48);
    const ZT_Rect track = all.selector->getTrackRect(), thumb = all.selector->getThumbRect();
    ASSERT_GT(track.w, 0.0f);
    EXPECT_NEAR(thumb.h, (track.h - 1.0f) * 10.0f / static_cast<float>(n), 1e-3f);
}

TEST(PresetSelector, ArrowKeysStepRowsAndColumns) {
    PresetViewsRig t({1, {0, 0, 160, 160}, {170, 0, 300, 96}, true});
    t.show("/Local/All");
    ZT_View_PresetSelector& s = *t.selector;
    const int32_t n = static_cast<int32_t>(t.list->displayedPresets.size());
    // One column: left and right do nothing.
    s.mouseDown(t.rowCentre(2), 0);
    EXPECT_FALSE(s.keyDown(ZT_Key::Right, 0));
    // Three horizontal columns of six rows ("horizontal", more presets than
    // fit: five rows, the sixth is the scroll bar's).
    s.setScrollType(ZT_View_PresetSelector::kScrollHorizontal);
    s.setColumns(3);
    ASSERT_EQ(s.getRowsPerPage(), 5);
    t.list->loadPreset(t.list->displayedPresets[12]);
    EXPECT_TRUE(s.keyDown(ZT_Key::Right, 0));
    EXPECT_EQ(t.list->findSelectedPreset().index, 17);
    EXPECT_EQ(s.getScrollPosition(), 1);  // 17 >= 5 * 3: one column on
    EXPECT_TRUE(s.keyDown(ZT_Key::Left, 0));
    EXPECT_EQ(t.list->findSelectedPreset().index, 12);
    t.list->loadPreset(t.list->displayedPresets[static_cast<size_t>(n - 2)]);
    EXPECT_FALSE(s.keyDown(ZT_Key::Right, 0));  // past the last preset
    // Down and up step through the presets and keep the current one shown.
    t.list->loadPreset(t.list->displayedPresets[3]);
    EXPECT_TRUE(s.keyDown(ZT_Key::Down, 0));
    EXPECT_EQ(t.list->findSelectedPreset().index, 4);
    EXPECT_TRUE(s.keyDown(ZT_Key::Up, 0));
    EXPECT_EQ(t.list->findSelectedPreset().index, 3);
    EXPECT_FALSE(s.keyDown('a', 0));
}

TEST(PresetSelector, TheWheelScrollsAndTheNextDrawClampsIt) {
    PresetViewsRig t({1, {0, 0, 160, 160}, {170, 0, 200, 160}, true});
    t.show("/Local/All");
    ZT_View_PresetSelector& s = *t.selector;
    s.mouseWheel(-3, 0);
    EXPECT_EQ(s.getScrollPosition(), 3);
    s.mouseWheel(5, 0);
    EXPECT_EQ(s.getScrollPosition(), 0);
    s.mouseWheel(-1000, 0);
    (void)s.getRowsPerPage();  // the layout brings it back in range
    const int32_t n = static_cast<int32_t>(t.list->displayedPresets.size());
    EXPECT_EQ(s.getScrollPosition(), n - 10);
}

TEST(PresetSelector, TheLayoutIsComputedOnlyWhenRowsOrSizeChange) {
    PresetViewsRig t({1, {0, 0, 160, 160}, {170, 0, 200, 160}, true});
    t.show("/Local/All");
    ZT_View_PresetSelector& s = *t.selector;
    t.vm->paint();
    (void)s.rowAt({200, 40});
    const int32_t builds = s.getLayoutBuilds();
    ASSERT_GT(builds, 0);
    t.vm->paint();
    (void)s.rowAt({200, 40});
    (void)s.rowRect(12);
    EXPECT_EQ(s.getLayoutBuilds(), builds);
    s.setBounds({170, 0, 200, 120});
    (void)s.rowAt({200, 40});
    EXPECT_EQ(s.getLayoutBuilds(), builds + 1);
    t.show("/Local/Arpeggio");
    (void)s.rowAt({200, 40});
    EXPECT_EQ(s.getLayoutBuilds(), builds + 2);
}

TEST(PresetSelector, RenameEndsOnThePresetItWasOpenedFor) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    ZT_View_PresetSelector& s = *t.selector;
    struct Case {
        const char* why;
        const char* answer;  // nullptr: Escape
        const char* expectedFile;
    };
    const Case cases[] = {
        {"Escape keeps the name", nullptr, "Deep Sub.vpt"},
        {"blanks only are discarded", "   ", "Deep Sub.vpt"},
        {"a new name renames the file", "Deeper Sub", "Deeper Sub.vpt"},
    };
    std::string current = "Deep Sub";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.answer != nullptr)
            t.vm->answerTextInputWith(c.answer);
        else
            t.vm->answerTextInputWithCancel();
        const auto names = t.displayedNames();
        const auto at = std::find(names.begin(), names.end(), current) - names.begin();
        t.vm->answerMenuWith("Rename...");
        s.mouseDown(t.rowCentre(static_cast<int32_t>(at)), ZT_Modifier::Control);
        t.tick();
        EXPECT_TRUE(fs::exists(t.lib.local / "Bass" / c.expectedFile));
        current = fs::path(c.expectedFile).stem().string();
        t.list->refreshSelectedFolder(true);
    }
    EXPECT_TRUE(fs::exists(t.lib.local / "Bass" / "Acid Line.vpt"));
}

TEST(PresetSelector, TheFrameworkMenuSwitchesColumnsAndOrientation) {
    PresetViewsRig t;
    ZT_View_PresetSelector& s = *t.selector;
    s.setScrollType(ZT_View_PresetSelector::kScrollAuto);
    EXPECT_EQ(s.getOrientation(), ZT_View_PresetSelector::kVertical);
    t.vm->answerMenuWith("2 Cols");
    s.createMenu({200, 20}, true);
    EXPECT_EQ(s.getColumns(), 2);
    EXPECT_EQ(s.getOrientation(), ZT_View_PresetSelector::kHorizontal);
    t.vm->answerMenuWith("1 Column");
    s.createMenu({200, 20}, true);
    EXPECT_EQ(s.getOrientation(), ZT_View_PresetSelector::kVertical);
}

TEST(PresetSelector, ScriptLinesReadBack) {
    PresetViewsRig t;
    ZT_View_PresetSelector& s = *t.selector;
    s.setProperty("Columns", 1, "3");
    s.setProperty("ScrollType", 1, "auto");
    s.setProperty("mLabelTextSize", 0, "13.5");
    s.setProperty("ScrollType", 1, "sideways");  // unknown: kept
    EXPECT_EQ(s.getColumns(), 3);
    EXPECT_EQ(s.getScrollType(), ZT_View_PresetSelector::kScrollAuto);
    EXPECT_EQ(s.getOrientation(), ZT_View_PresetSelector::kHorizontal);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    s.outputControl(out);
    std::fclose(out);
    const std::string lines(text, size);
    std::free(text);
    EXPECT_NE(lines.find("name='Columns' id='1' value='3'"), std::string::npos);
    EXPECT_NE(lines.find("name='ScrollType' id='1' value='auto'"), std::string::npos);
    EXPECT_NE(lines.find("name='mLabelTextSize' id='0' value='13.50'"), std::string::npos);
}
