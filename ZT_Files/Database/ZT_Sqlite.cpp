#include "ZT_Files/Database/ZT_Sqlite.h"

#include <sqlite3.h>

#include <exception>
#include <fmt/format.h>
#include <vector>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Sqlite {

namespace {

template <class E>
[[noreturn]] void raise(const char* text) {
    throw E(text);
}

// A schema name is pasted into the master table's name (an identifier cannot
// be bound): only plain identifiers are taken.
bool isIdentifier(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

}  // namespace

void throwResultCode(const int32_t& code) {
    const char* text = sqlite3_errstr(code);
    using namespace exceptions;
    switch (code) {
        case 1:
            raise<error>(text);
        case 2:
            raise<internal>(text);
        case 3:
            raise<perm>(text);
        case 4:
            raise<abort>(text);
        case 5:
            raise<busy>(text);
        case 6:
            raise<locked>(text);
        case 7:
            raise<nomem>(text);
        case 8:
            raise<readonly>(text);
        case 9:
            raise<interrupt>(text);
        case 10:
            raise<ioerr>(text);
        case 11:
            raise<corrupt>(text);
        case 12:
            raise<notfound>(text);
        case 13:
            raise<full>(text);
        case 14:
            raise<cantopen>(text);
        case 15:
            raise<protocol>(text);
        case 16:
            raise<empty>(text);
        case 17:
            raise<schema>(text);
        case 18:
            raise<toobig>(text);
        case 19:
            raise<constraint>(text);
        case 20:
            raise<mismatch>(text);
        case 21:
            raise<misuse>(text);
        case 22:
            raise<nolfs>(text);
        case 23:
            raise<auth>(text);
        case 24:
            raise<format>(text);
        case 25:
            raise<range>(text);
        case 26:
            raise<notadb>(text);
        default:
            raise<sqlite_exception>(text);
    }
}

void logTransactionError(int32_t code, const char* message) {
    ZT_STD::printv("%s", fmt::format("SQLlite error in BEGIN TRANSACTION: #{}-{}", code,
                                     message ? message : "")
                             .c_str());
}

// ---------------------------------------------------------------- Database

Database::Database(const std::string& path, Access access) {
    sqlite3* raw = nullptr;
    const int32_t result = sqlite3_open_v2(
        path.c_str(), &raw,
        (access == Access::kReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                      : SQLITE_OPEN_READONLY) |
            (access == Access::kReadOnlyOneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX) |
            SQLITE_OPEN_PRIVATECACHE,
        nullptr);
    if (result != SQLITE_OK) {
        // SQLite hands out a handle even for a failed open; it must be closed.
        sqlite3_close_v2(raw);
        throwResultCode(result);
    }
    m_handle.reset(raw, [](sqlite3* db) { sqlite3_close_v2(db); });
    sqlite3_busy_timeout(raw, kBusyTimeoutMilliseconds);
}

void Database::exec(const std::string& sql) const {
    const int32_t result = sqlite3_exec(m_handle.get(), sql.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throwResultCode(result);
}

bool Database::tableExists(const std::string& qualifiedName, const char* type) const {
    const std::vector<std::string> parts = ZT_STD::splitRegex(qualifiedName, "[.]");
    if (parts.empty()) return false;
    std::string master = "sqlite_master";
    if (parts.size() == 2) {
        if (!isIdentifier(parts[0])) return false;
        master = parts[0] + ".sqlite_master";
    }
    Statement count(*this, "SELECT count(*) FROM " + master + " WHERE type=? AND name=?;");
    count.bindText(1, type ? type : "");
    count.bindText(2, parts.back());
    return count.step() == SQLITE_ROW && !count.isNull(0) && count.getInt64(0, 0) != 0;
}

int64_t Database::queryInt64(const std::string& sql) const {
    Statement query(*this, sql);
    const int32_t result = query.step();
    if (result != SQLITE_ROW) throwResultCode(result);
    return query.getInt64(0, 0);
}

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(m_handle.get(), "main") == 1;
}

std::string Database::fileName() const {
    const char* name = sqlite3_db_filename(m_handle.get(), "main");
    return name ? std::string(name) : std::string();
}

// ---------------------------------------------------------------- Statement

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::Statement(const Database& database, const std::string& sql) : m_database(database) {
    sqlite3_stmt* raw = nullptr;
    const int32_t result = sqlite3_prepare_v2(database.handle(), sql.c_str(), -1, &raw, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(raw);
        throwResultCode(result);
    }
    m_statement.reset(raw);
}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

void Statement::bindText(int32_t parameter, std::string_view text) {
    // A null pointer would bind NULL; an empty text must stay a text.
    const char* bytes = text.data() ? text.data() : "";
    const int32_t result =
        sqlite3_bind_text64(m_statement.get(), parameter, bytes, sqlite3_uint64(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
    if (result != SQLITE_OK) throwResultCode(result);
}

void Statement::bindInt64(int32_t parameter, int64_t value) {
    const int32_t result = sqlite3_bind_int64(m_statement.get(), parameter, value);
    if (result != SQLITE_OK) throwResultCode(result);
}

void Statement::bindNull(int32_t parameter) {
    const int32_t result = sqlite3_bind_null(m_statement.get(), parameter);
    if (result != SQLITE_OK) throwResultCode(result);
}

int32_t Statement::step() {
    return sqlite3_step(m_statement.get());
}

bool Statement::nextRow() {
    const int32_t result = sqlite3_step(m_statement.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throwResultCode(result);
}

void Statement::execute() {
    const int32_t result = sqlite3_step(m_statement.get());
    if (result != SQLITE_DONE && result != SQLITE_ROW) throwResultCode(result);
}

void Statement::reset() {
    // sqlite3_reset repeats the last step's error, which that step reported.
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
}

int64_t Statement::getInt64(int32_t column, int64_t nullValue) const {
    if (sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int64(m_statement.get(), column);
}

std::string Statement::getString(int32_t column) const {
    const auto* text = sqlite3_column_text(m_statement.get(), column);
    if (!text) return std::string();
    const int bytes = sqlite3_column_bytes(m_statement.get(), column);
    return std::string(reinterpret_cast<const char*>(text), size_t(bytes));
}

std::string_view Statement::getText(int32_t column) const {
    const auto* text = sqlite3_column_text(m_statement.get(), column);
    if (!text) return {};
    const int bytes = sqlite3_column_bytes(m_statement.get(), column);
    return {reinterpret_cast<const char*>(text), size_t(bytes)};
}

bool Statement::isNull(int32_t column) const {
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

// ---------------------------------------------------------------- LazyStatement

LazyStatement::LazyStatement(const Database& database, const std::string& sql)
    : m_database(database), m_sql(sql) {}

LazyStatement& LazyStatement::get() {
    if (m_statement) {
        m_statement->reset();
    } else {
        m_statement = std::make_unique<Statement>(m_database, m_sql);
    }
    m_index = 1;
    return *this;
}

void LazyStatement::release() {
    m_statement.reset();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(const Database& database, Begin begin) : m_database(database) {
    char* message = nullptr;
    const char* keywords =
        begin == Begin::Immediate ? "BEGIN IMMEDIATE TRANSACTION" : "BEGIN TRANSACTION";
    const int32_t result = sqlite3_exec(database.handle(), keywords, nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        logTransactionError(result, message);
        sqlite3_free(message);
        throwResultCode(result);
    }
}

bool Transaction::stillOpen() const {
    return sqlite3_get_autocommit(m_database.handle()) == 0;
}

Transaction::~Transaction() noexcept {
    if (!m_open || !stillOpen()) return;
    const int32_t result =
        sqlite3_exec(m_database.handle(), "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: ROLLBACK TRANSACTION failed - {}", sqlite3_errstr(result)).c_str());
    }
}

void Transaction::commit() {
    if (!m_open) return;
    const int32_t result =
        sqlite3_exec(m_database.handle(), "END TRANSACTION", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) {
        m_open = false;
        return;
    }
    throwResultCode(result);
}

void Transaction::requireOpen() const {
    if (m_open && !stillOpen()) throwResultCode(SQLITE_ABORT_ROLLBACK);
}

void Transaction::rollback() {
    if (m_open && stillOpen()) {
        const int32_t result =
            sqlite3_exec(m_database.handle(), "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) throwResultCode(result);
    }
    m_open = false;
}

// ---------------------------------------------------------------- statistics

void logSqlCount(const char* prefix, const char* label, const std::string& sql,
                 const Database& database) {
    try {
        const int64_t count = database.queryInt64(sql);
        ZT_STD::printv("%s%s:%d", prefix, label, int(count));
    } catch (const std::exception& e) {
        ZT_STD::printv("counting %s failed with error:%s.", label, e.what());
    }
}

}  // namespace ZT_Sqlite
