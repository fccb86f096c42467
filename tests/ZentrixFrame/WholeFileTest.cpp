// Replacing a file whole: the permission bits it had, links written
// through to their file, the temporary files a killed writer leaves, and
// what is no regular file: refused, or written in place as an output.
#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

unsigned wholeFileMode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

}  // namespace

TEST(WholeFile, AReplacedFileKeepsItsPermissionBits) {
    ZT_Test::TempDir dir;
    const struct {
        unsigned mode;
        const char* why;
    } cases[] = {
        {0600, "private to its owner"},
        {0664, "group-writable"},
        {0755, "executable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path p = dir.write("Lead.vpt", "old");
        ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
        std::string error;
        ASSERT_TRUE(ZT_STD::replaceFile(p, "new", &error)) << error;
        EXPECT_EQ(ZT_Test::readFile(p), "new");
        EXPECT_EQ(wholeFileMode(p), c.mode);
        fs::remove(p);
    }
    // A new file gets 0644.
    ASSERT_TRUE(ZT_STD::replaceFile(dir.path() / "New.vpt", "n"));
    EXPECT_EQ(wholeFileMode(dir.path() / "New.vpt"), 0644u);
}

// A file without write permission (a factory preset its owner protected) is
// refused although its folder would take the rename, for the superuser too:
// its bytes and bits stay and nothing is left beside it.
TEST(WholeFile, AReadOnlyFileIsNotReplaced) {
    ZT_Test::TempDir dir;
    const fs::path p = dir.write("Factory.vpt", "old");
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(ZT_STD::replaceFile(p, "new", &error));
    EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
    EXPECT_EQ(ZT_Test::readFile(p), "old");
    EXPECT_EQ(wholeFileMode(p), 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A preset that is a link (to a shared library of presets, say) stays a
// link: the file it leads to gets the new bytes. Also through a chain of
// relative links, and to a file that does not exist yet.
TEST(WholeFile, ALinkIsWrittenThroughToItsFile) {
    ZT_Test::TempDir dir;
    const fs::path target = dir.write("shared/Pad.vpt", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_directories(dir.path() / "user");
    fs::create_symlink("../shared/Pad.vpt", dir.path() / "user/Pad.vpt");
    fs::create_symlink("Pad.vpt", dir.path() / "user/Again.vpt");
    for (const char* link : {"user/Pad.vpt", "user/Again.vpt"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(ZT_STD::replaceFile(dir.path() / link, link));
        EXPECT_TRUE(fs::is_symlink(dir.path() / link));
        EXPECT_EQ(ZT_Test::readFile(target), link);
        EXPECT_EQ(wholeFileMode(target), 0640u);
    }
    fs::create_symlink("../shared/Later.vpt", dir.path() / "user/Later.vpt");
    ASSERT_TRUE(ZT_STD::replaceFile(dir.path() / "user/Later.vpt", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "user/Later.vpt"));
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "shared/Later.vpt"), "made");
    // Nothing else was left in either folder.
    std::vector<std::string> names;
    for (const char* folder : {"shared", "user"})
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path() / folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Again.vpt", "Later.vpt", "Later.vpt", "Pad.vpt",
                                               "Pad.vpt"}));
}

