// Saving the current sound as a preset file: the name check, module
// presets (one module's state as ".vpt" in the selected folder), the
// default target folder, the writability probe, backups and the writing of
// a state file. Patch lists save through savePatch (ZT_PresetSavePatch.cpp).
//
// No preset file is ever left cut or lost: a file is written under a
// temporary name beside it, flushed and renamed over the old one (keeping
// its permission bits; a link keeps leading to it); a backup is a copy, and
// a backup that fails ends the save with a message before anything is
// written; the writability probe never opens an existing file.
#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

std::string savingTrimmedName(const std::string& name) {
    size_t begin = 0, end = name.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(name[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(name[end - 1]))) --end;
    return name.substr(begin, end - begin);
}

bool savingSomethingAt(const std::string& path) {
    boost::system::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

PresetFileFolder* existingFileFolder(PresetFolder* folder) {
    auto* file = dynamic_cast<PresetFileFolder*>(folder);
    return file && file->directoryExists() ? file : nullptr;
}

}  // namespace

bool ModulePresetList::isPlaceholderName(const std::string& name) {
    const std::string trimmed = savingTrimmedName(name);
    return trimmed == "..." || trimmed == "initialize";
}

std::string ModulePresetList::newPresetNameProblem(const std::string& name) {
    if (!ZT_STD::isValidFileName(name)) return "A name can't hold any of \" % * / : < = > ? \\ |";
    const std::string trimmed = savingTrimmedName(name);
    if (trimmed.empty() || isPlaceholderName(trimmed)) return "Type a name for the preset.";
    if (trimmed.front() == '.') return "A name can't begin with a dot (a hidden file).";
    return {};
}

bool ModulePresetList::savePreset(const std::string& name, bool overwrite, bool keepSelection,
                                  PresetFolder* targetFolder) {
    const std::string trimmed = savingTrimmedName(name);
    // An empty name or one with a leading dot would make a hidden file
    // (".vpt", "....vpt"), which the browser, file managers and the
    // soundset packer all leave out.
    if (!ZT_STD::isValidFileName(name) || trimmed.empty() || trimmed.front() == '.') {
        if (viewManager) {
            viewManager->showMessageBox("Saving preset failed",
                                        "The name '" + name + "' can't be used.");
        }
        return false;
    }
    keepDisplayRoot = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{keepDisplayRoot};
    if (listKind == kMainPatches || listKind == kPatches)
        return savePatch(trimmed, overwrite, keepSelection,
                         dynamic_cast<PresetFileFolder*>(targetFolder));
    if (listKind != kModulePresets) return false;

    ZT_PresetHost* h = host();
    const std::vector<uint8_t> state =
        h ? h->getStateInfo(moduleName.c_str()) : std::vector<uint8_t>();
    if (state.empty()) {
        ZT_STD::printv("Error can't save module preset: state empty.");
        return false;
    }
    PresetFileFolder* folder =
        selectedFolderPath.empty() || !rootFolder
            ? nullptr
            : existingFileFolder(rootFolder->findDBPathInPresets(selectedFolderPath, false));
    if (!folder) {
        ZT_STD::printv("Error can't save module preset: no target folder selected.");
        return false;
    }
    const std::string path = ZT_STD::makeFilePath(folder->fsPath, trimmed, ".vpt").string();
    int32_t answer = -1;
    if (savingSomethingAt(path)) {
        answer = viewManager ? viewManager->askOverwritePreset(trimmed) : 0;
        if (answer == 0) return false;
        if (answer == 1) {
            ZT_STD::printv("backing up Module Patch @ path '%s'", path.c_str());
            if (!backupPresetFile(path)) return false;
        } else if (answer == 2) {
            ZT_STD::printv("overwriting Module Patch @ path '%s'", path.c_str());
        }
    }
    if (answer != 1 && answer != 2 && !testWriteFileOrTell(path)) return false;
    if (!writeStateFile(path, state)) return false;
    refreshSelectedFolder(true);
    currentPresetName = trimmed;
    if (nameParameterID) {
        if (ZT_parameter* p = h->getParamInfo(*nameParameterID, false)) {
            std::vector<char> text(std::max<size_t>(size_t(p->maxValue), trimmed.size() + 1), 0);
            std::memcpy(text.data(), trimmed.data(), trimmed.size());
            h->view_setParameter(*nameParameterID, text.data());
        }
    }
    for (const PresetListItem& row : displayedPresets) {
        if (fs::path(row.getFullPath()) == fs::path(path)) {
            selectedPaths.clear();
            addToSelection(row);
            break;
        }
    }
    notifyPresetChanged(true);
    return true;
}

