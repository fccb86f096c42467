// The editor's preset lists are the preset layer's list models, made by the
// process's preset manager for this editor's view manager (its
// ZT_View_PresetEditor adapter) and kept by the door.
#include "ZT_View/Presets/ZT_View_PresetLists.h"

#include <exception>
#include <memory>

#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetManager.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_View/Presets/ZT_View_ListModel.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

namespace ZT_PresetLists {

ModulePresetList* create(ZT_ViewMan* viewMan, const char* name, const char* folder, int32_t kind,
                         uint32_t option) {
    if (viewMan == nullptr || name == nullptr) return nullptr;
    try {
        std::unique_ptr<ModulePresetList> list =
            ZT_PresetManager::getInstance().createModulePresetList(
                viewMan->getPresetEditor(), name, folder != nullptr ? folder : "", kind, option);
        return list.release();
    } catch (const std::exception& e) {
        ZT_STD::printv("ERROR: the preset list '%s' could not be made: %s", name, e.what());
        return nullptr;
    }
}

void release(ModulePresetList* list) {
    delete list;
}

std::string name(const ModulePresetList* list) {
    return list != nullptr ? list->moduleName : std::string();
}

int32_t kind(const ModulePresetList* list) {
    return list != nullptr ? list->listKind : 0;
}

std::string currentPresetName(const ModulePresetList* list) {
    return list != nullptr ? list->currentPresetName : std::string();
}

std::string currentPresetExtension(const ModulePresetList* list) {
    return list != nullptr ? list->currentPresetExtension : std::string();
}

std::string currentSuffix(const ModulePresetList* list) {
    return currentPresetExtension(list);
}

void selectPreset(ModulePresetList* list, const char* name, const char* extension, int64_t id,
                  bool useId) {
    if (list == nullptr) return;
    list->selectPreset(name != nullptr ? name : "", extension != nullptr ? extension : "", id,
                       useId);
}

void setPendingSelection(ModulePresetList* list, const char* name, const char* extension) {
    if (list != nullptr && name != nullptr) list->presentPresetChanged(name, extension);
}

void bindParameter(ModulePresetList* list, int32_t parameterId) {
    if (list != nullptr && parameterId >= 0) list->tuningParameterIndex = parameterId;
}

bool settled(const ModulePresetList* list) {
    if (list == nullptr || !list->database) return true;
    switch (list->database->state()) {
        case ZT_Presets::kScanning:
        case ZT_Presets::kReadingPresets:
        case ZT_Presets::kRebuilding:
            return false;  // this process's work, soon done
        case ZT_Presets::kReady: {
            // The scan's thread says ready before the next tick tells the
            // lists (which then select and refresh). Counts matter only
            // where a folder tree shows them.
            const auto shownStale = [](PresetFolder* f) { return f->shown && f->countStale; };
            return list->database->lastToldState() == ZT_Presets::kReady &&
                   !list->refreshRequested &&
                   (!list->rootFolder ||
                    PresetFolder::visit(list->rootFolder.get(), shownStale) == nullptr);
        }
        default:
            return true;  // not set up, or another process's scan: nothing to wait for
    }
}

std::shared_ptr<ZT_View_PresetListModel> model(ModulePresetList* list) {
    if (list == nullptr) return nullptr;
    return std::make_shared<ZT_View_ListModel>(*list);
}

PresetDBFolder* createDatabaseFolder(const char* displayName, const std::string& path) {
    return new PresetDBFolder(displayName != nullptr ? displayName : "", path);
}

void checkExternalChanges(ModulePresetList* list) {
    if (list != nullptr) list->checkExternalChanges();
}

bool savePreset(ModulePresetList* list, const char* name) {
    return list != nullptr && name != nullptr && list->savePreset(name, false, false, nullptr);
}

std::string newPresetNameProblem(const std::string& name) {
    return ModulePresetList::newPresetNameProblem(name);
}

void selectNeighbour(ModulePresetList* list, int32_t direction) {
    if (list == nullptr) return;
    if (direction >= 0)
        list->selectNextPreset();
    else
        list->selectPreviousPreset();
}

void toggleShowJunk(ModulePresetList* list) {
    if (list == nullptr || !list->preferences) return;
    PreferencesSyncedValue& showJunk = (*list->preferences)[PresetBrowserPreference::kShowJunk];
    showJunk.store(!showJunk.value());
}

void showEmptyFolders(ModulePresetList* list) {
    if (list != nullptr) list->setShowEmptyFolders();
}

void toggleTagInspector(ModulePresetList* list) {
    if (list != nullptr) list->toggleTagInspector();
}

}  // namespace ZT_PresetLists
