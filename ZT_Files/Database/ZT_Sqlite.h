// ZT_Sqlite: the framework's thin layer over SQLite. Every piece of code
// that touches a preset database, the attached tags database or the search
// lists goes through it: it owns the connection, prepares and finalizes
// statements, runs transactions, and turns every SQLite result code that
// signals a failure into an exception of a class chosen by the code, so that
// callers can catch one base class (std::runtime_error).
//
// The layer adds no SQL of its own except the transaction keywords, the
// query of tableExists and the count of logSqlCount; schemas, PRAGMAs and
// queries belong to its users. It runs the SQL text it is given as it
// stands and checks nothing in it: values belong in bindings (the bind
// calls of Statement). What its users paste into SQL text themselves, and
// how they escape it, their headers say (ZT_PresetDatabase.h,
// ZT_SearchText.h).
//
// Several processes share one database file (the preset database is opened
// by every host that runs the product). Every connection therefore waits for
// another process's write lock for up to kBusyTimeoutMilliseconds instead of
// failing at once, and a step that still ends busy is an error to the loops
// that read rows (nextRow throws), never a silent end of the rows.
//
// Thread contract: connections are opened with SQLITE_OPEN_FULLMUTEX, so
// SQLite serialises the calls on one handle, and copies of a Database may
// live on any thread (the handle's count is atomic); a kReadOnlyOneThread
// connection belongs to one thread. A Statement or a
// Transaction belongs to one thread at a time. Never the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ZT_Sqlite {

// The base of every exception of this layer; what() is SQLite's standard
// text for the result code ("constraint failed"), not the connection's
// detailed message.
class sqlite_exception : public std::runtime_error {
public:
    explicit sqlite_exception(const char* message) : std::runtime_error(message) {}
};

// One class per primary result code 1 to 26.
namespace exceptions {
#define ZT_SQLITE_EXCEPTION(name)                                         \
    class name : public sqlite_exception {                                \
    public:                                                               \
        explicit name(const char* message) : sqlite_exception(message) {} \
    };
ZT_SQLITE_EXCEPTION(error)       // 1
ZT_SQLITE_EXCEPTION(internal)    // 2
ZT_SQLITE_EXCEPTION(perm)        // 3
ZT_SQLITE_EXCEPTION(abort)       // 4
ZT_SQLITE_EXCEPTION(busy)        // 5
ZT_SQLITE_EXCEPTION(locked)      // 6
ZT_SQLITE_EXCEPTION(nomem)       // 7
ZT_SQLITE_EXCEPTION(readonly)    // 8
ZT_SQLITE_EXCEPTION(interrupt)   // 9
ZT_SQLITE_EXCEPTION(ioerr)       // 10
ZT_SQLITE_EXCEPTION(corrupt)     // 11
ZT_SQLITE_EXCEPTION(notfound)    // 12
ZT_SQLITE_EXCEPTION(full)        // 13
ZT_SQLITE_EXCEPTION(cantopen)    // 14
ZT_SQLITE_EXCEPTION(protocol)    // 15
ZT_SQLITE_EXCEPTION(empty)       // 16
ZT_SQLITE_EXCEPTION(schema)      // 17
ZT_SQLITE_EXCEPTION(toobig)      // 18
ZT_SQLITE_EXCEPTION(constraint)  // 19
ZT_SQLITE_EXCEPTION(mismatch)    // 20
ZT_SQLITE_EXCEPTION(misuse)      // 21
ZT_SQLITE_EXCEPTION(nolfs)       // 22
ZT_SQLITE_EXCEPTION(auth)        // 23
ZT_SQLITE_EXCEPTION(format)      // 24
ZT_SQLITE_EXCEPTION(range)       // 25
ZT_SQLITE_EXCEPTION(notadb)      // 26
#undef ZT_SQLITE_EXCEPTION
}  // namespace exceptions

// Throws the class of exactly this code (1 to 26; sqlite_exception itself
// for every other value, extended codes such as 2067 included) with
// sqlite3_errstr's text for the full code. Never returns.
[[noreturn]] void throwResultCode(const int32_t& code);

// How long a connection waits for a lock held by another connection or
// process before a statement fails with "database is locked". The longest
// lock the product takes is a preset scan's write phase (0.13 s for 10,000
// presets, bench_PresetScan on this project's 8-core build machine) or a
// user who holds a transaction in the sqlite3 shell; 5 s covers both with
// room, while a process that hangs with the lock still lets the others give
// up.
inline constexpr int kBusyTimeoutMilliseconds = 5000;

// Writes "SQLlite error in BEGIN TRANSACTION: #<code>-<message>" to the
// debug log as a finished text.
void logTransactionError(int32_t code, const char* message);

// One connection. Copies share the handle; it is closed (sqlite3_close_v2,
// which waits for statements still alive) when the last copy goes.
class Database {
public:
    // Opens or creates the file (UTF-8 path; ":memory:" for a database in
    // memory), read-write, serialised, with a private cache and the busy
    // timeout above. Throws the exception of the result code (cantopen for
    // a missing folder). A file the process may not write is opened
    // read-only (isReadOnly).
    // kReadOnly opens an existing file for reading only (a reader of its
    // own beside the writers); cantopen when missing. kReadOnlyOneThread
    // likewise, for a connection only ever used by one thread (the search
    // worker's): SQLite takes no lock per call on it (SQLITE_OPEN_NOMUTEX:
    // 8 % of a search that lists 30,000 presets went to those locks);
    // sqlite3_interrupt may still come from another thread.
    enum class Access { kReadWrite, kReadOnly, kReadOnlyOneThread };
    explicit Database(const std::string& path, Access access = Access::kReadWrite);

