// The list model's construction and destruction, its preference block and
// the helpers its operations share (messages, the database gate, the
// fan-out to the other lists of the database, folder look-ups).
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"

#include <boost/filesystem/path.hpp>
#include <cstring>

#include "ZT_Files/Presets/ZT_ModuleNames.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace {

std::string subProductOf(ZT_PresetEditor* viewManager) {
    ZT_PresetHost* host = viewManager ? viewManager->presetHost() : nullptr;
    if (!host) return {};
    ZT_ProcessDescription description{};
    host->getProcessDescription(description);
    return std::string(description.sub, strnlen(description.sub, sizeof description.sub));
}

}  // namespace

ModulePresetList::Preferences::Preferences(ZT_PresetEditor* viewManager,
                                           PreferencesSyncedValue::ChangeCallback onShowJunk) {
    for (int i = 0; i < PresetBrowserPreference::kCount; ++i) {
        m_mirrors.push_back(std::make_unique<PreferencesSyncedValue>(
            viewManager, PresetBrowserPreference::key(i),
            i == PresetBrowserPreference::kShowJunk ? std::move(onShowJunk)
                                                    : PreferencesSyncedValue::ChangeCallback{}));
    }
}

ModulePresetList::Preferences::~Preferences() {
    while (!m_mirrors.empty()) m_mirrors.pop_back();
}

ZT_Clipboard::Type ModulePresetList::presetTypeOfKind(int32_t listKind) {
    switch (listKind) {
        case kMainPatches:
            return ZT_Clipboard::kPatch;
        case kModulePresets:
            return ZT_Clipboard::kModulePreset;
        case kTunings:
            return ZT_Clipboard::kTuning;
        default:
            return ZT_Clipboard::kUnknown;
    }
}

ModulePresetList::ModulePresetList(ZT_PresetEditor* viewManager, const std::string& moduleName,
                                   const std::string& moduleShortName, int32_t listKind,
                                   uint64_t maxNameLength)
    : moduleName(moduleName),
      moduleShortName(moduleShortName),
      folderModuleName(normaliseModuleName(moduleName)),
      folderModuleShortName(normaliseModuleShortName(moduleShortName)),
      subProductName(subProductOf(viewManager)),
      listKind(listKind),
      maxNameLength(maxNameLength),
      viewManager(viewManager) {
    ZT_AssertNotInRender();
    if (viewManager) viewManager->addTimerClient(this);
    preferences = std::make_unique<Preferences>(
        viewManager, [this](bool showJunk) { handleShowJunkChanged(showJunk); });
}

ModulePresetList::~ModulePresetList() {
    ZT_AssertNotInRender();
    m_searchWorker.reset();  // its thread stops; nothing more is delivered
    if (viewManager) viewManager->removeTimerClient(this);
    if (database) detachFromDatabase(database.get());
    if (filesystemObserver) filesystemObserver->removeListener(this);
    // Members go in reverse order: the preference block (unregistering its
    // mirrors) first, the tree last.
}

// ---------------------------------------------------------------- helpers

ZT_PresetHost* ModulePresetList::host() const {
    return viewManager ? viewManager->presetHost() : nullptr;
}

void ModulePresetList::broadcast(int32_t id, int32_t argument, const void* data) const {
    if (viewManager) viewManager->broadcastListMessage(id, argument, data);
}

bool ModulePresetList::databaseQueryable() const {
    if (!database) return false;
    const int32_t state = database->state();
    return state == ZT_Presets::kScanning || state == ZT_Presets::kReadingPresets ||
           state == ZT_Presets::kReady;
}

void ModulePresetList::toAllLists(const DelegateCall& call) {
    if (!database) {
        call(this, nullptr);
        return;
    }
    // Holds the database: a list may let go of it from inside a call.
    const std::shared_ptr<ZT_Presets::Database> keep = database;
    for (ZT_Presets::DatabaseUpdatesDelegate* d : keep->delegates()) call(d, keep.get());
}

void ModulePresetList::toAllListsUnlessNotifying(const DelegateCall& call) {
    if (database && database->isNotifying()) {
        call(this, database.get());
        return;
    }
    toAllLists(call);
}

PresetFolder* ModulePresetList::folderAtPath(const std::string& path, bool existingOnly) const {
    if (!rootFolder || path.empty()) return nullptr;
    PresetFolder* root = rootFolder.get();
    PresetFolder* found =
        fs::path(path) == fs::path(root->getPath()) ? root : root->findDBPathInPresets(path, false);
    if (found && existingOnly) {
        if (auto* file = dynamic_cast<PresetFileFolder*>(found); file && !file->directoryExists())
            return nullptr;
    }
    return found;
}

bool ModulePresetList::showJunk() const {
    return preferences && (*preferences)[PresetBrowserPreference::kShowJunk].value();
}

int32_t ModulePresetList::folderExpansionLevel() const {
    static const char* const kOptions[] = {"none",     "top level only", "one down",
                                           "two down", "three down",     "all levels"};
    const char* text =
        viewManager ? viewManager->getPreference("PresetManager", "Folder Expansion Level", 1)
                    : nullptr;
    if (!text) return 1;
    int32_t level = -1;
    for (int32_t i = 0; i < 6; ++i) {
        if (std::strcmp(text, kOptions[i]) == 0) level = i;
    }
    if (level < 0 && *text) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end && *end == 0) level = value > 999 ? 999 : value < -1 ? -1 : int32_t(value);
    }
    return level > 4 ? 999 : level;
}
