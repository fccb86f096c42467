// Replacing a file whole: the permission bits it had, links written
// through to their file, the temporary files a killed writer leaves, and
// what is no regular file: refused, or written in place as an output.
#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "tests/support/RenameFlagsFilter.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace fs = boost::filesystem;

namespace {

unsigned wholeFileMode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

}  // namespace

// The read, write and execute bits, and no more: a set-user-id,
// set-group-id or sticky bit of the replaced file is none of the new
// content's (another user's 04777 file replaced by root became a root-owned
// set-user-id file that anybody may write).
TEST(WholeFile, AReplacedFileKeepsItsPermissionBits) {
    ZT_Test::TempDir dir;
    const struct {
        unsigned mode;
        unsigned kept;
        const char* why;
    } cases[] = {
        {0600, 0600, "private to its owner"}, {0664, 0664, "group-writable"},
        {0755, 0755, "executable"},           {04777, 0777, "set-user-id"},
        {02666, 0666, "set-group-id"},        {01644, 0644, "sticky"},
        {06755, 0755, "both set-id bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto policy :
             {ZT_STD::NonRegularFile::Refuse, ZT_STD::NonRegularFile::WriteInPlace}) {
            const fs::path p = dir.write("Lead.vpt", "old");
            ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
            ASSERT_EQ(wholeFileMode(p), c.mode) << "the bits were not set";
            std::string error;
            ASSERT_TRUE(ZT_STD::writeWholeFile(p, "new", policy, 0644, &error)) << error;
            EXPECT_EQ(ZT_Test::readFile(p), "new");
            EXPECT_EQ(wholeFileMode(p), c.kept);
            fs::remove(p);
        }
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
    EXPECT_EQ(error, "you may not change this file") << "the file refused, not its folder";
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
            EXPECT_EQ(error, row.linked ? "it leads to '" + node.string() + "', " + kind +
                                              ", not a regular file"
                                        : "it is " + kind + ", not a regular file");
        } else if (!opens) {
            EXPECT_EQ(error, row.linked
                                 ? "it leads to '" + node.string() + "', which you may not change"
                                 : "you may not change this file");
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

namespace {

constexpr uid_t kWholeFileNobody = 65534;

// What `attempt` answers when a user without the superuser's rights makes
// it: run as the user nobody in a child process when this one is root.
std::string asAUser(const std::function<std::string()>& attempt) {
    if (::geteuid() != 0) return attempt();
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setgid(kWholeFileNobody) != 0 || ::setuid(kWholeFileNobody) != 0) std::_Exit(3);
        const std::string answer = attempt();
        const bool sent = ::write(ends[1], answer.data(), answer.size()) == ssize_t(answer.size());
        std::_Exit(sent ? 0 : 4);
    }
    ::close(ends[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

// What a pipe's read end holds once its write ends are closed.
std::string wholeFilePipeText(int readEnd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

}  // namespace

// Another user's link in a sticky folder that everybody may write into
// (/tmp) would lead a program run as root into any file: the kernel follows
// such a link only for its owner or the folder's (its protected-link rule),
// and the writers keep that rule whatever the machine sets. Resolved by its
// text, a link of nobody's at /tmp/shot.png turned a root-owned file into
// the PNG.
TEST(WholeFile, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user are made as root (CI runs as root)";
    const struct {
        const char* why;
        unsigned folderMode;
        uid_t folderOwner, linkOwner;
        bool onTheWay;  // the link is a folder of the path, not its file
        bool followed;
    } rows[] = {
        {"another user's link in a folder like /tmp", 01777, 0, kWholeFileNobody, false, false},
        {"another user's folder link on the way", 01777, 0, kWholeFileNobody, true, false},
        {"the caller's own link", 01777, 0, 0, false, true},
        {"the folder owner's link", 01777, kWholeFileNobody, kWholeFileNobody, false, true},
        {"a folder that is not sticky", 0777, 0, kWholeFileNobody, false, true},
        {"a sticky folder not everybody may write into", 01775, 0, kWholeFileNobody, false, true},
    };
    for (const auto& row : rows) {
        for (const auto policy :
             {ZT_STD::NonRegularFile::Refuse, ZT_STD::NonRegularFile::WriteInPlace}) {
            SCOPED_TRACE(std::string(row.why) +
                         (policy == ZT_STD::NonRegularFile::Refuse ? ", kept file" : ", output"));
            ZT_Test::TempDir dir;
            const fs::path target = dir.write("elsewhere/shot.png", "keep");
            const fs::path shared = dir.path() / "tmp";
            fs::create_directory(shared);
            ASSERT_EQ(::chown(shared.c_str(), row.folderOwner, row.folderOwner), 0);
            ASSERT_EQ(::chmod(shared.c_str(), row.folderMode), 0);
            const fs::path link = shared / (row.onTheWay ? "folder" : "shot.png");
            fs::create_symlink(row.onTheWay ? target.parent_path() : target, link);
            ASSERT_EQ(::lchown(link.c_str(), row.linkOwner, row.linkOwner), 0);
            std::string error;
            const bool written = ZT_STD::writeWholeFile(row.onTheWay ? link / "shot.png" : link,
                                                        "new", policy, 0644, &error);
            EXPECT_EQ(written, row.followed) << error;
            EXPECT_EQ(ZT_Test::readFile(target), row.followed ? "new" : "keep");
            if (!row.followed) {
                EXPECT_EQ(error, (row.onTheWay ? "its path goes through '" + link.string() + "',"
                                               : std::string("it is")) +
                                     " another user's link in '" + shared.string() +
                                     "', a sticky folder everybody may write into: not followed");
            }
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(ZT_Test::namesIn(shared), std::vector<std::string>{link.filename().string()});
            EXPECT_EQ(ZT_Test::namesIn(target.parent_path()), std::vector<std::string>{"shot.png"});
        }
    }
}

// /proc/self/fd/N (and so /dev/stdout and /dev/fd/N) is resolved by the
// kernel itself: its text, "pipe:[4711]" for a pipe, names nothing a path
// can reach, and such an output failed with "open: No such file or
// directory". A pipe behind it is written in place as an output (a file
// the program keeps refuses it); a regular file behind it is replaced
// beside itself, and one that lost its name is refused, not made anew
// under the text "<name> (deleted)".
TEST(WholeFile, ALinkTheKernelResolvesLeadsToWhatItsDescriptorHolds) {
    for (const std::string folder : {"/proc/self/fd/", "/dev/fd/"}) {
        for (const auto policy :
             {ZT_STD::NonRegularFile::Refuse, ZT_STD::NonRegularFile::WriteInPlace}) {
            const bool refuse = policy == ZT_STD::NonRegularFile::Refuse;
            SCOPED_TRACE(folder + (refuse ? ", kept file" : ", output"));
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            const std::string named = folder + std::to_string(ends[1]);
            std::string error;
            const bool written = ZT_STD::writeWholeFile(named, "whole", policy, 0644, &error);
            ::close(ends[1]);
            EXPECT_EQ(wholeFilePipeText(ends[0]), refuse ? "" : "whole");
            ::close(ends[0]);
            EXPECT_EQ(written, !refuse) << error;
            if (refuse) {
                EXPECT_EQ(error.rfind("it leads to 'pipe:[", 0), 0u) << error;
                EXPECT_NE(error.find("]', a FIFO, not a regular file"), std::string::npos) << error;
            }
        }
    }
    ZT_Test::TempDir dir;
    const fs::path file = dir.write("shot.png", "old");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string named = "/proc/self/fd/" + std::to_string(fd);
    std::string error;
    EXPECT_TRUE(
        ZT_STD::writeWholeFile(named, "new", ZT_STD::NonRegularFile::WriteInPlace, 0644, &error))
        << error;
    EXPECT_EQ(ZT_Test::readFile(file), "new");
    // The descriptor still holds the file that was replaced, which has no
    // name now.
    EXPECT_FALSE(
        ZT_STD::writeWholeFile(named, "newer", ZT_STD::NonRegularFile::WriteInPlace, 0644, &error));
    EXPECT_EQ(
        error.rfind("it leads to a file that no longer has the name '" + dir.path().string() + "/",
                    0),
        0u)
        << error;
    EXPECT_EQ(error.substr(error.size() - 11), " (deleted)'") << error;
    ::close(fd);
    EXPECT_EQ(ZT_Test::readFile(file), "new");
    EXPECT_EQ(ZT_Test::namesIn(dir.path()), std::vector<std::string>{"shot.png"});
}

namespace {
void (*g_wholeFilePut)() = nullptr;
void wholeFilePutOnce() {
    if (g_wholeFilePut) std::exchange(g_wholeFilePut, nullptr)();
}
fs::path g_wholeFileTaken;
}  // namespace

// Between the writer's look at its file and the rename, something else may
// take the name: a FIFO or a device (which the rename made a regular file),
// a folder, a link, another file. Only the file that was looked at is
// replaced: what took its place stays, the refusal names it, and the
// temporary file goes; also when it comes in the moment between the
// rename's own look and the rename (a test's hook puts it there). Where
// nothing was, another writer's new file is replaced: of two writers of a
// new file the later one wins.
TEST(WholeFile, OnlyTheFileThatWasLookedAtIsReplaced) {
    enum class Put { Fifo, Device, Folder, Link, File };
    const struct {
        bool existed;  // a file was there when the writer opened
        Put put;
        bool atTheRename;  // put in the moment before the rename
        const char* kind;  // empty: replaced
    } rows[] = {
        {true, Put::Fifo, false, "a FIFO"},
        {false, Put::Fifo, false, "a FIFO"},
        {true, Put::Fifo, true, "a FIFO"},
        {false, Put::Fifo, true, "a FIFO"},
        {true, Put::Device, false, "a character device"},
        {true, Put::Folder, false, "a folder"},
        {false, Put::Link, false, "a link"},
        {true, Put::File, false, "another file"},
        {true, Put::File, true, "another file"},
        {false, Put::File, false, ""},
    };
    std::string skipped;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind[0] ? row.kind : "a new file") +
                     (row.existed ? " over the file" : " where none was") +
                     (row.atTheRename ? ", at the rename" : ""));
        ZT_Test::TempDir dir;
        const fs::path victim = dir.write("other/victim", "victim");
        g_wholeFileTaken = dir.path() / "state.vpt";
        if (row.existed) ZT_Test::writeFile(g_wholeFileTaken, "old");
        static Put s_put;
        static std::string s_skipped;
        s_put = row.put;
        s_skipped.clear();
        // Takes the name as another program would.
        void (*take)() = [] {
            boost::system::error_code ec;
            fs::remove(g_wholeFileTaken, ec);
            switch (s_put) {
                case Put::Fifo:
                    ::mkfifo(g_wholeFileTaken.c_str(), 0600);
                    break;
                case Put::Device:
                    s_skipped = ZT_Test::makeNullDevice(g_wholeFileTaken);
                    break;
                case Put::Folder:
                    fs::create_directory(g_wholeFileTaken);
                    break;
                case Put::Link:
                    fs::create_symlink("other/victim", g_wholeFileTaken);
                    break;
                case Put::File:
                    ZT_Test::writeFile(g_wholeFileTaken, "theirs");
                    break;
            }
        };
        ZT_STD::WholeFileWriter writer;
        ASSERT_TRUE(writer.open(g_wholeFileTaken, ZT_STD::NonRegularFile::Refuse));
        ASSERT_TRUE(writer.write("new"));
        if (row.atTheRename) {
            g_wholeFilePut = take;
            ZT_STD::detail::beforeRenameForTesting = wholeFilePutOnce;
        } else {
            take();
        }
        const bool committed = writer.commit();
        ZT_STD::detail::beforeRenameForTesting = nullptr;
        if (!s_skipped.empty()) {
            skipped = s_skipped;
            continue;
        }
        const bool replaced = row.kind[0] == '\0';
        EXPECT_EQ(committed, replaced) << writer.failure();
        if (!replaced) {
            EXPECT_EQ(writer.failure(), std::string("it changed while it was written (it is now ") +
                                            row.kind + "): not replaced");
            EXPECT_STREQ(writer.failedCall(), "rename");
        }
        switch (row.put) {
            case Put::Fifo:
                EXPECT_TRUE(ZT_Test::isFifo(g_wholeFileTaken));
                break;
            case Put::Device:
                EXPECT_TRUE(ZT_Test::isNullDevice(g_wholeFileTaken));
                break;
            case Put::Folder:
                EXPECT_TRUE(fs::is_directory(g_wholeFileTaken));
                break;
            case Put::Link:
                EXPECT_TRUE(fs::is_symlink(g_wholeFileTaken));
                break;
            case Put::File:
                EXPECT_EQ(ZT_Test::readFile(g_wholeFileTaken), replaced ? "new" : "theirs");
                break;
        }
        EXPECT_EQ(ZT_Test::readFile(victim), "victim");
        EXPECT_EQ(ZT_Test::namesIn(dir.path()), (std::vector<std::string>{"other", "state.vpt"}));
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device row: " << skipped;
}

// A temporary name adds some twenty bytes to the file's: an output of 244
// to 255 bytes could not be written by any writer. A long name's temporary
// file keeps the name's beginning (cut between characters) and a hash of
// the whole name, so that two long names alike at the start keep theirs
// apart; the sweep of ended writers' files finds such names, and of its own
// file only.
TEST(WholeFile, ANameOfUpTo255BytesIsWritten) {
    ZT_Test::TempDir dir;
    const long ended = ZT_Test::endedProcessId();
    std::string accents;  // e-acute, two bytes each: 254 bytes
    while (accents.size() + 2 <= 255) accents += "\xc3\xa9";
    const std::string names[] = {std::string(244, 'a'), std::string(255, 'b'),
                                 std::string(240, 'b') + std::string(15, 'c'), accents};
    std::vector<fs::path> stale;
    for (const std::string& name : names) {
        const std::string temporary = ZT_STD::temporaryNameFor(name, ended, 0);
        EXPECT_LE(temporary.size(), 255u);
        stale.push_back(dir.write(temporary, "cut"));
        ASSERT_TRUE(fs::exists(stale.back()));
    }
    const std::string accentsTemporary = ZT_STD::temporaryNameFor(accents, 1, 1);
    EXPECT_EQ(std::count(accentsTemporary.begin(), accentsTemporary.end(), '\xc3'),
              std::count(accentsTemporary.begin(), accentsTemporary.end(), '\xa9'))
        << "a character cut in two";
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(std::to_string(names[i].size()) + " bytes");
        const fs::path p = dir.path() / names[i];
        std::string error;
        ASSERT_TRUE(ZT_STD::replaceFile(p, "kept", &error)) << error;
        ASSERT_TRUE(ZT_STD::writeWholeFile(p, names[i], ZT_STD::NonRegularFile::WriteInPlace,
                                           ZT_STD::kOutputFileMode, &error))
            << error;
        EXPECT_EQ(ZT_Test::readFile(p), names[i]);
        for (size_t j = 0; j < std::size(names); ++j)
            EXPECT_EQ(fs::exists(stale[j]), j > i) << "the ended writer's file of name " << j;
    }
    ZT_Test::writeFile(dir.path() / ZT_STD::temporaryNameFor(names[1], ended, 1), "cut");
    EXPECT_EQ(ZT_STD::removeStaleTemporaryFiles(dir.path()), 1);
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ZT_Test::namesIn(dir.path()), expected);
}

