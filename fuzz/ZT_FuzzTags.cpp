/*
 * Keeps one in-memory SQLite connection whose starting tables are built once, moved into the
 * attached database and committed. Each input then builds on that state inside a transaction, has
 * a description loaded or partly reloaded from the uncommitted result, and is rolled back.
 * Exceptions from building or reading end an input quietly, while a description that breaks its
 * ordering or range rules traps.
 */
#include "fuzz/ZT_FuzzTags.h"

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "fuzz/ZT_FuzzSupport.h"

#include <sqlite3.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ZT_Fuzz {

namespace {

// Moves every table the main database holds into "tagsDB": the same
// schema (its text as SQLite keeps it, the name qualified), the rows, and
// the main database's table dropped.
void moveIntoTagsDB(const ZT_Sqlite::Database& connection) {
    // The list is read to its end before any table changes, since SQLite refuses to drop a table
    // while a SELECT on the connection is still running.
    std::vector<std::pair<std::string, std::string>> tables;
    ZT_Sqlite::Statement schema(connection,
                                "SELECT name, sql FROM main.sqlite_master WHERE type='table';");
    while (schema.nextRow()) tables.emplace_back(schema.getString(0), schema.getString(1));
    const std::string create = "CREATE TABLE ";
    for (const auto& [name, sql] : tables) {
        // The schema name is spliced in after the 13 characters of the prefix: "CREATE TABLE T(a)"
        // becomes "CREATE TABLE tagsDB.T(a);". Text with another beginning, such as a virtual
        // table's, aborts.
        if (sql.compare(0, create.size(), create) != 0) std::abort();
        connection.exec(create + "tagsDB." + sql.substr(create.size()) + ";");
        connection.exec("INSERT INTO tagsDB." + name + " SELECT * FROM main." + name + ";");
        // SQLite searches main before attached databases, so a table left here would capture the
        // builders' unqualified names.
        connection.exec("DROP TABLE main." + name + ";");
    }
}

// Ids must rise strictly, so duplicates trap too: in a group with range 10 to 20, tags 10, 12, 12
// stop at the second 12. The tag order starts afresh in each group. A trap is no C++ exception, so
// the callers' catch blocks cannot swallow it.
void checkDescription(const ZT_Tags::Description& description) {
    int64_t lastGroup = INT64_MIN;
    for (const auto& group : description.groups) {
        if (!group || group->tagGroupID <= lastGroup) __builtin_trap();
        lastGroup = group->tagGroupID;
        int64_t lastTag = INT64_MIN;
        for (const ZT_Tags::Tag& tag : group->tags) {
            if (tag.tagID <= lastTag || tag.tagID < group->minTagID || tag.tagID > group->maxTagID)
                __builtin_trap();
            lastTag = tag.tagID;
        }
    }
}

}  // namespace

const ZT_Sqlite::Database& tagsConnection(
    const std::function<void(const ZT_Sqlite::Database&)>& prepare) {
    // Only the first call runs its prepare; later calls get the same connection and ignore their
    // argument.
    static const ZT_Sqlite::Database* connection = [&] {
        scratchHome();
        auto* made = new ZT_Sqlite::Database(":memory:");
        made->exec("ATTACH ':memory:' AS tagsDB;");
        made->exec("BEGIN;");
        prepare(*made);
        moveIntoTagsDB(*made);
        made->exec("COMMIT;");
        return made;
    }();
    return *connection;
}

void buildAndDescribe(const ZT_Sqlite::Database& connection,
                      const std::function<void(const ZT_Sqlite::Database&)>& build) {
    connection.exec("BEGIN;");
    try {
        build(connection);
        ZT_Tags::Description description;
        // The load uses the connection that holds the open transaction, so it sees the rows build
        // has not committed.
        ZT_Tags::Description::load(description, connection);
        checkDescription(description);
    } catch (const std::exception&) {
        // The reader refused the text (its documented exceptions).
    }
    // An error may have ended the transaction already.
    if (!sqlite3_get_autocommit(connection.handle())) connection.exec("ROLLBACK;");
}

void buildAndReloadNKS(const ZT_Sqlite::Database& connection,
                       const std::function<void(const ZT_Sqlite::Database&)>& build) {
    // Loaded before BEGIN, so it holds the committed groups and tags; inside the transaction it
    // would keep the first input's changes for all later ones.
    static ZT_Tags::Description* description = [&] {
        auto* loaded = new ZT_Tags::Description;
        ZT_Tags::Description::load(*loaded, connection);
        checkDescription(*loaded);
        return loaded;
    }();
    connection.exec("BEGIN;");
    try {
        build(connection);
        ZT_Tags::Description::reloadNKS(*description, connection);
    } catch (const std::exception&) {
        // The reader refused the text (its documented exceptions).
    }
    // Autocommit is nonzero when no transaction is open, and a ROLLBACK would then itself be an
    // error.
    if (!sqlite3_get_autocommit(connection.handle())) connection.exec("ROLLBACK;");
}

const std::string& productTagDefinition() {
    static const std::string text = [] {
        std::ifstream in(std::string(ZT_FUZZ_SOURCE_DIR) +
                         "/Content/Vorn/Pulsemire/Scripts/Pulsemire_Presets.tags");
        std::ostringstream all;
        all << in.rdbuf();
        // A file that cannot be opened also ends up here as empty text.
        if (all.str().empty()) std::abort();
        return all.str();
    }();
    return text;
}

}  // namespace ZT_Fuzz
