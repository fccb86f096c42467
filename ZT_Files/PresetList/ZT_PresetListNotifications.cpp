// How a list follows its database, the file system and the host: the
// database's notifications (the ready procedure after a scan among them),
// the list's own file-system events, and the frame tick that applies a
// preset the host announced.
#include <algorithm>
#include <boost/filesystem/path.hpp>
#include <chrono>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;
using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

void forEachFolderOf(ModulePresetList& list, const std::function<void(PresetFolder*)>& call) {
    if (list.rootFolder) PresetFolder::forEachFolder(list.rootFolder.get(), call);
}

}  // namespace

// ---------------------------------------------------------------- database

void ModulePresetList::handleDatabaseStateChanged(Database* db, int32_t state) {
    ZT_AssertNotInRender();
    switch (state) {
        case ZT_Presets::kScanning:
        case ZT_Presets::kReadingPresets:
        case ZT_Presets::kForeignScan:
            // Records that the database was busy. The next kReady then runs the ready procedure,
            // which clears the flag, so a further kReady with no busy state in between leaves the
            // tree alone.
            databaseReadyPending = true;
            broadcast(kMessageDatabaseBusy, state - ZT_Presets::kScanning, moduleName.c_str());
            break;
        case ZT_Presets::kRebuilding:
            databaseReadyPending = true;
            broadcast(kMessageDatabasePublishing, 0, moduleName.c_str());
            break;
        case ZT_Presets::kReady:
            if (databaseReadyPending) handleDatabaseReady(db);
            if (viewManager) viewManager->setImagesMayLoad(true);
            folderCountState = 1;
            break;
        default:
            break;
    }
}

// Brings the tree, its expansion, the current preset and the selection up to date after a scan.
// The broadcast comes last, so a receiver finds all of that in place. The argument is not used;
// the member is, and it may be null.
void ModulePresetList::handleDatabaseReady(Database*) {
    const auto start = std::chrono::steady_clock::now();
    rebuildFolderTree();
    const std::string restore = selectedFolderPath;
    databaseReadyPending = false;

    // Example: at level 1 folders of depth 1 are opened and those of depth 2 and deeper closed.
    // The root is opened separately because the walk starts at the folder after it.
    const int32_t level = folderExpansionLevel();
    if (rootFolder) {
        rootFolder->setExpanded(true);
        for (PresetFolder* f = rootFolder->getNextFolder(true); f; f = f->getNextFolder(true))
            f->setExpanded(f->depth <= level);
    }
    setDisplayRootFolderFromAudioMan();

    // The ID is looked up anew from name, extension and folder, except for a preset with the
    // extension "host". If the lookup throws, the error is logged and the rest of the procedure
    // still runs.
    if (currentPresetExtension != "host" && database) {
        try {
            currentPresetID = database->findPresetIDByName(
                currentPresetName, currentPresetExtension, selectedFolderPath);
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
        const SelectedPreset current = findSelectedPreset();
        if (current.row) {
            const std::string full = current.row->getFullPath();
            // If the current preset is already among the selected paths the whole selection stays,
            // so several selected rows survive a scan. Otherwise the current preset alone replaces
            // it.
            if (std::find(selectedPaths.begin(), selectedPaths.end(), full) ==
                selectedPaths.end()) {
                selectedPaths.clear();
                addToSelection(*current.row);
            }
        }
    }

    // Folders that rebuild their children here keep their expansion by path.
    std::vector<std::string> expandedPaths;
    forEachFolderOf(*this, [&](PresetFolder* f) {
        if (f->isExpanded()) expandedPaths.push_back(f->getPath());
    });
    forEachFolderOf(*this, [](PresetFolder* f) { f->handleDatabaseReady(); });
    // The paths were gathered before the folders handled the event, because a folder pointer may
    // no longer be valid afterwards. A path that has left the tree is skipped.
    for (const std::string& p : expandedPaths) {
        if (PresetFolder* f = folderAtPath(p, false)) f->setExpanded(true);
    }

    if (!restore.empty()) {
        if (PresetFolder* f = folderAtPath(restore, false)) setSelectedFolder(f, true);
    }
    selectFactoryFolderUnlessChosen();
    broadcast(kMessageDatabaseReady, 0, moduleName.c_str());
    if (preferences && (*preferences)[PresetBrowserPreference::kProfilePresetScan].value()) {
        ZT_STD::printv("database ready update in %.3f sec.\n",
                       double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count()) /
                           1e9);
    }
}

// Neither the rows nor the tree are read again here. The argument is ignored, which lets
// renamePreset call this directly with null when the list has no database.
void ModulePresetList::handlePresetCountsChanged(Database*) {
    broadcast(kMessageListChanged, 0, moduleName.c_str());
    folderCountState = 1;
}

void ModulePresetList::handlePresetListChanged(Database*) {
    refreshSelectedFolder(false);
    forEachFolderOf(*this, [](PresetFolder* f) { f->handlePresetListChanged(); });
    broadcast(kMessagePresetsChanged, 0, moduleName.c_str());
    folderCountState = 1;
}

