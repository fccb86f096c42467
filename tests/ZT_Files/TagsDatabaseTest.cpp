// The tags database: our own definition and mapping files build a file that
// the sqlite3 shell reads (its schema, ids and groups as the numbering rules
// predict), the numbering rules and refusals of the definition language, and
// the NKS mapping reader's messages.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_NKSMapFile.h"
#include "ZT_Files/Presets/ZT_TagsDatabase.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

fs::path tagsDbScripts() {
    return ZT_Test::sourceDir() / "Content" / "Vorn" / "Pulsemire" / "Scripts";
}

// Runs the sqlite3 shell on a database; its output, or nothing when the
// shell is not installed (package sqlite3).
std::optional<std::string> tagsDbShell(const fs::path& database, const std::string& command,
                                       const fs::path& scratch) {
    if (!fs::exists("/usr/bin/sqlite3")) return std::nullopt;
    const fs::path out = scratch / "shell.txt";
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {"/usr/bin/sqlite3", database.string(), command}, {}, out, 20);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
    return run.output;
}

// Rows of a query on a connection as "a|b|c" lines (the shell's format).
std::string tagsDbRows(const ZT_Sqlite::Database& db, const std::string& sql) {
    ZT_Sqlite::Statement s(db, sql);
    std::string text;
    const int columns = sqlite3_column_count(s.handle());
    while (s.step() == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0) text += "|";
            text += s.getString(c);
        }
        text += "\n";
    }
    return text;
}

// A fresh tags database in memory, filled from a definition text.
struct TagsDbBuild {
    ZT_Sqlite::Database db{":memory:"};
    explicit TagsDbBuild(const std::string& definition, const char* stem = "Pulsemire_Presets") {
        ZT_Tags::createDatabase(db, stem);
        ZT_Tags::DatabaseCreationDelegate delegate(db);
        ZT_Parser::parse(definition, delegate);
    }
};

