// Keeping the catalogue in step with the disk and with other processes:
// the file-system observer's events (applied by the owner only, and only
// while the database is ready; events during a scan are owed a full rescan),
// the timer tick that follows the scan state and delivers state changes,
// and the poll of the change counter that other processes raise.
//
// Nothing here blocks the main thread on a running scan: a folder-cache
// rebuild that a batch asks for while this object's scan runs is left to
// that scan, which writes the cache itself.
#include <sqlite3.h>
#include <sys/stat.h>

#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/ZT_WorkFolder.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

using ZT_FilesystemObserver::ItemKind;

// The stamps of the database file and of its write-ahead log (device,
// inode, size, modification time in seconds and nanoseconds); zeros for a
// file that is missing.
std::array<int64_t, 10> databaseFileStamps(const std::string& path) {
    std::array<int64_t, 10> stamps{};
    const std::string files[2] = {path, path + "-wal"};
    for (size_t k = 0; k < 2; ++k) {
        struct stat st = {};
        if (::stat(files[k].c_str(), &st) != 0) continue;
        int64_t* s = &stamps[5 * k];
        s[0] = static_cast<int64_t>(st.st_dev);
        s[1] = static_cast<int64_t>(st.st_ino);
        s[2] = static_cast<int64_t>(st.st_size);
        s[3] = static_cast<int64_t>(st.st_mtim.tv_sec);
        s[4] = static_cast<int64_t>(st.st_mtim.tv_nsec);
    }
    return stamps;
}

// The database folder of a file-system folder (one trailing "/" removed).
std::string databaseFolderOf(const std::vector<PresetRoot>& roots, std::string folder) {
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return toDatabasePath(roots, folder);
}

// The product whose files this database indexes: its file name without the
// extension and without "_Presets" ("Pulsemire_Presets.presetsdb").
std::string productOf(const std::string& databaseFile) {
    const std::string stem = fs::path(databaseFile).stem().string();
    return stem.size() < 8 ? stem : stem.substr(0, stem.size() - 8);
}

}  // namespace

bool Database::Impl::acceptsEvent(const std::string& blockedLine) {
    if (!owns()) return false;
    if (state != kReady) {
        logText(blockedLine);
        eventsBlocked = true;
        return false;
    }
    return true;
}

void Database::Impl::fileCreated(const std::string& path, ItemKind kind) {
    if (!acceptsEvent(fmt::format("-creation of '{}' blocked.", path))) return;
    if (kind == ItemKind::Directory) {
        foldersChangedInBatch = newDirectoriesInBatch = true;
        return;
    }
    // A job's work in progress, not a preset of the library (yet).
    if (ZT_WorkFolder::isInsideWorkFolder(path)) return;
    const int32_t fileKind =
        ZT_Parser::determinteTypeFromFile(path, productOf(connection.fileName())).kind;
    if (fileKind != ZT_Clipboard::kPatch && fileKind != ZT_Clipboard::kHostPreset) return;
    if (findPresetIDOn(connection, path)) return;
    const fs::path file(path);
    database->insertPreset(file.parent_path().string(), file.stem().string(),
                           file.extension().string());
    countsChangedInBatch = listChangedInBatch = true;
}

void Database::Impl::fileRemoved(const std::string& path, ItemKind kind) {
    if (!acceptsEvent(fmt::format("-removal of '{}' blocked.", path))) return;
    if (kind == ItemKind::Directory) {
        const std::string folder = databaseFolderOf(roots, path);
        if (!folder.empty()) database->deleteFolder(folder);
        listChangedInBatch = foldersChangedInBatch = true;
        return;
    }
    if (const std::optional<int64_t> id = findPresetIDOn(connection, path)) {
        database->deletePreset(*id, false);
    }
    countsChangedInBatch = listChangedInBatch = true;
}

void Database::Impl::fileModified(const std::string& path, ItemKind kind) {
    if (!acceptsEvent(fmt::format("-modification of '{}' blocked.", path))) return;
    if (kind == ItemKind::Directory) return;
    const std::optional<int64_t> id = findPresetIDOn(connection, path);
    if (!id) return;
    // One transaction for the delete and the new read: a crash in between
    // never leaves the preset without its row (and its marks orphaned).
    reindexPresetFile(path, *id);
    if (notifying) {
        pendingCounts = pendingList = true;
    } else {
        broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetCountsChanged(database); });
        broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetListChanged(database); });
    }
    countsChangedInBatch = true;
}

