// The background scan: walks the preset roots, reads every preset file's
// meta block and replaces (or, add-only, extends) the catalogue on a thread
// of its own, "Vorn preset scan".
//
// Crash and failure rules:
// - The scan writes on its own connection. The write phase is one IMMEDIATE
//   transaction: the old rows, the favourites dump, the new rows and tags,
//   the restored marks, the tag-database stamp and the change counter go in
//   together or not at all. A process killed meanwhile leaves the last
//   committed catalogue and the scan state 2, so the next set-up scans again.
// - Marks are dumped again inside that transaction, which holds the write
//   lock: a mark set by any process while the scan walked and parsed is in
//   the dump and comes back. (A dump taken before a schema rebuild, whose
//   tables are empty then, stays as it is.)
// - Any failure of the write phase (a DELETE, an INSERT, ANALYZE, the
//   commit) rolls everything back: the previous catalogue stays, the scan
//   state becomes 3 (abandoned, to be scanned again) and the outcome is
//   kFailed. The scan never reports success it did not have.
// - An abort request ends the walk and the parse early; the pause of a slow
//   scan waits on a condition, so an abort (a host quitting) never waits it
//   out.
#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <chrono>
#include <fmt/format.h>
#include <system_error>
#include <unordered_set>

#include "Platform/ZT_ThreadName.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDumpSelect =
    "SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, main.tagMap m WHERE "
    "m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;";

// Copies every mark of the catalogue into main.favDump (made on first use).
// While the catalogue is empty (a schema rebuilt, its first scan not yet
// done) the dump it holds is the only copy of the old marks and stays.
// Returns the label of the timing line, or null when nothing was dumped.
const char* dumpMarks(const ZT_Sqlite::Database& on) {
    if (on.tableExists("main.favDump", "table")) {
        if (on.queryInt64("SELECT EXISTS(SELECT 1 FROM main.presets);") == 0) return nullptr;
        on.exec("DELETE FROM main.favDump");
        on.exec(std::string("INSERT INTO main.favDump ") + kDumpSelect);
        return "dump favourites";
    }
    on.exec(std::string("CREATE TABLE main.favDump AS ") + kDumpSelect);
    return "create & dump favourites";
}

}  // namespace

// Minimum, maximum and sum of one per-file time.
struct ScanTimeStat {
    double min = -1.0, max = 0.0, sum = 0.0;
    void add(double t) {
        if (min < 0.0) {
            min = max = t;
        } else if (t < min) {
            min = t;
        } else if (t > max) {
            max = t;
        }
        sum += t;
    }
};

// What the parse phase measured for the profile's summary.
struct ScanTimings {
    ScanTimeStat scan, load, parse;
    int64_t measured = 0;
};

// ---------------------------------------------------------------- main thread

void Database::Impl::rescan(bool profile, bool slow, bool addOnly) {
    if (state != kReady && state != kSettingUp) return;
    // Only the owner scans: two processes rebuilding one catalogue would
    // replace each other's rows.
    if (!owns()) return;
    const int32_t scanState = getScanState();
    if (scanState != kScanComplete && scanState != kScanAbandoned) return;
    resetScanClockOrigin();
    if (scanThread.joinable()) scanThread.join();
    connection.exec("UPDATE main.globals SET scan=2;");
    state = kScanning;
    notifyStateChanged();
    if (!addOnly) dumpFavourites(profile);
    startScanThread(kExistingDatabase, profile, slow, addOnly);
}

void Database::Impl::startScanThread(ScanMode mode, bool profile, bool slow, bool addOnly) {
    // Set before the thread runs, so that a timer tick in between does not
    // take this process's own scan state for another process's scan.
    scanRunning = true;
    abortRequested = false;
    try {
        if (!inMemory && !scanConnection) scanConnection = openWorkerConnection();
        scanThread = std::thread([this, mode, profile, slow, addOnly] {
            ZT_Platform::setCurrentThreadName("Vorn preset scan");
            scanPresets(mode, profile, slow, addOnly);
        });
    } catch (const std::system_error&) {
        scanRunning = false;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread constructor failed");
    } catch (...) {
        scanRunning = false;
        throw;
    }
}

