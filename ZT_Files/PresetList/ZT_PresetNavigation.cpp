// Stepping through presets (next and previous across folders, with wrap
// around), finding rows, suggesting a name for saving, refreshing the tree,
// reverting to the preset as loaded, following another process's changes
// of the shared database, and consolidating the library's meta headers on a
// worker thread.
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <fmt/format.h>
#include <set>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

PresetFolder* ModulePresetList::browserFolder() const {
    return selectedFolderPath.empty() ? nullptr : folderAtPath(selectedFolderPath, true);
}

PresetFileFolder* ModulePresetList::firstRootFileFolder() {
    // "Local" holds the factory bank of a system-wide install; after a user
    // install the preset roots are one, "User", which then holds it.
    const std::vector<PresetFileFolder*> roots = getRootFileFolders();
    return roots.empty() ? nullptr : roots.front();
}

PresetListItem* ModulePresetList::findFirstPreset() {
    if (!rootFolder) return nullptr;
    PresetFolder* f = firstRootFileFolder();
    while (f) {
        setSelectedFolder(f, true);
        if (!displayedPresets.empty()) return &displayedPresets.front();
        f = dynamic_cast<PresetFileFolder*>(f->getNextFolder(true));
    }
    return nullptr;
}

PresetListItem* ModulePresetList::findLastPreset(bool fileFoldersOnly) {
    if (!rootFolder) return nullptr;
    PresetFolder* f =
        currentPresetFolder.empty() ? nullptr : folderAtPath(currentPresetFolder, false);
    if (!f) f = firstRootFileFolder();
    if (!f) return nullptr;
    if (fileFoldersOnly) {
        while (auto* next = dynamic_cast<PresetFileFolder*>(f->getNextFolder(true))) f = next;
    } else {
        while (PresetFolder* next = f->getNextFolder(true)) f = next;
    }
    for (; f; f = f->getPreviousFolder(true)) {
        setSelectedFolder(f, true);
        if (!displayedPresets.empty()) return &displayedPresets.back();
    }
    return nullptr;
}

int32_t ModulePresetList::stepToPreset(bool forward) {
    if (database && !databaseQueryable()) return -1;
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    if (currentPresetFolder.empty()) {
        // The initial sound (no preset loaded yet): the first (last) preset
        // of the list the browser shows, else of the library.
        if (!displayedPresets.empty()) {
            loadPreset(forward ? displayedPresets.front() : displayedPresets.back());
        } else if (PresetListItem* row = forward ? findFirstPreset() : findLastPreset(true)) {
            loadPreset(*row);
        }
        return -1;
    }
    // A preset shows in several folders of the tree (its own, its bank's,
    // a search's): a row of the preset being left, met on the way, is
    // stepped over, so that each step loads another sound where there is
    // one. (A preset saved in the user root, the first folder, also ends
    // the tree as the one preset of "[no Bank]": the wrap around met it
    // twice in a row.)
    const std::optional<int64_t> leaving = currentPresetID;
    const auto another = [&](const PresetListItem* row) {
        return !leaving || !row->record || row->record->presetID != *leaving;
    };
    size_t folders = 0;
    PresetFolder::forEachFolder(rootFolder.get(), [&folders](PresetFolder*) { ++folders; });
    // Each step over such a row moves on by a row, a folder or the wrap
    // around: past this many, every row is the preset being left.
    const size_t bound = folders + 3;

    // Where the step starts: a displayed row of the selected folder.
    struct Place {
        PresetListItem* row = nullptr;
        int32_t result = -1;
    };
    const auto fallBack = [&] {
        return Place{forward ? findFirstPreset() : findLastPreset(true), -1};
    };
    const auto startingPlace = [&]() -> std::optional<Place> {
        if (!folderAtPath(currentPresetFolder, false)) return std::nullopt;
        const bool shown =
            currentPresetID && std::any_of(displayedPresets.begin(), displayedPresets.end(),
                                           [&](const PresetListItem& r) {
                                               return r.record &&
                                                      r.record->presetID == *currentPresetID;
                                           });
        if (!shown) setSelectedFolder(folderAtPath(currentPresetFolder, false), true);
        SelectedPreset current = findSelectedPreset();
        if (!current.row) return std::nullopt;
        PresetFolder* browser = browserFolder();
        if (browser && browser != current.row->folder) {
            setSelectedFolder(browser, true);
            current = findSelectedPreset();
            if (!current.row) return std::nullopt;
        }
        return Place{current.row, current.index};
    };
    // The next (previous) row from a displayed row: in its folder, else in
    // the next (previous) folder in tree order that shows presets,
    // collapsed ones included, else past the end of the library: forward
    // the first preset of the first preset root, backward the last of the
    // whole tree. Selects the folders it passes.
    const auto stepFrom = [&](const PresetListItem* row) -> Place {
        const int32_t next = int32_t(row - displayedPresets.data()) + (forward ? 1 : -1);
        if (next >= 0 && next < int32_t(displayedPresets.size()))
            return {&displayedPresets[size_t(next)], next};
        // Leaving a search's results forward, the views hear of it first.
        PresetFolder* browser = browserFolder();
        if (forward && dynamic_cast<PresetSearchItemFolder*>(browser)) {
            broadcast(kMessageNavigatedToFolder, 0, moduleShortName.c_str());
            broadcast(kMessageSelectedFolderChanged, 0, moduleShortName.c_str());
        }
        for (PresetFolder* f = browser ? (forward ? browser->getNextFolder(true)
                                                  : browser->getPreviousFolder(true))
                                       : nullptr;
             f; f = forward ? f->getNextFolder(true) : f->getPreviousFolder(true)) {
            setSelectedFolder(f, true);
            if (displayedPresets.empty()) continue;
            const size_t at = forward ? 0 : displayedPresets.size() - 1;
            return {&displayedPresets[at], int32_t(at)};
        }
        if (forward) {
            if (PresetFileFolder* first = firstRootFileFolder()) setSelectedFolder(first, true);
            return {findFirstPreset(), -1};
        }
        return {findLastPreset(false), -1};
    };

    const std::optional<Place> start = startingPlace();
    Place place = start ? stepFrom(start->row) : fallBack();
    for (size_t step = 1; place.row && !another(place.row) && step < bound; ++step)
        place = stepFrom(place.row);
    if (place.row) loadPreset(*place.row);
    return place.row ? place.result : -1;
}

