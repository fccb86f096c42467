// Renaming without replacing, where the kernel takes renameat2's flags and
// where it does not (ENOSYS: a kernel before 3.15, which some C libraries
// pass on as it is; EINVAL: a file system without them): a new name is
// taken, an existing one never replaced, by path and in held folders.
#include <gtest/gtest.h>

#include "Platform/ZT_RenameNoReplace.h"
#include "tests/support/RenameFlagsFilter.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = boost::filesystem;

TEST(RenameNoReplace, ANewNameIsTakenAndAnExistingOneKeptWithOrWithoutRenameFlags) {
    for (const int answer : {0, ENOSYS, EINVAL}) {
        SCOPED_TRACE(answer == 0 ? "flags understood" : std::strerror(answer));
        ZT_Test::TempDir dir;
        const fs::path a = dir.write("a", "a"), b = dir.write("b", "b"),
                       c = dir.write("held/c", "c");
        const fs::path taken = dir.write("taken", "taken");
        int toNew = -1, toExisting = -1, heldToNew = -1, heldToExisting = -1;
        const auto work = [&] {
            toNew = ZT_Platform::renameNoReplace(a.c_str(), (dir.path() / "new").c_str());
            toExisting = ZT_Platform::renameNoReplace(b.c_str(), taken.c_str());
            const int from = ::open((dir.path() / "held").c_str(), O_PATH | O_DIRECTORY);
            const int to = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY);
            heldToNew = ZT_Platform::renameNoReplaceAt(from, "c", to, "moved");
            heldToExisting = ZT_Platform::renameNoReplaceAt(to, "moved", to, "taken");
            ::close(from);
            ::close(to);
        };
        if (answer == 0) {
            work();
        } else if (const std::string skipped = ZT_Test::withRenameFlagsAnswered(answer, work);
                   !skipped.empty()) {
            GTEST_SKIP() << skipped;
        }
        EXPECT_EQ(toNew, 0);
        EXPECT_EQ(toExisting, EEXIST);
        EXPECT_EQ(heldToNew, 0);
        EXPECT_EQ(heldToExisting, EEXIST);
        EXPECT_EQ(ZT_Test::readFile(dir.path() / "new"), "a");
        EXPECT_EQ(ZT_Test::readFile(b), "b");
        EXPECT_EQ(ZT_Test::readFile(dir.path() / "moved"), "c");
        EXPECT_EQ(ZT_Test::readFile(taken), "taken");
        EXPECT_EQ(ZT_Test::namesIn(dir.path()),
                  (std::vector<std::string>{"b", "held", "moved", "new", "taken"}));
    }
}
