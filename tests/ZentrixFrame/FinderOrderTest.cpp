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

// ASCII names take a short way to their keys: every order it gives is the
// order of the keys made the full way, mixed with non-ASCII names too.
TEST(FinderOrder, AsciiKeysAreTheFullKeys) {
    std::vector<std::string> names = {"",      "a",        "A",         "b",  "B 2",         "b 10",
                                      "B 010", "0",        "00",        "1a", "a1b2",        "a 1",
                                      "a_1",   "a-1",      "~",         " ",  "Z",           "\x7f",
                                      "e",     "\xc3\xa9", "E\xcc\x81", "f",  "\xef\xbc\xa1"};
    uint32_t seed = 12345;
    const char alphabet[] = "aAbBzZ019 _-.~";
    for (int i = 0; i < 120; ++i) {
        std::string name;
        for (int n = int(seed % 6); n >= 0; --n) {
            seed = seed * 1103515245u + 12345u;
            name += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        names.push_back(name);
    }
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            EXPECT_EQ(compareFinderOrder(a, b), compareFinderOrderReference(a, b))
                << "'" << a << "' '" << b << "'";
        }
    }
    // A first page is the head of the whole order.
    const std::vector<std::string_view> views(names.begin(), names.end());
    const std::vector<size_t> all = finderOrderOf(views);
    EXPECT_EQ(finderOrderOf(views, 10), std::vector<size_t>(all.begin(), all.begin() + 10));
    EXPECT_EQ(finderOrderOf(views, 1000), all);
}

// A first page of a long list is the head of the whole order, for names
// whose first eight key elements tie (the page passes over most names by
// them), with numbers, non-ASCII names, a digit run too long for the short
// way, and every page length from none to all.
TEST(FinderOrder, AFirstPageIsTheHeadOfTheWholeOrder) {
    std::vector<std::string> names;
    uint32_t seed = 777;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char* const starts[] = {
        "Airy Arp ", "airy arp",      "Airy Bass ",      "Bright ",         "B",
        "",          "\xc3\x84ther ", "\xef\xbc\xa1ir ", "Airy Arp\xc3\xa9"};
    for (int i = 0; i < 400; ++i) {
        std::string name = starts[next(std::size(starts))];
        name += std::to_string(next(30));
        if (next(5) == 0)
            name += " " + std::string(size_t(next(3)), '0') + std::to_string(next(12));
        if (next(40) == 0) name += std::string(300, '7');
        names.push_back(name);
    }
    const std::vector<std::string_view> views(names.begin(), names.end());
    const std::vector<size_t> all = finderOrderOf(views);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_FALSE(compareFinderOrderReference(views[all[i]], views[all[i - 1]])) << i;
    // Equal names may come in either order: the names are compared.
    const auto named = [&](const std::vector<size_t>& order) {
        std::vector<std::string_view> out;
        for (const size_t i : order) out.push_back(views[i]);
        return out;
    };
    for (const size_t count :
         {size_t(0), size_t(1), size_t(7), size_t(100), size_t(399), size_t(400), size_t(1000)}) {
        const std::vector<size_t> page = finderOrderOf(views, count);
        EXPECT_EQ(named(page),
                  named(std::vector<size_t>(all.begin(), all.begin() + ptrdiff_t(page.size()))))
            << count;
        EXPECT_EQ(page.size(), std::min(count, all.size()));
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
