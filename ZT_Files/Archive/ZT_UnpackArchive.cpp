#include "ZT_Files/Archive/ZT_UnpackArchive.h"

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/ZT_FileUtilities.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

std::string unpackArchive(Reader& reader, const fs::path& target, const PackageLimits& limits,
                          const FreeSpaceQuery& freeSpace, const std::function<bool()>& stopped) {
    boost::system::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)))
        return fmt::format("'{}' already exists.", target.string());
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (std::string refusal = checkPackage(reader, target, limits, freeSpace); !refusal.empty())
        return refusal;

    ZT_WorkFolder work(parent, "." + target.filename().string() + ".unpacking");
    if (work.path().empty())
        return fmt::format("Could not make a folder in '{}': {}", parent.string(),
                           std::strerror(work.errorNumber()));
    const fs::path staging = work.path();

    for (const Entry& entry : reader.getEntries()) {
        if (stopped && stopped()) return "Unpacking was stopped.";
        const std::optional<fs::path> place = confinedTarget(staging, entry.path);
        if (!place) return fmt::format("'{}' would lead outside the folder.", entry.path);
        if (entry.isFolder) {
            fs::create_directories(*place, ec);
            if (ec)
                return fmt::format("Could not make the folder '{}': {}", entry.path, ec.message());
            continue;
        }
        fs::create_directories(place->parent_path(), ec);
        if (ec)
            return fmt::format("Could not make the folder for '{}': {}", entry.path, ec.message());
        if (!reader.extractEntry(entry.path, *place))
            return fmt::format("Could not unpack '{}': {}", entry.path, reader.lastError());
    }
    if (stopped && stopped()) return "Unpacking was stopped.";
    if (const int error = ZT_Platform::renameNoReplace(staging.c_str(), target.c_str()))
        return fmt::format("Could not move the unpacked folder to '{}': {}", target.string(),
                           std::strerror(error));
    work.release();
    return {};
}

}  // namespace ZT_FileArchive
