/*
 * Writes the entries of a loaded reader into a folder that gets its final name only at the end.
 * unpackArchive turns a path into an open folder and a name, and unpackArchiveAt works from that
 * pair, so a caller that has walked the path itself can start there. The name and the package are
 * checked before a work folder is made; each entry is then split into names and written through an
 * open descriptor of its parent folder. The first step that yields a non-empty text ends the work
 * with that text.
 */
#include "ZT_Files/Archive/ZT_UnpackArchive.h"

#include "ZT_Files/ZT_WorkFolder.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

namespace {

// The folder `name` in `folder`, made when it is not there (a link is no
// folder here): its descriptor, or -1 with errno set.
int unpackFolderIn(int folder, const std::string& name) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(folder, name.c_str(), flags);
    // Only a missing name leads on to making the folder. Any other failure, such as a plain file
    // of that name, goes back with errno as openat left it.
    if (fd >= 0 || errno != ENOENT) return fd;
    // EEXIST is accepted because the name can appear between the two calls; the second openat
    // still decides whether it is a real folder.
    if (::mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    return ::openat(folder, name.c_str(), flags);
}

// The folder of the names `names` (all of them, or all but the last)
// below `top`, made as needed: its descriptor, or -1 with errno set.
int unpackFolderOf(int top, const std::vector<std::string>& names, size_t count) {
    // Works on a duplicate so that the loop can close each descriptor it leaves while the caller's
    // top stays open. With count 0 the duplicate itself is returned, so the caller closes the
    // result in every case. The 3 keeps it clear of the standard streams.
    int fd = ::fcntl(top, F_DUPFD_CLOEXEC, 3);
    for (size_t i = 0; fd >= 0 && i < count; ++i) {
        const int next = unpackFolderIn(fd, names[i]);
        // close may overwrite errno, so the code of a failed step is kept across it for the
        // caller's message.
        const int code = errno;
        ::close(fd);
        fd = next;
        errno = code;
    }
    return fd;
}

}  // namespace

std::string newOutputProblem(const ZT_STD::WritePlace& place, const fs::path& target) {
    // The walk's own reason comes first; only a place that was found is asked whether something is
    // there.
    if (!place.found())
        return "cannot write " + ZT_STD::quotedFileName(target.string()) + ": " + place.problem();
    if (place.exists() || place.followedLastLink() || place.folder() < 0)
        return fmt::format("'{}' already exists.", target.string());
    return {};
}

std::string unpackArchive(Reader& reader, const fs::path& given, const PackageLimits& limits,
                          const FreeSpaceQuery& freeSpace, const std::function<bool()>& stopped) {
    // "out/" names the folder out, not what it holds.
    std::string text = given.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const fs::path target(text);
    const ZT_STD::WritePlace place(target.string());
    if (std::string problem = newOutputProblem(place, target); !problem.empty()) return problem;
    return unpackArchiveAt(reader, place.folder(), place.name(), target, limits, freeSpace,
                           stopped);
}

std::string unpackArchiveAt(Reader& reader, int folder, const std::string& name,
                            const fs::path& shownTarget, const PackageLimits& limits,
                            const FreeSpaceQuery& freeSpace, const std::function<bool()>& stopped) {
    struct stat st {};
    // Tests the real folder and name, while the message shows shownTarget. The two differ when the
    // unpack job replaces a folder: it unpacks under the name "unpacked" in a work folder of its
    // own.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return fmt::format("'{}' already exists.", shownTarget.string());
    // Ignores the path it is given and asks through the descriptor, so the space is measured where
    // the entries will be written. A query passed by the caller takes precedence.
    const FreeSpaceQuery spaceHere = [folder](const fs::path&) { return freeSpaceAt(folder); };
    if (std::string refusal =
            checkPackage(reader, shownTarget, limits, freeSpace ? freeSpace : spaceHere);
        !refusal.empty())
        return refusal;

    const std::string parent = shownTarget.parent_path().string();
    ZT_WorkFolder work(folder, parent, name, "unpacking");
    if (work.path().empty())
        return fmt::format("Could not make a folder in '{}': {}", parent.empty() ? "." : parent,
                           std::strerror(work.errorNumber()));

    for (const Entry& entry : reader.getEntries()) {
        if (stopped && stopped()) return "Unpacking was stopped.";
        const std::optional<std::vector<std::string>> names = confinedNames(entry.path);
        if (!names) return fmt::format("'{}' would lead outside the folder.", entry.path);
        // A file split into a, b and c.txt gives 2: a and b are made, and c.txt is left to
        // extractEntryAt. A folder split into a and b also gives 2 and is made whole.
        const size_t folders = entry.isFolder ? names->size() : names->size() - 1;
        const int held = unpackFolderOf(work.descriptor(), *names, folders);
        if (held < 0) {
            // Copied at once, because building the message could change errno.
            const std::string why = std::strerror(errno);
            return entry.isFolder
                       ? fmt::format("Could not make the folder '{}': {}", entry.path, why)
                       : fmt::format("Could not make the folder for '{}': {}", entry.path, why);
        }
        // A folder entry is complete once unpackFolderOf has returned, so nothing is extracted for
        // it.
        const bool written =
            entry.isFolder || reader.extractEntryAt(entry.path, held, names->back(),
                                                    (shownTarget / entry.path).string());
        ::close(held);
        if (!written)
            return fmt::format("Could not unpack '{}': {}", entry.path, reader.lastError());
    }
    // The unpack job derives its progress from the number of these calls. With 4 entries there are
    // 5, showing 0, 25, 50, 75 and 100 percent, so adding or dropping a call shifts its display.
    if (stopped && stopped()) return "Unpacking was stopped.";
    if (const int error = work.moveTo(folder, name))
        return fmt::format("Could not move the unpacked folder to '{}': {}", shownTarget.string(),
                           std::strerror(error));
    return {};
}

}  // namespace ZT_FileArchive
