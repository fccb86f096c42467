// Drops onto a file folder: what a drop would do (copy, move, duplicate,
// unpack) and doing it, with the user asked about names that exist already
// and the preset database kept in step with the files.
//
// A drop rebuilds the folder tree (a trashed target, a copied folder), and a
// rebuild destroys the folder the drop was made on: everything the drop
// needs of its folder is copied into a DropTarget first, and nothing after
// that touches the folder.
//
// Replacing an existing file or folder writes the new one beside it first
// (in a hidden folder inside the target folder) and only then trashes the
// old one and renames the new one in; a Replace whose copy or move fails
// leaves the old one where it was.
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetUnzip.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;
using namespace PresetFileFolder_detail;
using ZT_Clipboard::Item;
using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

void dropLog(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

bool sameFile(const std::string& a, const std::string& b) {
    boost::system::error_code ec;
    return fs::equivalent(a, b, ec);
}

std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Database* databaseIfReady(ModulePresetList& list) {
    return list.database && list.database->state() == ZT_Presets::kReady ? list.database.get()
                                                                         : nullptr;
}

// What a drop needs of the folder it was made on.
struct DropTarget {
    ModulePresetList& list;
    std::string fsPath;
    std::string actionName;
    ZT_Clipboard::Type presetType;
    std::string product, module;
};

// A list of a kind that takes no presets takes no drop: the folder's
// drop operations log the refusal.
DropTarget dropTargetOf(PresetFileFolder& folder, ModulePresetList& list) {
    const ZT_Clipboard::Type presetType = list.presetType();
    if (presetType == ZT_Clipboard::kUnknown) throw std::runtime_error("unsupported type");
    return {list,       folder.fsPath,       folder.getActionName(),
            presetType, list.subProductName, list.folderModuleShortName};
}

// ---------------------------------------------------------------- feedback

constexpr int32_t kUnpack = ZT_Clipboard::kOperationUnpack;
constexpr int32_t kMove = ZT_Clipboard::kOperationMove;
constexpr int32_t kCopy = ZT_Clipboard::kOperationCopy;

int32_t chooseOperation(int32_t allowed, bool option, std::optional<bool> sameVolume) {
    const bool preferCopy = (option && sameVolume.value_or(true)) ||
                            (!option && sameVolume.has_value() && !*sameVolume);
    const int32_t preferred = preferCopy ? kCopy : kMove;
    const int32_t other = preferCopy ? kMove : kCopy;
    if (allowed & preferred) return preferred;
    if (allowed & other) return other;
    return ZT_Clipboard::kOperationNone;
}

ZT_DragDrop::Info dropActions(const DropTarget& target, ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    const int32_t ops = session.mClipboard.operations;
    const bool option = (session.mModifierKeys & ZT_Modifier::Option) != 0;
    int32_t operation = ZT_Clipboard::kOperationNone;
    bool duplicate = false;

    if (Item* zip = PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kZipArchive)) {
        if (!zip->promised) {
            info.mAffectedItems = int32_t(zip->paths.size());
            operation = (ops & kUnpack) ? kUnpack : ZT_Clipboard::kOperationNone;
        }
    } else if (Item* folder = PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory)) {
        if (folder->promised) {
            info.mAffectedItems = 1;
            operation = (ops & kCopy) ? kCopy : ZT_Clipboard::kOperationNone;
        } else {
            int32_t allowed = kCopy | kMove;
            const std::vector<std::string>& paths = folder->paths;
            if (paths.size() == 1 &&
                sameFile(fs::path(trimmed(paths[0])).parent_path().string(), target.fsPath)) {
                allowed = kCopy;
                duplicate = true;
            } else {
                const std::string targetParent =
                    fs::path(trimmed(target.fsPath)).parent_path().string();
                for (const std::string& p : paths) {
                    const std::string path = trimmed(p);
                    if (sameFile(path, target.fsPath)) {
                        allowed = 0;
                    } else if (targetParent == path || targetParent.rfind(path + "/", 0) == 0) {
                        allowed &= ~kMove;
                    }
                }
            }
            info.mAffectedItems = allowed ? int32_t(paths.size()) : 0;
            operation =
                chooseOperation(allowed & ops, option, pathsOnSameVolume(*folder, target.fsPath));
        }
    }

    Item* presets = PresetFolderDrops::firstFileItem(session, target.presetType);
    Item* hostPresets = target.presetType == ZT_Clipboard::kPatch
                            ? PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kHostPreset)
                            : nullptr;
    if (presets && presets->promised) {
        info.mAffectedItems += 1;
        operation = (ops & kCopy) ? kCopy : ZT_Clipboard::kOperationNone;
        duplicate = false;
    } else if (presets || hostPresets) {
        std::vector<std::string> paths;
        std::optional<bool> sameVolume;
        for (Item* item : {presets, hostPresets}) {
            if (!item || item->promised) continue;
            paths.insert(paths.end(), item->paths.begin(), item->paths.end());
            sameVolume = pathsOnSameVolume(*item, target.fsPath);
        }
        int32_t here = 0;
        for (const std::string& p : paths) {
            if (sameFile(fs::path(trimmed(p)).parent_path().string(), target.fsPath)) ++here;
        }
        const int32_t n = int32_t(paths.size());
        int32_t allowed = 0;
        duplicate = false;
        if ((ops & kMove) && !(option && (ops & kCopy))) {
            info.mAffectedItems = n - here > 0 ? n - here : n;
            allowed = n - here > 0 ? (kCopy | kMove) : 0;
        } else if (ops & kCopy) {
            info.mAffectedItems = n;
            allowed = kCopy;
            duplicate = here == n;
        }
        operation = chooseOperation(allowed & ops, option, sameVolume);
    }

    switch (operation) {
        case kUnpack:
            info.mMessage = "Unpack In %1";
            break;
        case kMove:
            info.mMessage = "Move To %1";
            break;
        case kCopy:
            info.mMessage = duplicate ? "Duplicate" : "Copy To %1";
            break;
        default:
            break;
    }
    if (operation != ZT_Clipboard::kOperationNone && info.mMessage.find("%1") != std::string::npos)
        info.mMessageArg = target.actionName;
    info.mOperation = operation;
    session.mInfo.mOperation = operation;
    return info;
}

