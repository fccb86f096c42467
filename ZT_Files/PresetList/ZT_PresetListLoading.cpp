// The road from a preset chosen in the editor to the running engine: the
// list records which preset is now current, opens an undo step, has the file
// decoded by list kind (and, for patch lists, by format:
// ZT_PresetDecoding.cpp), hands the state over through the view interface,
// warns when the preset comes from a newer software version, and tells the
// engine, the core parameters and the views.
//
// Loading never throws to its caller: format errors are logged with the
// path, a missing file raises the "Files/Folder Changed Error" notice and a
// refresh request.
#include <boost/filesystem/operations.hpp>
#include <cmath>
#include <cstring>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_TuningFile.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

void addPresetUndoStep(ZT_PresetHost* host) {
    if (host) host->addStateUndoStep("preset");
}

// The end of a load: the core parameters (main list), the views and the
// engine hear of the new preset.
void announceLoadedPreset(ModulePresetList& list) {
    // Only the list named "Presets" writes "PFile" and "PFold". The null arguments stand for the
    // current name and extension and for the selected folder.
    if (list.moduleName == "Presets") {
        list.sendPresetNameToAudioMan(nullptr, nullptr);
        list.sendPresetFolderToAudioMan(nullptr);
    }
    list.notifyPresetChanged(true);
    if (ZT_PresetHost* h = list.host())
        h->sendInterComMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
}

}  // namespace

// The current preset's members change before the file is decoded, the selection after it, and the
// announcement comes last because it sends those members on. A row without a record is ignored.
void ModulePresetList::loadPreset(const PresetListItem& row) {
    if (!row.record) return;
    // Comes first so that the undo step still holds the old sound state and the old current
    // preset.
    addPresetUndoStep(host());
    // Copies: the row belongs to displayedPresets, which a notification
    // during the load may fill anew.
    const ZT_Presets::PresetRecord record = *row.record;
    const std::string fullPath = row.getFullPath();

    currentPresetName = record.name;
    currentPresetExtension = record.extension;
    currentPresetFolder = record.databaseFolder;
    currentPresetID = record.presetID;
    // The selected folder stays put while the preset is among the displayed rows: with "Bass"
    // selected, loading a displayed preset from "Bass/Sub" leaves "Bass" selected. A preset that
    // is not displayed moves the selection to its own folder.
    if (selectedFolderPath != currentPresetFolder) {
        const bool displayed = std::any_of(
            displayedPresets.begin(), displayedPresets.end(), [&](const PresetListItem& r) {
                return r.record && r.record->presetID == record.presetID;
            });
        if (selectedFolderPath.empty() || !displayed) selectedFolderPath = currentPresetFolder;
    }
    ZT_ScopedIncrement own(ownChangeDepth);
    loadPresetFile(fullPath);
    selectedPaths.clear();
    selectedPaths.push_back(fullPath);
    broadcast(kMessageSelectionChanged, 0, this);
    announceLoadedPreset(*this);
}

// A displayed row with the same path hands the load over to loadPreset, whose record already
// carries the ID and the database folder. Otherwise the database is asked, and a file it does not
// know gets no ID and an empty folder.
void ModulePresetList::loadPresetByPath(const std::string& path) {
    addPresetUndoStep(host());
    if (database) {
        const fs::path wanted(path);
        for (const PresetListItem& row : displayedPresets) {
            if (fs::path(row.getFullPath()) == wanted) {
                loadPreset(row);
                return;
            }
        }
        try {
            currentPresetID = database->findPresetID(path);
            currentPresetFolder =
                currentPresetID ? ZT_Presets::toDatabasePath(database->roots(),
                                                             fs::path(path).parent_path().string())
                                : std::string();
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
            // Both are cleared together, since the failure may come after the ID was found but
            // before the folder was built.
            currentPresetID.reset();
            currentPresetFolder.clear();
        }
    }
    const fs::path p(path);
    currentPresetName = p.stem().string();
    currentPresetExtension = p.extension().string();
    // Without an ID the preset counts as not displayed, so the selected folder follows
    // currentPresetFolder.
    if (selectedFolderPath != currentPresetFolder) {
        const bool displayed =
            currentPresetID && std::any_of(displayedPresets.begin(), displayedPresets.end(),
                                           [&](const PresetListItem& r) {
                                               return r.record &&
                                                      r.record->presetID == *currentPresetID;
                                           });
        if (!displayed) selectedFolderPath = currentPresetFolder;
    }
    ZT_ScopedIncrement own(ownChangeDepth);
    loadPresetFile(path);
    selectedPaths.clear();
    broadcast(kMessageSelectionChanged, 0, this);
    announceLoadedPreset(*this);
}

