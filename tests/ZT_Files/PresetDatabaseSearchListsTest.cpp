// The search lists of a preset database: ids, the history's housekeeping,
// storage and reading back, the saved searches' order, search texts split
// into free text and tag segments, and errors reported, not swallowed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "tests/support/PresetLibrary.h"

namespace {

using ZT_Presets::SearchItem;
using ZT_Test::PresetLibrary;

std::vector<std::shared_ptr<SearchItem>> searchListsTestItems(std::initializer_list<int64_t> ids) {
    std::vector<std::shared_ptr<SearchItem>> items;
    for (const int64_t id : ids) {
        items.push_back(std::make_shared<SearchItem>());
        items.back()->ID = id;
    }
    return items;
}

TEST(PresetDatabaseSearchLists, TheNextFreeIdIsTheFirstGapAndNeverSizedFromAStoredId) {
    using ZT_Presets::nextFreeId;
    EXPECT_EQ(nextFreeId(searchListsTestItems({})), 0);
    EXPECT_EQ(nextFreeId(searchListsTestItems({0, 1, 3})), 2);
    EXPECT_EQ(nextFreeId(searchListsTestItems({1, 2})), 0);
    EXPECT_EQ(nextFreeId(searchListsTestItems({2, 0, 1})), 3);
    // A stored id near the end of the range (a damaged or foreign row).
    EXPECT_EQ(nextFreeId(searchListsTestItems({0, std::numeric_limits<int64_t>::max() - 1})), 1);
    EXPECT_EQ(nextFreeId(searchListsTestItems({-5, 0, 0, 1})), 2);
}

// The search text: a tag is a '#' that follows a blank, the start or a
// non-ASCII byte outside quotes, up to the next blank outside double
// quotes, wherever it stands; the rest is the free text.
TEST(PresetDatabaseSearchLists, SearchTextsSplitIntoFreeTextAndTagSegments) {
    PresetLibrary lib;
    auto db = lib.open();
    lib.setUp(*db);
    const ZT_Tags::Description& tags = db->tagDescription();
    const ZT_Tags::TagGroup* lead = tags.findGroup("Lead");
    const ZT_Tags::TagGroup* character = tags.findGroup("Character");
    ASSERT_TRUE(lead && character);
    const int64_t polyLead = lead->tags.at(2).tagID;  // "Lead", "Mono Lead", "Poly Lead"
    const int64_t dark = character->tags.at(0).tagID;
    const int64_t bright = character->tags.at(1).tagID;
    struct Case {
        std::string text;
        std::string searchString;
        std::vector<int64_t> included;
        std::vector<int64_t> groups;
    } const cases[] = {
        {"lead pad #Cat:Lead:\"Poly Lead\" #Character:Dark", "lead pad", {polyLead, dark}, {}},
        {"#Lead:\"Poly Lead\"", "", {polyLead}, {}},
        // A tag anywhere: at the start, in the middle, at the end.
        {"#Dark warm", "warm", {dark}, {}},
        {"warm #Dark pad", "warm pad", {dark}, {}},
        {"warm pad #Dark", "warm pad", {dark}, {}},
        {"#Dark\twarm", "warm", {dark}, {}},
        // A tag with a blank in double quotes, whole or in part, anywhere.
        {"#\"Lead:Poly Lead\" warm", "warm", {polyLead}, {}},
        {"warm #Lead:\"Poly Lead\" pad", "warm pad", {polyLead}, {}},
        {"warm pad #\"Poly Lead\"", "warm pad", {polyLead}, {}},
        {"#Dark #Lead:* \"soft pad\"", "\"soft pad\"", {dark}, {lead->tagGroupID}},
        // Unquoted, the blank ends the tag: "Lead:Poly" names no tag and
        // the rest is text.
        {"#Lead:Poly Lead", "Lead", {}, {}},
        {"no#1", "no#1", {}, {}},
        {"x # y", "x # y", {}, {}},
        {"x #", "x #", {}, {}},
        {"\"a #b\"", "\"a #b\"", {}, {}},
        {"\xc3\xa9#Lead:*", "\xc3\xa9", {}, {lead->tagGroupID}},
        {"#Lead:\"Poly Lead\" #Lead:any", "", {}, {lead->tagGroupID}},
        // Opposites come in pairs: the second replaces the first.
        {"#Character:Dark #Character:Bright", "", {bright}, {}},
        // A category's name alone, or after "Category:" or "Cat:", is the
        // whole category; its own tag is "#Lead:Lead".
        {"#Lead", "", {}, {lead->tagGroupID}},
        {"warm #Category:Lead", "warm", {}, {lead->tagGroupID}},
        {"#cat:lead", "", {}, {lead->tagGroupID}},
        {"#Lead:Lead", "", {lead->minTagID}, {}},
        {"#Category:Dark", "", {}, {}},  // no category
        {"#Nothing:Such", "", {}, {}},
        {"", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SearchItem item;
        item.setSearch(c.text, {}, {}, tags);
        EXPECT_EQ(item.searchString, c.searchString);
        EXPECT_EQ(item.tagsIncluded, c.included);
        EXPECT_EQ(item.allInGroup, c.groups);
        EXPECT_EQ(item.userInput, c.text);
    }
    // A search's display text reads back as the same search, a tag with a
    // blank included.
    SearchItem shown;
    shown.setSearch("warm", {polyLead, dark}, {}, tags);
    const std::string text = ZT_Presets::describeSearch(shown, tags, true);
    EXPECT_EQ(text, "warm #\"Lead:Poly Lead\" #Dark");
    SearchItem read;
    read.setSearch(text, {}, {}, tags);
    EXPECT_TRUE(read.hasSameSearch(shown)) << read.searchString;

    // A category's own tag is written so that it reads back as the tag.
    SearchItem own;
    own.setSearch("warm", {lead->minTagID}, {}, tags);
    EXPECT_EQ(ZT_Presets::describeSearch(own, tags, true), "warm #Lead:Lead");
    SearchItem ownRead;
    ownRead.setSearch(ZT_Presets::describeSearch(own, tags, true), {}, {}, tags);
    EXPECT_TRUE(ownRead.hasSameSearch(own));
    // The segments that name nothing, for the callers that refuse them.
    std::vector<std::string> unread;
    SearchItem partly;
    partly.setSearch("pad #Dark #Nothing:Such #Category:Dark #\"No Such\"", {}, {}, tags, &unread);
    EXPECT_EQ(partly.tagsIncluded, std::vector<int64_t>{dark});
    EXPECT_EQ(unread, (std::vector<std::string>{"Nothing:Such", "Category:Dark", "No Such"}));

    SearchItem given;
    given.setSearch("", {dark, dark, bright, dark}, {7, 7}, tags);
    EXPECT_EQ(given.tagsIncluded, (std::vector<int64_t>{dark, bright, dark}));
    EXPECT_EQ(given.allInGroup, std::vector<int64_t>{7});
}

TEST(PresetDatabaseSearchLists, TheHistoryKeepsTenNewestDropsEmptiesAndDuplicatesOnLoad) {
    PresetLibrary lib;
    auto db = lib.openReady();
    ASSERT_TRUE(db);
    const auto history = db->searchHistory();
    const ZT_Sqlite::Database& dbConnection = db->connection();
    // Ten searches from the past.
    for (int i = 0; i < 10; ++i) {
        ZT_Sqlite::Statement insert(
            dbConnection,
            "INSERT INTO searchHistory(ID, created, searchString, userInput) "
            "VALUES(?, ?, ?, ?);");
        insert.bindInt64(1, i);
        insert.bindInt64(2, 1000 + i);
        insert.bindText(3, "old " + std::to_string(i));
        insert.bindText(4, "old " + std::to_string(i));
        insert.execute();
    }
    history->load();
    ASSERT_EQ(history->getItems().size(), 10u);
    EXPECT_EQ(history->getItems().front()->searchString, "old 9");  // newest first

    // An eleventh removes the oldest; two in the same second keep each other.
    ASSERT_TRUE(history->addSearch("new one", {}, {}));
    ASSERT_TRUE(history->addSearch("new two", {}, {}));
    EXPECT_EQ(history->getItems().size(), 10u);
    EXPECT_EQ(history->getItems().back()->searchString, "old 2");
    EXPECT_EQ(dbConnection.queryInt64("SELECT count(*) FROM searchHistory;"), 10);

    // An empty search stays, older empty ones go.
    ASSERT_TRUE(history->addSearch("", {}, {}));
    ASSERT_TRUE(history->addSearch("", {}, {}));
    int empties = 0;
    for (const auto& item : history->getItems()) empties += item->isEmpty() ? 1 : 0;
    EXPECT_EQ(empties, 1);

    // The same search twice: both stay until the history is read again.
    ASSERT_TRUE(history->addSearch("twice", {10001, 20003}, {}));
    ASSERT_TRUE(history->addSearch("twice", {10001, 20003}, {}));
    EXPECT_EQ(
        dbConnection.queryInt64("SELECT count(*) FROM searchHistory WHERE searchString='twice';"),
        2);
    // (made the newest, so that no other search of this second is)
    dbConnection.exec("UPDATE searchHistory SET created=created+100 WHERE searchString='twice';");
    history->load();
    EXPECT_EQ(
        dbConnection.queryInt64("SELECT count(*) FROM searchHistory WHERE searchString='twice';"),
        1);
    EXPECT_EQ(*lib.shell("SELECT tagsIncluded, quote(tagsExcluded), quote(userInput) FROM "
                         "searchHistory WHERE searchString='twice';"),
              "10001,20003|NULL|'twice'\n");

    // Clearing reports a failure: the items stay when the table is gone.
    dbConnection.exec("ALTER TABLE searchHistory RENAME TO gone;");
    EXPECT_FALSE(history->clear("Clear"));
    EXPECT_FALSE(history->getItems().empty());
    dbConnection.exec("ALTER TABLE gone RENAME TO searchHistory;");
    EXPECT_FALSE(history->clear("Empty"));
    EXPECT_TRUE(history->clear("Clear"));
    EXPECT_TRUE(history->getItems().empty());
}

TEST(PresetDatabaseSearchLists, SavedSearchesAreSortedByNameAndReadBackIgnoringCase) {
    PresetLibrary lib;
    auto db = lib.open();
    lib.setUp(*db);
    const auto saved = db->savedSearches();
    for (const char* name : {"b", "A", "a"}) {
        const std::string n = name;
        ASSERT_TRUE(saved->addSearch(std::string("s ") + name, {}, {}, &n));
    }
    std::vector<std::string> names;
    for (const auto& item : saved->getItems()) names.push_back(item->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b"}));
    saved->load();
    names.clear();
    for (const auto& item : saved->getItems()) names.push_back(item->name);
    EXPECT_EQ(names[2], "b");

    // A row whose id list is no list ends the load with what was read.
    db->connection().exec("UPDATE savedSearches SET tagsIncluded='x,y' WHERE name='b';");
    saved->load();
    EXPECT_EQ(saved->getItems().size(), 2u);
    // The item is updated in place and written back.
    const auto item = saved->getItems()[0];
    ASSERT_TRUE(saved->updateSearch(item, "renamed", {}, {}));
    EXPECT_EQ(db->connection().queryInt64(
                  "SELECT count(*) FROM savedSearches WHERE searchString='renamed';"),
              1);
}

}  // namespace