void Database::Impl::fileRenamed(const std::string& oldPath, const std::string& newPath,
                                 ItemKind kind) {
    if (!acceptsEvent(fmt::format("-renaming of '{}' to '{}' blocked.", oldPath, newPath))) return;
    // A rename the observer could not pair has no new name; the batch is
    // inconclusive and the folder cache is rebuilt at its end.
    if (newPath.empty()) return;
    relocate(oldPath, newPath, kind, true);
}

void Database::Impl::relocate(const std::string& oldPath, const std::string& newPath, ItemKind kind,
                              bool renamed) {
    if (kind == ItemKind::Directory) {
        const std::string from = databaseFolderOf(roots, oldPath);
        const std::string to = databaseFolderOf(roots, newPath);
        if (from.empty()) return;
        if (to.empty()) {
            database->deleteFolder(from);  // out of every root
        } else {
            database->renameFolder(from, to, true);
        }
        foldersChangedInBatch = true;
        return;
    }
    const std::optional<int64_t> id = findPresetIDOn(connection, oldPath);
    if (!id) return;
    const std::string folder = databaseFolderOf(roots, fs::path(newPath).parent_path().string());
    if (folder.empty()) {
        database->deletePreset(*id, false);  // out of every root
    } else if (renamed) {
        database->renamePreset(*id, fs::path(newPath).stem().string());
    } else {
        database->setPresetPath(*id, folder);
    }
    countsChangedInBatch = listChangedInBatch = true;
}

void Database::Impl::fileMoved(const std::string& oldPath, const std::string& newPath,
                               ItemKind kind) {
    if (!acceptsEvent(fmt::format("-moving of '{}' to '{}' blocked.", oldPath, newPath))) return;
    if (newPath.empty()) return;
    relocate(oldPath, newPath, kind, false);
}

void Database::Impl::beginEvents() {
    if (!owns() || eventsBlocked) return;
    countsChangedInBatch = listChangedInBatch = foldersChangedInBatch = newDirectoriesInBatch =
        false;
    inEventBatch = true;
}

void Database::Impl::rescanLogged(bool addOnly) {
    try {
        rescan(false, false, addOnly);
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not start a preset scan - {}", e.what()));
    }
}

void Database::Impl::endEvents(bool inconclusive) {
    inEventBatch = false;
    if (!owns()) return;
    if (eventsBlocked) {
        if (state != kReady) {
            ZT_STD::printv("NOTE: file system changes blocked by database scan.");
            return;
        }
        rescanLogged(false);
        eventsBlocked = false;
    }
    try {
        if (inconclusive) {
            ZT_STD::printv("NOTE: Encountered inconclusive filesystem event, rescan is required.");
            updateFolderCache();
            return;
        }
        if (foldersChangedInBatch) {
            updateFolderCache();
            broadcast(
                [&](DatabaseUpdatesDelegate* d) { d->handlePresetFoldersChanged(database, true); });
        }
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not rebuild the folder cache - {}", e.what()));
    }
    if (notifying) {
        pendingCounts = pendingCounts || countsChangedInBatch;
        pendingList = pendingList || listChangedInBatch;
    } else {
        if (countsChangedInBatch) {
            broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetCountsChanged(database); });
        }
        if (listChangedInBatch) {
            broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetListChanged(database); });
        }
    }
    if (newDirectoriesInBatch) rescanLogged(true);
}

void Database::Impl::deliverPendingNotifications() {
    if (notifying) return;
    if (std::exchange(pendingCounts, false)) {
        broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetCountsChanged(database); });
    }
    if (std::exchange(pendingList, false)) {
        broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetListChanged(database); });
    }
}

