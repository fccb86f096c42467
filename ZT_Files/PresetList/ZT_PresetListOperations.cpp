// Operations the preset views offer on presets and folders: rename a preset
// file, duplicate presets, create a folder, set favourite marks on files and
// whole folders, move presets to the trash; and the helpers of the folder
// tree's drops. The disk changes first, then the database, then the list;
// every operation ends by telling the lists of the database and the views.
//
// Nothing here replaces a file: a rename and a copy refuse an existing
// target (the rename in the same step as it renames), except a change of
// letter case on a volume that ignores case, where the "target" is the file
// itself. A file the trash did not take keeps its row and is reported.
#include <sys/stat.h>
#include <utf8proc.h>

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <limits>

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;
using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

// A fixed set of six ASCII characters, independent of the locale. The bytes of a non-ASCII UTF-8
// letter match none of them, so trimming can't cut into a letter.
bool isClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmedName(const std::string& name) {
    return boost::algorithm::trim_copy_if(name, isClassicSpace);
}

// Something is at the path (a status that cannot be read counts as nothing).
bool pathUsed(const fs::path& path) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return status.type() != fs::status_error && status.type() != fs::file_not_found;
}

// The name with the case of its ASCII letters turned; the same text when it
// has none.
std::string caseTurned(const std::string& name) {
    // Example: "Pad 1" becomes "pAD 1". The bytes of non-ASCII letters lie outside both ranges and
    // stay.
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// Linux has no pathconf for case: the volume is asked by looking the file
// (or, for a name without letters, its folder) up under the name with its
// case turned. The same file found: the volume ignores case (and keeps it,
// as the volumes that ignore it here do); nothing or another file found:
// the volume tells names apart by case.
ModulePresetList::CaseBehaviour lookAtVolume(const std::string& path) {
    // Climbs until a name has an ASCII letter: for "/vol/Sets/01" the name "01" turns into itself,
    // so the name looked up is "/vol/sETS". Reaching the root without finding a letter gives the
    // default answer.
    for (fs::path probe(path); probe.has_filename() && probe != probe.root_path();
         probe = probe.parent_path()) {
        const std::string name = probe.filename().string();
        const std::string turned = caseTurned(name);
        if (turned == name) continue;
        struct stat original {
        }, other{};
        if (::stat(probe.c_str(), &original) != 0) return {};
        if (::stat((probe.parent_path() / turned).c_str(), &other) != 0) return {};
        // An inode number is unique only within one device, so both numbers have to agree. The 1
        // returned below stays under the 2 at which renamePreset refuses a change of case onto the
        // same file.
        const bool same = original.st_dev == other.st_dev && original.st_ino == other.st_ino;
        return {!same, 1};
    }
    return {};
}

// The name in Unicode canonical decomposition, empty when it is no UTF-8.
std::string decomposed(const std::string& name) {
    utf8proc_uint8_t* mapped = nullptr;
    // UTF8PROC_NULLTERM makes the call read up to the terminator, hence the length 0. Example: "é"
    // as one character (2 bytes) becomes "e" and a combining accent (3 bytes). The buffer comes
    // from malloc and has to be freed here; a negative result is an error and leaves no buffer.
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.c_str()), 0, &mapped,
                     utf8proc_option_t(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
    if (length < 0) return {};
    std::string out(reinterpret_cast<const char*>(mapped), size_t(length));
    std::free(mapped);
    return out;
}

// A folder counts as below itself, so isUserFolder accepts the user's root folder too. A null
// folder gives false.
bool isBelow(PresetFolder* folder, PresetFolder* ancestor) {
    for (PresetFolder* f = folder; f; f = f->getParent()) {
        if (f == ancestor) return true;
    }
    return false;
}

}  // namespace

// Looked up by name on each call, since a tree rebuild would leave a kept pointer dangling. Null
// when there is no tree, no folder "User", or one that is not a file folder.
PresetFileFolder* ModulePresetList::userRoot() {
    if (!rootFolder) return nullptr;
    return dynamic_cast<PresetFileFolder*>(rootFolder->find("User", false));
}

// Climbs to the folder that lies directly under a root and tests that folder's name alone.
// Example: from "Soft" in "Local/Factory Pads/Soft" it reaches "Factory Pads", whose parent is the
// root "Local", and returns it; inside "Local/My Pads" the answer is null.
PresetFolder* ModulePresetList::factoryBankOf(PresetFolder* folder) {
    const std::vector<PresetFileFolder*> roots = getRootFileFolders();
    for (PresetFolder* f = folder; f && f->getParent(); f = f->getParent()) {
        if (std::find(roots.begin(), roots.end(), f->getParent()) != roots.end())
            return f->getName().rfind("Factory", 0) == 0 ? f : nullptr;
    }
    return nullptr;
}

