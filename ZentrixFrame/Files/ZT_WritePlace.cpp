#include "ZentrixFrame/Files/ZT_WritePlace.h"

#include "ZentrixFrame/ZT_Strings.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/fsuid.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace ZT_STD {

namespace {

// The kernel's bound on the links one lookup follows.
constexpr int kWritePlaceMaxLinks = 40;

// The folder part of a shown path: empty for a bare name.
std::string writePlaceParent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder as messages show it, "." for the working folder.
std::string writePlaceQuoted(const std::string& folder) {
    return quotedFileName(folder.empty() ? "." : folder);
}

// The names of a path or a link's text. One that ends in '/' names a
// folder, as the kernel reads it: it gets a last "." (so does "/" alone).
std::vector<std::string> writePlaceSplit(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('/', start);
        const size_t end = slash == std::string::npos ? text.size() : slash;
        if (end > start) names.push_back(text.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (names.empty() || text.back() == '/') names.push_back(".");
    return names;
}

// The file-system user, which the kernel compares with a link's owner and a
// file's (the effective user but for a program that set it apart):
// setfsuid with an id that is none changes nothing and answers it.
uid_t writePlaceFollower() {
    return uid_t(::setfsuid(uid_t(-1)));
}

// Whether an entry owned by `owner` in the folder of status `folder` is
// another user's in a sticky folder everybody may write into (/tmp): its
// owner is neither the caller (its file-system user) nor the folder's. The
// kernel's protected-link, -FIFO and -regular rules refuse such an entry
// there, whatever this machine sets.
bool writePlaceOthersInSharedFolder(const struct stat& folder, uid_t owner) {
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) == shared && owner != writePlaceFollower() &&
           owner != folder.st_uid;
}

// The text of the link `link` refers to (an O_PATH | O_NOFOLLOW descriptor).
bool writePlaceLinkText(int link, std::string& text) {
    char buffer[4096];
    const ssize_t n = ::readlinkat(link, "", buffer, sizeof buffer);
    if (n < 0) return false;
    if (size_t(n) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    text.assign(buffer, size_t(n));
    return true;
}

}  // namespace

WritePlace::WritePlace(const std::string& path) : m_path(path) {
    if (path.empty()) {
        m_error = ENOENT;
        m_problem = "it has no name";
        return;
    }
    const bool absolute = path[0] == '/';
    m_folder = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        m_error = errno;
        m_problem = writeErrorReason(m_error, absolute ? "/" : "");
        return;
    }
    m_shownFolder = m_realFolder = absolute ? "/" : "";
    for (std::string& name : writePlaceSplit(path)) m_names.push_back({std::move(name), true});
    if (!walk() || !m_checkKernelEnd) return;
    if (m_end < 0 || !sameDeviceAndInode(m_status, m_kernelEnd)) {
        m_error = ENOENT;
        m_problem = "it leads to a file that no longer has the name " + quotedFileName(m_shownEnd);
    }
}

WritePlace::~WritePlace() {
    if (m_end >= 0) ::close(m_end);
    if (m_folder >= 0) ::close(m_folder);
}

bool WritePlace::walk() {
    int links = 0;
    while (!m_names.empty()) {
        const Name name = std::move(m_names.front());
        m_names.pop_front();
        if (!step(name, m_names.empty(), links)) break;
    }
    return m_error == 0;
}

// One name: false when the walk ends there (at the end, or failed).
bool WritePlace::step(const Name& name, bool last, int& links) {
    if (name.text == "." || name.text == "..") {
        if (name.text == "..") {
            const int up = ::openat(m_folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) return failAt(errno, name);
            enterFolder(up, name);
        }
        if (!last) return true;
        // The end is the folder itself, which has no folder of its own here.
        struct stat st {};
        if (::fstat(m_folder, &st) != 0) return failAt(errno, name);
        const int folder = m_folder;
        m_folder = -1;
        reachEnd(folder, st, name);
        return false;
    }
    const int fd = ::openat(m_folder, name.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT || !last) return failAt(errno, name);
        // Nothing there: a new file.
        m_name = name.text;
        m_shownEnd = pathInFolder(m_shownFolder, name.text);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return failAt(code, name);
    }
    if (S_ISLNK(st.st_mode)) {
        const bool goOn = followLink(fd, st, name, last, links);
        ::close(fd);
        return goOn;
    }
    if (last) {
        reachEnd(fd, st, name);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failAt(ENOTDIR, name);
    }
    return enterFolder(fd, name);
}

