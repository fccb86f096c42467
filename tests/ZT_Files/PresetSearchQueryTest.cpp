// Searches over a database of a small library: a table of search texts and
// the presets each finds, every one run in both forms (LIKE over the five
// columns, instr over the search-text table), with and without the trigram
// index, and by the sqlite3 shell;
// hostile texts; generated texts all give valid SQL; the search path, the
// root's tag and excluded tags; the search tables of files of versions 8
// and 9 made in place.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "tests/support/PresetLibrary.h"

namespace {

namespace fs = boost::filesystem;
using ZT_Presets::SearchTextForm;
using Names = std::set<std::string>;

// Composed and decomposed "Wärme" as python3's unicodedata writes them.
struct SearchQueryForms {
    std::string nfc, nfd;
};

SearchQueryForms searchQueryWaerme(const fs::path& scratch) {
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {"/usr/bin/python3", "-c",
         "import sys, unicodedata; w = 'W\\u00e4rme'; "
         "sys.stdout.buffer.write(unicodedata.normalize('NFC', w).encode() + b'|' + "
         "unicodedata.normalize('NFD', w).encode())"},
        {}, scratch, 30);
    const size_t bar = run.output.find('|');
    if (run.status != 0 || bar == std::string::npos) return {};
    return {run.output.substr(0, bar), run.output.substr(bar + 1)};
}

// The library: presets with quotes, "%", "_", a backslash, tags, both forms
// of "Wärme" in their names, a junk preset and a favourite, in /Local/A,
// /Local/B and /User.
class SearchQueryLibrary {
public:
    SearchQueryLibrary() {
        forms = searchQueryWaerme(lib.home() / "python.txt");
        const auto write = [&](const fs::path& root, const std::string& file,
                               const std::string& meta) { lib.writePreset(root, file, meta); };
        write(lib.local, "A/Warm Pad.vpt",
              "Bank:\n'Alpha'\n\nAuthor:\n'Ann'\n\nDescription:\n'soft and warm'\n\n"
              "Categories:\n'Pad:Warm Pad'\n\nFeatures:\n'Poly'\n\nCharacter:\n'Soft'\n");
        write(lib.local, "A/Cold Lead.vpt",
              "Bank:\n'Alpha'\n\nAuthor:\n'O\\'Brien'\n\nDescription:\n'it\\'s 50% off_sale'\n\n"
              "Categories:\n'Lead:Mono Lead'\n\nFeatures:\n'Mono, Glide'\n\nCharacter:\n'Dark'\n");
        write(lib.local, "A/Slash.vpt", "Description:\n'path C:\\\\temp'\n");
        write(lib.local, "A/Saw Bass.vpt",
              "Author:\n'Ann'\n\nCategories:\n'Bass:Synth Bass'\n\nFeatures:\n'Mono'\n\n"
              "Character:\n'Dark, Hard'\n");
        write(lib.local, "A/Junk Thing.vpt", "Description:\n'warm junk'\n");
        write(lib.local, "A/Fav One.vpt", "Usage:\n'Pads'\n");
        if (!forms.nfc.empty()) {
            write(lib.local, "A/" + forms.nfc + ".vpt", "Character:\n'Soft'\n");
            write(lib.local, "A/" + forms.nfd + " 2.vpt", "");
        }
        write(lib.local, "B/Warm Keys.vpt",
              "Description:\n'warm'\n\nCategories:\n'Keys:Electric Keys'\n\nFeatures:\n'Poly, "
              "Velocity'\n");
        write(lib.local, "B/Sawtooth.vpt", "Description:\n'#hash in text'\n");
        write(lib.user, "User Warm.vpt", "Description:\n'warm'\n");
        database = lib.openReady();
        if (!database) return;
        database->setFavourite(id("Junk Thing"), 0);
        database->setFavourite(id("Fav One"), 3);
        // A NULL field (no writer of ours leaves one; the sqlite3 shell can):
        // NOT over a LIKE of it is NULL, and so must it be in the other form.
        lib.shell("UPDATE presets SET use = NULL WHERE name = 'Sawtooth';");
    }

    int64_t id(const std::string& name) {
        return database->countWithBindings("SELECT presetID FROM presets WHERE name = ?;", {name});
    }

