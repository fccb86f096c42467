// The editor core without the preset layer: no preset manager, so no list
// and no folder is ever made (ZT_View_PresetLists.h).
#include "ZT_View/ZT_View_PresetLists.h"

namespace ZT_PresetLists {

// Returns null whatever the arguments, so a caller has to test the result before using it as a
// list.
ModulePresetList* create(ZT_ViewMan*, const char*, const char*, int32_t, uint32_t) {
    return nullptr;
}

// Has nothing to free, since create never hands out a list.
void release(ModulePresetList*) {}

// The pointer is never read, so the null that create returns is accepted here, as in the functions
// below.
std::string name(const ModulePresetList*) {
    return {};
}

int32_t kind(const ModulePresetList*) {
    return 0;
}

std::string currentPresetName(const ModulePresetList*) {
    return {};
}

std::string currentPresetExtension(const ModulePresetList*) {
    return {};
}

std::string currentSuffix(const ModulePresetList*) {
    return {};
}

// The selection is dropped: currentPresetName stays empty after this call.
void selectPreset(ModulePresetList*, const char*, const char*, int64_t, bool) {}

void setPendingSelection(ModulePresetList*, const char*, const char*) {}

void bindParameter(ModulePresetList*, int32_t) {}

ZT_View_PresetListModel* model(ModulePresetList*) {
    return nullptr;
}

PresetDBFolder* createDatabaseFolder(const char*, const std::string&) {
    return nullptr;
}

void checkExternalChanges(ModulePresetList*) {}

// Writes nothing and returns false, so a caller can tell that no preset was stored.
bool savePreset(ModulePresetList*, const char*) {
    return false;
}

void selectNeighbour(ModulePresetList*, int32_t) {}

void toggleShowJunk(ModulePresetList*) {}

void showEmptyFolders(ModulePresetList*) {}

void toggleTagInspector(ModulePresetList*) {}

}  // namespace ZT_PresetLists
