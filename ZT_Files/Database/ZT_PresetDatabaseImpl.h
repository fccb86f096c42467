// The preset database's implementation object: the fields every part of the
// database works on (facade, set-up, indexing, scan, queries, folder cache,
// events, edits, tags), and the operations they call on each other. Only the
// database's own sources and its tests include this header; everyone else
// goes through ZT_PresetDatabase.h.
//
// Threads: the main thread owns everything except what the scan thread
// touches while it runs: its own connection (scanConnection), scanRecords,
// scannedFolderTree, the dropped-tag tally and the atomics marked below.
// `mutex` is held by the scan thread for the whole scan and by the main
// thread's folder-cache and favourites operations, which the main thread
// only calls while no scan of this object runs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZT_Files/Database/ZT_DatabaseWriter.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_FileLock.h"
#include "ZT_Files/ZT_FilesystemObserver.h"
#include "ZentrixFrame/ZT_TickPeriod.h"
#include "ZentrixFrame/ZT_TimerClient.h"

namespace ZT_Presets {

// The current schema version. 9 added the search-text table with its
// triggers and the covering indexes of tagMap, 10 the presets' trigram
// index with its triggers (createSearchObjects); a file of version 8 or 9
// is brought up to 10 in place, from its rows.
inline constexpr int64_t kSchemaVersion = 10;
// The application id our files carry (PRAGMA application_id, "PmDb"); a
// file with another non-zero id belongs to another program.
inline constexpr int32_t kApplicationID = 0x506D4462;
// Tag ids below this are favourite marks (0 junk, n favourite n).
inline constexpr int64_t kFirstOrdinaryTagID = 10000;
// How often the editor's tick looks whether another process's scan began
// or ended: every 0.27 s of ticks (8 ticks at the frame rate of 30, kept
// in time: ZT_TickPeriod.h, whatever the pace of the ticks and however
// many editors tick the database), so a user sees the state change at
// once. A look is a stat of the database's two files; only when they
// changed is the database asked.
inline constexpr std::chrono::milliseconds kScanStateLookPeriod{266};

// Writes a finished text to the debug log unchanged.
void logText(const std::string& text);
// Seconds since the process-wide scan clock origin (set by setup and every
// rescan); the first value of the timing lines "%.2f:%s in %.4f sec.".
double secondsSinceScanClockOrigin();
void resetScanClockOrigin();
void logTiming(const char* label, double seconds);
// Seconds of the steady clock since `start`.
double secondsSince(std::chrono::steady_clock::time_point start);

// The per-file times of a scan's parse phase (ZT_PresetScan.cpp).
struct ScanTimings;

// Takes the set-up lock of the database at `databasePath`, waiting while
// another process holds it (20 s at most: then a std::runtime_error says it
// is locked by another process). One that nobody can hold (no regular file
// at its name, or none can be made) ends the set-up at once with a
// std::runtime_error saying why; only when the database's folder is missing
// does it return untaken, for the opening to fail as SQLite reports it.
void takeSetupLock(ZT_FileLock& lock, const std::string& databasePath);

// Whether `prefix` is `path` itself or a folder above it: equal, or followed
// by "/" in `path` (a prefix ending in "/" needs no second one).
bool isPathPrefix(std::string_view prefix, std::string_view path);

// The tag groups and tags of the tag description by name, for the parse
// delegate: the same answers as the tags database's look-ups (first match in
// id order, then the alternative names) without a query per value. Built
// once per set-up; read-only afterwards, so the scan thread may use it.
class TagLookup {
public:
    void build(const ZT_Tags::Description& description);
    // A group by name: the top-level group (no parent) or the sub-group of
    // `parent`; failing that the first group listing the name among its
    // alternative names (ZT_Tags::findTagGroupID's rule).
    std::optional<int64_t> findGroup(std::string_view name, std::optional<int64_t> parent) const;
    // A tag of a group by name, then by alternative name.
    std::optional<int64_t> findTag(std::string_view name, int64_t groupID) const;

private:
    const ZT_Tags::Description* m_description = nullptr;
    std::map<std::pair<int64_t, std::string>, int64_t, std::less<>>
        m_groups;  // (parent or -1, name)
    std::unordered_map<int64_t, const ZT_Tags::TagGroup*> m_groupByID;
    std::map<std::pair<int64_t, std::string>, int64_t, std::less<>> m_tags;  // (group, name)
};

// Tag values that named no tag, by "group:value" or "group:sub:value", with
// their counts. Written by the scan thread and the main thread.
class DroppedTagTally {
public:
    void add(const std::string& key);
    void clear();
    std::map<std::string, int32_t> take();

private:
    std::mutex m_mutex;
    std::map<std::string, int32_t> m_counts;
};

// Reads the head of a preset file into `out`: the whole file up to
// kPresetReadLimit bytes (ZT_PresetFileNames.h; the meta block stands at its
// head). With pread into our own buffer, never a mapping: another process
// that cuts the file meanwhile gives a short read, not a SIGBUS that would
// kill the host. False with the reason in `error` when the file cannot be
// opened or read.
bool readPresetText(const std::string& path, std::string& out, std::string* error);

// The delegate of the meta-block parser that fills one record.
class PresetParseDelegate : public ZT_Parser::Delegate {
public:
    PresetParseDelegate(Database::Impl& database, PresetFileInfo& target);