    ZT_Presets::SearchQuery query(const std::string& text, SearchTextForm form,
                                  const std::string& root = "/", bool indexed = false) {
        ZT_Presets::SearchItem item;
        item.setSearch(text, {}, {}, database->tagDescription());
        ZT_Presets::SearchScope scope;
        scope.displayRoot = root;
        scope.form = form;
        scope.indexed = indexed;
        return ZT_Presets::buildSearchQuery(item, database->tagDescription(), scope);
    }

    Names names(const ZT_Presets::SearchQuery& q) {
        Names out;
        for (const auto& r :
             ZT_Presets::runSearchList(database->connection(), q, database->roots()))
            out.insert(r->name);
        EXPECT_EQ(ZT_Presets::runSearchCount(database->connection(), q), int32_t(out.size()));
        return out;
    }

    // The shell's answers to list queries (bound texts written into the
    // statement as literals), in one run.
    std::optional<std::vector<Names>> shellNames(
        const std::vector<ZT_Presets::SearchQuery>& queries) {
        std::string script;
        for (const ZT_Presets::SearchQuery& q : queries) {
            std::string sql = q.listSQL;
            sql.pop_back();  // ";"
            for (size_t b = q.bindings.size(); b > 0; --b) {
                std::string literal = "'";
                for (const char c : q.bindings[b - 1])
                    literal += c == '\'' ? std::string("''") : std::string(1, c);
                literal += "'";
                const std::string parameter = "?" + std::to_string(b);
                for (size_t at = sql.find(parameter); at != std::string::npos;
                     at = sql.find(parameter, at))
                    sql.replace(at, parameter.size(), literal);
            }
            // The listing leaves out junk the list's statement keeps.
            script += "SELECT '--'; SELECT DISTINCT name FROM (" + sql + ")" +
                      (q.listHidesJunk
                           ? " WHERE presetID NOT IN (SELECT presetID FROM tagMap WHERE tagID=0)"
                           : "") +
                      ";\n";
        }
        const std::optional<std::string> output = lib.shell(script);
        if (!output) return std::nullopt;
        std::vector<Names> out;
        std::istringstream lines(*output);
        for (std::string line; std::getline(lines, line);) {
            if (line == "--") {
                out.emplace_back();
            } else if (!out.empty()) {
                out.back().insert(line);
            }
        }
        return out;
    }

    ZT_Test::PresetLibrary lib;
    SearchQueryForms forms;
    std::unique_ptr<ZT_Presets::Database> database;
};

