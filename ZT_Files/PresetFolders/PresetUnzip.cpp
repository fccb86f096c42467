#include "ZT_Files/PresetFolders/PresetUnzip.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace PresetFileFolder_detail {

// The archive layer's names this file uses, by name: a using-directive here
// would carry every name of the archive layer, file-local helpers included,
// into the files compiled after this one in a unit.
using ZT_FileArchive::Buffer;
using ZT_FileArchive::checkPackage;
using ZT_FileArchive::confinedTarget;
using ZT_FileArchive::createReader;
using ZT_FileArchive::Entry;
using ZT_FileArchive::FolderPackage;
using ZT_FileArchive::FreeSpaceQuery;
using ZT_FileArchive::getArchiveType;
using ZT_FileArchive::isIgnoredEntry;
using ZT_FileArchive::LocalePackage;
using ZT_FileArchive::PackageLimits;
using ZT_FileArchive::Reader;
using ZT_FileArchive::SoundsetPackage;
using ZT_FileArchive::Type;
using ZT_FileArchive::ZipPackage;

namespace {

void unzipLog(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

void refuseUnpack(const std::string& text) {
    unzipLog(fmt::format("ERROR: unpack refused - {}", text));
    showAlertOK("Import Error", text);
}

bool occupiedOrUnreadable(const fs::path& p) {
    boost::system::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) ||
           (ec && ec != boost::system::errc::no_such_file_or_directory);
}

// `name`, else the first generator(n) from 2 on that neither the target
// folder nor the staging folder holds; none after 9999.
std::optional<std::string> freeName(const fs::path& targetDir, const fs::path& staging,
                                    const std::string& name,
                                    const std::function<std::string(int)>& generator) {
    const auto free = [&](const std::string& candidate) {
        return !occupiedOrUnreadable(targetDir / candidate) &&
               !occupiedOrUnreadable(staging / candidate);
    };
    if (free(name)) return name;
    for (int n = 2; n <= 9999; ++n) {
        std::string candidate = generator(n);
        if (free(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string directoryName(const std::string& name, int n) {
    return fmt::format("{} {}", name, n);
}

std::string fileName(const std::string& name, int n) {
    const fs::path p(name);
    return fmt::format("{} {}{}", p.stem().string(), n, p.extension().string());
}

// The archive's reader, or null (logged) when the path has none or it
// cannot be loaded.
std::unique_ptr<Reader> openUnzipReader(const std::string& archivePath) {
    const Type type = getArchiveType(archivePath);
    std::unique_ptr<Reader> reader = (type == ZipPackage || type == SoundsetPackage ||
                                      type == LocalePackage || type == FolderPackage)
                                         ? createReader(type)
                                         : nullptr;
    if (!reader) {
        unzipLog(fmt::format("ERROR: unpack failed, source path '{}' has no reader.", archivePath));
        return nullptr;
    }
    if (!reader->load(archivePath, 0, {})) {
        unzipLog(fmt::format("ERROR: unpack failed, source path '{}' could not be loaded.",
                             archivePath));
        return nullptr;
    }
    return reader;
}

// What the check pass found: the presets to write and the folders that
// hold them (every folder above a preset).
struct UnzipSelection {
    std::set<std::string> presetDirs, accepted;
};

// Check pass: every preset read and judged before anything is written.
// Nothing (the alert shown) when one entry cannot be read, a preset
// belongs to another product or module, or no preset is in the archive.
std::optional<UnzipSelection> selectUnzipEntries(Reader& reader, const UnzipCheckInfo& check) {
    UnzipSelection selection;
    std::set<std::string> unknownFiles;
    for (const Entry& entry : reader.getEntries()) {
        if (entry.isFolder || entry.isLink) continue;
        const fs::path first = splitFirstPathComponent(entry.path).first;
        if (isIgnoredEntry(entry.path) || isIgnoredEntry(first)) continue;
        std::optional<Buffer> data = reader.loadEntry(entry.path);
        if (!data) {
            // A member that cannot be read (damaged, or its bytes differ from
            // what the archive declares) leaves the whole archive unread.
            refuseUnpack(fmt::format("'{}' inside of the ZIP archive can't be read.", entry.path));
            return std::nullopt;
        }
        const std::string_view bytes =
            *data
                ? std::string_view(reinterpret_cast<const char*>((*data)->data()), (*data)->size())
                : std::string_view();
        const ZT_Parser::ScanFileResult scan =
            ZT_Parser::scanFileType(entry.path, bytes, check.product, check.module, false, true);
        switch (scan.code) {
            case ZT_Parser::kAccepted: {
                selection.accepted.insert(entry.path);
                for (fs::path up = fs::path(entry.path).parent_path(); !up.empty();
                     up = up.parent_path())
                    selection.presetDirs.insert(up.string());
                break;
            }
            case ZT_Parser::kOtherProduct:
                showAlertOK(
                    "Import Error",
                    "Presets inside of the ZIP archive are designed for a different product.");
                return std::nullopt;
            case ZT_Parser::kOtherModule:
                showAlertOK(
                    "Import Error",
                    "Presets inside of the ZIP archive are designed for a different module.");
                return std::nullopt;
            default:
                unknownFiles.insert(entry.path);
                break;
        }
    }
    if (selection.accepted.empty()) {
        showAlertOK("Import Error", "Nothing to install.");
        return std::nullopt;
    }
    return selection;
}

// Write pass: the selected folders and presets into `staging`, under names
// free in the target folder and in the staging folder. Appends to
// `topLevel` the names written at the staging folder's top, in order;
// answers the first failure, empty when all was written.
std::string stageUnzipEntries(Reader& reader, const std::string& archivePath,
                              const UnzipSelection& selection, const fs::path& targetDir,
                              const fs::path& staging, std::vector<std::string>& topLevel) {
    std::map<std::string, std::string> dirNames;  // first element -> its name in the folder
    std::string failure;

    // The name of the top-level folder `first` in the folder, made on first
    // use; none when no free name is left.
    const auto nameOfFolder = [&](const std::string& first,
                                  const std::string& entryPath) -> std::optional<std::string> {
        if (auto it = dirNames.find(first); it != dirNames.end()) return it->second;
        const std::optional<std::string> name =
            freeName(targetDir, staging, first, [&](int n) { return directoryName(first, n); });
        if (!name) {
            unzipLog(fmt::format("ERROR: failed to makeUniquePath for {}", entryPath));
            return std::nullopt;
        }
        fs::create_directory(staging / *name);
        dirNames[first] = *name;
        topLevel.push_back(*name);
        return name;
    };

    for (const Entry& entry : reader.getEntries()) {
        if (!failure.empty()) break;
        try {
            const auto [firstPath, restPath] = splitFirstPathComponent(entry.path);
            const std::string first = firstPath.string(), rest = restPath.string();
            if (isIgnoredEntry(firstPath)) continue;
            if (isIgnoredEntry(entry.path)) {
                unzipLog(fmt::format("Skipping {}", entry.path));
                continue;
            }
            if (entry.isFolder) {
                if (!selection.presetDirs.count(entry.path)) continue;
                const std::optional<std::string> name = nameOfFolder(first, entry.path);
                if (!name) continue;
                if (rest.empty()) continue;
                const std::optional<fs::path> place = confinedTarget(staging, *name + "/" + rest);
                boost::system::error_code ec;
                if (place) fs::create_directories(*place, ec);
                if (!place || ec) {
                    failure =
                        fmt::format("could not create directory {}:{}.", archivePath, entry.path);
                }
                continue;
            }
            if (!selection.accepted.count(entry.path)) continue;  // unknown kind
            std::optional<fs::path> place;
            if (rest.empty()) {
                const std::optional<std::string> name =
                    freeName(targetDir, staging, first, [&](int n) { return fileName(first, n); });
                if (!name) {
                    unzipLog(fmt::format("ERROR: failed to makeUniquePath for {}", entry.path));
                    continue;
                }
                place = confinedTarget(staging, *name);
                if (place) topLevel.push_back(*name);
            } else {
                const std::optional<std::string> name = nameOfFolder(first, entry.path);
                if (!name) continue;
                place = confinedTarget(staging, *name + "/" + rest);
                // Archives without entries for their folders: the folders
                // their files' paths name.
                if (place) fs::create_directories(place->parent_path());
            }
            if (!place || !reader.extractEntry(entry.path, *place)) {
                failure =
                    fmt::format("could not copy file {}:{} to {} - {}.", archivePath, entry.path,
                                place ? place->string() : std::string("?"), reader.lastError());
            }
        } catch (const std::exception& e) {
            failure = fmt::format("could not create directory {} - {}.", entry.path, e.what());
        }
    }
    return failure;
}

// Move in: every top-level folder and file by a rename that replaces
// nothing; a name taken since it was chosen gets the next free one.
void moveUnzippedIn(const fs::path& staging, const std::vector<std::string>& topLevel,
                    const fs::path& targetDir, std::vector<std::string>& out) {
    for (const std::string& name : topLevel) {
        const fs::path from = staging / name;
        const bool isFolder = fs::is_directory(fs::symlink_status(from));
        std::string placed = name;
        int error = ZT_Platform::renameNoReplace(from.c_str(), (targetDir / placed).c_str());
        if (error == EEXIST) {
            const std::optional<std::string> other = freeName(targetDir, staging, name, [&](int n) {
                return isFolder ? directoryName(name, n) : fileName(name, n);
            });
            error = other ? ZT_Platform::renameNoReplace(from.c_str(), (targetDir / *other).c_str())
                          : EEXIST;
            if (other) placed = *other;
        }
        if (error != 0) {
            unzipLog(fmt::format("ERROR: could not move {} to {} - {}", from.string(),
                                 (targetDir / placed).string(), std::strerror(error)));
            continue;
        }
        out.push_back((targetDir / placed).string());
    }
}

}  // namespace

// Open, judge the package, select the presets, stage them, move them in.
void unzip(const std::string& archivePath, const std::string& targetDirText,
           std::vector<std::string>& out, const UnzipCheckInfo& check, const PackageLimits& limits,
           const FreeSpaceQuery& freeSpace) {
    const std::unique_ptr<Reader> reader = openUnzipReader(archivePath);
    if (!reader) return;
    const fs::path targetDir(targetDirText);

    // The package as a whole: where its entries lead, its size, the room.
    if (const std::string refusal = checkPackage(*reader, targetDir, limits, freeSpace);
        !refusal.empty()) {
        refuseUnpack(fmt::format("The ZIP archive '{}' can't be unpacked: {}",
                                 fs::path(archivePath).filename().string(), refusal));
        return;
    }
    const std::optional<UnzipSelection> selection = selectUnzipEntries(*reader, check);
    if (!selection) return;

    // Written into a hidden folder beside what the folder holds.
    const ZT_WorkFolder work(targetDir, "", "unpacking");
    if (work.path().empty()) {
        refuseUnpack(fmt::format("Could not write into '{}': {}", targetDir.string(),
                                 std::strerror(work.errorNumber())));
        return;
    }
    std::vector<std::string> topLevel;  // names in the staging folder, in order written
    const std::string failure =
        stageUnzipEntries(*reader, archivePath, *selection, targetDir, work.path(), topLevel);
    if (!failure.empty()) {
        unzipLog("ERROR: " + failure);
        showAlertOK("Import Error",
                    "The ZIP archive could not be unpacked; nothing was written (" + failure + ")");
        return;
    }
    moveUnzippedIn(work.path(), topLevel, targetDir, out);
}

}  // namespace PresetFileFolder_detail