std::unique_ptr<ZT_Sqlite::Database> Database::Impl::openWorkerConnection() const {
    auto own = std::make_unique<ZT_Sqlite::Database>(databasePath);
    own->exec("PRAGMA foreign_keys=OFF");
    own->exec("PRAGMA synchronous=3");
    ZT_Sqlite::Statement attach(*own, "ATTACH DATABASE ? AS tagsDB;");
    attach.bindText(1, tagsDatabasePath);
    attach.execute();
    return own;
}

void Database::Impl::abortScan() {
    if (!scanThread.joinable()) return;
    if (std::this_thread::get_id() == scanThread.get_id()) return;
    ZT_STD::printv("waiting for preset scan to abort...");
    {
        std::lock_guard<std::mutex> guard(abortMutex);
        abortRequested = true;
    }
    abortSignal.notify_all();
    scanThread.join();
    abortRequested = false;
    scanRecords.clear();
}

int32_t Database::Impl::getScanState() {
    try {
        const int64_t value = connection.queryInt64("SELECT scan FROM main.globals;");
        return value >= 1 && value <= 3 ? int32_t(value) : kScanComplete;
    } catch (const ZT_Sqlite::sqlite_exception& e) {
        ZT_STD::printv("sqlite exception: %s", e.what());
        return kFirstScanPending;
    }
}