// ---------------------------------------------------------------- notices

void listsChanged(ModulePresetList& list) {
    list.toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
}

void foldersChanged(ModulePresetList& list) {
    if (Database* db = databaseIfReady(list)) db->updateFolderCache();
    list.rebuildFolderTree();
    list.toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetFoldersChanged(db, true); });
    listsChanged(list);
}

// ---------------------------------------------------------------- checks

// The files of dropped folders must all belong to the list.
bool folderContentAccepted(const DropTarget& target, const std::vector<std::string>& paths) {
    int32_t failed = ZT_Parser::kAccepted;
    try {
        for (const std::string& path : paths) {
            forEachFileBelow(path, [&](const std::string& file) {
                if (failed != ZT_Parser::kAccepted ||
                    fs::path(file).filename().string().rfind('.', 0) == 0)
                    return;
                failed = ZT_Parser::scanPresetFile(file, target.product, target.module).code;
            });
        }
    } catch (const std::exception& e) {
        dropLog(fmt::format("ERROR: dropped folder can't be read - {}", e.what()));
        failed = ZT_Parser::kUnreadable;
    }
    if (failed == ZT_Parser::kAccepted) return true;
    const char* text = "Folder contains files of unknown format.";
    if (failed == ZT_Parser::kOtherProduct)
        text = "Folder contains presets designed for a different product.";
    if (failed == ZT_Parser::kOtherModule)
        text = "Folder contains presets designed for a different module.";
    if (failed == ZT_Parser::kUnreadable) text = "Folder files can't be accessed.";
    showAlertOK("Drag & Drop Error", text);
    return false;
}

