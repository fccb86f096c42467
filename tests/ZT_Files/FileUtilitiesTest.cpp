#include <gtest/gtest.h>

#include <cstring>

#include "ZT_Files/ZT_FileUtilities.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {
std::string tree(const fs::path& root) {
    std::vector<std::string> lines;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const std::string rel = it->path().lexically_relative(root).string();
        lines.push_back(fs::is_directory(it->symlink_status())
                            ? rel + "/"
                            : rel + "=" + ZT_Test::readFile(it->path()));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}
}  // namespace

TEST(CopyRecursively, CopiesTreesFollowingLinksAndOverwritesNothing) {
    ZT_Test::TempDir dir;
    dir.write("src/a.vpt", "A");
    dir.write("src/Bank/b.vpt", "B");
    dir.write("src/Bank/Deep/c.vpt", "C");
    fs::create_directories(dir.path() / "src/Empty");
    dir.write("elsewhere/linked.vpt", "L");
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "src/Link");

    ASSERT_TRUE(copyRecursively(dir.path() / "src", dir.path() / "dst"));
    EXPECT_EQ(tree(dir.path() / "dst"),
              "Bank/\nBank/Deep/\nBank/Deep/c.vpt=C\nBank/b.vpt=B\nEmpty/\nLink/\n"
              "Link/linked.vpt=L\na.vpt=A\n");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "dst/Link")) << "a link becomes a real folder";

    // Onto something that exists (even a dangling link): false, unchanged.
    EXPECT_FALSE(copyRecursively(dir.path() / "src", dir.path() / "dst"));
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    EXPECT_FALSE(copyRecursively(dir.path() / "src/a.vpt", dir.path() / "dangling"));
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    EXPECT_FALSE(copyRecursively(dir.path() / "missing", dir.path() / "dst2"));

    ASSERT_TRUE(copyRecursively(dir.path() / "src/a.vpt", dir.path() / "single.vpt"));
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "single.vpt"), "A");
}

TEST(CopyRecursively, AFailureInsideTheTreeIsAFailure) {
    ZT_Test::TempDir dir;
    dir.write("src/a.vpt", "A");
    dir.write("src/Sub/b.vpt", "B");
    fs::create_symlink(dir.path() / "gone", dir.path() / "src/Sub/broken.vpt");
    EXPECT_FALSE(copyRecursively(dir.path() / "src", dir.path() / "dst"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "dst/Sub")) << "folders come first and stay";

    // Only regular files are copied; a FIFO is refused at once instead of
    // waiting for a writer.
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(copyRecursively(fifo, dir.path() / "fifo-copy"));
    EXPECT_FALSE(fs::exists(dir.path() / "fifo-copy"));
}

TEST(MoveFile, RenamesWithoutEverReplacing) {
    ZT_Test::TempDir dir;
    const fs::path a = dir.write("a.vpt", "A");
    const fs::path b = dir.write("b.vpt", "B");
    // A rename would have replaced b.vpt silently; across file systems the
    // same call refused. Both refuse now.
    EXPECT_FALSE(moveFile(a, b));
    EXPECT_EQ(ZT_Test::readFile(a), "A");
    EXPECT_EQ(ZT_Test::readFile(b), "B");

    EXPECT_TRUE(moveFile(a, dir.path() / "c.vpt"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "c.vpt"), "A");
    EXPECT_FALSE(moveFile(dir.path() / "missing", dir.path() / "d.vpt"));
    fs::create_directories(dir.path() / "Empty");
    EXPECT_FALSE(moveFile(dir.path() / "c.vpt", dir.path() / "Empty")) << "nor a folder";
}

TEST(MoveFile, AcrossFileSystemsCopiesThenRemovesTheSource) {
    ZT_Test::TempDir dir;
    const auto other = ZT_Test::otherFileSystem(dir.path());
    if (!other) GTEST_SKIP() << "no second writable file system at /dev/shm";
    ZT_Test::FolderBelow far(*other);
    dir.write("Bank/a.vpt", "A");
    dir.write("Bank/Sub/b.vpt", "B");
    const std::string before = tree(dir.path() / "Bank");

    EXPECT_FALSE(moveFile(dir.path() / "Bank", far.path)) << "destination exists";
    ASSERT_TRUE(moveFile(dir.path() / "Bank", far.path / "Bank"));
    EXPECT_FALSE(fs::exists(dir.path() / "Bank"));
    EXPECT_EQ(tree(far.path / "Bank"), before);
}

