// Search text to SQL: a text as the user types it into the browser (free
// text with operators, quoted phrases, field keys, "#" tag segments) turned
// into a search item and the list and count queries of both search forms
// (LIKE over the preset columns; instr over the search-text table, or LIKE
// on the presets the trigram index names), each
// prepared with its bindings and run against an in-memory copy of a real
// preset database (schema and tags database made by the product's set-up,
// a few presets indexed).
//
// Every text must give SQL that SQLite accepts and runs: a query that does
// not prepare (a syntax error) or fails while it runs is a finding, since
// the browser would show an error and list nothing.
//
// dictionary: search.dict
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "fuzz/ZT_FuzzPresets.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace fuzz_search_sql {

// The preset database's main and attached tags database copied into memory
// under the same names (sqlite3's online backup), once.
sqlite3* memoryCopy() {
    static sqlite3* copy = [] {
        const ZT_Presets::Database& database = ZT_Fuzz::presetDatabase();
        sqlite3* memory = nullptr;
        if (sqlite3_open(":memory:", &memory) != SQLITE_OK ||
            sqlite3_exec(memory, "ATTACH ':memory:' AS tagsDB;", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
            std::abort();
        for (const char* schema : {"main", "tagsDB"}) {
            sqlite3_backup* backup =
                sqlite3_backup_init(memory, schema, database.connection().handle(), schema);
            if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE) std::abort();
            sqlite3_backup_finish(backup);
        }
        return memory;
    }();
    return copy;
}

// Prepared statements by their SQL text. The text follows from the search's
// form (how many words, which keys and tags), its values are bound, so
// most inputs give texts an earlier input gave: those are reset and bound
// anew rather than prepared again (the preparation of the four queries was
// a third of an input's time). A text is prepared, and so checked, the
// first time it comes; the cache is emptied when it holds kMaxStatements.
constexpr size_t kMaxStatements = 512;

sqlite3_stmt* preparedFor(sqlite3* memory, const std::string& sql) {
    static std::unordered_map<std::string, sqlite3_stmt*> statements;
    if (const auto found = statements.find(sql); found != statements.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    if (statements.size() >= kMaxStatements) {
        for (const auto& entry : statements) sqlite3_finalize(entry.second);
        statements.clear();
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(memory, sql.c_str(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "search SQL refused: %s\n%s\n", sqlite3_errmsg(memory), sql.c_str());
        __builtin_trap();
    }
    statements.emplace(sql, statement);
    return statement;
}

void runQuery(sqlite3* memory, const std::string& sql, const std::vector<std::string>& bindings) {
    sqlite3_stmt* statement = preparedFor(memory, sql);
    for (size_t i = 0; i < bindings.size(); ++i)
        sqlite3_bind_text(statement, int(i + 1), bindings[i].data(), int(bindings[i].size()),
                          SQLITE_TRANSIENT);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (result != SQLITE_DONE) {
        std::fprintf(stderr, "search SQL failed: %s\n%s\n", sqlite3_errmsg(memory), sql.c_str());
        __builtin_trap();
    }
    sqlite3_reset(statement);
}

}  // namespace fuzz_search_sql

ZT_FUZZ_TARGET(search_sql) {
    sqlite3* memory = fuzz_search_sql::memoryCopy();
    const ZT_Tags::Description& description = ZT_Fuzz::presetDatabase().tagDescription();
    ZT_Presets::SearchItem item;
    item.setSearch(std::string(reinterpret_cast<const char*>(data), size), {}, {}, description);
    for (const ZT_Presets::SearchTextForm form :
         {ZT_Presets::SearchTextForm::kLike, ZT_Presets::SearchTextForm::kSearchText}) {
        ZT_Presets::SearchScope scope;
        scope.form = form;
        scope.showJunk = size % 2 == 1;
        // The search-text form as the list model builds it: with the
        // trigram index, whose query FTS5 reads when the statement runs.
        scope.indexed = form == ZT_Presets::SearchTextForm::kSearchText;
        const ZT_Presets::SearchQuery query =
            ZT_Presets::buildSearchQuery(item, description, scope);
        fuzz_search_sql::runQuery(memory, query.listSQL, query.bindings);
        fuzz_search_sql::runQuery(memory, query.countSQL, query.bindings);
    }
    return 0;
}