TEST(TagsDatabase, OurDefinitionAndMappingBuildAFileTheShellReads) {
    ZT_Test::TempDir dir;
    const fs::path tagsdb = dir.path() / "Pulsemire_Presets.tagsdb";
    ZT_Tags::rebuildDatabase(tagsDbScripts() / "Pulsemire_Presets.tags",
                             tagsDbScripts() / "Pulsemire.nksmap", tagsdb);
    ZT_Sqlite::Database db(tagsdb.string());

    // The numbering rules: Favourites is group 0 (its marks 0 to 7), then
    // Categories 1 and its sub-groups 2 to 12 in file order, each starting
    // with a tag of its own name; Features 13, Character 14 (mode 1).
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT tagGroupID, name, mode, ifnull(parentID, '-') FROM tagGroups "
                         "WHERE tagGroupID IN (0, 1, 2, 12, 13, 14) ORDER BY tagGroupID;"),
              "0|Favourites|0|-\n1|Categories|0|-\n2|Bass|0|1\n12|Drone|0|1\n13|Features|0|-\n"
              "14|Character|1|-\n");
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM tagGroups;"), 15);
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT tagID, name, ifnull(alt, '-') FROM tags WHERE tagGroupID=0 "
                         "AND tagID IN (0, 1, 7);"),
              "0|Junk|-\n1|Favourite 1|1\n7|Favourite 7|7\n");
    EXPECT_EQ(tagsDbRows(db, "SELECT tagID, name FROM tags WHERE tagGroupID=2 ORDER BY tagID;"),
              "20000|Bass\n20001|Sub Bass\n20002|Synth Bass\n20003|Acid Bass\n20004|Plucked Bass\n"
              "20005|Growl Bass\n");
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT tagID, name, alt FROM tags WHERE alt IS NOT NULL AND tagID >= "
                         "10000;"),
              "130004|Arpeggiated|Arp\n");
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT version, product, displaysGroups, NKSKind, NKSVersion FROM "
                         "tagGlobals;"),
              "1|Pulsemire|1|0|1\n");
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT maptype, type, subtype FROM NKSTypes WHERE category='Lead' AND "
                         "subcategory='Lead' ORDER BY maptype;"),
              "1|Synth Lead|Classic Mono\n2|Synth Lead|Classic Poly\n");
    EXPECT_EQ(tagsDbRows(db, "SELECT mode FROM NKSPreDefinedModes;"), "Synthetic\n");
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT name, search FROM predefinedSearches WHERE id="
                         "'pulsemire.factory.basses';"),
              "All Basses|#Bass:*\n");
    // Every line of our mapping was accepted.
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM NKSTypes;"), 55);
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM NKSFeatureApplicationModes;"), 7);
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM NKSCharacterModes;"), 6);
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM NKSCategoryModes;"), 6);

    // The outside reader: the schema is the script's, the groups are ours,
    // the file is sound.
    const auto schema = tagsDbShell(tagsdb, ".schema", dir.path());
    if (!schema) GTEST_SKIP() << "the sqlite3 shell is not installed (package sqlite3)";
    EXPECT_EQ(*schema,
              "CREATE TABLE NKSPreDefinedModes(mode TEXT NOT NULL);\n"
              "CREATE TABLE NKSPreDefinedTypes(type TEXT NOT NULL,subtype TEXT NOT NULL);\n"
              "CREATE TABLE NKSFeatureApplicationModes(feature TEXT NOT NULL,mode TEXT NOT "
              "NULL);\n"
              "CREATE TABLE NKSCharacterModes(character TEXT NOT NULL,mode TEXT NOT NULL);\n"
              "CREATE TABLE NKSCategoryModes(category TEXT NOT NULL,subcategory TEXT NOT NULL,mode "
              "TEXT NOT NULL);\n"
              "CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT NOT NULL,subcategory "
              "TEXT NOT NULL,type TEXT NOT NULL,subtype TEXT NOT NULL);\n"
              "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT "
              "NULL,mode INTEGER NOT NULL,parentID INTEGER,alt TEXT);\n"
              "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID "
              "INTEGER NOT NULL,alt TEXT);\n"
              "CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
              "NULL,displaysGroups INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);\n"
              // the predefined searches beside the mapping
              "CREATE TABLE predefinedSearches(id TEXT NOT NULL, name TEXT NOT NULL, search TEXT "
              "NOT NULL);\n");
    EXPECT_EQ(tagsDbShell(tagsdb, "SELECT name FROM tagGroups WHERE parentID IS NULL;", dir.path()),
              "Favourites\nCategories\nFeatures\nCharacter\n");
    EXPECT_EQ(tagsDbShell(tagsdb, "SELECT tagID FROM tags WHERE name='Growl Bass';", dir.path()),
              "20005\n");
    EXPECT_EQ(tagsDbShell(tagsdb, "PRAGMA integrity_check;", dir.path()), "ok\n");
}

TEST(TagsDatabase, TheProductStemIsBoundNotPasted) {
    // A stem with a quote would break a statement it was pasted into.
    TagsDbBuild build("Tags:\n'a'\n", "It's mine_Presets");
    EXPECT_EQ(tagsDbRows(build.db, "SELECT product FROM tagGlobals;"), "It's mine\n");
    TagsDbBuild shortStem("Tags:\n'a'\n", "Pm");
    EXPECT_EQ(tagsDbRows(shortStem.db, "SELECT product FROM tagGlobals;"), "Pm\n");
}

struct TagsDbCase {
    const char* what;
    const char* definition;
    const char* groups;  // tagGroupID|name|mode|parentID
    const char* tags;    // tagID|name|tagGroupID
};

