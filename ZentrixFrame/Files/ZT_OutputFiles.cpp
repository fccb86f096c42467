/*
 * Turns the names on a command line into FileIdentity values that can be compared with ==, and
 * reports clashes between them. Inputs go through stat and outputs through WritePlace's walk,
 * since a writer may treat a link differently from a reader. The two checks return a message,
 * empty when nothing clashes; the last two functions pick the stream for report lines.
 */
#include "ZentrixFrame/Files/ZT_OutputFiles.h"

#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace fs = boost::filesystem;

namespace ZT_STD {

namespace {

FileIdentity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, {}};
}

}  // namespace

std::optional<FileIdentity> inputIdentity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> outputIdentity(const fs::path& path) {
    const WritePlace place(path.string());
    if (!place.found()) return std::nullopt;
    if (place.exists()) {
        const struct stat& st = place.status();
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
        return identityOf(st);
    }
    // Not there yet: the name it would be made under, in the folder the
    // walk reached ("./a.wav", "a.wav", "sub/../a.wav" and a link to
    // "a.wav" are one file).
    struct stat folder {};
    if (place.folder() < 0 || ::fstat(place.folder(), &folder) != 0) return std::nullopt;
    // The name keeps this apart from the folder itself: a missing "out/a.wav" gets the device and
    // inode of "out" plus "a.wav", while "out" has the same numbers and an empty name.
    return FileIdentity{folder.st_dev, folder.st_ino, place.name()};
}

std::string sameFileProblem(const std::vector<NamedFile>& inputs,
                            const std::vector<NamedFile>& outputs) {
    std::vector<std::optional<FileIdentity>> written;
    for (const NamedFile& output : outputs) written.push_back(outputIdentity(output.path));
    for (size_t o = 0; o < outputs.size(); ++o) {
        // Two empty optionals compare equal, so without this skip a missing input would count as
        // the same file as a device output.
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

std::string readFolderProblem(const std::vector<NamedFile>& folders, const NamedFile& output,
                              const std::string& reader) {
    const WritePlace place(output.path);
    if (!place.found() || !place.exists() || place.folder() < 0 || !S_ISREG(place.status().st_mode))
        return {};
    // Only a folder can turn up on the climb below: a name that is a file
    // matches nothing there.
    std::vector<std::pair<FileIdentity, const NamedFile*>> read;
    for (const NamedFile& folder : folders)
        if (const std::optional<FileIdentity> identity = inputIdentity(folder.path))
            read.emplace_back(*identity, &folder);
    // From the file's folder up to the root, one ".." at a time as the
    // kernel reads it.
    int fd = ::fcntl(place.folder(), F_DUPFD_CLOEXEC, 3);
    struct stat here {};
    if (fd >= 0 && ::fstat(fd, &here) != 0) {
        ::close(fd);
        fd = -1;
    }
    std::string problem;
    // The climb closes fd at each step, hence the duplicate: place keeps its own descriptor. For
    // /a/b/c.wav and the folder /a, the first turn tests b and the second matches a; one more step
    // up still runs before the filled problem ends the loop.
    while (fd >= 0 && problem.empty()) {
        for (const auto& [identity, folder] : read)
            if (identity == identityOf(here)) {
                problem = output.role + " " + quotedFileName(output.path) + " is a file of " +
                          folder->role + " " + quotedFileName(folder->path) + ", which " + reader +
                          " reads";
                break;
            }
        // O_PATH lets the climb pass through folders the user may search but not read.
        const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above {};
        ::close(fd);
        fd = up;
        // The root's ".." is the root itself, so an unchanged device and inode ends the climb; fd
        // is still open then and is closed below.
        if (fd >= 0 && (::fstat(fd, &above) != 0 || sameDeviceAndInode(above, here))) break;
        here = above;
    }
    if (fd >= 0) ::close(fd);
    return problem;
}

bool isStandardOutput(const fs::path& path) {
    return WritePlace(path.string()).isStandardOutput();
}

std::ostream& reportStream(const std::vector<std::string>& outputs, bool quiet, std::ostream& out,
                           std::ostream& err, std::ostream& unreported) {
    // The first output found to be standard output decides; an empty name is passed over before
    // any lookup.
    for (const std::string& output : outputs)
        if (!output.empty() && isStandardOutput(output)) return quiet ? unreported : err;
    return out;
}

}  // namespace ZT_STD