// A replace removes what earlier writers of the same file left when they
// were killed before their rename (a render's state saved again and again,
// which no folder sweep covers): those of ended writers only, and only of
// that file, named exactly as the writer names them.
TEST(WholeFile, AReplaceRemovesTheTemporaryFilesOfItsFilesEndedWriters) {
    ZT_Test::TempDir dir;
    const long ended = ZT_Test::endedProcessId();
    const fs::path state = dir.write("state.vpt", "old");
    const fs::path stale = dir.write(ZT_STD::temporaryNameFor("state.vpt", ended, 0), "cut");
    const fs::path kept[] = {
        dir.write(ZT_STD::temporaryNameFor("state.vpt", long(::getpid()), 7), "a live writer's"),
        dir.write(ZT_STD::temporaryNameFor("other.vpt", ended, 0), "another file's"),
        dir.write(ZT_STD::temporaryNameFor("state.vpt.1", ended, 0), "a longer name's"),
        dir.write("." + std::string("state.vpt.") + std::to_string(ended) + ".tmp", "no serial"),
    };
    ASSERT_TRUE(ZT_STD::replaceFile(state, "new"));
    EXPECT_EQ(ZT_Test::readFile(state), "new");
    EXPECT_FALSE(fs::exists(stale));
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;

    // A name without a folder is replaced in the working folder, and its
    // leftovers go there too.
    const fs::path stale2 = dir.write(ZT_STD::temporaryNameFor("state.vpt", ended, 1), "cut");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(ZT_STD::replaceFile("state.vpt", "newer"));
    fs::current_path(before);
    EXPECT_EQ(ZT_Test::readFile(state), "newer");
    EXPECT_FALSE(fs::exists(stale2));
}

