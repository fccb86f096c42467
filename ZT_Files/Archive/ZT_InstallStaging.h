// Staged installs: a package's files are written into hidden staging
// folders first and moved into the library only when every one of them was
// written, so that a failed, stopped or killed install leaves the library
// holding the old soundset or the new one, never a mix of the two.
//
// Layout. Each destination folder (a row of the folder map) that receives
// files gets its own staging folder ".vorn-install-XXXXXX" directly inside
// it: the same file system, so moving a file in is a rename. Staged files
// have plain numbered names ("f0", "f1", ...) and no preset extension, so a
// scan that meets a staging folder indexes nothing from it.
//
// Commit. When all files are staged, every staging folder gets its journal
// ("journal.json": the items, each with its place below the destination
// folder and what becomes of the file it replaces, and the path of the
// package's commit mark), then the first staging folder gets the commit
// mark ("committed", created with O_EXCL). The mark is the commit point:
// from then on the items are rolled forward (old file to the backup or
// deleted, staged file renamed in), each staging folder is removed when its
// items are done, and the folder holding the mark goes last.
//
// Recovery. Before a package is planned, recoverStagedInstalls looks into
// each destination folder: a staging folder whose package has its commit
// mark is rolled forward (it and the other staging folders its journal
// names); any other is removed. Rolling forward is idempotent (an item
// whose staged file is gone is done), so a second crash during recovery is
// recovered the same way. A process killed at any moment therefore leaves,
// once recovered, the old files (before the mark) or the new ones (after).
//
// Process death is covered; a power failure is not (staged files are not
// synced to the disk before the mark, which would cost an fsync per file).
//
// Thread contract: one job thread per staging; recovery on the job thread
// before the plan.
#pragma once

#include <boost/filesystem/path.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZT_FileArchive {

// What becomes of the file a staged file replaces.
enum class OldFile { None, Delete, Backup };

struct StagedItem {
    boost::filesystem::path relativePath;  // below the destination folder
    bool isFolder = false;                 // an empty folder to make
    std::string stagedName;                // the staged file's name (files)
    OldFile old = OldFile::None;
    boost::filesystem::path backupPath;  // for OldFile::Backup (set by commit)
    std::string entryPath;               // the package's path (backups, messages)
};

// What rolling one item forward did.
struct StagedItemOutcome {
    bool oldRemoved = false;    // the old file went to its backup or was deleted
    bool moved = false;         // the staged file (or folder) is in place
    bool parentFailed = false;  // the destination's parent could not be made
    std::string error;          // empty when nothing failed
};

class InstallStaging {
public:
    // Backup paths must lie below `backupRoot` (none: no backups).
    explicit InstallStaging(std::optional<boost::filesystem::path> backupRoot);
    // Abandons the staging unless it was committed.
    ~InstallStaging();
    InstallStaging(const InstallStaging&) = delete;
    InstallStaging& operator=(const InstallStaging&) = delete;

    // A new staged file's path for the destination folder `root` (the
    // staging folder is made on first use, `root` with its parents when
    // missing). None with the reason in `error`.
    std::optional<boost::filesystem::path> newStagedFile(const boost::filesystem::path& root,
                                                         std::string& error);
    // Records an item; a file item's `stagedName` is the file name of a
    // path newStagedFile gave for the same root.
    void add(const boost::filesystem::path& root, StagedItem item);

    // Writes the journals and the commit mark, then rolls every item forward
    // in the order added, calling `onItem` before (with no outcome) and
    // after each, and removes the staging folders. An old file to back up
    // goes to `backupFolder` joined with the item's entry path; without a
    // backup folder it is kept, and its item fails (the file exists). False
    // (nothing moved, everything abandoned) when the journals or the mark
    // cannot be written; the reason in `error`.
    using ItemObserver =
        std::function<void(const boost::filesystem::path& destination, const StagedItem& item,
                           const StagedItemOutcome* outcome)>;
    bool commit(const ItemObserver& onItem, std::string& error,
                const std::optional<boost::filesystem::path>& backupFolder = std::nullopt);

    // Removes the staging folders (the one that would hold the mark first)
    // and the destination folders this staging made, when still empty.
    void abandon();

private:
    struct Folder {
        boost::filesystem::path root;
        boost::filesystem::path path;
        std::vector<StagedItem> items;
        int nextFile = 0;
    };
    Folder* folderFor(const boost::filesystem::path& root);

    std::optional<boost::filesystem::path> m_backupRoot;
    std::vector<Folder> m_folders;
    std::vector<boost::filesystem::path> m_madeFolders;  // made here, outermost first
    bool m_done = false;
};

// The prefix of the staging folders' names.
inline constexpr const char* kStagingPrefix = ".vorn-install-";

// Rolls forward or removes every staging folder directly inside `root`.
// Backups of rolled-forward items go below `backupRoot` only.
void recoverStagedInstalls(const boost::filesystem::path& root,
                           const std::optional<boost::filesystem::path>& backupRoot);

// Rolls one item forward from the staging folder `folder` into `root`
// (used by commit and recovery).
StagedItemOutcome rollForwardItem(const boost::filesystem::path& folder,
                                  const boost::filesystem::path& root, const StagedItem& item);

}  // namespace ZT_FileArchive
