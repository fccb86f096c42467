// Set-up of an opened preset database: the schema (created, or migrated from
// an older version), the companion tags database (rebuilt when its
// definition changed) attached as "tagsDB", the tag description, the search
// lists, the election of the owning process, recovery from a scan that a
// crash or a quit interrupted, and the first scan.
//
// Several processes may set up one database at the same moment. Everything
// up to the search lists therefore runs under the set-up lock file
// ("<database>.setup.lock", waited for), and the schema work inside one
// IMMEDIATE transaction as well: a migration or a tags-database rebuild
// never runs twice at once, and the process that comes second finds the
// work done. The tags database is replaced by renaming a complete new file
// over it, so a process that has the old one attached keeps reading it.
//
// Set-up is all or nothing for the preset database file: the tags database
// is brought up to date and attached first (a definition that cannot be
// built fails there, before anything of the file changed), then the schema
// work and the reading of the tag description run in one transaction that
// is committed only when all of it succeeded. A failure anywhere leaves the
// file as it was (old tables and their rows included), the state says the
// database is not set up, and the exception goes to the caller.
//
// The change counter is never reset here: other processes compare it with
// their own copy, and a counter that jumps back could equal a copy again
// after a change.
#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <chrono>
#include <ctime>
#include <fmt/format.h>
#include <thread>

#include "ZT_Files/Database/ZT_PredefinedSearches.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Presets/ZT_TagsDatabase.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPresetTables =
    "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format "
    "INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank "
    "TEXT);CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);CREATE "
    "UNIQUE INDEX idi ON presets(presetID);CREATE INDEX idb ON presets(bank);CREATE INDEX idx ON "
    "presets(name, format, path);CREATE INDEX idp ON tagMap(presetID);CREATE INDEX idt ON "
    "tagMap(tagID);";

constexpr const char* kGlobalsTable =
    "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
    "NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);";

// The version (kSchemaVersion) and the product text (the file's own path)
// are bound, not pasted.
constexpr const char* kGlobalsRow =
    "INSERT INTO main.globals(version, product, creation, lastUp, count, dbcc, scan, tagCreate) "
    "VALUES(?4, ?1, ?2, ?3, 1, 0, 1, 0);";

// The search text of every preset: its five text fields in lower case
// (SQLite's lower(), ASCII letters only, as LIKE folds them), joined by the
// unit separator (0x1F), and `missing` NULL when one of the fields is NULL.
// A search term without 0x1F that occurs in a field occurs in `fields`, and
// one that does not occur in any field never straddles a separator, so
// "instr(fields, term) > 0 OR missing" has the truth value (NULL included)
// of the five LIKE tests of the term ORed together: one instr over one
// column instead of five LIKE scans, 18 ms in place of 37 ms over 100,000
// presets on this machine. Triggers keep it in step with every writer,
// other processes and the sqlite3 shell included.
#define ZT_SEARCH_FIELDS(row)                                                                      \
    "lower(" row ".name)||char(31)||lower(ifnull(" row ".author,''))||char(31)||lower(ifnull(" row \
    ".desc,''))||char(31)||lower(ifnull(" row ".use,''))||char(31)||lower(ifnull(" row             \
    ".bank,''))"
#define ZT_SEARCH_MISSING(row)                                                                \
    "CASE WHEN " row ".author IS NULL OR " row ".desc IS NULL OR " row ".use IS NULL OR " row \
    ".bank IS NULL THEN NULL ELSE 0 END"

constexpr const char* kSearchTextTable =
    "CREATE TABLE main.searchText(presetID INTEGER PRIMARY KEY NOT NULL, fields TEXT NOT NULL, "
    "missing INT);";
constexpr const char* kSearchTextFill =
    "INSERT INTO main.searchText(presetID, fields, missing) SELECT p.presetID, " ZT_SEARCH_FIELDS(
        "p") ", " ZT_SEARCH_MISSING("p") " FROM main.presets p;";
