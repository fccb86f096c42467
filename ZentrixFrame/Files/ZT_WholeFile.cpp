#include "ZentrixFrame/Files/ZT_WholeFile.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace ZT_STD {

namespace {

bool fail(std::string* error, const char* what, int code) {
    if (error) *error = std::string(what) + ": " + std::strerror(code);
    return false;
}

// Where the bytes for `path` go: `path` itself, or, when it is a link, the
// file the link leads to (the last link of a chain; the file need not exist
// yet). Links are resolved one by one, at most 40 (the system's own bound).
fs::path writeTarget(const fs::path& path) {
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        boost::system::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Whether this process may change the existing file `st` describes, decided
// as the system's own writers decide before they write a file in place: the
// kernel's answer for a user (ACLs and read-only mounts included); for the
// superuser, whom the kernel lets write anything, the mode bits, so that a
// file without any write bit, made read-only on purpose, stays as it is.
bool replaceTargetWritable(const std::string& target, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & 0222) != 0;
    return ::euidaccess(target.c_str(), W_OK) == 0;
}

bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Removes the temporary files in `folder` that replaceFile's writers left
// when they ended before their rename: of every file, or, with `onlyFor`,
// of the file of that name only. The number removed.
int removeTemporariesOfEndedWriters(const fs::path& folder, const std::string* onlyFor) {
    int removed = 0;
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // ".<name>.<pid>.<serial>.tmp", read from its end: <name> may hold
        // dots and digits of its own.
        const std::string name = it->path().filename().string();
        if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string rest = name.substr(0, name.size() - 4);
        const size_t serialDot = rest.rfind('.');
        if (serialDot == std::string::npos || serialDot == 0) continue;
        const size_t pidDot = rest.rfind('.', serialDot - 1);
        if (pidDot == std::string::npos || pidDot == 0) continue;
        const std::string pid = rest.substr(pidDot + 1, serialDot - pidDot - 1);
        if (!isDigits(pid) || !isDigits(rest.substr(serialDot + 1)) || pid.size() > 9) continue;
        if (onlyFor && rest.compare(1, pidDot - 1, *onlyFor) != 0) continue;
        // The writer still runs (this process, or another one that may be
        // writing now): not a leftover.
        if (::kill(pid_t(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;
        const std::string path = it->path().string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A writer on another machine (a shared folder) still holds its lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace

std::string inputFileProblem(const boost::filesystem::path& path, std::string_view what,
                             uint64_t maxBytes) {
    const std::string shown = path.string();
    struct stat st {};
    if (::stat(shown.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return shown + ": no such " + std::string(what);
        return "cannot read " + shown + ": " + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return shown + " is a folder, not a " + std::string(what);
    if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
    if (::access(shown.c_str(), R_OK) != 0)
        return "cannot read " + shown + ": " + std::strerror(errno);
    if (maxBytes > 0 && uint64_t(st.st_size) > maxBytes) {
        return shown + " is larger than a " + std::string(what) + " can be (" +
               std::to_string(maxBytes >> 20) + " MiB)";
    }
    return {};
}

bool readWholeFile(const boost::filesystem::path& path, std::string& out) {
    out.clear();
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        out.clear();
        return false;
    }
    return true;
}

std::string temporaryNameFor(const std::string& fileName, long pid, unsigned serial) {
    return "." + fileName + "." + std::to_string(pid) + "." + std::to_string(serial) + ".tmp";
}

bool replaceFile(const boost::filesystem::path& path, std::string_view bytes, std::string* error) {
    const fs::path resolved = writeTarget(path);
    const std::string target = resolved.string();
    const std::string fileName = resolved.filename().string();
    static std::atomic<unsigned> serial{0};
    const std::string temporary =
        (resolved.parent_path() / temporaryNameFor(fileName, long(::getpid()), serial.fetch_add(1)))
            .string();
    // The file keeps its permission bits; a new one gets 0644.
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // The rename would replace a file its owner made read-only all the same
    // (it asks the folder only): such a file is refused as a write into it is.
    if (existed && !replaceTargetWritable(target, old)) return fail(error, "open", EACCES);
    // What earlier writers of this file left when they were killed before
    // their rename: a file no folder sweep covers (a render's saved state, a
    // preferences file) would otherwise gather them for good.
    removeTemporariesOfEndedWriters(
        resolved.has_parent_path() ? resolved.parent_path() : fs::path("."), &fileName);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "open", errno);
    // Held until the file is in place: a job that clears left-over
    // temporary files (removeStaleTemporaryFiles) leaves this one alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    int code = 0;
    if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
    size_t done = 0;
    while (code == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            break;
        }
        done += size_t(n);
    }
    // Without the flush a crash soon after the rename could leave the new
    // name pointing at blocks that never reached the disk.
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (code == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return fail(error, "write", code);
    }
    return true;
}

int removeStaleTemporaryFiles(const boost::filesystem::path& folder) {
    return removeTemporariesOfEndedWriters(folder, nullptr);
}

}  // namespace ZT_STD
