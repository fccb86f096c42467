/*
 * Mirrors one directory on disk as a tree folder and picks the files to show by a predicate that
 * depends on the list's kind. fileFilter chooses the predicate and matches applies it, so the
 * count, the rows and the has-any test agree on what a preset is. rescanDirectory makes one level
 * of children; deeper levels come from updatePath, which scans again for the folder it runs on.
 */
#include "ZT_Files/PresetFolders/PresetFSFolder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace {

// Cuts at the last slash first, so a dot in a directory name is not taken for an extension:
// "/a.b/lead" gives an empty view, "/a/lead.x.vpt" gives ".vpt". The view points into the caller's
// path and must not outlive it.
std::string_view fsFolderExtensionOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

// The comparison is exact, so ".VPT" does not match ".vpt".
bool hasOneOf(std::string_view path, std::initializer_list<std::string_view> extensions) {
    const std::string_view e = fsFolderExtensionOf(path);
    return std::find(extensions.begin(), extensions.end(), e) != extensions.end();
}

std::string canonicalDirectory(const std::string& path) {
    boost::system::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    return ec ? std::string() : canonical.string();
}

// A regular file (links followed) that the filter takes.
bool matches(const fs::directory_entry& entry, bool (*filter)(std::string_view)) {
    boost::system::error_code ec;
    return filter && fs::is_regular_file(entry.path(), ec) && filter(entry.path().string());
}

}  // namespace

bool hasTextPresetExtension(std::string_view path) {
    return hasOneOf(path, {".vpt"});
}

bool hasTuningExtension(std::string_view path) {
    return hasOneOf(path, {".tun"});
}

PresetFSFolder::PresetFSFolder(std::string name, std::string fsPath)
    : PresetFileFolder(std::move(name), std::move(fsPath)) {}

// A null answer is no error: matches then takes no file at all, and the folder simply shows no
// presets.
PresetFSFolder::FileFilter PresetFSFolder::fileFilter() {
    ModulePresetList* list = getPresetList();
    if (!list) return nullptr;
    switch (list->listKind) {
        case ModulePresetList::kMainPatches:
        case ModulePresetList::kPatches:
            return isPresetFile;
        case ModulePresetList::kModulePresets:
            return hasTextPresetExtension;
        case ModulePresetList::kTunings:
            return hasTuningExtension;
        default:
            return nullptr;
    }
}

int32_t PresetFSFolder::getPresetCount() {
    const FileFilter filter = fileFilter();
    int32_t count = 0;
    try {
        // Each match adds 1 as a bool. A listing that breaks off midway gives 0, not the partial
        // count.
        for (fs::directory_iterator it(fsPath), end; it != end; ++it) count += matches(*it, filter);
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("Warning: Can't access directory: {} error: {}", fsPath, e.what()).c_str());
        return 0;
    }
    return count;
}

std::vector<PresetListItem> PresetFSFolder::getPresets() {
    ModulePresetList* list = getPresetList();
    if (!list || !list->checkFileExists(fsPath)) return {};
    const FileFilter filter = fileFilter();
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> records;
    try {
        for (fs::directory_iterator it(fsPath), end; it != end; ++it) {
            if (!matches(*it, filter)) continue;
            auto record = std::make_unique<ZT_Presets::PresetRecord>();
            // The size before the push gives 0, 1, 2 and so on. The ids hold for this one listing
            // only, since the next may meet the files in another order.
            record->presetID = int64_t(records.size());
            record->name = it->path().stem().string();
            record->extension = it->path().extension().string();
            record->fileSystemFolder = it->path().parent_path().string();
            record->databaseFolder = path;
            record->mark = -1;
            records.push_back(std::move(record));
        }
    } catch (const std::exception& e) {
        // Unlike in the count, what was gathered before the failure is kept and returned.
        ZT_STD::printv(
            "%s",
            fmt::format("Warning: Can't access directory: {} error: {}", fsPath, e.what()).c_str());
    }
    return makePresetListItemsInNameOrder(records, this);
}

bool PresetFSFolder::hasPresets() {
    ModulePresetList* list = getPresetList();
    if (!list || !list->checkFileExists(fsPath)) return false;
    const FileFilter filter = fileFilter();
    boost::system::error_code ec;
    // Errors go into ec instead of being thrown: if opening or stepping fails, the loop ends with
    // false and nothing is logged. The first match ends the walk, so a large directory need not be
    // read to its end.
    for (fs::directory_iterator it(fsPath, ec), end; !ec && it != end; it.increment(ec)) {
        if (matches(*it, filter)) return true;
    }
    return false;
}

// Every path update discards the children and builds them anew, so pointers to child folders do
// not survive it.
void PresetFSFolder::updatePath() {
    PresetFileFolder::updatePath();
    rescanDirectory();
}

void PresetFSFolder::rescanDirectory() {
    clearChildren();
    // The canonical directories of this folder and the file folders above
    // it: a link back to one of them is not followed again.
    std::vector<std::string> above;
    // Parents that are not file folders add nothing, but the walk goes on through them. A child
    // has to know its parent before it is scanned, or links to higher folders would not be
    // recognised.
    for (PresetFolder* f = this; f; f = f->getParent()) {
        if (auto* file = dynamic_cast<PresetFileFolder*>(f)) {
            if (std::string c = canonicalDirectory(file->fsPath); !c.empty())
                above.push_back(std::move(c));
        }
    }
    // Gathered first, so the directory is no longer being read while children are made, and a
    // failure in making one is not logged as an unreadable directory.
    std::vector<fs::path> directories;
    try {
        for (fs::directory_iterator it(fsPath), end; it != end; ++it) {
            boost::system::error_code ec;
            if (!fs::is_directory(it->path(), ec)) continue;
            const std::string c = canonicalDirectory(it->path().string());
            if (!c.empty() && std::find(above.begin(), above.end(), c) != above.end()) {
                ZT_STD::printv("%s", fmt::format("NOTE: '{}' leads back to a folder above it; "
                                                 "not listed again.",
                                                 it->path().string())
                                         .c_str());
                continue;
            }
            directories.push_back(it->path());
        }
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("Warning: Can't access directory: {} error: {}", fsPath, e.what()).c_str());
    }
    for (const fs::path& d : directories) {
        auto child = std::make_unique<PresetFSFolder>(d.filename().string(), d.string());
        child->setParent(this, true);
        appendChild(std::move(child));
    }
    sortChildren();
}

std::unique_ptr<PresetFileFolder> PresetFSFolder::makeChildFolder(PresetFolder*,
                                                                  const std::string& name,
                                                                  const std::string& fsPath) {
    return std::make_unique<PresetFSFolder>(name, fsPath);
}
