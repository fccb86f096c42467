// PresetFSFolder: the folder of a preset list that works without the preset
// database (module presets, tunings): its children, its count and its
// presets all come from listing one directory on disk, every time they are
// asked for; nothing is cached. Which files count depends on the list's
// kind: every preset format (0, 1), text presets (2) or tuning files (4).
//
// Everything else (rename, trash, sub-folders, drag and drop, the icon) is
// PresetFileFolder's.
//
// A link to a directory is followed, but one that leads back to the folder
// itself or to a folder above it is not listed again, so a link cycle never
// makes the mirror endless.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <string_view>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"

class PresetFSFolder final : public PresetFileFolder {
public:
    PresetFSFolder(std::string name, std::string fsPath);

    // The matching files directly in the directory. A directory that cannot
    // be listed counts 0 (logged).
    int32_t getPresetCount() override;
    // One row per matching file (ids 0, 1, ... in listing order, mark -1),
    // in the tree's name order; empty when the directory is gone.
    std::vector<PresetListItem> getPresets() override;
    bool hasPresets() override;
    // The base, then the children from the disk.
    void updatePath() override;
    // Replaces the children by the sub-directories, recursively.
    void rescanDirectory() override;
    std::unique_ptr<PresetFileFolder> makeChildFolder(PresetFolder* parent, const std::string& name,
                                                      const std::string& fsPath) override;

private:
    // The file predicate of the list's kind, or null (kind 3, none, unknown).
    using FileFilter = bool (*)(std::string_view);
    FileFilter fileFilter();
};

// The file predicates by list kind; every preset format is isPresetFile
// (ZT_PresetFileNames.h). The extension is ".vpt".
bool hasTextPresetExtension(std::string_view path);
// The extension is ".tun".
bool hasTuningExtension(std::string_view path);