std::optional<int32_t> Database::Impl::followScanState(std::chrono::steady_clock::time_point now) {
    // Without a version read, a look at every tick until one is; the next
    // look a period after it.
    const bool due = scanStateLooks.due(now);
    if (lookedAtVersion && !due) return std::nullopt;
    if (!lookedAtVersion) scanStateLooks.restart(now);
    // Nobody committed since the version was read while the files' stamps
    // stay as they were at this look and the one before: a commit writes
    // the log (a checkpoint the file). A write just after a look, within
    // the stamps' granularity, may leave them as that look saw them, so
    // the look after any move asks once more.
    const std::array<int64_t, 10> files = databaseFileStamps(databasePath);
    const bool moved = files != lookedAtFiles;
    lookedAtFiles = files;
    const bool ask = !lookedAtVersion || moved || filesMovedAtLastLook;
    filesMovedAtLastLook = moved;
    if (!ask) return std::nullopt;
    ++scanStateQueries;
    try {
        if (!dataVersionStatement)
            dataVersionStatement =
                std::make_unique<ZT_Sqlite::Statement>(connection, "PRAGMA data_version;");
        // Reset at once: a statement left on its row would hold a read
        // transaction open between ticks.
        const bool row = dataVersionStatement->nextRow();
        const int64_t version = row ? dataVersionStatement->getInt64(0, 0) : 0;
        dataVersionStatement->reset();
        if (lookedAtVersion && *lookedAtVersion == version) return std::nullopt;
        if (!scanStateStatement)
            scanStateStatement = std::make_unique<ZT_Sqlite::Statement>(
                connection, "SELECT scan FROM main.globals;");
        if (!scanStateStatement->nextRow()) {
            scanStateStatement->reset();
            throw ZT_Sqlite::exceptions::error("no globals row");
        }
        const int64_t value = scanStateStatement->getInt64(0, 0);
        scanStateStatement->reset();
        lookedAtVersion = version;
        return value >= 1 && value <= 3 ? int32_t(value) : kScanComplete;
    } catch (const ZT_Sqlite::sqlite_exception& e) {
        // As getScanState answers a database it cannot read; looked at
        // again at the next look.
        if (dataVersionStatement) dataVersionStatement->reset();
        if (scanStateStatement) scanStateStatement->reset();
        lookedAtVersion.reset();
        ZT_STD::printv("sqlite exception: %s", e.what());
        return kFirstScanPending;
    }
}

bool Database::Impl::timerTick(std::chrono::steady_clock::time_point now) {
    ZT_AssertNotInRender();
    deliverPendingNotifications();
    if (!scanRunning && !installRunning && state != kNotSetUp && state != kSettingUp) {
        if (const int32_t owed = unrecordedScanEnd; owed >= 0) {
            // This process's own scan or install ended and the file does not
            // say so yet: the "running" there is ours, never another
            // process's scan. Written again until it holds; then looked at.
            if (recordScanEnd(connection, owed)) lookedAtVersion.reset();
        } else if (const std::optional<int32_t> scanState = followScanState(now)) {
            if (*scanState == kFirstScanPending || *scanState == kScanRunning) {
                state = kForeignScan;
            } else if (*scanState == kScanComplete) {
                state = kReady;
            }
        }
    } else {
        // Our own scan, install or set-up writes the scan state on this
        // connection or another: read it at the first look after them.
        lookedAtVersion.reset();
    }
    if (state != lastToldState) {
        if (state == kReady) {
            if (scanThread.joinable()) scanThread.join();
            if (eventsBlocked && owns()) {
                eventsBlocked = false;
                try {
                    updateFolderCache();
                } catch (const std::exception& e) {
                    logText(
                        fmt::format("ERROR: could not rebuild the folder cache - {}", e.what()));
                }
                broadcast([&](DatabaseUpdatesDelegate* d) {
                    d->handlePresetFoldersChanged(database, true);
                });
                rescanLogged(false);
            }
        }
        notifyStateChanged();
    }
    return true;
}

bool Database::Impl::pollExternalChanges() {
    const int64_t stored = connection.queryInt64("SELECT dbcc FROM main.globals;");
    if (stored == ownChangeCount) return false;
    // This object's own scan holds the folder trees; the change is taken in
    // on the first poll after it.
    if (scanRunning) return false;
    // Likewise this process's own writes in the background: the counter may
    // have moved before they report; a reload now would read the search
    // lists without the writes still queued and drop their edits.
    if (pendingWrites() > 0) return false;
    ownChangeCount = stored;
    reloadFolderTrees();
    return true;
}

bool Database::pollExternalChanges() {
    ZT_AssertNotInRender();
    return m_impl->pollExternalChanges();
}

}  // namespace ZT_Presets