bool WritePlace::followLink(int link, const struct stat& linkStatus, const Name& name, bool last,
                            int& links) {
    struct stat folder {};
    if (::fstat(m_folder, &folder) != 0) return failAt(errno, name);
    if (writePlaceOthersInSharedFolder(folder, linkStatus.st_uid)) {
        m_error = EACCES;
        // The path's own last name, or a link on its way or at the end of
        // another one.
        const bool itself = name.shown && last && !m_followedLastLink;
        m_problem = (itself ? std::string("it is")
                            : "its path goes through " +
                                  quotedFileName(pathInFolder(m_realFolder, name.text)) + ",") +
                    " another user's link in " + writePlaceQuoted(m_realFolder) +
                    ", a sticky folder everybody may write into: not followed";
        return false;
    }
    if (++links > kWritePlaceMaxLinks) {
        m_error = ELOOP;
        m_problem = "it leads through more than " + std::to_string(kWritePlaceMaxLinks) + " links";
        return false;
    }
    struct statfs where {};
    if (::fstatfs(m_folder, &where) == 0 && where.f_type == PROC_SUPER_MAGIC)
        return followKernelLink(link, name, last);
    std::string text;
    if (!writePlaceLinkText(link, text)) return failAt(errno, name);
    return expandLink(text, name, last);
}

// A link in /proc, followed by the kernel: what it reaches has no name a
// path could reach (a pipe), or has one only while it is not removed.
bool WritePlace::followKernelLink(int link, const Name& name, bool last) {
    const int reached = ::openat(m_folder, name.text.c_str(), O_PATH | O_CLOEXEC);
    if (reached < 0) return failAt(errno, name);
    struct stat st {};
    if (::fstat(reached, &st) != 0) {
        const int code = errno;
        ::close(reached);
        return failAt(code, name);
    }
    if (S_ISDIR(st.st_mode) && !last) return enterFolder(reached, name);
    std::string text;
    if (!writePlaceLinkText(link, text)) text.clear();
    if (last && isOwnStandardOutputLink(name)) {
        // Written through the descriptor itself, as the shell opened it
        // (appending when it appends): its name, if it still has one, is
        // no place of its own.
        ::close(m_folder);
        m_folder = -1;
        m_followedLastLink = true;
        m_standardOutputLink = true;
        reachEnd(reached, st, name);
        if (!text.empty()) m_shownEnd = text;
        return false;
    }
    if (last && S_ISREG(st.st_mode) && !text.empty() && text[0] == '/') {
        // A regular file is replaced beside itself, so it is walked by the
        // name the kernel gives it, and must turn out to be this file.
        ::close(reached);
        m_checkKernelEnd = true;
        m_kernelEnd = st;
        return expandLink(text, name, last);
    }
    if (!last) {
        ::close(reached);
        return failAt(ENOTDIR, name);
    }
    // A pipe, a device, a FIFO, a socket, a folder, or a file without a
    // name: the end is what the kernel reached, with no folder to write in.
    ::close(m_folder);
    m_folder = -1;
    m_followedLastLink = true;
    reachEnd(reached, st, name);
    if (!text.empty()) m_shownEnd = text;
    return false;
}

// Whether `name`, a link in the current folder of /proc, is this
// process's descriptor 1: the folder is the one /proc/self/fd leads to.
bool WritePlace::isOwnStandardOutputLink(const Name& name) const {
    struct stat here {};
    struct stat own {};
    return name.text == "1" && ::fstat(m_folder, &here) == 0 &&
           ::stat("/proc/self/fd", &own) == 0 && sameDeviceAndInode(here, own);
}

bool WritePlace::expandLink(const std::string& text, const Name& name, bool last) {
    if (text.empty()) return failAt(ENOENT, name);
    // The last name's link shows where it leads; a folder link on the way
    // is shown by its own name.
    const bool shown = name.shown && last;
    if (shown) {
        m_followedLastLink = true;
    } else if (name.shown) {
        m_shownFolder = pathInFolder(m_shownFolder, name.text);
    }
    if (text[0] == '/') {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return failAt(errno, name);
        ::close(m_folder);
        m_folder = root;
        m_realFolder = "/";
        if (shown) m_shownFolder = "/";
    }
    const std::vector<std::string> names = writePlaceSplit(text);
    for (auto it = names.rbegin(); it != names.rend(); ++it) m_names.push_front({*it, shown});
    return true;
}

