// What the info display and the init routine ask of a preset list model
// (ModulePresetList) and its folder tree (PresetFolder): the displayed
// presets and the selected one, loading by path, the selected folder and
// the display root, the folder selection put back in order, dropped preset
// files checked and copied into the selected folder.
//
// The view interface answers a list's model (findPresetListModel, through
// ZT_PresetLists::model); the preset layer supplies the object that adapts
// its list and folders to this interface. Until that layer is linked into
// the editor there is none, and the controls leave out what needs one.
// Folders are opaque handles owned by the model's folder tree.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ModulePresetList;
class PresetFolder;

class ZT_View_PresetListModel {
public:
    struct Entry {
        std::string name;
        std::string fullPath;
    };

    // The list itself (the data of message 126).
    virtual ModulePresetList* getList() = 0;
    // The identifier a preset view's drag names as its source list.
    virtual std::string getListId() = 0;
    // The preset database's state is "ready" (6).
    virtual bool isDatabaseReady() = 0;
    virtual std::vector<Entry> getDisplayedPresets() = 0;
    // The current preset's index in the displayed presets, or -1.
    virtual int32_t findSelectedPreset() = 0;
    // The displayed preset of that full path is loaded (an undo step
    // "preset", the views told); false when none has that path.
    virtual bool loadDisplayedPreset(const std::string& fullPath) = 0;
    // Loads the preset file at `path`, displayed or not.
    virtual bool loadPresetByPath(const std::string& path) = 0;
    // Checks dropped preset files; a refusal is explained to the user.
    virtual bool validateDrop(const std::vector<std::string>& paths) = 0;

    virtual std::string getSelectedFolderPath() = 0;
    virtual std::string getDisplayRootPath() = 0;
    virtual PresetFolder* getRootFolder() = 0;
    // The first folder below the root, depth first, whose path equals
    // `path` (file folders only with the flag), or null.
    virtual PresetFolder* findFolder(const std::string& path, bool fileFoldersOnly) = 0;
    virtual std::string getFolderPath(PresetFolder* folder) = 0;
    // A folder backed by a directory (a PresetFileFolder); whether that
    // directory exists.
    virtual bool isFileFolder(PresetFolder* folder) = 0;
    virtual bool fileFolderExists(PresetFolder* folder) = 0;
    // Copies the files into the file folder's directory; the created paths.
    virtual bool copyIntoFolder(PresetFolder* folder, const std::vector<std::string>& paths,
                                std::vector<std::string>& created) = 0;
    // The folder (or none) selected and its presets displayed.
    virtual void setSelectedFolder(PresetFolder* folder) = 0;
    // "PCore" "PFold" set to the selected folder's path.
    virtual void sendSelectedFolderToAudioMan() = 0;
    virtual void setDisplayRootFolder(PresetFolder* folder) = 0;
    virtual void clearSelectedPresetPaths() = 0;

protected:
    ~ZT_View_PresetListModel() = default;
};
