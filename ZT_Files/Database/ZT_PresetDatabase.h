// The preset database: one SQLite catalogue per module of the preset files
// below its preset roots (/User, /Local): one row per preset (database
// folder, name, format, file time, author, description, usage, bank), its
// tags and favourite marks, the folder structure of the roots, and the
// search lists. A background scan fills it, the file-system observer keeps
// it in step with the disk, and the preset list models query and edit it.
//
// Several processes (hosts) open the same file at once. SQLite's
// write-ahead journal lets them all read while one writes; a lock file
// beside the database ("<database>.lock") elects the one owner that scans
// and applies file-system events; the owner keeps the scan state and a
// change counter in the database, which the others follow on their timer.
// The locks are waited for only while another process holds them: one
// that no process can hold (a folder, a FIFO or a link at its name) ends
// the set-up at once, saying why. Only the owner's lock is done without,
// where the file needs no scan: its scanned catalogue is then read as it
// stands by a process that never owns it.
//
// Design rules:
// - Values reach SQL through bindings (rows written, names and paths looked
//   up, the search path of a search), except three kinds that are pasted
//   into SQL text: numbers the program formats itself (preset and tag ids),
//   database folder paths in the folder clauses of lists, counts, edits and
//   search scopes, escaped by sqlFolderClause / sqlSubtreeClause (through
//   globEscape: a quote doubled, the GLOB metacharacters "*", "?", "[" and
//   "]" bracketed), so a folder named "A*", "[x]" or "O'Brien" selects
//   itself and nothing else; and the terms of a search text, escaped by
//   ZT_SearchText.h.
// - Root and folder prefixes match at "/" boundaries only: "/User/Bass" is
//   no prefix of "/User/Bassline".
// - The scan writes on a connection of its own, so the main thread's
//   writes never join its long transaction; every writing transaction
//   begins IMMEDIATE and waits (the connection's busy timeout) for a
//   writer in another process instead of failing.
// - One transaction per scan phase: a process killed during a scan leaves
//   the catalogue as it was at the last commit, and the next set-up scans
//   again; favourite marks are carried across a rebuild inside its own
//   transaction, so marks set while the scan ran survive it too.
// - A file at the database path that is not a preset database (not SQLite,
//   corrupt, another program's) is reported and moved aside under a dated
//   name, never deleted.
//
// Thread contract: the main thread (the host's UI thread) for every
// operation, unless one says otherwise; one scan thread per database
// ("Vorn preset scan"). Never the audio thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_PresetRecords.h"

class ZT_TimerClient;

// One meta-data field of presets: the column that setPresetField writes and
// the field a delegate hears changed. 5, 6 and every other value name no
// column.
enum ZT_PresetMetaDataType : int32_t {
    kPresetMetaAuthor = 1,
    kPresetMetaDescription = 2,
    kPresetMetaUsage = 3,
    kPresetMetaName = 4,
    kPresetMetaBank = 7,
};

namespace ZT_Tags {
class Description;
}