bool WritePlace::enterFolder(int fd, const Name& name) {
    ::close(m_folder);
    m_folder = fd;
    m_realFolder = pathInFolder(m_realFolder, name.text);
    if (name.shown) m_shownFolder = pathInFolder(m_shownFolder, name.text);
    return true;
}

std::string WritePlace::shownIn(const std::string& name) const {
    return pathInFolder(m_shownFolder, name);
}

bool WritePlace::stickyFolderKeepsEnd() const {
    struct stat folder {};
    if (m_end < 0 || m_folder < 0 || ::fstat(m_folder, &folder) != 0) return false;
    const uid_t caller = writePlaceFollower();
    return (folder.st_mode & S_ISVTX) != 0 && caller != 0 && m_status.st_uid != caller &&
           folder.st_uid != caller;
}

std::string WritePlace::sharedFolderProblem() const {
    if (m_end < 0 || m_folder < 0) return {};
    const bool fifo = S_ISFIFO(m_status.st_mode);
    if (!fifo && !S_ISREG(m_status.st_mode)) return {};
    struct stat folder {};
    if (::fstat(m_folder, &folder) != 0 || !writePlaceOthersInSharedFolder(folder, m_status.st_uid))
        return {};
    return (m_followedLastLink ? "it leads to " + quotedFileName(m_shownEnd) + ", "
                               : std::string("it is ")) +
           "another user's " + (fifo ? "FIFO" : "file") + " in " + writePlaceQuoted(m_shownFolder) +
           ", a sticky folder everybody may write into: " + (fifo ? "not written" : "not replaced");
}

bool WritePlace::isStandardOutput() const {
    if (m_end < 0) return false;
    if (m_standardOutputLink) return true;
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) != 0) return false;
    // A device's node is no channel: only what holds the bytes themselves.
    return (S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode)) && sameDeviceAndInode(out, m_status);
}

void WritePlace::reachEnd(int fd, const struct stat& status, const Name& name) {
    m_end = fd;
    m_status = status;
    m_name = name.text;
    m_shownEnd = pathInFolder(m_shownFolder, name.text);
}

// Why the walk stopped at `name`, in words naming the place: the error
// number read against the path as given would name another one.
bool WritePlace::failAt(int code, const Name& name) {
    m_error = code;
    const std::string end = shownRest(name);
    const std::string folder = writePlaceParent(end);
    const std::string leads = "it leads to " + quotedFileName(end);
    if (code == EACCES) {
        // Looking a name up needs only the right to search its folder.
        m_problem = "you may not look into the folder " + writePlaceQuoted(m_realFolder);
    } else if (code == ENOENT) {
        m_problem = m_followedLastLink
                        ? leads + ", whose folder " + writePlaceQuoted(folder) + " does not exist"
                        : writeErrorReason(code, folder);
    } else if (code == ENOTDIR) {
        // A name of a folder link's text is no part of the path as shown.
        const std::string file = name.shown
                                     ? quotedFileName(pathInFolder(m_shownFolder, name.text)) +
                                           " is a file, not a folder"
                                     : writeErrorReason(code, folder);
        m_problem = m_followedLastLink ? leads + ", and " + file : file;
    } else {
        m_problem = writeErrorReason(code, folder);
    }
    return false;
}

// The end as messages show it, from `name` (where the walk stopped) on.
std::string WritePlace::shownRest(const Name& name) const {
    std::string path = name.shown ? pathInFolder(m_shownFolder, name.text) : m_shownFolder;
    for (const Name& rest : m_names)
        if (rest.shown) path = pathInFolder(path, rest.text);
    return path;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool sameDeviceAndInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string writeErrorReason(int code, const std::string& folder) {
    switch (code) {
        case ENOENT:
            return "the folder " + writePlaceQuoted(folder) + " does not exist";
        case ENOTDIR:
            return "a part of its path is a file, not a folder";
        case EACCES:
        case EPERM:
            return "you may not write into the folder " + writePlaceQuoted(folder);
        case EROFS:
            return "the disk it would go to is read-only";
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "your disk quota is used up";
        case EFBIG:
            return "the file would grow larger than the system allows";
        case EISDIR:
            return "it is a folder";
        case ENAMETOOLONG:
            return "its name is too long";
        case ELOOP:
            return "its path leads through too many links";
        case EIO:
            return "the disk reported an error";
        default: {
            std::string text = std::strerror(code);
            if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
            return text;
        }
    }
}

}  // namespace ZT_STD