// Holds listMutex for the whole load. A failed step returns early, so the version check at the end
// runs only after the decoding or the hand-over went through.
void ModulePresetList::loadPresetFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    ZT_PresetHost* h = host();
    if (!h) return;
    try {
        switch (listKind) {
            case kMainPatches:
            case kPatches:
                if (!decodePresetFile(path)) return;
                break;
            case kModulePresets: {
                if (!checkFileExists(path)) return;
                try {
                    std::string bytes;
                    if (!ZT_STD::readWholeFile(path, bytes))
                        throw std::runtime_error("the file cannot be read");
                    // The file's bytes go in unchanged, addressed by moduleName. The controls are
                    // re-read only afterwards, because before this call the module still has its
                    // old values.
                    h->setStateInfo(bytes.data(), int32_t(bytes.size()), moduleName.c_str(), 0);
                    if (ZT_parameterModuleInfo* module =
                            h->findModuleByLongName(moduleName.c_str()))
                        h->updateModuleControls(module->moduleIndex);
                } catch (const std::exception& e) {
                    ZT_STD::printv("Error while loading '%s': %s", path.c_str(), e.what());
                    return;
                }
                break;
            }
            case kTunings: {
                // The parameter index is optional and must be set before a tuning can load;
                // without it the file is not even looked up.
                if (!tuningParameterIndex) {
                    ZT_STD::printv("Error can't load tuning: Tune Parameter ID not set.");
                    return;
                }
                if (!checkFileExists(path)) return;
                try {
                    std::string text;
                    if (!ZT_STD::readWholeFile(path, text))
                        throw std::runtime_error("the file cannot be read");
                    // The table is local to this block, so the pointer handed to view_setParameter
                    // is valid only until the block ends.
                    std::array<float, 128> table = tuningTableFromText(text);
                    h->view_setParameter(*tuningParameterIndex, table.data());
                } catch (const std::exception& e) {
                    ZT_STD::printv("Error while loading '%s': %s", path.c_str(), e.what());
                    return;
                }
                break;
            }
            default:
                return;
        }
    } catch (const std::exception&) {
        ZT_STD::printv("Error: could not load path %s\n", path.c_str());
        return;
    }
    // A patch of a newer software version: the engine raised "outDtd".
    if (ZT_parameter* outdated = h->findParameter("PCore", "outDtd")) {
        // Read after the load, when the flag belongs to the new preset. Any value but 0 brings the
        // notice, NaN included.
        const float value = h->getParameterValue(outdated->ParamID, false);
        if (value != 0.0f || std::isnan(value)) {
            if (viewManager) {
                viewManager->showMessageBox("Plug-In too old for Preset!",
                                            "This preset was created with a much newer software "
                                            "version. It may not sound as intended.");
            }
        }
    }
}

// Each null argument falls back on the current preset's value separately, so a caller may replace
// just the name or just the extension.
void ModulePresetList::sendPresetNameToAudioMan(const char* name, const char* extension) {
    ZT_PresetHost* h = host();
    ZT_parameter* record = h ? h->findParameter("PCore", "PFile") : nullptr;
    if (!record) return;
    const std::string n = name ? name : currentPresetName;
    const std::string e = extension ? extension : currentPresetExtension;
    // Adds the dot only where the extension lacks it: "Bass" with "vpt" or ".vpt" gives
    // "Bass.vpt", and with an empty extension "Bass.".
    const std::string text = n + (e.empty() || e.front() != '.' ? "." : "") + e;
    ZT_ScopedIncrement own(ownChangeDepth);
    ZT_STD::printv("ZT_View_Interface::sendPresetNameToAudioMan() %s", text.c_str());
    h->setComplexParameterText(record, text.c_str());
}

// Null means the selected folder, looked up in the tree by its database path. Nothing is sent when
// there is no selection or tree, the path is not found, or a file folder's directory is gone. A
// folder passed in is sent without these tests.
void ModulePresetList::sendPresetFolderToAudioMan(PresetFolder* folder) {
    ZT_PresetHost* h = host();
    ZT_parameter* record = h ? h->findParameter("PCore", "PFold") : nullptr;
    if (!folder) {
        if (selectedFolderPath.empty() || !rootFolder) return;
        folder = rootFolder->findDBPathInPresets(selectedFolderPath, false);
        if (!folder) return;
        if (auto* file = dynamic_cast<PresetFileFolder*>(folder); file && !file->directoryExists())
            return;
    }
    if (record) h->setComplexParameterText(record, folder->getPath().c_str());
}

// True for whatever exists at the path, a directory included. A missing file also sets
// refreshRequested, and the refresh itself does not run here.
bool ModulePresetList::checkFileExists(const std::string& path) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() != fs::status_error && status.type() != fs::file_not_found) return true;
    // fs::status follows links, so a link whose target is gone reports not found although the link
    // itself exists. That case fails without a message or a refresh request.
    if (fs::is_symlink(fs::symlink_status(path, ec))) return false;
    if (viewManager) {
        viewManager->showMessageBox("Files/Folder Changed Error",
                                    "File at " + path + " could not be found. Will refresh now.");
    }
    refreshRequested = true;
    return false;
}
