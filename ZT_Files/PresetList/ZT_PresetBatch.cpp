// Batch conversion: presets chosen in the browser saved again, one after
// the other, in the format the editor has chosen (mostly NKS into the
// product's NKS folder). One question covers every target that exists
// already (Replace, Skip, Stop); the sound and the current preset of before
// the batch come back at its end.
#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fmt/format.h>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_NKSExport.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

namespace {

const std::string kReplace = "Replace", kSkip = "Skip", kStop = "Stop";

}  // namespace

bool ModulePresetList::convertPresetsToNKS(const std::vector<PresetListItem*>& rows) {
    ZT_PresetHost* h = host();
    if (rows.empty() || !h) return false;
    const int32_t format = h->getPresetFormat();
    ZT_ProcessDescription description{};
    h->getProcessDescription(description);
    std::string extension = ".vpt";
    if (format == 0) {
        extension = h->getPresetExtension();
        if (extension.empty() || extension.front() != '.') extension = "." + extension;
    } else if (format == 3) {
        extension = nksExtension(description);
    } else if (format == 45) {
        extension = ".repatch";
    }

    // The snapshot the batch ends with: the whole sound and the preset
    // that was current (and an undo step of it in the editor's history).
    h->addStateUndoStep("preset");
    const std::vector<uint8_t> startState = h->getStateInfo("Presets");
    const std::string startName = currentPresetName, startExtension = currentPresetExtension,
                      startFolder = currentPresetFolder;
    const std::optional<int64_t> startID = currentPresetID;

    std::vector<int64_t> ids;
    for (const PresetListItem* row : rows) {
        if (row && row->record) ids.push_back(row->record->presetID);
    }
    const std::string startFolderPath = selectedFolderPath;
    auto reselectStart = [&] {
        if (selectedFolderPath != startFolderPath && rootFolder)
            setSelectedFolder(rootFolder->findDBPathInPresets(startFolderPath, false), true);
    };
    // The displayed row of an id, and the file folder it lives in. A row
    // that left the display meanwhile is skipped.
    auto find = [&](int64_t id, PresetFileFolder*& folder) -> const PresetListItem* {
        for (const PresetListItem& row : displayedPresets) {
            if (row.record && row.record->presetID == id) {
                folder = rootFolder
                             ? dynamic_cast<PresetFileFolder*>(
                                   rootFolder->findFSPathInPresets(row.record->fileSystemFolder))
                             : nullptr;
                return &row;
            }
        }
        return nullptr;
    };

    std::vector<int64_t> existing;
    std::string lastExisting;
    for (const int64_t id : ids) {
        reselectStart();
        PresetFileFolder* folder = nullptr;
        const PresetListItem* row = find(id, folder);
        if (!row) continue;
        const SaveTarget target = getNKSTargetPath(row->record->name, folder, format);
        if (target.format == 3 && target.path.empty()) {
            std::string clicked;
            runAlert(clicked, "Error", "Can't access NKS directory", {"OK"}, ZT_Alert::kCritical);
            return false;
        }
        boost::system::error_code ec;
        if (!target.path.empty() && boost::filesystem::exists(target.path, ec)) {
            lastExisting = target.path;
            existing.push_back(id);
        }
    }
    if (!existing.empty()) {
        const boost::filesystem::path last(lastExisting);
        const std::string message =
            existing.size() == 1
                ? fmt::format("preset '{}' already exists at '{}'.", last.filename().string(),
                              last.parent_path().string())
                : fmt::format("{} of {} presets already exists.", existing.size(), ids.size());
        const bool all = existing.size() == ids.size();
        std::string clicked;
        runAlert(clicked, message, "What to do?",
                 all ? std::vector<std::string>{kReplace, kStop}
                     : std::vector<std::string>{kReplace, kSkip, kStop},
                 ZT_Alert::kInformational);
        // No answer (nobody to ask) is the careful one.
        if (clicked == kStop || clicked.empty()) return false;
        if (clicked == kSkip) {
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](int64_t id) {
                                         return std::find(existing.begin(), existing.end(), id) !=
                                                existing.end();
                                     }),
                      ids.end());
        }
    }

    int32_t processed = 0, saved = 0;
    for (const int64_t id : ids) {
        reselectStart();
        PresetFileFolder* folder = nullptr;
        const PresetListItem* row = find(id, folder);
        if (!row) continue;
        // Copies: the load and the save may fill the displayed rows anew.
        const std::string name = row->record->name;
        const std::string path = row->getFullPath();
        loadPresetFile(path);
        ++processed;
        if (savePreset(name, true, true, folder)) ++saved;
    }

    // The state carries the core texts of the preset of before ("PFile",
    // "PFold") as well.
    h->setStateInfo(reinterpret_cast<const char*>(startState.data()), int32_t(startState.size()),
                    "Presets", 0);
    currentPresetName = startName;
    currentPresetExtension = startExtension;
    currentPresetFolder = startFolder;
    currentPresetID = startID;
    reselectStart();

    broadcast(kMessagePresetsChanged, 0, moduleName.c_str());
    broadcast(kMessageListChanged, 0, moduleName.c_str());
    if (saved > 0 && format == 3 && viewManager) {
        const std::string sub(description.sub, strnlen(description.sub, sizeof description.sub));
        viewManager->showMessageBox(
            "Preset Conversion",
            fmt::format("{} presets saved as {}. Please go to preferences in your NKS host and "
                        "Rescan the {} preset directory.",
                        saved, extension, sub));
    }
    ZT_STD::printv("converted %d of %d presets", saved, processed);
    toAllListsUnlessNotifying([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
        d->handlePresetListChanged(db);
    });
    if (rootFolder) {
        if (PresetFolder* displayRoot = rootFolder->findDBPathInPresets(displayRootPath, false))
            setDisplayRootFolder(displayRoot, true);
    }
    return true;
}
