// The shared option name lists and the key/value text list.
#include <gtest/gtest.h>

#include "ZT_View/ZT_KeyValueList.h"
#include "ZT_View/ZT_OptionLists.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <string>

namespace {

// Index 0 is taken by "None", which keeps the index equal to the controller number. A controller
// without a known name, such as 119, still gets its number as text.
TEST(OptionLists, MidiControllerNamesAreIndexedByControllerNumber) {
    const auto& names = ZT_OptionLists::getMidiControllerNames();
    ASSERT_EQ(names.size(), 120u);
    EXPECT_STREQ(names[0].data(), "None");
    EXPECT_STREQ(names[1].data(), "CC 1 Mod Wheel");
    EXPECT_STREQ(names[2].data(), "CC 2 Breath");
    EXPECT_STREQ(names[11].data(), "CC 11 Expression");
    EXPECT_STREQ(names[119].data(), "CC 119");
}

TEST(OptionLists, FixedListsEndInEmptyNames) {
    int filters = 0;
    while (filters < 32 && ZT_OptionLists::filterTypes[filters][0] != '\0') ++filters;
    EXPECT_EQ(filters, 12);
    // The 20 unused slots are empty strings, so a reader can stop at the first empty name without
    // knowing the count.
    for (int i = 12; i < 32; ++i) EXPECT_STREQ(ZT_OptionLists::filterTypes[i], "");
    EXPECT_STREQ(ZT_OptionLists::filterTypes[11], "Allpass");
    EXPECT_STREQ(ZT_OptionLists::wireStyles[4], "wind");
    EXPECT_STREQ(ZT_OptionLists::wireStyles[5], "");
    EXPECT_STREQ(ZT_OptionLists::wireWidths[4], "natural");
    EXPECT_STREQ(ZT_OptionLists::wireTransparency[3], "ghosted");
    EXPECT_STREQ(ZT_OptionLists::handleShapes[2], "");
}

TEST(KeyValueList, TextFormEscapesAndParsesBack) {
    ZT_KeyValueList list(4);
    list.add("e", "f");
    list.add("a:b", "c>d");
    // Entries come out sorted by key, not in the order added. A ':' parts entries and a '>' parts
    // key from value, so both get a backslash inside the texts.
    EXPECT_EQ(list.toString(), "a\\:b>c\\>d:e>f");

    ZT_KeyValueList parsed(4);
    EXPECT_TRUE(parsed.parseEntry("a\\:b>c"));
    EXPECT_EQ(parsed.lookup("a:b"), "c");
    EXPECT_TRUE(parsed.parseEntry("x\\>y>z\\:w"));
    // The split is at the first '>' without a backslash; the escaped characters lose theirs and
    // stay in the key or value.
    EXPECT_EQ(parsed.lookup("x>y"), "z:w");
    EXPECT_TRUE(parsed.containsValue("z:w"));
    EXPECT_FALSE(parsed.containsValue("z"));
    EXPECT_EQ(parsed.lookup("missing"), "");

    ZT_Test::LogCapture log;
    // A '>' at the very start is reported as not found, while "a>" below fails for its empty
    // value.
    EXPECT_FALSE(parsed.parseEntry(">c"));
    EXPECT_FALSE(parsed.parseEntry("a>"));
    EXPECT_FALSE(parsed.parseEntry("no arrow"));
    EXPECT_NE(log.text().find("parser error: can't find '>' in string >c"), std::string::npos);
    EXPECT_NE(log.text().find("error: key or value is empty!"), std::string::npos);
    // The three refused entries left nothing behind.
    EXPECT_EQ(parsed.size(), 2u);
}

TEST(KeyValueList, AFullListReplacesValuesButTakesNoNewKey) {
    ZT_Test::LogCapture log;
    ZT_KeyValueList list(2);
    EXPECT_TRUE(list.add("a", "1"));
    EXPECT_TRUE(list.add("b", "2"));
    // Replacing works in a full list because the key already has its slot; a new key needs a free
    // one, which remove provides below.
    EXPECT_TRUE(list.add("a", "3"));
    EXPECT_EQ(list.lookup("a"), "3");
    EXPECT_FALSE(list.add("c", "4"));
    EXPECT_EQ(list.lookup("c"), "");
    EXPECT_NE(log.text().find("can't add new entry. max size of 2 entries reached."),
              std::string::npos);
    list.remove("a");
    EXPECT_TRUE(list.add("c", "4"));
}

TEST(KeyValueList, ReplaceAllNeverScansAReplacementAgain) {
    // Searching goes on behind the inserted text. Looking at it again would find new matches for
    // ever. An empty search text likewise leaves the input as it is.
    EXPECT_EQ(ZT_KeyValueList::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ZT_KeyValueList::replaceAll("a:b:c", ":", "\\:"), "a\\:b\\:c");
    EXPECT_EQ(ZT_KeyValueList::replaceAll("abc", "", "x"), "abc");
}

}  // namespace