// ---------------------------------------------------------------- conflicts

enum class Decision { kNone, kSkip, kReplace, kKeepBoth, kStop };

Decision askAboutConflicts(std::vector<TransferItem>& items, const std::string& fsPath) {
    const std::vector<TransferItem*> conflicts = collectConflicts(items);
    if (conflicts.empty()) return Decision::kNone;
    size_t folders = 0;
    for (const TransferItem* c : conflicts) folders += c->isDirectory ? 1 : 0;
    const size_t presets = conflicts.size() - folders;
    std::string message;
    if (conflicts.size() == 1) {
        message = fmt::format("{} {} already exists at {}.", folders ? "Folder" : "Preset",
                              fs::path(conflicts.front()->targetPath).filename().string(), fsPath);
    } else {
        const char* noun = !presets ? "folders" : !folders ? "presets" : "items";
        message = fmt::format("{} {} already exists at {}.", conflicts.size(), noun, fsPath);
    }
    std::vector<std::string> buttons{"Skip", "Replace", "Keep Both", "Stop"};
    if (conflicts.size() == items.size()) buttons.erase(buttons.begin());
    std::string answer;
    showAlertWithButtons(answer, message, "What to do?", buttons, ZT_Alert::kInformational);
    if (answer == "Skip" && buttons.front() == "Skip") return Decision::kSkip;
    if (answer == "Replace") return Decision::kReplace;
    if (answer == "Keep Both") return Decision::kKeepBoth;
    return Decision::kStop;  // "Stop", and no answer at all
}

// ---------------------------------------------------------------- replacing

// A hidden folder inside the target's folder that holds the replacement
// until it is complete.
struct ReplacementStage {
    explicit ReplacementStage(const fs::path& target)
        : work(target.parent_path(), "", "replacing"), item(work.path() / target.filename()) {}
    ZT_WorkFolder work;
    fs::path item;  // the work folder / the target's name
};

std::unique_ptr<ReplacementStage> makeStage(const std::string& finalPath) {
    auto stage = std::make_unique<ReplacementStage>(fs::path(finalPath));
    if (stage->work.path().empty()) {
        dropLog(fmt::format("ERROR: Can not write beside '{}' - {}", finalPath,
                            std::strerror(stage->work.errorNumber())));
        return nullptr;
    }
    return stage;
}