// The folder is held from the look to the rename: a folder link on the way
// pointed elsewhere meanwhile, or the folder renamed, changes nothing, and
// the file goes where it was looked at (a render's 147 MB temporary file
// stayed behind, with a message that it "was removed"). A temporary file
// that something else moved away is named so.
TEST(WholeFile, TheFolderLookedAtTakesTheFileWhateverItsNameBecomes) {
    ZT_Test::TempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    fs::create_symlink("a", dir.path() / "current");
    ZT_STD::WholeFileWriter writer;
    ASSERT_TRUE(writer.open(dir.path() / "current/out.wav", ZT_STD::NonRegularFile::Refuse));
    ASSERT_TRUE(writer.write("new"));
    fs::remove(dir.path() / "current");
    fs::create_symlink("b", dir.path() / "current");
    ASSERT_TRUE(writer.commit()) << writer.failure();
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "a/out.wav"), "new");
    EXPECT_EQ(ZT_Test::namesIn(dir.path() / "a"), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(ZT_Test::namesIn(dir.path() / "b"), std::vector<std::string>{});

    ASSERT_TRUE(writer.open(dir.path() / "a/next.wav", ZT_STD::NonRegularFile::Refuse));
    ASSERT_TRUE(writer.write("next"));
    fs::rename(dir.path() / "a", dir.path() / "moved");
    ASSERT_TRUE(writer.commit()) << writer.failure();
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "moved/next.wav"), "next");
    EXPECT_EQ(ZT_Test::namesIn(dir.path() / "moved"),
              (std::vector<std::string>{"next.wav", "out.wav"}));

    ASSERT_TRUE(writer.open(dir.path() / "moved/third.wav", ZT_STD::NonRegularFile::Refuse));
    const std::string temporary = writer.writtenPath();
    fs::rename(temporary, dir.path() / "taken.tmp");
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.failure(), "its temporary file '" + temporary +
                                    "' was moved away before it could take its place, and is "
                                    "left where it went");
    EXPECT_TRUE(fs::exists(dir.path() / "taken.tmp"));
    EXPECT_FALSE(fs::exists(dir.path() / "moved/third.wav"));
}