    void setFavouritesCount(int32_t count) override;
    void beginTagGroup(ZT_Parser::Span key) override;
    void addSubGroup(ZT_Parser::Span key, ZT_Parser::Span subGroup,
                     ZT_Parser::OptionalSpan alternative) override;
    void addValue(ZT_Parser::Span key, ZT_Parser::Span subGroup, ZT_Parser::Span value,
                  ZT_Parser::OptionalSpan alternative, int32_t encoding) override;
    bool endMetaBlock() override { return true; }
    bool acceptsSubGroup() override { return false; }
    bool needsMetaBlock() override { return true; }
    void setDisplaysGroups(bool) override {}

private:
    Database::Impl& m_database;
    std::optional<int64_t> m_group;
    std::optional<int64_t> m_subGroup;
    int32_t m_kind = 0;  // 0 none, 1 author, 2 usage, 3 description, 4 bank, 5 tag group
    PresetFileInfo& m_target;
};

class Database::Impl final : public ZT_TimerClient, public ZT_FilesystemObserver::Listener {
public:
    Impl(Database* facade, const std::string& databasePath);
    ~Impl();

    bool tick(std::chrono::steady_clock::time_point now) override { return timerTick(now); }

    // ---- facade (ZT_PresetDatabase.cpp)
    void incrementChangeCounterOn(const ZT_Sqlite::Database& on);
    void notifyStateChanged();
    // Stores `write` and one step of the change counter in one transaction
    // on the writer's thread (DatabaseWriter; a newer write of the same key
    // still queued replaces it), then tells the delegates the counter's step
    // on the main thread. A database in memory has no file another
    // connection could write: there the write runs at once on the main
    // connection. Throws only in that case.
    void writeLater(std::string key, std::function<void(const ZT_Sqlite::Database& on)> write);
    int32_t pendingWrites() const { return writer ? writer->pending() : 0; }
    void broadcast(const std::function<void(DatabaseUpdatesDelegate*)>& call);

    // ---- set-up (ZT_PresetDatabaseSetup.cpp)
    void setup(const std::string& tagDefinitionPath, const std::string& nksMapPath, bool profile,
               bool scanOnStartup, bool slowScan);
    // The schema created, migrated or checked, inside the caller's
    // transaction (none for a file this process cannot write).
    void createOrMigrateSchema(bool profile, ScanMode& mode, bool& newTables,
                               const ZT_Sqlite::Transaction* transaction);
    // The search-text table (filled from the presets when it is new), its
    // triggers, the presets' trigram index (filled from them when new) with
    // its triggers, and the covering indexes of tagMap, each made when
    // missing; `fresh` drops an old search-text table and index first (the
    // preset tables were just made anew). Failures are logged; searches
    // then read every row (no index) or fall back to the plain LIKE form
    // (no search-text table).
    void createSearchObjects(bool fresh);
    // A rewrite of the whole catalogue takes the trigram index out of step
    // (its triggers dropped) and rebuilds it from the rows at its end, in
    // its transaction: FTS5 flushes its pending terms at every statement's
    // savepoint, so a trigger kept it in step at 200 us a row where a
    // rebuild takes 30 us (10,000 presets). suspendSearchIndex answers
    // whether the file has the index; only then rebuildSearchIndex.
    bool suspendSearchIndex(const ZT_Sqlite::Database& db);
    void rebuildSearchIndex(const ZT_Sqlite::Database& db);
    void updateTagsDatabase(const std::string& tagDefinitionPath, const std::string& nksMapPath);
    void createSearchLists();
    void takeOwnership(ScanMode mode, bool newTables, bool profile, bool scanOnStartup,
                       bool slowScan);

