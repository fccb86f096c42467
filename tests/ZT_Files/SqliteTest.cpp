// The SQLite layer: one exception class per result code with SQLite's own
// texts, opening, the table check, single values, NULL columns and the
// scoped transaction.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "ZT_Files/Database/ZT_Sqlite.h"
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

TEST(Sqlite, TransactionsEndRollBackAndRefuseNesting) {
    ZT_Test::LogCapture log;
    ZT_Sqlite::Database db(":memory:");
    db.exec("CREATE TABLE t(x INTEGER);");
    {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(1);");
    }
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM t;"), 1);
    {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(2);");
        t.rollback();
    }  // a rolled-back transaction runs no END at its scope end
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM t;"), 1);
    {
        ZT_Sqlite::Transaction outer(db);
        try {
            ZT_Sqlite::Transaction inner(db);
            FAIL() << "a transaction inside a transaction began";
        } catch (const ZT_Sqlite::exceptions::error& e) {
            EXPECT_STREQ(e.what(), "SQL logic error");
        }
    }
    EXPECT_NE(log.text().find("SQLlite error in BEGIN TRANSACTION: #1-cannot start a transaction "
                              "within a transaction"),
              std::string::npos)
        << log.text();
    // Work done before an exception left the scope is kept (as each
    // statement on its own would be), and the end does not throw again.
    try {
        ZT_Sqlite::Transaction t(db);
        db.exec("INSERT INTO t VALUES(3);");
        throw std::runtime_error("a failure of the caller");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM t;"), 2);
}

}  // namespace