namespace ZT_Presets {

class Database;
class SearchHistory;
class SavedSearches;

// Where a database stands (delivered to the delegates as a plain integer).
enum DatabaseState : int32_t {
    kNotSetUp = 0,        // constructed, setup not yet run
    kSettingUp = 1,       // setup is running (or failed half-way)
    kScanning = 2,        // this process scans; the stored presets stay readable
    kReadingPresets = 3,  // this process's scan has written the folder cache
    kForeignScan = 4,     // another process owns the database and scans it
    kRebuilding = 5,      // the preset tables are being replaced
    kReady = 6,           // the database may be queried
};

// The persistent scan state (main.globals.scan).
enum ScanState : int32_t {
    kScanComplete = 0,
    kFirstScanPending = 1,
    kScanRunning = 2,
    kScanAbandoned = 3,
};

// What setup found, given to the first scan.
enum ScanMode : int32_t { kNewDatabase = 0, kRebuiltDatabase = 1, kExistingDatabase = 2 };

// How this process's last scan ended.
enum class ScanOutcome { kNone, kCompleted, kAborted, kFailed };

// What the browser's boxes say of a write the database refused (a tag,
// author or bank edit, a saved search).
inline constexpr const char* kDatabaseNotWritten = "The preset database could not be written.";

// The objects that hear of changes (the preset list models). Every
// operation receives the database first. Main thread only.
class DatabaseUpdatesDelegate {
public:
    virtual void handleDatabaseStateChanged(Database* database, int32_t state) = 0;
    virtual void handlePresetCountsChanged(Database* database) = 0;
    virtual void handlePresetListChanged(Database* database) = 0;
    virtual void handlePresetFoldersChanged(Database* database, bool rebuildFolders) = 0;
    virtual void handlePresetTagChanged(Database* database) = 0;
    virtual void handlePresetMetaDataChanged(Database* database, ZT_PresetMetaDataType type) = 0;
    virtual void handleSearchListChanged(Database* database) = 0;
    virtual void handleSearchItemChanged(Database* database) = 0;
    virtual void detachFromDatabase(Database* database) = 0;
    virtual void handleContentInstalled(Database* database) = 0;
    // A write of this process stored in the background stepped the change
    // counter from `from` to `to`; it changed no preset (a search list's
    // row).
    virtual void handleChangeCounterStepped(Database* database, int64_t from, int64_t to) {
        (void)database, (void)from, (void)to;
    }

protected:
    ~DatabaseUpdatesDelegate() = default;
};

// A preset root: its database path ("/User") and its folder on disk.
struct PresetRoot {
    std::string name;
    std::string fileSystemPath;
};

// One preset file on its way into the database.
struct PresetFileInfo {
    int32_t format = kFormatNone;  // 0: not a preset file (not parsed, not inserted)
    std::string path;              // file-system path
    std::string folder;            // database folder ("/User/Bass")
    int64_t last = 0;              // modification time, whole seconds since 1970
    std::string author, description, usage, bank;
    std::vector<int64_t> tags;  // without duplicates, in order of appearance
};

// One preset as the queries hand it out.
struct PresetRecord {
    int64_t presetID = 0;
    std::string name;
    std::string extension;         // ".vpt"...; empty for an unknown format
    std::string fileSystemFolder;  // empty when no root matches
    std::string databaseFolder;
    int32_t mark = -1;  // -1 none, 0 junk, n favourite n
};

// A folder tree node; children are held by value. A default node is a tree
// root: its texts are "/".
struct FolderNode {
    std::string fsPath = "/";
    std::string dbPath = "/";
    std::string canonicalPath = "/";
    std::vector<FolderNode> children;

    // True when this node or one below it has `path` as its canonical path
    // (compared as paths, element by element).
    bool contains(const std::string& path) const;
    void clearChildren() { children.clear(); }
};

// The first node of [first, last) whose dbPath's last element is `name`.
const FolderNode* findFolderNodeByName(const FolderNode* first, const FolderNode* last,
                                       std::string_view name);

// ---------------------------------------------------------------- SQL builders
// (ZT_PresetQueries.cpp)

// The text quoted for a GLOB pattern: a single quote doubled, "*", "?", "["
// and "]" each made a one-character class, so the text matches only itself.
std::string globEscape(std::string_view text);
// The same for a pattern that is bound, not pasted: the quote stays.
std::string globPattern(std::string_view text);
// The rows whose `column` is the folder or lies below it; a folder ending in
// "/" (the root of all folders) selects every row.
std::string sqlFolderClause(std::string_view folder, std::string_view column);
// The same without the special case of the root.
std::string sqlSubtreeClause(std::string_view column, std::string_view folder);
// Preset list and count queries. `condition` is SQL of the caller over the
// aliases p (presets) and m (tagMap), empty for none.
std::string sqlPresets(std::string_view condition, bool includeJunk,
                       const std::optional<std::string>& folder);
std::string sqlCountPresets(std::string_view condition, bool includeJunk,
                            const std::optional<std::string>& folder);
std::string sqlPresetsWithTag(int64_t tagID, bool includeJunk,
                              const std::optional<std::string>& folder);
std::string sqlCountPresetsWithTag(int64_t tagID, bool includeJunk,
                                   const std::optional<std::string>& folder);

// Path conversions over the roots, in root order; a root matches only where
// its folder (or name) is the whole path or is followed by "/". Empty when no
// root matches.
std::string toDatabasePath(const std::vector<PresetRoot>& roots, std::string_view fileSystemPath);
std::string toFileSystemPath(const std::vector<PresetRoot>& roots, std::string_view databasePath);

// A record from the values of one row (presetID, name, path, format, mark):
// the extension from the format code, the file-system folder mapped through
// `roots`. For readers on connections of their own (the search worker).
std::unique_ptr<PresetRecord> makePresetRecord(int64_t presetID, int32_t format, std::string name,
                                               std::string folder, int64_t mark,
                                               const std::vector<PresetRoot>& roots);

// A three-way name comparison for sorting query results.
using NameComparison = std::function<int(const std::string&, const std::string&)>;

// The facade. The preset manager holds it by shared ownership, one per
// database file; every list model of the module holds another reference.
class Database {
public:
    class Impl;

