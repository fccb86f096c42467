#include "ZT_Files/Database/ZT_SearchQuery.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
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
    std::string text = listSQL + (listHidesJunk ? "\x1fno junk" : "");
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
    // 3. Exclusions. Junk is left out by the count's statement; the list's
    // leaves it to the listing, which reads every preset's mark anyway: a
    // test per preset in SQL was a fifth of a search listing 31,000.
    const auto excluded = [](const std::vector<int64_t>& ids) {
        if (ids.empty()) return std::string();
        return " AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE " +
               (ids.size() == 1 ? "tm.tagID=" + std::to_string(ids[0])
                                : "tm.tagID IN (" + appendIdList(ids, ",") + ")") +
               ")";
    };
    std::vector<int64_t> excludedCounted = item.tagsExcluded;
    if (!scope.showJunk) excludedCounted.insert(excludedCounted.begin(), 0);
    std::string listed = excluded(item.tagsExcluded);
    std::string counted = excluded(excludedCounted);
    query.listHidesJunk = !scope.showJunk;
    // 4. The free text, in parentheses of its own.
    std::string from = "main.presets p";
    std::string rest;
    if (!item.searchString.empty()) {
        const std::vector<std::string> tokens = tokenizeSearchText(item.searchString);
        bool likeTerms = false;
        std::string indexQuery;
        const std::string condition = joinSqlClauses(tokens, scope.form, likeTerms, indexQuery);
        if (!condition.empty() && scope.indexed && !indexQuery.empty()) {
            // Only the presets the trigram index names are read, each
            // tested by the condition's LIKE form on its own columns: "warm"
            // over 100,000 presets reads 15,000 of them (bench_PresetSearch).
            query.bindings.push_back(indexQuery);
            from =
                "(SELECT rowid AS id FROM main.searchIndex WHERE searchIndex MATCH ?1) f "
                "CROSS JOIN main.presets p ON p.presetID = f.id";
            rest += " AND (" + joinSqlClauses(tokens, SearchTextForm::kLike) + ")";
        } else if (!condition.empty()) {
            // Every preset is tested. The search-text table alone when no
            // term needs a preset column: joining the presets costs a
            // look-up per preset (20 ms over 100,000).
            const char* table = scope.form == SearchTextForm::kLike ? "main.presets"
                                : likeTerms ? "main.presets JOIN main.searchText USING (presetID)"
                                            : "main.searchText";
            rest += std::string(" AND p.presetID IN (SELECT presetID FROM ") + table + " WHERE (" +
                    condition + ") )";
        }
    }
    // 5. The search path, bound: the folder itself or a folder below it.
    if (!item.searchPath.empty()) {
        std::string folder = item.searchPath;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        query.bindings.push_back(folder);
        query.bindings.push_back(globPattern(folder) + "/*");
        const size_t n = query.bindings.size();
        rest += " AND (p.path = ?" + std::to_string(n - 1) + " OR p.path GLOB ?" +
                std::to_string(n) + ")";
    }
    query.listSQL = "SELECT p.presetID, p.name, p.path, p.format FROM " + from + " WHERE" + shared +
                    listed + rest + ";";
    query.countSQL = "SELECT COUNT(*) FROM " + from + " WHERE" + shared + counted + rest + ";";
    return query;
}

SearchListing::SearchListing(const ZT_Sqlite::Database& connection, const SearchQuery& query,
                             const std::atomic<bool>* cancelled) {
    ZT_Sqlite::Statement statement(connection, query.listSQL);
    bindAll(statement, query.bindings);
    // Many presets share a folder, and the rows of one folder mostly come
    // one after the other.
    std::unordered_map<std::string_view, uint32_t> folders;
    std::string_view lastFolder;
    uint32_t lastFolderIndex = 0;
    // One row per preset: the query joins nothing that could repeat one.
    while (statement.nextRow()) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            m_rows.clear();
            return;
        }
        const std::string_view name = statement.getText(1);
        const std::string_view folder = statement.getText(2);
        if (m_rows.empty() || folder != lastFolder) {
            auto found = folders.find(folder);
            if (found == folders.end()) {
                // The map's keys view the stored folders (a deque: they stay
                // where they are as more are added).
                m_folders.emplace_back(folder);
                found = folders.emplace(m_folders.back(), uint32_t(m_folders.size() - 1)).first;
            }
            lastFolderIndex = found->second;
            lastFolder = m_folders[lastFolderIndex];
        }
        m_rows.push_back({statement.getInt64(0, 0), int32_t(statement.getInt64(3, 0)), -1,
                          uint32_t(m_names.size()), uint32_t(name.size()), lastFolderIndex});
        m_names.append(name);
    }
    if (m_rows.empty()) return;
    // The favourite marks (tag ids below 10000) of all presets in one read
    // of the tag index, the smallest of a preset's: a look-up per preset
    // found cost 35 ms of a search finding 30,000 (bench_PresetSearch).
    std::unordered_map<int64_t, int32_t> marks;
    ZT_Sqlite::Statement marked(connection,
                                "SELECT presetID, tagID FROM main.tagMap WHERE tagID < " +
                                    std::to_string(kFirstOrdinaryTagID) + ";");
    while (marked.nextRow()) {
        const int32_t mark = int32_t(marked.getInt64(1, -1));
        const auto [at, added] = marks.emplace(marked.getInt64(0, 0), mark);
        if (!added && mark < at->second) at->second = mark;
    }
    if (marks.empty()) return;
    for (Row& row : m_rows) {
        const auto mark = marks.find(row.presetID);
        if (mark != marks.end()) row.mark = mark->second;
    }
    // Junk: a preset whose smallest mark is 0 carries the junk mark.
    if (query.listHidesJunk) {
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                    [](const Row& row) { return row.mark == 0; }),
                     m_rows.end());
    }
}

std::vector<std::unique_ptr<PresetRecord>> SearchListing::records(
    const std::vector<size_t>& order, const std::vector<PresetRoot>& roots) const {
    std::vector<std::unique_ptr<PresetRecord>> out;
    out.reserve(order.size());
    // Each folder is mapped to the disk once.
    std::vector<std::optional<std::string>> onDisk(m_folders.size());
    for (const size_t i : order) {
        const Row& row = m_rows[i];
        std::optional<std::string>& disk = onDisk[row.folder];
        if (!disk) disk = toFileSystemPath(roots, m_folders[row.folder]);
        auto record = makePresetRecord(row.presetID, row.format, std::string(nameOf(row)),
                                       m_folders[row.folder], row.mark, {});
        record->fileSystemFolder = *disk;
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<std::unique_ptr<PresetRecord>> SearchListing::firstPage(
    size_t rows, const std::vector<PresetRoot>& roots) const {
    std::vector<std::string_view> names;
    names.reserve(m_rows.size());
    for (const Row& row : m_rows) names.push_back(nameOf(row));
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