// Statements inside a trigger name their tables without the schema.
const char* const kSearchTriggers[][2] = {
    {"searchTextInsert",
     "CREATE TRIGGER main.searchTextInsert AFTER INSERT ON presets BEGIN INSERT OR REPLACE INTO "
     "searchText(presetID, fields, missing) VALUES(NEW.presetID, " ZT_SEARCH_FIELDS(
         "NEW") ", " ZT_SEARCH_MISSING("NEW") "); END;"},
    {"searchTextUpdate",
     "CREATE TRIGGER main.searchTextUpdate AFTER UPDATE OF presetID, name, author, desc, use, "
     "bank ON presets BEGIN DELETE FROM searchText WHERE presetID=OLD.presetID; INSERT OR "
     "REPLACE INTO searchText(presetID, fields, missing) VALUES(NEW.presetID, " ZT_SEARCH_FIELDS(
         "NEW") ", " ZT_SEARCH_MISSING("NEW") "); END;"},
    {"searchTextDelete",
     "CREATE TRIGGER main.searchTextDelete AFTER DELETE ON presets BEGIN DELETE FROM searchText "
     "WHERE presetID=OLD.presetID; END;"},
};
#undef ZT_SEARCH_FIELDS
#undef ZT_SEARCH_MISSING

// The trigram index of the presets' five text columns (SQLite's FTS5, its
// "trigram" tokenizer, case folded): which presets hold every three
// characters of a term, and in which column, so that a search reads the
// presets that may hold its terms instead of all of them (searchIndexQuery
// in ZT_SearchText.h). It indexes main.presets itself (external content:
// the text is not stored twice) with the column of each trigram but not
// its position (detail=column: 31 MB over 100,000 presets; positions made
// 35 MB more, no columns 19 MB less but no "name:" look-ups). The presets
// it names are still tested by the search's own condition, so it decides
// what is read, never what is found. Triggers on main.presets keep it in
// step with every writer, other processes and programs of version 9 and
// the sqlite3 shell included.
constexpr const char* kSearchIndexTable =
    "CREATE VIRTUAL TABLE main.searchIndex USING fts5(name, author, desc, use, bank, "
    "content='presets', content_rowid='presetID', tokenize='trigram', detail='column');";
constexpr const char* kSearchIndexFill =
    "INSERT INTO main.searchIndex(searchIndex) VALUES('rebuild');";
#define ZT_SEARCH_INDEX_ROW(row) \
    row ".presetID, " row ".name, " row ".author, " row ".desc, " row ".use, " row ".bank"
#define ZT_SEARCH_INDEX_INSERT "INSERT INTO searchIndex(rowid, name, author, desc, use, bank) "
#define ZT_SEARCH_INDEX_DELETE \
    "INSERT INTO searchIndex(searchIndex, rowid, name, author, desc, use, bank) VALUES('delete', "
const char* const kSearchIndexTriggers[][2] = {
    {"searchIndexInsert",
     "CREATE TRIGGER main.searchIndexInsert AFTER INSERT ON presets BEGIN " ZT_SEARCH_INDEX_INSERT
     "VALUES(" ZT_SEARCH_INDEX_ROW("NEW") "); END;"},
    {"searchIndexDelete",
     "CREATE TRIGGER main.searchIndexDelete AFTER DELETE ON presets BEGIN " ZT_SEARCH_INDEX_DELETE
         ZT_SEARCH_INDEX_ROW("OLD") "); END;"},
    {"searchIndexUpdate",
     "CREATE TRIGGER main.searchIndexUpdate AFTER UPDATE OF presetID, name, author, desc, use, "
     "bank ON presets BEGIN " ZT_SEARCH_INDEX_DELETE ZT_SEARCH_INDEX_ROW(
         "OLD") "); " ZT_SEARCH_INDEX_INSERT "VALUES(" ZT_SEARCH_INDEX_ROW("NEW") "); END;"},
};
#undef ZT_SEARCH_INDEX_INSERT
#undef ZT_SEARCH_INDEX_DELETE
#undef ZT_SEARCH_INDEX_ROW

// Tag look-ups answered from the index alone: the tag folders and the tag
// clauses of searches go from a tag to its presets (idtp), the exclusion of
// junk and the marks of listed presets from a preset to its tags (idpt).
// A tag clause over 22,000 presets took 27 ms with idt, 14 ms with idtp.
const char* const kCoveringIndexes[][2] = {
    {"idtp", "CREATE INDEX main.idtp ON tagMap(tagID, presetID);"},
    {"idpt", "CREATE INDEX main.idpt ON tagMap(presetID, tagID);"},
};

// The set-up lock, held for the object's life (takeSetupLock).
class SetupLock {
public:
    explicit SetupLock(const std::string& databasePath) : m_lock(databasePath + ".setup.lock") {
        takeSetupLock(m_lock, databasePath);
    }

private:
    ZT_FileLock m_lock;
};

