// The preset selector's preset menu through the recording view manager
// (its exact entries and flags, the Option alternate, and what each entry
// changes on disk, in the database and in the list), the drag source's
// clipboard and the promised "Presets.zip", checked with unzip.
#include <gtest/gtest.h>

#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/TestSupport.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>

using ZT_PresetViewsTest::PresetViewsRig;
namespace fs = boost::filesystem;

namespace {

// The entries of the last menu shown with their flags; a disabled one ends
// in " (disabled)".
std::vector<std::string> menuWithFlags(PresetViewsRig& t) {
    std::vector<std::string> entries;
    const std::vector<std::string>& texts = t.vm->getShownMenus().back();
    const std::vector<uint32_t>& flags = t.vm->shownFlags.back();
    for (size_t k = 0; k < texts.size(); ++k) {
        std::string e = texts[k];
        if (k < flags.size() && (flags[k] & ZT_MenuItem::kDisabled) != 0) e += " (disabled)";
        if (k < flags.size() && (flags[k] & ZT_MenuItem::kChecked) != 0) e += " (checked)";
        entries.push_back(e);
    }
    return entries;
}

bool menuHas(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

int32_t rowOfName(PresetViewsRig& t, const std::string& name) {
    const auto names = t.displayedNames();
    return static_cast<int32_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

TEST(PresetSelector, TheMenuOfAClickedRowOffersMarksAndItsActions) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.vm->answerMenuWithNothing();
    t.selector->mouseDown(t.rowCentre(1), ZT_Modifier::Control);
    const std::vector<std::string> entries = menuWithFlags(t);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "Mark as Favourite 1");
    for (const char* wanted :
         {"Mark as Junk", "Show Junk", "Select All", "Deselect (disabled)", "Rename...",
          "Show in Finder", "Show in Browser (disabled)", "Move to Trash"})
        EXPECT_TRUE(menuHas(entries, wanted)) << wanted;
    EXPECT_TRUE(menuHas(entries, "Duplicate") || menuHas(entries, "Copy to User Folder"));
}

TEST(PresetSelector, OnEmptySpaceOnlyTheListEntriesAreEnabled) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(0), 0);
    t.vm->answerMenuWithNothing();
    const ZT_Rect b = t.selector->getBounds();
    t.selector->mouseDown({b.x + 20, b.y + b.h - 4}, ZT_Modifier::Control);
    const std::vector<std::string> entries = menuWithFlags(t);
    for (const char* enabled : {"Select All", "Deselect", "Show Junk", "Show in Finder"})
        EXPECT_TRUE(menuHas(entries, enabled)) << enabled;
    for (const char* disabled :
         {"Mark as Junk (disabled)", "Rename... (disabled)", "Move to Trash (disabled)"})
        EXPECT_TRUE(menuHas(entries, disabled)) << disabled;
}

TEST(PresetSelector, AFavouriteMarkReachesEverySelectedPresetAndTheDatabase) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(0), 0);
    t.selector->mouseDown(t.rowCentre(4), ZT_Modifier::Shift);
    ASSERT_EQ(t.selectedNames().size(), 5u);
    t.vm->answerMenuWith("Mark as Favourite 3");
    t.selector->mouseDown(t.rowCentre(2), ZT_Modifier::Control);
    for (const std::string& path : t.list->selectedPaths) {
        const auto id = t.database->findPresetID(path);
        ASSERT_TRUE(id.has_value()) << path;
        EXPECT_EQ(t.database->getPreset(*id)->mark, 3) << path;
    }
    // The clicked row now offers the unmark form for 3, between 2 and 4.
    t.list->refreshSelectedFolder(true);
    t.vm->answerMenuWithNothing();
    t.selector->mouseDown(t.rowCentre(2), ZT_Modifier::Control);
    const std::vector<std::string> entries = t.vm->getShownMenus().back();
    const auto at = std::find(entries.begin(), entries.end(), "Unmark as Favourite 3");
    ASSERT_NE(at, entries.end());
    EXPECT_EQ(*(at - 1), "Mark as Favourite 2");
    EXPECT_EQ(*(at + 1), "Mark as Favourite 4");
}