TEST(PresetSearchQuery, SearchTextsFindTheirPresetsInBothFormsAndInTheShell) {
    SearchQueryLibrary library;
    ASSERT_TRUE(library.database);
    ASSERT_FALSE(library.forms.nfc.empty()) << "python3's unicodedata did not answer";
    ASSERT_TRUE(library.database->searchTextIndexed());
    const std::string nfc = library.forms.nfc, nfd = library.forms.nfd;
    const Names waerme = {nfc, nfd + " 2"};
    const Names everything = {"Warm Pad", "Cold Lead", "Slash",     "Saw Bass", "Fav One",
                              nfc,        nfd + " 2",  "Warm Keys", "Sawtooth", "User Warm"};
    const auto without = [&](Names names) {
        Names out = everything;
        for (const std::string& n : names) out.erase(n);
        return out;
    };
    struct Case {
        std::string text;
        Names found;
    } const cases[] = {
        {"warm", {"Warm Pad", "Warm Keys", "User Warm"}},  // junk hidden
        {"WARM pad", {"Warm Pad"}},
        {"warm OR saw", {"Warm Pad", "Warm Keys", "User Warm", "Saw Bass", "Sawtooth"}},
        {"(warm OR saw) ann", {"Warm Pad", "Saw Bass"}},
        {"(warm OR saw)(ann)", {"Warm Pad", "Saw Bass"}},
        // Sawtooth's usage is NULL: NOT over its LIKE is NULL, not true.
        {"NOT warm", without({"Warm Pad", "Warm Keys", "User Warm", "Sawtooth"})},
        {"NOT dark", without({"Sawtooth"})},  // tags are no text
        {"\"soft and\"", {"Warm Pad"}},
        {"\"and soft\"", {}},
        {"50%", {"Cold Lead"}},
        {"%", {"Cold Lead"}},
        {"_", {"Cold Lead"}},
        {"\\", {"Slash"}},
        {"c:\\temp", {"Slash"}},
        {"it's", {"Cold Lead"}},
        {"author:o'brien", {"Cold Lead"}},
        {"author:ann", {"Warm Pad", "Saw Bass"}},
        {"bank:alpha use:pads", {}},
        {"usage:pads", {"Fav One"}},
        {"name=saw*", {"Saw Bass", "Sawtooth"}},
        {"name=saw", {}},
        {"name=*bass", {"Saw Bass"}},
        {"name=?arm*", {"Warm Pad", "Warm Keys"}},
        {"desc:\"#hash\"", {"Sawtooth"}},
        {"\"#hash\"", {"Sawtooth"}},
        // Tags: one tag, a group (any of its tags), all of several.
        {"#Mono", {"Cold Lead", "Saw Bass"}},
        {"#Dark", {"Cold Lead", "Saw Bass"}},
        {"#Bass:*", {"Saw Bass"}},
        {"#Lead:any", {"Cold Lead"}},
        {"#Keys:all", {"Warm Keys"}},
        {"#Mono #Glide", {"Cold Lead"}},
        {"warm #Poly", {"Warm Pad", "Warm Keys"}},
        {"saw #", {"Sawtooth"}},  // a trailing '#' is text
        {"#nosuchtag", everything},
        // Both forms of a name from either form typed; a tag right after
        // the non-ASCII letter.
        {nfc, waerme},
        {nfd, waerme},
        {"w\xc3\xa4#Soft", {nfc}},
        {"wa\xcc\x88#Soft", {nfc}},
    };
    // Each in both forms, with and without the trigram index.
    std::vector<ZT_Presets::SearchQuery> queries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const SearchTextForm form : {SearchTextForm::kLike, SearchTextForm::kSearchText}) {
            for (const bool indexed : {false, true}) {
                queries.push_back(library.query(c.text, form, "/", indexed));
                EXPECT_EQ(library.names(queries.back()), c.found) << (indexed ? "indexed" : "");
            }
        }
    }
    const auto shell = library.shellNames(queries);
    if (!shell) GTEST_SKIP() << "no sqlite3 shell";
    ASSERT_EQ(shell->size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i)
        EXPECT_EQ((*shell)[i], cases[i / 4].found) << cases[i / 4].text;
}

// Texts that try to leave their parentheses, end the statement or grow huge:
// a subset of the folder's presets (never one outside it, no junk), the
// schema as it was, nothing thrown.
TEST(PresetSearchQuery, HostileTextsStayInsideTheFolderAndChangeNothing) {
    SearchQueryLibrary library;
    ASSERT_TRUE(library.database);
    const auto schema = library.lib.shell(".schema");
    const Names folderA = library.names(library.query("", SearchTextForm::kLike, "/Local/A"));
    ASSERT_EQ(folderA.size(), 7u);  // junk hidden
    EXPECT_EQ(folderA.count("Junk Thing"), 0u);
    const std::string hostile[] = {
        "a ) OR ( b",
        ")",
        "((",
        "x'; DROP TABLE presets; --",
        "') OR 1=1 OR ('",
        "warm ) OR p.path GLOB '*' OR ( warm",
        "name:x' OR '1'='1",
        "#Dark') OR 1=1 --",
        std::string(10000, 'x'),
        std::string(5000, '(') + std::string(5000, ')'),
        "NOT NOT",
        "OR",
        "warm OR",
        "warm AND NOT",
        "( ) warm",
        "NOT ( )",
        std::string("\0') OR 1 --", 11),
    };
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text.substr(0, 40));
        for (const bool indexed : {false, true})
            for (const SearchTextForm form : {SearchTextForm::kLike, SearchTextForm::kSearchText}) {
                Names found;
                try {
                    found = library.names(library.query(text, form, "/Local/A", indexed));
                } catch (const std::runtime_error& e) {
                    ADD_FAILURE() << "the query failed: " << e.what();
                }
                for (const std::string& name : found) EXPECT_EQ(folderA.count(name), 1u) << name;
            }
    }
    EXPECT_EQ(library.lib.shell(".schema"), schema);
    EXPECT_EQ(library.database->count("SELECT COUNT(*) FROM presets;"), 11);
}

