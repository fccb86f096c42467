// Dragging a folder out of the folder tree: the drag carries a promise, and
// only when the drop target asks for it does the folder write its presets at
// the destination, as a directory (with its sub-folders' presets) or as one
// ZIP archive.
//
// Names of files and folders written here come from folder names, which come
// from tags, authors, banks and search names, that is from preset files and
// users: each is cleaned to one safe file-name element (no "/", no leading
// ".", no NUL) before it is joined to a destination, so a promise never
// writes outside the folder the drop target chose. Replacing an existing
// folder keeps it aside until the new content is written, and gives up
// without writing when it cannot be moved aside.
#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>
#include <set>

#include "ZT_Files/Archive/ZT_ArchiveWriter.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace {

void logDrag(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

// One file-name element from a folder's action name: the characters a file
// name may not hold (and NUL) become blanks, a leading "." becomes "_",
// white space goes at both ends, and nothing left becomes "folder".
std::string cleanedName(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '\0' || !ZT_STD::isValidFileName(std::string_view(&c, 1))) c = ' ';
    }
    if (!out.empty() && out[0] == '.') out[0] = '_';
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!out.empty() && space(out.back())) out.pop_back();
    size_t start = 0;
    while (start < out.size() && space(out[start])) ++start;
    out.erase(0, start);
    // A leading "." may have come to the front by the trimming.
    if (!out.empty() && out[0] == '.') out[0] = '_';
    return out.empty() ? "folder" : out;
}

size_t maxNameLengthOf(PresetFolder& folder) {
    const ModulePresetList* list = folder.getPresetList();
    return list && list->maxNameLength ? size_t(list->maxNameLength) : size_t(-1);
}

fs::path numbered(const fs::path& folder, const std::string& name, size_t limit,
                  const std::string& extension) {
    fs::path out;
    ZT_STD::nextNumberedName(out, folder, name, limit, extension);
    return out;
}

// With the project's own copy: across file systems too, and never leaving
// a cut file behind when the copy fails.
void copyOne(ZT_Clipboard::Item& item, const fs::path& source, const fs::path& destination) {
    copyNewFile(source, destination);
    item.setUserData(destination.string(), source.string());
}

// Writes the folder's presets and its sub-folders below `target`.
void copyFolderPresets(ZT_Clipboard::Item& item, const fs::path& target, PresetFolder& folder,
                       size_t maxNameLength) {
    fs::create_directories(target);
    std::vector<fs::path> collided;
    for (const PresetListItem& row : folder.getPresets()) {
        const fs::path source(row.getFullPath());
        const fs::path destination = target / source.filename();
        if (destination == source) continue;
        boost::system::error_code ec;
        if (!fs::exists(fs::symlink_status(destination, ec))) {
            copyOne(item, source, destination);
        } else {
            collided.push_back(source);
        }
    }
    for (PresetFolder* child : folder.getChildren()) {
        copyFolderPresets(item, target / cleanedName(child->getActionName()), *child,
                          maxNameLength);
    }
    for (const fs::path& source : collided) {
        copyOne(
            item, source,
            numbered(target, source.stem().string(), maxNameLength, source.extension().string()));
    }
}

// Adds one preset file to an open archive and commits it at once. The file
// is read into memory, not mapped: a file another program cuts meanwhile
// then reads short instead of faulting.
void addPresetFileToArchive(ZT_FileArchive::Writer& writer, const std::string& directory,
                            const std::string& entryName, const fs::path& source,
                            std::set<std::string>& usedNames) {
    std::string bytes;
    const bool read = ZT_STD::readWholeFile(source, bytes);
    const bool added =
        read && writer.addFile(directory + "/" + entryName,
                               reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
    if (added) {
        usedNames.insert(entryName);
    } else {
        logDrag(fmt::format("ERROR: Could not add file '{}' to archive '{}'", source.string(),
                            writer.path().string()));
    }
    writer.flush();
}

// The ZIP branch of a promise: the folders breadth first from `top`, each
// as a directory entry of the cleaned names from `top` down to it.
void writeArchive(PresetFolder& top, const fs::path& target) {
    ZT_FileArchive::ZIP::Writer writer(".zip");
    if (!writer.create(target)) {
        logDrag(fmt::format("ERROR: could not create zip archive at '{}'.", target.string()));
        return;
    }
    struct Pending {
        PresetFolder* folder;
        std::string directory;
    };
    std::vector<Pending> queue{{&top, cleanedName(top.getName())}};
    for (size_t next = 0; next < queue.size(); ++next) {
        const Pending current = queue[next];
        if (!writer.addDirectory(current.directory)) {
            logDrag(fmt::format("ERROR: Could not add dir '{}' to archive '{}'.", current.directory,
                                target.string()));
            break;
        }
        std::set<std::string> used;
        std::vector<fs::path> kept;
        for (const PresetListItem& row : current.folder->getPresets()) {
            const fs::path source(row.getFullPath());
            const std::string fileName = source.filename().string();
            if (used.count(fileName)) {
                kept.push_back(source);
            } else {
                addPresetFileToArchive(writer, current.directory, fileName, source, used);
            }
        }
        for (const fs::path& source : kept) {
            std::string entryName;
            for (int n = 2;; ++n) {
                entryName =
                    fmt::format("{} {}{}", source.stem().string(), n, source.extension().string());
                if (!used.count(entryName)) break;
            }
            addPresetFileToArchive(writer, current.directory, entryName, source, used);
        }
        for (PresetFolder* child : current.folder->getChildren()) {
            queue.push_back({child, current.directory + "/" + cleanedName(child->getName())});
        }
    }
}

const char* kindName(int32_t contentType) {
    switch (contentType) {
        case ZT_Clipboard::kDirectory:
            return "Folder";
        case ZT_Clipboard::kZipArchive:
            return "ZipArchive";
        default:
            return "File";
    }
}

}  // namespace

