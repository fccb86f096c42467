// The SQL of one search (a saved search, a recent one, or what the user
// types into the browser) over the preset database: the list of the presets
// it finds and their count, restricted to the folder the browser is rooted
// at, and the code that runs it on any connection (the main one, or the
// search worker's own).
//
// The list names each preset once (presetID, name, path, format); the
// listing reads the favourite marks apart. The conditions, in this order,
// each after " AND" but the first:
//   1. the display root's folder clause (sqlFolderClause on p.path);
//   2. the tag clauses (sqlTagClause, ZT_SearchText.h) with the root's tag;
//   3. the presets carrying an excluded tag, or junk while junk is hidden,
//      left out (junk by the listing, from the marks it reads, in the list);
//   4. the free text's condition (joinSqlClauses), in parentheses of its
//      own: when the file has the presets' trigram index and the condition
//      can be narrowed by it, its LIKE form on the presets the index names
//      (the index query bound as a parameter; the index only ever names
//      more presets than the condition finds, never fewer); otherwise
//      inside a subquery over every preset (joined to the search-text
//      table in its form);
//   5. the search path: the preset's folder is the path or lies below it,
//      the path bound as a parameter, never pasted.
// The list and the count use the same conditions, so they find the same
// presets.
//
// Thread contract: buildSearchQuery anywhere; the runners on the thread
// that owns the connection passed (never the audio thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchText.h"

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Presets {

struct SearchItem;

// Where and how a search looks.
struct SearchScope {
    std::string displayRoot = "/";   // the database folder the browser is rooted at
    std::optional<int64_t> rootTag;  // that folder's tag, when it stands for one
    bool showJunk = false;
    SearchTextForm form = SearchTextForm::kLike;
    // The file has the trigram index of the search text: a search in the
    // search-text form reads only the rows it names.
    bool indexed = false;
};

struct SearchQuery {
    // presetID, name, path, format; one row per preset. Unordered: the rows
    // are sorted in the tree's name order afterwards, and an ORDER BY's
    // sort of every row would be thrown away.
    std::string listSQL;
    std::string countSQL;               // one row, one column
    std::vector<std::string> bindings;  // the texts bound to ?1, ?2, ...
    // The list's statement leaves junk in (the count's does not): the
    // listing drops the presets marked junk.
    bool listHidesJunk = false;

    // The query as one text (SQL and bindings): equal keys, equal answers
    // on an unchanged database.
    std::string key() const;
};

SearchQuery buildSearchQuery(const SearchItem& item, const ZT_Tags::Description& description,
                             const SearchScope& scope);

// The presets of a list query read once, with their favourite marks (the
// smallest tag id below 10000 of each, read apart in one pass over the tag
// index): their count at once, then the first page or all of them as
// records in the tree's name order (compareNamesLocalized). The first page of a broad search costs
// a partial sort: over 31,000 presets about 8 ms where the whole order takes 20 ms more
// (bench_PresetSearch).
class SearchListing {
public:
    // Reads every row; throws the SQLite layer's exceptions (an interrupt
    // among them). Stops early, with no rows, once `cancelled` is set.
    SearchListing(const ZT_Sqlite::Database& connection, const SearchQuery& query,
                  const std::atomic<bool>* cancelled = nullptr);

    size_t count() const { return m_rows.size(); }
    std::vector<std::unique_ptr<PresetRecord>> firstPage(
        size_t rows, const std::vector<PresetRoot>& roots) const;
    std::vector<std::unique_ptr<PresetRecord>> all(const std::vector<PresetRoot>& roots) const;

private:
    // The texts of the rows live in two stores, not in a string each (two
    // allocations per preset were a tenth of a search listing 30,000).
    struct Row {
        int64_t presetID;
        int32_t format;
        int32_t mark;
        uint32_t nameAt;  // in m_names
        uint32_t nameLength;
        uint32_t folder;  // in m_folders
    };
    std::string_view nameOf(const Row& row) const {
        return {m_names.data() + row.nameAt, row.nameLength};
    }
    std::vector<std::unique_ptr<PresetRecord>> records(const std::vector<size_t>& order,
                                                       const std::vector<PresetRoot>& roots) const;

    std::vector<Row> m_rows;
    std::string m_names;                // every name, one after the other
    std::deque<std::string> m_folders;  // each database folder once
};

// All presets of a list query in the tree's name order.
std::vector<std::unique_ptr<PresetRecord>> runSearchList(
    const ZT_Sqlite::Database& connection, const SearchQuery& query,
    const std::vector<PresetRoot>& roots, const std::atomic<bool>* cancelled = nullptr);
int32_t runSearchCount(const ZT_Sqlite::Database& connection, const SearchQuery& query);

}  // namespace ZT_Presets
