#include "ZentrixFrame/Files/ZT_WholeFile.h"

#include "Platform/ZT_RenameNoReplace.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_STD {

namespace {

// Whether this process may change the existing file `name` in `folder`
// (status `st`), decided as the system's own writers decide before they
// write a file in place: the kernel's answer for a user (ACLs and
// read-only mounts included); for the superuser, whom the kernel lets
// write anything, the mode bits, so that a file without any write bit,
// made read-only on purpose, stays as it is.
bool replaceTargetWritable(int folder, const std::string& name, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & 0222) != 0;
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "." <stem> "." <pid> "." <serial> ".tmp", with a pid and a serial of ten
// digits each at the most.
constexpr size_t kTemporaryAround = 1 + 1 + 10 + 1 + 10 + 4;

std::string temporaryStem(const std::string& fileName, size_t nameMax) {
    return hiddenNameStem(fileName, kTemporaryAround, nameMax);
}

// Removes the temporary files in `folder` (a descriptor) that replaceFile's
// writers left when they ended before their rename: of every file, or,
// with `onlyFor`, of the file of that name only. The number removed.
int removeTemporariesOfEndedWriters(int folder, const std::string* onlyFor) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return 0;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return 0;
    }
    const std::string stem = onlyFor ? temporaryStem(*onlyFor, folderNameMax(folder)) : "";
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        // ".<stem>.<pid>.<serial>.tmp", read from its end: <stem> may hold
        // dots and digits of its own.
        const std::string name = entry->d_name;
        if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string rest = name.substr(0, name.size() - 4);
        const size_t serialDot = rest.rfind('.');
        if (serialDot == std::string::npos || serialDot == 0) continue;
        const size_t pidDot = rest.rfind('.', serialDot - 1);
        if (pidDot == std::string::npos || pidDot == 0) continue;
        const std::string pid = rest.substr(pidDot + 1, serialDot - pidDot - 1);
        if (!isDigits(pid) || !isDigits(rest.substr(serialDot + 1)) || pid.size() > 9) continue;
        if (onlyFor && rest.compare(1, pidDot - 1, stem) != 0) continue;
        // The writer still runs (this process, or another one that may be
        // writing now): not a leftover.
        if (::kill(pid_t(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;
        const int fd =
            ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        struct stat now {};
        // A writer on another machine (a shared folder) still holds its
        // lock; and what goes is the file looked at, not one put at its
        // name since.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameDeviceAndInode(now, st) && ::unlinkat(folder, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(entries);
    return removed;
}

}  // namespace

void (*detail::beforeRenameForTesting)() = nullptr;
void (*detail::beforeOpenInPlaceForTesting)() = nullptr;

std::string inputFileProblem(const boost::filesystem::path& path, std::string_view what,
                             uint64_t maxBytes) {
    const std::string file = path.string();
    const std::string shown = quotedFileName(file);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int code = errno;
        // Where the kernel's walk stopped, and why, from the same walk the
        // writers take: "Permission denied" said neither which folder
        // refused nor whether a link led nowhere.
        const WritePlace place(file);
        const bool missing = place.found() ? !place.exists() : place.errorNumber() == ENOENT;
        if (missing && !place.followedLastLink()) return shown + ": no such " + std::string(what);
        if (place.found() && !place.exists()) {
            return "cannot read " + shown + ": it leads to " + quotedFileName(place.shownEnd()) +
                   ", which does not exist";
        }
        return "cannot read " + shown + ": " +
               (place.found() ? std::string(std::strerror(code)) : place.problem());
    }
    if (S_ISDIR(st.st_mode)) return shown + " is a folder, not a " + std::string(what);
    if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
    if (::access(file.c_str(), R_OK) != 0) {
        const int code = errno;
        if (code != EACCES) return "cannot read " + shown + ": " + std::strerror(code);
        const WritePlace place(file);
        return "cannot read " + shown + ": " +
               (place.followedLastLink()
                    ? "it leads to " + quotedFileName(place.shownEnd()) + ", which you may not read"
                    : "you may not read this file");
    }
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

size_t folderNameMax(int folder) {
    const long max = ::fpathconf(folder, _PC_NAME_MAX);
    return max > 0 ? size_t(max) : size_t(NAME_MAX);
}

std::string hiddenNameStem(const std::string& fileName, size_t around, size_t nameMax) {
    constexpr size_t hashed = 1 + 8;
    if (fileName.size() + around <= nameMax) return fileName;
    size_t keep = nameMax > around + hashed ? nameMax - around - hashed : 0;
    keep = std::min(keep, fileName.size());
    while (keep > 0 && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80) --keep;
    // FNV-1a: the same value in every process and build, which the sweeps
    // of ended writers' files and folders rely on.
    uint32_t hash = 2166136261u;
    for (unsigned char c : fileName) hash = (hash ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", unsigned(hash));
    return fileName.substr(0, keep) + "~" + hex;
}

std::string temporaryNameFor(const std::string& fileName, long pid, unsigned serial,
                             size_t nameMax) {
    return "." + temporaryStem(fileName, nameMax) + "." + std::to_string(pid) + "." +
           std::to_string(serial) + ".tmp";
}

const char* fileKindName(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a folder";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFIFO:
            return "a FIFO";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a link";
        default:
            return "no file";
    }
}

WholeFileWriter::WholeFileWriter() = default;

WholeFileWriter::~WholeFileWriter() {
    discard();
}

bool WholeFileWriter::fail(const char* call, int code) {
    m_error = code;
    m_call = call;
    return false;
}

std::string WholeFileWriter::failure() const {
    if (!m_problem.empty() || m_error == 0) return m_problem;
    return reasonFor(m_error);
}

std::string WholeFileWriter::reasonFor(int code) const {
    return writeErrorReason(code, m_shownFolder);
}

// The end as a reason names it: "it", or "it leads to '<end>', which".
std::string WholeFileWriter::endWhich() const {
    return m_leads.empty() ? "it" : m_leads + ", which";
}

bool WholeFileWriter::open(const boost::filesystem::path& path, NonRegularFile nonRegular,
                           unsigned newFileMode) {
    discard();
    m_error = 0;
    m_call = "";
    m_problem.clear();
    m_leads.clear();
    m_shownFolder.clear();
    m_existed = false;
    m_place = std::make_unique<WritePlace>(path.string());
    const WritePlace& place = *m_place;
    if (!place.found()) {
        m_problem = place.problem();
        return fail("open", place.errorNumber());
    }
    // What the reasons call the file, which never repeat the path as given:
    // where its link leads, and the folder it is replaced in.
    m_leads = place.followedLastLink() ? "it leads to " + quotedFileName(place.shownEnd()) : "";
    m_shownFolder = place.shownFolder();
    m_existed = place.exists();
    m_looked = place.status();
    if (nonRegular == NonRegularFile::WriteInPlace && place.isStandardOutput()) {
        // The program's own standard output: its descriptor as the shell
        // opened it, appending when it appends and going on where an
        // earlier program of the same redirection ended. A file of its own
        // put in place of the one the shell opened would replace what
        // earlier programs wrote there, or vanish with the descriptor's
        // file when that name had already been replaced.
        m_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (m_fd < 0) return fail("open", errno);
        m_inPlace = true;
        m_written = place.shownEnd();
        m_place.reset();
        return true;
    }
    if (std::string shared = place.sharedFolderProblem(); !shared.empty()) {
        m_problem = std::move(shared);
        return fail("open", EACCES);
    }
    if (m_existed && !S_ISREG(m_looked.st_mode)) {
        const bool device = S_ISCHR(m_looked.st_mode) || S_ISBLK(m_looked.st_mode);
        if (nonRegular == NonRegularFile::WriteInPlace && (device || S_ISFIFO(m_looked.st_mode))) {
            // No O_TRUNC: a device has no length to cut, and a FIFO's open
            // waits here until its reader comes.
            m_fd = openInPlace();
            if (m_fd < 0) {
                const int code = errno;
                // The node refused, not a folder.
                if (m_problem.empty() && (code == EACCES || code == EPERM))
                    m_problem = m_leads.empty() ? "you may not change this file"
                                                : m_leads + ", which you may not change";
                return fail("open", code);
            }
            m_inPlace = true;
            m_written = place.shownEnd();
            m_place.reset();
            return true;
        }
        const std::string kind = fileKindName(m_looked.st_mode);
        m_problem =
            (m_leads.empty() ? "it is " + kind : m_leads + ", " + kind) + ", not a regular file";
        return fail("open", S_ISDIR(m_looked.st_mode) ? EISDIR : EINVAL);
    }
    const int folder = place.folder();
    if (folder < 0) {
        // A regular file reached through /proc whose name the kernel no
        // longer knows: there is no name to put the new content under.
        m_problem = (m_leads.empty() ? std::string("it is") : m_leads + ",") +
                    " a file without a name to replace";
        return fail("open", ENOENT);
    }
    // The rename would replace a file its owner made read-only all the same
    // (it asks the folder only): such a file is refused as a write into it is.
    if (m_existed && !replaceTargetWritable(folder, place.name(), m_looked)) {
        m_problem = m_leads.empty() ? "you may not change this file"
                                    : m_leads + ", which you may not change";
        return fail("open", EACCES);
    }
    // A sticky folder (/tmp) would refuse the rename only at the end, after
    // all the work.
    if (m_existed && place.stickyFolderKeepsEnd()) {
        m_problem = "the folder " + quotedFileName(m_shownFolder.empty() ? "." : m_shownFolder) +
                    " lets only the file's owner replace it";
        return fail("open", EPERM);
    }
    // What earlier writers of this file left when they were killed before
    // their rename: a file no folder sweep covers (a render's saved state, a
    // preferences file) would otherwise gather them for good.
    removeTemporariesOfEndedWriters(folder, &place.name());
    // The name is this process's own, but a process of the same id may
    // have left one behind (ids start again with every container): a name
    // that is taken is passed over, never opened.
    static std::atomic<unsigned> serial{0};
    const size_t nameMax = folderNameMax(folder);
    for (int tries = 0; m_fd < 0 && tries < 100; ++tries) {
        m_temporary =
            temporaryNameFor(place.name(), long(::getpid()), serial.fetch_add(1), nameMax);
        m_fd = ::openat(folder, m_temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(newFileMode));
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        const int code = errno;
        // Told also to a caller that takes no reason, as a refusal is.
        if (code == EACCES || code == EPERM) m_problem = reasonFor(code);
        m_temporary.clear();
        m_place.reset();
        return fail("open", code);
    }
    m_written = place.shownIn(m_temporary);
    // Held until the file is in place: a job that clears left-over
    // temporary files (removeStaleTemporaryFiles) leaves this one alone.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // The permission bits only: a set-user-id, set-group-id or sticky bit
    // of the replaced file is none of the new content's (another user's
    // 04777 file replaced by root would be a root-owned set-user-id file
    // that anybody may write).
    if (::fstat(m_fd, &m_made) != 0 ||
        (m_existed && ::fchmod(m_fd, m_looked.st_mode & 0777) != 0)) {
        const int code = errno;
        discard();
        return fail("open", code);
    }
    return true;
}

// The device or FIFO the walk looked at, opened for writing: through its
// own descriptor in /proc, so that a link or another node put at its name
// since is not what opens. Without /proc, by its name in its folder, never
// through a link, and only when it is the node looked at.
int WholeFileWriter::openInPlace() {
    const WritePlace& place = *m_place;
    if (detail::beforeOpenInPlaceForTesting) detail::beforeOpenInPlaceForTesting();
    const std::string self = "/proc/self/fd/" + std::to_string(place.end());
    int fd = ::open(self.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 || errno != ENOENT || place.folder() < 0) return fd;
    fd = ::openat(place.folder(), place.name().c_str(),
                  O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    struct stat opened {};
    if (fd < 0 || (::fstat(fd, &opened) == 0 && sameDeviceAndInode(opened, m_looked))) return fd;
    ::close(fd);
    m_problem = endWhich() + " changed before it could be opened: not written";
    errno = EBUSY;
    return -1;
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
        if (code == 0 && (code = renameOver()) != 0) call = "rename";
    }
    if (::close(m_fd) != 0 && code == 0) code = errno;
    m_fd = -1;
    if (code != 0) {
        discard();
        return fail(call, code);
    }
    m_temporary.clear();
    discard();
    return true;
}

// Whether `now`, at the end's name when the content is put in place, may be
// replaced: the file open() looked at, still a regular file; where nothing
// was, a regular file that another writer of the same name put there
// meanwhile (of two writers of a new file the later rename wins).
bool WholeFileWriter::replaceable(const struct stat& now) const {
    return S_ISREG(now.st_mode) && (!m_existed || sameDeviceAndInode(now, m_looked));
}

// Renames the temporary file over the end's name in the folder the walk
// held, replacing only what may be replaced (replaceable): a look first,
// then an exchange of the two names, after which what came out must be
// what was looked at; anything else goes back and stays. Where nothing is,
// a rename that replaces nothing. The error number, or 0.
int WholeFileWriter::renameOver() {
    const int folder = m_place->folder();
    const char* from = m_temporary.c_str();
    const char* to = m_place->name().c_str();
    // Each pass follows a change by another writer; more than a few in a
    // row is no writer.
    for (int look = 0; look < 8; ++look) {
        struct stat now {};
        const bool there = ::fstatat(folder, to, &now, AT_SYMLINK_NOFOLLOW) == 0;
        const int lookError = errno;
        if (detail::beforeRenameForTesting) detail::beforeRenameForTesting();
        if (!there) {
            if (lookError != ENOENT) return lookError;
            const int code = ZT_Platform::renameAt2(folder, from, folder, to, RENAME_NOREPLACE);
            if (code == 0) return 0;
            if (code == EEXIST) continue;
            if (ZT_Platform::renameFlagsUnsupported(code)) return plainRename();
            return temporaryLost(code);
        }
        if (!replaceable(now)) return refuseChanged(now);
        if (const int code = ZT_Platform::renameAt2(folder, from, folder, to, RENAME_EXCHANGE);
            code != 0) {
            struct stat st {};
            if (code == ENOENT && ::fstatat(folder, from, &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            if (ZT_Platform::renameFlagsUnsupported(code)) return plainRename();
            return temporaryLost(code);
        }
        struct stat out {};
        if (::fstatat(folder, from, &out, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameDeviceAndInode(out, now) && replaceable(out)) {
            ::unlinkat(folder, from, 0);
            return 0;
        }
        // Something took the name between the look and the exchange: it
        // goes back, and the temporary file with it.
        ZT_Platform::renameAt2(folder, from, folder, to, RENAME_EXCHANGE);
        return refuseChanged(out);
    }
    m_problem = endWhich() + " kept changing while it was written: not replaced";
    return EBUSY;
}

// A file system or kernel that takes no rename flags
// (ZT_Platform::renameFlagsUnsupported): a plain rename, after the look that
// found the name replaceable.
int WholeFileWriter::plainRename() {
    const int folder = m_place->folder();
    if (::renameat(folder, m_temporary.c_str(), folder, m_place->name().c_str()) == 0) return 0;
    return temporaryLost(errno);
}

int WholeFileWriter::refuseChanged(const struct stat& now) {
    const std::string what = S_ISREG(now.st_mode) ? "another file" : fileKindName(now.st_mode);
    m_problem = endWhich() + " changed while it was written (it is now " + what + "): not replaced";
    return EBUSY;
}

// `code` from a rename; when the temporary file is no longer at its name
// in the folder (which the walk held, so it was not the folder that
// moved), says what became of it: ENOENT alone reads as a missing folder.
int WholeFileWriter::temporaryLost(int code) {
    struct stat st {};
    if (code != ENOENT ||
        ::fstatat(m_place->folder(), m_temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return code;
    struct stat own {};
    const bool removed = ::fstat(m_fd, &own) == 0 && own.st_nlink == 0;
    m_problem = "its temporary file " + quotedFileName(m_written) +
                (removed ? " was removed before it could take its place"
                         : " was moved away before it could take its place, and is left where "
                           "it went");
    return code;
}

void WholeFileWriter::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The temporary file goes, by its name in the folder it was made in,
    // and only while that name still holds it.
    struct stat st {};
    if (!m_inPlace && !m_temporary.empty() && m_place &&
        ::fstatat(m_place->folder(), m_temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameDeviceAndInode(st, m_made))
        ::unlinkat(m_place->folder(), m_temporary.c_str(), 0);
    m_temporary.clear();
    m_written.clear();
    m_inPlace = false;
    m_place.reset();
}

bool writeWholeFile(const boost::filesystem::path& path, std::string_view bytes,
                    NonRegularFile nonRegular, unsigned newFileMode, std::string* error) {
    WholeFileWriter writer;
    if (writer.open(path, nonRegular, newFileMode) && writer.write(bytes) && writer.commit())
        return true;
    if (error) {
        *error = writer.failure();
    } else if (const std::string& problem = writer.problem(); !problem.empty()) {
        printv("%s", ("Not written: " + quotedFileName(path.string()) + ": " + problem).c_str());
    }
    return false;
}

bool replaceFile(const boost::filesystem::path& path, std::string_view bytes, std::string* error) {
    return writeWholeFile(path, bytes, NonRegularFile::Refuse, 0644, error);
}

int removeStaleTemporaryFiles(const boost::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = removeTemporariesOfEndedWriters(fd, nullptr);
    ::close(fd);
    return removed;
}

}  // namespace ZT_STD
