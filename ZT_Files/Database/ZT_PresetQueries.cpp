// The read side of the preset database: SQL builders for folder, tag and
// condition queries, the queries that turn rows into preset records, the
// one-preset look-ups and the conversions between file-system paths and
// database paths.
//
// Folder names are the only outside texts these builders paste into SQL.
// Inside a quoted literal the only special character is the quote itself
// (doubled); inside a GLOB pattern "*", "?", "[" and "]" are special too and
// each becomes a one-character class ("[*]"), so a folder selects itself and
// the folders below it, whatever its name holds.
#include <sqlite3.h>

#include <algorithm>
#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Presets {

namespace {

std::string doubleSingleQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

const char* extensionOfFormat(int64_t format) {
    switch (format) {
        case kFormatVpt:
            return ".vpt";
        case kFormatNksf:
            return ".nksf";
        case kFormatAuPreset:
            return ".aupreset";
        case kFormatFxp:
            return ".fxp";
        case kFormatVstPreset:
            return ".vstpreset";
        case kFormatNksfx:
            return ".nksfx";
        case kFormatTfx:
            return ".tfx";
        default:
            return "";
    }
}

constexpr const char* kNotJunk =
    "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

std::string presetQuery(const char* start, std::string_view condition, bool includeJunk,
                        const std::optional<std::string>& folder) {
    std::string sql = start;
    if (!includeJunk || !condition.empty() || folder) {
        sql += " WHERE ";
        bool first = true;
        const auto add = [&](std::string_view part) {
            if (!first) sql += " AND ";
            sql += part;
            first = false;
        };
        if (!condition.empty()) add(condition);
        if (folder) add(sqlFolderClause(*folder, "p.path"));
        if (!includeJunk) add(kNotJunk);
    }
    sql += ";";
    return sql;
}

// Joins a root's other side with the rest of a path (the rest empty, or
// beginning with "/" after a boundary match).
std::string joinRest(const std::string& base, std::string_view rest) {
    if (rest.empty()) return base;
    const bool baseEndsInSlash = !base.empty() && base.back() == '/';
    if (rest.front() == '/' && baseEndsInSlash) return base + std::string(rest.substr(1));
    if (rest.front() == '/' || baseEndsInSlash) {
        return base + std::string(rest);
    }
    return base + "/" + std::string(rest);
}

}  // namespace

// ---------------------------------------------------------------- builders

