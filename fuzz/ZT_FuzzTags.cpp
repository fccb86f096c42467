#include "fuzz/ZT_FuzzTags.h"

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "fuzz/ZT_FuzzSupport.h"

#include <sqlite3.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

namespace ZT_Fuzz {

namespace {

// The tables of a tags database (ZT_TagsDatabase.cpp's schema).
constexpr const char* kTagsTables[] = {
    "tagGlobals",       "tags",           "tagGroups",
    "NKSTypes",         "NKSFeatureApplicationModes", "NKSCharacterModes",
    "NKSCategoryModes", "NKSPreDefinedModes",         "NKSPreDefinedTypes"};

std::string copyIntoTagsDB() {
    std::string sql;
    for (const char* table : kTagsTables)
        sql += std::string("CREATE TABLE tagsDB.") + table + " AS SELECT * FROM main." + table + ";";
    return sql;
}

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
    static const ZT_Sqlite::Database* connection = [&] {
        scratchHome();
        auto* made = new ZT_Sqlite::Database(":memory:");
        made->exec("ATTACH ':memory:' AS tagsDB;");
        made->exec("BEGIN;");
        prepare(*made);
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
        connection.exec(copyIntoTagsDB());
        ZT_Tags::Description description;
        ZT_Tags::Description::load(description, connection);
        checkDescription(description);
    } catch (const std::exception&) {
        // The reader refused the text (its documented exceptions).
    }
    // An error may have ended the transaction already.
    if (!sqlite3_get_autocommit(connection.handle())) connection.exec("ROLLBACK;");
}

const std::string& productTagDefinition() {
    static const std::string text = [] {
        std::ifstream in(std::string(ZT_FUZZ_SOURCE_DIR) +
                         "/Content/Vorn/Pulsemire/Scripts/Pulsemire_Presets.tags");
        std::ostringstream all;
        all << in.rdbuf();
        if (all.str().empty()) std::abort();
        return all.str();
    }();
    return text;
}

}  // namespace ZT_Fuzz