int32_t ModulePresetList::selectNextPreset() {
    return stepToPreset(true);
}

int32_t ModulePresetList::selectPreviousPreset() {
    return stepToPreset(false);
}

ModulePresetList::PresetIndex ModulePresetList::findPresetIndex(const std::string& path) {
    const fs::path p(path);
    for (size_t i = 0; i < displayedPresets.size(); ++i) {
        const PresetListItem& row = displayedPresets[i];
        if (row.record && fs::path(row.record->name) == p.stem() &&
            fs::path(row.record->extension) == p.extension()) {
            return {&displayedPresets[i], int32_t(i)};
        }
    }
    return {nullptr, -1};
}

std::string ModulePresetList::suggestPresetName(bool generational, const std::string& name) {
    // "..." and "initialize" name no sound of the user's: offered, they
    // would end up in front of the name typed after them.
    std::string text = name.empty() || isPlaceholderName(name) ? folderModuleName : name;
    if (text.empty()) text = "...";
    if (!generational || ignoreGenerationalSave || !preferences ||
        !(*preferences)[PresetBrowserPreference::kGenerationalSave].value()) {
        return text;
    }
    PresetFileFolder* folder = getSaveTargetFolder();
    if (!folder) return text;
    const std::string extension =
        currentPresetExtension == "host" ? ".vpt" : currentPresetExtension;
    boost::system::error_code ec;
    if (!fs::exists(ZT_STD::makeFilePath(folder->fsPath, text, extension), ec)) return text;
    fs::path next;
    ZT_STD::nextNumberedName(next, folder->fsPath, text, size_t(maxNameLength), extension);
    return next.empty() ? text : next.stem().string();
}

void ModulePresetList::rebuildFolderTreeTimed() {
    refreshRequested = false;
    const auto start = std::chrono::steady_clock::now();
    rebuildFolderTree();
    ZT_STD::printv("update folder list in %.3f sec.\n", secondsSince(start));
}

void ModulePresetList::refresh() {
    rebuildFolderTreeTimed();
    if (database) {
        database->rescan(
            preferences && (*preferences)[PresetBrowserPreference::kProfilePresetScan].value(),
            preferences && (*preferences)[PresetBrowserPreference::kSlowPresetScan].value(), false);
    } else if (rootFolder) {
        if (auto* local = dynamic_cast<PresetFileFolder*>(rootFolder->find("Local", false)))
            setSelectedFolder(local, true);
    }
    folderCountState = 1;
}

