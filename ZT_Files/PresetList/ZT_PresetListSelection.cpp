// Which folder is selected and which presets are displayed: the current
// preset as the host or the engine reports it, the selected and display-root
// folders as the core parameters "PFold" and "DFold" name them, the selected
// rows, the record of the loaded preset, and the rebuild of the folder tree
// from the database's folder cache or from the disk.
#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

// The text of a "PCore" text parameter; empty when the engine has none.
std::string coreTextOrEmpty(ZT_PresetHost* host, const char* parameter) {
    if (!host) return {};
    ZT_parameter* record = host->findParameter("PCore", parameter);
    if (!record) return {};
    const auto* text = static_cast<const char*>(host->getParameterValue(record->ParamID));
    if (!text) return {};
    return std::string(text, strnlen(text, size_t(std::max(record->maxValue, 0.0f))));
}

bool isInside(PresetFolder* folder, PresetFolder* ancestor) {
    for (PresetFolder* f = folder; f; f = f->getParent()) {
        if (f == ancestor) return true;
    }
    return false;
}

// A PresetFileFolder that lists its directory itself (no database behind
// it): the only file folders besides the database's.
bool listsItsDirectory(PresetFolder* folder) {
    return dynamic_cast<PresetFileFolder*>(folder) && !dynamic_cast<PresetDBFolder*>(folder);
}

bool isDanglingLink(const std::string& path) {
    boost::system::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(fs::status(path, ec));
}

// Runs from notifications on the frame timer: a folder that cannot be made
// is logged, never thrown into the host.
void createDirectoryLogged(PresetFileFolder& folder) {
    try {
        folder.createDirectory();
    } catch (const std::exception& e) {
        ZT_STD::printv("%s", fmt::format("ERROR: could not create the preset folder '{}' - {}",
                                         folder.fsPath, e.what())
                                 .c_str());
    }
}

// Remembers the expanded file folders across a rebuild and expands them
// again afterwards, also when the rebuild is left by an exception.
class DeflatedFoldersRestore {
public:
    explicit DeflatedFoldersRestore(ModulePresetList& list) : m_list(list) {
        if (!list.rootFolder) return;
        PresetFolder::forEachFolder(list.rootFolder.get(), [&](PresetFolder* f) {
            if (auto* file = dynamic_cast<PresetFileFolder*>(f); file && file->isExpanded())
                m_paths.push_back(file->fsPath);
        });
    }
    ~DeflatedFoldersRestore() {
        if (!m_list.rootFolder) return;
        for (const std::string& p : m_paths) {
            if (PresetFolder* f = m_list.rootFolder->findFSPathInPresets(p); f && !f->isExpanded())
                f->setExpanded(true);
        }
    }

private:
    ModulePresetList& m_list;
    std::vector<std::string> m_paths;
};

}  // namespace