    // Runs one or more statements; throws on the first failure.
    void exec(const std::string& sql) const;
    // Whether the schema's master table lists an object of that type and
    // name: "main.dirCache" looks in main's master table, "dirCache" in
    // "sqlite_master". The names are the program's own constants.
    bool tableExists(const std::string& qualifiedName, const char* type) const;
    // Column 0 of the first row (0 for NULL); throws when there is no row.
    int64_t queryInt64(const std::string& sql) const;
    // Whether SQLite opened the main file read-only (the file or its folder
    // is write-protected).
    bool isReadOnly() const;
    // The main file's path as SQLite keeps it (empty in memory).
    std::string fileName() const;

    // For the few direct SQLite calls of the users.
    sqlite3* handle() const { return m_handle.get(); }

private:
    std::shared_ptr<sqlite3> m_handle;
};

// One prepared statement; keeps its connection open while it lives.
class Statement {
public:
    // Prepares the text; throws the exception of the result code.
    Statement(const Database& database, const std::string& sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    // Parameters count from 1; SQLite copies bound texts. Each throws on a
    // non-zero result (a number out of range, for one).
    void bindText(int32_t parameter, std::string_view text);
    void bindInt64(int32_t parameter, int64_t value);
    void bindNull(int32_t parameter);

    // sqlite3_step's result, unchanged: 100 a row, 101 done; callers decide
    // what anything else means.
    int32_t step();
    // One step of a loop over rows: true for a row, false at the end; any
    // other result (busy, I/O error) throws its exception.
    bool nextRow();
    // Steps a statement that returns no rows to its end; throws unless it
    // finished.
    void execute();
    // Makes the statement ready for its next execution: resets it and sets
    // every parameter back to NULL.
    void reset();

    // Columns count from 0. getInt64 answers `nullValue` for NULL;
    // getString all the column's bytes (embedded NULs survive), empty for
    // NULL.
    int64_t getInt64(int32_t column, int64_t nullValue) const;
    std::string getString(int32_t column) const;
    // The same bytes without a copy, valid until the next step or reset.
    std::string_view getText(int32_t column) const;
    bool isNull(int32_t column) const;

    sqlite3_stmt* handle() const { return m_statement.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    // In this order: the statement is finalized before the connection copy
    // goes.
    Database m_database;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
};

// A statement kept for reuse by its owner (the preset database keeps the few
// that run once per preset). Prepared on first use, reset on the next; it
// keeps its own copy of its SQL text (a first use may come on a scan thread
// while the process exits, after the static destructors).
//
// One execution: get(); bind each parameter at the running index (which
// advances); setIndex(0); step (or nextRow); read each column at the running
// index (which advances). release() finalizes it; the next get() prepares
// it again.
class LazyStatement {
public:
    LazyStatement(const Database& database, const std::string& sql);

    // Prepares (throws on failure) or resets the statement; index 1.
    LazyStatement& get();
    void release();
    bool isPrepared() const { return m_statement != nullptr; }
    const std::string& sql() const { return m_sql; }

    void setIndex(int32_t index) { m_index = index; }
    int32_t index() const { return m_index; }
    void bindText(std::string_view text) { m_statement->bindText(m_index++, text); }
    void bindInt64(int64_t value) { m_statement->bindInt64(m_index++, value); }
    int32_t step() { return m_statement->step(); }
    bool nextRow() { return m_statement->nextRow(); }
    int64_t getInt64(int64_t nullValue) { return m_statement->getInt64(m_index++, nullValue); }
    std::string getString() { return m_statement->getString(m_index++); }

private:
    std::unique_ptr<Statement> m_statement;
    const Database& m_database;
    int32_t m_index = 1;
    const std::string m_sql;
};

// A scoped transaction: "BEGIN TRANSACTION" at construction, kept only by
// commit(). A scope left any other way (an early return, an exception)
// rolls back, so work that failed half-way is never stored as if it had
// succeeded; the destructor never throws (a second exception while one
// unwinds would stop the program) and logs a rollback that fails.
//
// SQLite itself ends a transaction on some failures (a full disk, an I/O
// error, running out of memory): rollback() and the destructor then have
// nothing left to undo and run nothing, so the failure that the caller
// reports is the one that happened, not "cannot rollback - no transaction
// is active".
//
// Immediate takes the database's write lock at the begin (waiting up to the
// busy timeout for another writer). Transactions that write use it: a
// deferred one that reads first and writes later cannot wait for the lock in
// write-ahead mode once another process has written meanwhile, and fails.
class Transaction {
public:
    enum class Begin { Deferred, Immediate };

    // Logs (logTransactionError) and throws when the begin fails, for one
    // inside another transaction of the same connection.
    explicit Transaction(const Database& database, Begin begin = Begin::Deferred);
    ~Transaction() noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // "END TRANSACTION": stores the work. Throws when the end fails; the
    // transaction is then still open (unless SQLite ended it) and the scope
    // end rolls it back.
    void commit();
    // "ROLLBACK TRANSACTION" unless SQLite has ended the transaction
    // already; throws when the rollback itself fails (the transaction then
    // stays open). Afterwards the scope end runs nothing.
    void rollback();
    // Throws "abort due to ROLLBACK" when SQLite has ended the transaction
    // on its own after a failure its caller logged and passed over: the
    // statements after it would otherwise each be stored on their own,
    // outside any transaction.
    void requireOpen() const;

private:
    // Whether the connection still has a transaction open (SQLite may have
    // rolled it back on its own).
    bool stillOpen() const;

    const Database& m_database;
    bool m_open = true;
};

// Debug statistics of one count query: writes "<prefix><label>:<count>" to
// the debug log, or "counting <label> failed with error:<text>." when the
// query fails; never throws.
void logSqlCount(const char* prefix, const char* label, const std::string& sql,
                 const Database& database);

}  // namespace ZT_Sqlite
