#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_FinderOrder.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

namespace fs = boost::filesystem;

// Each list is in the expected order; every pair is checked both ways, which
// also shows the order is total and antisymmetric on these names.
TEST(FinderOrder, OrdersNamesLikeTheFileManager) {
    const std::vector<std::vector<std::string>> lists = {
        // numbers by value, case ignored
        {"Bank 2", "bank 3", "Bank 10"},
        {"a", "a1", "a2", "a10", "a100", "b"},
        // numbers longer than any integer type
        {"v99999999999999999999", "v100000000000000000000"},
        // leading zeros carry no weight; the bytes break the tie
        {"x01", "x1", "x2"},
        // accents and marks after the plain letter, before the next letter
        {"e", "\xc3\xa9", "f"},
        {"cote", "cot\xc3\xa9", "c\xc3\xb4te", "coter"},
        // case only breaks ties
        {"ABC", "abc", "abd"},
        // full-width letters and digits sort with their plain forms
        {"\xef\xbc\xa1"
         "1",
         "a2",
         "\xef\xbd\x81"
         "3"},
        // digits sort where '0'..'9' stand among other characters
        {"a-1", "a1", "a:1"},
        // invalid UTF-8 is compared by its bytes, without failing
        {"\xff"
         "a",
         "\xff"
         "b"},
    };
    for (const auto& list : lists)
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = 0; j < list.size(); ++j) {
                SCOPED_TRACE(list[i] + " / " + list[j]);
                EXPECT_EQ(compareFinderOrder(list[i], list[j]), i < j);
            }
}

TEST(FinderOrder, ListsAFolderWithoutHiddenEntries) {
    ZT_Test::TempDir dir;
    for (const char* name : {"Bank 10", "bank 3", ".DS_Store", "Bank 2", ".hidden"})
        dir.write(name, "x");
    fs::create_directory(dir.path() / "Folder 1");
    const std::vector<fs::path> expected = {dir.path() / "Bank 2", dir.path() / "bank 3",
                                            dir.path() / "Bank 10", dir.path() / "Folder 1"};
    EXPECT_EQ(listDirectorySorted(dir.path()), expected);

    EXPECT_TRUE(listDirectorySorted(dir.path() / "missing").empty());
    EXPECT_TRUE(listDirectorySorted(dir.path() / "Bank 2").empty());
}