// A failure names the place that refused, not the one the path alone
// suggests, and never repeats the path (a caller puts it in front): the
// folder of a link's end that is missing ("the folder '.' does not exist"
// before), a file on the way, which of a file and its folder refused a
// user (the system's "Permission denied" said neither), and a sticky
// folder that keeps another user's file (refused at the open, not by the
// rename after all the work, as "rename: Operation not permitted").
TEST(WholeFile, AFailureNamesThePlaceThatRefused) {
    ZT_Test::TempDir dir;
    const std::string d = dir.path().string();
    dir.write("file.txt", "a file");
    fs::create_symlink("missing/x.vpt", dir.path() / "dangling");
    fs::create_symlink("file.txt/x.vpt", dir.path() / "through");
    const fs::path writable = dir.write("ro/w.vpt", "old");
    fs::create_directories(dir.path() / "closed");
    const fs::path theirs = dir.write("sticky/theirs.vpt", "theirs");
    ASSERT_EQ(::chmod(writable.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir.path() / "ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((dir.path() / "closed").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir.path() / "sticky").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const struct {
        std::string output, says;
        bool asAUser;  // the superuser is refused by no folder
    } rows[] = {
        {d + "/missing/x.vpt", "the folder '" + d + "/missing' does not exist", false},
        {d + "/file.txt/x.vpt", "'" + d + "/file.txt' is a file, not a folder", false},
        {d + "/dangling",
         "it leads to '" + d + "/missing/x.vpt', whose folder '" + d + "/missing' does not exist",
         false},
        {d + "/through",
         "it leads to '" + d + "/file.txt/x.vpt', and '" + d + "/file.txt' is a file, not a folder",
         false},
        {writable.string(), "you may not write into the folder '" + d + "/ro'", true},
        {d + "/closed/x.vpt", "you may not look into the folder '" + d + "/closed'", true},
        // Another user's file only as root, who made it.
        {theirs.string(), "the folder '" + d + "/sticky' lets only the file's owner replace it",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        if (row.output == theirs.string() && ::geteuid() != 0) continue;
        const auto attempt = [&] {
            std::string error;
            ZT_STD::writeWholeFile(row.output, "new", ZT_STD::NonRegularFile::WriteInPlace, 0644,
                                   &error);
            return error;
        };
        EXPECT_EQ(row.asAUser ? asAUser(attempt) : attempt(), row.says);
    }
    EXPECT_EQ(ZT_Test::readFile(writable), "old");
    EXPECT_EQ(ZT_Test::readFile(theirs), "theirs");
    ::chmod((dir.path() / "ro").c_str(), 0755);
}

// The kernel's protected-FIFO and protected-regular rules, kept whatever the
// machine sets (fs.protected_fifos and fs.protected_regular may be 0): in a
// sticky folder that everybody may write into, a FIFO or regular file is
// written only by its owner or by the folder's owner. As root, whom nothing
// else refuses, every combination of the file's owner, the folder's owner
// and mode, the kind of file, the writer's policy and a name that is the
// caller's own link to it, against that rule as the model. Another user's
// 0666 file left in /tmp was replaced by root's output, and a FIFO of
// theirs got root's bytes.
TEST(WholeFile, AnotherUsersFifoOrFileInASharedStickyFolderIsNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users are made as root (CI runs as root)";
    constexpr uid_t kOther = 65533;
    int rows = 0, refusals = 0;
    for (const uid_t fileOwner : {uid_t(0), kWholeFileNobody, kOther})
        for (const uid_t folderOwner : {uid_t(0), kWholeFileNobody})
            for (const unsigned folderMode : {01777u, 0777u, 01770u, 01755u})
                for (const bool fifo : {false, true})
                    for (const bool linked : {false, true}) {
                        // A FIFO is refused as no regular file by a file the
                        // program keeps, whoever owns it.
                        const auto policy = fifo
                                                ? ZT_STD::NonRegularFile::WriteInPlace
                                                : (rows % 2 ? ZT_STD::NonRegularFile::Refuse
                                                            : ZT_STD::NonRegularFile::WriteInPlace);
                        const bool refused = (folderMode & 01002) == 01002 && fileOwner != 0 &&
                                             fileOwner != folderOwner;
                        ++rows;
                        refusals += refused;
                        SCOPED_TRACE("file of " + std::to_string(fileOwner) + ", folder of " +
                                     std::to_string(folderOwner) + " with mode " +
                                     std::to_string(folderMode) + (fifo ? ", a FIFO" : ", a file") +
                                     (linked ? ", through a link" : ""));
                        ZT_Test::TempDir dir;
                        const fs::path shared = dir.path() / "shared";
                        fs::create_directory(shared);
                        const fs::path end = shared / "out";
                        std::optional<ZT_Test::FifoReader> reader;
                        if (fifo) {
                            reader.emplace(end);
                        } else {
                            ZT_Test::writeFile(end, "old");
                            ASSERT_EQ(::chmod(end.c_str(), 0666), 0);
                        }
                        ASSERT_EQ(::chown(end.c_str(), fileOwner, fileOwner), 0);
                        ASSERT_EQ(::chown(shared.c_str(), folderOwner, folderOwner), 0);
                        ASSERT_EQ(::chmod(shared.c_str(), folderMode), 0);
                        const fs::path named = linked ? dir.path() / "named" : end;
                        if (linked) fs::create_symlink(end, named);
                        std::string error;
                        const bool written =
                            ZT_STD::writeWholeFile(named, "new", policy, 0644, &error);
                        EXPECT_EQ(written, !refused) << error;
                        if (refused) {
                            EXPECT_EQ(error, (linked ? "it leads to '" + end.string() + "', "
                                                     : std::string("it is ")) +
                                                 "another user's " + (fifo ? "FIFO" : "file") +
                                                 " in '" + shared.string() +
                                                 "', a sticky folder everybody may write into: " +
                                                 (fifo ? "not written" : "not replaced"));
                        }
                        if (fifo) {
                            // Where the writer was refused, this test's own
                            // write ends the reader's wait: the reader gets
                            // it alone unless the writer sent something.
                            if (refused) {
                                const int fd =
                                    ::open(end.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                                ASSERT_GE(fd, 0) << std::strerror(errno);
                                EXPECT_EQ(::write(fd, "sentinel", 8), 8);
                                ::close(fd);
                            }
                            EXPECT_EQ(reader->received(),
                                      std::optional<std::string>(refused ? "sentinel" : "new"));
                            EXPECT_TRUE(ZT_Test::isFifo(end));
                        } else {
                            EXPECT_EQ(ZT_Test::readFile(end), refused ? "old" : "new");
                        }
                        EXPECT_EQ(ZT_Test::namesIn(shared), std::vector<std::string>{"out"});
                    }
    EXPECT_EQ(rows, 96);
    EXPECT_EQ(refusals, 12) << "the model refuses what it should, no more";
}

namespace {

fs::path g_wholeFileInPlace;
fs::path g_wholeFileVictim;

// Moves the node at g_wholeFileInPlace aside (it keeps its reader) and puts
// a link to g_wholeFileVictim at its name, as another program could in the
// moment between the writer's look and its open.
void wholeFileSwapNodeForLink() {
    fs::rename(g_wholeFileInPlace, g_wholeFileInPlace.parent_path() / "moved");
    fs::create_symlink(g_wholeFileVictim, g_wholeFileInPlace);
}

}  // namespace

// A device or FIFO output is opened as the node the walk looked at, not by
// its name once more: a link put at the name after the look is not
// followed, and the file it leads to is not written (an open by name that
// follows links wrote the output over it). The FIFO's reader gets the
// bytes, the device swallows them.
TEST(WholeFile, AnOutputWrittenInPlaceIsTheNodeThatWasLookedAt) {
    std::string skipped;
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "a device" : "a FIFO");
        ZT_Test::TempDir dir;
        g_wholeFileInPlace = dir.path() / "out";
        g_wholeFileVictim = dir.write("victim", "keep");
        std::optional<ZT_Test::FifoReader> reader;
        if (!device) {
            reader.emplace(g_wholeFileInPlace);
        } else if (skipped = ZT_Test::makeNullDevice(g_wholeFileInPlace); !skipped.empty()) {
            continue;
        } else if (!ZT_Test::deviceOpensForWriting(g_wholeFileInPlace)) {
            skipped = "the temporary folder's file system does not open devices (nodev)";
            continue;
        }
        ZT_STD::detail::beforeOpenInPlaceForTesting = wholeFileSwapNodeForLink;
        std::string error;
        const bool written = ZT_STD::writeWholeFile(
            g_wholeFileInPlace, "whole", ZT_STD::NonRegularFile::WriteInPlace, 0644, &error);
        ZT_STD::detail::beforeOpenInPlaceForTesting = nullptr;
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(ZT_Test::readFile(g_wholeFileVictim), "keep") << "the link was followed";
        if (reader) EXPECT_EQ(reader->received(), std::optional<std::string>("whole"));
        EXPECT_TRUE(fs::is_symlink(g_wholeFileInPlace));
        EXPECT_TRUE(device ? ZT_Test::isNullDevice(dir.path() / "moved")
                           : ZT_Test::isFifo(dir.path() / "moved"));
        EXPECT_EQ(ZT_Test::namesIn(dir.path()),
                  (std::vector<std::string>{"moved", "out", "victim"}));
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device row: " << skipped;
}

// A kernel before 3.15 answers renameat2 with ENOSYS, a file system that
// takes no rename flags with EINVAL; some C libraries pass ENOSYS on as it
// is. Either way the writer renames plainly after its own look: a new file
// is made and an existing one replaced, and nothing is left beside them
// (on ENOSYS every write failed with its temporary file left behind).
TEST(WholeFile, AWriteRenamesPlainlyWhereRenameFlagsAreNotUnderstood) {
    for (const int answer : {ENOSYS, EINVAL}) {
        SCOPED_TRACE(std::strerror(answer));
        ZT_Test::TempDir dir;
        const fs::path old = dir.write("old.vpt", "old");
        const fs::path fresh = dir.path() / "fresh.vpt";
        std::string newError, oldError;
        bool madeNew = false, replacedOld = false;
        const std::string skipped = ZT_Test::withRenameFlagsAnswered(answer, [&] {
            madeNew = ZT_STD::replaceFile(fresh, "fresh", &newError);
            replacedOld = ZT_STD::replaceFile(old, "new", &oldError);
        });
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        EXPECT_TRUE(madeNew) << newError;
        EXPECT_TRUE(replacedOld) << oldError;
        EXPECT_EQ(ZT_Test::readFile(fresh), "fresh");
        EXPECT_EQ(ZT_Test::readFile(old), "new");
        EXPECT_EQ(ZT_Test::namesIn(dir.path()), (std::vector<std::string>{"fresh.vpt", "old.vpt"}));
    }
}
