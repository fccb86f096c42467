// Moving items to the trash after the freedesktop.org Trash specification
// (version 1.0), the convention every Linux desktop's file manager reads.
//
// The trash of an item is on the item's own file system: the home trash
// $XDG_DATA_HOME/Trash when the item lives on the same file system as that,
// else the trash of the item's mount point ($topdir/.Trash/$uid when
// $topdir/.Trash is a real folder with the sticky bit, else
// $topdir/.Trash-$uid, made when missing). A name is reserved by creating
// its info file with O_EXCL first, so two programs trashing "a.vpt" at once
// get two names; the item is then renamed into files/ without replacing
// anything, and its info file is removed again when that fails.
#include "ZT_Files/ZT_FileUtilities.h"

#include "Platform/ZT_RenameNoReplace.h"
#include "Platform/ZT_XdgDirs.h"
#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

struct TrashFolder {
    fs::path root;        // holds files/ and info/
    fs::path relativeTo;  // Path= is relative to this; empty: absolute
};

std::runtime_error failure(const std::string& what, int err) {
    return std::runtime_error(fmt::format("{}: {}", what, std::strerror(err)));
}

dev_t deviceOf(const fs::path& p) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) throw failure("cannot read " + p.string(), errno);
    return st.st_dev;
}

// The device of `p` or, when it does not exist yet, of its nearest existing
// ancestor.
std::optional<dev_t> deviceOfNearest(fs::path p) {
    for (; !p.empty(); p = p.parent_path()) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) return st.st_dev;
        if (p == p.root_path()) break;
    }
    return std::nullopt;
}

// A folder of ours with the bits 0700, made when missing; never a link.
void ensurePrivateFolder(const fs::path& p) {
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
        throw failure("cannot create " + p.string(), errno);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error(p.string() + " is not a folder of this user");
}

fs::path mountPointOf(const fs::path& item, dev_t device) {
    fs::path top = item.parent_path();
    while (top.has_parent_path() && top != top.root_path()) {
        const fs::path up = top.parent_path();
        struct stat st;
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

TrashFolder trashFolderFor(const fs::path& item) {
    const dev_t device = deviceOf(item);
    if (auto data = ZT_Platform::xdgDataHome()) {
        const fs::path home = *data / "Trash";
        if (deviceOfNearest(home) == device) {
            fs::create_directories(*data);
            ensurePrivateFolder(home);
            return {home, {}};
        }
    }
    const fs::path top = mountPointOf(item, device);
    const std::string uid = std::to_string(::getuid());
    const fs::path shared = top / ".Trash";
    struct stat st;
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        try {
            ensurePrivateFolder(shared / uid);
            return {shared / uid, top};
        } catch (const std::exception&) {
            // fall back to the per-user folder
        }
    }
    ensurePrivateFolder(top / (".Trash-" + uid));
    return {top / (".Trash-" + uid), top};
}

// Percent-encodes a path as the info file wants it: everything but the
// unreserved characters and those the URI syntax allows in a path.
std::string escapePath(const std::string& path) {
    static const char* const kAllowed = "-._~!$&'()*+,;=:@/";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) && c < 0x80)
            out += static_cast<char>(c);
        else if (c != 0 && std::strchr(kAllowed, c))
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Candidate names: "a.vpt", then "a.2.vpt", "a.3.vpt", ..., kept short
// enough that the info file's name (plus ".trashinfo") is still allowed.
std::string candidateName(const fs::path& name, int n) {
    constexpr size_t kMaxBytes = 255 - 10;  // NAME_MAX minus ".trashinfo"
    std::string stem = n == 1 ? name.string() : name.stem().string();
    std::string tail;
    if (n > 1) tail = fmt::format(".{}{}", n, name.extension().string());
    size_t keep = tail.size() < kMaxBytes ? kMaxBytes - tail.size() : 0;
    if (stem.size() > keep) {
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        stem.resize(keep);
    }
    return stem + tail;
}

void writeAllOrThrow(int fd, const std::string& text, const fs::path& file) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw failure("cannot write " + file.string(), n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
}

// `inner` is `outer` or lies below it.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    const std::string a = inner.string() + "/", b = outer.string() + "/";
    return a.compare(0, b.size(), b) == 0;
}

void trash(const fs::path& given) {
    // The item itself is not resolved: a link goes to the trash, not its
    // target.
    fs::path item = fs::absolute(given);
    std::string text = item.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    item = text;
    const fs::path name = item.filename();
    if (name.empty() || name == "." || name == ".." || name == "/")
        throw std::runtime_error("not an item that can be trashed");
    item = fs::canonical(item.parent_path()) / name;

    const TrashFolder folder = trashFolderFor(item);
    if (isWithin(item, folder.root) || isWithin(folder.root, item))
        throw std::runtime_error("the trash cannot be trashed");
    const fs::path files = folder.root / "files";
    const fs::path info = folder.root / "info";
    ensurePrivateFolder(files);
    ensurePrivateFolder(info);

    std::string recorded = item.string();
    if (!folder.relativeTo.empty()) recorded = item.lexically_relative(folder.relativeTo).string();
    const std::string content =
        "[Trash Info]\nPath=" + escapePath(recorded) + "\nDeletionDate=" + deletionDate() + "\n";

    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = candidateName(name, n);
        const fs::path infoFile = info / (candidate + ".trashinfo");
        const int fd =
            ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw failure("cannot create " + infoFile.string(), errno);
        }
        try {
            writeAllOrThrow(fd, content, infoFile);
            if (::close(fd) != 0) throw failure("cannot write " + infoFile.string(), errno);
        } catch (...) {
            ::unlink(infoFile.c_str());
            throw;
        }
        const int err = ZT_Platform::renameNoReplace(item.c_str(), (files / candidate).c_str());
        if (err == 0) return;
        ::unlink(infoFile.c_str());
        if (err != EEXIST) throw failure("cannot move it to " + (files / candidate).string(), err);
        // A stray item in files/ without an info file holds this name.
    }
    throw std::runtime_error("no free name in the trash");
}

}  // namespace

bool moveItemToTrash(const fs::path& path) {
    try {
        trash(path);
        return true;
    } catch (const std::exception& e) {
        ZT_STD::printv("%s", fmt::format("ERROR: Could not move '{}' to the trash - {}",
                                         path.string(), e.what())
                                 .c_str());
        return false;
    }
}