// With rebuildTree set the folder objects are replaced, so a caller that holds a PresetFolder
// pointer has to look it up again afterwards, as createFolder does with findFSPathInPresets.
void ModulePresetList::handlePresetFoldersChanged(Database*, bool rebuildTree) {
    if (rebuildTree) rebuildFolderTree();
    refreshSelectedFolder(false);
    forEachFolderOf(*this, [](PresetFolder* f) { f->handlePresetListChanged(); });
    broadcast(kMessageFoldersChanged, 0, moduleName.c_str());
    folderCountState = 1;
}

void ModulePresetList::handlePresetTagChanged(Database*) {
    forEachFolderOf(*this, [](PresetFolder* f) { f->handlePresetTagChanged(0); });
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetCountsChanged(db); });
    refreshSelectedFolder(true);
    folderCountState = 1;
}

void ModulePresetList::handleShowJunkChanged(bool) {
    forEachFolderOf(*this, [](PresetFolder* f) { f->handlePresetTagChanged(0); });
    folderCountState = 1;
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetCountsChanged(db); });
    refreshSelectedFolder(true);
}

void ModulePresetList::handlePresetMetaDataChanged(Database*, ZT_PresetMetaDataType type) {
    forEachFolderOf(*this, [&](PresetFolder* f) { f->handlePresetMetaDataChanged(type); });
    toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetFoldersChanged(db, true); });
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetCountsChanged(db); });
    refreshSelectedFolder(true);
    folderCountState = 1;
}

void ModulePresetList::handleSearchListChanged(Database*) {
    // The search folders rebuild their items: a selected search is found
    // again by its ID, name and folder, or else a search of the same list
    // that searches the same, or else "Local" is selected.
    struct Remembered {
        std::string name, parentPath;
        int64_t ID = 0;
        std::shared_ptr<ZT_Presets::SearchItem> replacement;
    };
    std::optional<Remembered> remembered;
    if (auto* selected =
            dynamic_cast<PresetSearchItemFolder*>(folderAtPath(selectedFolderPath, true))) {
        // Copied out of the folder, since the rebuild below replaces the folder object. Without a
        // parent the path is empty and the first search below can't match, which leaves the
        // replacement or "Local".
        remembered = Remembered{selected->getName(),
                                selected->getParent() ? selected->getParent()->getPath() : "",
                                selected->searchItem->ID, nullptr};
        if (auto* folder = dynamic_cast<PresetSearchFolder*>(selected->getParent());
            folder && folder->searchList) {
            // The first other item of the list with the same search becomes the fallback. Example:
            // with item 7 selected, and items 8 (empty) and 9 (same search) beside it, 9 is kept.
            for (const auto& item : folder->searchList->getItems()) {
                if (item->ID != remembered->ID && !item->isEmpty() &&
                    item->hasSameSearch(*selected->searchItem)) {
                    remembered->replacement = item;
                    break;
                }
            }
        }
    }
    folderCountState = 1;
    forEachFolderOf(*this, [](PresetFolder* f) { f->handleSearchListChanged(); });
    broadcast(kMessageSearchListsChanged, 0, folderModuleShortName.c_str());
    if (remembered && rootFolder) {
        const auto search = [&](const std::function<bool(PresetSearchItemFolder*)>& match) {
            return PresetFolder::visit(rootFolder.get(), [&](PresetFolder* f) {
                auto* item = dynamic_cast<PresetSearchItemFolder*>(f);
                return item && match(item);
            });
        };
        PresetFolder* next = search([&](PresetSearchItemFolder* f) {
            // All three must agree: an item with the same ID under another name or in another
            // folder does not count as the old one.
            return f->searchItem->ID == remembered->ID && f->getName() == remembered->name &&
                   f->getParent() && f->getParent()->getPath() == remembered->parentPath;
        });
        if (!next && remembered->replacement) {
            next = search([&](PresetSearchItemFolder* f) {
                return f->searchItem == remembered->replacement;
            });
        }
        if (!next) {
            // There is no break: if several roots are called "Local", the last one is taken. With
            // none, next stays null and the selection is left as it is.
            for (PresetFileFolder* f : getRootFileFolders()) {
                if (f->getName() == "Local") next = f;
            }
        }
        if (next) setSelectedFolder(next, true);
    }
    folderCountState = 1;
}

void ModulePresetList::handleSearchItemChanged(Database*) {
    forEachFolderOf(*this, [](PresetFolder* f) { f->handleSearchItemChanged(); });
    folderCountState = 1;
}

void ModulePresetList::detachFromDatabase(Database*) {
    if (!database) return;
    // The member is emptied before the delegate is removed, so a nested call ends at the test
    // above. The local pointer keeps the Database alive until the timer client and the delegate
    // are gone.
    const std::shared_ptr<Database> db = std::move(database);
    if (viewManager) viewManager->removeTimerClient(db->timerClient());
    db->removeDelegate(this);
    // removeDelegate stops a running scan when the last delegate leaves.
}

