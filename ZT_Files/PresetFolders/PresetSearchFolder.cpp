/*
 * Shows stored searches as folders and runs them on demand. A list folder makes one child per
 * SearchItem; the child builds a query from its item and the list's search scope, and that query
 * feeds both the count in its row and the presets it lists. The folders share their SearchItem
 * objects with the search list, so a rename or a move changes the shared data first and then
 * notifies the lists. The answer to that notification is rebuildItems, which replaces the child
 * folders, so a child must not touch its own members afterwards.
 */
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"

#include <boost/filesystem/path.hpp>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetVirtualFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"

namespace {

ZT_Presets::Database* readyDatabase(ModulePresetList* list) {
    return list && list->database && list->database->state() == ZT_Presets::kReady
               ? list->database.get()
               : nullptr;
}

void tellSearchListsChanged(ModulePresetList& list) {
    list.toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
        d->handleSearchListChanged(db);
    });
}

}  // namespace

// ---------------------------------------------------------------- the list folders

PresetSearchFolder::PresetSearchFolder(std::string name,
                                       std::shared_ptr<ZT_Presets::SearchList> list, int32_t kind)
    : PresetFolder(std::move(name)), searchList(std::move(list)), kind(kind) {
    if (searchList) m_actions = searchList->getActions();
}

ZT_Graphic* PresetSearchFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    if (!showIcons || !provider) return nullptr;
    if (kind == 0) return provider->getGraphic("BrowserIcon-SavedSearch");
    if (kind == 1) return provider->getGraphic("BrowserIcon-SearchFolder");
    return nullptr;
}

// Counts the searches in the list, not the presets they find.
int32_t PresetSearchFolder::getPresetCount() {
    return searchList ? int32_t(searchList->getItems().size()) : 0;
}

bool PresetSearchFolder::hasContent() {
    return searchList && !searchList->getItems().empty();
}

const std::vector<std::string>& PresetSearchFolder::getExtraMenuItems() {
    return m_actions;
}

void PresetSearchFolder::performFolderAction(const std::string& action,
                                             const std::vector<std::string>&) {
    if (searchList && searchList->clear(action)) rebuildItems();
}

// Throws away all item folders and builds new ones even for unchanged searches, so a pointer to an
// item folder doesn't outlive a rebuild. Without a search list the folder ends up empty.
void PresetSearchFolder::rebuildItems() {
    clearChildren();
    if (!searchList) return;
    for (const std::shared_ptr<ZT_Presets::SearchItem>& item : searchList->getItems()) {
        auto child = std::make_unique<PresetSearchItemFolder>(item);
        child->setParent(this, true);
        appendChild(std::move(child));
    }
}

// ---------------------------------------------------------------- one search

PresetSearchItemFolder::PresetSearchItemFolder(std::shared_ptr<ZT_Presets::SearchItem> item)
    : PresetFolderWithCountInName(std::to_string(item->ID)),
      label(item->name),
      searchItem(std::move(item)) {}

PresetSearchFolder* PresetSearchItemFolder::searchFolder() {
    return dynamic_cast<PresetSearchFolder*>(parent);
}

ZT_Graphic* PresetSearchItemFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    return parent ? parent->getIconName(provider, showIcons) : nullptr;
}

bool PresetSearchItemFolder::canRename() {
    const PresetSearchFolder* folder = searchFolder();
    return folder && folder->kind == 0;
}

const std::string& PresetSearchItemFolder::getDescription() {
    static const std::string kAllPresets = "all presets";
    return label.empty() ? kAllPresets : label;
}

void PresetSearchItemFolder::updatePath() {
    PresetFolderWithCountInName::updatePath();
    refreshLabel();
}

// A search's own name wins even when its text is too complex; an unnamed one shows either the
// fixed too-complex text or the result of describeSearch. Unnamed, not too complex and without a
// database, it keeps the label it had. The count is invalidated in all these cases.
void PresetSearchItemFolder::refreshLabel() {
    ModulePresetList* list = getPresetList();
    const bool tooComplex =
        ZT_Presets::searchTextLimit(ZT_Presets::tokenizeSearchText(searchItem->searchString)) !=
        ZT_Presets::SearchTextLimit::kNone;
    if (searchItem->name.empty() && tooComplex) {
        // It finds nothing: the row says why rather than repeat the text.
        label = ZT_Presets::kSearchTooComplex;
    } else if (searchItem->name.empty() && list && list->database) {
        label = ZT_Presets::describeSearch(*searchItem, list->database->tagDescription(), true);
    } else if (!searchItem->name.empty()) {
        label = searchItem->name;
    }
    invalidateCount();
}

// A result also tells the callers that getPresetList() is non-null, which they rely on when they
// use it unchecked.
std::optional<ZT_Presets::SearchQuery> PresetSearchItemFolder::query() {
    ModulePresetList* list = getPresetList();
    if (!list || !list->databaseQueryable()) return std::nullopt;
    return ZT_Presets::buildSearchQuery(*searchItem, list->database->tagDescription(),
                                        list->searchScope());
}