// Whole seconds of the file's modification time; none when unreadable.
std::optional<std::time_t> modificationTime(const fs::path& path) {
    boost::system::error_code ec;
    const std::time_t time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

bool pathExists(const fs::path& path) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

}  // namespace

void Database::Impl::createOrMigrateSchema(bool profile, ScanMode& mode, bool& newTables,
                                           const ZT_Sqlite::Transaction* transaction) {
    // Steps whose failures are logged and passed over may have made SQLite
    // end the transaction (a full disk): nothing more may be written then.
    const auto stillInTransaction = [&] {
        if (transaction) transaction->requireOpen();
    };
    bool create = true;
    if (connection.tableExists("main.globals", "table")) {
        const int64_t version = connection.queryInt64("SELECT version FROM main.globals;");
        if (version > 7) {
            create = false;
            try {
                const int64_t count = connection.queryInt64("SELECT count FROM main.globals;");
                ZT_Sqlite::Statement update(connection,
                                            "UPDATE main.globals SET lastUp=?, count=?;");
                update.bindInt64(1, int64_t(std::time(nullptr)));
                update.bindInt64(2, count + 1);
                update.execute();
                if (connection.queryInt64("PRAGMA application_id;") == 0) {
                    connection.exec(fmt::format("PRAGMA application_id={};", kApplicationID));
                }
            } catch (const ZT_Sqlite::sqlite_exception& e) {
                ZT_STD::printv("could not create tables, error: %s\n", e.what());
            }
            try {
                schemaVersion = connection.queryInt64("SELECT version FROM globals;");
            } catch (const ZT_Sqlite::sqlite_exception& e) {
                ZT_STD::printv("could not find version, error: %s\n", e.what());
            }
            dumpFavourites(profile);
            const char* indexes[][2] = {
                {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID);"},
                {"idx", "CREATE INDEX idx ON presets(name, format, path);"},
                {"idp", "CREATE INDEX idp ON tagMap(presetID);"},
                {"idt", "CREATE INDEX idt ON tagMap(tagID);"},
            };
            for (const auto& index : indexes) {
                try {
                    if (!connection.tableExists(index[0], "index")) {
                        ZT_STD::printv("WARNING: index %s didn't exist. Trying to create.",
                                       index[0]);
                        connection.exec(index[1]);
                    }
                } catch (const std::exception& e) {
                    logText(
                        fmt::format("ERROR: could not create index {}. {}", index[0], e.what()));
                }
            }
            createSearchObjects(false);
            if (schemaVersion < kSchemaVersion && writable) {
                try {
                    ZT_Sqlite::Statement raise(connection, "UPDATE main.globals SET version=?;");
                    raise.bindInt64(1, kSchemaVersion);
                    raise.execute();
                    schemaVersion = kSchemaVersion;
                } catch (const ZT_Sqlite::sqlite_exception& e) {
                    ZT_STD::printv("could not create tables, error: %s\n", e.what());
                }
            }
            if (cachedFolderTree.children.empty()) loadFolderCache(true);
            mode = kExistingDatabase;
        } else {
            connection.exec("DROP TABLE IF EXISTS main.globals;");
            if (version <= 2) {
                connection.exec(
                    "DROP TABLE IF EXISTS main.tags; DROP TABLE IF EXISTS main.tagGroups;");
            }
            mode = kRebuiltDatabase;
        }
    }
    if (create) {
        const auto start = Clock::now();
        try {
            connection.exec(kGlobalsTable);
            ZT_Sqlite::Statement row(connection, kGlobalsRow);
            const int64_t now = int64_t(std::time(nullptr));
            row.bindText(1, connection.fileName());
            row.bindInt64(2, now);
            row.bindInt64(3, now);
            row.bindInt64(4, kSchemaVersion);
            row.execute();
            connection.exec(fmt::format("PRAGMA application_id={};", kApplicationID));
        } catch (const ZT_Sqlite::sqlite_exception& e) {
            // A catalogue without its globals row has no version, scan state
            // or change counter: set-up fails and the file stays as it was.
            ZT_STD::printv("could not create tables, error: %s\n", e.what());
            throw;
        }
        if (mode == kRebuiltDatabase) dumpFavourites(profile);
        stillInTransaction();
        try {
            if (connection.tableExists("main.presets", "table")) {
                connection.exec(
                    "DROP TABLE IF EXISTS main.tagMap; DROP TABLE IF EXISTS main.search; DROP "
                    "TABLE IF EXISTS main.searchIndex; DROP TABLE IF EXISTS main.presets;");
                logTiming("clean old scan tables", secondsSince(start));
            }
            connection.exec(kPresetTables);
            createSearchObjects(true);
            schemaVersion = kSchemaVersion;
            logTiming("database setup", secondsSince(start));
        } catch (const ZT_Sqlite::sqlite_exception& e) {
            ZT_STD::printv("could not create tables, error: %s\n", e.what());
            throw;
        }
        newTables = true;
    }
    stillInTransaction();
}

