// The SQLite layer: one exception class per result code with SQLite's own
// texts, opening, the table check, single values, NULL columns and the
// scoped transaction (kept only when committed; a full disk's own error).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace {

template <class E>
void sqliteExpectThrow(int32_t code, const char* text) {
    try {
        ZT_Sqlite::throwResultCode(code);
        FAIL() << "code " << code << " did not throw";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), text) << code;
        // Exactly this class: an extended code is not reduced to its primary.
        EXPECT_EQ(typeid(e), typeid(E)) << code;
    }
}

TEST(Sqlite, ResultCodesThrowTheirClassWithSqlitesText) {
    using namespace ZT_Sqlite;
    sqliteExpectThrow<exceptions::constraint>(19, "constraint failed");
    sqliteExpectThrow<sqlite_exception>(2067, "constraint failed");
    sqliteExpectThrow<sqlite_exception>(516, "abort due to ROLLBACK");
    sqliteExpectThrow<exceptions::internal>(2, "unknown error");
    sqliteExpectThrow<sqlite_exception>(101, "no more rows available");
    sqliteExpectThrow<exceptions::notadb>(26, "file is not a database");
    sqliteExpectThrow<exceptions::error>(1, "SQL logic error");
    // Every one of them is a std::runtime_error.
    EXPECT_THROW(throwResultCode(14), std::runtime_error);
    EXPECT_THROW(throwResultCode(0), std::runtime_error);
}

TEST(Sqlite, OpeningInAMissingFolderFails) {
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "no" / "such.db").string();
    try {
        ZT_Sqlite::Database db(path);
        FAIL() << "opened " << path;
    } catch (const ZT_Sqlite::exceptions::cantopen& e) {
        EXPECT_STREQ(e.what(), "unable to open database file");
    }
}

TEST(Sqlite, TablesValuesAndNullColumns) {
    ZT_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE dirCache(a INTEGER, b TEXT);INSERT INTO dirCache VALUES(NULL, NULL);");
    EXPECT_TRUE(db.tableExists("dirCache", "table"));
    EXPECT_TRUE(db.tableExists("main.dirCache", "table"));
    EXPECT_FALSE(db.tableExists("main.dirCache", "index"));
    EXPECT_FALSE(db.tableExists("other", "table"));
    // A schema that is no identifier is refused, not pasted into SQL.
    EXPECT_FALSE(db.tableExists("x' OR '1'='1.dirCache", "table"));

    EXPECT_EQ(db.queryInt64("SELECT a FROM dirCache;"), 0);  // NULL
    EXPECT_THROW(db.queryInt64("SELECT a FROM dirCache WHERE a=1;"), ZT_Sqlite::sqlite_exception);
    ZT_Sqlite::Statement s(db, "SELECT a, b, '' FROM dirCache;");
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.getInt64(0, -7), -7);
    EXPECT_TRUE(s.isNull(1));
    EXPECT_EQ(s.getString(1), "");
    EXPECT_FALSE(s.isNull(2));
    EXPECT_EQ(s.getString(2), "");
    EXPECT_EQ(s.step(), SQLITE_DONE);

    // Texts are bound with their length: an embedded NUL survives.
    ZT_Sqlite::Statement insert(db, "INSERT INTO dirCache(b) VALUES(?);");
    insert.bindText(1, std::string("a\0b", 3));
    EXPECT_EQ(insert.step(), SQLITE_DONE);
    ZT_Sqlite::Statement read(db, "SELECT b FROM dirCache WHERE b IS NOT NULL;");
    ASSERT_EQ(read.step(), SQLITE_ROW);
    EXPECT_EQ(read.getString(0), std::string("a\0b", 3));
    EXPECT_THROW(ZT_Sqlite::Statement(db, "SELEKT 1;"), ZT_Sqlite::exceptions::error);
    ZT_Sqlite::Statement fresh(db, "INSERT INTO dirCache(a) VALUES(?);");
    EXPECT_THROW(fresh.bindInt64(5, 1), ZT_Sqlite::exceptions::range);
}

