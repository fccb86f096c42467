#include "ZT_Files/ZT_WorkFolder.h"

#include "Platform/ZT_RenameNoReplace.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The job words work folders are made with ("shot": the screenshot tool's
// empty data folder); "pulsemire-pack" is the word of the work folders an
// earlier pack command made beside its package, still swept.
constexpr const char* kWorkFolderJobs[] = {"unpacking", "packing", "replacing", "shot",
                                           "pulsemire-pack"};

// "-" <pid> "-XXXXXX" after the stem: a pid of ten digits at the most.
constexpr size_t kWorkFolderTail = 1 + 10 + 7;

bool workFolderDigits(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The pid in a work folder's name; 0 when it is no such name.
long workFolderPid(const std::string& name) {
    if (name.size() < 10 || name[0] != '.') return 0;
    // mkdtemp's six letters or digits at the end.
    const size_t lastDash = name.size() - 7;
    if (name[lastDash] != '-') return 0;
    for (size_t i = lastDash + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return 0;
    const size_t pidDash = name.rfind('-', lastDash - 1);
    if (pidDash == std::string::npos || pidDash == 0) return 0;
    const std::string pid = name.substr(pidDash + 1, lastDash - pidDash - 1);
    if (!workFolderDigits(pid)) return 0;
    const std::string stem = name.substr(0, pidDash);
    const std::string job = stem.substr(stem.rfind('.') + 1);
    for (const char* known : kWorkFolderJobs)
        if (job == known) return std::atol(pid.c_str());
    return 0;
}

void workFolderLog(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

// Removes the folder `held` (a descriptor of it) that the caller found at
// `name` in `parent`: it is emptied through that descriptor, then `name`
// goes, only as an empty folder. So what is emptied is the folder the
// caller looked at, even when another folder or a link took its name
// since; such a name's new holder stays (its removal fails, ENOTEMPTY or
// ENOTDIR). The walk holds one folder at a time and climbs back through
// "..", which in a folder the job made for itself leads where it came
// from, and to the top through `held` itself; a tree as deep as a package
// can make needs no descriptor per level. Stops at the first thing it
// cannot remove: 0, or that error number.
int workFolderRemoveTree(int parent, const std::string& name, int held) {
    if (ZT_WorkFolder::beforeRemovalForTesting) ZT_WorkFolder::beforeRemovalForTesting();
    // A listing of its own: `held` is the caller's, with its own offset.
    int fd = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::vector<std::string> below;  // the names from `held` down to fd
    for (;;) {
        const int listed = ::dup(fd);
        DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
        if (entries == nullptr) {
            const int code = errno;
            if (listed >= 0) ::close(listed);
            ::close(fd);
            return code;
        }
        std::string folder;
        int code = 0;
        while (const dirent* entry = ::readdir(entries)) {
            const std::string child = entry->d_name;
            if (child == "." || child == "..") continue;
            if (::unlinkat(fd, child.c_str(), 0) == 0) continue;
            if (errno == EISDIR) {
                folder = child;
                break;
            }
            code = errno;
            break;
        }
        ::closedir(entries);
        if (code != 0) {
            ::close(fd);
            return code;
        }
        if (!folder.empty()) {
            const int down =
                ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            code = errno;
            ::close(fd);
            if (down < 0) return code;
            fd = down;
            below.push_back(folder);
            continue;
        }
        // fd is empty now.
        if (below.empty()) {
            ::close(fd);
            // Nothing at the name any more: nothing left to remove there.
            if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
            return errno;
        }
        const int up = below.size() == 1 ? ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                         : ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        code = errno;
        ::close(fd);
        if (up < 0) return code;
        fd = up;
        if (::unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0) {
            code = errno;
            ::close(fd);
            return code;
        }
        below.pop_back();
    }
}

// Six letters or digits, as mkdtemp makes them.
std::string workFolderLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string text(6, 'X');
    for (char& c : text) c = kLetters[pick(random)];
    return text;
}

}  // namespace

ZT_WorkFolder::ZT_WorkFolder(int parent, const std::string& shownParent, const std::string& forName,
                             const std::string& job)
    : m_parent(shownParent.empty() ? fs::path(".") : fs::path(shownParent)) {
    make(parent, forName, job);
}

ZT_WorkFolder::ZT_WorkFolder(const fs::path& parent, const std::string& forName,
                             const std::string& job)
    : m_parent(parent.empty() ? fs::path(".") : parent) {
    const ZT_STD::WritePlace place(m_parent.string());
    if (!place.found()) {
        m_errno = place.errorNumber();
        return;
    }
    if (!place.exists() || !S_ISDIR(place.status().st_mode)) {
        m_errno = place.exists() ? ENOTDIR : ENOENT;
        return;
    }
    make(place.end(), forName, job);
}

void ZT_WorkFolder::make(int parent, const std::string& forName, const std::string& job) {
    m_parentFd = ::fcntl(parent, F_DUPFD_CLOEXEC, 3);
    if (m_parentFd < 0) {
        m_errno = errno;
        return;
    }
    removeLeftovers(m_parentFd, m_parent.string());
    const size_t around = 1 + 1 + job.size() + kWorkFolderTail;
    const std::string stem =
        forName.empty()
            ? "." + job
            : "." + ZT_STD::hiddenNameStem(forName, around, ZT_STD::folderNameMax(m_parentFd)) +
                  "." + job;
    const std::string start = stem + "-" + std::to_string(::getpid()) + "-";
    std::string name;
    for (int tries = 0; tries < 100; ++tries) {
        name = start + workFolderLetters();
        if (::mkdirat(m_parentFd, name.c_str(), 0700) == 0) break;
        if (errno != EEXIST) {
            m_errno = errno;
            return;
        }
        name.clear();
    }
    if (name.empty()) {
        m_errno = EEXIST;
        return;
    }
    // Held for the folder's whole life: while it is, no other process takes
    // the folder for a leftover.
    m_fd = ::openat(m_parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0 || ::fstat(m_fd, &m_made) != 0 || m_made.st_uid != ::geteuid()) {
        // Something else took its name in the moment after it was made.
        m_errno = m_fd < 0 ? errno : EEXIST;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return;
    }
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_name = name;
    m_path = m_parent / name;
}

ZT_WorkFolder::~ZT_WorkFolder() {
    struct stat now {};
    // Only the folder made, and only while its name still holds it.
    if (!m_name.empty() && ::fstatat(m_parentFd, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        ZT_STD::sameDeviceAndInode(now, m_made)) {
        if (const int error = workFolderRemoveTree(m_parentFd, m_name, m_fd))
            workFolderLog(fmt::format("ERROR: could not remove the work folder '{}' - {}",
                                      m_path.string(), std::strerror(error)));
    }
    if (m_fd >= 0) ::close(m_fd);
    if (m_parentFd >= 0) ::close(m_parentFd);
}

std::string ZT_WorkFolder::heldPath(const std::string& item) const {
    return "/proc/self/fd/" + std::to_string(m_fd) + (item.empty() ? "" : "/" + item);
}

int ZT_WorkFolder::moveTo(int folder, const std::string& name) {
    if (m_name.empty()) return ENOENT;
    if (ZT_STD::detail::beforeRenameForTesting) ZT_STD::detail::beforeRenameForTesting();
    const int error =
        ZT_Platform::renameNoReplaceAt(m_parentFd, m_name.c_str(), folder, name.c_str());
    if (error == 0) release();
    return error;
}

int ZT_WorkFolder::moveItemTo(const std::string& item, int folder, const std::string& name) const {
    if (m_fd < 0) return ENOENT;
    if (ZT_STD::detail::beforeRenameForTesting) ZT_STD::detail::beforeRenameForTesting();
    return ZT_Platform::renameNoReplaceAt(m_fd, item.c_str(), folder, name.c_str());
}

void ZT_WorkFolder::release() {
    m_name.clear();
    m_path.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool ZT_WorkFolder::isWorkFolderName(const std::string& name) {
    return workFolderPid(name) != 0;
}

bool ZT_WorkFolder::isInsideWorkFolder(const fs::path& path) {
    for (const fs::path& element : path)
        if (isWorkFolderName(element.string())) return true;
    return false;
}

int ZT_WorkFolder::removeLeftovers(int folder, const std::string& shownFolder) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0) ::close(listed);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries))
        if (workFolderPid(entry->d_name) != 0) names.emplace_back(entry->d_name);
    ::closedir(entries);
    int removed = 0;
    for (const std::string& name : names) {
        const long pid = workFolderPid(name);
        // Its process runs (this one included): a job at work, not a leftover.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const int fd =
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat now {};
        // Nobody holds it, and what goes is the folder looked at.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            ZT_STD::sameDeviceAndInode(now, held)) {
            const std::string shown = ZT_STD::pathInFolder(shownFolder, name);
            if (const int error = workFolderRemoveTree(folder, name, fd)) {
                workFolderLog(
                    fmt::format("ERROR: could not remove the left-over work folder '{}' - {}",
                                shown, std::strerror(error)));
            } else {
                workFolderLog(fmt::format(
                    "NOTE: removed the work folder '{}' that an interrupted job left", shown));
                ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}