// A bank whose name starts with "Factory" is no user folder, even below "User". A null folder
// gives false, which duplicatePresets and areAllInUserFolder rely on for presets whose folder is
// not in the tree.
bool ModulePresetList::isUserFolder(PresetFolder* folder) {
    PresetFileFolder* user = userRoot();
    return folder && user && isBelow(folder, user) && !factoryBankOf(folder);
}

// ---------------------------------------------------------------- rename

bool ModulePresetList::renamePreset(PresetListItem* row, const std::string& newName) {
    // True means the request was dealt with, not that the file has a new name: an existing target
    // and a system error are reported in a box and return true as well. False comes from a row
    // without a record, an unusable name, a missing file or an unchanged path.
    ZT_AssertNotInRender();
    if (!row || !row->record) return false;
    const auto box = [&](const std::string& title, const std::string& text) {
        if (viewManager) viewManager->showMessageBox(title, text);
    };
    if (!ZT_STD::isValidFileName(newName)) {
        box("Renaming preset failed", "The name '" + newName + "' can't be used.");
        return false;
    }
    const std::string name = trimmedName(newName);
    // Counts the bytes of the trimmed name without its extension, so a non-ASCII letter uses up
    // more than one. The longest name allowed has maxNameLength - 1 bytes.
    if (name.size() >= maxNameLength) {
        box("Renaming preset failed", "The name '" + name + "' is too long. A maximum of " +
                                          std::to_string(maxNameLength - 1) +
                                          " characters are allowed.");
        return false;
    }
    // The row goes with the first refresh: what is needed of it, now.
    const ZT_Presets::PresetRecord record = *row->record;
    const std::string oldPath = row->getFullPath();
    const std::string newPath =
        (fs::path(record.fileSystemFolder) / (name + record.extension)).string();
    const std::string oldFileName = fs::path(oldPath).filename().string();
    if (!checkFileExists(oldPath)) return false;
    // A caseQuery that is set replaces the look at the volume. The question is asked while the
    // file still has its old name, because lookAtVolume has to find it there.
    const CaseBehaviour volume = caseQuery ? caseQuery(oldPath) : lookAtVolume(oldPath);
    const bool targetExists = pathUsed(newPath);
    if (newPath == oldPath) return false;
    const bool caseOnly = boost::algorithm::iequals(newPath, oldPath);
    // Example: "lead" to "Lead" on a volume that ignores case finds the file itself, and with
    // sensitive false and preserving 1 the rename goes on. On a volume that tells case apart the
    // "Lead" found is another file and is refused, as is an existing name that differs in more
    // than case.
    if (targetExists && (!caseOnly || volume.sensitive || volume.preserving >= 2)) {
        box("Rename Preset Error", "Can not rename preset from '" + oldFileName + "' to '" + name +
                                       "'. Preset already exists.");
        return true;
    }
    try {
        const auto selected = std::find(selectedPaths.begin(), selectedPaths.end(), oldPath);
        const bool wasSelected = selected != selectedPaths.end();
        // The selection is kept by path, and the old path matches no row after the rename. The new
        // path is selected once the refreshed rows hold it.
        if (wasSelected) selectedPaths.erase(selected);
        // A case-only change where the volume finds the file under both
        // names is a rename onto itself; anything else must not replace a
        // file that appeared meanwhile.
        const int error = targetExists
                              ? (std::rename(oldPath.c_str(), newPath.c_str()) == 0 ? 0 : errno)
                              : ZT_Platform::renameNoReplace(oldPath.c_str(), newPath.c_str());
        // Both ways of renaming give 0 or an error number, which is thrown so that the catch below
        // reports it. The database is not touched before this test, so a failed rename leaves its
        // rows as they are.
        if (error != 0) {
            throw fs::filesystem_error(
                "boost::filesystem::rename", oldPath, newPath,
                boost::system::error_code(error, boost::system::system_category()));
        }
        if (database) database->renamePreset(record.presetID, name);
        // The current preset is recognised by its ID, or else by name, extension and folder, which
        // also covers a list without a database.
        if (database && currentPresetID == record.presetID) {
            currentPresetName = name;
            if (moduleName == "Presets") sendPresetNameToAudioMan(nullptr, nullptr);
        } else if (record.name == currentPresetName && record.extension == currentPresetExtension &&
                   fs::path(record.databaseFolder) == fs::path(currentPresetFolder)) {
            currentPresetName = name;
        }
        refreshSelectedFolder(true);
        if (database) {
            toAllLists([](DatabaseUpdatesDelegate* d, Database* db) {
                d->handlePresetMetaDataChanged(db, kPresetMetaName);
            });
            toAllListsUnlessNotifying(
                [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetCountsChanged(db); });
        } else {
            handlePresetCountsChanged(nullptr);
        }
        notifyPresetChanged(true);
        if (wasSelected) {
            for (const PresetListItem& r : displayedPresets) {
                if (r.getFullPath() == newPath) {
                    addToSelection(r);
                    break;
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        ZT_STD::printv("Rename preset from '%s' to '%s' error: %s", record.fileSystemFolder.c_str(),
                       name.c_str(), e.what());
        box("Rename Preset Error", "Can not rename preset from '" + oldFileName + "' to '" + name +
                                       "'. OS Error: '" + e.what() + "'.");
        return true;
    }
}

// ---------------------------------------------------------------- duplicate

bool ModulePresetList::duplicatePresets(const std::vector<PresetListItem*>& rows) {
    ZT_AssertNotInRender();
    if (rows.empty()) return false;
    // The rows go with the first refresh: their records, now.
    std::vector<ZT_Presets::PresetRecord> records;
    for (const PresetListItem* row : rows) {
        if (row && row->record) records.push_back(*row->record);
    }
    const bool intoUser =
        moduleName == "Presets" && preferences &&
        (*preferences)[PresetBrowserPreference::kAlwaysSaveIntoUserFolder].value();
    std::vector<std::string> copies;
    std::optional<std::string> firstTarget;
    bool spread = false;
    try {
        for (const ZT_Presets::PresetRecord& record : records) {
            PresetFileFolder* target =
                rootFolder ? dynamic_cast<PresetFileFolder*>(
                                 rootFolder->findDBPathInPresets(record.databaseFolder, true))
                           : nullptr;
            const fs::path source =
                ZT_STD::makeFilePath(record.fileSystemFolder, record.name, record.extension);
            fs::path copy;
            ZT_STD::nextNumberedName(copy, record.fileSystemFolder, record.name, maxNameLength,
                                     record.extension);
            PresetFileFolder* user = intoUser ? userRoot() : nullptr;
            // A preset whose folder is not in the tree has a null target and goes to the user's
            // root too. The number is searched again there, because a name free in the source
            // folder may be taken in the user's; the search starts from the name already numbered.
            if (user && !isUserFolder(target)) {
                target = user;
                const fs::path first = copy;
                ZT_STD::nextNumberedName(copy, user->fsPath, first.stem().string(), maxNameLength,
                                         first.extension().string());
            }
            const std::string targetPath = target ? target->getPath() : std::string();
            if (!firstTarget) {
                firstTarget = targetPath;
            } else if (*firstTarget != targetPath) {
                spread = true;
            }
            if (!checkFileExists(source.string())) continue;
            // The project's own copy: across file systems too (a factory
            // preset on another volume than the user's folder), and a copy
            // that fails half way is removed again.
            copyNewFile(source, copy);
            if (database) {
                const std::optional<int64_t> id = database->insertPreset(
                    copy.parent_path().string(), copy.stem().string(), copy.extension().string());
                if (id) {
                    if (const std::optional<int32_t> mark = database->getFavourite(record.presetID))
                        database->setFavourite(*id, *mark);
                }
            }
            copies.push_back(copy.string());
        }
    } catch (const std::exception& e) {
        // The copies made so far stay and are shown; the user hears of the
        // one that failed.
        ZT_STD::printv("%s",
                       fmt::format("ERROR: could not duplicate a preset - {}", e.what()).c_str());
        if (viewManager) viewManager->showMessageBox("Duplicate Preset Error", e.what());
    }
    // Must come before the search below: the copies get their rows in displayedPresets through
    // this notification.
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
    selectedPaths.clear();
    broadcast(kMessageSelectionChanged, 0, this);
    // The first copy is loaded and the others are added to the selection. A copy that the present
    // view does not show is passed over.
    for (size_t i = 0; i < copies.size(); ++i) {
        for (const PresetListItem& r : displayedPresets) {
            if (r.getFullPath() != copies[i]) continue;
            if (i == 0) {
                loadPreset(r);
            } else {
                addToSelection(r);
            }
            break;
        }
    }
    // Both folders are looked up again by path, since the notifications may have rebuilt the tree
    // and the pointers from the loop could be stale.
    PresetFolder* selected =
        selectedFolderPath.empty() ? nullptr : folderAtPath(selectedFolderPath, true);
    PresetFolder* target =
        firstTarget && !firstTarget->empty() ? folderAtPath(*firstTarget, true) : nullptr;
    // The view moves to the target only when the copies share one target folder and a file folder
    // is selected. With a search selected, for example, the selection stays and is refreshed.
    if (!spread && selected && target && dynamic_cast<PresetFileFolder*>(selected)) {
        setSelectedFolder(target, true);
    } else {
        refreshSelectedFolder(true);
    }
    return true;
}

// ---------------------------------------------------------------- folders

PresetFileFolder* ModulePresetList::createFolder(PresetFolder* parent, const std::string& name,
                                                 bool makeUnique, bool sanitise) {
    ZT_AssertNotInRender();
    auto* folder = dynamic_cast<PresetFileFolder*>(parent);
    if (!folder) return nullptr;
    const auto box = [&](const std::string& title, const std::string& text) {
        if (viewManager) viewManager->showMessageBox(title, text);
    };
    if (!ZT_STD::isValidFileName(name) && !sanitise) {
        box("Creating folder failed", "The name '" + name + "' can't be used.");
        return nullptr;
    }
    std::string working = ZT_STD::makeValidFileName(name);
    if (sanitise) working = trimmedName(working);
    if (working.empty()) return nullptr;
    // The parent is rebuilt below: its directory, now.
    const fs::path directory = folder->fsPath;
    if (makeUnique && pathUsed(directory / working)) {
        fs::path unique;
        ZT_STD::nextNumberedName(unique, directory, working, std::numeric_limits<size_t>::max(),
                                 "");
        working = unique.filename().string();
    }
    working = decomposed(working);
    if (working.empty()) return nullptr;
    const fs::path target = directory / working;
    // Tests the decomposed name, which is the one that gets created. This is needed after
    // makeUnique too, as that search ran on the name before decomposition.
    if (pathUsed(target)) {
        box("Create Folder Error", "Folder '" + working + "' already exists.");
        return nullptr;
    }
    try {
        fs::create_directory(target);
        // The order matters: the directory has to exist before the folder cache is updated, and
        // the lists rebuild their trees after that. Only then can the new folder be looked up
        // below.
        if (database) database->updateFolderCache();
        folderCountState = 1;
        toAllLists([](DatabaseUpdatesDelegate* d, Database* db) {
            d->handlePresetFoldersChanged(db, true);
        });
        auto* made =
            rootFolder
                ? dynamic_cast<PresetFileFolder*>(rootFolder->findFSPathInPresets(target.string()))
                : nullptr;
        // made is null when the rebuilt tree does not show the folder. The result is then null
        // although the directory exists.
        if (made) setSelectedFolder(made, true);
        return made;
    } catch (const std::exception& e) {
        ZT_STD::printv("Error: Could not create folder: %s", e.what());
        box("Create Folder Error", "Could not access directory " + directory.string() + ".");
        return nullptr;
    }
}

// ---------------------------------------------------------------- marks

int32_t ModulePresetList::setFavouriteMarks(const std::vector<std::string>& paths, int32_t mark) {
    ZT_AssertNotInRender();
    if (!database || database->state() != ZT_Presets::kReady) return 0;
    int32_t marked = 0;
    for (const std::string& file : filesBelow(paths)) {
        const std::optional<int64_t> id = database->findPresetID(file);
        if (!id) continue;
        database->setFavourite(*id, mark);
        ++marked;
        // The row on display is changed directly, so it agrees with the database before any
        // refresh. An ID is taken to occur once in the list, hence the break.
        for (PresetListItem& row : displayedPresets) {
            if (row.record && row.record->presetID == *id) {
                row.record->mark = mark;
                break;
            }
        }
    }
    if (marked > 0) {
        toAllLists([](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
    }
    return marked;
}

// ---------------------------------------------------------------- trash

bool ModulePresetList::movePresetsToTrash(const std::vector<PresetListItem*>& rows) {
    ZT_AssertNotInRender();
    struct Victim {
        std::string path;
        int64_t presetID;
    };
    std::vector<Victim> victims;
    for (const PresetListItem* row : rows) {
        if (!row || !row->record) continue;
        // One missing file ends the whole request, and since this loop runs before the first move,
        // nothing has been touched by then.
        if (!checkFileExists(row->getFullPath())) return false;
        victims.push_back({row->getFullPath(), row->record->presetID});
    }
    std::vector<std::string> kept;
    for (const Victim& v : victims) {
        if (!moveItemToTrash(v.path)) {
            // Still on disk: its row stays.
            kept.push_back(fs::path(v.path).filename().string());
            continue;
        }
        if (database) {
            // Cleared before the row is deleted, so that the current preset does not keep the ID
            // of a deleted row.
            if (currentPresetID == v.presetID) currentPresetID.reset();
            database->deletePreset(v.presetID, false);
        }
    }
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
    toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetFoldersChanged(db, true); });
    if (kept.empty()) return true;
    std::string names;
    for (const std::string& n : kept) names += (names.empty() ? "'" : ", '") + n + "'";
    if (viewManager) {
        viewManager->showMessageBox(
            "Move to Trash Error",
            "Could not move " + names + " to the trash. Nothing else changed for it.");
    }
    return false;
}

bool ModulePresetList::areAllInUserFolder(const std::vector<PresetListItem*>& rows) {
    // Where the rule does not apply, in another module or with the preference off, the answer is
    // true without a look at the rows.
    if (moduleName != "Presets" || !preferences ||
        !(*preferences)[PresetBrowserPreference::kAlwaysSaveIntoUserFolder].value())
        return true;
    for (const PresetListItem* row : rows) {
        if (!row || !row->record) continue;
        PresetFolder* folder =
            rootFolder ? rootFolder->findDBPathInPresets(row->record->databaseFolder, false)
                       : nullptr;
        // A folder not found in the tree is null and counts as outside the user's folder. Rows
        // without a record are ignored, so an empty list gives true.
        if (!isUserFolder(folder)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- drops

namespace PresetFileFolder_detail {

// An entry of sources belongs to the destination with the same index. sources may be shorter or
// hold empty entries; such files are entered without a mark.
void updateDatabaseAfterTransfer(ModulePresetList& list,
                                 const std::vector<std::string>& destinations,
                                 const std::vector<std::optional<std::string>>& sources) {
    if (Database* database = list.database.get()) {
        for (size_t i = 0; i < destinations.size(); ++i) {
            const std::string& destination = destinations[i];
            // A destination that already has a row is entered again under its old ID, so what
            // refers to that ID still fits. The name tests below are not applied to it.
            if (const std::optional<int64_t> known = database->findPresetID(destination)) {
                database->deletePreset(*known, true);
                database->insertPresetFile(destination, *known, true);
                continue;
            }
            if (!isPresetFile(destination) || !isVisiblePresetFileName(destination)) continue;
            const fs::path path(destination);
            const std::optional<int64_t> id = database->insertPreset(
                path.parent_path().string(), path.stem().string(), path.extension().string());
            if (!id || i >= sources.size() || !sources[i]) continue;
            // The mark can be copied only while the source's row is still in the database, so a
            // caller must not delete that row first.
            if (const std::optional<int64_t> source = database->findPresetID(*sources[i])) {
                if (const std::optional<int32_t> mark = database->getFavourite(*source))
                    database->setFavourite(*id, *mark);
            }
        }
    }
    list.toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
}

// Enters a single file and tells no list about it; the notification is left to the caller.
// Folders, missing files and names that fail either preset test are ignored.
void registerPresetFile(const std::string& path, Database* database) {
    boost::system::error_code ec;
    if (!database || !fs::is_regular_file(path, ec) || !isPresetFile(path) ||
        !isVisiblePresetFileName(path))
        return;
    const fs::path p(path);
    database->insertPreset(p.parent_path().string(), p.stem().string(), p.extension().string());
}

}  // namespace PresetFileFolder_detail

int32_t countDroppablePaths(ModulePresetList& list, const std::vector<std::string>& paths,
                            const std::function<bool(const std::string&)>& accepts) {
    int32_t count = 0;
    PresetFolder* root = list.rootFolder.get();
    for (const std::string& path : paths) {
        boost::system::error_code ec;
        // A path whose status can't be read counts as no directory and goes to the file test. A
        // folder must itself be in the tree; a file needs its parent folder there and the consent
        // of accepts. Without a tree the count stays 0.
        if (fs::is_directory(path, ec)) {
            if (root && root->findFSPathInPresets(path)) ++count;
        } else if (accepts(path) && root &&
                   root->findFSPathInPresets(fs::path(path).parent_path().string())) {
            ++count;
        }
    }
    return count;
}