void ModulePresetList::handleContentInstalled(Database*) {
    if (viewManager) viewManager->sendViewManagerMessage(kMessageContentInstalled, 0, nullptr);
}

// ---------------------------------------------------------------- file system

void ModulePresetList::fileCreated(const std::string&, ZT_FilesystemObserver::ItemKind kind) {
    (kind == ZT_FilesystemObserver::ItemKind::Directory ? fsFoldersChanged : fsPresetsChanged) =
        true;
    // A file event marks both the list and the counts, a directory event only the folders. The
    // flags are merely gathered here; endEvents acts on them once for the whole batch.
    if (kind != ZT_FilesystemObserver::ItemKind::Directory) fsCountsChanged = true;
}

// Removed, renamed and moved items count like created ones: the kind alone decides which flags are
// set, and the path is not read.
void ModulePresetList::fileRemoved(const std::string& path, ZT_FilesystemObserver::ItemKind kind) {
    fileCreated(path, kind);
}

void ModulePresetList::fileRenamed(const std::string& oldPath, const std::string&,
                                   ZT_FilesystemObserver::ItemKind kind) {
    fileCreated(oldPath, kind);
}

void ModulePresetList::fileMoved(const std::string& oldPath, const std::string&,
                                 ZT_FilesystemObserver::ItemKind kind) {
    fileCreated(oldPath, kind);
}

void ModulePresetList::fileModified(const std::string&, ZT_FilesystemObserver::ItemKind kind) {
    if (kind == ZT_FilesystemObserver::ItemKind::Directory) {
        fsFoldersChanged = true;
    } else {
        fsCountsChanged = true;
    }
}

// Must run before the first event of a batch, or flags left from the previous batch would trigger
// its work again.
void ModulePresetList::beginEvents() {
    fsPresetsChanged = fsCountsChanged = fsFoldersChanged = false;
}

// An inconclusive batch is treated as if everything had changed. Folders are handled before
// presets and counts, so the later notifications meet a tree that is already rebuilt.
void ModulePresetList::endEvents(bool inconclusive) {
    if (inconclusive) fsPresetsChanged = fsCountsChanged = fsFoldersChanged = true;
    if (fsFoldersChanged) {
        // Events arrive on the main run loop: a failure here is logged, never
        // thrown into the host.
        try {
            if (databaseQueryable()) {
                database->updateFolderCache();
            } else if (filesystemObserver) {
                filesystemObserver->restart();
            }
        } catch (const std::exception& e) {
            ZT_STD::printv(
                "%s",
                fmt::format("ERROR: could not rebuild the folder cache - {}", e.what()).c_str());
        }
        // Runs after a failed cache update as well, since the failure was only logged.
        rebuildFolderTree();
        toAllLists([](DatabaseUpdatesDelegate* d, Database* db) {
            d->handlePresetFoldersChanged(db, true);
        });
    }
    if (fsPresetsChanged) {
        toAllListsUnlessNotifying(
            [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
    }
    if (fsCountsChanged) {
        toAllListsUnlessNotifying(
            [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetCountsChanged(db); });
    }
}

// ---------------------------------------------------------------- the host's hand-over

bool ModulePresetList::timerTick() {
    // Picks up on the frame tick what presentPresetChanged left in m_pending, so strings, rows and
    // views are dealt with here and not on the thread that reported the preset.
    applyPendingPresetSelection();
    return true;
}

void ModulePresetList::presentPresetChanged(const char* name, const char* extension) {
    // Only the name: everything up to the last "/" or "\" goes. No
    // std::string, no lock: this may run on the audio thread.
    // The engine keeps at most 255 bytes of it; the scan is bounded anyway.
    constexpr size_t kScanLimit = 4096;
    const char* text = name ? name : "";
    size_t start = 0, end = 0;
    // Example: "Banks/Pads/Warm" sets start to 6 and then to 11, ends at 15 and stores the 4 bytes
    // "Warm". Null, or a name that ends in a separator, stores an empty name.
    for (; end < kScanLimit && text[end]; ++end) {
        if (text[end] == '/' || text[end] == '\\') start = end + 1;
    }
    // The length goes along because a text cut at the scan limit has no terminator there. Without
    // an extension ".vpt" is stored.
    m_pending.store(text + start, end - start, extension ? extension : ".vpt");
}

void ModulePresetList::applyPendingPresetSelection() {
    // Tested before the two strings are made, so a tick without a report does next to no work.
    if (!m_pending.pending()) return;
    std::string name, extension;
    if (!m_pending.take(name, extension)) return;
    // The host's preset counts only while the list shows none of its own:
    // a preset the user loaded since the report stays.
    if (currentPresetName != "...") return;
    keepDisplayRoot = true;
    selectPreset(name, extension, 0, false);
    keepDisplayRoot = false;
    if (viewManager) {
        viewManager->requestParameterRefresh();
        viewManager->handlePresetNameChanged();
    }
}
