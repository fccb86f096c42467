// The searches as the list model builds them now (the presets' trigram index
// narrowing what is read, the free text's LIKE form on the presets read, one
// list per all-of tag, the favourite marks read apart) against the
// statements the product ran before, kept here as their text (the oracle):
// the free text inside one subquery over every preset, in the search-text
// form and in the LIKE form, the all-of tags as a GROUP BY with a HAVING
// count, the marks by a LEFT JOIN. Over a generated corpus (both Unicode
// forms, case pairs outside ASCII, LIKE's escapes, quotes, NULL fields,
// bytes that are no UTF-8, junk, marks, repeated tag rows, folders with
// quotes and brackets) both must find the same presets with the same marks,
// for a table of texts and for seeded random ones, under several scopes.
// A narrowing by the index of another text must differ: the comparison can
// fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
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

using ZT_Presets::SearchItem;
using ZT_Presets::SearchScope;
using ZT_Presets::SearchTextForm;
// presetID -> its mark (-1 none).
using Found = std::map<int64_t, int32_t>;

// ---------------------------------------------------------------- the oracle

bool referenceContains(const std::vector<int64_t>& list, int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The tag clauses as they were written before.
std::string referenceTagClause(const SearchItem& item, const ZT_Tags::Description& description,
                               std::optional<int64_t> rootTag, bool& needAnd) {
    using ZT_Presets::appendIdList;
    if (!rootTag && item.tagsIncluded.empty() && item.allInGroup.empty()) return {};
    const ZT_Tags::TagGroup* favourites = description.findGroup("Favourites");
    const ZT_Tags::TagGroup* features = description.findGroup("Features");
    const int64_t favouritesLast = favourites ? favourites->maxTagID : -1;
    const int64_t featuresFirst = features ? features->minTagID : 0;
    std::vector<int64_t> favouriteList, anyList, allList;
    for (const int64_t id : item.tagsIncluded) {
        if (id <= favouritesLast) {
            favouriteList.push_back(id);
        } else if (id < featuresFirst) {
            anyList.push_back(id);
        } else if (!referenceContains(allList, id)) {
            allList.push_back(id);
        }
    }
    for (const int64_t groupID : item.allInGroup) {
        for (const auto& group : description.groups) {
            if (group->tagGroupID != groupID || group->minTagID > group->maxTagID) continue;
            for (int64_t id = group->minTagID; id <= group->maxTagID; ++id) anyList.push_back(id);
            break;
        }
    }
    if (rootTag && !referenceContains(allList, *rootTag)) allList.push_back(*rootTag);
    std::string sql;
    const auto add = [&](const std::string& clause) {
        if (needAnd) sql += " AND";
        sql += clause;
        needAnd = true;
    };
    const auto anyOf = [](const std::vector<int64_t>& ids) {
        return " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN "
               "(" +
               appendIdList(ids, ",") + "))";
    };
    if (!favouriteList.empty()) add(anyOf(favouriteList));
    if (!anyList.empty()) add(anyOf(anyList));
    if (!allList.empty()) {
        add(" p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (" +
            appendIdList(allList, ",") + ") GROUP BY tm.presetID HAVING COUNT(DISTINCT tm.tagID)=" +
            std::to_string(allList.size()) + ")");
    }
    return sql;
}

// The list statement as it was built before (in the form asked for).
ZT_Presets::SearchQuery referenceQuery(const SearchItem& item,
                                       const ZT_Tags::Description& description,
                                       const SearchScope& scope) {
    using namespace ZT_Presets;
    SearchQuery query;
    std::string shared = " " + sqlFolderClause(scope.displayRoot, "p.path");
    bool needAnd = true;
    shared += referenceTagClause(item, description, scope.rootTag, needAnd);
    std::string excludedList;
    if (!item.tagsExcluded.empty() || !scope.showJunk) {
        std::string tags;
        if (item.tagsExcluded.empty()) {
            tags = "tm.tagID=0";
        } else {
            tags = "tm.tagID IN (" + std::string(scope.showJunk ? "" : "0,") +
                   appendIdList(item.tagsExcluded, ",") + ")";
        }
        excludedList = " AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE " +
                       tags + " GROUP BY tm.presetID)";
    }
    std::string text;
    if (!item.searchString.empty()) {
        bool likeTerms = false;
        const std::string condition =
            joinSqlClauses(tokenizeSearchText(item.searchString), scope.form, likeTerms);
        const char* table = scope.form == SearchTextForm::kLike ? "main.presets"
                            : likeTerms ? "main.presets JOIN main.searchText USING (presetID)"
                                        : "main.searchText";
        if (!condition.empty()) {
            text = std::string(" AND p.presetID IN (SELECT presetID FROM ") + table + " WHERE (" +
                   condition + ") )";
        }
    }
    std::string path;
    if (!item.searchPath.empty()) {
        std::string folder = item.searchPath;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        query.bindings = {folder, globPattern(folder) + "/*"};
        path = " AND (p.path = ?1 OR p.path GLOB ?2)";
    }
    query.listSQL =
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
        "main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE" +
        shared + excludedList + text + path + ";";
    return query;
}

// The oracle's rows: a preset's mark is the smallest it was joined to.
Found referenceFound(const ZT_Sqlite::Database& connection, const ZT_Presets::SearchQuery& query) {
    Found found;
    ZT_Sqlite::Statement statement(connection, query.listSQL);
    for (size_t i = 0; i < query.bindings.size(); ++i)
        statement.bindText(int32_t(i + 1), query.bindings[i]);
    while (statement.nextRow()) {
        const int32_t mark = int32_t(statement.getInt64(4, -1));
        const auto [at, added] = found.emplace(statement.getInt64(0, 0), mark);
        if (!added && mark >= 0 && (at->second < 0 || mark < at->second)) at->second = mark;
    }
    return found;
}

// ---------------------------------------------------------------- the corpus

const char* const kDifferentialWords[] = {
    "warm",
    "Warm",
    "WARM",
    "pad",
    "Pad",
    "bass",
    "glass",
    "Glassy",
    "metal",
    "metallic",
    "saw",
    "Sawtooth",
    "dark",
    "bright",
    "soft",
    "deep",
    "evolving",
    "lead",
    "keys",
    "bell",
    "drone",
    "it's",
    "O'Brien",
    "50%",
    "off_sale",
    "a\\b",
    "c:\\temp",
    "\"quoted\"",
    "#hash",
    "no#1",
    "(paren)",
    "x=y",
    "a:b",
    "*star",
    "what?",
    "W\xc3\xa4rme",
    "Wa\xcc\x88rme",
    "\xc3\x84rger",
    "\xc3\xa4rger",
    "stra\xc3\x9f"
    "e",
    "STRASSE",
    "\xc3\x89t\xc3\xa9",
    "\xc3\xa9t\xc3\xa9",
    "\xc5\xbf"
    "aw",  // long s
    "\xe2\x84\xaa"
    "ick",  // Kelvin sign
    "\xce\xa3\xce\xaf\xce\xb3\xce\xbc\xce\xb1",
    "\xcf\x83\xce\xaf\xce\xb3\xce\xbc\xce\xb1",
    "\xe9\x9f\xb3\xe8\x89\xb2",  // CJK
    "\xf0\x9f\x8e\xb9"
    "Keys",     // an emoji
    "caf\xe9",  // Latin-1: no UTF-8
    "\xff"
    "warm",
    "\xa9"
    "pad",
    "bad\xc3",
};

class DifferentialCorpus {
public:
    DifferentialCorpus() {
        database = lib.openReady();
        if (!database) return;
        std::mt19937 random(20240712);
        const auto pick = [&](size_t n) {
            return std::uniform_int_distribution<size_t>(0, n - 1)(random);
        };
        const auto word = [&] {
            return std::string(kDifferentialWords[pick(std::size(kDifferentialWords))]);
        };
        const auto words = [&](size_t most) {
            std::string text;
            for (size_t n = pick(most + 1); n > 0; --n) text += (text.empty() ? "" : " ") + word();
            return text;
        };
        const ZT_Tags::Description& tags = database->tagDescription();
        std::vector<int64_t> ordinary;
        for (const auto& group : tags.groups)
            for (const ZT_Tags::Tag& t : group->tags)
                if (t.tagID >= 10000) ordinary.push_back(t.tagID);
        const char* const folders[] = {"/Local/A", "/Local/B",       "/Local/B/Sub",
                                       "/User",    "/User/It's [x]", "/Local/A*"};
        const ZT_Sqlite::Database& connection = database->connection();
        ZT_Sqlite::Transaction transaction(connection, ZT_Sqlite::Transaction::Begin::Immediate);
        ZT_Sqlite::Statement insert(
            connection,
            "INSERT INTO main.presets(presetID, name, format, path, last, author, "
            "desc, use, bank) VALUES(?, ?, 1, ?, 0, ?, ?, ?, ?);");
        ZT_Sqlite::Statement tag(connection,
                                 "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
        for (int64_t id = 1; id <= kPresets; ++id) {
            insert.bindInt64(1, id);
            insert.bindText(2, words(3) + " " + std::to_string(id % 97));
            insert.bindText(3, folders[pick(std::size(folders))]);
            // Text columns: words, empty, or NULL now and then.
            for (int32_t column = 4; column <= 7; ++column) {
                if (pick(12) == 0) {
                    insert.bindNull(column);
                } else {
                    insert.bindText(column, words(column == 5 ? 8 : 2));
                }
            }
            insert.execute();
            insert.reset();
            const auto addTag = [&](int64_t t) {
                tag.bindInt64(1, id);
                tag.bindInt64(2, t);
                tag.execute();
                tag.reset();
            };
            for (size_t n = pick(5); n > 0; --n) addTag(ordinary[pick(ordinary.size())]);
            const size_t mark = pick(20);
            if (mark == 0) addTag(0);                     // junk
            if (mark == 1) addTag(int64_t(1 + pick(8)));  // a favourite
            if (mark == 2) {                              // two marks
                addTag(int64_t(5 + pick(3)));
                addTag(int64_t(1 + pick(3)));
            }
            if (mark == 3) addTag(ordinary.front());  // a tag row twice
            if (mark == 3) addTag(ordinary.front());
        }
        transaction.commit();
        database->incrementChangeCounter();
    }

    // The presets a search finds now, with their marks, from the list; its
    // count query must give their number.
    Found found(const ZT_Presets::SearchQuery& query) {
        Found out;
        const ZT_Presets::SearchListing listing(database->connection(), query);
        for (const auto& r : listing.all(database->roots())) {
            EXPECT_TRUE(out.emplace(r->presetID, r->mark).second)
                << "listed twice: " << r->presetID;
        }
        EXPECT_EQ(ZT_Presets::runSearchCount(database->connection(), query), int32_t(out.size()));
        return out;
    }

    static constexpr int64_t kPresets = 600;
    ZT_Test::PresetLibrary lib;
    std::unique_ptr<ZT_Presets::Database> database;
};

// The scopes each text is searched in: the whole tree with junk hidden,
// a folder with junk shown, a folder whose name holds a quote and
// brackets, a root tag, excluded tags and a search path.
struct DifferentialScope {
    const char* label;
    SearchScope scope;
    std::vector<int64_t> excluded;
    std::string path;
};

std::vector<DifferentialScope> differentialScopes(const ZT_Tags::Description& tags) {
    const int64_t mono = tags.findGroup("Features")->tags.at(0).tagID;
    const int64_t dark = tags.findGroup("Character")->tags.at(0).tagID;
    std::vector<DifferentialScope> scopes(5);
    scopes[0].label = "everything";
    scopes[1].label = "a folder, junk shown";
    scopes[1].scope.displayRoot = "/Local/B";
    scopes[1].scope.showJunk = true;
    scopes[2].label = "a folder of quotes and brackets";
    scopes[2].scope.displayRoot = "/User/It's [x]";
    scopes[3].label = "a root tag and an excluded tag";
    scopes[3].scope.rootTag = mono;
    scopes[3].excluded = {dark};
    scopes[4].label = "a search path";
    scopes[4].path = "/Local/A*";
    return scopes;
}

// Every text in every scope (or the first `scopes` of them): the new
// statements, indexed and not, in the search-text form, against the oracle
// in its two forms. Returns the number of comparisons in which something
// was found.
int differentialCompareTexts(DifferentialCorpus& corpus, const std::vector<std::string>& texts,
                             size_t scopes = 5) {
    const ZT_Tags::Description& tags = corpus.database->tagDescription();
    const ZT_Sqlite::Database& connection = corpus.database->connection();
    int nonEmpty = 0;
    for (const std::string& text : texts) {
        SearchItem item;
        item.setSearch(text, {}, {}, tags);
        const std::vector<DifferentialScope> all = differentialScopes(tags);
        for (const DifferentialScope& s : std::vector<DifferentialScope>(
                 all.begin(), all.begin() + ptrdiff_t(std::min(scopes, all.size())))) {
            SCOPED_TRACE("[" + text + "] " + s.label);
            item.tagsExcluded = s.excluded;
            item.searchPath = s.path;
            SearchScope old = s.scope;
            old.form = SearchTextForm::kSearchText;
            const Found expected = referenceFound(connection, referenceQuery(item, tags, old));
            old.form = SearchTextForm::kLike;
            EXPECT_EQ(referenceFound(connection, referenceQuery(item, tags, old)), expected)
                << "the oracle's two forms differ";
            for (const bool indexed : {true, false}) {
                SearchScope now = s.scope;
                now.form = SearchTextForm::kSearchText;
                now.indexed = indexed;
                EXPECT_EQ(corpus.found(ZT_Presets::buildSearchQuery(item, tags, now)), expected)
                    << (indexed ? "indexed" : "every preset read");
            }
            nonEmpty += expected.empty() ? 0 : 1;
        }
    }
    return nonEmpty;
}

TEST(PresetSearchDifferential, ATableOfTextsFindsWhatTheOldStatementsFound) {
    DifferentialCorpus corpus;
    ASSERT_TRUE(corpus.database);
    ASSERT_TRUE(corpus.database->searchIndexed());
    const std::string nfc = "W\xc3\xa4rme", nfd = "Wa\xcc\x88rme";
    const std::vector<std::string> texts = {
        "",
        "warm",
        "WARM",
        "Warm Pad",
        "warm pad",
        "\"warm pad\"",
        "warm OR pad",
        "(warm OR pad) bass",
        "(warm OR pad)(bass)",
        "warm NOT dark",
        "NOT warm",
        "warm OR NOT dark",
        "NOT (warm OR pad)",
        "glass OR metal",
        "dark bass deep",
        "saw",
        "Sawtooth",
        "it's",
        "o'brien",
        "50%",
        "%",
        "_",
        "off_sale",
        "a\\b",
        "c:\\temp",
        "\\",
        "\"quoted\"",
        "\"#hash\"",
        "no#1",
        "(paren)",
        "\"(paren)\"",
        "x=y",
        "*star",
        "what?",
        nfc,
        nfd,
        "w\xc3\xa4r",
        "\xc3\xa4rger",
        "\xc3\x84RGER",
        "stra\xc3\x9f"
        "e",
        "strasse",
        "\xc3\xa9t\xc3\xa9",
        "\xc3\x89T\xc3\x89",
        "saw",
        "\xc5\xbf"
        "aw",
        "kick",
        "\xe2\x84\xaa"
        "ick",
        "\xcf\x83\xce\xaf\xce\xb3",
        "\xce\xa3\xce\xaf\xce\xb3",
        "\xe9\x9f\xb3\xe8\x89\xb2",
        "\xf0\x9f\x8e\xb9",
        "\xf0\x9f\x8e\xb9"
        "keys",
        "caf",
        "caf\xe9",
        "\xff"
        "warm",
        "bad",
        "name:saw",
        "name:warm",
        "author:pad",
        "bank:bell",
        "desc:evolving",
        "use:pad",
        "usage:soft",
        "description:deep",
        "name=saw*",
        "name=*pad*",
        "name=?arm*",
        "name=warm",
        "bank=*",
        "colour:red",
        "a:b",
        "any:warm",
        "*:pad",
        "#Mono",
        "#Bass:*",
        "warm #Soft",
        "#Mono #Glide",
        "pad #Dark",
        "#Dark pad OR bell",
        "#\"Acid Bass\" warm",
        "warm #Lead:any",
        "ab",
        "warm ab",
        "warm OR ab",
        "x",
        "wa OR rm",
        "warm AND pad AND bass AND bell AND glass AND metal AND deep AND soft AND dark AND lead",
    };
    EXPECT_GT(differentialCompareTexts(corpus, texts), 100);
}

// Random texts from the pieces a search is made of; seeded, so a failure
// names its text and repeats.
TEST(PresetSearchDifferential, RandomTextsFindWhatTheOldStatementsFound) {
    DifferentialCorpus corpus;
    ASSERT_TRUE(corpus.database);
    const std::string pieces[] = {
        "warm",       "pad",      "bass",     "glass",        "metal",   "saw",   "dark",
        "deep",       "soft",     "x",        "ab",           " ",       " ",     " ",
        "\"",         "(",        ")",        "AND",          "OR",      "NOT",   "name:",
        "author:",    "desc:",    "bank=",    "colour:",      "*",       "?",     "%",
        "_",          "\\",       "'",        "#Mono",        "#Bass:*", "#Soft", "W\xc3\xa4rme",
        "wa\xcc\x88", "\xc3\x84", "\xc5\xbf", "\xe9\x9f\xb3", "caf\xe9"};
    std::mt19937 random(20240713);
    const auto pick = [&](size_t n) {
        return std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) {
        std::string text;
        for (size_t n = 1 + pick(8); n > 0; --n) text += pieces[pick(std::size(pieces))];
        texts.push_back(text);
    }
    EXPECT_GT(differentialCompareTexts(corpus, texts, 2), 30);
}

// The comparison can fail: a search narrowed by the index query of another
// text than its own misses presets the oracle finds.
TEST(PresetSearchDifferential, ANarrowingOfAnotherTextIsCaught) {
    DifferentialCorpus corpus;
    ASSERT_TRUE(corpus.database);
    const ZT_Tags::Description& tags = corpus.database->tagDescription();
    SearchItem item;
    item.setSearch("warm", {}, {}, tags);
    SearchScope scope;
    scope.form = SearchTextForm::kSearchText;
    scope.indexed = true;
    ZT_Presets::SearchQuery wrong = ZT_Presets::buildSearchQuery(item, tags, scope);
    ASSERT_EQ(wrong.bindings.size(), 1u);
    wrong.bindings[0] = "\"pad\"";  // the index query of "pad"
    const Found expected =
        referenceFound(corpus.database->connection(), referenceQuery(item, tags, scope));
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(corpus.found(wrong), expected);
}

}  // namespace