    // Opens (or creates) the database file: foreign keys off, synchronous
    // EXTRA, journal WAL. A file that is not a usable preset database is
    // moved aside under a dated name (logged) and a new one is made in its
    // place. Throws the SQLite layer's exceptions when the file cannot be
    // opened (a folder that cannot be written) or moved aside.
    explicit Database(const std::string& databasePath);
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // ---- facade and schema (ZT_PresetDatabase.cpp)
    // Adds a root unless one of that name exists (compared as paths).
    void addPresetRoot(const std::string& name, const std::string& fileSystemPath);
    // One recorded change (dbcc + 1); retried for a while, never throws.
    void incrementChangeCounter();
    // A write transaction (BEGIN IMMEDIATE) that keeps this process's copy
    // of the change counter in step with the stored counter: the steps
    // made on its connection while it is open leave the copy again when it
    // ends without a commit (rollback, its scope's end after a failure, or
    // SQLite ending it on its own), as the rollback takes them out of the
    // stored counter. A copy left ahead would make the next
    // pollExternalChanges reload for nothing, or miss another process's
    // change of exactly as many steps. Every transaction that may step the
    // counter is one of these. Only the steps of its own connection count:
    // the scan's and the background writer's steps, stored meanwhile on
    // connections of their own, stay. Used on the thread that opened it;
    // the calls are those of ZT_Sqlite::Transaction.
    class CountedTransaction {
    public:
        // On the database's own connection.
        explicit CountedTransaction(Database& database);
        // On another connection to the same file (a worker thread's).
        CountedTransaction(Impl& impl, const ZT_Sqlite::Database& on);
        ~CountedTransaction() noexcept;
        CountedTransaction(const CountedTransaction&) = delete;
        CountedTransaction& operator=(const CountedTransaction&) = delete;

        void commit();
        void rollback();
        void requireOpen() const;

    private:
        friend class Database::Impl;
        // Stops counting; unless the transaction was stored, its steps
        // leave the copy.
        void close(bool stored) noexcept;

