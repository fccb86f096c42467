// The folder the browser shows as its top (the display root), the set of
// selected rows, finding a displayed row by its file path, and the two
// browser preferences that change what the tree shows.
#include <algorithm>
#include <boost/filesystem/path.hpp>

#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"

namespace fs = boost::filesystem;

// A folder whose path is already the display root changes nothing: neither the engine nor the
// views hear of it. Otherwise the path is stored first, because the steps below work from the new
// root.
void ModulePresetList::setDisplayRootFolder(PresetFolder* folder, bool notify) {
    if (!folder || !folder->canBeDisplayRoot()) return;
    if (folder->getPath() == displayRootPath) return;
    displayRootPath = folder->getPath();
    if (ZT_PresetHost* h = host()) {
        if (ZT_parameter* record = h->findParameter("PCore", "DFold");
            record && !displayRootPath.empty()) {
            h->setComplexParameterText(record, displayRootPath.c_str());
        }
    }
    if (!folder->isExpanded()) folder->setExpanded(true);
    if (rootFolder)
        PresetFolder::forEachFolder(rootFolder.get(),
                                    [](PresetFolder* f) { f->handleDisplayRootChanged(); });
    refreshSelectedFolder(true);
    if (notify) broadcast(kMessageFoldersChanged, 0, moduleName.c_str());
    // State 1 makes the next active updateFolderCounts collect the visible folders again, now
    // below the new root.
    folderCountState = 1;
}

void ModulePresetList::selectAll() {
    selectedPaths.clear();
    for (const PresetListItem& row : displayedPresets) selectedPaths.push_back(row.getFullPath());
    broadcast(kMessageSelectionChanged, 0, this);
}

// Listeners are told even when the row was not selected.
void ModulePresetList::removeFromSelection(const PresetListItem* row) {
    if (!row) return;
    const auto it = std::find(selectedPaths.begin(), selectedPaths.end(), row->getFullPath());
    if (it != selectedPaths.end()) selectedPaths.erase(it);
    broadcast(kMessageSelectionChanged, 0, this);
}

// Compares the path in parts: "/lib/Bass.vpt" needs a record named "Bass" with extension ".vpt" in
// folder "/lib". The result points into displayedPresets, so it must not be kept once that list is
// filled anew.
PresetListItem* ModulePresetList::findPresetByPath(const std::string& path) {
    const fs::path p(path);
    const std::string stem = p.stem().string();
    const std::string extension = p.extension().string();
    const fs::path parent = p.parent_path();
    for (PresetListItem& row : displayedPresets) {
        if (row.record && row.record->name == stem && row.record->extension == extension &&
            fs::path(row.record->fileSystemFolder) == parent)
            return &row;
    }
    return nullptr;
}

// Follows the order of selectedPaths and leaves out paths that no displayed row has, so the result
// can be shorter than the selection.
std::vector<PresetListItem*> ModulePresetList::getSelection() {
    std::vector<PresetListItem*> rows;
    for (const std::string& p : selectedPaths) {
        if (PresetListItem* row = findPresetByPath(p)) rows.push_back(row);
    }
    return rows;
}

void ModulePresetList::setShowEmptyFolders() {
    (*preferences)[PresetBrowserPreference::kShowEmptyFolders].store(false);
    refreshSelectedFolder(true);
    if (database) {
        toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
            d->handlePresetFoldersChanged(db, true);
        });
    } else {
        // Without a database only this list handles the change.
        handlePresetFoldersChanged(nullptr, true);
    }
}

void ModulePresetList::toggleTagInspector() {
    PreferencesSyncedValue& mirror = (*preferences)[PresetBrowserPreference::kShowTagInspector];
    // With at most one tag group in a queryable database the toggle stores true each time;
    // otherwise it flips the value.
    const bool fewGroups = databaseQueryable() && database->tagDescription().groups.size() <= 1;
    mirror.store(fewGroups ? true : !mirror.value());
    broadcast(kMessageTagInspectorToggled, 0, moduleName.c_str());
}
