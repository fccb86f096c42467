// ZT_View_ListModel: one preset list model (ModulePresetList) and its folder
// tree as the info display and the init routine ask for them
// (ZT_View_PresetListModel). The view interface makes one per list on
// first use and keeps it as long as the list.
//
// Folder handles are the tree's own PresetFolder pointers: callers use them
// at once and never keep them across a rebuild of the tree.
//
// Thread contract: main (GUI) thread, as the list.
#pragma once

#include "ZT_View/Presets/ZT_View_PresetListModel.h"

class ZT_View_ListModel final : public ZT_View_PresetListModel {
public:
    explicit ZT_View_ListModel(ModulePresetList& list) : m_list(list) {}
    ~ZT_View_ListModel() = default;

    ModulePresetList* getList() override { return &m_list; }
    // The list's normalised module short name, as its preset views name it.
    std::string getListId() override;
    // A list without a database works from the disk alone: always ready.
    bool isDatabaseReady() override;
    std::vector<Entry> getDisplayedPresets() override;
    int32_t findSelectedPreset() override;
    bool loadDisplayedPreset(const std::string& fullPath) override;
    // False for a path where no regular file is.
    bool loadPresetByPath(const std::string& path) override;
    bool validateDrop(const std::vector<std::string>& paths) override;

    std::string getSelectedFolderPath() override;
    std::string getDisplayRootPath() override;
    PresetFolder* getRootFolder() override;
    PresetFolder* findFolder(const std::string& path, bool fileFoldersOnly) override;
    std::string getFolderPath(PresetFolder* folder) override;
    bool isFileFolder(PresetFolder* folder) override;
    bool fileFolderExists(PresetFolder* folder) override;
    // Each file under its own name, or the first free numbered one ("Bass
    // 2.vpt"); a file that cannot be copied is logged and left out.
    bool copyIntoFolder(PresetFolder* folder, const std::vector<std::string>& paths,
                        std::vector<std::string>& created) override;
    void setSelectedFolder(PresetFolder* folder) override;
    void sendSelectedFolderToAudioMan() override;
    void setDisplayRootFolder(PresetFolder* folder) override;
    void clearSelectedPresetPaths() override;

private:
    ModulePresetList& m_list;
};