const TagsDbCase kTagsDbCases[] = {
    {"favourites first: group 0 with Junk and the marks, then group 1 from 10000",
     "Favourites: 4\nTags:\n'a, b'\n", "0|Favourites|0|-\n1|Tags|0|-\n",
     "0|Junk|0\n1|Favourite 1|0\n2|Favourite 2|0\n3|Favourite 3|0\n10000|a|1\n10001|b|1\n"},
    {"without a favourites key the first group does not take id 0 (the junk mark's)",
     "Tags:\n'a'\nMore:\n'b'\n", "1|Tags|0|-\n2|More|0|-\n", "10000|a|1\n20000|b|2\n"},
    {"a sub-group carries a tag of its own name first",
     "Favourites: 2\nCategories:\n'Pads: Warm, Cold'\n",
     "0|Favourites|0|-\n1|Categories|0|-\n2|Pads|0|1\n",
     "0|Junk|0\n1|Favourite 1|0\n20000|Pads|2\n20001|Warm|2\n20002|Cold|2\n"},
    {"hidden group names: no such tag, the first value takes n x 10000",
     "Favourites: 2\nCategoriesHidden:\n'Pads: Warm'\n",
     "0|Favourites|0|-\n1|Categories|0|-\n2|Pads|0|1\n",
     "0|Junk|0\n1|Favourite 1|0\n20000|Warm|2\n"},
    {"the groups after a sub-group continue behind it; Character has mode 1",
     "Favourites: 2\nCategories:\n'A: x, B: y'\nCharacter:\n'Dark'\n",
     "0|Favourites|0|-\n1|Categories|0|-\n2|A|0|1\n3|B|0|1\n4|Character|1|-\n",
     "0|Junk|0\n1|Favourite 1|0\n20000|A|2\n20001|x|2\n30000|B|3\n30001|y|3\n40000|Dark|4\n"},
    {"the same name in two groups is allowed", "Favourites: 2\nOne:\n'x'\nTwo:\n'x'\n",
     "0|Favourites|0|-\n1|One|0|-\n2|Two|0|-\n",
     "0|Junk|0\n1|Favourite 1|0\n10000|x|1\n20000|x|2\n"},
};

TEST(TagsDatabase, DefinitionTextsGiveTheIdsOfTheNumberingRules) {
    for (const TagsDbCase& c : kTagsDbCases) {
        TagsDbBuild build(c.definition);
        EXPECT_EQ(tagsDbRows(build.db,
                             "SELECT tagGroupID, name, mode, ifnull(parentID, '-') FROM "
                             "tagGroups ORDER BY tagGroupID;"),
                  c.groups)
            << c.what;
        EXPECT_EQ(tagsDbRows(build.db, "SELECT tagID, name, tagGroupID FROM tags ORDER BY tagID;"),
                  c.tags)
            << c.what;
    }
    TagsDbBuild hidden("CategoriesHidden:\n'Pads: Warm'\n");
    EXPECT_EQ(hidden.db.queryInt64("SELECT displaysGroups FROM tagGlobals;"), 0);
}

