// Saving the whole patch of the main list in the format chosen in the
// editor: ".vpt" patch text, the host's native preset, a ".repatch"
// document, or an NKS file in the product's NKS folder. A library file is
// registered in the preset database afterwards and selected; an overwritten
// one keeps its row, id, favourite mark and tags. A write that fails leaves
// the old file and its row as they were.
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <cstring>
#include <fmt/format.h>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_NKSExport.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

constexpr int32_t kFormatNative = 0;
constexpr int32_t kFormatText = 1;
constexpr int32_t kFormatNKS = 3;
constexpr int32_t kFormatJukebox = 45;

// A "PCore" text parameter's current text, or none when the engine has no
// such parameter.
std::optional<std::string> findCoreText(ZT_PresetHost& host, const char* name) {
    ZT_parameter* p = host.findParameter("PCore", name);
    if (!p) return std::nullopt;
    const auto* text = static_cast<const char*>(host.getParameterValue(p->ParamID));
    return text ? std::string(text, strnlen(text, size_t(std::max(p->maxValue, 0.0f))))
                : std::string();
}

void setCoreText(ZT_PresetHost& host, const char* name, const std::string& text) {
    if (ZT_parameter* p = host.findParameter("PCore", name))
        host.setComplexParameterText(p, text.c_str());
}

// "0Instnc" is 1.0 while a save runs, 0.0 on every way out.
class SavingFlag {
public:
    explicit SavingFlag(ZT_PresetHost& host)
        : m_host(host), m_p(host.findParameter("PCore", "0Instnc")) {
        set(1.0f);
    }
    ~SavingFlag() { set(0.0f); }

private:
    void set(float value) {
        if (m_p) m_host.view_setParameter(m_p->ParamID, &value);
    }
    ZT_PresetHost& m_host;
    ZT_parameter* m_p;
};

