// The search folders on the list model over the factory bank: a saved and
// a recent search list what the search's SQL finds (count and list alike),
// a rename is stored through a bound UPDATE and refused for a bad name,
// "Save Search" moves a recent search (and, when it cannot be stored,
// leaves it where it was); over a database at or above the
// worker's threshold the same answers come from the search worker on the
// main loop, and a newer search replaces an older one.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchWorker.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/FullDiskVfs.h"

namespace {

std::set<std::string> searchFolderNames(const std::vector<PresetListItem>& rows) {
    std::set<std::string> out;
    for (const PresetListItem& r : rows) out.insert(r.record->name);
    return out;
}

struct SearchFolders {
    explicit SearchFolders(ZT_Test::PresetListFixture& f) : f(f) {
        auto makeFolder = [&](std::shared_ptr<ZT_Presets::SearchList> list, int32_t kind) {
            auto folder = std::make_unique<PresetSearchFolder>(list->getDisplayName(), list, kind);
            folder->setParent(f.list->rootFolder.get(), true);
            auto* made = static_cast<PresetSearchFolder*>(
                f.list->rootFolder->appendChild(std::move(folder)));
            made->rebuildItems();
            return made;
        };
        history = makeFolder(f.database->searchHistory(), 1);
        saved = makeFolder(f.database->savedSearches(), 0);
    }
    // What the search's own SQL finds, run directly.
    std::set<std::string> expected(PresetSearchItemFolder& item) {
        const ZT_Presets::SearchQuery q = *item.query();
        std::set<std::string> out;
        for (const auto& r :
             ZT_Presets::runSearchList(f.database->connection(), q, f.database->roots()))
            out.insert(r->name);
        return out;
    }
    ZT_Test::PresetListFixture& f;
    PresetSearchFolder* history = nullptr;
    PresetSearchFolder* saved = nullptr;
};

TEST(PresetSearchFolder, SearchesListCountRenameAndMove) {
    ZT_Test::PresetListFixture f;
    ASSERT_TRUE(f.database);
    const std::string name = "Bass'; DROP TABLE presets; --";
    ASSERT_TRUE(f.database->savedSearches()->addSearch("bass OR acid", {}, {}, &name));
    ASSERT_TRUE(f.database->searchHistory()->addSearch("#Mono", {}, {}));
    SearchFolders folders(f);
    ASSERT_EQ(folders.saved->children.size(), 1u);
    auto* saved = dynamic_cast<PresetSearchItemFolder*>(folders.saved->children[0].get());
    ASSERT_TRUE(saved);
    const std::set<std::string> found = folders.expected(*saved);
    EXPECT_TRUE(found.count("Acid Line"));
    EXPECT_EQ(searchFolderNames(saved->getPresets()), found);
    EXPECT_EQ(saved->getPresetCount(), int32_t(saved->getPresets().size()));

    // A name with ":" is refused; any other is stored as given.
    saved->rename(nullptr, "a:b");
    EXPECT_EQ(f.editor.messageBoxes.back(), "Renaming folder failed|The name 'a:b' can't be used.");
    saved = dynamic_cast<PresetSearchItemFolder*>(folders.saved->children[0].get());
    saved->rename(nullptr, "It's bass");
    EXPECT_EQ(f.database->connection().queryInt64(
                  "SELECT COUNT(*) FROM main.savedSearches WHERE name = 'It''s bass';"),
              1);
    EXPECT_EQ(f.database->count("SELECT COUNT(*) FROM main.presets;") > 0, true);

    // "Save Search" moves the recent search with the lowest free id and
    // selects it.
    ASSERT_EQ(folders.history->children.size(), 1u);
    auto* recent = dynamic_cast<PresetSearchItemFolder*>(folders.history->children[0].get());
    EXPECT_EQ(recent->getExtraMenuItems(), std::vector<std::string>{"Save Search"});
    EXPECT_FALSE(recent->canRename());
    recent->performFolderAction("Save Search", {});
    EXPECT_TRUE(folders.history->children.empty());
    ASSERT_EQ(folders.saved->children.size(), 2u);
    auto* selected = dynamic_cast<PresetSearchItemFolder*>(
        f.list->folderAtPath(f.list->selectedFolderPath, false));
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->searchItem->searchString, "");
    EXPECT_EQ(selected->getParent(), folders.saved);
    EXPECT_EQ(searchFolderNames(f.list->displayedPresets), folders.expected(*selected));
}

