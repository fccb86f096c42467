#include "ZT_Files/PresetFolders/PresetFileFolder.h"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <fmt/format.h>

#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/Archive/ZT_ArchiveWriter.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace {

void logLine(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

// Entries written to an archive are kept alive until the writer commits
// them; every 100 entries the archive is flushed (written and reopened).
constexpr size_t kEntriesPerFlush = 100;

// The preset rows of the database still filed below `folder`.
int32_t rowsBelow(ZT_Presets::Database& database, const std::string& folder) {
    return database.countWithBindings(
        "SELECT COUNT(*) FROM main.presets WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = "
        "?1 || '/';",
        {folder});
}

}  // namespace

PresetFileFolder::PresetFileFolder(std::string name, std::string fsPath)
    : PresetFolder(std::move(name)), fsPath(std::move(fsPath)) {}

bool PresetFileFolder::directoryExists() const {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(fsPath, ec);
    return status.type() != fs::status_error && status.type() != fs::file_not_found;
}

// ---------------------------------------------------------------- drag out

void PresetFileFolder::createDragItem(ZT_Clipboard::Clipboard& clipboard,
                                      ZT_Clipboard::Promiser* promiser, int32_t dragType) {
    if (dragType == 0 || dragType == 1) {
        clipboard.addItem(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kDirectory, {fsPath}));
    } else if (dragType == 2) {
        PresetFolder::createDragItem(clipboard, promiser, dragType);
    }
}

int32_t PresetFileFolder::getDragOperations(int32_t) {
    return 54;
}

void PresetFileFolder::addToDragItem(ZT_Clipboard::Item&, const std::string& archivePath) {
    using namespace ZT_FileArchive;
    const std::string why = packageSourceProblem(fsPath);
    const std::unique_ptr<Reader> reader =
        why.empty() ? createReader(getArchiveType(fsPath)) : nullptr;
    if (!reader) {
        logLine(fmt::format("ERROR: pack failed, '{}' {}.", fsPath, why));
        return;
    }
    logLine(fmt::format("packing '{}' into '{}'", fsPath, archivePath));
    if (!reader->load(fsPath, 1, isIgnoredEntry)) {
        logLine(
            fmt::format("ERROR: pack failed, could not load source file list for '{}'.", fsPath));
        return;
    }
    ZIP::Writer writer(".zip");
    if (!writer.create(archivePath)) {
        logLine(fmt::format("ERROR: pack failed, writer could not create archive at '{}'.",
                            archivePath));
        return;
    }
    std::vector<Buffer> kept;
    try {
        for (const Entry& entry : reader->getEntries()) {
            // Folders of a folder package are the entries without a CRC
            // (size 0 alone would take an empty preset for a folder).
            if (entry.size == 0 && !entry.hasCrc) {
                if (!writer.addDirectory(entry.path)) {
                    logLine(fmt::format("Error: could not add dir '{}' to archive '{}'.",
                                        entry.path, archivePath));
                }
                continue;
            }
            std::optional<Buffer> data = reader->loadEntry(entry.path);
            if (!data) {
                logLine(fmt::format("Error: could not get file '{}' in archive '{}'.", entry.path,
                                    archivePath));
                continue;
            }
            kept.push_back(std::move(*data));
            const bool added = kept.back() ? writer.addFile(entry.path, kept.back(), false)
                                           : writer.addFile(entry.path, nullptr, 0, false);
            if (!added) {
                logLine(fmt::format("Error: could not write file '{}' to archive '{}'.", entry.path,
                                    archivePath));
            }
            if (kept.size() >= kEntriesPerFlush) {
                writer.flush();
                kept.clear();
            }
        }
    } catch (const std::exception& e) {
        logLine(fmt::format("ERROR: pack failed, {}.", e.what()));
    }
    writer.close();
}

// ---------------------------------------------------------------- menu

ZT_Graphic* PresetFileFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    if (!showIcons || !provider) return nullptr;
    return provider->getGraphic("BrowserIcon-FileFolder");
}

bool PresetFileFolder::canRename() {
    return directoryExists() && parent && !parent->isRoot() && name != "MIDI Programs";
}

bool PresetFileFolder::canMove() {
    return directoryExists() && depth > 1;
}

bool PresetFileFolder::canDelete() {
    return directoryExists() && depth > 1;
}

bool PresetFileFolder::canCreateSubfolder() {
    return directoryExists() && depth < 6;
}

