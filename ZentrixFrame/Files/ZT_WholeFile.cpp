#include "ZentrixFrame/Files/ZT_WholeFile.h"

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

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
    const std::string file = path.string();
    const std::string shown = quotedFileName(file);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return shown + ": no such " + std::string(what);
        return "cannot read " + shown + ": " + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return shown + " is a folder, not a " + std::string(what);
    if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
    if (::access(file.c_str(), R_OK) != 0)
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

WholeFileWriter::~WholeFileWriter() {
    discard();
}

bool WholeFileWriter::fail(const char* call, int code) {
    m_error = code;
    m_call = call;
    return false;
}

std::string WholeFileWriter::failure() const {
    if (!m_problem.empty()) return m_problem;
    return std::string(m_call) + ": " + std::strerror(m_error);
}

bool WholeFileWriter::open(const boost::filesystem::path& path, NonRegularFile nonRegular,
                           unsigned newFileMode) {
    discard();
    m_error = 0;
    m_call = "";
    m_problem.clear();
    const fs::path resolved = writeTarget(path);
    m_target = resolved.string();
    struct stat old {};
    m_existed = ::lstat(m_target.c_str(), &old) == 0;
    if (m_existed && S_ISLNK(old.st_mode)) return fail("open", ELOOP);
    if (m_existed && !S_ISREG(old.st_mode)) {
        const bool device = S_ISCHR(old.st_mode) || S_ISBLK(old.st_mode);
        if (nonRegular == NonRegularFile::WriteInPlace && (device || S_ISFIFO(old.st_mode))) {
            // No O_TRUNC: a device has no length to cut, and a FIFO's open
            // waits here until its reader comes.
            m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (m_fd < 0) return fail("open", errno);
            m_inPlace = true;
            m_written = m_target;
            return true;
        }
        const char* kind = S_ISDIR(old.st_mode)    ? "a folder"
                           : S_ISCHR(old.st_mode)  ? "a character device"
                           : S_ISBLK(old.st_mode)  ? "a block device"
                           : S_ISFIFO(old.st_mode) ? "a FIFO"
                           : S_ISSOCK(old.st_mode) ? "a socket"
                                                   : "no file";
        const std::string shown = quotedFileName(path.string());
        m_problem = resolved == path ? shown + " is " + kind + ", not a regular file"
                                     : shown + " leads to " + quotedFileName(m_target) + ", " +
                                           kind + ", not a regular file";
        return fail("open", S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    }
    // The rename would replace a file its owner made read-only all the same
    // (it asks the folder only): such a file is refused as a write into it is.
    if (m_existed && !replaceTargetWritable(m_target, old)) return fail("open", EACCES);
    const std::string fileName = resolved.filename().string();
    const fs::path folder = resolved.has_parent_path() ? resolved.parent_path() : fs::path(".");
    // What earlier writers of this file left when they were killed before
    // their rename: a file no folder sweep covers (a render's saved state, a
    // preferences file) would otherwise gather them for good.
    removeTemporariesOfEndedWriters(folder, &fileName);
    // The name is this process's own, but a process of the same id may
    // have left one behind (ids start again with every container): a name
    // that is taken is passed over, never opened.
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    for (int tries = 0; m_fd < 0 && tries < 100; ++tries) {
        temporary = (resolved.parent_path() /
                     temporaryNameFor(fileName, long(::getpid()), serial.fetch_add(1)))
                        .string();
        m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode_t(newFileMode));
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) return fail("open", errno);
    m_written = temporary;
    // Held until the file is in place: a job that clears left-over
    // temporary files (removeStaleTemporaryFiles) leaves this one alone.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    if (m_existed && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
        const int code = errno;
        discard();
        return fail("open", code);
    }
    return true;
}

bool WholeFileWriter::write(std::string_view bytes) {
    if (m_fd < 0) return fail("write", EBADF);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write", errno);
        }
        done += size_t(n);
    }
    return true;
}

bool WholeFileWriter::commit() {
    if (m_fd < 0) return fail("write", EBADF);
    int code = 0;
    const char* call = "write";
    if (!m_inPlace) {
        // Without the flush a crash soon after the rename could leave the
        // new name pointing at blocks that never reached the disk.
        if (::fsync(m_fd) != 0) code = errno;
        if (code == 0 && std::rename(m_written.c_str(), m_target.c_str()) != 0) {
            code = errno;
            call = "rename";
            // ENOENT with the folder still there: something removed the
            // temporary file (a sweep of another program, a user) after it
            // was made.
            struct stat st {};
            const fs::path folder = fs::path(m_target).parent_path();
            if (code == ENOENT && ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 &&
                ::lstat(m_written.c_str(), &st) != 0) {
                m_problem = "its temporary file " + quotedFileName(m_written) +
                            " was removed before it could take its place";
            }
        }
    }
    if (::close(m_fd) != 0 && code == 0) code = errno;
    m_fd = -1;
    if (code != 0) {
        if (!m_inPlace) ::unlink(m_written.c_str());
        m_written.clear();
        m_inPlace = false;
        return fail(call, code);
    }
    m_written.clear();
    m_inPlace = false;
    return true;
}

void WholeFileWriter::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_inPlace && !m_written.empty()) ::unlink(m_written.c_str());
    m_written.clear();
    m_inPlace = false;
}

bool writeWholeFile(const boost::filesystem::path& path, std::string_view bytes,
                    NonRegularFile nonRegular, unsigned newFileMode, std::string* error) {
    WholeFileWriter writer;
    if (writer.open(path, nonRegular, newFileMode) && writer.write(bytes) && writer.commit())
        return true;
    if (error) {
        *error = writer.failure();
    } else if (!writer.problem().empty()) {
        printv("%s", ("Not written: " + writer.problem()).c_str());
    }
    return false;
}

bool replaceFile(const boost::filesystem::path& path, std::string_view bytes, std::string* error) {
    return writeWholeFile(path, bytes, NonRegularFile::Refuse, 0644, error);
}

int removeStaleTemporaryFiles(const boost::filesystem::path& folder) {
    return removeTemporariesOfEndedWriters(folder, nullptr);
}

}  // namespace ZT_STD