    // ---- scan (ZT_PresetScan.cpp)
    void rescan(bool profile, bool slow, bool addOnly);
    void startScanThread(ScanMode mode, bool profile, bool slow, bool addOnly);
    // A second connection to the database file for a worker thread (the
    // scan, an install's registration), set as the main one is, with the
    // tags database attached. Throws when it cannot be opened.
    std::unique_ptr<ZT_Sqlite::Database> openWorkerConnection() const;
    void abortScan();
    int32_t getScanState();
    void scanPresets(ScanMode mode, bool profile, bool slow, bool addOnly);
    // The phases of scanPresets, in order, on the scan thread. Each that can
    // end the scan early answers the outcome that ends it (failed, aborted),
    // or nothing to go on.
    void logCatalogueCounts(const ZT_Sqlite::Database& db);
    std::optional<ScanOutcome> walkPresetRoots(const ZT_Sqlite::Database& db, bool profile,
                                               std::chrono::steady_clock::time_point start);
    std::optional<ScanOutcome> dropKnownPresetFiles(const ZT_Sqlite::Database& db);
    std::optional<ScanOutcome> parsePresetRecords(bool profile, ScanTimings& timings);
    std::optional<ScanOutcome> pauseSlowScan(std::chrono::steady_clock::time_point start);
    std::optional<ScanOutcome> writeCatalogue(const ZT_Sqlite::Database& db, bool addOnly,
                                              bool profile);
    void insertScannedPresets(const ZT_Sqlite::Database& db, int64_t firstID, bool addOnly);
    void insertScannedTags(const ZT_Sqlite::Database& db, int64_t firstID);
    void restoreDumpedMarks(const ZT_Sqlite::Database& db, bool profile);
    void finishScan(const ZT_Sqlite::Database& db, ScanMode mode, bool profile,
                    std::chrono::steady_clock::time_point start, const ScanTimings& timings);
    void endAbandonedScan(const ZT_Sqlite::Database& db, ScanOutcome outcome);
    // Writes the scan state a scan or an install of this process ended
    // with (kScanComplete or kScanAbandoned) on `on`. When the write fails
    // (a full disk) the end stays owed: the first failure is logged, and the
    // timer tick writes it again until it succeeds. True when written.
    bool recordScanEnd(const ZT_Sqlite::Database& on, int32_t scanState);
    // The owner that held the lock before this process went without
    // recording the end of its scan (or during it): scans again, as a set-up
    // would. Failures are logged.
    void recoverAfterTakeOver();
    void dumpFavourites(bool profile);
    void clearFavouritesDump(const ZT_Sqlite::Database& on, bool profile);
    void importLegacyFavourites(const ZT_Sqlite::Database& on, const std::string& file,
                                int32_t mark, bool profile);

    // ---- indexing (ZT_PresetIndexing.cpp)
    std::optional<PresetFileInfo> scanPresetFile(const std::string& path,
                                                 const std::string& rootName,
                                                 const std::string& rootPath);
    // Parses a text preset's meta block into the record (format 1 only).
    void parsePresetText(PresetFileInfo& record, std::string& buffer);
    // The inserts write on `on`: the main connection, or the install job's
    // own (reindexInstalledFiles).
    std::optional<int64_t> insertPresetFile(const ZT_Sqlite::Database& on, const std::string& path,
                                            const std::string& rootName,
                                            const std::string& rootPath, int64_t presetID,
                                            bool useGivenID);
    int64_t insertPresetRow(const ZT_Sqlite::Database& on, const PresetFileInfo& info,
                            const std::string& name, int64_t presetID, bool useGivenID);
    void tagsNoCheck(const ZT_Sqlite::Database& on, int64_t presetID,
                     const std::vector<int64_t>& tags);
    std::optional<int64_t> insertPresetFileUnderRoot(const ZT_Sqlite::Database& on,
                                                     const std::string& path, int64_t presetID,
                                                     bool useGivenID);

    // ---- queries (ZT_PresetQueries.cpp)
    std::vector<std::unique_ptr<PresetRecord>> readPresetRows(ZT_Sqlite::Statement& statement);
    std::unique_ptr<PresetRecord> readPresetRow(int64_t presetID, int32_t format, std::string name,
                                                std::string folder, int64_t mark) const;
    // The look-ups by name and by file path on a given connection (the scan
    // thread passes its own).
    std::optional<int64_t> findPresetIDByNameOn(const ZT_Sqlite::Database& on,
                                                const std::string& name,
                                                const std::string& extension,
                                                const std::string& databaseFolder);
    std::optional<int64_t> findPresetIDOn(const ZT_Sqlite::Database& on,
                                          const std::string& fileSystemPath);

