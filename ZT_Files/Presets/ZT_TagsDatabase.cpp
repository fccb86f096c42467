/*
 * Writes a tags database: it recreates the tables, stores one row of globals, then adds tag groups
 * and tags. A rebuild runs in one transaction on a temporary file, where the parser's callbacks
 * reach a delegate that hands out ids, looks for duplicates and passes rows to a writer with kept
 * statements. Order carries meaning: the tables must exist before a statement on them is prepared,
 * and a value goes to the group or sub-group begun last. The free look-up and insert functions
 * make a short-lived writer for one call on the caller's connection.
 */
#include "ZT_Files/Presets/ZT_TagsDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <ctime>
#include <stdexcept>
#include <string>

#include "ZT_Files/Database/ZT_PredefinedSearches.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_NKSMapFile.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace fs = boost::filesystem;

namespace ZT_Tags {

namespace {

// The schema, exactly as the tags database's readers (and the sqlite3
// shell's ".schema") see it.
constexpr const char* kCreateScript =
    "DROP TABLE IF EXISTS tagGlobals;DROP TABLE IF EXISTS tags;DROP TABLE IF EXISTS "
    "tagGroups;DROP TABLE IF EXISTS NKSTypes;DROP TABLE IF EXISTS "
    "NKSFeatureApplicationModes;DROP TABLE IF EXISTS NKSCharacterModes;DROP TABLE IF EXISTS "
    "NKSCategoryModes;DROP TABLE IF EXISTS NKSPreDefinedModes;DROP TABLE IF EXISTS "
    "NKSPreDefinedTypes;"
    "CREATE TABLE NKSPreDefinedModes(mode TEXT NOT NULL);CREATE TABLE NKSPreDefinedTypes(type "
    "TEXT NOT NULL,subtype TEXT NOT NULL);CREATE TABLE NKSFeatureApplicationModes(feature TEXT "
    "NOT NULL,mode TEXT NOT NULL);CREATE TABLE NKSCharacterModes(character TEXT NOT NULL,mode "
    "TEXT NOT NULL);CREATE TABLE NKSCategoryModes(category TEXT NOT NULL,subcategory TEXT NOT "
    "NULL,mode TEXT NOT NULL);CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT NOT "
    "NULL,subcategory TEXT NOT NULL,type TEXT NOT NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode "
    "INTEGER NOT NULL,parentID INTEGER,alt TEXT);CREATE TABLE tags(tagID INTEGER PRIMARY KEY "
    "NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER NOT NULL,alt TEXT);CREATE TABLE "
    "tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,displaysGroups "
    "INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);";

// The product stem is bound, so that a folder or file name can never
// change what the statement does.
constexpr const char* kInsertGlobals =
    "INSERT INTO tagGlobals(version, product, creation, displaysGroups, NKSKind, NKSVersion) "
    "VALUES(1, ?, ?,1,1,0);";

constexpr const char* kInsertTagGroup =
    "INSERT INTO tagGroups(tagGroupID, name, mode, parentID, alt) VALUES(?,?,?,?,?);";
constexpr const char* kInsertTag =
    "INSERT INTO tags(tagID, name, tagGroupID, alt) VALUES(?,?,?,?);";

// Binds NULL explicitly for an absent text, because SQLite's reset keeps earlier bindings and a
// reused statement would otherwise store the previous row's text.
void bindOptionalText(ZT_Sqlite::Statement& statement, int32_t parameter,
                      std::optional<std::string_view> text) {
    if (text) {
        statement.bindText(parameter, *text);
    } else {
        statement.bindNull(parameter);
    }
}

std::string text(ZT_Parser::Span span) {
    return std::string(span);
}

}  // namespace

void createDatabase(const ZT_Sqlite::Database& connection, std::string_view definitionStem) {
    // "<sub>_Presets" loses its last eight characters; a shorter stem stays.
    const std::string_view product = definitionStem.size() < 8
                                         ? definitionStem
                                         : definitionStem.substr(0, definitionStem.size() - 8);
    // Must run before the insert below is prepared: SQLite compiles a statement against the tables
    // that exist at that moment.
    connection.exec(kCreateScript);
    ZT_Sqlite::Statement insert(connection, kInsertGlobals);
    insert.bindText(1, product);
    insert.bindInt64(2, int64_t(std::time(nullptr)));
    insert.execute();
}

// ---------------------------------------------------------------- the writer

class TagsWriter {
public:
    // Keeps a reference and prepares nothing yet, so the connection must outlive the writer and
    // the tables may still be created after this.
    explicit TagsWriter(const ZT_Sqlite::Database& connection) : m_connection(connection) {}