void ModulePresetList::selectPreset(const std::string& name, const std::string& extension,
                                    int64_t presetID, bool useID) {
    if (ownChangeDepth > 0) return;
    setDisplayRootFolderFromAudioMan();
    currentPresetName = name;
    currentPresetExtension =
        extension.empty() || extension.front() == '.' ? extension : "." + extension;
    if (useID) {
        currentPresetID = presetID;
    } else if (databaseQueryable()) {
        try {
            if (!selectedFolderPath.empty() && rootFolder &&
                rootFolder->findDBPathInPresets(selectedFolderPath, true)) {
                currentPresetID = database->findPresetIDByName(
                    currentPresetName, currentPresetExtension, selectedFolderPath);
            } else if (!currentPresetID) {
                ZT_Sqlite::Statement ids(database->connection(),
                                         "SELECT presetID FROM main.presets WHERE name=? AND "
                                         "format=?;");
                ids.bindText(1, currentPresetName);
                ids.bindInt64(2, presetFormatFromExtension(currentPresetExtension));
                std::vector<int64_t> found;
                while (ids.nextRow()) {
                    if (!ids.isNull(0)) found.push_back(ids.getInt64(0, 0));
                }
                if (!found.empty()) {
                    currentPresetID = found.front();
                    const bool displayed =
                        std::any_of(displayedPresets.begin(), displayedPresets.end(),
                                    [&](const PresetListItem& row) {
                                        return row.record && row.record->presetID == found.front();
                                    });
                    if (!displayed) {
                        ZT_Sqlite::Statement folder(database->connection(),
                                                    "SELECT path FROM main.presets WHERE "
                                                    "presetID=?;");
                        folder.bindInt64(1, found.front());
                        selectedFolderPath = folder.nextRow() ? folder.getString(0) : std::string();
                    }
                }
            }
        } catch (const std::runtime_error& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
    const SelectedPreset current = findSelectedPreset();
    if (current.row) {
        currentPresetFolder = current.row->record->databaseFolder;
        selectedPaths.clear();
        addToSelection(*current.row);
    }
    if (!initialStateStored) {
        initialStateStored = true;
        storeLoadedPresetState();
    }
    notifyPresetChanged(false);
}

void ModulePresetList::setDisplayRootFolderFromAudioMan() {
    if (ownChangeDepth > 0) return;
    ZT_PresetHost* h = host();
    const std::string selected = coreTextOrEmpty(h, "PFold");
    PresetFolder* root = rootFolder.get();

    PresetFolder* displayRoot = nullptr;
    if (keepDisplayRoot) {
        if (!displayRootPath.empty()) {
            displayRoot = root && fs::path(displayRootPath) == fs::path(root->getPath())
                              ? root
                              : folderAtPath(displayRootPath, false);
        }
    } else {
        const bool hasParameter = h && h->findParameter("PCore", "DFold");
        const std::string text = coreTextOrEmpty(h, "DFold");
        displayRoot = hasParameter && !text.empty() ? folderAtPath(text, false) : nullptr;
        if (!displayRoot) displayRoot = root;
    }

    PresetFolder* candidate = nullptr;
    if (!selected.empty() && root) {
        candidate = root->findDBPathInPresets(selected, false);
        if (!candidate && selected.front() != '/')
            candidate = root->findDBPathInPresets("/" + selected, false);
        if (!candidate) candidate = root->find(fs::path(selected).filename().string(), false);
    }
    if (candidate) {
        const bool inside = displayRoot && isInside(candidate, displayRoot);
        PresetFolder* current = folderAtPath(selectedFolderPath, true);
        PresetFolder* selectedFolder =
            selectedFolderPath.empty() ? nullptr : folderAtPath(selectedFolderPath, false);
        auto* selectedFile = dynamic_cast<PresetFileFolder*>(selectedFolder);
        if (candidate != current && selectedFile && selectedFile->directoryExists() && inside)
            setSelectedFolder(candidate, true);
        if (inside && displayRoot->canBeDisplayRoot() && !keepDisplayRoot &&
            displayRootPath != displayRoot->getPath()) {
            displayRootPath = displayRoot->getPath();
            if (!displayRoot->isExpanded()) displayRoot->setExpanded(true);
            PresetFolder::forEachFolder(root,
                                        [](PresetFolder* f) { f->handleDisplayRootChanged(); });
            folderCountState = 1;
        }
    }
    selectedPaths.clear();
    broadcast(kMessageSelectionChanged, 0, this);
}

bool ModulePresetList::selectFactoryFolderUnlessChosen() {
    if (startFolderSettled) return false;
    startFolderSettled = true;
    PresetFolder* root = rootFolder.get();
    if (!root) return false;

    const std::vector<PresetFileFolder*> roots = getRootFileFolders();
    PresetFolder* selected = folderAtPath(selectedFolderPath, false);
    const bool onARoot = !selected || selected == root ||
                         std::find(roots.begin(), roots.end(), selected) != roots.end();
    if (!onARoot || !displayedPresets.empty()) return false;

    // The folder of the preset loaded before, as "PFold" names it.
    const std::string chosen = coreTextOrEmpty(host(), "PFold");
    PresetFolder* kept = nullptr;
    if (!chosen.empty()) {
        kept = root->findDBPathInPresets(chosen, false);
        if (!kept && chosen.front() != '/') kept = root->findDBPathInPresets("/" + chosen, false);
        if (!kept) kept = root->find(fs::path(chosen).filename().string(), false);
    }
    if (kept) {
        if (kept != selected) setSelectedFolder(kept, true);
        return kept != selected;
    }

    const auto holdsPresets = [](PresetFolder* f) { return f->getPresetCount() > 0; };
    for (PresetFileFolder* top : roots) {
        for (PresetFolder* factory : top->getChildren()) {
            if (factoryBankOf(factory) != factory) continue;
            PresetFolder* pick =
                holdsPresets(factory) ? factory : PresetFolder::visit(factory, holdsPresets);
            setSelectedFolder(pick ? pick : factory, true);
            return true;
        }
    }
    return false;
}

ModulePresetList::SelectedPreset ModulePresetList::findSelectedPreset() {
    for (size_t i = 0; i < displayedPresets.size(); ++i) {
        PresetListItem& row = displayedPresets[i];
        if (!row.record) continue;
        if (row.record->name == currentPresetName &&
            row.record->extension == currentPresetExtension &&
            (!currentPresetID || row.record->presetID == *currentPresetID)) {
            return {&row, int32_t(i)};
        }
    }
    return {nullptr, -1};
}

void ModulePresetList::addToSelection(const PresetListItem& row) {
    const std::string full = row.getFullPath();
    if (std::find(selectedPaths.begin(), selectedPaths.end(), full) == selectedPaths.end())
        selectedPaths.push_back(full);
    broadcast(kMessageSelectionChanged, 0, this);
}

void ModulePresetList::storeLoadedPresetState() {
    auto state = std::make_unique<LoadedPresetState>();
    state->name = currentPresetName;
    state->extension = currentPresetExtension;
    if (const SelectedPreset current = findSelectedPreset(); current.row)
        state->folder = current.row->record->databaseFolder;
    state->presetID = currentPresetID;
    if (ZT_PresetHost* h = host()) state->state = h->getStateInfo(moduleName.c_str());
    resetLoadedPresetState(std::move(state));
}

void ModulePresetList::resetLoadedPresetState(std::unique_ptr<LoadedPresetState> state) {
    loadedPresetState = std::move(state);
}

void ModulePresetList::notifyPresetChanged(bool flag) {
    broadcast(kMessageListChanged, flag ? 1 : 0, moduleName.c_str());
    if (moduleName == "Presets") broadcast(kMessagePresetChanged, 0, currentPresetName.c_str());
}

void ModulePresetList::setSelectedFolder(PresetFolder* folder, bool notify) {
    if (selectingFolder || !folder) return;
    selectingFolder = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{selectingFolder};

    if (listsItsDirectory(folder) && !static_cast<PresetFileFolder*>(folder)->directoryExists()) {
        if (!isDanglingLink(static_cast<PresetFileFolder*>(folder)->fsPath))
            refreshRequested = true;
        return;
    }
    const bool changed = folder->getPath() != selectedFolderPath;
    displayedPresets.clear();
    selectedFolderPath = folder->getPath();
    for (PresetFolder* a = folder->getParent(); a; a = a->getParent()) {
        if (!a->isExpanded()) a->setExpanded(true);
    }
    displayedPresets = folder->getPresets();
    if (changed) {
        selectedPaths.clear();
        if (currentPresetID) {
            const bool byName = listsItsDirectory(folder) &&
                                fs::path(folder->getPath()) == fs::path(currentPresetFolder);
            for (const PresetListItem& row : displayedPresets) {
                if (!row.record) continue;
                if (byName ? row.record->name == currentPresetName
                           : row.record->presetID == *currentPresetID) {
                    selectedPaths.push_back(row.getFullPath());
                    break;
                }
            }
        }
    } else {
        selectedPaths.erase(std::remove_if(selectedPaths.begin(), selectedPaths.end(),
                                           [&](const std::string& p) {
                                               return std::none_of(
                                                   displayedPresets.begin(), displayedPresets.end(),
                                                   [&](const PresetListItem& row) {
                                                       return row.getFullPath() == p;
                                                   });
                                           }),
                            selectedPaths.end());
    }
    if (changed) broadcast(kMessageSelectedFolderChanged, 0, moduleShortName.c_str());
    if (notify) {
        handlePresetListChanged(database.get());
        toAllListsUnlessNotifying(
            [](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
                d->handlePresetCountsChanged(db);
            });
        broadcast(kMessageSelectionChanged, 0, this);
    }
}

void ModulePresetList::refreshSelectedFolder(bool notify) {
    if (database && !databaseQueryable()) {
        displayedPresets.clear();
        currentPresetID.reset();
        return;
    }
    if (!rootFolder) return;
    if (PresetFolder* f = folderAtPath(selectedFolderPath, true)) {
        setSelectedFolder(f, notify);
        return;
    }
    PresetFolder* first = rootFolder->getFirstChild();
    setSelectedFolder(first ? first : rootFolder.get(), notify);
}

void ModulePresetList::rebuildFolderTree() {
    if (!rootFolder) return;
    DeflatedFoldersRestore restore(*this);
    if (database) {
        const std::vector<PresetFileFolder*> roots = getRootFileFolders();
        for (PresetFileFolder* f : roots) createDirectoryLogged(*f);
        const ZT_Presets::FolderNode* tree = nullptr;
        if (database->scannedFolderTreeValid()) {
            tree = &database->scannedFolderTree();
        } else if (database->cachedFolderTreeValid()) {
            tree = &database->cachedFolderTree();
        }
        if (tree && !tree->children.empty()) {
            const ZT_Presets::FolderNode* first = tree->children.data();
            const ZT_Presets::FolderNode* last = first + tree->children.size();
            for (PresetFileFolder* f : roots) {
                if (auto* db = dynamic_cast<PresetDBFolder*>(f)) {
                    // A root without a cache node keeps its children.
                    if (const ZT_Presets::FolderNode* node =
                            ZT_Presets::findFolderNodeByName(first, last, f->getName()))
                        db->buildFromFolderCache(node);
                }
            }
        }
        folderCountState = 1;
    } else if (auto* local = dynamic_cast<PresetFileFolder*>(rootFolder->find("Local", false))) {
        createDirectoryLogged(*local);
        local->rescanDirectory();
        folderCountState = 1;
    }
}

std::vector<PresetFileFolder*> ModulePresetList::getRootFileFolders() {
    std::vector<PresetFileFolder*> out;
    if (!rootFolder) return out;
    for (const char* n : {"Local", "User"}) {
        if (auto* f = dynamic_cast<PresetFileFolder*>(rootFolder->find(n, false))) out.push_back(f);
    }
    return out;
}
