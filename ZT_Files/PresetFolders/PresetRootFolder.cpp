/*
 * Hands the new root to its list's owning rootFolder pointer, so a root must be created with new.
 */
#include "ZT_Files/PresetFolders/PresetRootFolder.h"

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"

PresetRootFolder::PresetRootFolder(ModulePresetList& list) : PresetFolder("/"), presetList(list) {
    setPath(name);
    expanded = true;
    list.rootFolder.reset(this);
    setParent(nullptr, true);
    list.selectedFolderPath = path;
    list.displayRootPath = path;
}
