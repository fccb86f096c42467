// The folder tree view over the real preset list of a temporary factory
// bank: its rows, presses in the expander and name zones, collapsing the
// selected folder's ancestor, the wheel, double click setting the display
// root, the folder menu's entries, the folder rename (Escape keeps the
// name), and the visible rows built once for an unchanged tree.
#include <gtest/gtest.h>

#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"

#include <boost/filesystem.hpp>

using ZT_PresetViewsTest::PresetViewsRig;
namespace fs = boost::filesystem;

namespace {

// The display names of the rows, indented by depth.
std::vector<std::string> treeRowNames(ZT_View_PresetManager& tree) {
    std::vector<std::string> names;
    const int32_t count = tree.getRowCount();
    for (int32_t k = 0; k < count; ++k) {
        const ZT_Rect b = tree.getBounds();
        tree.setFirstRow(k);
        const ZT_View_PresetManager::Row row = tree.rowAtPoint({b.x + 1, b.y + 8});
        names.push_back(std::string(static_cast<size_t>(2 * (row.depth - 1)), ' ') +
                        row.folder->getName());
    }
    tree.setFirstRow(0);
    return names;
}

// The centre of the name of visible row `row` (first row 0).
vec2 treeNamePoint(ZT_View_PresetManager& tree, int32_t row, int32_t depth) {
    const ZT_Rect b = tree.getBounds();
    return {b.x + (depth - 1) * tree.rowIndentPerLevel + tree.textDistanceToIcon + 20,
            b.y + row * 16.0f + 8.0f};
}

vec2 treeExpanderPoint(ZT_View_PresetManager& tree, int32_t row, int32_t depth) {
    const ZT_Rect b = tree.getBounds();
    return {b.x + (depth - 1) * tree.rowIndentPerLevel + 4, b.y + row * 16.0f + 8.0f};
}

}  // namespace

TEST(PresetManagerView, PressesExpandSelectAndCollapseAsTheTableSays) {
    PresetViewsRig t({3});  // Arpeggio, Bass, Brass below "Local"
    ZT_View_PresetManager& tree = *t.tree;
    PresetFolder* local = t.folder("/Local");
    ASSERT_NE(local, nullptr);
    local->setExpanded(false);
    tree.invalidateRows();
    EXPECT_EQ(treeRowNames(tree), (std::vector<std::string>{"Local", "User"}));

    // Left of the expander zone: nothing.
    EXPECT_FALSE(tree.mouseDown({tree.getBounds().x - 1, 8}, 0));
    // The expander of "Local" opens it.
    tree.mouseDown(treeExpanderPoint(tree, 0, 1), 0);
    EXPECT_EQ(treeRowNames(tree),
              (std::vector<std::string>{"Local", "  Arpeggio", "  Bass", "  Brass", "User"}));
    // The name of "Bass" selects it, and the selector shows its presets.
    tree.mouseDown(treeNamePoint(tree, 2, 2), 0);
    EXPECT_EQ(t.list->selectedFolderPath, "/Local/Bass");
    EXPECT_EQ(t.list->displayedPresets.size(), 6u);
    // The expander of a folder without sub-folders leaves it as it is.
    tree.mouseDown(treeExpanderPoint(tree, 3, 2), 0);
    EXPECT_EQ(tree.getRowCount(), 5);
    EXPECT_EQ(t.list->selectedFolderPath, "/Local/Bass");
    // Collapsing "Local" moves the selection up to it.
    tree.mouseDown(treeExpanderPoint(tree, 0, 1), 0);
    EXPECT_EQ(treeRowNames(tree), (std::vector<std::string>{"Local", "User"}));
    EXPECT_EQ(t.list->selectedFolderPath, "/Local");
}

TEST(PresetManagerView, TheWheelScrollsWithinTheRows) {
    PresetViewsRig t({1000, {0, 0, 160, 64}, {170, 0, 200, 160}});
    ZT_View_PresetManager& tree = *t.tree;
    t.folder("/Local")->setExpanded(true);
    tree.invalidateRows();
    const int32_t count = tree.getRowCount();
    ASSERT_GT(count, tree.getRowsPerPage());
    tree.mouseWheel(-2, 0);
    EXPECT_EQ(tree.getFirstRow(), 2);
    tree.mouseWheel(-100, 0);
    EXPECT_EQ(tree.getFirstRow(), count - tree.getRowsPerPage());
    tree.mouseWheel(100, 0);
    EXPECT_EQ(tree.getFirstRow(), 0);
}

