#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

// The confinement rule alone: which entry names may be joined to a folder,
// and where they land.
TEST(ArchiveLimits, ConfinedTargetStaysBelowItsFolder) {
    const struct {
        const char* entry;
        const char* target;  // empty: refused
    } cases[] = {
        {"a/b.txt", "/lib/t/a/b.txt"},
        {"a\\b.txt", "/lib/t/a/b.txt"},
        {"dir/", "/lib/t/dir"},
        {"../x", ""},
        {"a/../../x", ""},
        {"a\\..\\..\\x", ""},
        {"a/./b", ""},
        {"/abs", ""},
        {"\\abs", ""},
        {"", ""},
        {"/", ""},
        {"..", ""},
    };
    for (const auto& c : cases) {
        const std::optional<fs::path> target = confinedTarget("/lib/t/", c.entry);
        EXPECT_EQ(target ? target->string() : "", c.target) << c.entry;
    }
    EXPECT_EQ(confinedTarget("/lib/t", std::string("a\0b", 3)), std::nullopt);
}

// The real statvfs answers for a folder that does not exist yet (its
// nearest existing parent is asked).
TEST(ArchiveLimits, FreeSpaceOfAFolderStillToBeMade) {
    const std::optional<std::uint64_t> free = freeSpaceOf("/tmp/no/such/folder/yet");
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
}