namespace {

// Each object of the list ({name, CREATE statement}) of that type made when
// missing.
template <size_t N>
void createMissingSearchObjects(const ZT_Sqlite::Database& connection,
                                const char* const (&objects)[N][2], const char* type) {
    for (const auto& object : objects) {
        if (!connection.tableExists(std::string("main.") + object[0], type))
            connection.exec(object[1]);
    }
}

}  // namespace

void Database::Impl::createSearchObjects(bool fresh) {
    searchTextIndexed = false;
    searchIndexed = false;
    try {
        if (fresh) {
            connection.exec("DROP TABLE IF EXISTS main.searchIndex;");
            connection.exec("DROP TABLE IF EXISTS main.searchText;");
        }
        if (!connection.tableExists("main.searchText", "table")) {
            connection.exec(kSearchTextTable);
            connection.exec(kSearchTextFill);
        }
        createMissingSearchObjects(connection, kSearchTriggers, "trigger");
        searchTextIndexed = true;
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not create the search text table. {}", e.what()));
    }
    try {
        // A file of version 9 or older gets the index filled from its rows,
        // before the triggers exist, all in the set-up's transaction.
        if (!connection.tableExists("main.searchIndex", "table")) {
            connection.exec(kSearchIndexTable);
            connection.exec(kSearchIndexFill);
        }
        createMissingSearchObjects(connection, kSearchIndexTriggers, "trigger");
        searchIndexed = true;
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: could not create the search index. {}", e.what()));
    }
    for (const auto& index : kCoveringIndexes) {
        try {
            if (!connection.tableExists(std::string("main.") + index[0], "index")) {
                connection.exec(index[1]);
            }
        } catch (const std::exception& e) {
            logText(fmt::format("ERROR: could not create index {}. {}", index[0], e.what()));
        }
    }
}

bool Database::Impl::suspendSearchIndex(const ZT_Sqlite::Database& db) {
    if (!db.tableExists("main.searchIndex", "table")) return false;
    for (const auto& trigger : kSearchIndexTriggers)
        db.exec(std::string("DROP TRIGGER IF EXISTS main.") + trigger[0] + ";");
    return true;
}

void Database::Impl::rebuildSearchIndex(const ZT_Sqlite::Database& db) {
    db.exec(kSearchIndexFill);
    for (const auto& trigger : kSearchIndexTriggers) db.exec(trigger[1]);
}

void Database::Impl::updateTagsDatabase(const std::string& tagDefinitionPath,
                                        const std::string& nksMapPath) {
    const fs::path definition(tagDefinitionPath);
    const fs::path tags(tagDefinitionPath + "db");
    tagsDatabasePath = tags.string();
    if (!pathExists(nksMapPath)) {
        if (!pathExists(tags)) ZT_Tags::createDefaultDatabase(definition.stem().string(), tags);
        return;
    }
    bool keep = false;
    if (pathExists(tags)) {
        if (!pathExists(definition)) {
            keep = true;
        } else {
            const std::time_t definitionTime = fs::last_write_time(definition);  // throws
            const std::optional<std::time_t> tagsTime = modificationTime(tags);
            keep = tagsTime && *tagsTime >= definitionTime;
        }
    }
    if (!keep) ZT_Tags::rebuildDatabase(definition, fs::path(nksMapPath), tags);
}

void Database::Impl::createSearchLists() {
    if (searchHistory) return;
    auto history = std::make_shared<SearchHistory>(database, 10);
    if (connection.tableExists(history->getTableName(), "table")) {
        history->load();
    } else {
        history->createTable();
    }
    searchHistory = history;
    auto saved = std::make_shared<SavedSearches>(database);
    // The rows are loaded before new predefined searches are added: a new
    // item takes the first id that the items in memory leave free, and with
    // an empty list that would be an id the table already holds.
    if (connection.tableExists(saved->getTableName(), "table")) {
        saved->load();
    } else {
        saved->createTable();
    }
    savedSearches = saved;
    installPredefinedSearches(*saved, connection);
}

