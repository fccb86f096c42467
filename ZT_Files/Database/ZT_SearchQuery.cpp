#include "ZT_Files/Database/ZT_SearchQuery.h"

#include <string_view>
#include <unordered_map>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZentrixFrame/Files/ZT_FinderOrder.h"

namespace ZT_Presets {

namespace {

void bindAll(ZT_Sqlite::Statement& statement, const std::vector<std::string>& bindings) {
    for (size_t i = 0; i < bindings.size(); ++i) statement.bindText(int32_t(i + 1), bindings[i]);
}

}  // namespace

std::string SearchQuery::key() const {
    std::string text = listSQL;
    for (const std::string& b : bindings) {
        text += '\x1f';
        text += b;
    }
    return text;
}

SearchQuery buildSearchQuery(const SearchItem& item, const ZT_Tags::Description& description,
                             const SearchScope& scope) {
    SearchQuery query;
    // 1. The display root; every later condition follows an " AND".
    std::string shared = " " + sqlFolderClause(scope.displayRoot, "p.path");
    bool needAnd = true;
    // 2. Tags.
    shared += sqlTagClause(item, description, scope.rootTag, needAnd);
    // 3. Exclusions (the list's and the count's text differ, not their rows).
    std::string excludedList, excludedCount;
    if (!item.tagsExcluded.empty() || !scope.showJunk) {
        std::string tags;
        if (item.tagsExcluded.empty()) {
            tags = "tm.tagID=0";
        } else {
            tags = "tm.tagID IN (" + std::string(scope.showJunk ? "" : "0,") +
                   appendIdList(item.tagsExcluded, ",") + ")";
        }
        excludedList =
            " AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE " + tags +
            " GROUP BY tm.presetID)";
        excludedCount =
            " AND p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE " +
            tags + ")";
    }
    // 4. The free text, in parentheses of its own.
    std::string text;
    if (!item.searchString.empty()) {
        bool likeTerms = false;
        std::string indexQuery;
        const std::string condition = joinSqlClauses(tokenizeSearchText(item.searchString),
                                                     scope.form, likeTerms, indexQuery);
        // The search-text table alone when no term needs a preset column:
        // joining the presets costs a look-up per preset (20 ms over
        // 100,000).
        const char* table = scope.form == SearchTextForm::kLike ? "main.presets"
                             : likeTerms ? "main.presets JOIN main.searchText USING (presetID)"
                                         : "main.searchText";
        if (!condition.empty()) {
            // The rows the trigram index names, not all of them, are
            // tested: "warm" over 100,000 presets read 15,000 rows instead
            // of 100,000 (bench_PresetSearch).
            std::string narrowed;
            if (scope.form == SearchTextForm::kSearchText && scope.indexed && !indexQuery.empty()) {
                query.bindings.push_back(indexQuery);
                narrowed = "presetID IN (SELECT rowid FROM main.searchIndex WHERE searchIndex MATCH ?" +
                           std::to_string(query.bindings.size()) + ") AND ";
            }
            text = std::string(" AND p.presetID IN (SELECT presetID FROM ") + table + " WHERE " +
                   narrowed + "(" + condition + ") )";
        }
    }
    // 5. The search path, bound: the folder itself or a folder below it.
    std::string path;
    if (!item.searchPath.empty()) {
        std::string folder = item.searchPath;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        query.bindings.push_back(folder);
        query.bindings.push_back(globPattern(folder) + "/*");
        const size_t n = query.bindings.size();
        path = " AND (p.path = ?" + std::to_string(n - 1) + " OR p.path GLOB ?" + std::to_string(n) + ")";
    }
    query.listSQL =
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
        "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE" +
        shared + excludedList + text + path + ";";
    query.countSQL = "SELECT COUNT(p.presetID) FROM main.presets p WHERE" + shared +
                     excludedCount + text + path + ";";
    return query;
}

SearchListing::SearchListing(const ZT_Sqlite::Database& connection, const SearchQuery& query,
                             const std::atomic<bool>* cancelled) {
    ZT_Sqlite::Statement statement(connection, query.listSQL);
    bindAll(statement, query.bindings);
    std::unordered_map<int64_t, size_t> index;
    while (statement.nextRow()) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            m_rows.clear();
            return;
        }
        const int64_t id = statement.getInt64(0, 0);
        const int32_t mark = int32_t(statement.getInt64(4, -1));
        const auto [at, added] = index.emplace(id, m_rows.size());
        if (!added) {
            // A preset with a mark row and another: the mark counts.
            if (mark >= 0 && m_rows[at->second].mark < 0) m_rows[at->second].mark = mark;
            continue;
        }
        m_rows.push_back({id, int32_t(statement.getInt64(3, 0)), mark, statement.getString(1),
                          statement.getString(2)});
    }
}

std::vector<std::unique_ptr<PresetRecord>> SearchListing::records(
    const std::vector<size_t>& order, const std::vector<PresetRoot>& roots) const {
    std::vector<std::unique_ptr<PresetRecord>> out;
    out.reserve(order.size());
    // Many rows share a folder: each folder is mapped to the disk once.
    std::unordered_map<std::string_view, std::string> onDisk;
    for (const size_t i : order) {
        const Row& row = m_rows[i];
        auto disk = onDisk.find(row.folder);
        if (disk == onDisk.end())
            disk = onDisk.emplace(row.folder, toFileSystemPath(roots, row.folder)).first;
        auto record = makePresetRecord(row.presetID, row.format, row.name, row.folder, row.mark, {});
        record->fileSystemFolder = disk->second;
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<std::unique_ptr<PresetRecord>> SearchListing::firstPage(
    size_t rows, const std::vector<PresetRoot>& roots) const {
    std::vector<std::string_view> names;
    names.reserve(m_rows.size());
    for (const Row& row : m_rows) names.push_back(row.name);
    return records(finderOrderOf(names, rows), roots);
}

std::vector<std::unique_ptr<PresetRecord>> SearchListing::all(
    const std::vector<PresetRoot>& roots) const {
    return firstPage(m_rows.size(), roots);
}

std::vector<std::unique_ptr<PresetRecord>> runSearchList(const ZT_Sqlite::Database& connection,
                                                         const SearchQuery& query,
                                                         const std::vector<PresetRoot>& roots,
                                                         const std::atomic<bool>* cancelled) {
    return SearchListing(connection, query, cancelled).all(roots);
}

int32_t runSearchCount(const ZT_Sqlite::Database& connection, const SearchQuery& query) {
    ZT_Sqlite::Statement statement(connection, query.countSQL);
    bindAll(statement, query.bindings);
    return statement.nextRow() ? int32_t(statement.getInt64(0, 0)) : 0;
}

}  // namespace ZT_Presets
