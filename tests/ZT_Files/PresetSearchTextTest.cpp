// Search text to SQL without a database: tokens, the joined condition, LIKE
// patterns and their escaping, both Unicode normal forms, the tag clauses
// and the display text of a search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"

namespace {

using ZT_Presets::SearchTextForm;
using Tokens = std::vector<std::string>;

TEST(PresetSearchText, TokensAreWordsPhrasesKeysAndOperators) {
    using ZT_Presets::tokenizeSearchText;
    struct Case {
        std::string text;
        Tokens tokens;
    } const cases[] = {
        {"warm pad", {"warm", "pad"}},
        {"  warm   pad ", {"warm", "pad"}},
        {"name:saw", {"name:", "saw"}},
        {"name: saw", {"saw"}},  // a key and a blank: the key goes
        {"name=saw*", {"name=", "saw*"}},
        {"\"soft pad\"", {"\"soft pad\""}},
        {"author:\"john doe\"", {"author:", "\"john doe\""}},
        {"author:\"john", {"author:", "\"john"}},
        {"name:\"\"", {"name:", "\"\""}},
        {"(a OR b) AND c", {"(", "a", "OR", "b", ")", "AND", "c"}},
        {"\"a (b\"", {"\"a (b\""}},  // parentheses in quotes are text
        {"name:", {}},
        // Nothing for what does not pair up or a key without its value.
        {"(a OR b", {}},
        {"a ) OR ( b", {}},
        {")", {}},
        {"((", {}},
        {")(", {}},
        {"a) (b", {}},
        {"name:(saw)", {}},
        {"name::saw", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenizeSearchText(c.text), c.tokens) << c.text;
}

TEST(PresetSearchText, TermsBecomeEscapedLikeConditionsInBothNormalForms) {
    using namespace ZT_Presets;
    EXPECT_EQ(escapeLikePattern("50%"), "50\\%");
    EXPECT_EQ(escapeLikePattern("it's a_b \\"), "it\\''s a\\_b \\\\");
    EXPECT_EQ(escapeLikePattern(std::string("a\0b", 3)), "ab");
    EXPECT_EQ(containsTermToSql(kSearchName, "50%"), "name LIKE '%50\\%%' ESCAPE '\\'");
    EXPECT_EQ(containsTermToSql(kSearchAuthor, "it's"), "author LIKE '%it\\''s%' ESCAPE '\\'");
    EXPECT_EQ(containsTermToSql(kSearchAuthor, "\"john doe\""),
              "author LIKE '%john doe%' ESCAPE '\\'");
    EXPECT_EQ(containsTermToSql(kSearchName, "a*b?"), "name LIKE '%a*b?%' ESCAPE '\\'");
    EXPECT_EQ(wildcardTermToSql(kSearchName, "*saw?"), "name LIKE '%saw_' ESCAPE '\\'");
    EXPECT_EQ(wildcardTermToSql(kSearchBank, "10%*"), "bank LIKE '10\\%%' ESCAPE '\\'");
    EXPECT_EQ(containsTermToSql(kSearchAllFields, "x"),
              "(name LIKE '%x%' ESCAPE '\\' OR author LIKE '%x%' ESCAPE '\\' OR desc LIKE "
              "'%x%' ESCAPE '\\' OR use LIKE '%x%' ESCAPE '\\' OR bank LIKE '%x%' ESCAPE '\\')");
    EXPECT_EQ(containsTermToSql(99, "x"), "");

    // "Wärme" composed and decomposed: both forms, the composed first.
    const std::string nfc = "W\xc3\xa4rme", nfd = "Wa\xcc\x88rme";
    const std::string both =
        "(name LIKE '%" + nfc + "%' ESCAPE '\\' OR name LIKE '%" + nfd + "%' ESCAPE '\\')";
    EXPECT_EQ(containsTermToSql(kSearchName, nfc), both);
    EXPECT_EQ(containsTermToSql(kSearchName, nfd), both);
    const std::string all = containsTermToSql(kSearchAllFields, nfd);
    for (const char* column : {"name", "author", "desc", "use", "bank"}) {
        EXPECT_NE(all.find(std::string(column) + " LIKE '%" + nfc + "%'"), std::string::npos);
        EXPECT_NE(all.find(std::string(column) + " LIKE '%" + nfd + "%'"), std::string::npos);
    }
    // Invalid UTF-8 has no normal forms: the pattern itself.
    EXPECT_EQ(containsTermToSql(kSearchName, "\xff"), "name LIKE '%\xff%' ESCAPE '\\'");

    // The search-text form: lower-case text, quotes doubled, both forms.
    EXPECT_EQ(containsTermToSql(kSearchAllFields, "O'Brien%", SearchTextForm::kSearchText),
              "(instr(fields, 'o''brien%') > 0 OR missing)");
    EXPECT_EQ(
        containsTermToSql(kSearchAllFields, nfc, SearchTextForm::kSearchText),
        "(instr(fields, 'w\xc3\xa4rme') > 0 OR instr(fields, 'wa\xcc\x88rme') > 0 OR missing)");
    // A unit separator could straddle two fields, invalid UTF-8 has no
    // forms, a field keyword has its column: LIKE in both forms.
    for (const std::string& term : {std::string("a\x1f"
                                                "b"),
                                    std::string("\xff")}) {
        EXPECT_EQ(containsTermToSql(kSearchAllFields, term, SearchTextForm::kSearchText),
                  containsTermToSql(kSearchAllFields, term));
    }
    EXPECT_EQ(containsTermToSql(kSearchName, "x", SearchTextForm::kSearchText),
              containsTermToSql(kSearchName, "x"));
}

TEST(PresetSearchText, TokensJoinWithImpliedAndsAndNeverUnbalanced) {
    using ZT_Presets::joinSqlClauses;
    const auto all = [](const std::string& term) {
        return ZT_Presets::containsTermToSql(ZT_Presets::kSearchAllFields, term);
    };
    const std::string a = all("a"), b = all("b"), c = all("c");
    struct Case {
        Tokens tokens;
        std::string sql;
    } const cases[] = {
        {{}, ""},
        {{"a", "b"}, a + " AND " + b},
        {{"a", "OR", "b"}, a + " OR " + b},
        {{"a", "NOT", "b"}, a + " AND  NOT " + b},
        {{"NOT", "a"}, " NOT " + a},
        {{"(", "a", "OR", "b", ")", "AND", "c"}, " ( " + a + " OR " + b + " )  AND " + c},
        // Next to each other, conditions both have to hold.
        {{"(", "a", ")", "b"}, " ( " + a + " )  AND " + b},
        {{"a", "(", "b", ")"}, a + " AND  ( " + b + " ) "},
        {{"(", "a", ")", "(", "b", ")"}, " ( " + a + " )  AND  ( " + b + " ) "},
        {{"name:", "saw"}, "name LIKE '%saw%' ESCAPE '\\'"},
        {{"NAME=", "saw*"}, "name LIKE 'saw%' ESCAPE '\\'"},
        {{"colour:", "red"}, all("colour:red")},
        {{"name:"}, all("name:")},  // a key at the end is a term
        {{"or", "and"}, all("or") + " AND " + all("and")},
        // Stored tokens are checked too.
        {{"a", ")", "OR", "(", "b"}, ""},
        {{"(", "a"}, ""},
    };
    for (const Case& k : cases) {
        std::string text;
        for (const std::string& t : k.tokens) text += "[" + t + "]";
        EXPECT_EQ(joinSqlClauses(k.tokens), k.sql) << text;
    }
}

// Texts at and over the bounds: refused (the condition "0", which no preset
// meets), never read as a wider search; within them, conditions as ever.
TEST(PresetSearchText, TextsOverTheBoundsAreRefusedNeverWidened) {
    using namespace ZT_Presets;
    const auto nested = [](int32_t depth) {
        return std::string(size_t(depth), '(') + "a" + std::string(size_t(depth), ')');
    };
    const auto words = [](int32_t n, const std::string& each) {
        std::string text;
        for (int32_t k = 0; k < n; ++k) text += each + std::to_string(k) + " ";
        return text;
    };
    struct Case {
        std::string label;
        std::string text;
        SearchTextLimit limit;
    } const cases[] = {
        {"depth at the bound", nested(kMaxSearchDepth), SearchTextLimit::kNone},
        {"depth over the bound", nested(kMaxSearchDepth + 1), SearchTextLimit::kTooDeep},
        {"deep inside a longer text", "x (" + nested(kMaxSearchDepth) + ") y",
         SearchTextLimit::kTooDeep},
        {"terms at the bound", words(kMaxSearchTerms, "w"), SearchTextLimit::kNone},
        {"terms over the bound", words(kMaxSearchTerms + 1, "w"), SearchTextLimit::kTooManyTerms},
        // A key and its value are one term.
        {"keyed terms at the bound", words(kMaxSearchTerms, "name:w"), SearchTextLimit::kNone},
        {"keyed terms over the bound", words(kMaxSearchTerms + 1, "name:w"),
         SearchTextLimit::kTooManyTerms},
        // Operators are no terms.
        {"operators between terms", words(kMaxSearchTerms, "OR w"), SearchTextLimit::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Tokens tokens = tokenizeSearchText(c.text);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(searchTextLimit(tokens), c.limit);
        for (const SearchTextForm form : {SearchTextForm::kLike, SearchTextForm::kSearchText}) {
            bool likeTerms = false;
            std::string indexQuery;
            const std::string sql = joinSqlClauses(tokens, form, likeTerms, indexQuery);
            if (c.limit == SearchTextLimit::kNone) {
                EXPECT_NE(sql, "0");
                EXPECT_GT(sql.size(), 100u);
            } else {
                EXPECT_EQ(sql, "0");
                EXPECT_EQ(indexQuery, "");
            }
        }
    }
    EXPECT_EQ(describeSearchTextLimit(SearchTextLimit::kTooDeep),
              "parentheses nested deeper than 32");
    EXPECT_EQ(describeSearchTextLimit(SearchTextLimit::kTooManyTerms), "more than 256 terms");
    EXPECT_EQ(describeSearchTextLimit(SearchTextLimit::kNone), "");
}

// The index query of a condition: the trigrams of each term (in its column
// for a field key), ANDed and ORed as the condition is; nothing where a NOT,
// a short term or text that is no UTF-8 leaves every preset possible.
TEST(PresetSearchText, TheIndexQueryNarrowsAsTheConditionDoes) {
    using ZT_Presets::tokenizeSearchText;
    const std::string warm = "\"war\" AND \"arm\"";
    const std::string nfc = "W\xc3\xa4rme", nfd = "Wa\xcc\x88rme";
    struct Case {
        std::string text;
        std::string query;
    } const cases[] = {
        {"warm", warm},
        {"WARM", "\"WAR\" AND \"ARM\""},  // the index folds case itself
        {"warm pad", warm + " AND \"pad\""},
        {"warm OR pad", warm + " OR \"pad\""},
        {"(warm OR pad) bass", "(" + warm + " OR \"pad\") AND \"bas\" AND \"ass\""},
        {"warm NOT dark", warm},  // the NOT leaves every preset possible
        {"NOT warm", ""},
        {"warm OR NOT dark", ""},
        {"ab", ""},          // two characters: no trigram
        {"warm ab", warm},   // drops out of an AND
        {"warm OR ab", ""},  // makes an OR stand for every preset
        {"\"soft pad\"", "\"sof\" AND \"oft\" AND \"ft \" AND \"t p\" AND \" pa\" AND \"pad\""},
        {"name:saw", "name : (\"saw\")"},
        {"author:ann", "author : (\"ann\")"},
        {"desc:warm", "desc : (" + warm + ")"},
        {"usage:pad", "use : (\"pad\")"},
        {"bank:x", ""},
        {"colour:red",
         "\"col\" AND \"olo\" AND \"lou\" AND \"our\" AND \"ur:\" AND \"r:r\" AND "
         "\":re\" AND \"red\""},
        // A whole-field pattern: each literal run.
        {"name=saw*", "name : (\"saw\")"},
        {"name=*pad?bass", "name : (\"pad\") AND name : (\"bas\" AND \"ass\")"},
        {"name=?a*", ""},
        // A double quote in a trigram is doubled (an unknown key's phrase
        // keeps its quotes).
        {"c:\"ab\"", "\"c:\"\"\" AND \":\"\"a\" AND \"\"\"ab\" AND \"ab\"\"\""},
        // Both normal forms, whichever was typed.
        {nfc,
         "((\"W\xc3\xa4r\" AND \"\xc3\xa4rm\" AND \"rme\") OR (\"Wa\xcc\x88\" AND "
         "\"a\xcc\x88r\" AND \"\xcc\x88rm\" AND \"rme\"))"},
        // No UTF-8: no trigrams to trust.
        {"w\xffrm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool likeTerms = false;
        std::string query;
        ZT_Presets::joinSqlClauses(tokenizeSearchText(c.text), SearchTextForm::kLike, likeTerms,
                                   query);
        EXPECT_EQ(query, c.query);
    }
    // A long term: at most eight trigrams, the first and the last among them.
    bool likeTerms = false;
    std::string query;
    ZT_Presets::joinSqlClauses({"abcdefghijklmnop"}, SearchTextForm::kLike, likeTerms, query);
    EXPECT_EQ(query,
              "\"abc\" AND \"bcd\" AND \"def\" AND \"fgh\" AND \"hij\" AND \"jkl\" AND "
              "\"lmn\" AND \"nop\"");
}

// A description of two groups: "Favourites" (marks 0 to 3) and "Features"
// (ids 30000 to 30002), with "Pads" (20000 to 20002) between them.
class PresetSearchTextTags : public ::testing::Test {
protected:
    void SetUp() override {
        add(0, "Favourites", {0, 1, 2, 3});
        add(2, "Pads", {20000, 20001, 20002});
        add(3, "Features", {30000, 30001, 30002});
    }
    void add(int64_t id, const std::string& name, std::vector<int64_t> tags) {
        auto group = std::make_unique<ZT_Tags::TagGroup>();
        group->tagGroupID = id;
        group->name = name;
        for (const int64_t t : tags) group->tags.push_back({t, name + std::to_string(t), {}});
        group->minTagID = tags.front();
        group->maxTagID = tags.back();
        description.groups.push_back(std::move(group));
    }
    std::string clause(std::vector<int64_t> included, std::vector<int64_t> groups,
                       std::optional<int64_t> root, bool needAnd = false) {
        ZT_Presets::SearchItem item;
        item.tagsIncluded = std::move(included);
        item.allInGroup = std::move(groups);
        return ZT_Presets::sqlTagClause(item, description, root, needAnd);
    }
    ZT_Tags::Description description;
};

TEST_F(PresetSearchTextTags, MarksAndGroupsAreAnyOfFeaturesAllOfOnDistinctTags) {
    EXPECT_EQ(clause({}, {}, std::nullopt), "");
    // One mark and two features: any-of for the mark, each of the two.
    EXPECT_EQ(clause({2, 30000, 30002}, {}, std::nullopt),
              " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (2)) AND "
              "p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=30000) AND "
              "p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=30002)");
    // A tag between the marks and the features, and a whole group: any-of.
    EXPECT_EQ(clause({20001}, {3}, std::nullopt, true),
              " AND p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN "
              "(20001,30000,30001,30002))");
    // The root's tag joins the all-of tags once.
    EXPECT_EQ(clause({30001}, {}, 30001),
              " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=30001)");
    EXPECT_EQ(clause({30001, 30001}, {}, 30002),
              " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=30001) AND "
              "p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=30002)");
}

TEST_F(PresetSearchTextTags, ASearchIsWrittenBackWithoutWildcardsAndWithItsTags) {
    ZT_Presets::SearchItem item;
    item.searchString = "sa*w name=b*s \"x*y\"";
    EXPECT_EQ(ZT_Presets::parseSearchTokens(item, description, 0), "saw name=b*s \"x*y\"");
    item.searchPath = "/Local/Pads";
    item.allInGroup = {2, 77};
    item.tagsIncluded = {30001};
    EXPECT_EQ(ZT_Presets::parseSearchTokens(item, description, 1),
              "saw name=b*s \"x*y\" @/Local/Pads #Pads:* #Features30001");
    // A name with a blank in double quotes: read back as the same tag.
    EXPECT_EQ(ZT_Presets::searchTagReference("Bass:Acid Bass"), "#\"Bass:Acid Bass\"");
    EXPECT_EQ(ZT_Presets::searchTagReference("Mono"), "#Mono");
    ZT_Presets::SearchItem empty;
    empty.tagsIncluded = {20000};
    EXPECT_EQ(ZT_Presets::describeSearch(empty, description, true), "#Pads20000");
    empty.searchPath = "/User";
    EXPECT_EQ(ZT_Presets::describeSearch(empty, description, false), "@/User");
}

}  // namespace