    // ---- folder cache (ZT_PresetFolderCache.cpp)
    void scanDirectory(FolderNode& parent, const std::string& directory, const std::string& dbPath,
                       const std::string& rootPath, const std::string& rootName, bool collect,
                       const FolderNode& treeRoot);
    static void updateDirectoryCache(const FolderNode& root, const ZT_Sqlite::Database& on,
                                     bool verbose);
    static void restoreDirectoryCache(FolderNode& root, const ZT_Sqlite::Database& on,
                                      bool verbose);
    void loadFolderCache(bool verbose);
    void updateFolderCache();
    // Walks one root's folder below scannedFolderTree (collecting the preset
    // files when asked); a root that is missing or no folder adds nothing.
    void scanRoot(const PresetRoot& root, bool collect);
    // observe() again on the observer's folders; failures are logged.
    void restartObserver(const char* consequence);
    // Reloads both trees from the stored cache and restarts the observer;
    // nothing during an event batch or while this object's scan runs (the
    // scan rewrites the cache itself).
    void reloadFolderTrees();

    // ---- events (ZT_PresetEvents.cpp)
    bool timerTick(std::chrono::steady_clock::time_point now);
    // The scan state as the tick at `now` follows it: read through
    // statements kept prepared, at most every kScanStateLookPeriod, and
    // only when the database changed since the last look (its files'
    // stamps moved, and then PRAGMA data_version, which moves when another
    // connection, in this process or another, committed); none when
    // nothing needs reading.
    std::optional<int32_t> followScanState(std::chrono::steady_clock::time_point now);
    bool pollExternalChanges();
    void fileCreated(const std::string& path, ZT_FilesystemObserver::ItemKind kind) override;
    void fileRemoved(const std::string& path, ZT_FilesystemObserver::ItemKind kind) override;
    void fileModified(const std::string& path, ZT_FilesystemObserver::ItemKind kind) override;
    void fileRenamed(const std::string& oldPath, const std::string& newPath,
                     ZT_FilesystemObserver::ItemKind kind) override;
    void fileMoved(const std::string& oldPath, const std::string& newPath,
                   ZT_FilesystemObserver::ItemKind kind) override;
    // A renamed or moved file or folder: its rows follow it (out of every
    // root they go).
    void relocate(const std::string& oldPath, const std::string& newPath,
                  ZT_FilesystemObserver::ItemKind kind, bool renamed);
    void beginEvents() override;
    void endEvents(bool inconclusive) override;
    // The event guard: false when this process does not own the database,
    // or (after logging `blockedLine`) when the database is not ready.
    bool acceptsEvent(const std::string& blockedLine);
    // Starts a scan from the timer or an event batch; failures are logged.
    void rescanLogged(bool addOnly);
    void deliverPendingNotifications();

    // ---- edits (ZT_PresetEdits.cpp)
    // The preset's tag rows (all, or those of 10000 and above) and its row,
    // inside the caller's transaction; throws when a delete fails.
    void deletePresetRows(const ZT_Sqlite::Database& on, int64_t presetID, bool keepMarks);
    // Re-reads a changed file under its id, keeping its marks, in one
    // transaction.
    void reindexPresetFile(const std::string& path, int64_t presetID);

    // ---- tags and marks (ZT_PresetTags.cpp)
    const ZT_Tags::TagGroup* favouritesGroup() const;
    void setFavouriteOn(const ZT_Sqlite::Database& on, int64_t presetID, int32_t mark);

    // ---- fields (declaration order follows their roles, not the Parts)
    Database* const database;
    const std::string databasePath;
    ZT_Sqlite::Database connection;
    std::vector<PresetRoot> roots;
    std::unique_ptr<ZT_Tags::Description> tagDescription;
    TagLookup tagLookup;
    std::string tagsDatabasePath;
    std::shared_ptr<SavedSearches> savedSearches;
    std::shared_ptr<SearchHistory> searchHistory;
    ZT_FileLock lock;
    bool writable = true;  // false: this process may not own the database
    // An in-memory database belongs to its process alone: it owns it
    // without a lock file, and its scan shares the main connection (a
    // second connection to ":memory:" would be another database).
    bool inMemory = false;
    bool ownsWithoutLock = false;
    bool owns() const { return ownsWithoutLock || lock.isHeld(); }
    // The connection the scan thread writes on.
    const ZT_Sqlite::Database& scanDatabase() const {
        return scanConnection ? *scanConnection : connection;
    }

