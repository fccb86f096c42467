#include "ZentrixFrame/Files/ZT_OutputFiles.h"

#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace fs = boost::filesystem;

namespace ZT_STD {

namespace {

// The kernel's own bound on the links of one path.
constexpr int kMaxOutputLinks = 40;

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

FileIdentity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, {}};
}

// The system's text for `code`, in the lower case of the other reasons.
std::string systemReason(int code) {
    std::string text = std::strerror(code);
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Whether this process may change the existing file `st` describes, as
// WholeFileWriter decides it: the kernel's answer for a user; for the
// superuser, whom the kernel lets write anything, the mode bits (a file
// without a write bit was made read-only on purpose).
bool outputFileChangeable(const std::string& file, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & 0222) != 0;
    return ::euidaccess(file.c_str(), W_OK) == 0;
}

}  // namespace

fs::path linkedPath(const fs::path& path) {
    fs::path target = path;
    for (int hops = 0; hops < kMaxOutputLinks; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        boost::system::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) return target;
        target = next.is_absolute() ? next : folderOf(target) / next;
    }
    return target;
}

std::optional<FileIdentity> inputIdentity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> outputIdentity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
        return identityOf(st);
    }
    // Not there yet: the name it would be made under, in its folder as the
    // kernel reaches that folder ("./a.wav", "a.wav" and "sub/../a.wav" are
    // one file).
    const fs::path made = linkedPath(path);
    const fs::path name = made.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (::stat(folderOf(made).c_str(), &st) == 0)
        return FileIdentity{st.st_dev, st.st_ino, name.string()};
    return FileIdentity{0, 0, fs::absolute(made).lexically_normal().string()};
}

std::string sameFileProblem(const std::vector<NamedFile>& inputs,
                            const std::vector<NamedFile>& outputs) {
    std::vector<std::optional<FileIdentity>> written;
    for (const NamedFile& output : outputs) written.push_back(outputIdentity(output.path));
    for (size_t o = 0; o < outputs.size(); ++o) {
        if (!written[o]) continue;
        const std::string shown = outputs[o].role + " " + quotedFileName(outputs[o].path);
        for (const NamedFile& input : inputs)
            if (inputIdentity(input.path) == written[o])
                return shown + " is the same file as " + input.role + " " +
                       quotedFileName(input.path) + ", which it would replace";
        for (size_t earlier = 0; earlier < o; ++earlier)
            if (written[earlier] == written[o])
                return outputs[earlier].role + " " + quotedFileName(outputs[earlier].path) +
                       " and " + shown + " are the same file";
    }
    return {};
}

std::string folderProblem(const fs::path& folder) {
    const fs::path place = folder.empty() ? fs::path(".") : folder;
    struct stat st {};
    if (::stat(place.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return quotedFileName(place.string()) + " is a file, not a folder";
        if (::euidaccess(place.c_str(), X_OK) != 0)
            return "you may not look into the folder " + quotedFileName(place.string());
        return {};
    }
    const int code = errno;
    if (code == ELOOP) return "its path leads through too many links";
    if (code != ENOTDIR && code != EACCES)
        return code == ENOENT ? "the folder " + quotedFileName(place.string()) + " does not exist"
                              : systemReason(code);
    // The first part of the path that is a file, or that may not be looked
    // into: the part before the first one the system cannot reach.
    fs::path reached, part;
    for (const fs::path& element : place) {
        part /= element;
        if (::stat(part.c_str(), &st) != 0) break;
        reached = part;
    }
    const std::string shown = quotedFileName(reached.empty() ? "." : reached.string());
    return code == ENOTDIR ? shown + " is a file, not a folder"
                           : "you may not look into the folder " + shown;
}

std::string outputWriteReason(int code, const fs::path& path) {
    const fs::path target = linkedPath(path);
    const fs::path folder = folderOf(target);
    switch (code) {
        case ENOENT: {
            // The folder the file would be made in: through a link, the
            // folder of the link's end, not the link's own.
            std::string why = folderProblem(folder);
            if (why.empty()) return systemReason(code);
            if (target != path)
                why = "it links to " + quotedFileName(target.string()) + ", and " + why;
            return why;
        }
        case ENOTDIR:
            return "a part of its path is a file, not a folder";
        case EACCES:
        case EPERM: {
            struct stat file {
            }, place{};
            const bool exists = ::lstat(target.c_str(), &file) == 0;
            if (exists && !outputFileChangeable(target.string(), file))
                return "you may not change this file";
            if (std::string why = folderProblem(folder); !why.empty()) return why;
            if (::euidaccess(folder.c_str(), W_OK) != 0)
                return "you may not write into the folder " + quotedFileName(folder.string());
            // A sticky folder (/tmp) lets only a file's owner, or its own,
            // replace or remove the file.
            const uid_t self = ::geteuid();
            if (exists && ::stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) != 0 &&
                file.st_uid != self && place.st_uid != self)
                return "the folder " + quotedFileName(folder.string()) +
                       " lets only the file's owner replace it";
            return systemReason(code);
        }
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
        default:
            return systemReason(code);
    }
}

std::string outputFailure(const WholeFileWriter& writer, const fs::path& path) {
    if (!writer.problem().empty()) return writer.problem();
    return outputWriteReason(writer.errorNumber(), path);
}

}  // namespace ZT_STD