    std::optional<int64_t> findTagGroupID(std::string_view name, std::optional<int64_t> parentID) {
        // Two statements are needed because in SQL "parentID=NULL" is true for no row; a top-level
        // group can be found only with IS NULL.
        ZT_Sqlite::Statement& query =
            parentID ? use(m_findSubGroup,
                           "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID=?;")
                     : use(m_findGroup,
                           "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID IS NULL;");
        query.bindText(1, name);
        if (parentID) query.bindInt64(2, *parentID);
        std::optional<int64_t> id;
        if (query.step() == SQLITE_ROW) id = query.getInt64(0, 0);
        // Ends the read at once, after the id has been copied out, so that the kept statement does
        // not hold its cursor and read lock open until its next use.
        query.reset();
        return id;
    }

    // The comparison is SQLite's default binary one, so names that differ in case are different
    // tags, and the same name may exist in several groups.
    std::optional<int64_t> findTagID(std::string_view name, int64_t tagGroupID) {
        ZT_Sqlite::Statement& query =
            use(m_findTag, "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;");
        query.bindText(1, name);
        query.bindInt64(2, tagGroupID);
        std::optional<int64_t> id;
        if (query.step() == SQLITE_ROW) id = query.getInt64(0, -1);
        query.reset();
        return id;
    }

    void insertTagGroup(int64_t tagGroupID, std::string_view name, int32_t mode,
                        std::optional<int64_t> parentID,
                        std::optional<std::string_view> alternative) {
        ZT_Sqlite::Statement& insert = use(m_insertTagGroup, kInsertTagGroup);
        insert.bindInt64(1, tagGroupID);
        insert.bindText(2, name);
        insert.bindInt64(3, mode);
        if (parentID) {
            insert.bindInt64(4, *parentID);
        } else {
            insert.bindNull(4);
        }
        bindOptionalText(insert, 5, alternative);
        // The statement is left stepped; use() resets it before the next row's values are bound.
        insert.step();
    }

