#include "ZT_Files/Archive/ZT_InstallStaging.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

namespace {

constexpr const char* kJournal = "journal.json";
constexpr const char* kMark = "committed";

bool occupied(const fs::path& path) {
    boost::system::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

const char* oldFileWord(OldFile old) {
    switch (old) {
        case OldFile::Delete:
            return "delete";
        case OldFile::Backup:
            return "backup";
        default:
            return "keep";
    }
}

nlohmann::json journalOf(const std::vector<StagedItem>& items, const fs::path& mark,
                         const std::vector<fs::path>& folders) {
    nlohmann::json list = nlohmann::json::array();
    for (const StagedItem& item : items) {
        nlohmann::json row = {{"path", item.relativePath.string()}};
        if (item.isFolder) {
            row["kind"] = "folder";
        } else {
            row["kind"] = "file";
            row["staged"] = item.stagedName;
            row["old"] = oldFileWord(item.old);
            if (item.old == OldFile::Backup) row["backup"] = item.backupPath.string();
        }
        list.push_back(std::move(row));
    }
    nlohmann::json names = nlohmann::json::array();
    for (const fs::path& f : folders) names.push_back(f.string());
    return {{"commit", mark.string()}, {"folders", names}, {"items", list}};
}

struct Journal {
    fs::path mark;
    std::vector<fs::path> folders;
    std::vector<StagedItem> items;
};

bool isStagingFolderName(const fs::path& path) {
    return path.filename().string().rfind(kStagingPrefix, 0) == 0;
}

// True when `path` lies below `root` by its words ("a/../.." never does).
bool liesBelow(const fs::path& path, const fs::path& root) {
    if (!path.is_absolute()) return false;
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && isConfinedEntryPath(relative);
}

// The journal of a staging folder; none when it is missing or damaged (the
// staging was never committed: journals are complete before the mark).
// Entries that could lead outside their folders are dropped.
std::optional<Journal> readJournal(const fs::path& folder,
                                   const std::optional<fs::path>& backupRoot) {
    const fs::path file = folder / kJournal;
    if (!occupied(file)) return std::nullopt;
    try {
        std::string text;
        if (!ZT_STD::readWholeFile(file, text)) return std::nullopt;
        const nlohmann::json json = nlohmann::json::parse(text);
        Journal journal;
        journal.mark = json.at("commit").get<std::string>();
        for (const auto& f : json.at("folders")) journal.folders.emplace_back(f.get<std::string>());
        for (const auto& row : json.at("items")) {
            StagedItem item;
            item.relativePath = row.at("path").get<std::string>();
            item.isFolder = row.at("kind") == "folder";
            if (!isConfinedEntryPath(item.relativePath)) continue;
            if (!item.isFolder) {
                item.stagedName = row.at("staged").get<std::string>();
                if (!isConfinedEntryPath(item.stagedName) ||
                    fs::path(item.stagedName).filename() != item.stagedName)
                    continue;
                const std::string old = row.at("old").get<std::string>();
                if (old == "delete") item.old = OldFile::Delete;
                if (old == "backup") {
                    item.old = OldFile::Backup;
                    item.backupPath = row.at("backup").get<std::string>();
                    // Anywhere else the old file stays (the item fails).
                    if (!backupRoot || !liesBelow(item.backupPath, *backupRoot))
                        item.backupPath.clear();
                }
            }
            journal.items.push_back(std::move(item));
        }
        return journal;
    } catch (const std::exception& e) {
        logf("ERROR: the install journal '{}' cannot be read - {}", file.string(), e.what());
        return std::nullopt;
    }
}

void removeFolder(const fs::path& folder) {
    boost::system::error_code ec;
    fs::remove_all(folder, ec);
    if (ec)
        logf("ERROR: could not remove the staging folder '{}' - {}", folder.string(), ec.message());
}

// Rolls a committed staging folder forward and removes it.
void rollForwardFolder(const fs::path& folder, const Journal& journal) {
    const fs::path root = folder.parent_path();
    for (const StagedItem& item : journal.items) {
        const StagedItemOutcome outcome = rollForwardItem(folder, root, item);
        if (!outcome.error.empty())
            logf("ERROR: could not complete the install of '{}' - {}",
                 (root / item.relativePath).string(), outcome.error);
    }
    removeFolder(folder);
}

}  // namespace

StagedItemOutcome rollForwardItem(const fs::path& folder, const fs::path& root,
                                  const StagedItem& item) {
    StagedItemOutcome outcome;
    const fs::path destination = root / item.relativePath;
    const fs::path parent = destination.parent_path();
    boost::system::error_code ec;
    if (item.isFolder) {
        if (occupied(destination)) return outcome;
        if (occupied(parent)) fixPermissions(parent);
        fs::create_directories(destination, ec);
        if (ec) outcome.error = ec.message();
        outcome.moved = !ec;
        return outcome;
    }
    const fs::path staged = folder / item.stagedName;
    if (!occupied(staged)) {
        outcome.moved = true;  // done before
        return outcome;
    }
    if (occupied(destination)) {
        if (item.old == OldFile::Backup && item.backupPath.empty()) {
            outcome.error = std::strerror(EEXIST);
            return outcome;
        }
        if (item.old == OldFile::Backup) {
            fs::create_directories(item.backupPath.parent_path(), ec);
            // The backups may lie on another file system than the library
            // (the machine's folders against the user's home): moveFile
            // copies across and never replaces.
            if (ec || !moveFile(destination, item.backupPath)) {
                outcome.error = fmt::format("could not move {} to {}", destination.string(),
                                            item.backupPath.string());
                return outcome;
            }
        } else if (item.old == OldFile::Delete) {
            fs::path doomed = destination;
            doomed += "_delete";
            // Never in place of a file the user keeps under that name.
            if (const int error =
                    ZT_Platform::renameNoReplace(destination.c_str(), doomed.c_str())) {
                outcome.error = fmt::format("could not rename {} to {} - {}", destination.string(),
                                            doomed.string(), std::strerror(error));
                return outcome;
            }
            fs::remove(doomed, ec);
        } else {
            // Nothing was there when the install was planned: never replaced.
            outcome.error = std::strerror(EEXIST);
            return outcome;
        }
        outcome.oldRemoved = true;
    }
    if (!occupied(parent)) {
        fs::create_directories(parent, ec);
        if (ec) {
            outcome.parentFailed = true;
            outcome.error = ec.message();
            return outcome;
        }
    }
    fixPermissions(parent);
    if (const int error = ZT_Platform::renameNoReplace(staged.c_str(), destination.c_str())) {
        outcome.error = std::strerror(error);
        return outcome;
    }
    outcome.moved = true;
    return outcome;
}

InstallStaging::InstallStaging(std::optional<fs::path> backupRoot)
    : m_backupRoot(std::move(backupRoot)) {}

InstallStaging::~InstallStaging() {
    if (!m_done) abandon();
}

InstallStaging::Folder* InstallStaging::folderFor(const fs::path& root) {
    for (Folder& f : m_folders)
        if (f.root == root) return &f;
    return nullptr;
}

std::optional<fs::path> InstallStaging::newStagedFile(const fs::path& root, std::string& error) {
    Folder* folder = folderFor(root);
    if (!folder || folder->path.empty()) {
        // The destination folders this package makes go again if it fails.
        std::vector<fs::path> missing;
        for (fs::path p = root; !p.empty() && !occupied(p); p = p.parent_path())
            missing.insert(missing.begin(), p);
        boost::system::error_code ec;
        fs::create_directories(root, ec);
        for (const fs::path& p : missing)
            if (occupied(p)) m_madeFolders.push_back(p);
        if (ec) {
            error = fmt::format("Could not make the folder '{}': {}", root.string(), ec.message());
            return std::nullopt;
        }
        std::string pattern = (root / (std::string(kStagingPrefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            error = fmt::format("Could not make a folder in '{}': {}", root.string(),
                                std::strerror(errno));
            return std::nullopt;
        }
        if (folder) {
            folder->path = pattern;
        } else {
            m_folders.push_back(Folder{root, pattern, {}, 0});
            folder = &m_folders.back();
        }
    }
    return folder->path / fmt::format("f{}", folder->nextFile++);
}

void InstallStaging::add(const fs::path& root, StagedItem item) {
    Folder* folder = folderFor(root);
    if (!folder) {
        // A folder item of a destination that gets no file: it goes into a
        // staging folder's journal like any other item. When no staging
        // folder can be made there, the empty folder is still made at the
        // commit, without a journal (a crash then leaves at most an empty
        // folder).
        std::string ignored;
        if (!newStagedFile(root, ignored)) {
            m_folders.push_back(Folder{root, {}, {}, 0});
        }
        folder = folderFor(root);
    }
    folder->items.push_back(std::move(item));
}

bool InstallStaging::commit(const ItemObserver& onItem, std::string& error,
                            const std::optional<fs::path>& backupFolder) {
    for (Folder& f : m_folders)
        for (StagedItem& item : f.items) {
            if (item.old != OldFile::Backup) continue;
            // Without a place for the old file it stays, and the item fails.
            if (backupFolder && m_backupRoot &&
                liesBelow(*backupFolder / item.entryPath, *m_backupRoot))
                item.backupPath = *backupFolder / item.entryPath;
        }
    // A staging folder that could not be made holds only folder items,
    // which are made at once below; it takes no part in the journals.
    std::vector<Folder*> journaled;
    for (Folder& f : m_folders)
        if (!f.path.empty()) journaled.push_back(&f);
    if (!journaled.empty()) {
        const fs::path mark = journaled.front()->path / kMark;
        std::vector<fs::path> paths;
        for (const Folder* f : journaled) paths.push_back(f->path);
        // Each file is complete on the disk before it takes its name (a
        // temporary file renamed): journals first, the mark last.
        for (const Folder* f : journaled) {
            std::string reason;
            if (!ZT_STD::replaceFile(f->path / kJournal, journalOf(f->items, mark, paths).dump(1),
                                     &reason)) {
                error = fmt::format("Could not write the install journal in '{}': {}",
                                    f->path.string(), reason);
                abandon();
                return false;
            }
        }
        if (std::string reason; !ZT_STD::replaceFile(mark, "", &reason)) {
            error = fmt::format("Could not mark the install in '{}' as complete: {}",
                                journaled.front()->path.string(), reason);
            abandon();
            return false;
        }
    }
    // Committed: from here on everything goes forward.
    m_done = true;
    for (Folder& f : m_folders) {
        for (const StagedItem& item : f.items) {
            const fs::path destination = f.root / item.relativePath;
            if (onItem) onItem(destination, item, nullptr);
            const StagedItemOutcome outcome = rollForwardItem(f.path, f.root, item);
            if (onItem) onItem(destination, item, &outcome);
        }
    }
    // The folder with the mark goes last: until then a crash still rolls
    // the others forward.
    for (size_t i = m_folders.size(); i-- > 0;)
        if (!m_folders[i].path.empty()) removeFolder(m_folders[i].path);
    return true;
}

void InstallStaging::abandon() {
    m_done = true;
    // The folder that would hold the mark first: once it is gone, no other
    // folder of this staging can be taken for committed.
    for (const Folder& f : m_folders)
        if (!f.path.empty()) removeFolder(f.path);
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it) {
        boost::system::error_code ec;
        fs::remove(*it, ec);  // only when empty
    }
    m_folders.clear();
    m_madeFolders.clear();
}

void recoverStagedInstalls(const fs::path& root, const std::optional<fs::path>& backupRoot) {
    std::vector<fs::path> found;
    boost::system::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (!ec && fs::is_directory(st) && isStagingFolderName(it->path()))
            found.push_back(it->path());
    }
    for (const fs::path& folder : found) {
        if (!occupied(folder)) continue;  // rolled forward with another one
        const std::optional<Journal> journal = readJournal(folder, backupRoot);
        if (!journal || !occupied(journal->mark)) {
            logf("removing the incomplete install staged in '{}'", folder.string());
            removeFolder(folder);
            continue;
        }
        logf("completing the install staged in '{}'", folder.string());
        // The folder holding the mark goes last, after every other folder
        // of its package (wherever those lie).
        const fs::path holder = journal->mark.parent_path();
        for (const fs::path& other : journal->folders) {
            if (other == holder || other == folder || !isStagingFolderName(other) ||
                !occupied(other))
                continue;
            if (const std::optional<Journal> j = readJournal(other, backupRoot);
                j && j->mark == journal->mark)
                rollForwardFolder(other, *j);
        }
        if (folder != holder) rollForwardFolder(folder, *journal);
        if (occupied(holder) && isStagingFolderName(holder)) {
            if (const std::optional<Journal> j = readJournal(holder, backupRoot))
                rollForwardFolder(holder, *j);
        }
    }
}

}  // namespace ZT_FileArchive
