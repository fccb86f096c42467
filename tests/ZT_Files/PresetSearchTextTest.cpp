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
    const std::string both = "(name LIKE '%" + nfc + "%' ESCAPE '\\' OR name LIKE '%" + nfd +
                             "%' ESCAPE '\\')";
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
    EXPECT_EQ(containsTermToSql(kSearchAllFields, nfc, SearchTextForm::kSearchText),
              "(instr(fields, 'w\xc3\xa4rme') > 0 OR instr(fields, 'wa\xcc\x88rme') > 0 OR missing)");
    // A unit separator could straddle two fields, invalid UTF-8 has no
    // forms, a field keyword has its column: LIKE in both forms.
    for (const std::string& term : {std::string("a\x1f" "b"), std::string("\xff")}) {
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
    // One mark and two features: any-of for the mark, all-of for the two.
    EXPECT_EQ(clause({2, 30000, 30002}, {}, std::nullopt),
              " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN "
              "(2)) AND p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN "
              "(30000,30002) GROUP BY tm.presetID HAVING COUNT(DISTINCT tm.tagID)=2)");
    // A tag between the marks and the features, and a whole group: any-of.
    EXPECT_EQ(clause({20001}, {3}, std::nullopt, true),
              " AND p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE "
              "tm.tagID IN (20001,30000,30001,30002))");
    // The root's tag joins the all-of tags once: counted once.
    EXPECT_EQ(clause({30001}, {}, 30001),
              " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (30001) "
              "GROUP BY tm.presetID HAVING COUNT(DISTINCT tm.tagID)=1)");
    EXPECT_EQ(clause({30001, 30001}, {}, 30002),
              " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN "
              "(30001,30002) GROUP BY tm.presetID HAVING COUNT(DISTINCT tm.tagID)=2)");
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
    ZT_Presets::SearchItem empty;
    empty.tagsIncluded = {20000};
    EXPECT_EQ(ZT_Presets::describeSearch(empty, description, true), "#Pads20000");
    empty.searchPath = "/User";
    EXPECT_EQ(ZT_Presets::describeSearch(empty, description, false), "@/User");
}

}  // namespace
