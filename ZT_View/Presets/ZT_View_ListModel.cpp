// The list model adapter: every answer comes straight from the list and its
// tree; nothing is cached here, so a rescan between two calls is always
// seen.
#include "ZT_View/Presets/ZT_View_ListModel.h"

#include <boost/filesystem.hpp>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

std::string ZT_View_ListModel::getListId() {
    return m_list.folderModuleShortName;
}

bool ZT_View_ListModel::isDatabaseReady() {
    return !m_list.database || m_list.database->state() == ZT_Presets::kReady;
}

std::vector<ZT_View_PresetListModel::Entry> ZT_View_ListModel::getDisplayedPresets() {
    std::vector<Entry> entries;
    entries.reserve(m_list.displayedPresets.size());
    for (const PresetListItem& row : m_list.displayedPresets)
        if (row.record) entries.push_back({row.label(), row.getFullPath()});
    return entries;
}

int32_t ZT_View_ListModel::findSelectedPreset() {
    return m_list.findSelectedPreset().index;
}

bool ZT_View_ListModel::loadDisplayedPreset(const std::string& fullPath) {
    for (const PresetListItem& row : m_list.displayedPresets)
        if (row.record && row.getFullPath() == fullPath) {
            m_list.loadPreset(row);
            return true;
        }
    return false;
}

bool ZT_View_ListModel::loadPresetByPath(const std::string& path) {
    boost::system::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    m_list.loadPresetByPath(path);
    return true;
}

bool ZT_View_ListModel::validateDrop(const std::vector<std::string>& paths) {
    const ZT_Clipboard::Item item = ZT_Clipboard::Item::withPaths(
        ZT_Clipboard::presetKindFromModuleType(m_list.folderModuleShortName), paths);
    return m_list.validateDrop(item);
}

std::string ZT_View_ListModel::getSelectedFolderPath() {
    return m_list.selectedFolderPath;
}

std::string ZT_View_ListModel::getDisplayRootPath() {
    return m_list.displayRootPath;
}

PresetFolder* ZT_View_ListModel::getRootFolder() {
    return m_list.rootFolder.get();
}

PresetFolder* ZT_View_ListModel::findFolder(const std::string& path, bool fileFoldersOnly) {
    PresetFolder* root = getRootFolder();
    if (root == nullptr || path.empty()) return nullptr;
    return root->findDBPathInPresets(path, fileFoldersOnly);
}

std::string ZT_View_ListModel::getFolderPath(PresetFolder* folder) {
    return folder != nullptr ? folder->getPath() : std::string();
}

bool ZT_View_ListModel::isFileFolder(PresetFolder* folder) {
    return dynamic_cast<PresetFileFolder*>(folder) != nullptr;
}

bool ZT_View_ListModel::fileFolderExists(PresetFolder* folder) {
    auto* files = dynamic_cast<PresetFileFolder*>(folder);
    return files != nullptr && files->directoryExists();
}

bool ZT_View_ListModel::copyIntoFolder(PresetFolder* folder, const std::vector<std::string>& paths,
                                       std::vector<std::string>& created) {
    auto* files = dynamic_cast<PresetFileFolder*>(folder);
    if (files == nullptr || !files->directoryExists()) return false;
    for (const std::string& source : paths) {
        const fs::path from(source);
        const std::string stem = from.stem().string(), extension = from.extension().string();
        const std::optional<fs::path> to = ZT_STD::uniquePath(
            files->fsPath, from.filename().string(),
            [&](int n) { return stem + " " + std::to_string(n) + extension; }, 2);
        if (!to) continue;
        try {
            copyNewFile(from, *to);
            created.push_back(to->string());
        } catch (const fs::filesystem_error& e) {
            ZT_STD::printv("Could not copy %s to %s - %s.", source.c_str(), to->c_str(), e.what());
        }
    }
    return !created.empty();
}

void ZT_View_ListModel::setSelectedFolder(PresetFolder* folder) {
    m_list.setSelectedFolder(folder, true);
}

void ZT_View_ListModel::sendSelectedFolderToAudioMan() {
    m_list.sendPresetFolderToAudioMan(nullptr);
}

void ZT_View_ListModel::setDisplayRootFolder(PresetFolder* folder) {
    m_list.setDisplayRootFolder(folder, true);
}

void ZT_View_ListModel::clearSelectedPresetPaths() {
    m_list.selectedPaths.clear();
}