// Every search text gives SQL that SQLite accepts: texts made at random
// from the pieces a search is made of (words, quotes of both kinds,
// parentheses, operators, field keys, tags, wildcards, LIKE's escapes,
// NUL, the unit separator, bytes that are no UTF-8, long runs of any of
// them), each list and count statement of both forms prepared on a real
// database. The generator is seeded: a failure names its text and repeats.
TEST(PresetSearchQuery, EveryTextGivesSqlThatSqliteAccepts) {
    SearchQueryLibrary library;
    ASSERT_TRUE(library.database);
    const std::string pieces[] = {
        "warm",
        "x",
        "a",
        " ",
        " ",
        " ",
        "\"",
        "'",
        "(",
        ")",
        "AND",
        "OR",
        "NOT",
        "and",
        "or",
        "name:",
        "author:",
        "bank=",
        "desc:",
        "colour:",
        ":",
        "=",
        "*",
        "?",
        "%",
        "_",
        "\\",
        ";",
        "--",
        "/*",
        "#",
        "#Mono",
        "#Lead:*",
        "#Lead:any",
        "#Cat:Bass:Synth Bass",
        "#nosuch",
        "#Dark') OR 1=1 --",
        std::string(1, '\0'),
        "\x1f",
        "\xff",
        "W\xc3\xa4rme",
        "wa\xcc\x88",
        "'); DROP TABLE presets; --",
        "p.path GLOB '*'",
    };
    std::mt19937 random(20240615);
    const auto pick = [&](size_t n) {
        return std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    std::vector<std::string> texts = {
        "",         " ",         "(",      ")",      "()",        "( )",
        "NOT",      "AND",       "OR",     "a AND",  "a OR OR b", "NOT NOT NOT a",
        "(a OR) b", "((a) NOT)", "name:(", "name:)", "a name:"};
    for (int i = 0; i < 600; ++i) {
        std::string text;
        for (size_t n = 1 + pick(12); n > 0; --n) {
            const std::string& piece = pieces[pick(std::size(pieces))];
            // Now and then a long run of one piece (the bounds below bring
            // the longest).
            text += pick(40) == 0 ? [&] {
                std::string run;
                for (size_t k = 20 + pick(60); k > 0; --k) run += piece + (pick(2) ? " " : "");
                return run;
            }()
                                  : piece;
        }
        texts.push_back(text);
    }
    // The bounds themselves, and just beyond them.
    for (const int32_t n : {ZT_Presets::kMaxSearchDepth, ZT_Presets::kMaxSearchDepth + 1}) {
        texts.push_back(std::string(size_t(n), '(') + "a" + std::string(size_t(n), ')'));
        std::string terms;
        for (int32_t k = 0; k < n * 8; ++k) terms += "NOT w" + std::to_string(k) + " OR ";
        texts.push_back(terms);
    }
    for (const int32_t n : {ZT_Presets::kMaxSearchTerms, ZT_Presets::kMaxSearchTerms + 1}) {
        std::string terms;
        for (int32_t k = 0; k < n; ++k) terms += "(w" + std::to_string(k) + ") ";
        texts.push_back(terms);
    }
    const ZT_Sqlite::Database& connection = library.database->connection();
    int refused = 0;
    for (const std::string& text : texts) {
        for (const bool indexed : {false, true})
            for (const SearchTextForm form : {SearchTextForm::kLike, SearchTextForm::kSearchText}) {
                const ZT_Presets::SearchQuery q = library.query(text, form, "/", indexed);
                for (const std::string* sql : {&q.listSQL, &q.countSQL}) {
                    try {
                        // Prepared; with an index query also stepped to its end,
                        // as FTS5 reads that only when the statement runs.
                        ZT_Sqlite::Statement statement(connection, *sql);
                        for (size_t b = 0; b < q.bindings.size(); ++b)
                            statement.bindText(int32_t(b + 1), q.bindings[b]);
                        while (indexed && statement.nextRow()) {
                        }
                    } catch (const std::runtime_error& e) {
                        // A few are enough to see what is wrong.
                        if (++refused <= 5) {
                            ADD_FAILURE() << e.what() << " (" << sqlite3_errmsg(connection.handle())
                                          << ") for the text [" << text << "]";
                        }
                    }
                }
            }
    }
    EXPECT_EQ(refused, 0);
}

TEST(PresetSearchQuery, PathRootTagAndExcludedTagsRestrictTheSearch) {
    SearchQueryLibrary library;
    ASSERT_TRUE(library.database);
    const ZT_Tags::Description& tags = library.database->tagDescription();
    const auto tagNamed = [&](const char* group, const char* name) {
        for (const ZT_Tags::Tag& t : tags.findGroup(group)->tags)
            if (t.name == name) return t.tagID;
        return int64_t(-1);
    };
    const auto run = [&](const ZT_Presets::SearchItem& item, ZT_Presets::SearchScope scope) {
        Names out;
        for (const SearchTextForm form : {SearchTextForm::kLike, SearchTextForm::kSearchText}) {
            scope.form = form;
            const ZT_Presets::SearchQuery q = ZT_Presets::buildSearchQuery(item, tags, scope);
            const Names names = library.names(q);
            if (form == SearchTextForm::kLike) out = names;
            EXPECT_EQ(names, out);
        }
        return out;
    };
    ZT_Presets::SearchItem item;
    item.setSearch("warm", {}, {}, tags);
    item.searchPath = "/Local/B/";  // bound; a trailing "/" is the folder itself
    EXPECT_EQ(run(item, {}), Names({"Warm Keys"}));
    item.searchPath = "/Local";
    EXPECT_EQ(run(item, {}), Names({"Warm Pad", "Warm Keys"}));
    item.searchPath = "/Loc";  // no folder of that name
    EXPECT_EQ(run(item, {}), Names());
    item.searchPath = "/Local/A' OR '1'='1";
    EXPECT_EQ(run(item, {}), Names());

    ZT_Presets::SearchItem all;
    ZT_Presets::SearchScope scope;
    scope.rootTag = tagNamed("Features", "Mono");
    EXPECT_EQ(run(all, scope), Names({"Cold Lead", "Saw Bass"}));
    all.tagsIncluded = {tagNamed("Features", "Glide")};
    EXPECT_EQ(run(all, scope), Names({"Cold Lead"}));

    ZT_Presets::SearchItem excluding;
    excluding.setSearch("a", {}, {}, tags);
    excluding.tagsExcluded = {tagNamed("Character", "Dark"), tagNamed("Features", "Poly")};
    scope = {};
    scope.displayRoot = "/Local/A";
    // The decomposed name holds a plain "a", the composed one does not.
    const std::string decomposed = library.forms.nfd + " 2";
    EXPECT_EQ(run(excluding, scope), Names({"Slash", "Fav One", decomposed}));
    scope.showJunk = true;
    EXPECT_EQ(run(excluding, scope), Names({"Slash", "Fav One", "Junk Thing", decomposed}));
}

// A full scan rebuilds the trigram index from the rows it wrote (its
// triggers are dropped meanwhile), in its transaction: afterwards the index
// holds exactly the presets' text, its triggers are back, and an edit is
// found through it; an add-only scan keeps it in step row by row.
TEST(PresetSearchQuery, ScansLeaveTheTrigramIndexInStep) {
    SearchQueryLibrary library;
    ASSERT_TRUE(library.database);
    ZT_Presets::Database& db = *library.database;
    const auto indexed = [&](const std::string& text) {
        return library.names(library.query(text, SearchTextForm::kSearchText, "/", true));
    };
    const auto inStep = [&] {
        return library.lib.shell(
            "INSERT INTO searchIndex(searchIndex) VALUES('integrity-check'); SELECT count(*) FROM "
            "sqlite_master WHERE type = 'trigger' AND name LIKE 'searchIndex%';");
    };
    library.lib.writePreset(library.lib.local, "A/Zebra Stripe.vpt", "Description:\n'striped'\n");
    db.rescan(false, false, false);
    ASSERT_TRUE(ZT_Test::PresetLibrary::tickUntilReady(db));
    EXPECT_EQ(inStep(), std::optional<std::string>("3\n"));
    EXPECT_EQ(indexed("striped"), Names({"Zebra Stripe"}));
    EXPECT_EQ(indexed("warm"), Names({"Warm Pad", "Warm Keys", "User Warm"}));
    db.setPresetField(library.id("Zebra Stripe"), kPresetMetaAuthor, "Okapi");
    EXPECT_EQ(indexed("author:okapi"), Names({"Zebra Stripe"}));
    library.lib.writePreset(library.lib.local, "B/Quagga.vpt", "Description:\n'striped too'\n");
    db.rescan(false, false, true);
    ASSERT_TRUE(ZT_Test::PresetLibrary::tickUntilReady(db));
    EXPECT_EQ(inStep(), std::optional<std::string>("3\n"));
    EXPECT_EQ(indexed("striped"), Names({"Zebra Stripe", "Quagga"}));
}

// Files of versions 8 (no search-text table, no trigram index) and 9 (no
// trigram index) are brought up to 10 in place: set-up makes what is
// missing from the rows (no scan needed), searches then find what they
// found before, and the index follows later edits, this program's and an
// outside writer's (the sqlite3 shell, as a program of version 9 would
// write).
TEST(PresetSearchQuery, OlderFilesGetTheirSearchTablesFromTheirRows) {
    const char* const texts[] = {"warm",      "warm OR saw",    "(warm OR saw) ann",
                                 "NOT warm",  "author:o'brien", "name=saw*",
                                 "\"#hash\"", "#Mono",          "ab"};
    const std::string dropIndex =
        "DROP TRIGGER searchIndexInsert; DROP TRIGGER searchIndexDelete; DROP TRIGGER "
        "searchIndexUpdate; DROP TABLE searchIndex;";
    struct Case {
        int version;
        std::string downgrade;  // what the shell takes away
    } const cases[] = {
        {9, dropIndex + " UPDATE globals SET version=9;"},
        {8, dropIndex + " DROP TABLE searchText; UPDATE globals SET version=8;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SearchQueryLibrary library;
        ASSERT_TRUE(library.database);
        std::vector<Names> before;
        for (const char* text : texts)
            before.push_back(library.names(library.query(text, SearchTextForm::kLike)));
        library.database.reset();
        if (!library.lib.shell(c.downgrade)) GTEST_SKIP() << "no sqlite3 shell";
        library.database = library.lib.open();
        library.lib.setUp(*library.database);
        ASSERT_TRUE(ZT_Test::PresetLibrary::tickUntilReady(*library.database));
        ZT_Presets::Database& db = *library.database;
        EXPECT_EQ(db.getScanState(), ZT_Presets::kScanComplete);
        EXPECT_TRUE(db.searchTextIndexed());
        EXPECT_TRUE(db.searchIndexed());
        EXPECT_EQ(*library.lib.shell("SELECT version FROM globals; SELECT fields, missing IS NULL "
                                     "FROM searchText JOIN presets USING (presetID) WHERE name IN "
                                     "('Cold Lead', 'Sawtooth') ORDER BY name;"),
                  "10\ncold lead\x1f"
                  "o'brien\x1fit's 50% off_sale\x1f\x1f"
                  "alpha|0\n"
                  "sawtooth\x1f\x1f#hash in text\x1f\x1f|1\n");
        for (size_t i = 0; i < std::size(texts); ++i) {
            for (const SearchTextForm form : {SearchTextForm::kLike, SearchTextForm::kSearchText})
                EXPECT_EQ(library.names(library.query(texts[i], form, "/", true)), before[i])
                    << texts[i];
        }
        // An edit of this program, and rows the shell writes, renames and
        // deletes: the index follows.
        db.setPresetField(library.id("Sawtooth"), kPresetMetaAuthor, "Zed");
        EXPECT_EQ(*library.lib.shell("SELECT fields FROM searchText JOIN presets USING (presetID) "
                                     "WHERE name = 'Sawtooth';"),
                  "sawtooth\x1fzed\x1f#hash in text\x1f\x1f\n");
        ASSERT_TRUE(library.lib.shell(
            "INSERT INTO presets(presetID, name, format, path, last, author, desc, use, bank) "
            "VALUES("
            "900, 'Shell Zebra', 1, '/Local/A', 0, '', 'striped', '', ''); UPDATE presets SET name "
            "= "
            "'Renamed Zebra' WHERE presetID = 900; DELETE FROM presets WHERE name = 'Slash';"));
        const auto indexed = [&](const std::string& text) {
            return library.names(library.query(text, SearchTextForm::kSearchText, "/", true));
        };
        EXPECT_EQ(indexed("author:zed"), Names({"Sawtooth"}));
        EXPECT_EQ(indexed("zebra"), Names({"Renamed Zebra"}));
        EXPECT_EQ(indexed("shell"), Names());
        EXPECT_EQ(indexed("c:\\temp"), Names());
        EXPECT_EQ(
            *library.lib.shell("INSERT INTO searchIndex(searchIndex) VALUES('integrity-check'); "
                               "SELECT count(*) FROM searchIndex WHERE searchIndex MATCH "
                               "'\"zeb\" AND \"bra\"';"),
            "1\n");
    }
}

}  // namespace