// "Save Search" with the disk full from the saved search's insert on: it
// is not stored, so it is not listed either (the next start would not find
// it), the recent search stays where it was (row, item, folder), and a box
// says why. With room again the same action saves it.
TEST(PresetSearchFolder, ASaveSearchThatCannotBeStoredLeavesTheSearchWhereItWas) {
    ZT_Test::FullDiskVfs disk;  // before any connection is opened
    ZT_Test::PresetListFixture f;
    ASSERT_TRUE(f.database);
    const std::shared_ptr<ZT_Presets::SearchItem> item =
        f.database->searchHistory()->addSearch("#Mono", {}, {});
    ASSERT_TRUE(item);
    const int64_t id = item->ID;
    SearchFolders folders(f);
    const auto rows = [&](const std::string& table) {
        return f.database->connection().queryInt64("SELECT COUNT(*) FROM " + table + ";");
    };
    const int64_t savedRows = rows("main.savedSearches");
    const int64_t historyRows = rows("main.searchHistory");
    const size_t saved = folders.saved->children.size();
    ASSERT_EQ(f.database->savedSearches()->getItems().size(), size_t(savedRows));
    ASSERT_EQ(folders.history->children.size(), 1u);
    const size_t boxes = f.editor.messageBoxes.size();

    disk.armAt("INSERT INTO main.savedSearches");
    folders.history->children[0]->performFolderAction("Save Search", {});
    EXPECT_TRUE(disk.armed()) << "no insert reached";
    disk.disarm();
    EXPECT_EQ(rows("main.savedSearches"), savedRows);
    EXPECT_EQ(f.database->savedSearches()->getItems().size(), size_t(savedRows));
    EXPECT_EQ(folders.saved->children.size(), saved);
    EXPECT_EQ(rows("main.searchHistory"), historyRows);
    ASSERT_EQ(f.database->searchHistory()->getItems().size(), 1u);
    EXPECT_EQ(f.database->searchHistory()->getItems().front(), item);
    EXPECT_EQ(item->ID, id);
    ASSERT_EQ(folders.history->children.size(), 1u);
    ASSERT_EQ(f.editor.messageBoxes.size(), boxes + 1);
    EXPECT_EQ(f.editor.messageBoxes.back(),
              "Saving search failed|The preset database could not be written.");

    folders.history->children[0]->performFolderAction("Save Search", {});
    EXPECT_TRUE(folders.history->children.empty());
    EXPECT_EQ(rows("main.searchHistory"), historyRows - 1);
    EXPECT_EQ(rows("main.savedSearches"), savedRows + 1);
    EXPECT_EQ(folders.saved->children.size(), saved + 1);
    EXPECT_EQ(f.editor.messageBoxes.size(), boxes + 1);
}