TEST(PermissionsToText, NamesEachBitClass) {
    const std::pair<unsigned, const char*> cases[] = {
        {0x1ff, "owner_all group_all others_all "},
        {0x1a4, "owner_read owner_write group_read others_read "},
        {0, "no_perms"},
        {0xffff, "perms_not_known"},
        {0700 | 0x200 | 0x1000, "owner_all sticky_bit add_perms "},
        {0x4000 | 0x800 | 0x400 | 0x2000 | 0111,
         "owner_exe group_exe others_exe symlink_perms set_uid_on_exe set_gid_on_exe "
         "remove_perms "},
    };
    for (const auto& [bits, text] : cases) EXPECT_EQ(permissionsToText(bits), text) << bits;
}

TEST(SplitFirstPathComponent, SplitsOffTheFirstElement) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Local/Bank/Preset.vpt", "Local", "Bank/Preset.vpt"},
        {"Local/", "Local", ""},
        {"/Users/x", "/", "Users/x"},
        {"/", "/", ""},
        {"a", "a", ""},
        {"", "", ""},
    };
    for (const auto& [in, first, rest] : cases) {
        const auto [f, r] = splitFirstPathComponent(in);
        EXPECT_EQ(f.string(), first) << in;
        EXPECT_EQ(r.string(), rest) << in;
        EXPECT_FALSE(r.is_absolute()) << in;
    }
}

// A work folder made in a folder first removes what interrupted jobs left
// there: folders of the work-folder form whose process has ended and that
// nobody holds locked. Everything else stays: a job of this process at
// work, one another machine holds, the user's own hidden folders, a
// look-alike without a job word, a file, and a link.
TEST(WorkFolder, TheNextOneInAFolderRemovesWhatInterruptedJobsLeft) {
    ZT_Test::TempDir dir;
    const std::string ended = std::to_string(ZT_Test::endedProcessId());
    const std::string running = std::to_string(::getpid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".Pads.unpacking-" + ended + "-aB3dE9", true},
        {".unpacking-" + ended + "-x1y2z3", true},
        {".Pads.vorn-soundset.packing-" + ended + "-Qq0000", true},
        {".Keys.replacing-" + ended + "-r4s5t6", true},
        {".Pads.unpacking-" + running + "-wW1234", false},  // at work here
        {".Held.unpacking-" + ended + "-hH5678", false},    // locked elsewhere
        {".git", false},
        {".notes-" + ended + "-abcdef", false},
        {"Pads.unpacking-" + ended + "-abcdef", false},  // not hidden
    };
    for (const auto& c : cases) dir.write(c.name + "/Bank/Preset.vpt", "p");
    dir.write(".File.unpacking-" + ended + "-fF0000", "a file");
    fs::create_directory_symlink(dir.path() / ".git",
                                 dir.path() / (".Link.unpacking-" + ended + "-lL0000"));
    const int holder =
        ::open((dir.path() / (".Held.unpacking-" + ended + "-hH5678")).c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    ZT_WorkFolder work(dir.path(), "Next", "unpacking");
    ASSERT_FALSE(work.path().empty());
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path() / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_regular_file(dir.path() / (".File.unpacking-" + ended + "-fF0000")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / (".Link.unpacking-" + ended + "-lL0000")));
    EXPECT_TRUE(fs::exists(dir.path() / ".git/Bank/Preset.vpt"));
    ::close(holder);

    // The new one is not taken for a leftover while it lives, and goes with
    // its object.
    const fs::path made = work.path();
    { ZT_WorkFolder another(dir.path(), "Other", "packing"); }
    EXPECT_TRUE(fs::is_directory(made));
}

