// The folder structure of the preset roots: the directory walk that builds a
// folder tree (and, for the scan, collects the preset files), the folder
// cache table main.dirCache that the owner writes and every process reads
// back, and the rebuild of the cache from the disk.
//
// The cache is one tree in pre-order, one row per folder with its depth; the
// insertion order is the reading order, so restoring needs one query and no
// disk access. It is replaced inside one transaction: a failure rolls back
// to the previous cache instead of leaving half a tree.
#include <sqlite3.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <chrono>
#include <fmt/format.h>

#include "ZT_Files/Archive/ZT_InstallStaging.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/ZT_WorkFolder.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

bool isCollectedExtension(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".vpt" || extension == ".aupreset" || extension == ".fxp" ||
           extension == ".vstpreset" || extension == ".nksf" || extension == ".nksfx" ||
           extension == ".tfx";
}

void insertTree(ZT_Sqlite::Statement& insert, const FolderNode& node, int64_t level) {
    insert.bindInt64(1, level);
    insert.bindText(2, node.fsPath);
    insert.bindText(3, node.dbPath);
    insert.execute();
    insert.reset();
    for (const FolderNode& child : node.children) insertTree(insert, child, level + 1);
}

}  // namespace

void Database::Impl::scanDirectory(FolderNode& parent, const std::string& directory,
                                   const std::string& dbPath, const std::string& rootPath,
                                   const std::string& rootName, bool collect,
                                   const FolderNode& treeRoot) {
    boost::system::error_code ec;
    const fs::path dir(directory);
    const std::string canonical = fs::canonical(dir, ec).string();
    // A linked folder already in the tree (an ancestor, or one walked
    // before) is walked once; this also ends link cycles.
    if (fs::is_symlink(dir, ec) && treeRoot.contains(canonical)) return;
    const fs::file_status status = fs::status(dir, ec);
    if (ec || !fs::is_directory(status) || (status.permissions() & fs::owner_read) == 0) return;

    parent.children.push_back(FolderNode{directory, dbPath, canonical, {}});
    FolderNode& node = parent.children.back();
    try {
        for (fs::directory_iterator it(dir), end; it != end; ++it) {
            const fs::path& entry = it->path();
            struct stat st {};
            if (::stat(entry.c_str(), &st) != 0) continue;  // vanished, or a dangling link
            if (S_ISDIR(st.st_mode)) {
                // An install's staging folder holds no presets of the
                // library (ZT_InstallStaging.h), not even while it is left
                // over from a killed install until the next one clears it;
                // nor does the work folder of an unpack, a drop or a pack
                // (ZT_WorkFolder.h), at work or left over.
                const std::string name = entry.filename().string();
                if (name.rfind(ZT_FileArchive::kStagingPrefix, 0) == 0 ||
                    ZT_WorkFolder::isWorkFolderName(name))
                    continue;
                scanDirectory(node, entry.string(), dbPath + "/" + entry.filename().string(),
                              rootPath, rootName, collect, treeRoot);
            } else if (collect && S_ISREG(st.st_mode) && isCollectedExtension(entry) &&
                       isVisiblePresetFileName(entry.string())) {
                const std::string path = entry.string();
                if (st.st_size == 0) {
                    ZT_STD::printv("scanPresetFile: skipping preset file %s with byte size 0.",
                                   path.c_str());
                } else if (entry.filename() != "default.vpt") {
                    const int32_t format = presetFormatFromExtension(path);
                    if (format == kFormatNone) {
                        ZT_STD::printv("skipping scanning file %s", path.c_str());
                    } else {
                        PresetFileInfo info;
                        info.format = format;
                        info.path = path;
                        info.folder = dbPath;
                        info.last = int64_t(st.st_mtime);
                        scanRecords.push_back(std::move(info));
                    }
                }
            }
            if (abortRequested) break;
        }
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: during directory scan '{}' - {}", directory, e.what()));
    }
}

void Database::Impl::updateDirectoryCache(const FolderNode& root, const ZT_Sqlite::Database& on,
                                          bool verbose) {
    const auto start = std::chrono::steady_clock::now();
    // A failure throws out of here and the transaction rolls back.
    ZT_Sqlite::Transaction transaction(on, ZT_Sqlite::Transaction::Begin::Immediate);
    if (on.tableExists("dirCache", "table")) {
        on.exec("DELETE FROM dirCache;");
    } else {
        on.exec(
            "CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath "
            "TEXT NOT NULL);");
    }
    {
        ZT_Sqlite::Statement insert(
            on, "INSERT INTO main.dirCache (level, fsPath, dbPath) VALUES(?, ?, ?);");
        insertTree(insert, root, 0);
    }
    if (verbose) logTiming("update directory cache", secondsSince(start));
    transaction.commit();
}