// Only a temporary file of a writer that has ended and holds no lock goes;
// the temporary file of a running writer, a file that merely looks alike and
// the user's own files stay.
TEST(WholeFile, StaleTemporaryFilesOfEndedWritersAreRemoved) {
    ZT_Test::TempDir dir;
    const long ended = ZT_Test::endedProcessId();
    const fs::path stale = dir.write(ZT_STD::temporaryNameFor("Lead.vpt", ended, 3), "cut");
    const fs::path running =
        dir.write(ZT_STD::temporaryNameFor("Lead.vpt", long(::getpid()), 4), "writing");
    const fs::path locked = dir.write(ZT_STD::temporaryNameFor("Bass.vpt", ended, 5), "other host");
    dir.write("Lead.vpt", "preset");
    dir.write("notes.1.2.tmp", "the user's");
    dir.write(".hidden.x.2.tmp", "no pid");
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // as a writer on another machine holds it

    EXPECT_EQ(ZT_STD::removeStaleTemporaryFiles(dir.path()), 1);
    EXPECT_FALSE(fs::exists(stale));
    for (const fs::path& kept : {running, locked, dir.path() / "Lead.vpt",
                                 dir.path() / "notes.1.2.tmp", dir.path() / ".hidden.x.2.tmp"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    ::close(holder);
    EXPECT_EQ(ZT_STD::removeStaleTemporaryFiles(dir.path()), 1);
    EXPECT_FALSE(fs::exists(locked));
}

// A FIFO or a device, named itself or through a link, is never renamed
// over (as root the rename turned /dev/full into a PNG file): a file the
// program keeps is refused with a reason that names the path and what it
// is; an output is written in place, the FIFO's reader getting the bytes
// whole. Nothing is left beside either.
TEST(WholeFile, AFifoOrADeviceIsRefusedOrWrittenInPlaceNeverReplaced) {
    const struct {
        bool device;
        bool linked;
        ZT_STD::NonRegularFile nonRegular;
    } rows[] = {
        {false, false, ZT_STD::NonRegularFile::Refuse},
        {false, true, ZT_STD::NonRegularFile::Refuse},
        {false, false, ZT_STD::NonRegularFile::WriteInPlace},
        {false, true, ZT_STD::NonRegularFile::WriteInPlace},
        {true, false, ZT_STD::NonRegularFile::Refuse},
        {true, true, ZT_STD::NonRegularFile::Refuse},
        {true, false, ZT_STD::NonRegularFile::WriteInPlace},
        {true, true, ZT_STD::NonRegularFile::WriteInPlace},
    };
    std::string skipped;
    for (const auto& row : rows) {
        const bool refuse = row.nonRegular == ZT_STD::NonRegularFile::Refuse;
        const std::string kind = row.device ? "a character device" : "a FIFO";
        SCOPED_TRACE(kind + (row.linked ? " through a link" : "") +
                     (refuse ? ", refused" : ", in place"));
        ZT_Test::TempDir dir;
        const fs::path node = dir.path() / "node";
        std::optional<ZT_Test::FifoReader> reader;
        if (!row.device) {
            reader.emplace(node);
        } else if (skipped = ZT_Test::makeNullDevice(node); !skipped.empty()) {
            continue;
        }
        const fs::path named = row.linked ? dir.path() / "named" : node;
        if (row.linked) fs::create_symlink("node", named);
        // On a file system mounted nodev the device does not open (EACCES):
        // then the write fails, and still replaces nothing.
        const bool opens = !row.device || ZT_Test::deviceOpensForWriting(node);
        std::string error;
        const bool written = ZT_STD::writeWholeFile(named, "whole", row.nonRegular, 0644, &error);
        EXPECT_EQ(written, !refuse && opens) << error;
        if (refuse) {
            const std::string shown = "'" + named.string() + "'";
            EXPECT_EQ(error, row.linked ? shown + " leads to '" + node.string() + "', " + kind +
                                              ", not a regular file"
                                        : shown + " is " + kind + ", not a regular file");
        } else if (!opens) {
            EXPECT_EQ(error, std::string("open: ") + std::strerror(EACCES));
        }
        if (reader && !refuse) EXPECT_EQ(reader->received(), std::optional<std::string>("whole"));
        EXPECT_TRUE(row.device ? ZT_Test::isNullDevice(node) : ZT_Test::isFifo(node));
        EXPECT_EQ(fs::is_symlink(named), row.linked);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  row.linked ? 2 : 1);
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device rows: " << skipped;
}

// Something else removed the temporary file before the rename (a sweep of
// another program, a user): the failure says so rather than that the
// folder is missing, which ENOENT alone would read as, and the file stays.
TEST(WholeFile, ATemporaryFileGoneBeforeItsRenameIsNamed) {
    ZT_Test::TempDir dir;
    const fs::path p = dir.write("state.vpt", "old");
    ZT_STD::WholeFileWriter writer;
    ASSERT_TRUE(writer.open(p, ZT_STD::NonRegularFile::Refuse));
    ASSERT_TRUE(writer.write("new"));
    const std::string temporary = writer.writtenPath();
    ASSERT_EQ(::unlink(temporary.c_str()), 0);
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.errorNumber(), ENOENT);
    EXPECT_EQ(writer.failure(),
              "its temporary file '" + temporary + "' was removed before it could take its place");
    EXPECT_EQ(ZT_Test::readFile(p), "old");
}

// A process of this one's id may have left temporary files behind (ids
// start again in every container, and the sweep keeps the files of a
// running id): a taken name is passed over, and what it holds stays.
TEST(WholeFile, ATakenTemporaryNameIsPassedOver) {
    ZT_Test::TempDir dir;
    const fs::path p = dir.write("Lead.vpt", "old");
    unsigned next = 0;  // the serial the next temporary file would take
    {
        ZT_STD::WholeFileWriter probe;
        ASSERT_TRUE(probe.open(p, ZT_STD::NonRegularFile::Refuse));
        std::string name = fs::path(probe.writtenPath()).filename().string();
        name.resize(name.size() - 4);  // ".Lead.vpt.<pid>.<serial>"
        next = unsigned(std::stoul(name.substr(name.rfind('.') + 1))) + 1;
    }
    std::vector<fs::path> taken;
    for (unsigned serial = next; serial < next + 20; ++serial)
        taken.push_back(
            dir.write(ZT_STD::temporaryNameFor("Lead.vpt", long(::getpid()), serial), "earlier"));
    std::string error;
    ASSERT_TRUE(ZT_STD::replaceFile(p, "new", &error)) << error;
    EXPECT_EQ(ZT_Test::readFile(p), "new");
    for (const fs::path& t : taken) EXPECT_EQ(ZT_Test::readFile(t), "earlier") << t;
}
