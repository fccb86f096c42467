#include "ZT_Files/Database/ZT_PredefinedSearches.h"

#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

void logImportLine(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

}  // namespace

void importPredefinedSearches(const ZT_Sqlite::Database& tagsConnection,
                              const fs::path& mappingFile) {
    tagsConnection.exec("DROP TABLE IF EXISTS predefinedSearches;");
    const fs::path file =
        mappingFile.parent_path() / (mappingFile.stem().string() + "_PredefinedSearches.json");
    boost::system::error_code ec;
    if (!fs::exists(file, ec)) {
        ZT_STD::printv("No file @ '%s' - Predefined Searches are not created.", file.c_str());
        return;
    }
    ZT_STD::printv("Creating Predefined Searches from file '%s':", file.c_str());
    tagsConnection.exec(
        "CREATE TABLE predefinedSearches(id TEXT NOT NULL, name TEXT NOT NULL, search TEXT NOT "
        "NULL);");
    std::string text;
    nlohmann::json document;
    try {
        if (!ZT_STD::readWholeFile(file, text)) throw std::runtime_error("cannot be read");
        document = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        logImportLine(
            fmt::format("ERROR: predefined searches file '{}' - {}", file.string(), e.what()));
        return;
    }
    const auto list = document.is_object() ? document.find("predefinedSearches") : document.end();
    if (list == document.end() || !list->is_array()) {
        logImportLine(
            fmt::format("ERROR: predefined searches file '{}' has no list \"predefinedSearches\"",
                        file.string()));
        return;
    }
    ZT_Sqlite::Statement insert(tagsConnection,
                                "INSERT INTO predefinedSearches(id, name, search) VALUES(?,?,?);");
    int counter = 0;
    for (const nlohmann::json& entry : *list) {
        ++counter;
        const auto member = [&](const char* key) -> const std::string* {
            if (!entry.is_object()) return nullptr;
            const auto it = entry.find(key);
            return it != entry.end() && it->is_string() ? it->get_ptr<const std::string*>()
                                                        : nullptr;
        };
        const std::string* id = member("id");
        const std::string* name = member("name");
        const std::string* search = member("search");
        if (!id || !name || !search) {
            logImportLine(
                fmt::format("ERROR: predefined search {} in '{}' lacks a text id, name or search",
                            counter, file.string()));
            continue;
        }
        ZT_STD::printv("  %d-id:'%s' name:'%s' search:'%s'", counter, id->c_str(), name->c_str(),
                       search->c_str());
        insert.bindText(1, *id);
        insert.bindText(2, *name);
        insert.bindText(3, *search);
        insert.execute();
        insert.reset();
    }
}

void installPredefinedSearches(SavedSearches& savedSearches,
                               const ZT_Sqlite::Database& connection) {
    if (!connection.tableExists("tagsDB.predefinedSearches", "table")) return;
    if (!connection.tableExists("main.installedSearches", "table")) {
        connection.exec("CREATE TABLE main.installedSearches(id TEXT NOT NULL);");
    }
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    try {
        ZT_Sqlite::Statement select(
            connection,
            "SELECT id, name, search FROM tagsDB.predefinedSearches WHERE id NOT IN (SELECT id "
            "FROM main.installedSearches);");
        while (select.nextRow()) {
            rows.emplace_back(select.getString(0), select.getString(1), select.getString(2));
        }
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return;
    }
    if (rows.empty()) return;
    ZT_Sqlite::Statement record(connection, "INSERT INTO main.installedSearches(id) VALUES(?);");
    for (const auto& [id, name, search] : rows) {
        ZT_STD::printv("Creating Saved Search: '%s'-'%s'-'%s'", id.c_str(), name.c_str(),
                       search.c_str());
        try {
            savedSearches.addSearch(search, {}, {}, &name);
        } catch (const std::runtime_error& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
        try {
            record.bindText(1, id);
            record.execute();
        } catch (const std::runtime_error& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
        record.reset();
    }
}

}  // namespace ZT_Presets
