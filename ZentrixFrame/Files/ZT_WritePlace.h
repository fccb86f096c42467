// Where a whole file's bytes go (ZT_WholeFile.h): a path walked as the
// kernel walks it when it opens a file, with two of its rules kept
// whatever this machine sets.
//
// The path is walked one name at a time, each looked at without being
// followed (openat with O_PATH | O_NOFOLLOW) from the folder before it,
// which is held open. Reading a link's text and resolving that text as a
// path of its own skipped what the kernel checks when it follows a link:
// - A link in a sticky folder that everybody may write into (/tmp) is
//   followed only when it belongs to the caller (its file-system user) or
//   to the folder's owner: the kernel's protected-link rule, which a
//   machine may switch off (fs.protected_symlinks = 0). Another user's
//   link there would lead a program run as root into any file.
// - A link in /proc is resolved by the kernel itself: /proc/self/fd/1 (and
//   so /dev/stdout) leads to the open file, whose text, "pipe:[4711]" for
//   a pipe, names nothing a path can reach. What it reaches is used as it
//   is; a regular file behind it is then walked by its name, and must be
//   the file the kernel reached.
// At most 40 links are followed, the kernel's own bound.
//
// What the walk gives: the end's folder, held open, and the end's name in
// it, so that a writer makes, renames and removes its files in the folder
// it looked at, even when a link on the way or the folder's own name
// changes meanwhile; and what is at the end, if anything: a descriptor
// that refers to it without opening it (O_PATH) and its status.
//
// Thread contract: one thread at a time per object.
#pragma once

#include <deque>
#include <string>
#include <sys/stat.h>

namespace ZT_STD {

class WritePlace {
public:
    explicit WritePlace(const std::string& path);
    ~WritePlace();
    WritePlace(const WritePlace&) = delete;
    WritePlace& operator=(const WritePlace&) = delete;

    // Whether the walk reached the end (with something there or not); else
    // the error number of what stopped it and the reason in words, naming
    // the place that refused rather than the path as given, which it never
    // repeats (it reads after "cannot write '<path>': "): "the folder
    // '<folder>' does not exist", "'<part>' is a file, not a folder", "you
    // may not look into the folder '<folder>'", past a link "it leads to
    // '<end>', whose folder '<folder>' does not exist", another user's link
    // in a sticky folder, too many links.
    bool found() const { return m_error == 0; }
    int errorNumber() const { return m_error; }
    const std::string& problem() const { return m_problem; }

    // The end's folder (an O_PATH descriptor); -1 when the end has none: a
    // pipe, device or FIFO reached through /proc, or a folder.
    int folder() const { return m_folder; }
    // The end's name in its folder.
    const std::string& name() const { return m_name; }
    // Something is at the end: a descriptor of it (O_PATH; never a link)
    // and its status.
    bool exists() const { return m_end >= 0; }
    int end() const { return m_end; }
    const struct stat& status() const { return m_status; }

    // The end as messages show it: the path as given, or, when its last
    // name is a link, where the link leads (its text, read as the kernel
    // reads it from the link's folder); folder links on the way are shown
    // by their names. shownFolder() is the end's folder so shown, empty
    // for the working folder.
    const std::string& shownEnd() const { return m_shownEnd; }
    const std::string& shownFolder() const { return m_shownFolder; }
    // `name` in the end's folder, as messages show it.
    std::string shownIn(const std::string& name) const;
    bool followedLastLink() const { return m_followedLastLink; }
    // Whether the end is a file that only its owner, the folder's owner or
    // the superuser may replace or remove, and the caller is none of them:
    // its folder is sticky (/tmp), as the kernel decides on a rename.
    bool stickyFolderKeepsEnd() const;
    // Why the end may not be written by this caller under the kernel's
    // protected-FIFO and protected-regular rules (above), or empty: "it is
    // another user's FIFO in '<folder>', a sticky folder everybody may
    // write into: not written" (or "... file in ...: not replaced"; through
    // a link "it leads to '<end>', another user's ...").
    std::string sharedFolderProblem() const;
    // Whether the end is this program's own standard output: what a write
    // to it lands in is what standard output's writes land in. That is so
    // when the path reaches descriptor 1 itself through the kernel's link
    // (/dev/stdout, /dev/fd/1, /proc/self/fd/1), or when it is the very
    // regular file or FIFO (a pipe too) standard output is open on. A
    // device node named by its own path is not, even the one standard
    // output is open on: each open of a device is a channel of its own
    // (-o /dev/null > /dev/null are two outputs that both vanish).
    bool isStandardOutput() const;

private:
    // One name of the path, or of a link's text, still to walk.
    struct Name {
        std::string text;
        // Part of the end as messages show it: the path's own names and
        // those of its last link's text, not those of a folder link's.
        bool shown;
    };
    bool walk();
    bool step(const Name& name, bool last, int& links);
    bool followLink(int link, const struct stat& linkStatus, const Name& name, bool last,
                    int& links);
    bool followKernelLink(int link, const Name& name, bool last);
    bool isOwnStandardOutputLink(const Name& name) const;
    bool expandLink(const std::string& text, const Name& name, bool last);
    bool enterFolder(int fd, const Name& name);
    void reachEnd(int fd, const struct stat& status, const Name& name);
    bool failAt(int code, const Name& name);
    std::string shownRest(const Name& name) const;

    std::string m_path;
    int m_folder = -1;
    int m_end = -1;
    struct stat m_status {};
    std::string m_name;
    std::string m_shownFolder;  // the current folder as messages show it
    std::string m_realFolder;   // the current folder as the walk reached it (link texts in)
    std::string m_shownEnd;
    bool m_followedLastLink = false;
    // The end is what this process's descriptor 1 holds, reached through
    // its own link in /proc.
    bool m_standardOutputLink = false;
    // A regular file reached through /proc and then walked by its name:
    // the walk must end at the same file.
    bool m_checkKernelEnd = false;
    struct stat m_kernelEnd {};
    std::deque<Name> m_names;  // still to walk
    int m_error = 0;
    std::string m_problem;
};

// Why a file could not be made, written or renamed in the folder `folder`
// (as messages show it; empty for the working folder) with the system's
// error number `code`, in the words of someone who makes music rather than
// of the system: "the folder '<folder>' does not exist", "you may not
// write into the folder '<folder>'", "the disk is full", "the disk it would
// go to is read-only", ...; the system's own text, in lower case, for the
// rarer ones. The one source of these reasons for every writer.
std::string writeErrorReason(int code, const std::string& folder);

// `name` in the folder `folder` as path text: `name` alone when `folder` is
// empty (the working folder), and no second '/' after a folder that ends in
// one ("/"). The path walk's shown paths and the work folders' are put
// together so.
std::string pathInFolder(const std::string& folder, const std::string& name);

// Whether two statuses are of one file or folder: the same device and
// inode (a hard link is the same file).
bool sameDeviceAndInode(const struct stat& a, const struct stat& b);

}  // namespace ZT_STD