        Impl& m_impl;
        const ZT_Sqlite::Database& m_on;
        ZT_Sqlite::Transaction m_transaction;
        int64_t m_steps = 0;  // steps made inside it (under the counting mutex)
        bool m_counting = true;
    };
    // Registration: appends the delegate and tells it the last delivered
    // state at once. The delegate must be removed before it dies.
    void addDelegate(DatabaseUpdatesDelegate* delegate);
    // Removes its first entry; the last delegate leaving aborts a scan.
    void removeDelegate(DatabaseUpdatesDelegate* delegate);
    std::vector<DatabaseUpdatesDelegate*> delegates() const;
    // The object a view manager's frame timer drives (its tick is timerTick).
    ZT_TimerClient* timerClient();
    // One timer tick at `now` (the tick's reading of the steady clock; the
    // present reading without one): follows the scan state, joins a
    // finished scan, settles blocked file-system events, delivers state
    // changes. Always true.
    bool timerTick(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    int32_t state() const;
    // Writes of this process handed to the background and not yet reported
    // stored on the main loop (Impl::writeLater). While there are any, the
    // change counter moves under the main thread's feet: pollExternalChanges
    // waits for them.
    int32_t pendingWrites() const;
    int32_t lastToldState() const;
    bool isNotifying() const;
    bool isOwner() const;  // this process holds the database lock
    // A follower's later try to become the owner (the list model's check for
    // external changes): true when this process owns the database now. A
    // process that may not write the file never takes the lock. When the
    // owner before went while the file still says a scan runs (or was
    // abandoned), the new owner scans again, as a set-up would.
    bool tryToOwn();
    // Why no process can take the database's lock (no regular file at its
    // name, ...), as the last try found it; empty while this process holds
    // it or another one does. Nobody will scan the database then.
    std::string ownerLockProblem() const;
    // Why the end of this process's last scan or install could not be
    // written into the file (a full disk), or empty when it was. Until it is,
    // the file says a scan runs and other processes wait for it; the timer
    // tick writes it again until that succeeds.
    std::string unrecordedScanEnd() const;
    float scanProgress() const;
    ScanOutcome lastScanOutcome() const;
    // Whether a scan failed since the last call, and clears that: one
    // report per failed update (the folder tree's "Refresh failed" box).
    bool takeNotUpdated();
    const std::string& path() const;
    // Whether the file has the search-text table that searches use in place
    // of LIKE over the five text columns (ZT_SearchText.h).
    bool searchTextIndexed() const;
    // Whether it also has the trigram index that narrows what a search
    // reads (searchIndexQuery, ZT_SearchText.h).
    bool searchIndexed() const;
    const ZT_Sqlite::Database& connection() const;
    const std::vector<PresetRoot>& roots() const;
    const ZT_Tags::Description& tagDescription() const;
    std::shared_ptr<SearchHistory> searchHistory() const;
    std::shared_ptr<SavedSearches> savedSearches() const;
    // The folder trees (main thread): use the scanned tree while it is valid,
    // else the cached one while it is valid, else try again later.
    const FolderNode& cachedFolderTree() const;
    bool cachedFolderTreeValid() const;
    const FolderNode& scannedFolderTree() const;
    bool scannedFolderTreeValid() const;

    // ---- set-up (ZT_PresetDatabaseSetup.cpp)
    void setup(const std::string& tagDefinitionPath, const std::string& nksMapPath, bool profile,
               bool scanOnStartup, bool slowScan);

    // ---- scan (ZT_PresetScan.cpp)
    void rescan(bool profile, bool slow, bool addOnly);
    // Stops a running scan and waits for its thread (a slow scan's pause
    // included); any thread but the scan thread.
    void abortScan();
    int32_t getScanState();

    // ---- indexing (ZT_PresetIndexing.cpp)
    std::optional<int64_t> insertPresetFile(const std::string& path, int64_t presetID,
                                            bool useGivenID);
    std::optional<int64_t> insertPreset(const std::string& folder, const std::string& name,
                                        const std::string& extension);
    void insertPresetsInDirectory(const std::string& folder);

    // ---- queries (ZT_PresetQueries.cpp)
    std::vector<std::unique_ptr<PresetRecord>> queryPresets(const std::string& sql,
                                                            const NameComparison& compare = {});
    std::vector<std::unique_ptr<PresetRecord>> queryPresetsWithBindings(
        const std::string& sql, const std::vector<std::string>& bindings,
        const NameComparison& compare = {});
    int32_t count(const std::string& sql);
    int32_t countWithBindings(const std::string& sql, const std::vector<std::string>& bindings);
    std::vector<std::string> queryStrings(const std::string& sql);
    std::unique_ptr<PresetRecord> getPreset(int64_t presetID);
    std::unique_ptr<MetaData> getMetaData(int64_t presetID);
    std::optional<int64_t> findPresetIDByName(const std::string& name, const std::string& extension,
                                              const std::string& databaseFolder);
    std::optional<int64_t> findPresetID(const std::string& fileSystemPath);

    // ---- folder cache (ZT_PresetFolderCache.cpp)
    void updateFolderCache();

    // ---- change propagation (ZT_PresetEvents.cpp)
    bool pollExternalChanges();

    // ---- soundset installs (ZT_PresetInstall.cpp)
    // An install of this process writes into the preset folders: globals.scan
    // becomes 2 (other processes see a scan) and the state Scanning, told to
    // the delegates. The timer leaves that state alone (it would otherwise
    // take the mark for another process's scan) until endInstall. Main
    // thread; throws the SQLite error, changing nothing, when the mark cannot
    // be written.
    void beginInstall();
    // Re-registers the files an install wrote, in one transaction under the
    // database's mutex (job thread, between beginInstall and endInstall): a
    // replaced file the database knows keeps its preset id and its favourite
    // marks and gets fresh tags and meta data from the new file; unknown
    // replaced files are passed over; every new file is inserted.
    // `percent` hears the share done after each registered file (100 after
    // the last). Rolled back and rethrown on an SQLite error.
    void reindexInstalledFiles(const std::vector<std::string>& replaced,
                               const std::vector<std::string>& added,
                               const std::function<void(float percent)>& percent);
    // globals.scan back to 0, the state Ready told to the delegates and the
    // folder cache rebuilt. Main thread. A mark that cannot be cleared (a
    // full disk) is owed, and the timer tick writes it until it succeeds
    // (unrecordedScanEnd); the state is Ready all the same.
    void endInstall();
    bool isInstalling() const;

    // ---- edits (ZT_PresetEdits.cpp)
    // The edits of more than one row are all or nothing: false (after a log
    // line) when the edit failed and nothing of it was stored.
    void setPresetPath(int64_t presetID, const std::string& databaseFolder);
    bool renameFolder(const std::string& oldFolder, const std::string& newFolder,
                      bool rebuildFolderCache);
    bool renamePreset(int64_t presetID, const std::string& name);
    bool deletePreset(int64_t presetID, bool keepMarks);
    bool deleteFolder(const std::string& databaseFolder);
    void setPresetField(int64_t presetID, int32_t type, const std::string& text);

    // ---- tags and marks (ZT_PresetTags.cpp)
    void setFavourite(int64_t presetID, int32_t mark);
    std::optional<int32_t> getFavourite(int64_t presetID);
    bool hasTag(int64_t presetID, int64_t tagID);
    bool addTag(int64_t presetID, int64_t tagID);
    void removeTag(int64_t presetID, int64_t tagID);
    // Removes the preset's tags lowestTagID..highestTagID, ids that no
    // group of the tag description holds included.
    void removeTags(int64_t presetID, int64_t lowestTagID, int64_t highestTagID);
    void clearTags(const std::optional<std::vector<int32_t>>& tagIDs = std::nullopt);

    // ---- favourites files (ZT_PresetFavourites.cpp)
    // Writes the presets of `mark` (of every favourite mark 1.. without one;
    // junk only when asked for as mark 0) as a favourites file (".vorn-fav":
    // JSON, pretty-printed, members in byte order) for the given maker and
    // product names, through a temporary file renamed over `path`. False
    // after a log line when it could not be written; an old file stays.
    bool writeFavouritesFile(const std::string& path, const std::string& manufacturer,
                             const std::string& mainProduct, const std::string& subProduct,
                             std::optional<int32_t> mark = std::nullopt);
    // Why a favourites file may not be applied here: written for another
    // maker or product (checked in that order), not a favourites file, or an
    // entry of the marks to apply that is no preset entry. None when it may.
    std::optional<std::string> checkFavouritesFile(
        const std::string& path, const std::string& manufacturer, const std::string& mainProduct,
        const std::string& subProduct, std::optional<int32_t> sourceMark = std::nullopt);
    // Sets the marks a favourites file lists (those of `sourceMark`, else of
    // every mark 0..; each as `targetMark` when given, else as listed) on
    // the presets found by folder, name and extension. The file is checked
    // whole first (checkFavouritesFile): a foreign or malformed file changes
    // nothing. Presets not found are logged and passed over. The error text,
    // or none.
    std::optional<std::string> applyFavouritesFile(
        const std::string& path, const std::string& manufacturer, const std::string& mainProduct,
        const std::string& subProduct, std::optional<int32_t> sourceMark = std::nullopt,
        std::optional<int32_t> targetMark = std::nullopt);

    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ZT_Presets