std::string globPattern(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '[':
                out += "[[]";
                break;
            case ']':
                out += "[]]";
                break;
            case '*':
                out += "[*]";
                break;
            case '?':
                out += "[?]";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string globEscape(std::string_view text) {
    return doubleSingleQuotes(globPattern(text));
}

std::string sqlSubtreeClause(std::string_view column, std::string_view folder) {
    return fmt::format("({} GLOB '{}/*' OR {} = '{}')", column, globEscape(folder), column,
                       doubleSingleQuotes(folder));
}

std::string sqlFolderClause(std::string_view folder, std::string_view column) {
    if (!folder.empty() && folder.back() == '/') return fmt::format("{} GLOB '/*'", column);
    return sqlSubtreeClause(column, folder);
}

std::string sqlPresets(std::string_view condition, bool includeJunk,
                       const std::optional<std::string>& folder) {
    return presetQuery(
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
        "main.tagMap m ON m.presetID = p.presetID  AND m.tagID < 10000",
        condition, includeJunk, folder);
}

std::string sqlCountPresets(std::string_view condition, bool includeJunk,
                            const std::optional<std::string>& folder) {
    return presetQuery(
        "SELECT COUNT(*) FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID "
        " AND m.tagID < 10000",
        condition, includeJunk, folder);
}

std::string sqlPresetsWithTag(int64_t tagID, bool includeJunk,
                              const std::optional<std::string>& folder) {
    std::string sql =
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
        "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE ";
    if (folder) sql += sqlFolderClause(*folder, "p.path") + " AND ";
    sql +=
        fmt::format("p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID={}", tagID);
    sql += includeJunk ? ")" : std::string(") AND ") + kNotJunk;
    sql += ";";
    return sql;
}

std::string sqlCountPresetsWithTag(int64_t tagID, bool includeJunk,
                                   const std::optional<std::string>& folder) {
    std::string sql = "SELECT COUNT(p.presetID) FROM main.presets p WHERE ";
    if (folder) sql += sqlFolderClause(*folder, "p.path") + " AND ";
    sql +=
        fmt::format("p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID={}", tagID);
    sql += includeJunk ? ");" : std::string(") AND ") + kNotJunk + ";";
    return sql;
}

// ---------------------------------------------------------------- paths

std::string toDatabasePath(const std::vector<PresetRoot>& roots, std::string_view fileSystemPath) {
    for (const PresetRoot& root : roots) {
        if (root.fileSystemPath.empty() || isPathPrefix(root.fileSystemPath, fileSystemPath)) {
            return joinRest(root.name, fileSystemPath.substr(root.fileSystemPath.size()));
        }
    }
    return std::string();
}

std::string toFileSystemPath(const std::vector<PresetRoot>& roots, std::string_view databasePath) {
    for (const PresetRoot& root : roots) {
        if (root.name.empty() || isPathPrefix(root.name, databasePath)) {
            return joinRest(root.fileSystemPath, databasePath.substr(root.name.size()));
        }
    }
    return std::string();
}

// ---------------------------------------------------------------- rows

std::unique_ptr<PresetRecord> makePresetRecord(int64_t presetID, int32_t format, std::string name,
                                               std::string folder, int64_t mark,
                                               const std::vector<PresetRoot>& roots) {
    auto record = std::make_unique<PresetRecord>();
    record->presetID = presetID;
    record->name = std::move(name);
    record->extension = extensionOfFormat(format);
    record->fileSystemFolder = toFileSystemPath(roots, folder);
    record->databaseFolder = std::move(folder);
    record->mark = int32_t(mark);
    return record;
}

std::unique_ptr<PresetRecord> Database::Impl::readPresetRow(int64_t presetID, int32_t format,
                                                            std::string name, std::string folder,
                                                            int64_t mark) const {
    return makePresetRecord(presetID, format, std::move(name), std::move(folder), mark, roots);
}

std::vector<std::unique_ptr<PresetRecord>> Database::Impl::readPresetRows(
    ZT_Sqlite::Statement& statement) {
    std::vector<std::unique_ptr<PresetRecord>> list;
    while (statement.nextRow()) {
        list.push_back(readPresetRow(statement.getInt64(0, 0), int32_t(statement.getInt64(3, 0)),
                                     statement.getString(1), statement.getString(2),
                                     statement.getInt64(4, -1)));
    }
    return list;
}

namespace {

void bindTexts(ZT_Sqlite::Statement& statement, const std::vector<std::string>& bindings) {
    for (size_t i = 0; i < bindings.size(); ++i) statement.bindText(int32_t(i + 1), bindings[i]);
}

void sortByName(std::vector<std::unique_ptr<PresetRecord>>& list, const NameComparison& compare) {
    if (!compare) return;
    std::sort(list.begin(), list.end(),
              [&](const auto& a, const auto& b) { return compare(b->name, a->name) > 0; });
}

int32_t countRows(ZT_Sqlite::Statement& statement) {
    if (!statement.nextRow()) return 0;
    return int32_t(statement.getInt64(0, 0));
}

}  // namespace

std::vector<std::unique_ptr<PresetRecord>> Database::queryPresets(const std::string& sql,
                                                                  const NameComparison& compare) {
    return queryPresetsWithBindings(sql, {}, compare);
}

std::vector<std::unique_ptr<PresetRecord>> Database::queryPresetsWithBindings(
    const std::string& sql, const std::vector<std::string>& bindings,
    const NameComparison& compare) {
    ZT_AssertNotInRender();
    ZT_Sqlite::Statement statement(m_impl->connection, sql);
    bindTexts(statement, bindings);
    std::vector<std::unique_ptr<PresetRecord>> list = m_impl->readPresetRows(statement);
    sortByName(list, compare);
    return list;
}

int32_t Database::count(const std::string& sql) {
    return countWithBindings(sql, {});
}

int32_t Database::countWithBindings(const std::string& sql,
                                    const std::vector<std::string>& bindings) {
    ZT_AssertNotInRender();
    ZT_Sqlite::Statement statement(m_impl->connection, sql);
    bindTexts(statement, bindings);
    return countRows(statement);
}

std::vector<std::string> Database::queryStrings(const std::string& sql) {
    ZT_AssertNotInRender();
    std::vector<std::string> texts;
    try {
        ZT_Sqlite::Statement statement(m_impl->connection, sql);
        while (statement.nextRow()) texts.push_back(statement.getString(0));
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    return texts;
}

std::unique_ptr<PresetRecord> Database::getPreset(int64_t presetID) {
    ZT_AssertNotInRender();
    ZT_Sqlite::LazyStatement& s = m_impl->presetStatement.get();
    std::unique_ptr<PresetRecord> record;
    try {
        s.bindInt64(presetID);
        s.setIndex(0);
        if (s.nextRow()) {
            const int64_t id = s.getInt64(0);
            std::string name = s.getString();
            std::string folder = s.getString();
            const int32_t format = int32_t(s.getInt64(0));
            record = m_impl->readPresetRow(id, format, std::move(name), std::move(folder),
                                           s.getInt64(-1));
        }
    } catch (...) {
        m_impl->presetStatement.release();
        throw;
    }
    m_impl->presetStatement.release();
    return record;
}

std::unique_ptr<MetaData> Database::getMetaData(int64_t presetID) {
    ZT_AssertNotInRender();
    auto meta = std::make_unique<MetaData>();
    Impl& impl = *m_impl;
    {
        ZT_Sqlite::LazyStatement& s = impl.metaDataStatement.get();
        s.bindInt64(presetID);
        s.setIndex(0);
        const bool found = s.nextRow();
        if (found) {
            meta->author = s.getString();
            meta->description = s.getString();
            meta->usage = s.getString();
            meta->bank = s.getString();
        }
        impl.metaDataStatement.release();
    }
    ZT_Sqlite::LazyStatement& s = impl.presetTagsStatement.get();
    s.bindInt64(presetID);
    const auto& groups = impl.tagDescription->groups;
    const auto groupOf = [&](int64_t tagID) -> const ZT_Tags::TagGroup* {
        for (const bool wantSub : {true, false}) {
            for (const auto& g : groups) {
                if (g->parentID.has_value() != wantSub) continue;
                if (tagID >= g->minTagID && tagID <= g->maxTagID) return g.get();
            }
        }
        return nullptr;
    };
    try {
        while (s.nextRow()) {
            s.setIndex(0);
            const int64_t tagID = s.getInt64(0);
            const ZT_Tags::TagGroup* group = groupOf(tagID);
            if (!group || group->tagGroupID == 0) continue;
            meta->tagsByGroup[group->tagGroupID].push_back(tagID);
        }
    } catch (...) {
        impl.presetTagsStatement.release();
        throw;
    }
    impl.presetTagsStatement.release();
    return meta;
}

std::optional<int64_t> Database::Impl::findPresetIDByNameOn(const ZT_Sqlite::Database& on,
                                                            const std::string& name,
                                                            const std::string& extension,
                                                            const std::string& databaseFolder) {
    try {
        ZT_Sqlite::Statement statement(
            on,
            "SELECT presetID FROM main.presets WHERE name=? COLLATE NOCASE AND format=? AND "
            "path=?;");
        statement.bindText(1, name);
        statement.bindInt64(2, presetFormatFromExtension(extension));
        statement.bindText(3, databaseFolder);
        if (statement.nextRow()) return statement.getInt64(0, -1);
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    return std::nullopt;
}

std::optional<int64_t> Database::Impl::findPresetIDOn(const ZT_Sqlite::Database& on,
                                                      const std::string& fileSystemPath) {
    const size_t slash = fileSystemPath.rfind('/');
    const std::string parent =
        slash == std::string::npos ? std::string() : fileSystemPath.substr(0, slash);
    const std::string folder = toDatabasePath(roots, parent);
    if (folder.empty()) return std::nullopt;
    const std::string fileName =
        slash == std::string::npos ? fileSystemPath : fileSystemPath.substr(slash + 1);
    std::string stem = fileName;
    std::string extension;
    const size_t dot = fileName.rfind('.');
    if (dot != std::string::npos && fileName != "." && fileName != "..") {
        stem = fileName.substr(0, dot);
        extension = fileName.substr(dot);
    }
    return findPresetIDByNameOn(on, stem, extension, folder);
}

std::optional<int64_t> Database::findPresetIDByName(const std::string& name,
                                                    const std::string& extension,
                                                    const std::string& databaseFolder) {
    return m_impl->findPresetIDByNameOn(m_impl->connection, name, extension, databaseFolder);
}

std::optional<int64_t> Database::findPresetID(const std::string& fileSystemPath) {
    return m_impl->findPresetIDOn(m_impl->connection, fileSystemPath);
}

}  // namespace ZT_Presets
