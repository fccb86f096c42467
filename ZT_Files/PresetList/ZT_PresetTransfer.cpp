// Planning the transfer of dropped files and folders into a file folder,
// and moving presets and preset folders to the trash with the database, the
// folder tree and the views kept in step.
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"

#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <deque>
#include <fmt/format.h>
#include <set>
#include <utility>

#include "Platform/ZT_CopyFile.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;
using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace PresetFileFolder_detail {

namespace {

std::string folderWithoutTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Database* readyDatabaseOf(const ModulePresetList* list) {
    if (!list || !list->database || list->database->state() != ZT_Presets::kReady) return nullptr;
    return list->database.get();
}

// Breadth-first over the folder cache: is `path` one of its folders?
bool inFolderCache(const Database& database, const std::string& path) {
    std::deque<const ZT_Presets::FolderNode*> queue{&database.cachedFolderTree()};
    const fs::path wanted(path);
    while (!queue.empty()) {
        const ZT_Presets::FolderNode* node = queue.front();
        queue.pop_front();
        if (fs::path(node->fsPath) == wanted) return true;
        for (const ZT_Presets::FolderNode& child : node->children) queue.push_back(&child);
    }
    return false;
}

// A folder's identity, links resolved.
using FolderId = std::pair<dev_t, ino_t>;
std::optional<FolderId> folderIdOf(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

// Walks `source` depth first; `file` for each regular file and `folder` for
// each folder below (links followed), each with the matching place below
// `target`. `inside` holds the folders the walk is in: a folder met again
// through a link would start an endless walk and is passed over.
void walk(const fs::path& source, const fs::path& target, std::set<FolderId>& inside,
          const std::function<void(const fs::path&, const fs::path&)>& file,
          const std::function<void(const fs::path&, const fs::path&)>& folder) {
    const std::optional<FolderId> id = folderIdOf(source);
    if (id && !inside.insert(*id).second) {
        ZT_STD::printv("%s", fmt::format("WARNING: '{}' leads back into a folder it lies in; "
                                         "passed over.",
                                         source.string())
                                 .c_str());
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const fs::path below = target / entry.path().filename();
        const fs::file_status status = fs::status(entry.path());  // links followed
        if (fs::is_regular_file(status)) {
            file(entry.path(), below);
        } else if (fs::is_directory(status)) {
            if (folder) folder(entry.path(), below);
            walk(entry.path(), below, inside, file, folder);
        }
    }
    if (id) inside.erase(*id);
}

VolumeSeams& seams() {
    static VolumeSeams installed;
    return installed;
}

}  // namespace

std::optional<int64_t> TransferItem::presetID() const {
    const FileDetails* file = std::get_if<FileDetails>(&details);
    return file ? file->presetID : std::nullopt;
}

bool TransferItem::knownToDatabase() const {
    const DirectoryDetails* folder = std::get_if<DirectoryDetails>(&details);
    return folder && folder->knownToDatabase;
}

namespace {
TransferItem makeItem(const std::string& source, const std::string& target, int32_t action) {
    TransferItem item;
    item.sourcePath = folderWithoutTrailingSlash(source);
    item.targetPath = folderWithoutTrailingSlash(target);
    item.finalPath = item.targetPath;
    item.action = action;
    return item;
}
}  // namespace

TransferItem makeDirectoryItem(const std::string& source, const std::string& target, int32_t action,
                               bool knownToDatabase) {
    TransferItem item = makeItem(source, target, action);
    item.isDirectory = true;
    item.details = DirectoryDetails{knownToDatabase};
    return item;
}

TransferItem makeFileItem(const std::string& source, const std::string& target, int32_t action,
                          std::optional<int64_t> presetID, int32_t fromDirectory) {
    TransferItem item = makeItem(source, target, action);
    item.fromDirectory = fromDirectory;
    item.details = FileDetails{presetID};
    return item;
}

void collectTransfer(TransferSet& set, const std::vector<std::string>& paths,
                     const std::string& targetFolder) {
    Database* database = readyDatabaseOf(set.list);
    for (const std::string& dropped : paths) {
        fs::path source(folderWithoutTrailingSlash(dropped));
        boost::system::error_code ec;
        const bool isDirectory = fs::is_directory(source, ec);
        if (isDirectory && source.filename() == ".") source = source.parent_path();
        const fs::path target = fs::path(targetFolder) / source.filename();
        int32_t action = TransferItem::kTargetFree;
        if (target == source) {
            action = TransferItem::kTargetIsSource;
        } else if (fs::exists(fs::symlink_status(target, ec))) {
            action = TransferItem::kTargetExists;
        }
        if (isDirectory) {
            const bool known = database && inFolderCache(*database, source.string());
            set.items.push_back(makeDirectoryItem(source.string(), target.string(), action, known));
        } else {
            std::optional<int64_t> id;
            if (database && fs::is_regular_file(source, ec))
                id = database->findPresetID(source.string());
            set.items.push_back(makeFileItem(source.string(), target.string(), action, id, 0));
        }
    }
}

void collectDirectory(std::vector<TransferItem>& records, std::vector<std::string>& directories,
                      const std::string& source, const std::string& target, Database* database) {
    directories.push_back(target);
    std::set<FolderId> inside;
    walk(
        source, target, inside,
        [&](const fs::path& file, const fs::path& to) {
            std::optional<int64_t> id;
            if (database) id = database->findPresetID(file.string());
            records.push_back(
                makeFileItem(file.string(), to.string(), TransferItem::kTargetFree, id, 1));
        },
        [&](const fs::path&, const fs::path& to) { directories.push_back(to.string()); });
}

std::vector<TransferItem*> collectConflicts(std::vector<TransferItem>& records) {
    std::vector<TransferItem*> conflicts;
    for (TransferItem& record : records) {
        if (record.action == TransferItem::kTargetExists) conflicts.push_back(&record);
    }
    return conflicts;
}

void makeUniqueTarget(TransferItem& record, uint64_t maximumNameLength) {
    const fs::path target(record.targetPath);
    fs::path free;
    if (record.isDirectory) {
        ZT_STD::nextNumberedName(free, target.parent_path(), target.filename().string(), size_t(-1),
                                 "");
    } else {
        ZT_STD::nextNumberedName(free, target.parent_path(), target.stem().string(),
                                 size_t(maximumNameLength), target.extension().string());
    }
    record.finalPath = free.string();
}

void forEachFileBelow(const std::string& root,
                      const std::function<void(const std::string&)>& visit) {
    boost::system::error_code ec;
    if (!fs::is_directory(root, ec)) {
        visit(root);
        return;
    }
    std::set<FolderId> inside;
    walk(root, root, inside, [&](const fs::path& file, const fs::path&) { visit(file.string()); },
         {});
}

bool moveItem(const std::string& source, const std::string& destination) {
    const auto& rename = seams().rename;
    if (!rename) return moveFile(source, destination);
    const int err = rename(source.c_str(), destination.c_str());
    if (err != EXDEV) return err == 0;
    // Across file systems, as moveFile does it.
    boost::system::error_code ec;
    return copyRecursively(source, destination) && (fs::remove_all(source, ec), !ec);
}

VolumeSeams setVolumeSeams(VolumeSeams installed) {
    return std::exchange(seams(), std::move(installed));
}

int copyFileNew(const std::string& source, const std::string& destination) {
    if (seams().copyFile) return seams().copyFile(source.c_str(), destination.c_str());
    return ZT_Platform::copyRegularFile(source.c_str(), destination.c_str());
}

std::optional<bool> pathsOnSameVolume(const ZT_Clipboard::Item& item, const std::string& folder) {
    if (seams().sameVolume) return seams().sameVolume(item, folder);
    return item.pathsOnSameVolume(folder);
}

}  // namespace PresetFileFolder_detail

// ---------------------------------------------------------------- trash

bool ModulePresetList::moveToTrash(const std::string& path) {
    ZT_AssertNotInRender();
    if (database && database->state() != ZT_Presets::kReady) return false;
    boost::system::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return false;

    if (!fs::is_directory(status)) {
        std::optional<int64_t> id;
        if (database) id = database->findPresetID(path);
        if (!moveItemToTrash(path)) return false;
        if (database) {
            if (id && currentPresetID == id) currentPresetID.reset();
            if (id) database->deletePreset(*id, false);
            toAllListsUnlessNotifying(
                [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
        } else {
            handlePresetListChanged(nullptr);
        }
        toAllLists([](DatabaseUpdatesDelegate* d, Database* db) {
            d->handlePresetFoldersChanged(db, true);
        });
        return true;
    }

    PresetFolder* folder = rootFolder ? rootFolder->findFSPathInPresets(path) : nullptr;
    PresetFolder* next = nullptr;
    if (folder && fs::path(folder->getPath()) == fs::path(selectedFolderPath)) {
        next = folder->getPreviousFolder(false);
        if (!next) next = folder->getNextFolder(false);
        if (!next) return false;
    }
    // The folder's database path, for a directory the tree does not show the
    // one its roots give.
    std::string databasePath = folder ? folder->getPath() : std::string();
    if (!folder && database) databasePath = ZT_Presets::toDatabasePath(database->roots(), path);
    if (!moveItemToTrash(path)) return false;
    if (database && !databasePath.empty()) database->deleteFolder(databasePath);
    if (next) setSelectedFolder(next, true);
    if (folder && folder->getParent()) folder->getParent()->removeChild(folder);
    if (!next && database && !selectedFolderPath.empty() &&
        !folderAtPath(selectedFolderPath, false)) {
        if (PresetFolder* local = rootFolder ? rootFolder->find("Local", true) : nullptr)
            setSelectedFolder(local, true);
    }
    toAllListsUnlessNotifying(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
    toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetFoldersChanged(db, true); });
    return true;
}

// ---------------------------------------------------------------- drop check

bool ModulePresetList::validateDrop(const ZT_Clipboard::Item& item) {
    if (item.content != ZT_Clipboard::Item::Content::kPaths) return false;
    for (const std::string& path : item.getPaths()) {
        const ZT_Parser::ScanFileResult result =
            ZT_Parser::scanPresetFile(path, subProductName, moduleShortName);
        if (result.code == ZT_Parser::kAccepted) continue;
        std::string text = "Files of unknown format.";
        switch (result.code) {
            case ZT_Parser::kOtherProduct:
                text = "Presets in drag are designed for a different product.";
                break;
            case ZT_Parser::kOtherModule:
                text = "Presets in drag are designed for a different module.";
                break;
            case ZT_Parser::kUnreadable:
                text = "Files can't be accessed.";
                break;
            default:
                break;
        }
        ZT_STD::printv("%s", fmt::format("Drop of '{}' refused: {}", path, text).c_str());
        showAlertOK("Drag & Drop Error", text);
        return false;
    }
    return true;
}
