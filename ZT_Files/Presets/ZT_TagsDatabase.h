// The tags database: a small SQLite file beside the tag definition file
// ("<sub>_Presets.tags" gives "<sub>_Presets.tagsdb") that holds the tag
// groups and tags presets can carry, the favourite marks, a few global
// settings and the NKS mapping tables. The preset database attaches it as
// "tagsDB"; the tag description (ZT_TagDescription.h) is its picture in
// memory.
//
// Ids: tag group ids are small consecutive numbers; the tags of group n get
// n x 10000, n x 10000 + 1, ... in definition order, so a group holds at
// most 10000 tags. Group 0 is "Favourites": tag 0 "Junk" (the junk mark),
// tags 1 to 97 "Favourite 1" ... (the favourite marks). A sub-group (of
// "Categories") is a group whose parentID names its top-level group; while
// group names are displayed it carries a tag of its own name first.
//
// Every value reaches SQL through bindings; the product stem in tagGlobals
// included.
//
// Thread contract: the thread that sets the preset database up, on a
// connection only it uses; no locks. Never the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ZT_Files/Presets/ZT_MetaParser.h"

namespace boost::filesystem {
class path;
}

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Tags {

class Description;

// The highest number of tags of one group.
constexpr int64_t kTagsPerGroup = 10000;

// Drops and creates every table and inserts the one tagGlobals row (version
// 1, the product: the definition stem without its last eight characters,
// "_Presets"; the creation time; groups displayed; NKS kind 1, version 0).
// Throws the SQLite layer's exceptions: a tags database without its tables
// or its globals row is no tags database, and the set-up that builds it
// must fail rather than attach it.
void createDatabase(const ZT_Sqlite::Database& connection, std::string_view definitionStem);

// Makes sure the group "Favourites" (id 0, mode 2 when made here) and its
// first `count` marks exist (count limited to 2 .. 98). Throws the SQLite
// layer's exceptions.
void createFavouriteTags(const ZT_Sqlite::Database& connection, int32_t count);

// Look-ups and inserts on "tags" and "tagGroups" (the tags database's own
// tables on its own connection, the attached ones on a preset database's).
// findTagGroupID falls back on the description's alternative group names.
std::optional<int64_t> findTagGroupID(const ZT_Sqlite::Database& connection,
                                      const Description* description, std::string_view name,
                                      std::optional<int64_t> parentID);
std::optional<int64_t> findTagID(const ZT_Sqlite::Database& connection, std::string_view name,
                                 int64_t tagGroupID);
// Throws on prepare and bind failures; an insert that fails (an id taken)
// has no effect.
void insertTagGroup(const ZT_Sqlite::Database& connection, int64_t tagGroupID,
                    std::string_view name, int32_t mode, std::optional<int64_t> parentID,
                    std::optional<std::string_view> alternative);
// Logs "sqlite error:%s" instead of throwing.
void insertTag(const ZT_Sqlite::Database& connection, int64_t tagID, std::string_view name,
               int64_t tagGroupID, std::optional<std::string_view> alternative);

// The look-ups and inserts above on one connection, each statement prepared
// on first use and kept (ZT_TagsDatabase.cpp).
class TagsWriter;

// Fills a freshly created tags database from the definition text. Throws a
// std::runtime_error for a repeated top-level group, a sub-group of another
// group than the one being defined, a repeated sub-group or tag, and a group
// of more than 10000 tags; rows inserted before stay. Prepares each of its
// statements once and keeps it until it goes (a definition's hundreds of
// values cost SQLite a prepare each before: most of a build's time); they
// keep the connection open while the delegate lives.
class DatabaseCreationDelegate : public ZT_Parser::Delegate {
public:
    explicit DatabaseCreationDelegate(const ZT_Sqlite::Database& tagsDatabase);
    ~DatabaseCreationDelegate() override;
    DatabaseCreationDelegate(const DatabaseCreationDelegate&) = delete;
    DatabaseCreationDelegate& operator=(const DatabaseCreationDelegate&) = delete;

    void setFavouritesCount(int32_t count) override;
    void beginTagGroup(ZT_Parser::Span name) override;
    void addSubGroup(ZT_Parser::Span group, ZT_Parser::Span subGroup,
                     ZT_Parser::OptionalSpan alternative) override;
    void addValue(ZT_Parser::Span group, ZT_Parser::Span subGroup, ZT_Parser::Span value,
                  ZT_Parser::OptionalSpan alternative, int32_t encoding) override;
    bool endMetaBlock() override { return true; }
    bool acceptsSubGroup() override { return false; }
    bool needsMetaBlock() override { return false; }
    void setDisplaysGroups(bool displays) override;
    std::optional<int32_t> getFavouritesCount() const override;

private:
    const ZT_Sqlite::Database& tagsDatabase;
    std::unique_ptr<TagsWriter> writer;
    int32_t favouritesCount = 0;
    bool favouritesDefined = false;
    std::optional<int64_t> currentGroupID;
    int64_t currentSubGroupID = 0;
    bool inSubGroup = false;
    int64_t nextGroupNumber = 0;
    int64_t nextTagID = 0;
    std::optional<bool> displaysGroups;
    // The names in group `namesGroup` (every name the database had when the
    // group's values began, and every value added since): a value not in it
    // is new without asking the database, which scans the whole table per
    // name (a group of 10,000 tags took 13 s of CPU). Loaded again whenever
    // anything but addValue may have written tags.
    std::optional<int64_t> namesGroup;
    std::unordered_set<std::string> groupNames;
};

// Builds the tags database file anew from a definition file and an NKS
// mapping file (the preset database set-up's rebuild): creates the tables,
// parses the definition (without one: the two default marks), reads the
// mapping when it exists and imports the predefined searches beside it
// (ZT_PredefinedSearches.h), all in one transaction in a new file beside
// `database`, which then replaces `database` in one rename: a process that
// has the old file attached keeps reading it, and no reader ever sees a half
// built file. Throws what the steps throw (the delegate's errors, SQLite
// failures); `database` is then untouched and no new file is left behind.
void rebuildDatabase(const boost::filesystem::path& definition,
                     const boost::filesystem::path& mapping,
                     const boost::filesystem::path& database);

// The tags database of a product without an NKS mapping file: the tables and
// the two default marks only (the definition is not read), made the same way.
void createDefaultDatabase(std::string_view definitionStem,
                           const boost::filesystem::path& database);

}  // namespace ZT_Tags