void Database::Impl::dumpFavourites(bool profile) {
    std::lock_guard<std::mutex> guard(mutex);
    const auto start = Clock::now();
    try {
        const char* label = dumpMarks(connection);
        if (profile && label) logTiming(label, secondsSince(start));
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

void Database::Impl::clearFavouritesDump(const ZT_Sqlite::Database& on, bool profile) {
    const auto start = Clock::now();
    on.exec("DELETE FROM main.favDump");
    if (profile) logTiming("clean favourites", secondsSince(start));
}

// ---------------------------------------------------------------- scan thread

// The scan runs its phases in order under the database's mutex: walk the
// roots, drop the files the catalogue knows (add-only), parse, pause (a
// slow scan), write; a phase that fails or sees an abort ends the scan
// there as abandoned, else it finishes.
void Database::Impl::scanPresets(ScanMode mode, bool profile, bool slow, bool addOnly) {
    std::unique_lock<std::mutex> guard(mutex);
    const ZT_Sqlite::Database& db = scanDatabase();
    if (profile) logCatalogueCounts(db);

    ScanTimings timings;
    scanProgress = 0.0f;
    const auto start = Clock::now();
    std::optional<ScanOutcome> stop = walkPresetRoots(db, profile, start);
    if (!stop && addOnly) stop = dropKnownPresetFiles(db);
    if (!stop) stop = parsePresetRecords(profile, timings);
    if (!stop && slow) stop = pauseSlowScan(start);
    if (!stop) {
        if (scanPhaseHook) scanPhaseHook("parsed");
        stop = writeCatalogue(db, addOnly, profile);
    }
    if (stop) {
        endAbandonedScan(db, *stop);
    } else {
        finishScan(db, mode, profile, start, timings);
    }
    guard.unlock();
    scanRunning = false;
}

void Database::Impl::logCatalogueCounts(const ZT_Sqlite::Database& db) {
    ZT_STD::printv("preset library stats");
    const char* counts[][3] = {
        {"  ", "presets", "SELECT COUNT(*) FROM main.presets;"},
        {"    ", "vpt", "SELECT COUNT(*) FROM main.presets WHERE format=1;"},
        {"    ", "other", "SELECT COUNT(*) FROM main.presets WHERE NOT format=1;"},
        {"  ", "tags in presets", "SELECT COUNT(*) FROM main.tagMap;"},
        {"    ", "fav", "SELECT COUNT(*) FROM main.tagMap WHERE tagID > 0 AND tagID < 10000;"},
        {"    ", "junk", "SELECT COUNT(*) FROM main.tagMap WHERE tagID = 0;"},
        {"    ", "other", "SELECT COUNT(*) FROM main.tagMap WHERE tagID >= 10000;"},
        {"  ", "search entries", "SELECT COUNT(*) FROM main.searchHistory;"},
        {"  ", "saved searches", "SELECT COUNT(*) FROM main.savedSearches;"},
        {"  ", "fav dump cache", "SELECT COUNT(*) FROM main.favDump;"},
        {"  ", "soundbanks cnt", "SELECT COUNT(DISTINCT bank) FROM main.presets;"},
    };
    for (const auto& c : counts) ZT_Sqlite::logSqlCount(c[0], c[1], c[2], db);
    ZT_STD::printv("scanning presets:");
}

std::optional<ScanOutcome> Database::Impl::walkPresetRoots(
    const ZT_Sqlite::Database& db, bool profile, std::chrono::steady_clock::time_point start) {
    scannedFolderTreeValid = false;
    if (scanRecords.capacity() < 30000) scanRecords.reserve(30000);
    scanRecords.clear();
    scannedFolderTree.clearChildren();
    for (const PresetRoot& root : roots) {
        try {
            scanRoot(root, true);
            logTiming("scan directories", secondsSince(start));
        } catch (const std::exception& e) {
            logText(fmt::format("ERROR: during directory scan '{}' - {}", root.fileSystemPath,
                                e.what()));
            logText("       preset browser content might not be correct.");
            return ScanOutcome::kFailed;
        }
        if (abortRequested) return ScanOutcome::kAborted;
    }
    scannedFolderTreeValid = true;
    try {
        updateDirectoryCache(scannedFolderTree, db, profile);
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not write the folder cache - {}", e.what()));
        return ScanOutcome::kFailed;
    }
    if (state != kRebuilding) state = kReadingPresets;
    return std::nullopt;
}

std::optional<ScanOutcome> Database::Impl::dropKnownPresetFiles(const ZT_Sqlite::Database& db) {
    // The files the catalogue has (one query; a look-up per file would
    // cost more than the rest of an add-only scan), keyed as the look-up
    // by name compares: folder and format exactly, the name without
    // regard to ASCII case.
    std::unordered_set<std::string> known;
    const auto key = [](const std::string& folder, std::string name, int64_t format) {
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        return folder + '\0' + name + '\0' + std::to_string(format);
    };
    try {
        ZT_Sqlite::Statement rows(db, "SELECT path, name, format FROM main.presets;");
        while (rows.nextRow()) {
            known.insert(key(rows.getString(0), rows.getString(1), rows.getInt64(2, 0)));
        }
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not read the catalogue - {}", e.what()));
        return ScanOutcome::kFailed;
    }
    for (PresetFileInfo& record : scanRecords) {
        if (known.count(key(record.folder, fs::path(record.path).stem().string(), record.format))) {
            record.format = kFormatNone;
        }
    }
    return std::nullopt;
}

std::optional<ScanOutcome> Database::Impl::parsePresetRecords(bool profile, ScanTimings& timings) {
    droppedTagTally.clear();
    const size_t total = scanRecords.size();
    size_t parsed = 0;
    std::string buffer;
    for (PresetFileInfo& record : scanRecords) {
        if (record.format == kFormatNone) continue;
        const auto before = Clock::now();
        // Only text presets carry a meta block; the other formats need no
        // reading at all.
        double load = 0.0, parse = 0.0;
        if (record.format == kFormatVpt) {
            try {
                std::string error;
                if (!readPresetText(record.path, buffer, &error)) throw std::runtime_error(error);
                const auto loaded = Clock::now();
                load = std::chrono::duration<double>(loaded - before).count();
                PresetParseDelegate delegate(*this, record);
                ZT_Parser::parse(buffer, delegate);
                parse = secondsSince(loaded);
            } catch (const std::exception& e) {
                logText(fmt::format("ERROR: file not found during scan '{}' - {}", record.path,
                                    e.what()));
            }
        }
        const double scanned = secondsSince(before);
        if (profile) {
            ZT_STD::printv("%.2f:%s in %.4f sec. l:%.6f p:%.6f", secondsSinceScanClockOrigin(),
                           ("scan vpt preset '" + record.path + "'").c_str(), scanned, load, parse);
        }
        timings.scan.add(scanned);
        timings.load.add(load);
        timings.parse.add(parse);
        ++timings.measured;
        ++parsed;
        scanProgress = float(double(parsed) / double(total));
        if (abortRequested) {
            ZT_STD::printv("terminate during scan presets detected.");
            return ScanOutcome::kAborted;
        }
    }
    for (const auto& [text, count] : droppedTagTally.take()) {
        ZT_STD::printv("Dropping tag '%s' %d times.\n", text.c_str(), int(count));
    }
    if (abortRequested) return ScanOutcome::kAborted;
    return std::nullopt;
}

std::optional<ScanOutcome> Database::Impl::pauseSlowScan(
    std::chrono::steady_clock::time_point start) {
    // The disk load of a scan at host start-up is spread: the scan takes a
    // minute at least.
    const int64_t elapsed = int64_t(secondsSince(start));
    if (elapsed < 60) {
        std::unique_lock<std::mutex> wait(abortMutex);
        if (scanPhaseHook) scanPhaseHook("pausing");
        abortSignal.wait_for(wait, std::chrono::seconds(60 - elapsed),
                             [&] { return abortRequested.load(); });
    }
    if (abortRequested) return ScanOutcome::kAborted;
    return std::nullopt;
}

std::optional<ScanOutcome> Database::Impl::writeCatalogue(const ZT_Sqlite::Database& db,
                                                          bool addOnly, bool profile) {
    state = kRebuilding;
    const auto writeStart = Clock::now();
    bool counted = false;
    try {
        // A failure leaves this block by its exception: the transaction then
        // rolls back, and the exception is the first failure (a full disk
        // stays "database or disk is full").
        ZT_Sqlite::Transaction transaction(db, ZT_Sqlite::Transaction::Begin::Immediate);
        {
            int64_t firstID = 1;
            // A whole new catalogue: its trigram index is rebuilt at the
            // end rather than kept in step row by row.
            const bool reindex = !addOnly && suspendSearchIndex(db);
            if (!addOnly) {
                dumpMarks(db);
                db.exec("DELETE FROM presets; DELETE FROM tagMap;");
            } else {
                firstID = db.queryInt64("SELECT MAX(presetID) FROM main.presets;") + 1;
                nextPresetID = firstID;
            }
            insertScannedPresets(db, firstID, addOnly);
            if (reindex) rebuildSearchIndex(db);
            if (profile) {
                ZT_STD::printv("%.2f:preset inserted in: %.6f", secondsSinceScanClockOrigin(),
                               secondsSince(writeStart));
            }
            if (db.tableExists("idt", "index")) {
                db.exec("ANALYZE idt;");
            } else {
                ZT_STD::printv(
                    "Performane Warning: index 'idt' does not exist. Operations might be slow.");
            }
            if (profile) {
                ZT_STD::printv("%.2f:index analysed in: %.6f", secondsSinceScanClockOrigin(),
                               secondsSince(writeStart));
            }
            insertScannedTags(db, firstID);
            if (profile) {
                ZT_STD::printv("%.2f:tags inserted in: %.6f", secondsSinceScanClockOrigin(),
                               secondsSince(writeStart));
            }
            if (!addOnly) restoreDumpedMarks(db, profile);
            // Which tags database the catalogue was built against (set-up
            // compares it), and the change, in the same commit.
            db.exec(
                "UPDATE main.globals SET tagCreate = (SELECT creation FROM tagsDB.tagGlobals);");
            db.exec("UPDATE main.globals SET dbcc = dbcc + 1;");
            counted = true;
            if (scanPhaseHook) scanPhaseHook("written");
        }
        transaction.commit();
        if (scanPhaseHook) scanPhaseHook("committed");
        if (profile) {
            ZT_STD::printv("%.2f:transaction in: %.6f", secondsSinceScanClockOrigin(),
                           secondsSince(writeStart));
        }
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: preset scan failed, the catalogue is kept as it was - {}",
                            e.what()));
        return ScanOutcome::kFailed;
    }
    if (counted) ++ownChangeCount;
    return std::nullopt;
}