void tagsDbExpectRefusal(const std::string& definition, const std::string& message) {
    ZT_Sqlite::Database db(":memory:");
    ZT_Tags::createDatabase(db, "P_Presets");
    ZT_Tags::DatabaseCreationDelegate delegate(db);
    try {
        ZT_Parser::parse(definition, delegate);
        ADD_FAILURE() << "no error for: " << message;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(TagsDatabase, BrokenDefinitionsStopTheBuildWithTheirMessage) {
    const std::pair<std::string, const char*> cases[] = {
        {"Tags:\n'a'\nTags:\n'b'\n", "tag list has tag-category with same name: Tags"},
        {"Tags:\n'a, b, a'\n", "tag already registered: a"},
        {"Categories:\n'Pads: a,\nBass: c,\nPads: d'\n",
         "tag list has sub-category with same name Pads of categoryCategories"},
    };
    for (const auto& [definition, message] : cases) tagsDbExpectRefusal(definition, message);
    // A sub-group of another group than the one being defined.
    ZT_Sqlite::Database db(":memory:");
    ZT_Tags::createDatabase(db, "P_Presets");
    ZT_Tags::DatabaseCreationDelegate delegate(db);
    delegate.beginTagGroup("One");
    delegate.beginTagGroup("Two");
    EXPECT_THROW(delegate.addSubGroup("One", "Sub", std::nullopt), std::runtime_error);
    EXPECT_THROW(delegate.addSubGroup("Three", "Sub", std::nullopt), std::runtime_error);

    // A file whose tables cannot be made (here: one that cannot be written)
    // fails the creation rather than pass for a tags database.
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "P_Presets.tagsdb").string();
    ZT_Sqlite::Database(path).exec("CREATE TABLE other(x);");
    ZT_Sqlite::Database readOnly(path, ZT_Sqlite::Database::Access::kReadOnly);
    EXPECT_THROW(ZT_Tags::createDatabase(readOnly, "P_Presets"), ZT_Sqlite::exceptions::readonly);
}

// A group of more than 10000 tags would give its last ones the next group's
// ids. 10001 tags is the only way there: about 2.5 s under the sanitizers
// (every insert first looks its name up, as the definition language asks).
TEST(TagsDatabase, AGroupOfMoreThan10000TagsIsRefused) {
    std::string tooMany = "Big:\n'";
    for (int i = 0; i <= 10000; ++i) tooMany += "t" + std::to_string(i) + ",";
    tooMany += "last'\nNext:\n'n'\n";
    tagsDbExpectRefusal(tooMany,
                        "tag list has more than 10000 tags in tag-category with id 1: t10000");
}

TEST(TagsDatabase, FavouriteMarksAreLimitedTo2To98) {
    for (const auto& [count, expected] : {std::pair{0, 2}, {1, 2}, {-5, 2}, {5, 5}, {200, 98}}) {
        ZT_Sqlite::Database db(":memory:");
        ZT_Tags::createDatabase(db, "P_Presets");
        ZT_Tags::createFavouriteTags(db, count);
        EXPECT_EQ(db.queryInt64("SELECT count(*) FROM tags WHERE tagGroupID=0;"), expected)
            << count;
        EXPECT_EQ(db.queryInt64("SELECT max(tagID) FROM tags;"), expected - 1) << count;
        EXPECT_EQ(db.queryInt64("SELECT mode FROM tagGroups WHERE tagGroupID=0;"), 2);
        // Again with more only adds the missing marks.
        ZT_Tags::createFavouriteTags(db, expected + 1);
        EXPECT_EQ(db.queryInt64("SELECT count(*) FROM tags WHERE tagGroupID=0;"),
                  std::min(expected + 1, 98));
    }
}

// The delegate keeps its statements for the whole definition: an insert
// that fails (its id taken by a row made before) has no effect, and the
// values after it still go in through the same statement.
TEST(TagsDatabase, ValuesAfterAFailedInsertStillGoIn) {
    ZT_Sqlite::Database db(":memory:");
    ZT_Tags::createDatabase(db, "P_Presets");
    db.exec("INSERT INTO tags(tagID, name, tagGroupID) VALUES(10000, 'taken', 9);");
    {
        ZT_Tags::DatabaseCreationDelegate delegate(db);
        ZT_Parser::parse("Favourites: 2\nTags:\n'a, b, c'\nMore:\n'd'\n", delegate);
    }
    EXPECT_EQ(tagsDbRows(db,
                         "SELECT tagID, name, tagGroupID FROM tags WHERE tagID >= 10000 "
                         "ORDER BY tagID;"),
              "10000|taken|9\n10001|b|1\n10002|c|1\n20000|d|2\n");
}

// ---------------------------------------------------------------- .nksmap

struct NksMapCase {
    const char* what;
    const char* file;
    std::vector<const char*> messages;  // each must be in the log
    const char* summary;                // "... parsed with N errors."
};

const NksMapCase kNksMapCases[] = {
    {"missing declarations are reported once, at the first map line",
     "Mode, 'Synthetic'\nMode, 'Lead'\n",
     {"ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.",
      "ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords."},
     "parsed with 2 errors."},
    {"argument counts",
     "Synth\nNKSVersion=1.5\nMonoCategory, 'Lead', 'Lead', 'Synth Lead'\n"
     "Category, 'a', 'b'\nCategory, 'a', 'b', 'c', 'd', 'e'\n",
     {"ERROR(line 3): keyword MonoCategory expects 4 arguments.",
      "ERROR(line 4): keyword Category expects 4 arguments.",
      "ERROR(line 5): keyword Category expects 4 arguments."},
     "parsed with 3 errors."},
    {"Feature in an effect, Application in an instrument",
     "FX\nNKSVersion=1.5\nFeature, 'Mono', 'Bass'\nSynth\nApplication, 'Mono', 'Monophonic'\n",
     {"ERROR(line 3): used keyword Feature in an effect! use 'Application' instead.",
      "ERROR(line 5): used keyword Application in an instrument! use 'Feature' instead."},
     "parsed with 2 errors."},
    {"names outside the vocabulary",
     "Synth\nNKSVersion=1.5\nMode, 'Sparkly'\n"
     "Character, 'Dark', 'Gloomy'\nCategory, 'Bass', 'Sub', 'Bass', 'Deep'\n",
     {"ERROR(line 3): ''Sparkly'' is not a correct predefinded NKS mode!",
      "ERROR(line 4): 'Gloomy' is not a correct NKS mode! (mapped from character:'Dark')",
      "ERROR(5): 'Bass':'Deep' is not a correct NKS type! (mapped from 'Bass':'Sub')"},
     "parsed with 3 errors."},
    {"line numbers count CR LF twice, comments and blank lines once",
     "Synth\r\nNKSVersion=1.5\r\n// note\r\n\r\nsynth\r\n",
     {"ERROR(line 9): keyword synth not recognized."},
     "parsed with 1 errors."},
    {"0- and 1-character arguments are errors, not reads past the end",
     "Synth\nNKSVersion=1.5\nFeature, , 'Dirty'\nMode, '\n",
     {"ERROR(line 3): keyword Feature has an argument without its quotes.",
      "ERROR(line 4): keyword Mode has an argument without its quotes."},
     "parsed with 2 errors."},
    {"the version switches the vocabulary of the lines after it",
     "Synth\nNKSVersion=1.5\nMode, 'Slow Attack'\nNKSVersion=1.0\nMode, 'Slow Attack'\n",
     {"ERROR(line 3): ''Slow Attack'' is not a correct predefinded NKS mode!"},
     "parsed with 1 errors."},
};

TEST(TagsDatabase, NksMapLinesAreCheckedAndReportedWithTheirLineNumbers) {
    for (const NksMapCase& c : kNksMapCases) {
        ZT_Test::LogCapture log;
        ZT_Test::TempDir dir;
        const fs::path map = dir.write("P.nksmap", c.file);
        TagsDbBuild build(
            "Favourites: 2\nCategories:\n'Bass: Sub'\nFeatures:\n'Mono'\n"
            "Character:\n'Dark'\n");
        ZT_Tags::parseNKSMap(map.string(), build.db);
        const std::string text = log.text();
        for (const char* message : c.messages) {
            EXPECT_NE(text.find(message), std::string::npos) << c.what << ": " << message << "\n"
                                                             << text;
        }
        EXPECT_NE(text.find(c.summary), std::string::npos) << c.what << "\n" << text;
    }
}

TEST(TagsDatabase, NksMapDeclarationsSetTheGlobals) {
    ZT_Test::TempDir dir;
    TagsDbBuild build("Favourites: 2\nFeatures:\n'Mono'\n");
    // Without declarations: the kind stays as created (1), the version 1.5.
    ZT_Tags::parseNKSMap(dir.write("a.nksmap", "Mode, 'Synthetic'\n").string(), build.db);
    EXPECT_EQ(tagsDbRows(build.db, "SELECT NKSKind, NKSVersion FROM tagGlobals;"), "1|1\n");
    ZT_Tags::parseNKSMap(dir.write("b.nksmap", "Synth\nNKSVersion=1.0\n").string(), build.db);
    EXPECT_EQ(tagsDbRows(build.db, "SELECT NKSKind, NKSVersion FROM tagGlobals;"), "0|0\n");
    ZT_Tags::parseNKSMap(dir.write("c.nksmap", "FX\n").string(), build.db);
    EXPECT_EQ(tagsDbRows(build.db, "SELECT NKSKind, NKSVersion FROM tagGlobals;"), "1|1\n");
    // "Category" with three arguments stores an empty sub-type.
    ZT_Tags::parseNKSMap(
        dir.write("d.nksmap", "Synth\nNKSVersion=1.5\nCategory, 'Bass', 'Sub', 'Bass'\n").string(),
        build.db);
    EXPECT_EQ(tagsDbRows(build.db,
                         "SELECT maptype, category, subcategory, type, subtype FROM "
                         "NKSTypes;"),
              "0|Bass|Sub|Bass|\n");
    EXPECT_THROW(ZT_Tags::parseNKSMap((dir.path() / "missing.nksmap").string(), build.db),
                 std::runtime_error);
}

}  // namespace