void ModulePresetList::revertToLoadedPreset() {
    if (!loadedPresetState) return;
    ZT_PresetHost* h = host();
    if (!h) return;
    const LoadedPresetState& loaded = *loadedPresetState;
    auto handOver = [&] {
        h->setStateInfo(reinterpret_cast<const char*>(loaded.state.data()),
                        int32_t(loaded.state.size()), moduleName.c_str(), 0);
    };
    handOver();
    if (moduleName == "Presets") {
        sendPresetNameToAudioMan(nullptr, nullptr);
        sendPresetFolderToAudioMan(nullptr);
    }
    h->addStateUndoStep("preset");
    currentPresetName = loaded.name;
    currentPresetExtension = loaded.extension;
    currentPresetID = loaded.presetID;
    if (!loaded.folder.empty()) currentPresetFolder = loaded.folder;
    {
        ZT_ScopedIncrement own(ownChangeDepth);
        handOver();
        if (!currentPresetFolder.empty() &&
            fs::path(currentPresetFolder) != fs::path(selectedFolderPath)) {
            selectedFolderPath = currentPresetFolder;
            refreshSelectedFolder(true);
            sendPresetFolderToAudioMan(nullptr);
            broadcast(kMessageSelectedFolderChanged, 0, moduleShortName.c_str());
        }
        if (moduleName == "Presets") {
            sendPresetNameToAudioMan(nullptr, nullptr);
            sendPresetFolderToAudioMan(nullptr);
        }
        selectedPaths.clear();
        const SelectedPreset current =
            currentPresetID ? findSelectedPreset() : SelectedPreset{nullptr, -1};
        if (current.row) {
            addToSelection(*current.row);
        } else {
            broadcast(kMessageSelectionChanged, 0, this);
        }
    }
    notifyPresetChanged(true);
}

void ModulePresetList::checkExternalChanges() {
    if (!database) return;
    const std::shared_ptr<ZT_Presets::Database> db = database;
    bool reload = false;
    try {
        if (!db->isOwner() && !db->tryToOwn()) {
            reload = db->pollExternalChanges();
        } else {
            const int32_t scan = db->getScanState();
            if (scan == 3) {
                db->rescan(
                    preferences &&
                        (*preferences)[PresetBrowserPreference::kProfilePresetScan].value(),
                    preferences && (*preferences)[PresetBrowserPreference::kSlowPresetScan].value(),
                    false);
                return;
            }
            if (scan == 0) reload = db->pollExternalChanges();
        }
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: checking the preset database for changes - {}", e.what()).c_str());
        return;
    }
    if (!reload) return;
    rebuildFolderTreeTimed();
    for (ZT_Presets::DatabaseUpdatesDelegate* d : db->delegates())
        d->handlePresetFoldersChanged(db.get(), true);
    toAllListsUnlessNotifying([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* b) {
        d->handlePresetListChanged(b);
    });
    toAllListsUnlessNotifying([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* b) {
        d->handlePresetCountsChanged(b);
    });
    try {
        if (auto history = db->searchHistory()) history->load();
        if (auto saved = db->savedSearches()) saved->load();
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    for (ZT_Presets::DatabaseUpdatesDelegate* d : db->delegates())
        d->handleSearchListChanged(db.get());
}

void ModulePresetList::consolidatePresets(const std::vector<PresetFolder*>& folders) {
    if (folders.empty() || moduleName != "Presets" || !database ||
        database->state() != ZT_Presets::kReady || consolidation.valid()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    ZT_STD::printv("Starting to consolidate presets...");
    // Collected here (the database is the main thread's): every text
    // preset below the folders once, with its record; what
    // writeMetaDataToFile does per preset, split so that the files are
    // written off this thread.
    std::set<int64_t> ids;
    for (PresetFolder* top : folders) {
        std::vector<PresetFolder*> stack{top};
        while (!stack.empty()) {
            PresetFolder* f = stack.back();
            stack.pop_back();
            for (const PresetListItem& row : f->getPresets()) {
                if (row.record && row.record->extension == ".vpt") ids.insert(row.record->presetID);
            }
            const std::vector<PresetFolder*> children = f->getChildren();
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    ZT_STD::printv("%s", fmt::format("Found {} presets to consolidate in {:.6f} seconds.",
                                     ids.size(), secondsSince(start))
                             .c_str());
    std::vector<std::pair<std::string, ZT_Presets::MetaData>> work;
    for (const int64_t id : ids) {
        try {
            std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(id);
            std::unique_ptr<ZT_Presets::MetaData> meta = database->getMetaData(id);
            if (!record || !meta) continue;
            work.emplace_back(getPresetRecordPath(*record), std::move(*meta));
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
    // The files are rewritten on a worker: a library of thousands of presets
    // takes seconds of file I/O, which the editor's thread must not wait
    // for. The database (and with it the tag description) stays alive
    // until the worker is done.
    std::shared_ptr<ZT_Presets::Database> keep = database;
    consolidation = std::async(std::launch::async, [work = std::move(work), keep, start] {
        for (const auto& [path, meta] : work)
            writePresetMetaData(path, meta, keep->tagDescription());
        ZT_STD::printv(
            "%s",
            fmt::format("Finished consolidating in {:.6f} seconds.", secondsSince(start)).c_str());
    });
}

bool ModulePresetList::consolidationRunning() {
    if (!consolidation.valid()) return false;
    if (consolidation.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
    consolidation.get();
    return false;
}