void Database::Impl::restoreDirectoryCache(FolderNode& root, const ZT_Sqlite::Database& on,
                                           bool verbose) {
    const auto start = std::chrono::steady_clock::now();
    root.clearChildren();
    try {
        ZT_Sqlite::Statement rows(on, "SELECT level, fsPath, dbPath FROM main.dirCache");
        std::vector<FolderNode*> parents;
        int64_t depth = 0;
        FolderNode* parent = &root;
        FolderNode* last = &root;
        while (rows.nextRow()) {
            const int64_t level = rows.getInt64(0, 0);
            if (level == 0) continue;  // the root itself
            if (level > depth) {
                parents.push_back(parent);
                ++depth;
                parent = last;
            } else if (level < depth) {
                while (depth > level && !parents.empty()) {
                    parent = parents.back();
                    parents.pop_back();
                    --depth;
                }
            }
            parent->children.push_back(FolderNode{rows.getString(1), rows.getString(2), "", {}});
            last = &parent->children.back();
        }
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    if (verbose) logTiming("restore directory cache", secondsSince(start));
}

void Database::Impl::loadFolderCache(bool verbose) {
    std::lock_guard<std::mutex> guard(mutex);
    try {
        if (!connection.tableExists("dirCache", "table")) return;
        std::optional<std::string> top;
        {
            ZT_Sqlite::Statement query(connection,
                                       "SELECT fsPath FROM main.dirCache WHERE level=0");
            if (query.nextRow()) top = query.getString(0);
        }
        if (!top || *top == "/") {
            cachedFolderTreeValid = false;
            restoreDirectoryCache(cachedFolderTree, connection, verbose);
            cachedFolderTreeValid = true;
        } else {
            // A cache written in another layout.
            connection.exec("DELETE FROM dirCache");
        }
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

void Database::Impl::updateFolderCache() {
    if (inEventBatch) return;
    // A running scan holds the mutex for its whole length and writes the
    // cache itself at the end of its walk: waiting for it would stall the
    // main thread for seconds and gain nothing.
    if (scanRunning) return;
    std::lock_guard<std::mutex> guard(mutex);
    scannedFolderTreeValid = false;
    scannedFolderTree.clearChildren();
    for (const PresetRoot& root : roots) {
        try {
            scanRoot(root, false);
        } catch (const std::exception& e) {
            logText(fmt::format("ERROR: during recreating folder cache '{}' - {}",
                                root.fileSystemPath, e.what()));
            logText("       some folders and presets might be missing in the preset browser.");
        }
    }
    updateDirectoryCache(scannedFolderTree, connection, false);
    scannedFolderTreeValid = true;
    cachedFolderTreeValid = false;
    restoreDirectoryCache(cachedFolderTree, connection, false);
    cachedFolderTreeValid = true;
    restartObserver("       browser database will require manual updates.");
    incrementChangeCounterOn(connection);
}

void Database::Impl::scanRoot(const PresetRoot& root, bool collect) {
    const fs::path folder = fs::absolute(root.fileSystemPath);
    if (!fs::is_directory(folder)) return;
    scanDirectory(scannedFolderTree, folder.string(), root.name, folder.string(), root.name,
                  collect, scannedFolderTree);
}

void Database::Impl::restartObserver(const char* consequence) {
    if (!observer) return;
    try {
        observer->restart();
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: during update of filesystem obsercer: {}", e.what()));
        if (consequence) logText(consequence);
    }
}

void Database::Impl::reloadFolderTrees() {
    if (inEventBatch || scanRunning) return;
    std::lock_guard<std::mutex> guard(mutex);
    cachedFolderTreeValid = false;
    restoreDirectoryCache(cachedFolderTree, connection, false);
    cachedFolderTreeValid = true;
    scannedFolderTreeValid = false;
    restoreDirectoryCache(scannedFolderTree, connection, false);
    scannedFolderTreeValid = true;
    restartObserver(nullptr);
}

void Database::updateFolderCache() {
    ZT_AssertNotInRender();
    m_impl->updateFolderCache();
}

}  // namespace ZT_Presets
