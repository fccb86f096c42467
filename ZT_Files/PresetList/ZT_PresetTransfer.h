// What the folder tree's drops need of the list model: planning a transfer
// of dropped files and folders into a folder (targets, conflicts, free
// numbered names, the files below a dropped folder), registering files that
// were copied, moved or unpacked into a folder, and counting the dropped
// paths a tree can take.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class ModulePresetList;

namespace ZT_Presets {
class Database;
}
namespace ZT_Clipboard {
class Item;
}

namespace PresetFileFolder_detail {

// What a transfer record knows of its source in the database: a file's
// preset id (none when the database has no row for it, or takes no part);
// whether a folder is a node of the database's folder cache.
struct FileDetails {
    std::optional<int64_t> presetID;
};
struct DirectoryDetails {
    bool knownToDatabase = false;
};

// One dropped file or folder (or a file found below a dropped folder).
struct TransferItem {
    enum Action : int32_t { kTargetFree = 0, kTargetExists = 1, kTargetIsSource = 2 };

    std::string sourcePath;  // no trailing '/'
    std::string targetPath;  // target folder / source's name, no trailing '/'
    std::string finalPath;   // targetPath, or the free variant makeUniqueTarget chose
    int32_t action = kTargetFree;
    bool enabled = true;
    bool isDirectory = false;
    bool skip = false;          // left out of the transfer
    int32_t fromDirectory = 0;  // 1 for files found below a dropped folder
    std::variant<FileDetails, DirectoryDetails> details;
    // The drop's answer asks for a free numbered name in place of finalPath.
    bool keepBoth = false;

    std::optional<int64_t> presetID() const;
    bool knownToDatabase() const;
};

struct TransferSet {
    std::vector<TransferItem> items;
    ModulePresetList* list = nullptr;  // the target folder's list
};

TransferItem makeDirectoryItem(const std::string& source, const std::string& target, int32_t action,
                               bool knownToDatabase);
TransferItem makeFileItem(const std::string& source, const std::string& target, int32_t action,
                          std::optional<int64_t> presetID, int32_t fromDirectory);

// Appends one record per dropped path (a folder named "." stands for its
// parent). The database takes part only when the set's list has one that is
// ready: then files get their preset ids and folders whether the folder
// cache knows them.
void collectTransfer(TransferSet& set, const std::vector<std::string>& paths,
                     const std::string& targetFolder);

// Appends `target` to `directories` and a record (action 0, fromDirectory 1)
// for every regular file below `source`, its target below `target`, and the
// target of every folder below it; links count as what they point to. A
// link back to a folder the walk is inside of is passed over (logged), so a
// link loop ends. File-system errors are thrown
// (boost::filesystem::filesystem_error).
void collectDirectory(std::vector<TransferItem>& records, std::vector<std::string>& directories,
                      const std::string& source, const std::string& target,
                      ZT_Presets::Database* database);

// The records whose target exists (action 1), in order.
std::vector<TransferItem*> collectConflicts(std::vector<TransferItem>& records);

// Gives the record a free finalPath beside its target: "Pad 2", "Pad 3".. for
// folders (no length limit), "Lead 2.vpt".. for files, shorter than
// `maximumNameLength`.
void makeUniqueTarget(TransferItem& record, uint64_t maximumNameLength);

// Calls `visit` for every regular file below `root` (or `root` itself when it
// is no folder), links followed, with the same guard against link loops as
// collectDirectory. File-system errors are thrown.
void forEachFileBelow(const std::string& root,
                      const std::function<void(const std::string&)>& visit);

// Moves a file or folder without replacing anything; across file systems it
// is copied and the source removed. False on any failure (both may then
// exist after a copy whose source could not be removed).
bool moveItem(const std::string& source, const std::string& destination);

// The file-system calls a transfer makes, which tests replace to reach the
// case of two volumes on a machine that has one and copies that fail: the
// rename (0 or an errno: EXDEV sends moveItem to its copy), the copy of one
// file into a new one (0 or an errno) and whether a dragged item lies on
// the volume of a folder (none: unknown).
struct VolumeSeams {
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* from, const char* to)> copyFile;
    std::function<std::optional<bool>(const ZT_Clipboard::Item& item, const std::string& folder)>
        sameVolume;
};
// Installs seams (empty members: the real calls) and answers the previous.
VolumeSeams setVolumeSeams(VolumeSeams seams);
std::optional<bool> pathsOnSameVolume(const ZT_Clipboard::Item& item, const std::string& folder);
// Copies one regular file into a new file (never over an existing one);
// 0 or the errno.
int copyFileNew(const std::string& source, const std::string& destination);

// After files were written at `destinations` (one optional source path per
// destination, the dragged file's own when the drag carried it): a file the
// database knows is read again under its id (its marks kept); a new visible
// preset file is inserted and takes its source's mark. Then every list of
// the database (this one alone while it notifies) hears that its presets
// changed.
void updateDatabaseAfterTransfer(ModulePresetList& list,
                                 const std::vector<std::string>& destinations,
                                 const std::vector<std::optional<std::string>>& sources);

// Inserts a regular, visible preset file; nobody is told.
void registerPresetFile(const std::string& path, ZT_Presets::Database* database);

}  // namespace PresetFileFolder_detail

// The dropped paths the list's tree can take: a directory that is a folder
// of the tree, any other path that `accepts` and whose directory is a folder
// of the tree. An empty `accepts` throws std::bad_function_call.
int32_t countDroppablePaths(ModulePresetList& list, const std::vector<std::string>& paths,
                            const std::function<bool(const std::string&)>& accepts);