void Database::Impl::takeOwnership(ScanMode mode, bool newTables, bool profile, bool scanOnStartup,
                                   bool slowScan) {
    bool owner = false;
    if (inMemory) {
        owner = ownsWithoutLock = true;
    } else if (writable) {
        owner = lock.lock();
    }
    const int32_t scanState = getScanState();
    // Whether the catalogue matches the tags database it was built against.
    const auto tagsInStep = [&] {
        return connection.queryInt64("SELECT creation FROM tagsDB.tagGlobals;") ==
               connection.queryInt64("SELECT tagCreate FROM main.globals;");
    };
    if (!owner) {
        // A lock that nobody can hold leaves the database without an owner
        // for good: a scan it needs would never come, and whoever waits
        // for one would wait for ever. A scanned catalogue is read as it
        // stands (nothing can be lost by that); otherwise the set-up ends
        // here and says why.
        if (lock.unavailable() &&
            (scanState != kScanComplete || scanOnStartup || newTables || !tagsInStep())) {
            throw std::runtime_error(
                fmt::format("the preset database {} cannot be scanned: its lock {}",
                            ZT_STD::quotedFileName(databasePath), lock.problem()));
        }
        state = scanState == kFirstScanPending || scanState == kScanAbandoned ? kRebuilding
                                                                              : kForeignScan;
        return;
    }
    int32_t next = kScanning;
    if (scanState == kFirstScanPending || scanState == kScanRunning) {
        ZT_STD::printv("ALERT! Recovering database from crash or misbehaving host...");
    } else if (scanState == kScanAbandoned) {
        ZT_STD::printv("Recovering database from quitting while scanning...");
    } else if (tagsInStep()) {
        if (!scanOnStartup && !newTables) {
            state = kReady;
            return;
        }
    } else {
        ZT_STD::printv(
            "TagsDB and PresetDB out of sync (tag creation changed). Requires scanning...");
        next = kRebuilding;
    }
    if (newTables) {
        connection.exec("UPDATE main.globals SET scan=1;");
        if (state != kRebuilding) {
            state = kRebuilding;
            notifyStateChanged();
        }
    } else {
        connection.exec("UPDATE main.globals SET scan=2;");
        state = next;
        notifyStateChanged();
    }
    startScanThread(mode, profile, slowScan, false);
}

void Database::Impl::setup(const std::string& tagDefinitionPath, const std::string& nksMapPath,
                           bool profile, bool scanOnStartup, bool slowScan) {
    resetScanClockOrigin();
    if (state != kNotSetUp) {
        if (savedSearches) savedSearches->load();
        if (searchHistory) searchHistory->load();
        broadcast([&](DatabaseUpdatesDelegate* d) { d->handleSearchListChanged(database); });
        return;
    }
    // On any failure below the state stays SettingUp: the database is not
    // to be used, and says so.
    state = kSettingUp;
    ScanMode mode = kNewDatabase;
    bool newTables = false;
    {
        std::optional<SetupLock> setupLock;
        if (!inMemory) setupLock.emplace(databasePath);
        updateTagsDatabase(tagDefinitionPath, nksMapPath);
        {
            // No ATTACH inside a transaction: before it.
            ZT_Sqlite::Statement attach(connection, "ATTACH DATABASE ? AS tagsDB;");
            attach.bindText(1, tagsDatabasePath);
            attach.execute();
        }
        // A file this process may not write is used as it is (another
        // process owns it); the writes of the schema step then fail and are
        // logged.
        writable = !connection.isReadOnly();
        std::optional<ZT_Sqlite::Transaction> transaction;
        if (writable) transaction.emplace(connection, ZT_Sqlite::Transaction::Begin::Immediate);
        createOrMigrateSchema(profile, mode, newTables, transaction ? &*transaction : nullptr);
        tagDescription = std::make_unique<ZT_Tags::Description>();
        ZT_Tags::Description::load(*tagDescription, connection);
        tagLookup.build(*tagDescription);
        if (transaction) transaction->commit();
        createSearchLists();
    }
    takeOwnership(mode, newTables, profile, scanOnStartup, slowScan);
}

void Database::setup(const std::string& tagDefinitionPath, const std::string& nksMapPath,
                     bool profile, bool scanOnStartup, bool slowScan) {
    ZT_AssertNotInRender();
    m_impl->setup(tagDefinitionPath, nksMapPath, profile, scanOnStartup, slowScan);
}

}  // namespace ZT_Presets