// The scanned files as rows, numbered from `firstID` in walk order.
void Database::Impl::insertScannedPresets(const ZT_Sqlite::Database& db, int64_t firstID,
                                          bool addOnly) {
    ZT_Sqlite::Statement insert(
        db,
        "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, "
        "use, bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?, ?);");
    int64_t id = firstID;
    for (const PresetFileInfo& r : scanRecords) {
        if (r.format == kFormatNone) continue;
        insert.bindInt64(1, id);
        insert.bindText(2, fs::path(r.path).stem().string());
        insert.bindInt64(3, r.format);
        insert.bindText(4, r.folder);
        insert.bindInt64(5, r.last);
        insert.bindText(6, r.author);
        insert.bindText(7, r.description);
        insert.bindText(8, r.usage);
        insert.bindText(9, r.bank);
        insert.execute();
        insert.reset();
        ++id;
    }
    if (addOnly) nextPresetID = id;
}

// Their tags, under the same numbers.
void Database::Impl::insertScannedTags(const ZT_Sqlite::Database& db, int64_t firstID) {
    ZT_Sqlite::Statement insert(db, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
    int64_t id = firstID;
    for (const PresetFileInfo& r : scanRecords) {
        if (r.format == kFormatNone) continue;
        for (const int64_t tag : r.tags) {
            insert.bindInt64(1, id);
            insert.bindInt64(2, tag);
            insert.execute();
            insert.reset();
        }
        ++id;
    }
}

// The marks dumped before the rows were replaced, back on the presets that
// have the same folder, name and format.
void Database::Impl::restoreDumpedMarks(const ZT_Sqlite::Database& db, bool profile) {
    const auto restoreStart = Clock::now();
    if (db.tableExists("main.favDump", "table")) {
        const ZT_Tags::TagGroup* favourites = favouritesGroup();
        const int64_t marks = favourites ? int64_t(favourites->tags.size()) : 0;
        ZT_Sqlite::Statement dumped(db, "SELECT path, name, format, tagID FROM main.favDump;");
        ZT_Sqlite::Statement find(
            db, "SELECT presetID FROM main.presets WHERE path=? AND name=? and format=?;");
        ZT_Sqlite::Statement insert(db, "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
        while (dumped.nextRow()) {
            std::string path = dumped.getString(0);
            for (char& c : path) {
                if (c == '\\') c = '/';
            }
            const int64_t tagID = dumped.getInt64(3, 0);
            if (tagID >= marks) continue;
            find.bindText(1, path);
            find.bindText(2, dumped.getString(1));
            find.bindInt64(3, dumped.getInt64(2, 0));
            if (find.nextRow()) {
                insert.bindInt64(1, find.getInt64(0, 0));
                insert.bindInt64(2, tagID);
                insert.execute();
                insert.reset();
            }
            find.reset();
        }
        if (profile) logTiming("favourites restore", secondsSince(restoreStart));
        clearFavouritesDump(db, profile);
    }
}

void Database::Impl::finishScan(const ZT_Sqlite::Database& db, ScanMode mode, bool profile,
                                std::chrono::steady_clock::time_point start,
                                const ScanTimings& timings) {
    scanRecords.clear();
    scanRecords.shrink_to_fit();
    if (mode == kNewDatabase && !roots.empty()) {
        const fs::path first(roots.front().fileSystemPath);
        importLegacyFavourites(db, (first / "Junk.db.txt").string(), 0, profile);
        importLegacyFavourites(db, (first / "Favourites.db.txt").string(), 1, profile);
    }
    const double seconds = secondsSince(start);
    ZT_STD::printv("preset scan completed in %.3f seconds.", seconds);
    if (profile && timings.measured > 0) {
        const double n = double(timings.measured);
        ZT_STD::printv("  scan   time min %.6f avg %.6f max %.6f total %.4f", timings.scan.min,
                       timings.scan.sum / n, timings.scan.max, timings.scan.sum);
        ZT_STD::printv("  load   time min %.6f avg %.6f max %.6f total %.4f(%.1f)",
                       timings.load.min, timings.load.sum / n, timings.load.max, timings.load.sum,
                       100.0 * timings.load.sum / seconds);
        ZT_STD::printv("  parse  time min %.6f avg %.6f max %.6f total %.4f(%.1f)",
                       timings.parse.min, timings.parse.sum / n, timings.parse.max,
                       timings.parse.sum, 100.0 * timings.parse.sum / seconds);
    }
    scanProgress = 1.0f;
    lastScanOutcome = ScanOutcome::kCompleted;
    state = kReady;
    // The catalogue is committed. Should the mark fail (a full disk), the
    // timer writes it again; a process that ends before then leaves the
    // state "running", and the next owner scans once more.
    recordScanEnd(db, kScanComplete);
}

void Database::Impl::endAbandonedScan(const ZT_Sqlite::Database& db, ScanOutcome outcome) {
    recordScanEnd(db, kScanAbandoned);
    lastScanOutcome = outcome;
    if (outcome == ScanOutcome::kFailed) notUpdated = true;
    state = kReady;
}

bool Database::Impl::recordScanEnd(const ZT_Sqlite::Database& on, int32_t scanState) {
    try {
        on.exec(scanState == kScanAbandoned ? "UPDATE main.globals SET scan=3;"
                                            : "UPDATE main.globals SET scan=0;");
    } catch (const std::exception& e) {
        unrecordedScanEndReason = e.what();
        // Logged once: the timer tries again at every tick while the disk
        // stays full.
        if (unrecordedScanEnd.exchange(scanState) != scanState) {
            logText(
                fmt::format("ERROR: could not record the end of the preset scan - {}", e.what()));
        }
        return false;
    }
    if (unrecordedScanEnd.exchange(-1) >= 0) {
        ZT_STD::printv("NOTE: the end of the preset scan is recorded now.");
        unrecordedScanEndReason.clear();
    }
    return true;
}

void Database::Impl::recoverAfterTakeOver() {
    if (scanRunning || installRunning) return;
    const int32_t scanState = getScanState();
    if (scanState == kScanComplete) return;
    // Only the lock's holder scans, and it went: its scan (or the mark of
    // its end) will never come. Scanned again, as a set-up that found the
    // state would.
    ZT_STD::printv(scanState == kScanAbandoned
                       ? "Recovering database from quitting while scanning..."
                       : "ALERT! Recovering database from crash or misbehaving host...");
    resetScanClockOrigin();
    try {
        if (scanThread.joinable()) scanThread.join();
        connection.exec("UPDATE main.globals SET scan=2;");
        state = kScanning;
        notifyStateChanged();
        startScanThread(kExistingDatabase, false, false, false);
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not start a preset scan - {}", e.what()));
    }
}

void Database::Impl::importLegacyFavourites(const ZT_Sqlite::Database& on, const std::string& file,
                                            int32_t mark, bool profile) {
    boost::system::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    const auto start = Clock::now();
    std::string bytes;
    if (!ZT_STD::readWholeFile(file, bytes)) return;
    try {
        ZT_Sqlite::Statement find(
            on, "SELECT presetID FROM main.presets WHERE path=? AND name=? AND format=?;");
        std::string localFolder, userFolder;
        const auto lookUp = [&](const std::string& folder,
                                const std::string& token) -> std::optional<int64_t> {
            if (folder.empty()) return std::nullopt;
            const fs::path p(token);
            find.reset();
            find.bindText(1, folder);
            find.bindText(2, p.stem().string());
            find.bindInt64(3, presetFormatFromExtension(token));
            if (find.nextRow()) return find.getInt64(0, 0);
            return std::nullopt;
        };
        const auto handle = [&](const std::string& token) {
            if (token.front() == '/') {
                const std::string folder = token.substr(0, token.size() - 1);
                if (profile) ZT_STD::printv("old favourite path: '%s'", folder.c_str());
                localFolder =
                    "/Local" + (folder.empty() || folder.front() == '/' ? folder : "/" + folder);
                userFolder =
                    "/User" + (folder.empty() || folder.front() == '/' ? folder : "/" + folder);
                return;
            }
            std::optional<int64_t> id = lookUp(localFolder, token);
            if (!id) id = lookUp(userFolder, token);
            if (id) setFavouriteOn(on, *id, mark);
            if (profile) {
                ZT_STD::printv("old favourite file: '%s' %s", token.c_str(),
                               id ? "found" : "not found");
            }
        };
        std::string token;
        for (const char c : bytes) {
            if (c >= 0x20 && c <= 0x7E) {
                token += c;
            } else if (!token.empty()) {
                handle(token);
                token.clear();
            }
        }
        if (!token.empty()) handle(token);
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    if (profile) logTiming("restore old favourites", secondsSince(start));
}

// ---------------------------------------------------------------- facade

void Database::rescan(bool profile, bool slow, bool addOnly) {
    ZT_AssertNotInRender();
    m_impl->rescan(profile, slow, addOnly);
}

void Database::abortScan() {
    m_impl->abortScan();
}

int32_t Database::getScanState() {
    return m_impl->getScanState();
}

}  // namespace ZT_Presets