// The old target to the trash, the complete replacement in its place.
// False (the old target kept) when the trash does not take it.
bool swapIn(ModulePresetList& list, ReplacementStage& stage, const std::string& finalPath) {
    if (!list.moveToTrash(finalPath)) {
        dropLog(fmt::format("ERROR: Can not replace '{}': it could not be moved to the trash.",
                            finalPath));
        return false;
    }
    if (const int err = ZT_Platform::renameNoReplace(stage.item.c_str(), finalPath.c_str())) {
        dropLog(fmt::format("ERROR: Can not move path '{}' to '{}' - {}.", stage.item.string(),
                            finalPath, std::strerror(err)));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- move

bool moveItems(const DropTarget& target, std::vector<TransferItem>& items,
               const std::vector<bool>& replacing) {
    ModulePresetList& list = target.list;
    Database* db = databaseIfReady(list);
    const auto toDb = [&](const std::string& p) {
        return ZT_Presets::toDatabasePath(db->roots(), p);
    };
    bool moved = false;
    std::optional<std::string> lastFolder;
    for (const bool keepBothPass : {false, true}) {
        for (size_t i = 0; i < items.size(); ++i) {
            TransferItem& item = items[i];
            if (item.skip || item.action == TransferItem::kTargetIsSource ||
                item.keepBoth != keepBothPass)
                continue;
            if (item.keepBoth) makeUniqueTarget(item, list.maxNameLength);
            try {
                if (replacing[i]) {
                    const std::unique_ptr<ReplacementStage> stage = makeStage(item.finalPath);
                    if (!stage) continue;
                    if (!moveItem(item.sourcePath, stage->item.string())) {
                        dropLog(
                            fmt::format("ERROR: Can not move path '{}' to '{}' - the move failed.",
                                        item.sourcePath, item.finalPath));
                        continue;
                    }
                    if (!swapIn(list, *stage, item.finalPath)) {
                        // The source goes back where it was.
                        if (!moveItem(stage->item.string(), item.sourcePath))
                            dropLog(fmt::format("ERROR: Can not move path '{}' back to '{}'.",
                                                stage->item.string(), item.sourcePath));
                        continue;
                    }
                } else if (!moveItem(item.sourcePath, item.finalPath)) {
                    dropLog(fmt::format("ERROR: Can not move path '{}' to '{}' - the move failed.",
                                        item.sourcePath, item.finalPath));
                    continue;
                }
                moved = true;
                const fs::path final(item.finalPath);
                if (item.isDirectory) {
                    lastFolder = item.finalPath;
                    if (db && item.knownToDatabase()) {
                        db->renameFolder(toDb(item.sourcePath), toDb(item.finalPath), false);
                    } else if (db) {
                        db->insertPresetsInDirectory(item.finalPath);
                    }
                } else if (db) {
                    if (const std::optional<int64_t> id = item.presetID()) {
                        db->setPresetPath(*id, toDb(final.parent_path().string()));
                        if (item.keepBoth) db->renamePreset(*id, final.stem().string());
                    } else {
                        db->insertPreset(final.parent_path().string(), final.stem().string(),
                                         final.extension().string());
                    }
                }
            } catch (const std::exception& e) {
                dropLog(fmt::format("ERROR: Can not move path '{}' to '{}' - {}.", item.sourcePath,
                                    item.finalPath, e.what()));
            }
        }
    }
    if (lastFolder) {
        if (db) db->updateFolderCache();
        list.rebuildFolderTree();
        if (db && list.rootFolder) {
            if (PresetFolder* folder = list.rootFolder->findFSPathInPresets(*lastFolder))
                list.setSelectedFolder(folder, true);
        }
    }
    if (moved) listsChanged(list);
    return moved;
}

// ---------------------------------------------------------------- copy

struct FileCopy {
    TransferItem file;
    size_t owner;  // index of the dropped item it belongs to
    bool copied = false;
};

bool copyItems(const DropTarget& target, std::vector<TransferItem>& items,
               const std::vector<bool>& replacing, bool& folderCopied) {
    ModulePresetList& list = target.list;
    Database* db = databaseIfReady(list);
    std::vector<std::unique_ptr<ReplacementStage>> stages(items.size());
    std::vector<bool> failed(items.size(), false);
    std::vector<FileCopy> files;
    std::vector<std::string> directories;
    bool copied = false;

    // Where each item is written: its final place, or the stage beside it.
    const auto writePath = [&](size_t i) -> std::string {
        if (!replacing[i]) return items[i].finalPath;
        stages[i] = makeStage(items[i].finalPath);
        if (!stages[i]) failed[i] = true;
        return stages[i] ? stages[i]->item.string() : std::string();
    };

    for (size_t i = 0; i < items.size(); ++i) {
        TransferItem& item = items[i];
        if (item.skip) continue;
        if (item.keepBoth) makeUniqueTarget(item, list.maxNameLength);
        const std::string to = writePath(i);
        if (failed[i]) continue;
        if (!db) {
            if (copyRecursively(item.sourcePath, to)) {
                copied = true;
                folderCopied = folderCopied || item.isDirectory;
            } else {
                failed[i] = true;
            }
            continue;
        }
        if (item.isDirectory) {
            std::vector<TransferItem> below;
            try {
                collectDirectory(below, directories, item.sourcePath, to,
                                 item.knownToDatabase() ? db : nullptr);
            } catch (const std::exception& e) {
                dropLog(fmt::format("ERROR: Can not copy path '{}' to '{}' - {}.", item.sourcePath,
                                    to, e.what()));
                failed[i] = true;
                continue;
            }
            for (TransferItem& f : below) files.push_back({std::move(f), i});
            folderCopied = true;
        } else {
            TransferItem file = item;
            file.finalPath = to;
            files.push_back({std::move(file), i});
        }
    }
    if (db) {
        for (const std::string& d : directories) {
            boost::system::error_code ec;
            fs::create_directory(d, ec);
        }
        for (FileCopy& f : files) {
            if (failed[f.owner]) continue;
            // Never over an existing file: the copy makes a new one.
            const int err = copyFileNew(f.file.sourcePath, f.file.finalPath);
            f.copied = err == 0;
            if (!f.copied) {
                dropLog(fmt::format("Could not copy {} to {} - {}.", f.file.sourcePath,
                                    f.file.finalPath, std::strerror(err)));
                // A replacement must be whole before the old one goes.
                if (replacing[f.owner]) failed[f.owner] = true;
            }
        }
    }
    // Replacements that are complete take the place of what they replace.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!stages[i]) continue;
        if (failed[i] || !swapIn(list, *stages[i], items[i].finalPath)) {
            failed[i] = true;
            dropLog(fmt::format("NOTE: '{}' was kept: its replacement could not be written.",
                                items[i].finalPath));
        }
    }
    if (db) {
        for (FileCopy& f : files) {
            if (!f.copied || failed[f.owner]) continue;
            std::string path = f.file.finalPath;
            if (stages[f.owner]) {
                // Written in the stage: its place now is below the final path.
                const std::string staged = stages[f.owner]->item.string();
                path = items[f.owner].finalPath + path.substr(staged.size());
            }
            const fs::path p(path);
            const std::optional<int64_t> newID = db->insertPreset(
                p.parent_path().string(), p.stem().string(), p.extension().string());
            copied = true;
            if (!newID) continue;
            if (const std::optional<int64_t> source = f.file.presetID()) {
                if (const std::optional<int32_t> mark = db->getFavourite(*source))
                    db->setFavourite(*newID, *mark);
            }
        }
    }
    return copied;
}

// ---------------------------------------------------------------- perform

bool transfer(const DropTarget& target, ZT_DragDrop::SessionCore& session,
              const std::vector<std::string>& paths, Item* draggedItem) {
    TransferSet set;
    set.list = &target.list;
    collectTransfer(set, paths, target.fsPath);
    std::vector<TransferItem>& items = set.items;
    const int32_t operation = session.mInfo.mOperation;
    const Decision decision = askAboutConflicts(items, target.fsPath);
    if (decision == Decision::kStop) {
        if (operation == kCopy && draggedItem)
            draggedItem->setUserData("ResultingPaths", std::vector<std::string>{});
        return false;
    }
    std::vector<bool> replacing(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        TransferItem& item = items[i];
        const bool conflict = item.action == TransferItem::kTargetExists;
        const bool itself = item.action == TransferItem::kTargetIsSource;
        if (itself) item.keepBoth = true;
        if (conflict && decision == Decision::kKeepBoth) item.keepBoth = true;
        if (conflict && decision == Decision::kSkip) item.skip = true;
        if (conflict && decision == Decision::kReplace) replacing[i] = true;
    }
    if (operation == kMove) return moveItems(target, items, replacing);
    bool folderCopied = false;
    const bool copied = copyItems(target, items, replacing, folderCopied);
    if (folderCopied) {
        foldersChanged(target.list);
    } else if (copied) {
        listsChanged(target.list);
    }
    if (draggedItem) {
        std::vector<std::string> resulting;
        for (const TransferItem& item : items) resulting.push_back(item.finalPath);
        draggedItem->setUserData("ResultingPaths", resulting);
    }
    return copied;
}

std::vector<std::optional<std::string>> userDataStrings(const Item& item,
                                                        const std::vector<std::string>& keys) {
    std::vector<std::optional<std::string>> values;
    for (const std::string& key : keys) values.push_back(item.getString(key));
    return values;
}

bool performFileFolderDrop(const DropTarget& target, ZT_DragDrop::SessionCore& session) {
    ModulePresetList& list = target.list;
    std::vector<std::string> paths;
    bool folderDrop = false;
    Item* dragged = nullptr;

    if (Item* zip = PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kZipArchive)) {
        if (zip->promised) return false;
        const UnzipCheckInfo check{target.product, target.module};
        for (const std::string& archive : zip->paths) unzip(archive, target.fsPath, paths, check);
        folderDrop = true;
    } else if (Item* folder = PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory)) {
        folderDrop = true;
        if (folder->promised) {
            std::vector<std::string> files;
            for (const std::string& written : folder->getStringList(target.fsPath))
                forEachFileBelow(written, [&](const std::string& f) { files.push_back(f); });
            updateDatabaseAfterTransfer(list, files, userDataStrings(*folder, files));
        } else {
            if (!folderContentAccepted(target, folder->paths)) return false;
            paths = folder->paths;
            dragged = folder;
        }
    } else {
        Item* presets = PresetFolderDrops::firstFileItem(session, target.presetType);
        Item* hostPresets =
            target.presetType == ZT_Clipboard::kPatch
                ? PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kHostPreset)
                : nullptr;
        if (presets && presets->promised) {
            const std::vector<std::string> written = presets->getStringList(target.fsPath);
            updateDatabaseAfterTransfer(list, written, userDataStrings(*presets, written));
            return false;
        }
        if (presets) {
            if (!session.mClipboard.initiator && !list.validateDrop(*presets)) return false;
            paths.insert(paths.end(), presets->paths.begin(), presets->paths.end());
            dragged = presets;
        }
        if (hostPresets && !hostPresets->promised) {
            if (!list.validateDrop(*hostPresets)) return false;
            paths.insert(paths.end(), hostPresets->paths.begin(), hostPresets->paths.end());
            if (!dragged) dragged = hostPresets;
        }
    }

    bool result = false;
    const int32_t operation = session.mInfo.mOperation;
    if (!paths.empty()) {
        if (operation == kUnpack) {
            if (Database* db = databaseIfReady(list)) {
                result = true;
                for (const std::string& path : paths)
                    forEachFileBelow(
                        path, [&](const std::string& file) { registerPresetFile(file, db); });
            }
        } else if (operation == kCopy || operation == kMove) {
            result = transfer(target, session, paths, dragged);
        }
    }
    if (folderDrop) foldersChanged(list);
    return result;
}

}  // namespace

ZT_DragDrop::Info PresetFileFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    try {
        ModulePresetList* list = getPresetList();
        if (!list) {
            session.mInfo.mOperation = ZT_Clipboard::kOperationNone;
            return {};
        }
        return dropActions(dropTargetOf(*this, *list), session);
    } catch (const std::exception& e) {
        dropLog(fmt::format("ERROR: no drop on '{}' - {}", fsPath, e.what()));
        session.mInfo.mOperation = ZT_Clipboard::kOperationNone;
        return {};
    }
}

bool PresetFileFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    const std::string path = fsPath;
    try {
        ModulePresetList* list = getPresetList();
        if (!list) return false;
        // From here on this folder may be destroyed by a rebuild of the tree.
        return performFileFolderDrop(dropTargetOf(*this, *list), session);
    } catch (const std::exception& e) {
        dropLog(fmt::format("ERROR: drop on '{}' failed - {}", path, e.what()));
        return false;
    }
}
