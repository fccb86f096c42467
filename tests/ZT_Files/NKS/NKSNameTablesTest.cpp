#include <gtest/gtest.h>

#include "ZT_Files/NKS/NKS_NameTables.h"

#include <set>
#include <string>

namespace {
constexpr int instrument = 0, effect = 1;
constexpr int v10 = 0, v15 = 1;
}  // namespace

TEST(NKSNameTables, ListsHaveThePublishedSizes) {
    struct Case {
        int kind, version;
        size_t types, categories, modes;
    } cases[] = {
        {instrument, v10, 181, 19, 19},
        {effect, v10, 130, 17, 13},
        {instrument, v15, 222, 19, 44},
        {effect, v15, 129, 16, 13},
    };
    for (const Case& c : cases) {
        const NKS_NameList list = nksNameList(c.kind, c.version);
        std::set<std::string_view> categories;
        for (size_t i = 0; i < list.typeCount; ++i) categories.insert(list.types[i].category);
        EXPECT_EQ(list.typeCount, c.types) << c.kind << "/" << c.version;
        EXPECT_EQ(categories.size(), c.categories) << c.kind << "/" << c.version;
        EXPECT_EQ(list.modeCount, c.modes) << c.kind << "/" << c.version;
    }
}

TEST(NKSNameTables, TypePairsDependOnKindAndVersion) {
    struct Case {
        const char* category;
        const char* sub;
        int kind;
        bool inV10, inV15;
    } cases[] = {
        {"Bass", "Sub Bass", instrument, true, false},  // 1.5 bass sub-types are short
        {"Bass", "Synth", instrument, false, true},
        {"Brass", "", instrument, false, true},  // no category-only row in 1.0
        {"Bass", "", instrument, true, true},
        {"Modulation", "AM", effect, true, true},
        {"Specialized", "Resample", effect, false, true},
        {"Specialized Resample", "Resample", effect, true, false},
        {"Reverb", "Plates", effect, true, false},
        {"Reverb", "Plate", effect, false, true},
        {"Utilities", "Tuner", effect, true, false},
        {"Plucked Strings", "koto", instrument, true, false},
        {"Plucked Strings", "Koto", instrument, false, true},
        {"Piano/Keys", "Clavinet", instrument, true, false},
        {"Piano / Keys", "Clavinet", instrument, false, true},
        {"Multitrack", "Drum&Bass/Breaks", instrument, true, false},
        {"Multitrack", "Drum & Bass / Breaks", instrument, false, true},
        {"Modulation", "AM", instrument, false, false},  // effect rows only
        {"Bass", "sub bass", instrument, false, false},
        {"Bass ", "", instrument, false, false},
        {"", "", instrument, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookupNKSName(c.category, c.sub, c.kind, v10), c.inV10)
            << c.category << " / " << c.sub << " 1.0";
        EXPECT_EQ(lookupNKSName(c.category, c.sub, c.kind, v15), c.inV15)
            << c.category << " / " << c.sub << " 1.5";
    }
    EXPECT_FALSE(lookupNKSName("Bass", "", instrument, 2));
    EXPECT_FALSE(lookupNKSName("Bass", "", 2, v10));
}

TEST(NKSNameTables, ModeNames) {
    EXPECT_FALSE(lookupNKSModeName("Dark", instrument, v10));
    EXPECT_TRUE(lookupNKSModeName("Dark", instrument, v15));
    EXPECT_TRUE(lookupNKSModeName("Long/Evolving", instrument, v10));
    EXPECT_FALSE(lookupNKSModeName("Long/Evolving", instrument, v15));
    EXPECT_TRUE(lookupNKSModeName("Special FX", effect, v10));
    EXPECT_TRUE(lookupNKSModeName("Special FX", effect, v15));
    EXPECT_FALSE(lookupNKSModeName("Special FX", instrument, v15));
    EXPECT_FALSE(lookupNKSModeName("", instrument, v15));
    EXPECT_FALSE(lookupNKSModeName("Dark", instrument, 2));
    EXPECT_FALSE(lookupNKSModeName("dark", instrument, v15));
}
