// The preset database facade: opening the file (and moving aside one that is
// not a usable preset database), the implementation object's life, roots,
// the change counter, delegates and the delivery of the database state.
#include "ZT_Files/Database/ZT_PresetDatabase.h"

#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <fmt/format.h>
#include <thread>

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

// The texts of the lazy statements: constants, nothing of them is destroyed
// at exit.
constexpr const char* kInsertPresetSQL =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, bank) "
    "VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);";
constexpr const char* kPresetSQL =
    "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN tagMap "
    "m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE p.presetID=?;";
constexpr const char* kMetaDataSQL =
    "SELECT author, desc, use, bank FROM main.presets WHERE presetID=?;";
constexpr const char* kPresetTagsSQL =
    "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;";

std::atomic<int64_t> g_scanClockOrigin{0};

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isMemoryPath(const std::string& path) {
    return path.empty() || path == ":memory:";
}

// Why the file at `path` is no usable preset database, or nothing when it is
// one (or empty, or missing: then it is made new).
std::optional<std::string> unusableReason(const std::string& path) {
    boost::system::error_code ec;
    if (!fs::exists(path, ec) || fs::file_size(path, ec) == 0 || ec) return std::nullopt;
    try {
        ZT_Sqlite::Database probe(path);
        const int64_t applicationID = probe.queryInt64("PRAGMA application_id;");
        if (applicationID != 0 && applicationID != kApplicationID) {
            return fmt::format("another program's database (application_id {:#x})",
                               uint32_t(applicationID));
        }
        const int64_t tables =
            probe.queryInt64("SELECT count(*) FROM sqlite_master WHERE type='table';");
        if (tables > 0) {
            if (!probe.tableExists("main.globals", "table")) {
                return std::string("another program's database (no globals table)");
            }
            try {
                probe.queryInt64("SELECT version FROM main.globals;");
            } catch (const ZT_Sqlite::exceptions::error&) {
                return std::string("another program's database (globals without a version)");
            } catch (const std::runtime_error&) {
                // An empty globals table: ours, left half made; setup redoes it.
            }
        }
        ZT_Sqlite::Statement check(probe, "PRAGMA quick_check(1);");
        if (check.nextRow() && check.getString(0) != "ok") {
            return "corrupt (" + check.getString(0) + ")";
        }
    } catch (const ZT_Sqlite::exceptions::notadb& e) {
        return std::string(e.what());
    } catch (const ZT_Sqlite::exceptions::corrupt& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Moves the file (and its write-ahead log) to "<path>.<date>.unusable".
std::string moveAside(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", &local);
    for (int n = 1; n < 100; ++n) {
        std::string target = path + "." + date;
        if (n > 1) target.append("-").append(std::to_string(n));
        target += ".unusable";
        const int error = ZT_Platform::renameNoReplace(path.c_str(), target.c_str());
        if (error == EEXIST) continue;
        if (error != 0) {
            throw std::runtime_error(
                fmt::format("cannot move '{}' aside - {}", path, std::strerror(error)));
        }
        boost::system::error_code ec;
        if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", target + "-wal", ec);
        // The shared-memory index is derived from the log and means nothing
        // without it.
        fs::remove(path + "-shm", ec);
        return target;
    }
    throw std::runtime_error(fmt::format("cannot move '{}' aside - no free name", path));
}

// Opens the file; one that is not a usable preset database is moved aside
// first, under the set-up lock so that two processes never move each
// other's new file. The file's journal goes to write-ahead mode under the
// same lock: the switch, stored in the file, needs it to itself, and a
// second process switching at the same moment was refused at once
// ("database is locked", no busy wait applies) and could not use the file.
ZT_Sqlite::Database openChecked(const std::string& path) {
    if (isMemoryPath(path)) return ZT_Sqlite::Database(":memory:");
    ZT_FileLock setupLock(path + ".setup.lock");
    takeSetupLock(setupLock, path);
    if (const std::optional<std::string> reason = unusableReason(path)) {
        const std::string target = moveAside(path);
        logText(
            fmt::format("ERROR: the preset database '{}' is not usable: {}. Moved aside to "
                        "'{}'; a new database is made.",
                        path, *reason, target));
    }
    ZT_Sqlite::Database connection(path);
    std::string mode;
    {
        ZT_Sqlite::Statement query(connection, "PRAGMA journal_mode;");
        if (query.nextRow()) mode = query.getString(0);
    }
    if (strcasecmp(mode.c_str(), "WAL") != 0) connection.exec("PRAGMA journal_mode = WAL");
    return connection;
}

}  // namespace

// ---------------------------------------------------------------- helpers

void logText(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

double secondsSinceScanClockOrigin() {
    return double(steadyNanoseconds() - g_scanClockOrigin.load()) * 1e-9;
}

void resetScanClockOrigin() {
    g_scanClockOrigin = steadyNanoseconds();
}

void logTiming(const char* label, double seconds) {
    ZT_STD::printv("%.2f:%s in %.4f sec.", secondsSinceScanClockOrigin(), label, seconds);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void takeSetupLock(ZT_FileLock& lock, const std::string& databasePath) {
    // Its longest holder is a migration that dumps and drops a large
    // catalogue, well under a second; 20 s only ends the wait for a process
    // that hangs.
    if (lock.lockWaiting(std::chrono::seconds(20))) return;
    if (!lock.unavailable())
        throw std::runtime_error("preset database set-up of " + databasePath +
                                 " is locked by another process");
    // The database's folder is missing: opening the file fails with
    // SQLite's own word for it, and nothing is set up that could clash.
    boost::system::error_code ec;
    if (!fs::is_directory(fs::path(databasePath).parent_path(), ec)) return;
    // Nobody can hold it, so every process would set up unlocked: two could
    // migrate one file at once, or move each other's new file aside.
    throw std::runtime_error(
        fmt::format("the preset database {} cannot be set up: its set-up lock {}",
                    ZT_STD::quotedFileName(databasePath), lock.problem()));
}

bool isPathPrefix(std::string_view prefix, std::string_view path) {
    if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    if (path.size() == prefix.size()) return true;
    return path[prefix.size()] == '/' || (!prefix.empty() && prefix.back() == '/');
}

// ---------------------------------------------------------------- Impl

Database::Impl::Impl(Database* facade, const std::string& path)
    : database(facade),
      databasePath(path),
      connection(openChecked(path)),
      tagDescription(std::make_unique<ZT_Tags::Description>()),
      lock(path + ".lock"),
      insertPresetStatement(connection, kInsertPresetSQL),
      presetStatement(connection, kPresetSQL),
      metaDataStatement(connection, kMetaDataSQL),
      presetTagsStatement(connection, kPresetTagsSQL) {
    inMemory = isMemoryPath(path);
    connection.exec("PRAGMA foreign_keys=OFF");
    // EXTRA: the journal is synced at every commit as well, so a committed
    // scan survives a power cut and not only a crash of the host.
    connection.exec("PRAGMA synchronous=3");
}

Database::Impl::~Impl() {
    writer.reset();
    if (observer) {
        observer->removeListener(this);
        observer.reset();
    }
    abortScan();
    if (scanThread.joinable()) scanThread.join();
    // A last try: a mark still owed leaves the file saying "running", and
    // the next owner scans again.
    if (const int32_t owed = unrecordedScanEnd; owed >= 0) recordScanEnd(connection, owed);
}

void Database::Impl::incrementChangeCounterOn(const ZT_Sqlite::Database& on) {
    // Each attempt waits up to the busy timeout for another process's write
    // lock; a failure that is no lock (a read-only file) is retried briefly
    // as the record asks, never for longer than one busy timeout in all.
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 10; ++attempt) {
        try {
            on.exec("UPDATE main.globals SET dbcc = dbcc + 1;");
            ++ownChangeCount;
            // A step inside a transaction goes again if that is not
            // stored; one after SQLite ended the transaction on its own
            // was stored at once.
            if (sqlite3_get_autocommit(on.handle()) == 0) {
                std::lock_guard<std::mutex> guard(countingMutex);
                for (CountedTransaction* open : countedTransactions) {
                    if (open->m_on.handle() == on.handle()) ++open->m_steps;
                }
            }
            return;
        } catch (const std::exception&) {
            if (std::chrono::steady_clock::now() - start >
                std::chrono::milliseconds(ZT_Sqlite::kBusyTimeoutMilliseconds)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

Database::CountedTransaction::CountedTransaction(Database& database)
    : CountedTransaction(*database.m_impl, database.m_impl->connection) {}

Database::CountedTransaction::CountedTransaction(Impl& impl, const ZT_Sqlite::Database& on)
    : m_impl(impl), m_on(on), m_transaction(on, ZT_Sqlite::Transaction::Begin::Immediate) {
    std::lock_guard<std::mutex> guard(m_impl.countingMutex);
    m_impl.countedTransactions.push_back(this);
}

Database::CountedTransaction::~CountedTransaction() noexcept {
    // Not stored: rolled back by SQLite already, or by m_transaction's end
    // right after this.
    close(false);
}

void Database::CountedTransaction::commit() {
    m_transaction.commit();
    close(true);
}

void Database::CountedTransaction::rollback() {
    m_transaction.rollback();
    close(false);
}

void Database::CountedTransaction::requireOpen() const {
    m_transaction.requireOpen();
}

void Database::CountedTransaction::close(bool stored) noexcept {
    if (!m_counting) return;
    m_counting = false;
    int64_t steps = 0;
    {
        std::lock_guard<std::mutex> guard(m_impl.countingMutex);
        std::erase(m_impl.countedTransactions, this);
        steps = m_steps;
    }
    if (!stored) m_impl.ownChangeCount -= steps;
}

void Database::Impl::writeLater(std::string key,
                                std::function<void(const ZT_Sqlite::Database& on)> write) {
    if (inMemory) {
        write(connection);
        incrementChangeCounterOn(connection);
        return;
    }
    if (!writer)
        writer = std::make_unique<DatabaseWriter>([this] { return openWorkerConnection(); });
    auto before = std::make_shared<int64_t>(0);
    writer->submit(
        std::move(key),
        [this, write = std::move(write), before](const ZT_Sqlite::Database& on) {
            ZT_Sqlite::Transaction transaction(on, ZT_Sqlite::Transaction::Begin::Immediate);
            *before = on.queryInt64("SELECT dbcc FROM main.globals;");
            write(on);
            on.exec("UPDATE main.globals SET dbcc = dbcc + 1;");
            transaction.commit();
            ++ownChangeCount;
        },
        [this, before](bool stored) {
            if (!stored) return;
            broadcast([&](DatabaseUpdatesDelegate* d) {
                d->handleChangeCounterStepped(database, *before, *before + 1);
            });
        });
}

void Database::Impl::broadcast(const std::function<void(DatabaseUpdatesDelegate*)>& call) {
    const std::vector<DatabaseUpdatesDelegate*> copy = delegates;
    for (DatabaseUpdatesDelegate* d : copy) call(d);
}

void Database::Impl::notifyStateChanged() {
    notifying = true;
    const int32_t now = state;
    if (now != lastToldState) {
        if (now == kReady) loadFolderCache(false);
        lastToldState = now;
        broadcast(
            [&](DatabaseUpdatesDelegate* d) { d->handleDatabaseStateChanged(database, now); });
        if (state == kReady && !observer) {
            observer = std::make_unique<ZT_FilesystemObserver::FSEventObserver>(1.0, false);
            std::vector<std::string> paths;
            for (const PresetRoot& root : roots) paths.push_back(root.fileSystemPath);
            observer->observe(paths);
            observer->addListener(this);
        }
    }
    notifying = false;
}

// ---------------------------------------------------------------- FolderNode

bool FolderNode::contains(const std::string& path) const {
    if (fs::path(canonicalPath) == fs::path(path)) return true;
    for (const FolderNode& child : children) {
        if (child.contains(path)) return true;
    }
    return false;
}

const FolderNode* findFolderNodeByName(const FolderNode* first, const FolderNode* last,
                                       std::string_view name) {
    for (const FolderNode* node = first; node != last; ++node) {
        if (fs::path(node->dbPath).filename() == fs::path(std::string(name))) return node;
    }
    return nullptr;
}

// ---------------------------------------------------------------- facade

Database::Database(const std::string& databasePath)
    : m_impl(std::make_unique<Impl>(this, databasePath)) {}

Database::~Database() = default;

void Database::addPresetRoot(const std::string& name, const std::string& fileSystemPath) {
    ZT_AssertNotInRender();
    for (const PresetRoot& root : m_impl->roots) {
        if (fs::path(root.name) == fs::path(name)) return;
    }
    m_impl->roots.push_back({name, fileSystemPath});
}

void Database::incrementChangeCounter() {
    m_impl->incrementChangeCounterOn(m_impl->connection);
}

void Database::addDelegate(DatabaseUpdatesDelegate* delegate) {
    ZT_AssertNotInRender();
    m_impl->delegates.push_back(delegate);
    delegate->handleDatabaseStateChanged(this, m_impl->lastToldState);
}

void Database::removeDelegate(DatabaseUpdatesDelegate* delegate) {
    ZT_AssertNotInRender();
    auto& list = m_impl->delegates;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == delegate) {
            list.erase(it);
            break;
        }
    }
    if (list.empty()) abortScan();
}

std::vector<DatabaseUpdatesDelegate*> Database::delegates() const {
    return m_impl->delegates;
}

ZT_TimerClient* Database::timerClient() {
    return m_impl.get();
}

bool Database::timerTick(std::chrono::steady_clock::time_point now) {
    return m_impl->timerTick(now);
}

int32_t Database::state() const {
    return m_impl->state;
}

int32_t Database::pendingWrites() const {
    return m_impl->pendingWrites();
}

int32_t Database::lastToldState() const {
    return m_impl->lastToldState;
}

bool Database::isNotifying() const {
    return m_impl->notifying;
}

bool Database::isOwner() const {
    return m_impl->owns();
}

bool Database::tryToOwn() {
    ZT_AssertNotInRender();
    if (m_impl->owns()) return true;
    if (!m_impl->writable || m_impl->state == kNotSetUp || m_impl->state == kSettingUp)
        return false;
    if (!m_impl->lock.lock()) return false;
    m_impl->recoverAfterTakeOver();
    return true;
}

std::string Database::ownerLockProblem() const {
    return m_impl->lock.problem();
}

std::string Database::unrecordedScanEnd() const {
    return m_impl->unrecordedScanEnd >= 0 ? m_impl->unrecordedScanEndReason : std::string();
}

float Database::scanProgress() const {
    return m_impl->scanProgress;
}

ScanOutcome Database::lastScanOutcome() const {
    return m_impl->lastScanOutcome;
}

bool Database::takeNotUpdated() {
    return m_impl->notUpdated.exchange(false);
}

const std::string& Database::path() const {
    return m_impl->databasePath;
}

bool Database::searchTextIndexed() const {
    return m_impl->searchTextIndexed;
}

bool Database::searchIndexed() const {
    return m_impl->searchIndexed;
}

const ZT_Sqlite::Database& Database::connection() const {
    return m_impl->connection;
}

const std::vector<PresetRoot>& Database::roots() const {
    return m_impl->roots;
}

const ZT_Tags::Description& Database::tagDescription() const {
    return *m_impl->tagDescription;
}

std::shared_ptr<SearchHistory> Database::searchHistory() const {
    return m_impl->searchHistory;
}

std::shared_ptr<SavedSearches> Database::savedSearches() const {
    return m_impl->savedSearches;
}

const FolderNode& Database::cachedFolderTree() const {
    return m_impl->cachedFolderTree;
}

bool Database::cachedFolderTreeValid() const {
    return m_impl->cachedFolderTreeValid;
}

const FolderNode& Database::scannedFolderTree() const {
    return m_impl->scannedFolderTree;
}

bool Database::scannedFolderTreeValid() const {
    return m_impl->scannedFolderTreeValid;
}

}  // namespace ZT_Presets