TEST(PresetSearchFolder, TheWorkerAnswersOnTheMainLoopAndTheNewestSearchWins) {
    ZT_Test::PresetListFixture f;
    ASSERT_TRUE(f.database);
    f.list->searchWorkerThreshold = 0;  // every search goes to the worker
    ASSERT_TRUE(f.database->savedSearches()->addSearch("pad", {}, {}, nullptr));
    SearchFolders folders(f);
    auto* item = dynamic_cast<PresetSearchItemFolder*>(folders.saved->children[0].get());
    ASSERT_TRUE(item);
    const std::set<std::string> expected = folders.expected(*item);
    ASSERT_FALSE(expected.empty());

    // No answer yet: the count reads " (*)" and the list is empty until
    // the worker's answers arrive on the main loop.
    item->updateCount();
    EXPECT_NE(item->getDisplayName().find(" (*)"), std::string::npos);
    f.list->setSelectedFolder(item, true);
    ASSERT_TRUE(f.tickUntil([&] { return !f.list->searchesPending(); }));
    EXPECT_EQ(searchFolderNames(f.list->displayedPresets), expected);
    item->updateCount();
    EXPECT_EQ(item->getDisplayName(),
              item->getDescription() + " (" + std::to_string(expected.size()) + ")");

    // Two searches of one key in a row: the last result delivered is the
    // newer one's, whatever became of the older.
    std::vector<std::string> delivered;
    ZT_Presets::SearchWorker worker(f.database->path(), f.database->roots(),
                                    [&](ZT_Presets::SearchWorker::Result& r) {
                                        if (r.complete) delivered.push_back(r.queryKey);
                                    });
    ZT_Presets::SearchItem older, newer;
    older.setSearch("a", {}, {}, f.database->tagDescription());
    newer.setSearch("bass", {}, {}, f.database->tagDescription());
    const ZT_Presets::SearchScope scope;
    const auto olderQuery =
        ZT_Presets::buildSearchQuery(older, f.database->tagDescription(), scope);
    const auto newerQuery =
        ZT_Presets::buildSearchQuery(newer, f.database->tagDescription(), scope);
    worker.submit({"list", olderQuery, false});
    worker.submit({"list", newerQuery, false});
    ASSERT_TRUE(f.tickUntil([&] {
        return worker.idle() && !delivered.empty() && delivered.back() == newerQuery.key();
    }));
    EXPECT_LE(delivered.size(), 2u);
}

// The browser's search field stores its edits in the background: the item
// and the list see the new text at once, the row follows on the database's
// writer thread, and the change counter's step of that write drops no
// answer of the worker on its way: the write commits before the answer is
// delivered and a frame's folder count reads the counter in between (the
// list read the stepped counter as a change of the presets and dropped the
// answer for the text just typed: the list kept the old text's presets).
TEST(PresetSearchFolder, AnEditStoredInTheBackgroundReachesTheTableAndTheList) {
    ZT_Test::PresetListFixture f;
    ASSERT_TRUE(f.database);
    f.list->searchWorkerThreshold = 0;
    const std::shared_ptr<ZT_Presets::SearchHistory> history = f.database->searchHistory();
    const std::shared_ptr<ZT_Presets::SearchItem> item = history->addSearch("pad", {}, {});
    ASSERT_TRUE(item);
    SearchFolders folders(f);
    auto* folder = dynamic_cast<PresetSearchItemFolder*>(folders.history->children[0].get());
    ASSERT_TRUE(folder);
    f.list->setSelectedFolder(folder, true);
    ASSERT_TRUE(f.tickUntil([&] { return !f.list->searchesPending(); }));

    const int64_t counter = f.database->connection().queryInt64("SELECT dbcc FROM main.globals;");
    ASSERT_TRUE(history->updateSearch(item, "bass", {}, {},
                                      ZT_Presets::SearchList::Storing::kInBackground));
    EXPECT_EQ(item->searchString, "bass");
    EXPECT_EQ(f.database->pendingWrites(), 1);
    f.list->refreshSelectedFolder(true);
    // The write commits while the worker's answer still waits for the main
    // loop (which does not run here); then a frame counts the folders.
    ASSERT_TRUE(ZT_Test::waitUntil([&] {
        return f.database->connection().queryInt64("SELECT dbcc FROM main.globals;") == counter + 1;
    }));
    folder->updateCount();
    ASSERT_TRUE(f.tickUntil([&] {
        folder->updateCount();
        return !f.list->searchesPending() && f.database->pendingWrites() == 0;
    }));
    const std::set<std::string> expected = folders.expected(*folder);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(searchFolderNames(f.list->displayedPresets), expected);
    ZT_Sqlite::Statement stored(f.database->connection(),
                                "SELECT searchString FROM main.searchHistory WHERE ID = ?;");
    stored.bindInt64(1, item->ID);
    ASSERT_TRUE(stored.nextRow());
    EXPECT_EQ(stored.getString(0), "bass");
}

}  // namespace