bool savePathTaken(const std::string& path) {
    boost::system::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

ModulePresetList::SaveTarget ModulePresetList::getNKSTargetPath(const std::string& name,
                                                                PresetFileFolder* targetFolder,
                                                                int32_t format) {
    SaveTarget target;
    ZT_PresetHost* h = host();
    if (format == kFormatNKS) {
        ZT_ProcessDescription description{};
        if (h) h->getProcessDescription(description);
        target.format = kFormatNKS;
        target.extension = nksExtension(description);
        const ZT_OptionalPath folder =
            SFindDirectoryForProduct(ZT_FolderType::NKS, ZT_FolderDomain::Local, &description,
                                     ZT_FolderCreateMode::CreateIfMissing);
        if (!folder) {
            ZT_STD::printv("ZT_FileErr occurred while trying to get the NKS preset folder");
            return target;
        }
        boost::system::error_code ec;
        const unsigned bits = unsigned(fs::status(*folder, ec).permissions());
        const std::string names = permissionsToText(bits);
        ZT_STD::printv("%s", fmt::format("{} - {}", folder->string(), names).c_str());
        if ((bits & 0x1c0) == 0x1c0) {
            target.path = (*folder / (name + target.extension)).string();
        } else {
            ZT_STD::printv("%s",
                           fmt::format("No permission to save in nks preset directory: '{}' - {}",
                                       folder->string(), names)
                               .c_str());
        }
        return target;
    }
    if (format == kFormatNative) {
        target.format = kFormatNative;
        target.extension = h ? h->getPresetExtension() : std::string();
    } else if (format == kFormatJukebox) {
        target.format = kFormatJukebox;
        target.extension = ".repatch";
    } else {
        target.format = kFormatText;
        target.extension = ".vpt";
    }
    if (targetFolder)
        target.path = ZT_STD::makeFilePath(targetFolder->fsPath, name, target.extension).string();
    return target;
}

bool ModulePresetList::savePatch(const std::string& name, bool overwrite, bool keepSelection,
                                 PresetFileFolder* targetFolder) {
    ZT_PresetHost* h = host();
    if (!h) return false;
    PresetFileFolder* folder = targetFolder ? targetFolder : getSaveTargetFolder();
    if (!folder) return false;
    const SaveTarget target = getNKSTargetPath(name, folder, h->getPresetFormat());
    if (target.format == kFormatNKS && target.path.empty()) {
        std::string clicked;
        runAlert(clicked, "Error", "Can't access NKS directory", {"OK"}, ZT_Alert::kCritical);
        return false;
    }
    const std::string& path = target.path;
    const bool existed = savePathTaken(path);
    bool probe = true;
    std::optional<int64_t> existingID;
    if (existed) {
        if (!overwrite) {
            const int32_t answer = viewManager ? viewManager->askOverwritePreset(name) : 0;
            if (answer == 0) return false;
            if (answer == 1) {
                ZT_STD::printv("backing up Patch @ path '%s'", path.c_str());
                if (!backupPresetFile(path)) return false;
                probe = false;
            } else if (answer == 2) {
                ZT_STD::printv("overwriting Patch @ path '%s'", path.c_str());
                probe = false;
            }
        }
        if (database) {
            try {
                existingID =
                    database->findPresetIDByName(name, target.extension, folder->getPath());
            } catch (const std::exception& e) {
                ZT_STD::printv("sqlite error:%s\n", e.what());
            }
        }
    }
    if (probe && !testWriteFileOrTell(path)) return false;
    setCoreText(*h, "PFold", folder->getPath());
    if (target.format != kFormatJukebox) selectPreset(name, target.extension, 0, false);
    sendPresetNameToAudioMan(nullptr, nullptr);
    SavingFlag saving(*h);

    if (target.format == kFormatNKS) {
        const std::optional<std::string> savedFolder = findCoreText(*h, "PFold");
        const std::optional<std::string> savedDisplayFolder = findCoreText(*h, "DFold");
        if (savedFolder) setCoreText(*h, "PFold", "");
        if (savedDisplayFolder) setCoreText(*h, "DFold", "");
        const std::vector<uint8_t> state = h->getStateInfo(moduleName.c_str());
        ZT_ProcessDescription description{};
        h->getProcessDescription(description);
        ZT_NKSExport input;
        input.name = name;
        input.patchText.assign(state.begin(), state.end());
        input.description = &description;
        input.tags = database ? &database->tagDescription() : nullptr;
        h->getControllerLayout(input.layout);
        input.parameters = h;
        const bool written = writeNKSPreset(path, input, ZT_STD::NonRegularFile::Refuse);
        if (savedDisplayFolder) setCoreText(*h, "DFold", *savedDisplayFolder);
        if (savedFolder) setCoreText(*h, "PFold", *savedFolder);
        return written;
    }

    std::vector<uint8_t> bytes;
    if (target.format == kFormatText) {
        bytes = h->getStateInfo("Presets");
    } else if (target.format == kFormatNative) {
        // The native formats carry no meta block: the meta parameters are
        // emptied for the document and given back afterwards (they are the
        // current preset's tags and texts, which the editor still shows).
        static const char* const kMeta[] = {"MetaA",   "MetaD", "MetaH",  "MetaB",
                                            "MetaCat", "MetaF", "MetaCha"};
        std::vector<std::pair<const char*, std::string>> saved;
        for (const char* m : kMeta) {
            if (std::optional<std::string> text = findCoreText(*h, m)) saved.emplace_back(m, *text);
        }
        if (saved.size() == std::size(kMeta)) {
            for (const auto& [m, text] : saved) setCoreText(*h, m, "");
        }
        bytes = h->createNativePreset(path);
        if (saved.size() == std::size(kMeta)) {
            for (const auto& [m, text] : saved) setCoreText(*h, m, text);
        }
    } else {
        bytes = h->createJukeboxPatch();
    }
    const bool written = writeStateFile(path, bytes);
    if (!written) return false;  // the old file, its row and marks stay as they were
    // The saved file is the current preset (its name was made current
    // above): next and previous step on from its folder.
    if (target.format != kFormatJukebox) currentPresetFolder = folder->getPath();

    PresetFolder* displayRoot = nullptr;
    if (!displayRootPath.empty() && rootFolder) {
        displayRoot = displayRootPath == rootFolder->getPath()
                          ? rootFolder.get()
                          : rootFolder->findDBPathInPresets(displayRootPath, false);
    }
    bool inside = false;
    for (PresetFolder* f = folder; f && displayRoot; f = f->getParent()) inside |= f == displayRoot;
    std::optional<int64_t> savedID;
    if (database) {
        try {
            if (existed && existingID) {
                // Renewed under its old id: the favourite mark survives the
                // delete, and the tags the database holds (its master copy)
                // are given back where the new file's meta block lacks them.
                std::vector<int64_t> tags;
                if (std::unique_ptr<ZT_Presets::MetaData> meta = database->getMetaData(*existingID))
                    for (const auto& [group, ids] : meta->tagsByGroup)
                        tags.insert(tags.end(), ids.begin(), ids.end());
                database->deletePreset(*existingID, true);
                savedID = database->insertPresetFile(path, *existingID, true);
                for (const int64_t tag : tags) database->addTag(*existingID, tag);
            } else {
                savedID = database->insertPresetFile(path, 0, false);
                if (!keepSelection && savedID) selectPreset(name, target.extension, *savedID, true);
            }
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
    PresetFolder* selected = nullptr;
    if (!selectedFolderPath.empty() && rootFolder) {
        selected = rootFolder->findDBPathInPresets(selectedFolderPath, false);
        auto* file = dynamic_cast<PresetFileFolder*>(selected);
        if (file && !file->directoryExists()) selected = nullptr;
        if (selected) displayedPresets = selected->getPresets();
    }
    const bool shown = savedID && std::any_of(displayedPresets.begin(), displayedPresets.end(),
                                              [&](const PresetListItem& r) {
                                                  return r.record && r.record->presetID == *savedID;
                                              });
    if (inside && !shown && selected != folder && !keepSelection) {
        setSelectedFolder(folder, true);
        broadcast(kMessagePresetSaved, 0, this);
    }
    toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
        d->handlePresetFoldersChanged(db, true);
    });
    return written;
}