void PresetFileFolder::rename(ZT_PresetEditor*, const std::string& newName) {
    ModulePresetList* list = getPresetList();
    if (!list) return;
    ZT_PresetEditor* editor = list->viewManager;
    if (!ZT_STD::isValidFileName(newName)) {
        if (editor) {
            editor->showMessageBox("Renaming folder failed",
                                   "The name '" + newName + "' can't be used.");
        }
        return;
    }
    const std::string trimmed = boost::algorithm::trim_copy(newName);
    const std::string oldDbPath = getPath();
    const std::string oldFsPath = fsPath;
    if (!list->checkFileExists(oldFsPath)) return;
    const fs::path newFsPath = fs::path(oldFsPath).parent_path() / trimmed;
    const std::string newDbPath = (fs::path(oldDbPath).parent_path() / trimmed).string();
    if (newFsPath == fs::path(oldFsPath)) return;
    boost::system::error_code ec;
    // On a volume that ignores letter case, "Pads" to "pads" finds the
    // folder itself at the new path: that rename proceeds.
    if (fs::exists(fs::symlink_status(newFsPath, ec)) &&
        !fs::equivalent(newFsPath, oldFsPath, ec)) {
        if (editor) {
            editor->showMessageBox("Rename Preset Folder Error",
                                   "Can not rename folder from '" +
                                       fs::path(oldFsPath).filename().string() + "' to '" +
                                       newName + "'. Folder already exists.");
        }
        return;
    }
    const std::shared_ptr<ZT_Presets::Database> database = list->database;
    try {
        fs::rename(oldFsPath, newFsPath);
    } catch (const std::exception& e) {
        ZT_STD::printv("Rename preset folder from '%s' to '%s' error: %s", oldFsPath.c_str(),
                       newFsPath.c_str(), e.what());
        return;
    }
    // From here on the disk has the new name: the database and the tree must
    // follow, or the user is told and the tree is rebuilt from what is there.
    std::string failure;
    if (database) {
        try {
            database->renameFolder(oldDbPath, newDbPath, true);
            // The database logs the statements it could not run and carries
            // on; rows left at the old path are what tells.
            if (const int32_t left = rowsBelow(*database, oldDbPath); left > 0)
                failure = fmt::format("{} presets are still filed under '{}'", left, oldDbPath);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    std::string& selected = list->selectedFolderPath;
    if (fs::path(selected) == fs::path(oldDbPath)) {
        selected = newDbPath;
    } else if (boost::algorithm::starts_with(selected, oldDbPath + "/")) {
        selected = newDbPath + selected.substr(oldDbPath.size());
    }
    // Nothing below touches this folder: the rebuild destroys it.
    try {
        list->refreshRequested = false;
        const auto start = std::chrono::steady_clock::now();
        bool cacheFollows = failure.empty();
        if (!cacheFollows && database) {
            try {
                database->updateFolderCache();
                cacheFollows = true;
            } catch (const std::exception& e) {
                failure += std::string("; ") + e.what();
            }
        }
        list->rebuildFolderTree();
        if (!cacheFollows) {
            // The database's folder cache still has the old name: this
            // list's tree is read from the disk, and every list's tree is
            // rebuilt when the rescan below has ended.
            for (PresetFileFolder* f : list->getRootFileFolders()) f->rescanDirectory();
        }
        ZT_STD::printv(
            "update folder list in %.3f sec.\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        list->toAllLists([&](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
            d->handlePresetFoldersChanged(db, cacheFollows);
        });
    } catch (const std::exception& e) {
        if (failure.empty()) failure = e.what();
    }
    if (failure.empty()) return;
    ZT_STD::printv("Rename preset folder from '%s' to '%s' error: %s", oldFsPath.c_str(),
                   newFsPath.c_str(), failure.c_str());
    if (editor) {
        editor->showMessageBox("Rename Preset Folder Error",
                               "The folder '" + fs::path(oldFsPath).filename().string() +
                                   "' was renamed to '" + trimmed +
                                   "' on disk, but the preset library could not follow (" +
                                   failure + "). The preset list is read again.");
    }
    if (database) {
        try {
            database->rescan(false, false, false);
        } catch (const std::exception& e) {
            ZT_STD::printv(
                "%s", fmt::format("ERROR: could not start a preset scan - {}", e.what()).c_str());
        }
    }
}

void PresetFileFolder::performFolderAction(const std::string& action,
                                           const std::vector<std::string>&) {
    if (action != getRemoveText()) return;
    ModulePresetList* list = getPresetList();
    if (!list || !list->checkFileExists(fsPath)) return;
    PresetFolder* replacement = nullptr;
    if (fs::path(getPath()) == fs::path(list->selectedFolderPath)) {
        replacement = getPreviousFolder(false);
        if (!replacement) replacement = getNextFolder(false);
        if (!replacement) return;
    }
    if (!moveItemToTrash(fsPath)) {
        // The folder is still on disk: its rows and its tree folder stay.
        if (list->viewManager) {
            list->viewManager->showMessageBox(
                "Move to Trash Error",
                "The folder '" + name + "' could not be moved to the trash. Nothing was removed.");
        }
        return;
    }
    const std::shared_ptr<ZT_Presets::Database> database = list->database;
    if (database) database->deleteFolder(getPath());
    if (replacement) list->setSelectedFolder(replacement, true);
    parent->removeChild(this);  // destroys this folder
    if (database && database->isNotifying()) {
        list->handlePresetListChanged(database.get());
    } else {
        list->toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
            d->handlePresetListChanged(db);
        });
    }
    list->toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
        d->handlePresetFoldersChanged(db, true);
    });
}

// ---------------------------------------------------------------- sub-folders

PresetFolder* PresetFileFolder::createSubfolder(const std::string& childName) {
    const std::string childPath = (fs::path(fsPath) / childName).string();
    std::unique_ptr<PresetFileFolder> child = makeChildFolder(this, childName, childPath);
    if (!child) return nullptr;
    child->setParent(this, true);
    PresetFolder* made = appendChild(std::move(child));
    sortChildren();
    return made;
}

void PresetFileFolder::createDirectory() {
    if (!directoryExists()) fs::create_directories(fsPath);
}