    std::atomic<int32_t> state{kNotSetUp};  // written by both threads
    int32_t lastToldState = kRebuilding;
    bool notifying = false;
    std::atomic<int64_t> nextPresetID{0};
    std::vector<DatabaseUpdatesDelegate*> delegates;

    ZT_Sqlite::LazyStatement insertPresetStatement;
    ZT_Sqlite::LazyStatement presetStatement;
    ZT_Sqlite::LazyStatement metaDataStatement;
    ZT_Sqlite::LazyStatement presetTagsStatement;

    // Raised by the main thread's edits and by the scan thread's final
    // increment; atomic, so neither loses the other's. A counted
    // transaction that is not stored takes its own steps back.
    std::atomic<int64_t> ownChangeCount{0};
    // The open counted transactions, each counting the steps made on its
    // connection (incrementChangeCounterOn); any thread.
    std::mutex countingMutex;
    std::vector<Database::CountedTransaction*> countedTransactions;
    int64_t schemaVersion = 0;
    // The search-text table and its triggers exist (createSearchObjects).
    bool searchTextIndexed = false;
    // The presets' trigram index and its triggers exist too.
    bool searchIndexed = false;

    // The scan.
    std::thread scanThread;
    std::unique_ptr<ZT_Sqlite::Database> scanConnection;  // the scan thread's own
    std::vector<PresetFileInfo> scanRecords;
    std::atomic<float> scanProgress{0.0f};
    std::atomic<bool> scanRunning{false};  // set before the thread starts
    // A soundset install of this process holds the database (beginInstall
    // to endInstall): the timer does not follow globals.scan meanwhile.
    std::atomic<bool> installRunning{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<ScanOutcome> lastScanOutcome{ScanOutcome::kNone};
    // The scan state that this process's last scan or install ended with
    // and could not write (recordScanEnd), -1 when none is owed, and the
    // reason. Until it is written the file says "running", and every other
    // process waits; this process knows the mark for its own. Written by the
    // scan thread before it clears scanRunning, afterwards by the main
    // thread only.
    std::atomic<int32_t> unrecordedScanEnd{-1};
    std::string unrecordedScanEndReason;
    // Set by a scan that failed (the catalogue kept as it was); the folder
    // tree reads and clears it to tell the user once.
    std::atomic<bool> notUpdated{false};
    std::mutex abortMutex;  // with abortSignal: the slow scan's pause ends at an abort
    std::condition_variable abortSignal;
    DroppedTagTally droppedTagTally;
    // Test seam: called on the scan thread at "pausing" (a slow scan about
    // to wait, holding the abort mutex: an abort then waits until the wait
    // has begun), "parsed" (before the write phase), "written" (all rows
    // in, before the commit) and "committed".
    std::function<void(const char* phase)> scanPhaseHook;

    // Folder trees.
    std::atomic<bool> cachedFolderTreeValid{false};
    FolderNode cachedFolderTree;
    std::atomic<bool> scannedFolderTreeValid{false};
    FolderNode scannedFolderTree;

    // File-system events.
    std::unique_ptr<ZT_FilesystemObserver::FSEventObserver> observer;
    bool countsChangedInBatch = false;
    bool listChangedInBatch = false;
    bool foldersChangedInBatch = false;
    bool newDirectoriesInBatch = false;
    bool eventsBlocked = false;
    bool inEventBatch = false;
    // Notifications of a batch that ended during a state delivery, handed
    // out at the next tick.
    bool pendingCounts = false;
    bool pendingList = false;

    // What the tick's look at the scan state keeps (followScanState).
    std::unique_ptr<ZT_Sqlite::Statement> dataVersionStatement;
    std::unique_ptr<ZT_Sqlite::Statement> scanStateStatement;
    std::optional<int64_t> lookedAtVersion;  // none: read at the next look
    ZT_TickPeriod scanStateLooks{kScanStateLookPeriod};
    // The database file's and its write-ahead log's stamps at the last look
    // (device, inode, size, change time), and whether they had moved then.
    std::array<int64_t, 10> lookedAtFiles{};
    bool filesMovedAtLastLook = true;
    // Times the tick asked the database (tests count them).
    uint64_t scanStateQueries = 0;

    std::mutex mutex;

    // Last, so that it is gone (its queued writes stored) before the rest.
    std::unique_ptr<DatabaseWriter> writer;
};

}  // namespace ZT_Presets