ZT_DragDrop::Info PresetFolder::getDropActions(ZT_DragDrop::SessionCore&) {
    return {};
}

bool PresetFolder::performDrop(ZT_DragDrop::SessionCore&) {
    return false;
}

void PresetFolder::createDragItem(ZT_Clipboard::Clipboard& clipboard,
                                  ZT_Clipboard::Promiser* promiser, int32_t dragType) {
    const bool zip = dragType == 2;
    ZT_Clipboard::Item item = ZT_Clipboard::Item::withPromiser(
        zip ? ZT_Clipboard::kZipArchive : ZT_Clipboard::kDirectory, promiser);
    item.setUserData("DropName", cleanedName(getActionName()) + (zip ? ".zip" : ""));
    clipboard.addItem(item);
}

int32_t PresetFolder::getDragOperations(int32_t) {
    return 52;
}

std::string PresetFolder::getRemoveFromPresetsText(const std::vector<PresetListItem*>&) {
    return {};
}

void PresetFolder::removeFromPresets(const std::vector<PresetListItem*>&) {}

void PresetFolder::addToDragItem(ZT_Clipboard::Item& item, const std::string& target) {
    copyFolderPresets(item, target, *this, maxNameLengthOf(*this));
}

std::vector<std::string> PresetFolder::writePromisedFiles(ZT_Clipboard::Item& item,
                                                          const std::string& destination) {
    const std::string kind = kindName(item.contentType);
    std::vector<std::string> written;
    try {
        const bool zip = item.contentType == ZT_Clipboard::kZipArchive;
        std::string fileName = cleanedName(item.getString("DropName").value_or(getActionName()));
        if (zip && fs::path(fileName).extension() != ".zip") fileName += ".zip";
        fs::path target = fs::path(destination) / fileName;
        fs::path aside;  // the replaced folder or file, kept until the new one is written
        boost::system::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) {
            const fs::path name(fileName);
            if (zip) {
                target = numbered(destination, name.stem().string(), size_t(-1),
                                  name.extension().string());
            } else {
                bool offerReplace = true;
                if (item.contentType == ZT_Clipboard::kDirectory) {
                    const std::string prefix = target.string();
                    for (const PresetListItem& row : getPresets()) {
                        if (row.record &&
                            row.record->fileSystemFolder.compare(0, prefix.size(), prefix) == 0) {
                            offerReplace = false;
                            break;
                        }
                    }
                }
                std::vector<std::string> buttons{"Keep Both", "Stop"};
                if (offerReplace) buttons.insert(buttons.begin(), "Replace");
                std::string answer;
                runAlert(
                    answer,
                    fmt::format("At '{}' {} '{}' already exists.", destination, kind, fileName),
                    "What to do?", buttons, ZT_Alert::kInformational);
                if (answer == "Replace" && offerReplace) {
                    aside = numbered(destination, ".delete." + fileName, size_t(-1), "");
                    fs::rename(target, aside, ec);
                    if (ec) {
                        logDrag(fmt::format("ERROR: Could not delete {} '{}' - {}", kind,
                                            target.string(), ec.message()));
                        showAlertOK(fmt::format("Error replacing {} {}", kind, fileName),
                                    "Make sure target folder can be accessed.");
                        return {};
                    }
                } else if (answer == "Keep Both") {
                    target = item.contentType == ZT_Clipboard::kDirectory
                                 ? numbered(destination, fileName, size_t(-1), "")
                                 : numbered(destination, name.stem().string(), size_t(-1),
                                            name.extension().string());
                } else {
                    return {};
                }
            }
        }
        try {
            if (zip) {
                writeArchive(*this, target);
            } else {
                addToDragItem(item, target.string());
            }
        } catch (...) {
            // The old content goes back in place of what was half written.
            if (!aside.empty()) {
                fs::remove_all(target, ec);
                fs::rename(aside, target, ec);
            }
            throw;
        }
        if (!aside.empty()) {
            fs::remove_all(aside, ec);
            if (ec) {
                logDrag(fmt::format("ERROR: Could not delete {} '{}' - {}", kind, aside.string(),
                                    ec.message()));
            }
        }
        written.push_back(target.string());
    } catch (const std::exception& e) {
        logDrag(fmt::format("Error: getPromisedPaths at '{}' for {} {} failed - {}.", destination,
                            kind, name, e.what()));
    }
    return written;
}