PresetFileFolder* ModulePresetList::getSaveTargetFolder() {
    if (!rootFolder) return nullptr;
    PresetFileFolder* candidate = nullptr;
    if (!selectedFolderPath.empty())
        candidate = existingFileFolder(rootFolder->findDBPathInPresets(selectedFolderPath, false));
    if (!candidate) {
        if (const SelectedPreset current = findSelectedPreset(); current.row) {
            candidate = dynamic_cast<PresetFileFolder*>(
                rootFolder->findDBPathInPresets(current.row->record->databaseFolder, true));
        }
    }
    if (!candidate && !currentPresetFolder.empty()) {
        candidate = dynamic_cast<PresetFileFolder*>(
            rootFolder->findDBPathInPresets(currentPresetFolder, true));
    }
    if (!candidate && !displayRootPath.empty()) {
        PresetFolder* displayRoot = displayRootPath == rootFolder->getPath()
                                        ? rootFolder.get()
                                        : rootFolder->findDBPathInPresets(displayRootPath, false);
        candidate = dynamic_cast<PresetFileFolder*>(displayRoot);
    }
    auto* user = dynamic_cast<PresetFileFolder*>(rootFolder->find("User", false));
    if (!candidate) {
        candidate = user ? user : dynamic_cast<PresetFileFolder*>(rootFolder->find("Local", false));
    }
    // The browser opens on the factory bank, which a user install keeps in
    // the user's folder: a new sound goes next to the user's own ones, never
    // among the factory's, unless the preference is off.
    if (candidate && user && !ignoreSaveIntoUserFolder && preferences &&
        (*preferences)[PresetBrowserPreference::kAlwaysSaveIntoUserFolder].value() &&
        !isUserFolder(candidate)) {
        return user;
    }
    return candidate;
}

bool ModulePresetList::testWriteFile(const std::string& path) {
    // An existing preset is never opened for writing here (opening it with
    // truncation and removing it would lose it if the save then failed): a
    // probe file beside it answers whether the folder takes new files.
    const std::string probe =
        savingSomethingAt(path) ? path + "." + std::to_string(::getpid()) + ".probe" : path;
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

bool ModulePresetList::testWriteFileOrTell(const std::string& path) {
    if (testWriteFile(path)) return true;
    ZT_STD::printv("Error occured while test writing file: '%s'", path.c_str());
    if (viewManager) {
        viewManager->showMessageBox("Saving file failed",
                                    "Sorry, this didn't work. \nPlease check your permissions or "
                                    "contact Vorn support.");
    }
    return false;
}

bool ModulePresetList::backupPresetFile(const std::string& path) {
    const std::string first = path + ".bak", second = path + ".bak1", third = path + ".bak2";
    try {
        // Two generations: ".bak" the older, ".bak1" the newer. A third
        // backup drops the oldest only; the earlier scheme cleared both and
        // kept one. A copy that fails half way is removed again.
        if (savingSomethingAt(third)) fs::remove(third);
        if (!savingSomethingAt(first)) {
            copyNewFile(path, first);
        } else if (!savingSomethingAt(second)) {
            copyNewFile(path, second);
        } else {
            fs::rename(second, first);
            copyNewFile(path, second);
        }
    } catch (const std::exception& e) {
        ZT_STD::printv("%s",
                       fmt::format("ERROR: could not back up '{}' - {}", path, e.what()).c_str());
        if (viewManager) {
            viewManager->showMessageBox("Saving file failed",
                                        "The preset could not be backed up, so it was not "
                                        "saved:\n" +
                                            std::string(e.what()));
        }
        return false;
    }
    return true;
}

bool ModulePresetList::writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        ZT_STD::printv("%s",
                       fmt::format("ERROR: state of plugin empty on saving '{}'.", path).c_str());
        return false;
    }
    // What a save into this folder that was killed half way left behind.
    ZT_STD::removeStaleTemporaryFiles(fs::path(path).parent_path());
    std::string error;
    if (!ZT_STD::replaceFile(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            &error)) {
        ZT_STD::printv("%s", fmt::format("ERROR: saving state info '{}': {}", path, error).c_str());
        return false;
    }
    return true;
}
