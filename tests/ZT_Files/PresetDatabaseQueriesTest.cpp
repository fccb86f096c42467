// The read side of the preset database: the SQL builders (folder clauses run
// by the sqlite3 shell against hostile folder names), path conversions at
// folder boundaries, preset records and meta data, and what the indexing of
// single files and of a scanned library puts into the rows.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "tests/support/PresetLibrary.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Test::PresetLibrary;

// Compares whole SQL texts and runs none of them, so spacing counts as well, such as the two
// blanks before "AND m.tagID < 10000". Rewording a builder without changing its meaning still
// fails here.
TEST(PresetDatabaseQueries, BuildersGiveTheTextsOfTheirRules) {
    using namespace ZT_Presets;
    // Two escapes are at work: the quote is doubled for the SQL literal, and each bracket becomes
    // a GLOB class of one character, "[" turning into "[[]" and "]" into "[]]".
    EXPECT_EQ(globEscape("It's [old]"), "It''s [[]old[]]");
    EXPECT_EQ(globEscape("A*?"), "A[*][?]");
    EXPECT_EQ(sqlFolderClause("/User/Pads", "p.path"),
              "(p.path GLOB '/User/Pads/*' OR p.path = '/User/Pads')");
    // Only the GLOB half gets the bracket classes. In the equality half just the quote is doubled,
    // since "=" compares literally and "[[]old[]]" would never equal the stored path.
    EXPECT_EQ(sqlFolderClause("/User/Bob's [old]", "p.path"),
              "(p.path GLOB '/User/Bob''s [[]old[]]/*' OR p.path = '/User/Bob''s [old]')");
    EXPECT_EQ(sqlFolderClause("/", "p.path"), "p.path GLOB '/*'");
    // With true and no folder there is no WHERE at all. The limit on tagID stands in the join's ON
    // part so that a preset without a mark still comes out, with a NULL tagID; in a WHERE it would
    // drop such rows.
    EXPECT_EQ(sqlPresets("", true, std::nullopt),
              "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT "
              "JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < 10000;");
    // Passing false adds the exclusion of presets that carry tag 0. It is a subquery of its own
    // and does not rely on the joined row.
    EXPECT_EQ(sqlCountPresets("", false, std::nullopt),
              "SELECT COUNT(*) FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = "
              "p.presetID  AND m.tagID < 10000 WHERE p.presetID NOT IN (SELECT m.presetID FROM "
              "main.tagMap m WHERE m.tagID=0);");
    // The caller's condition comes first, then the folder, then the exclusion of tag 0. The first
    // " WHERE " found is the outer one, because the subquery's comes later in the text; the "?"
    // stays in place for binding.
    const std::string bank = sqlPresets("p.bank=?", false, std::string("/User"));
    EXPECT_EQ(bank.substr(bank.find(" WHERE ") + 1),
              "WHERE p.bank=? AND (p.path GLOB '/User/*' OR p.path = '/User') AND p.presetID NOT "
              "IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0);");
    EXPECT_EQ(sqlCountPresetsWithTag(3, false, std::nullopt),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.presetID IN (SELECT "
              "m.presetID FROM main.tagMap m WHERE m.tagID=3) AND p.presetID NOT IN (SELECT "
              "m.presetID FROM main.tagMap m WHERE m.tagID=0);");
    // Adding 7 skips all of " WHERE ", so only the conditions are compared. Here the folder clause
    // precedes the tag condition, and true leaves the tag 0 exclusion out.
    const std::string tagged = sqlPresetsWithTag(10001, true, std::string("/Local"));
    EXPECT_EQ(tagged.substr(tagged.find(" WHERE ") + 7),
              "(p.path GLOB '/Local/*' OR p.path = '/Local') AND p.presetID IN (SELECT m.presetID "
              "FROM main.tagMap m WHERE m.tagID=10001);");
}

// The folder clause selects a folder and the folders below it and nothing
// else, whatever its name holds: GLOB's "*", "?", "[" and "]" are matched
// literally, prefixes end at "/", and a quote cannot end the literal. Each
// clause is run by the sqlite3 shell (and by our connection).
TEST(PresetDatabaseQueries, FolderClausesSelectTheFolderAndBelowWhateverItsNameHolds) {
    // The library only lends its database file and the shell here; it is not set up, so the table
    // made below has just the one column the clauses need.
    PresetLibrary lib;
    // Awkward names have a neighbour that a careless clause would also select: "/User/AB" for
    // "A*", "/User/AX" for "A?", "/User/x" for "[x]" and "/User/Bassline" for "Bass".
    const std::vector<std::string> paths = {
        "/User/A*",       "/User/A*/Sub",       "/User/AB",
        "/User/A?",       "/User/AX",           "/User/[x]",
        "/User/x",        "/User/O'Brien",      "/User/O'Brien/Sub",
        "/User/OBrien",   "/User/Bass",         "/User/Bass/Sub",
        "/User/Bassline", "/User/x' OR '1'='1", "/User/x'); DROP TABLE presets; --",
    };
    std::string script = "CREATE TABLE presets(path TEXT);";
    ZT_Sqlite::Database db(lib.databaseFile.string());
    db.exec("CREATE TABLE presets(path TEXT);");
    for (const std::string& path : paths) {
        // Binding the path stores quotes and SQL fragments exactly as listed, so any escaping
        // mistake seen later comes from the clause.
        ZT_Sqlite::Statement insert(db, "INSERT INTO presets VALUES(?);");
        insert.bindText(1, path);
        insert.execute();
    }
    struct Case {
        const char* folder;
        std::vector<std::string> rows;  // sorted
    } const cases[] = {
        {"/User/A*", {"/User/A*", "/User/A*/Sub"}},
        {"/User/A?", {"/User/A?"}},
        {"/User/[x]", {"/User/[x]"}},
        {"/User/O'Brien", {"/User/O'Brien", "/User/O'Brien/Sub"}},
        {"/User/Bass", {"/User/Bass", "/User/Bass/Sub"}},
        {"/User/x' OR '1'='1", {"/User/x' OR '1'='1"}},
        {"/User/x'); DROP TABLE presets; --", {"/User/x'); DROP TABLE presets; --"}},
        {"/User/*", {}},
        {"/", paths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string sql = "SELECT path FROM presets WHERE " +
                                ZT_Presets::sqlFolderClause(c.folder, "path") + " ORDER BY path;";
        // The "/" case passes the paths in listing order, so they are sorted here to agree with
        // ORDER BY path; both sides compare bytes.
        std::vector<std::string> expected = c.rows;
        std::sort(expected.begin(), expected.end());
        std::string expectedText;
        // The shell prints one row to a line, so a case without rows expects an empty text.
        for (const std::string& row : expected) expectedText += row + "\n";
        std::vector<std::string> ours;
        ZT_Sqlite::Statement select(db, sql);
        while (select.nextRow()) ours.push_back(select.getString(0));
        EXPECT_EQ(ours, expected);
        // When the shell gives no result this comparison is skipped, and the rows read through the
        // connection decide alone.
        if (const auto shell = lib.shell(sql)) {
            EXPECT_EQ(*shell, expectedText);
        }
        // The subtree clause of the edits is the same but for the root.
        if (std::string(c.folder) != "/") {
            // The two builders take their arguments in opposite order: column then folder here,
            // folder then column in the other.
            EXPECT_EQ(ZT_Presets::sqlSubtreeClause("path", c.folder),
                      ZT_Presets::sqlFolderClause(c.folder, "path"));
        }
    }
    // All 15 rows must still be there after the folder name that contains a DROP TABLE has been
    // through the connection and the shell.
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM presets;"), int64_t(paths.size()));
}

TEST(PresetDatabaseQueries, PathsConvertOnlyAtFolderBoundaries) {
    using ZT_Presets::toDatabasePath;
    using ZT_Presets::toFileSystemPath;
    // One root ends with a slash and the other does not; both must convert with exactly one slash
    // at the join, in either direction.
    const std::vector<ZT_Presets::PresetRoot> roots = {{"/User", "/Users/a/Presets"},
                                                       {"/Local", "/opt/presets/"}};
    EXPECT_EQ(toDatabasePath(roots, "/Users/a/Presets/Pads"), "/User/Pads");
    EXPECT_EQ(toDatabasePath(roots, "/Users/a/Presets"), "/User");
    EXPECT_EQ(toDatabasePath(roots, "/Users/a/Presets2/X"), "");  // no folder boundary
    EXPECT_EQ(toDatabasePath(roots, "/opt/presets/Keys/Soft"), "/Local/Keys/Soft");
    EXPECT_EQ(toDatabasePath(roots, "/elsewhere/Pads"), "");
    EXPECT_EQ(toFileSystemPath(roots, "/User/Pads/Warm"), "/Users/a/Presets/Pads/Warm");
    EXPECT_EQ(toFileSystemPath(roots, "/User"), "/Users/a/Presets");
    // The same boundary rule in the other direction: "/User" is a prefix of "/Username" as text,
    // yet not its parent folder. A path under no root gives an empty string.
    EXPECT_EQ(toFileSystemPath(roots, "/Username/Pads"), "");
    EXPECT_EQ(toFileSystemPath(roots, "/Local/Keys"), "/opt/presets/Keys");
}

// Rows a scan makes of hand-written meta blocks, and what the queries read
// back from them.
TEST(PresetDatabaseQueries, IndexedRowsRecordsAndMetaData) {
    PresetLibrary lib;
    // The block mixes good and bad entries: a placeholder author before a real one with escaped
    // quotes, a placeholder bank, "Mono" given twice, and "Sparkly", which gets dropped. The
    // checks on the log and on the meta data below rely on each of them.
    lib.writePreset(lib.user, "Bass/Low One.vpt",
                    "Author:\n'[no Author]'\nAuthor:\n'Me \\'Too\\''\n"
                    "Bank:\n'[no Bank]'\n"
                    "Categories:\n'Bass:Acid Bass, Sub Bass'\n"
                    "Features:\n'Mono, Arp, Mono'\n"
                    "Character:\n'Dark, Sparkly'\n");
    lib.writePreset(lib.user, "Bass/low two.vpt", "Bank:\n'Mine'\nUsage:\n'Play low'\n");
    lib.writePreset(lib.user, "Bass/Plain.vpt");
    lib.writePreset(lib.user, "Bass/Marked.vpt", "Favourites: 3\n");
    // As text "Pad 10" sorts before "Pad 2", which is what lets the numeric comparison further
    // down show an effect.
    lib.writePreset(lib.user, "Pad 10.vpt");
    lib.writePreset(lib.user, "Pad 2.vpt");
    lib.writePreset(lib.user, "default.vpt");
    lib.writePreset(lib.user, "Default.vpt");
    lib.writePreset(lib.user, "._Lead.vpt");
    lib.writePreset(lib.user, "Pad.VPT");
    lib.writePreset(lib.user, "Sound.nksf");
    // The temporary stream creates the file and closes it at once, leaving zero bytes for the scan
    // to skip.
    std::ofstream((lib.user / "Empty.vpt").string());
    // The files must be on disk before this call, because the rows checked below come from the
    // scan it completes.
    auto db = lib.openReady();
    ASSERT_TRUE(db);

    const std::string log = lib.log();
    EXPECT_NE(log.find("scanPresetFile: skipping preset file " + (lib.user / "Empty.vpt").string() +
                       " with byte size 0."),
              std::string::npos);
    EXPECT_NE(log.find("skipping scanning file " + (lib.user / "Sound.nksf").string()),
              std::string::npos);
    EXPECT_NE(log.find("[unknown] author name found."), std::string::npos);
    EXPECT_NE(log.find("[no bank] bank name found."), std::string::npos);
    EXPECT_NE(log.find("Tag 'Features:Mono' found twice in meta data of '/User/Bass/Low One.vpt'"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Dropping tag 'Character:Sparkly' 1 times."), std::string::npos);

    // Twelve files were written and seven rows are expected. The sort is by bytes, so "low two"
    // follows the capitalised names in its folder.
    std::vector<std::string> names;
    for (const auto& r : db->queryPresets(ZT_Presets::sqlPresets("", true, std::nullopt))) {
        names.push_back(r->databaseFolder + "/" + r->name + r->extension);
    }
    std::sort(names.begin(), names.end());
    // A meta block with a Favourites entry is not refused by the scan (its
    // record keeps the name and what was read before the entry).
    EXPECT_EQ(names, (std::vector<std::string>{"/User/Bass/Low One.vpt", "/User/Bass/Marked.vpt",
                                               "/User/Bass/Plain.vpt", "/User/Bass/low two.vpt",
                                               "/User/Default.vpt", "/User/Pad 10.vpt",
                                               "/User/Pad 2.vpt"}));

    // The name is matched without regard to case, but the folder must be the preset's own: the
    // search in "/User" below does not descend into "/User/Bass".
    const std::optional<int64_t> id = db->findPresetIDByName("low one", ".vpt", "/User/Bass");
    ASSERT_TRUE(id);
    EXPECT_EQ(db->findPresetID((lib.user / "Bass" / "Low One.vpt").string()), id);
    EXPECT_FALSE(db->findPresetIDByName("Low One", ".vpt", "/User"));
    EXPECT_FALSE(db->findPresetID("/elsewhere/Bass/Low One.vpt"));

    const std::unique_ptr<ZT_Presets::MetaData> meta = db->getMetaData(*id);
    EXPECT_EQ(meta->author, "Me 'Too'");
    EXPECT_EQ(meta->bank, "");
    const ZT_Tags::Description& tags = db->tagDescription();
    const ZT_Tags::TagGroup* bass = tags.findGroup("Bass");
    const ZT_Tags::TagGroup* features = tags.findGroup("Features");
    const ZT_Tags::TagGroup* character = tags.findGroup("Character");
    ASSERT_TRUE(bass && features && character);
    // The three groups are Bass, Features and Character. "Bass:Acid Bass, Sub Bass" puts both of
    // its tags into the group named before the colon.
    ASSERT_EQ(meta->tagsByGroup.size(), 3u);
    EXPECT_EQ(meta->tagsByGroup.at(bass->tagGroupID).size(), 2u);
    // "Arp" is the alternative name of "Arpeggiated".
    EXPECT_EQ(ZT_Tags::joinTagNames(tags, meta->tagsByGroup.at(features->tagGroupID)),
              "Mono, Arpeggiated");
    EXPECT_EQ(ZT_Tags::joinTagNames(tags, meta->tagsByGroup.at(character->tagGroupID)), "Dark");

    db->setFavourite(*id, 3);
    const auto record = db->getPreset(*id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mark, 3);
    EXPECT_EQ(record->extension, ".vpt");
    EXPECT_EQ(record->fileSystemFolder, (lib.user / "Bass").string());
    // The mark is no tag of a group.
    EXPECT_EQ(db->getMetaData(*id)->tagsByGroup.size(), 3u);
    // An unknown id gives no record, whereas getMetaData still returns an object with empty
    // fields, which can be dereferenced.
    EXPECT_FALSE(db->getPreset(999999));
    EXPECT_EQ(db->getMetaData(999999)->author, "");

    // A format the database does not know reads with an empty extension.
    db->connection().exec(
        "INSERT INTO presets(presetID, name, format, path, last) VALUES(500, "
        "'Odd', 9, '/User', 0);");
    EXPECT_EQ(db->getPreset(500)->extension, "");
    // A preset without a mark reads as -1, because 0 is a mark in its own right.
    EXPECT_EQ(db->getPreset(500)->mark, -1);

    // Sorting with a comparison that orders numbers by value.
    const auto numeric = [](const std::string& a, const std::string& b) {
        // Skips the four characters of "Pad ", so "Pad 2" against "Pad 10" gives 2 - 10, a
        // negative result that puts 2 first. Names must have at least four characters; the "Pad *"
        // pattern of the query keeps out shorter ones such as "Odd".
        const auto number = [](const std::string& s) { return std::atoi(s.c_str() + 4); };
        return number(a) - number(b);
    };
    const auto pads = db->queryPresetsWithBindings(
        ZT_Presets::sqlPresets("p.name GLOB ?", true, std::string("/User")), {"Pad *"}, numeric);
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[0]->name, "Pad 2");
    EXPECT_EQ(db->countWithBindings(ZT_Presets::sqlCountPresets("p.bank=?", true, std::nullopt),
                                    {"Mine"}),
              1);
    EXPECT_EQ(
        db->queryStrings("SELECT DISTINCT author FROM presets WHERE author <> '' ORDER BY 1;"),
        std::vector<std::string>{"Me 'Too'"});
    // A statement that SQLite rejects yields an empty list here; no exception reaches the caller.
    EXPECT_TRUE(db->queryStrings("SELECT nothing FROM nowhere;").empty());
}

// Single files that the list model and the file events insert.
TEST(PresetDatabaseQueries, SingleFilesAreIndexedUnderTheirRootWithNewOrKeptIds) {
    // The library is opened while empty and the files are written afterwards, so the ids below
    // follow from the order of the insert calls.
    PresetLibrary lib;
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    const fs::path one = lib.writePreset(lib.local, "Keys/One.vpt", "Features:\n'Poly'\n");
    const fs::path two = lib.writePreset(lib.local, "Keys/Two.vpt");
    const fs::path favourites = lib.writePreset(lib.local, "Keys/Fav.vpt", "Favourites: 2\n");
    const int64_t before = db->connection().queryInt64("SELECT dbcc FROM globals;");

    // Id 0 with false asks for a new id; the later calls with 1 and true ask for that very id.
    EXPECT_EQ(db->insertPresetFile(one.string(), 0, false), 1);  // ids start at 1
    EXPECT_EQ(db->insertPreset((lib.local / "Keys").string(), "Two", ".vpt"), 2);
    EXPECT_FALSE(db->insertPresetFile((lib.local / "Keys" / "._One.vpt").string(), 0, false));
    // Each of the two stored files raised the counter by one, and the refused hidden file left it
    // alone.
    EXPECT_EQ(db->connection().queryInt64("SELECT dbcc FROM globals;"), before + 2);
    // "Favourites" in a preset's block: nothing is indexed.
    EXPECT_FALSE(db->insertPresetFile(favourites.string(), 0, false));
    EXPECT_NE(lib.log().find("ERROR: scan single preset file '" + favourites.string() +
                             "' - favourties can't be defined in presets"),
              std::string::npos);
    // A kept id that is still in use is refused with SQLite's code.
    EXPECT_EQ(db->insertPresetFile(two.string(), 1, true), -1);
    // Code 19 is SQLITE_CONSTRAINT: id 1 still belongs to "One". This failure returns -1, unlike a
    // refused file, which returns no value.
    EXPECT_NE(
        lib.log().find("preset Two @ /Local/Keys format: 1 could not be saved with error code: 19"),
        std::string::npos);

    // Re-indexing under the old id keeps the marks and replaces the tags.
    db->setFavourite(1, 0);
    lib.writePreset(lib.local, "Keys/One.vpt", "Features:\n'Mono'\n");
    // The row has to go first, since an id in use is refused as shown above. Passing true keeps
    // the mark set before, which is read back after the insert.
    db->deletePreset(1, true);
    EXPECT_EQ(db->insertPresetFile(one.string(), 1, true), 1);
    EXPECT_EQ(db->getFavourite(1), 0);
    const ZT_Tags::TagGroup* features = db->tagDescription().findGroup("Features");
    EXPECT_EQ(ZT_Tags::joinTagNames(db->tagDescription(),
                                    db->getMetaData(1)->tagsByGroup.at(features->tagGroupID)),
              "Mono");
    // The id after the highest is taken again once that one is gone.
    db->deletePreset(2, false);
    // With id 2 deleted the highest left is 1, so the next new id is 2 again. An id held outside
    // the database can therefore come to mean another preset.
    EXPECT_EQ(db->insertPresetFile(two.string(), 0, false), 2);
}

}  // namespace