// Only commit stores a transaction's work: a scope left by an early return
// or an exception rolls back, without a second exception.
TEST(Sqlite, TransactionsCommitRollBackAndRefuseNesting) {
    ZT_Test::LogCapture log;
    ZT_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE t(x INTEGER);");
    const auto rows = [&] { return db.queryInt64("SELECT count(*) FROM t;"); };
    {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(1);");
        t.commit();
    }
    EXPECT_EQ(rows(), 1);
    {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(2);");
        t.rollback();
        t.rollback();  // once rolled back, nothing is left to do
    }                  // a rolled-back transaction runs nothing at its scope end
    EXPECT_EQ(rows(), 1);
    {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(3);");
    }  // neither committed nor rolled back
    EXPECT_EQ(rows(), 1);
    try {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(4);");
        throw std::runtime_error("a failure of the caller");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a failure of the caller");
    }
    EXPECT_EQ(rows(), 1);
    // Each time the connection was left without a transaction.
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
    {
        ZT_Sqlite::Transaction outer(db);
        try {
            ZT_Sqlite::Transaction inner(db);
            FAIL() << "a transaction inside a transaction began";
        } catch (const ZT_Sqlite::exceptions::error& e) {
            EXPECT_STREQ(e.what(), "SQL logic error");
        }
        outer.commit();
    }
    EXPECT_NE(log.text().find("SQLlite error in BEGIN TRANSACTION: #1-cannot start a transaction "
                              "within a transaction"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find("ROLLBACK TRANSACTION failed"), std::string::npos) << log.text();
}

// A full disk under a one-row insert: SQLite rolls the whole transaction
// back itself. The failure that reaches the caller is the disk's; the
// rollback that follows (explicit, or at the scope end) finds nothing to
// undo and neither throws nor hides it; the file is whole and as before.
TEST(Sqlite, AFullDiskKeepsItsOwnErrorAndTheFileAsItWas) {
    ZT_Test::TempDir dir;
    ZT_Test::FullDiskVfs disk;
    ZT_Test::LogCapture log;
    for (const bool explicitRollback : {true, false}) {
        SCOPED_TRACE(explicitRollback ? "rollback" : "scope end");
        const std::string path = (dir.path() / (explicitRollback ? "a.db" : "b.db")).string();
        ZT_Sqlite::Database db(path);
        db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(x BLOB); INSERT INTO t VALUES(1);");
        // A small cache: the inserts below spill to the disk before the end.
        db.exec("PRAGMA cache_size=5;");
        std::string first;
        try {
            ZT_Sqlite::Transaction t(db, ZT_Sqlite::Transaction::Begin::Immediate);
            disk.arm();
            try {
                for (int i = 0; i < 200; ++i) db.exec("INSERT INTO t VALUES(randomblob(3000));");
                t.commit();
            } catch (const std::runtime_error&) {
                ASSERT_NE(sqlite3_get_autocommit(db.handle()), 0) << "SQLite kept the transaction";
                if (explicitRollback) t.rollback();
                throw;
            }
        } catch (const std::runtime_error& e) {
            first = e.what();
        }
        disk.disarm();
        EXPECT_EQ(first, "database or disk is full");
        EXPECT_EQ(db.queryInt64("SELECT count(*) FROM t;"), 1);
        ZT_Sqlite::Statement check(db, "PRAGMA integrity_check;");
        ASSERT_TRUE(check.nextRow());
        EXPECT_EQ(check.getString(0), "ok");
    }
    EXPECT_EQ(log.text().find("ROLLBACK TRANSACTION failed"), std::string::npos) << log.text();
}

// A kept statement: prepared once, reset and rebound per use, its running
// index counting parameters from 1 and columns from 0; released, it is
// prepared again.
TEST(Sqlite, LazyStatementsAreReusedWithTheirRunningIndex) {
    ZT_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE t(a INTEGER, b TEXT);");
    static const std::string insertText = "INSERT INTO t VALUES(?, ?);";
    static const std::string selectText = "SELECT a, b FROM t WHERE a=?;";
    ZT_Sqlite::LazyStatement insert(db, insertText);
    ZT_Sqlite::LazyStatement select(db, selectText);
    for (int i = 1; i <= 3; ++i) {
        ZT_Sqlite::LazyStatement& s = insert.get();
        s.bindInt64(i);
        s.bindText("row " + std::to_string(i));
        EXPECT_EQ(s.index(), 3);
        EXPECT_EQ(s.step(), SQLITE_DONE);
    }
    ZT_Sqlite::LazyStatement& s = select.get();
    s.bindInt64(2);
    s.setIndex(0);
    ASSERT_TRUE(s.nextRow());
    EXPECT_EQ(s.getInt64(-1), 2);
    EXPECT_EQ(s.getString(), "row 2");
    select.release();
    EXPECT_FALSE(select.isPrepared());
    // After get() every parameter is NULL again: nothing matches a = NULL.
    select.get().setIndex(0);
    EXPECT_FALSE(select.nextRow());
    EXPECT_TRUE(select.isPrepared());
}

// A kept statement first used after the string it was made from has gone
// (a text destroyed with the static destructors while a scan thread still
// runs): it prepares from its own copy.
TEST(Sqlite, ALazyStatementOutlivesTheTextItWasMadeFrom) {
    ZT_Sqlite::Database db(":memory:");
    auto text = std::make_unique<std::string>("SELECT 'a lazy statement''s own copy of its text';");
    ZT_Sqlite::LazyStatement statement(db, *text);
    text.reset();
    ZT_Sqlite::LazyStatement& s = statement.get();
    s.setIndex(0);
    ASSERT_TRUE(s.nextRow());
    EXPECT_EQ(s.getString(), "a lazy statement's own copy of its text");
}

// Another connection's lock: a write waits for it (the busy timeout) and
// succeeds once it ends; a loop over rows that still meets it gets an
// exception, never an early end of its rows.
TEST(Sqlite, LocksOfOtherConnectionsAreWaitedForAndABusyStepIsAnError) {
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "busy.db").string();
    ZT_Sqlite::Database writer(path);
    writer.exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES(1), (2), (3);");
    ZT_Sqlite::Database other(path);
    {
        ZT_Sqlite::Transaction hold(writer, ZT_Sqlite::Transaction::Begin::Immediate);
        // The lock held for 300 ms is the time under test; counted from
        // before the thread starts, the write's wait is never shorter (the
        // thread may start late on a loaded machine).
        const auto start = std::chrono::steady_clock::now();
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            hold.commit();
        });
        other.exec("INSERT INTO t VALUES(4);");  // waits for the end
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        release.join();
    }
    EXPECT_EQ(other.queryInt64("SELECT count(*) FROM t;"), 4);

    // Without a timeout (as after the timeout ran out), an exclusive lock in
    // rollback-journal mode makes the reader's step busy.
    writer.exec("BEGIN EXCLUSIVE; UPDATE t SET x = x + 1;");
    sqlite3_busy_timeout(other.handle(), 0);
    ZT_Sqlite::Statement rows(other, "SELECT x FROM t;");
    EXPECT_THROW(rows.nextRow(), ZT_Sqlite::exceptions::busy);
    writer.exec("ROLLBACK;");
}

TEST(Sqlite, CountStatisticsLogTheirLineOrTheFailure) {
    ZT_Test::LogCapture log;
    ZT_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE presets(x INTEGER); INSERT INTO presets VALUES(1), (2);");
    ZT_Sqlite::logSqlCount("  ", "presets", "SELECT COUNT(*) FROM presets;", db);
    ZT_Sqlite::logSqlCount("  ", "fav dump cache", "SELECT COUNT(*) FROM favDump;", db);
    EXPECT_NE(log.text().find("  presets:2\n"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("counting fav dump cache failed with error:SQL logic error."),
              std::string::npos)
        << log.text();
}

}  // namespace