// A work folder for a name of up to 255 bytes (a package or folder that
// takes the whole of the file system's limit) is made, its name shortened
// as the temporary files' names are (its beginning, "~" and a hash of the
// whole, within 255 bytes), and what a job ended half way left in that form
// is found and removed by the next one. Unpacking into a name of 241 bytes
// or more failed ("File name too long"), as did packing beside a source of
// 230 bytes or more.
TEST(WorkFolder, AWorkFolderForANameOfUpTo255BytesIsMadeAndSweptAsALeftover) {
    for (const size_t length : {1u, 200u, 228u, 241u, 255u}) {
        for (const char* job : {"unpacking", "packing", "replacing"}) {
            SCOPED_TRACE(std::to_string(length) + " bytes, " + job);
            ZT_Test::TempDir dir;
            const std::string name(length, 'n');
            std::string left;
            {
                ZT_WorkFolder work(dir.path(), name, job);
                ASSERT_FALSE(work.path().empty()) << std::strerror(work.errorNumber());
                left = work.name();
                EXPECT_LE(left.size(), 255u);
                EXPECT_TRUE(ZT_WorkFolder::isWorkFolderName(left)) << left;
                EXPECT_EQ(left.rfind("." + name.substr(0, std::min<size_t>(length, 200)), 0), 0u)
                    << "its name begins with the name it is for";
                ZT_Test::writeFile(work.path() / "Bank/Preset.vpt", "p");
                // As a job killed half way leaves it: its pid one that ended.
                const std::string pid = std::to_string(::getpid());
                const std::string ended = std::to_string(ZT_Test::endedProcessId());
                std::string renamed = left;
                renamed.replace(renamed.rfind("-" + pid + "-"), pid.size() + 2, "-" + ended + "-");
                fs::rename(work.path(), dir.path() / renamed);
                left = renamed;
                work.release();
            }
            ASSERT_TRUE(fs::is_directory(dir.path() / left));
            { ZT_WorkFolder next(dir.path(), name, job); }
            EXPECT_EQ(ZT_Test::namesIn(dir.path()), std::vector<std::string>{})
                << "the leftover stays";
        }
    }
}

namespace {
// The name a work folder's removal is about to remove, where the test moves
// that folder, and whether a link or another folder takes the name.
fs::path g_workFolderSwapped;
fs::path g_workFolderAside;
bool g_workFolderSwapLink = false;
bool g_workFolderSwapFailed = false;

// Moves the folder aside and puts "Theirs" (a folder with a file) at its
// name, or a link to it; once.
void workFolderSwapOnce() {
    ZT_WorkFolder::beforeRemovalForTesting = nullptr;
    boost::system::error_code ec;
    fs::rename(g_workFolderSwapped, g_workFolderAside, ec);
    if (!ec && g_workFolderSwapLink)
        fs::create_directory_symlink("Theirs", g_workFolderSwapped, ec);
    else if (!ec)
        fs::rename(g_workFolderSwapped.parent_path() / "Theirs", g_workFolderSwapped, ec);
    g_workFolderSwapFailed = bool(ec);
}
}  // namespace

// What a work folder's removal empties is the folder it looked at and holds
// open: another folder, or a link to one, put at its name after the look
// that the name still holds it is neither emptied nor followed, and stays;
// the folder looked at is emptied where it went. So for its own folder and
// for a leftover the sweep found.
TEST(WorkFolder, RemovalEmptiesTheFolderItLookedAtNotWhatTookItsName) {
    const std::string ended = std::to_string(ZT_Test::endedProcessId());
    for (const bool leftover : {false, true}) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(leftover ? "a leftover" : "its own folder") + ", " +
                         (link ? "a link" : "a folder") + " put at its name");
            ZT_Test::TempDir dir;
            dir.write("Theirs/Keep.vpt", "keep");
            g_workFolderAside = dir.path() / "Aside";
            g_workFolderSwapLink = link;
            g_workFolderSwapFailed = false;
            if (leftover) {
                const std::string name = ".Pads.unpacking-" + ended + "-sS0000";
                dir.write(name + "/Bank/Preset.vpt", "p");
                g_workFolderSwapped = dir.path() / name;
                ZT_WorkFolder::beforeRemovalForTesting = workFolderSwapOnce;
                ZT_WorkFolder next(dir.path(), "Next", "unpacking");
                EXPECT_FALSE(next.path().empty());
            } else {
                ZT_WorkFolder work(dir.path(), "Pads", "unpacking");
                ASSERT_FALSE(work.path().empty());
                ZT_Test::writeFile(work.path() / "Bank/Preset.vpt", "p");
                g_workFolderSwapped = work.path();
                ZT_WorkFolder::beforeRemovalForTesting = workFolderSwapOnce;
            }
            ZT_WorkFolder::beforeRemovalForTesting = nullptr;
            ASSERT_FALSE(g_workFolderSwapFailed);
            ASSERT_TRUE(fs::is_directory(g_workFolderAside)) << "the hook ran";
            EXPECT_EQ(ZT_Test::readFile(g_workFolderSwapped / "Keep.vpt"), "keep");
            EXPECT_EQ(fs::is_symlink(g_workFolderSwapped), link);
            EXPECT_EQ(ZT_Test::namesIn(g_workFolderAside), std::vector<std::string>{})
                << "the folder looked at is emptied where it went";
        }
    }
}