TEST(PresetManagerView, DoubleClickSetsTheDisplayRootOnlyWhenAsked) {
    PresetViewsRig t({3});
    ZT_View_PresetManager& tree = *t.tree;
    t.folder("/Local")->setExpanded(true);
    tree.invalidateRows();
    const ZT_Rect b = tree.getBounds();
    const vec2 onBass{b.x + 2 * tree.rowIndentPerLevel + tree.textDistanceToIcon + 4,
                      b.y + 2 * 16 + 8};
    tree.mouseDoubleClick(onBass, 0);
    EXPECT_NE(t.list->displayRootPath, "/Local/Bass");
    tree.doubleClickSetsDisplayRoot = true;
    tree.mouseDoubleClick(onBass, 0);
    EXPECT_EQ(t.list->displayRootPath, "/Local/Bass");
}

TEST(PresetManagerView, TheVisibleRowsAreBuiltOnlyWhenTheTreeMayHaveChanged) {
    PresetViewsRig t;
    ZT_View_PresetManager& tree = *t.tree;
    t.vm->paint();
    const int32_t builds = tree.getRowBuilds();
    t.vm->paint();
    (void)tree.rowAtPoint({10, 10});
    EXPECT_EQ(tree.getRowBuilds(), builds);
    // A list message about the folders makes the next draw build them.
    tree.receiveMessage(nullptr, kMessageFoldersChanged, 0, const_cast<char*>("Presets"));
    t.vm->paint();
    EXPECT_EQ(tree.getRowBuilds(), builds + 1);
    // A rebuild of the tree that tells no view (the folders are made anew)
    // is seen too: the rows never point at freed folders (ASan reads them).
    t.folder("/Local")->setExpanded(true);
    (void)tree.getRowCount();
    const int32_t before = tree.getRowBuilds();
    t.list->rebuildFolderTree();
    const ZT_View_PresetManager::Row row = tree.rowAtPoint({tree.getBounds().x + 30, 24});
    ASSERT_NE(row.folder, nullptr);
    EXPECT_FALSE(row.folder->getName().empty());
    EXPECT_EQ(tree.getRowBuilds(), before + 1);
}

TEST(PresetManagerView, TheFolderMenuOffersTheEntriesOfTheFolder) {
    PresetViewsRig t({3});
    ZT_View_PresetManager& tree = *t.tree;
    t.folder("/Local")->setExpanded(true);
    tree.invalidateRows();
    t.vm->answerMenuWithNothing();
    tree.mouseDown(treeNamePoint(tree, 2, 2), ZT_Modifier::Control);
    ASSERT_FALSE(t.vm->getShownMenus().empty());
    const std::vector<std::string>& entries = t.vm->getShownMenus().back();
    for (const char* wanted :
         {"Refresh", "Create New...", "Rename ...", "Open in Finder", "Show in Finder",
          "On Open Expand to", "top level only", "all levels"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), wanted), entries.end()) << wanted;
}

TEST(PresetManagerView, RenamingAFolderInPlaceAndEscapeKeepsTheName) {
    PresetViewsRig t({3});
    ZT_View_PresetManager& tree = *t.tree;
    t.folder("/Local")->setExpanded(true);
    tree.invalidateRows();
    // Escape: the folder keeps its name.
    t.vm->answerMenuWith("Rename ...");
    t.vm->answerTextInputWithCancel();
    tree.mouseDown(treeNamePoint(tree, 2, 2), ZT_Modifier::Control);
    EXPECT_TRUE(fs::is_directory(t.lib.local / "Bass"));
    // A new name renames the directory.
    t.vm->answerMenuWith("Rename ...");
    t.vm->answerTextInputWith("Basses");
    tree.mouseDown(treeNamePoint(tree, 2, 2), ZT_Modifier::Control);
    EXPECT_TRUE(fs::is_directory(t.lib.local / "Basses"));
    EXPECT_FALSE(fs::exists(t.lib.local / "Bass"));
}

// A refresh whose scan fails keeps the catalogue; the tree's timer then
// tells the user once with "Refresh failed".
TEST(PresetManagerView, AFailedRefreshShowsOneRefreshFailedBox) {
    PresetViewsRig t;
    ASSERT_TRUE(t.database);
    t.database->connection().exec(
        "CREATE TRIGGER refuse BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
    const size_t boxes = t.vm->countQueuedModalBoxes();
    t.list->refreshRequested = true;  // the folder menu's "Refresh"
    t.tree->timer();
    ASSERT_TRUE(ZT_Test::PresetLibrary::tickUntilReady(*t.database));
    ASSERT_EQ(t.database->lastScanOutcome(), ZT_Presets::ScanOutcome::kFailed);
    EXPECT_EQ(t.vm->countQueuedModalBoxes(), boxes);
    EXPECT_FALSE(t.list->refreshRequested);
    t.tree->timer();
    EXPECT_EQ(t.vm->countQueuedModalBoxes(), boxes + 1);
    t.tree->timer();
    EXPECT_EQ(t.vm->countQueuedModalBoxes(), boxes + 1);
}