TEST(PresetSelector, JunkMarksOnlyTheClickedRowAndTrashMovesTheTargets) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(0), 0);
    t.selector->mouseDown(t.rowCentre(1), ZT_Modifier::Shift);
    t.vm->answerMenuWith("Mark as Junk");
    t.selector->mouseDown(t.rowCentre(1), ZT_Modifier::Control);
    const auto deep = t.database->findPresetID((t.lib.local / "Bass" / "Deep Sub.vpt").string());
    const auto acid = t.database->findPresetID((t.lib.local / "Bass" / "Acid Line.vpt").string());
    ASSERT_TRUE(deep && acid);
    EXPECT_EQ(t.database->getPreset(*deep)->mark, 0);
    EXPECT_EQ(t.database->getPreset(*acid)->mark, -1);
    // "Move to Trash" on an unselected row takes that row alone.
    t.vm->answerMenuWith("Move to Trash");
    t.selector->mouseDown(t.rowCentre(rowOfName(t, "Growl Bass")), ZT_Modifier::Control);
    EXPECT_FALSE(fs::exists(t.lib.local / "Bass" / "Growl Bass.vpt"));
    EXPECT_TRUE(fs::exists(t.lib.local / "Bass" / "Acid Line.vpt"));
    EXPECT_FALSE(t.database->findPresetID((t.lib.local / "Bass" / "Growl Bass.vpt").string()));
}

TEST(PresetSelector, APlainDragCarriesTheSelectedPaths) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(0), 0);
    EXPECT_TRUE(t.selector->mouseDown(t.rowCentre(1), ZT_Modifier::Command));
    ZT_Clipboard::Clipboard clipboard;
    t.selector->fillClipboard(clipboard);
    ASSERT_EQ(clipboard.items.size(), 1u);
    const ZT_Clipboard::Item& item = clipboard.items.front();
    EXPECT_EQ(item.contentType, ZT_Clipboard::kPatch);
    EXPECT_EQ(item.paths, t.list->selectedPaths);
    EXPECT_EQ(item.getString("ShortModuleType").value_or(""), "main");
    EXPECT_EQ(t.selector->getDragOperations(), 55);
}

TEST(PresetSelector, ThePromisedZipHoldsThePresetsOfTheDragsStart) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(0), 0);
    t.selector->mouseDown(t.rowCentre(2), ZT_Modifier::Shift);
    // The drag starts with Shift+Command on a selected row.
    ASSERT_TRUE(t.selector->mouseDown(t.rowCentre(1), ZT_Modifier::Shift | ZT_Modifier::Command));
    const std::vector<std::string> dragged = t.list->selectedPaths;
    ZT_Clipboard::Clipboard clipboard;
    t.selector->fillClipboard(clipboard);
    ASSERT_EQ(clipboard.items.size(), 1u);
    EXPECT_TRUE(clipboard.items.front().promised);
    EXPECT_EQ(clipboard.items.front().getString("DropName").value_or(""), "Presets.zip");
    // The user picks another preset before the drop asks for the archive.
    t.selector->mouseDown(t.rowCentre(5), 0);
    ZT_Test::TempDir destination;
    fs::create_directories(destination.path());
    std::ofstream((destination.path() / "Presets.zip").string()) << "taken";
    std::ofstream((destination.path() / "Presets 1.zip").string()) << "taken";
    const std::vector<std::string> written =
        t.selector->getPromisedPaths(clipboard.items.front(), destination.path().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(fs::path(written[0]).filename().string(), "Presets 2.zip");
    const fs::path out = destination.path() / "unzip.txt";
    const ZT_Test::ProgramRun test =
        ZT_Test::runProgramWithOutput({"/usr/bin/unzip", "-t", written[0]}, {}, out, 60);
    EXPECT_EQ(test.status, 0) << test.output;
    const ZT_Test::ProgramRun listing =
        ZT_Test::runProgramWithOutput({"/usr/bin/unzip", "-Z1", written[0]}, {}, out, 60);
    std::vector<std::string> expected;
    for (const std::string& p : dragged) expected.push_back(fs::path(p).filename().string());
    std::vector<std::string> entries;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) entries.push_back(line);
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}