// A count that is still pending reads as 0 here; updateCount is the one that tells the two apart.
int32_t PresetSearchItemFolder::getPresetCount() {
    const std::optional<ZT_Presets::SearchQuery> q = query();
    if (!q) return 0;
    return getPresetList()->searchCount(*q, getPath()).value_or(0);
}

// An empty n means the count is pending, so without a query n becomes 0 instead and the row shows
// zero. With the label "Bass", a pending count gives "Bass (*)".
void PresetSearchItemFolder::updateCount() {
    const std::optional<ZT_Presets::SearchQuery> q = query();
    const std::optional<int32_t> n = q ? getPresetList()->searchCount(*q, getPath()) : 0;
    // Cleared for a pending count too; otherwise the folder would stay stale while the worker is
    // still counting.
    countStale = false;
    if (!n) {
        // The worker counts; its answer marks the folder stale again.
        displayText = getDescription() + " (*)";
        return;
    }
    count = *n;
    makeDisplayText();
}

std::vector<PresetListItem> PresetSearchItemFolder::getPresets() {
    const std::optional<ZT_Presets::SearchQuery> q = query();
    if (!q) return {};
    std::optional<std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>> records =
        getPresetList()->searchRecords(*q);
    if (!records) return {};
    return makePresetListItems(*records, this);
}

void PresetSearchItemFolder::rename(ZT_PresetEditor*, const std::string& newName) {
    ModulePresetList* list = getPresetList();
    ZT_Presets::Database* database = readyDatabase(list);
    PresetSearchFolder* folder = searchFolder();
    if (!database || !folder || !folder->searchList) return;
    if (!ZT_STD::isValidFileName(newName)) {
        if (list->viewManager) {
            list->viewManager->showMessageBox("Renaming folder failed",
                                              "The name '" + newName + "' can't be used.");
        }
    } else {
        try {
            // The table name is the list's own constant; the name and the id
            // are bound.
            ZT_Sqlite::Statement update(
                database->connection(),
                "UPDATE " + folder->searchList->getTableName() + " SET name = ? WHERE ID = ?;");
            update.bindText(1, newName);
            update.bindInt64(2, searchItem->ID);
            update.execute();
            database->incrementChangeCounter();
            // Set only once execute has returned: if the UPDATE throws, the shared item keeps the
            // old name, as the table does. Sorting follows, because the new name may belong in
            // another position.
            searchItem->name = newName;
            folder->searchList->sortItems();
        } catch (const std::exception& e) {
            ZT_STD::printv("error:%s\n", e.what());
        }
    }
    // Reached after a refused name or an SQL error too. list is non-null here because
    // readyDatabase returned a database for it.
    tellSearchListsChanged(*list);
}

const std::vector<std::string>& PresetSearchItemFolder::getExtraMenuItems() {
    static const std::vector<std::string> kRecent = {PresetFolderTexts::kSaveSearch};
    static const std::vector<std::string> kSaved = {PresetFolderTexts::kDelete};
    const PresetSearchFolder* folder = searchFolder();
    return folder && folder->kind == 1 ? kRecent : kSaved;
}

void PresetSearchItemFolder::performFolderAction(const std::string& action,
                                                 const std::vector<std::string>&) {
    ModulePresetList* list = getPresetList();
    ZT_Presets::Database* database = readyDatabase(list);
    PresetSearchFolder* folder = searchFolder();
    if (!database || !folder || !folder->searchList) return;
    // Every notification below rebuilds the search folders' children, this
    // one among them: only locals are used after it.
    const std::shared_ptr<ZT_Presets::SearchItem> item = searchItem;
    if (action == PresetFolderTexts::kSaveSearch) {
        const std::shared_ptr<ZT_Presets::SavedSearches> saved = database->savedSearches();
        if (!saved) return;
        // Fetched while this folder surely exists, because the notifications from takeItemFrom may
        // replace it. The lookup of the saved search's new folder starts from this root.
        PresetFolder* root = getAncestorAtDepth(0);
        // Out of the recent searches and into the saved ones in one
        // transaction, which tells every list; one that cannot be stored
        // leaves the search where it was.
        if (!saved->takeItemFrom(*folder->searchList, item)) {
            if (list->viewManager)
                list->viewManager->showMessageBox(ZT_Presets::kSavingSearchFailed,
                                                  ZT_Presets::kDatabaseNotWritten);
            return;
        }
        tellSearchListsChanged(*list);
        // The saved search is shown by a new folder object, so it is looked up by its SearchItem;
        // this relies on the move keeping that same shared object.
        PresetFolder* found = PresetFolder::visit(root, [&](PresetFolder* f) {
            const auto* search = dynamic_cast<PresetSearchItemFolder*>(f);
            return search && search->searchItem == item;
        });
        if (found) list->setSelectedFolder(found, true);
    } else if (action == PresetFolderTexts::kDelete) {
        folder->searchList->removeItem(item->ID);
        tellSearchListsChanged(*list);
        // With other searches left, the selection moves up to their folder; after the last one is
        // deleted it is left alone. folder is still valid here, since rebuildItems replaces only
        // its children.
        if (!folder->children.empty()) list->setSelectedFolder(folder, true);
    }
}
