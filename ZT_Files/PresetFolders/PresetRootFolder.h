// The single root of one preset list model's folder tree: it ties the tree
// to its list and is named "/", so every path below it begins with "/" and
// the name of a top-level folder ("/User", "/Local").
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_Files/PresetFolders/PresetFolder.h"

class PresetRootFolder final : public PresetFolder {
public:
    // Installs itself as the list's root (destroying an earlier root and its
    // tree), expands itself and sets the list's selected-folder and
    // display-root paths to "/".
    explicit PresetRootFolder(ModulePresetList& list);

    bool isRoot() override { return true; }
    void updatePath() override {}
    ModulePresetList* getPresetList() override { return &presetList; }
    bool canBeDisplayRoot() override { return true; }

    ModulePresetList& presetList;
};