    void insertTag(int64_t tagID, std::string_view name, int64_t tagGroupID,
                   std::optional<std::string_view> alternative) {
        // Preparing and binding are inside the try too, so their runtime errors are logged as well
        // and the caller carries on with its next tag.
        try {
            ZT_Sqlite::Statement& insert = use(m_insertTag, kInsertTag);
            insert.bindInt64(1, tagID);
            insert.bindText(2, name);
            insert.bindInt64(3, tagGroupID);
            bindOptionalText(insert, 4, alternative);
            insert.step();
        } catch (const std::runtime_error& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }

    // Replaces `names` with the names of the tags of group `tagGroupID`.
    void readTagNames(int64_t tagGroupID, std::unordered_set<std::string>& names) {
        names.clear();
        ZT_Sqlite::Statement& query = use(m_tagNames, "SELECT name FROM tags WHERE tagGroupID=?;");
        query.bindInt64(1, tagGroupID);
        while (query.nextRow()) names.insert(query.getString(0));
    }

    void createFavouriteTags(int32_t count) {
        // Marks are numbered from 0, so a count of 0 still writes marks 0 and 1, and a count of
        // 500 writes marks 0 to 97.
        const int32_t marks = std::clamp(count, 2, 98);
        int64_t groupID = 0;
        // A group that exists already keeps its id and mode; the marks are then looked up and
        // inserted under that id.
        if (const auto found = findTagGroupID("Favourites", std::nullopt)) {
            groupID = *found;
        } else {
            insertTagGroup(0, "Favourites", 2, std::nullopt, std::nullopt);
        }
        for (int32_t i = 0; i < marks; ++i) {
            const std::string name = favouriteMarkName(i);
            // Makes repeated calls harmless: after a call with 2, a call with 5 adds just marks 2,
            // 3 and 4.
            if (findTagID(name, groupID)) continue;
            // A named local, since the optional view passed below points into it and must stay
            // valid during the insert.
            const std::string number = std::to_string(i);
            // The mark's index serves as its tag id, which matches group 0's range starting at 0.
            // Mark 3 gets the alternative "3", while mark 0 gets NULL.
            insertTag(i, name, groupID,
                      i > 0 ? std::optional<std::string_view>(number) : std::nullopt);
        }
    }

private:
    // The statement of `slot`, prepared on first use, else reset for this one.
    ZT_Sqlite::Statement& use(std::optional<ZT_Sqlite::Statement>& slot, const std::string& sql) {
        // A filled slot ignores `sql`, so each slot must be given the same text on every call. The
        // reset comes before any binding because SQLite refuses to bind to a statement that has
        // been stepped and not reset.
        if (slot) {
            slot->reset();
        } else {
            slot.emplace(m_connection, sql);
        }
        return *slot;
    }

    // Not owned. The statements below are finalized with the writer, which therefore has to go
    // before the connection closes.
    const ZT_Sqlite::Database& m_connection;
    std::optional<ZT_Sqlite::Statement> m_findGroup;
    std::optional<ZT_Sqlite::Statement> m_findSubGroup;
    std::optional<ZT_Sqlite::Statement> m_findTag;
    std::optional<ZT_Sqlite::Statement> m_insertTagGroup;
    std::optional<ZT_Sqlite::Statement> m_insertTag;
    std::optional<ZT_Sqlite::Statement> m_tagNames;
};

// The writer is a temporary, so its statements are prepared for this call and finalized at its
// end. Code that writes many rows should keep one TagsWriter instead, as the delegate does.
void createFavouriteTags(const ZT_Sqlite::Database& connection, int32_t count) {
    TagsWriter(connection).createFavouriteTags(count);
}

std::optional<int64_t> findTagGroupID(const ZT_Sqlite::Database& connection,
                                      const Description* description, std::string_view name,
                                      std::optional<int64_t> parentID) {
    // The database has precedence; the description is asked after no row matched, and a null
    // description simply means there is no fallback.
    if (const auto found = TagsWriter(connection).findTagGroupID(name, parentID)) return found;
    if (description) {
        if (const TagGroup* group = Description::findGroupOfTag(description->groups, name)) {
            return group->tagGroupID;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> findTagID(const ZT_Sqlite::Database& connection, std::string_view name,
                                 int64_t tagGroupID) {
    return TagsWriter(connection).findTagID(name, tagGroupID);
}

void insertTagGroup(const ZT_Sqlite::Database& connection, int64_t tagGroupID,
                    std::string_view name, int32_t mode, std::optional<int64_t> parentID,
                    std::optional<std::string_view> alternative) {
    TagsWriter(connection).insertTagGroup(tagGroupID, name, mode, parentID, alternative);
}

void insertTag(const ZT_Sqlite::Database& connection, int64_t tagID, std::string_view name,
               int64_t tagGroupID, std::optional<std::string_view> alternative) {
    TagsWriter(connection).insertTag(tagID, name, tagGroupID, alternative);
}

// ---------------------------------------------------------------- the delegate

DatabaseCreationDelegate::DatabaseCreationDelegate(const ZT_Sqlite::Database& tagsDatabase)
    : tagsDatabase(tagsDatabase), writer(std::make_unique<TagsWriter>(tagsDatabase)) {}

// Defined here, where TagsWriter is a complete type, because the unique_ptr in the header cannot
// delete a type that is merely declared.
DatabaseCreationDelegate::~DatabaseCreationDelegate() = default;

void DatabaseCreationDelegate::setFavouritesCount(int32_t count) {
    // The marks are written without going through groupNames, so the cached names may be out of
    // date afterwards and addValue has to load them again.
    namesGroup.reset();
    writer->createFavouriteTags(count);
    favouritesCount = count;
    favouritesDefined = true;
    // Moves past the ids the marks took: with the favourites group open at id 0, a count of 10
    // uses tags 0 to 9 and the next value gets 10.
    nextTagID += count;
}

void DatabaseCreationDelegate::beginTagGroup(ZT_Parser::Span name) {
    namesGroup.reset();
    // Looks among top-level groups alone, so a sub-group elsewhere may carry the same name.
    if (writer->findTagGroupID(name, std::nullopt)) {
        throw std::runtime_error("tag list has tag-category with same name: " + text(name));
    }
    // Group 0 holds the favourite marks (tag 0 is the junk mark, 1 to 9999
    // the favourites). A definition that does not begin with its favourites
    // key leaves the number free rather than giving its first group the ids
    // the marks mean everywhere else.
    if (nextGroupNumber == 0 && name != "Favourites") nextGroupNumber = 1;
    const int64_t id = nextGroupNumber;
    writer->insertTagGroup(id, name, name == "Character" ? 1 : 0, std::nullopt, std::nullopt);
    currentGroupID = id;
    // Each group owns a block of ids that starts at its number times 10000: group 1 starts at tag
    // 10000, group 2 at 20000.
    nextTagID = id * kTagsPerGroup;
    ++nextGroupNumber;
    // Values that follow belong to the top-level group until addSubGroup is called.
    inSubGroup = false;
}

void DatabaseCreationDelegate::addSubGroup(ZT_Parser::Span group, ZT_Parser::Span subGroup,
                                           ZT_Parser::OptionalSpan alternative) {
    namesGroup.reset();
    const auto parent = writer->findTagGroupID(group, std::nullopt);
    if (!parent) {
        throw std::runtime_error("tag list has not tag-category with name " + text(group) +
                                 " requested by " + text(subGroup));
    }
    // The parent must be the group begun last. A definition cannot return to an earlier group to
    // add sub-groups to it.
    if (!currentGroupID || *parent != *currentGroupID) {
        throw std::runtime_error("tag list category set to different category");
    }
    if (writer->findTagGroupID(subGroup, *parent)) {
        throw std::runtime_error("tag list has sub-category with same name " + text(subGroup) +
                                 " of category" + text(group));
    }
    // Sub-groups draw on the same counter as top-level groups: if the first group is 1, its two
    // sub-groups are 2 and 3, and the next top-level group is 4.
    const int64_t id = nextGroupNumber;
    // The current group stays the parent, so a second sub-group becomes a sibling of the first and
    // is not nested in it.
    writer->insertTagGroup(id, subGroup, 0, currentGroupID, alternative);
    currentSubGroupID = id;
    inSubGroup = true;
    nextTagID = id * kTagsPerGroup;
    ++nextGroupNumber;
    // An unset flag counts as displayed, which agrees with the 1 that createDatabase stores.
    // Sub-group 2 then uses tag 20000 for its own name and its values start at 20001; without
    // display they start at 20000. A value that repeats a displayed sub-group's name is rejected
    // as a duplicate, since that tag is in the same group.
    if (displaysGroups.value_or(true)) {
        writer->insertTag(id * kTagsPerGroup, subGroup, id, alternative);
        ++nextTagID;
    }
}

// The two group names from the parser are ignored; the destination comes from the state left by
// beginTagGroup and addSubGroup.
void DatabaseCreationDelegate::addValue(ZT_Parser::Span, ZT_Parser::Span, ZT_Parser::Span value,
                                        ZT_Parser::OptionalSpan alternative, int32_t) {
    // Values before any group (a file that starts with a list) have no group
    // to go to; their ids would be the favourite marks'.
    if (!currentGroupID)
        throw std::runtime_error("tag list has tag outside a tag-category: " + text(value));
    const int64_t group = inSubGroup ? currentSubGroupID : *currentGroupID;
    // An empty namesGroup differs from every id, so a reset forces a load here. Moving on to
    // another group does so too.
    if (namesGroup != group) {
        writer->readTagNames(group, groupNames);
        namesGroup = group;
    }
    // The set may hold a value whose insert failed (insertTag logs and goes
    // on), so the database has the last word on a name the set holds.
    if (groupNames.count(std::string(value)) && writer->findTagID(value, group)) {
        throw std::runtime_error("tag already registered: " + text(value));
    }
    // The next id would belong to the next group's range.
    if (nextTagID >= (group + 1) * kTagsPerGroup) {
        throw std::runtime_error("tag list has more than 10000 tags in tag-category with id " +
                                 std::to_string(group) + ": " + text(value));
    }
    writer->insertTag(nextTagID, value, group, alternative);
    groupNames.emplace(value);
    // Advances even when the insert was logged as failed, so a failure leaves a gap in the ids and
    // the next value does not retry the same number.
    ++nextTagID;
}

void DatabaseCreationDelegate::setDisplaysGroups(bool displays) {
    // Needs no WHERE clause because createDatabase puts a single row into tagGlobals.
    tagsDatabase.exec(displays ? "UPDATE tagGlobals SET displaysGroups=1;"
                               : "UPDATE tagGlobals SET displaysGroups=0;");
    // Read by addSubGroup, so the setting affects sub-groups added from now on; name tags already
    // written stay.
    displaysGroups = displays;
}

std::optional<int32_t> DatabaseCreationDelegate::getFavouritesCount() const {
    // Keeps "never set" apart from a count that was set to 0.
    if (!favouritesDefined) return std::nullopt;
    return favouritesCount;
}

// ---------------------------------------------------------------- rebuild

namespace {

// Builds a tags database in a new file beside `database` with `fill` and
// renames it over `database`: the new file is made as every whole file is
// (ZT_WholeFile.h), under a name of its own beside the file a link leads
// to, and a database that is no regular file is refused.
template <class Fill>
void buildByRename(const fs::path& database, const Fill& fill) {
    ZT_STD::WholeFileWriter file;
    // Reads the writer's failure text at the moment of the call. Both throws build their exception
    // before the handler below discards the file.
    const auto failed = [&] {
        return std::runtime_error("cannot write " + ZT_STD::quotedFileName(database.string()) +
                                  ": " + file.failure());
    };
    if (!file.open(database, ZT_STD::NonRegularFile::Refuse)) throw failed();
    // A copy of the path, still needed for the journal's name after the file has been discarded.
    const std::string temporary = file.writtenPath();
    try {
        {
            // The inner scope closes this connection before the file is renamed, and also before
            // the handler removes anything if `fill` throws. The transaction is declared second so
            // that it ends while the connection is still open.
            ZT_Sqlite::Database connection(temporary);
            ZT_Sqlite::Transaction transaction(connection);
            fill(connection);
            transaction.commit();
        }
        if (!file.commit()) throw failed();
    } catch (...) {
        file.discard();
        boost::system::error_code ec;
        // SQLite names its rollback journal after the database file with "-journal" appended. The
        // error code overload keeps a failed removal from replacing the exception in flight.
        fs::remove(temporary + "-journal", ec);
        throw;
    }
}

}  // namespace

void rebuildDatabase(const fs::path& definition, const fs::path& mapping,
                     const fs::path& database) {
    buildByRename(database, [&](const ZT_Sqlite::Database& connection) {
        // The stem drops the extension, and createDatabase drops eight characters more:
        // "Abc_Presets.tags" gives "Abc_Presets" and then the product "Abc".
        createDatabase(connection, definition.stem().string());
        boost::system::error_code ec;
        // With the error code overload, a missing or inaccessible definition leads to the default
        // marks instead of an exception. One that is found but cannot be read fails the rebuild.
        if (fs::is_regular_file(definition, ec)) {
            std::string text;
            if (!ZT_STD::readWholeFile(definition, text)) {
                throw std::runtime_error("cannot read tag definition file " + definition.string());
            }
            // Created after the tables, and destroyed at the end of this branch, so its statements
            // are finalized before the transaction commits and the connection closes.
            DatabaseCreationDelegate delegate(connection);
            ZT_Parser::parse(text, delegate);
            if (fs::exists(mapping, ec)) parseNKSMap(mapping.string(), connection);
            // Runs whether or not the mapping file exists; the path is passed on in both cases.
            ZT_Presets::importPredefinedSearches(connection, mapping);
        } else {
            createFavouriteTags(connection, 2);
        }
    });
}

// Takes the stem as it is, without removing an extension, so the caller passes "Abc_Presets" and
// not "Abc_Presets.tags".
void createDefaultDatabase(std::string_view definitionStem, const fs::path& database) {
    buildByRename(database, [&](const ZT_Sqlite::Database& connection) {
        createDatabase(connection, definitionStem);
        createFavouriteTags(connection, 2);
    });
}

}  // namespace ZT_Tags
