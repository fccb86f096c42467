/*
 * Judges a loaded package before anything is written: checkPackage goes through the entry list,
 * sends each path through confinedTarget, adds up the declared sizes and compares the sum with the
 * free space the system reports. confinedNames takes its answer from confinedTarget too, so both
 * refuse the same paths. The free space comes from a path or from an open folder, with the same
 * arithmetic for both.
 */
#include "ZT_Files/Archive/ZT_ArchiveLimits.h"

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>
#include <sys/statvfs.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

namespace {
// An entry's name as a log line or a message can show it: a NUL byte as
// "\0" (it would end the text).
std::string shownEntryName(const std::string& name) {
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}
}  // namespace

std::optional<std::uint64_t> freeSpaceOf(const fs::path& folder) {
    fs::path probe = folder;
    boost::system::error_code ec;
    while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
    // A relative path with no existing element runs out to an empty path; it would be created
    // under the working directory, so that is asked instead.
    if (probe.empty()) probe = fs::path(".");
    struct statvfs st {};
    if (::statvfs(probe.c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts units of f_frsize bytes. Both are widened before the product, since 32-bit
    // fields would overflow on a large disk.
    return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
}

std::optional<fs::path> confinedTarget(const fs::path& folder, const std::string& entryPath) {
    std::string name = entryPath;
    for (char& c : name)
        if (c == '\\') c = '/';
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // The loop above leaves a lone "/" in place, so that it is refused here as absolute.
    if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/') return {};
    const fs::path relative(name);
    if (!isConfinedEntryPath(relative)) return {};
    const fs::path base = folder.lexically_normal();
    const fs::path target = (base / relative).lexically_normal();
    // Works back from the joined result: under "/s", "a/b" gives "/s/a/b" and comes back as "a/b".
    // A result of "." would be the folder itself, and one starting with ".." lies outside it.
    const fs::path back = target.lexically_relative(base);
    if (back.empty() || back == "." || *back.begin() == "..") return {};
    return target;
}

std::optional<std::vector<std::string>> confinedNames(const std::string& entryPath) {
    // The root serves as a base that needs no real folder: "Presets\Bass/" becomes "/Presets/Bass"
    // and yields "Presets", "Bass".
    static const fs::path kBase("/");
    const std::optional<fs::path> target = confinedTarget(kBase, entryPath);
    if (!target) return std::nullopt;
    std::vector<std::string> names;
    for (const fs::path& element : target->lexically_relative(kBase))
        names.push_back(element.string());
    return names;
}

std::optional<std::uint64_t> freeSpaceAt(int folder) {
    struct statvfs st {};
    if (::fstatvfs(folder, &st) != 0) return std::nullopt;
    return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
}

std::string packedNameProblem(const std::string& entryPath) {
    if (fs::path(entryPath).filename().string().find('\\') == std::string::npos) return {};
    return "has a backslash in its name, which a package gives back as a folder separator";
}

std::string checkPackage(const Reader& reader, const fs::path& targetFolder,
                         const PackageLimits& limits, const FreeSpaceQuery& freeSpace) {
    // getEntries has no const form; the list is only read here.
    auto& entries = const_cast<Reader&>(reader).getEntries();
    const std::string package = reader.getPath().filename().string();
    if (entries.size() > limits.maxMembers)
        return fmt::format("'{}' holds {} members, more than the {} a package may hold.", package,
                           entries.size(), limits.maxMembers);
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (entry.isLink)
            return fmt::format("'{}' holds a link '{}'; packages with links are refused.", package,
                               entry.path);
        if (!confinedTarget(targetFolder, entry.path))
            return fmt::format("'{}' holds the member '{}', which would lead outside '{}'.",
                               package, shownEntryName(entry.path), targetFolder.string());
        total += entry.size;
        // The second test catches a wrapped sum: 10 plus 2^64 - 1 gives 9, which is under the cap
        // but smaller than the entry's size.
        if (total > limits.maxTotalBytes || total < entry.size)
            return fmt::format("'{}' unpacks to more than {} bytes, more than a package may hold.",
                               package, limits.maxTotalBytes);
    }
    const std::optional<std::uint64_t> free =
        freeSpace ? freeSpace(targetFolder) : freeSpaceOf(targetFolder);
    if (!free)
        return fmt::format("The free space at '{}' could not be read.", targetFolder.string());
    // Exactly enough passes: with the default margin, a total of 100 MiB needs 164 MiB free.
    if (*free < total + limits.freeSpaceMargin)
        return fmt::format(
            "'{}' needs {} bytes and {} more to spare, but only {} bytes are free at '{}'.",
            package, total, limits.freeSpaceMargin, *free, targetFolder.string());
    return {};
}

}  // namespace ZT_FileArchive
