// Decoding one preset file of a patch list by its extension: the product's
// patch text (".vpt") as it is, and the patch text inside the hosts'
// containers (".fxp", ".vstpreset", ".aupreset", ".tfx") and NKS files
// (".nksf", ".nksfx"). Whatever the container, only the patch-text bytes go
// to the engine (through the view interface); the decoder never reads the
// patch text itself.
//
// Files are outside input: each is read whole into memory (a file another
// program cuts meanwhile reads short, it cannot fault), every container is
// opened by its bounded reader (ZT_PresetContainers.h, NKS_File.h), and a
// file shorter than its header, a chunk outside the file, an empty state or
// one larger than the engine takes is refused and logged; nothing reaches
// the engine then.
#include <boost/filesystem/operations.hpp>
#include <climits>
#include <cstring>
#include <fmt/format.h>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_File.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_PresetContainers.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

namespace fs = boost::filesystem;

namespace {

void logRead(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

// The running product's plug-in id: the definition named like the process
// description's `sub` text; none for a product missing from the table.
std::optional<int32_t> runningPluginID(ZT_PresetHost& host) {
    ZT_ProcessDescription description{};
    host.getProcessDescription(description);
    const std::string sub(description.sub, strnlen(description.sub, sizeof description.sub));
    const ZT_PluginDefinition* definition = ZT_PluginDefinitions::findByName(sub.c_str());
    if (!definition) return std::nullopt;
    return definition->pluginCode;
}

// The plug-in id the NKS and ".tfx" branches need; none (logged) for a
// product missing from the table, whose such files are not loaded.
std::optional<int32_t> pluginIDFor(ZT_PresetHost& host, const std::string& path) {
    const std::optional<int32_t> id = runningPluginID(host);
    if (!id) {
        logRead(
            fmt::format("ERROR: '{}' not loaded: the running product has no plug-in id.", path));
    }
    return id;
}

// The engine reads a state of at most INT32_MAX bytes, and an empty one is
// no preset.
bool acceptableState(size_t size) {
    return size > 0 && size <= size_t(INT32_MAX);
}

// The whole file; false (logged) when it cannot be read or is beyond what
// the engine takes.
bool readPresetBytes(const std::string& path, std::string& bytes) {
    boost::system::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > uintmax_t(INT32_MAX)) {
        logRead(fmt::format("ERROR: preset file '{}' is larger than a patch can be.", path));
        return false;
    }
    if (!ZT_STD::readWholeFile(path, bytes)) {
        logRead(fmt::format("ERROR: could not read preset file '{}'.", path));
        return false;
    }
    return true;
}

const uint8_t* asBytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

bool ModulePresetList::decodePresetFile(const std::string& path) {
    ZT_PresetHost* h = host();
    const fs::path p(path);
    const std::string extension = p.extension().string();
    bool result = false;
    const auto handOver = [&](const void* data, size_t size) {
        h->setStateInfo(static_cast<const char*>(data), int32_t(size), moduleName.c_str(), 0);
    };
    static const char* const kKnown[] = {".vpt",   ".fxp",      ".vstpreset", ".nksf",
                                         ".nksfx", ".aupreset", ".tfx"};
    const bool known = std::any_of(std::begin(kKnown), std::end(kKnown),
                                   [&](const char* e) { return extension == e; });
    if (h && known && checkFileExists(path)) {
        std::string bytes;
        if (extension == ".vpt") {
            try {
                if (readPresetBytes(path, bytes)) {
                    handOver(bytes.data(), bytes.size());
                    result = true;
                }
            } catch (const std::exception& e) {
                ZT_STD::printv("exception while trying to load vpt file: %s", e.what());
            }
        } else if (extension == ".fxp") {
            try {
                if (readPresetBytes(path, bytes)) {
                    if (bytes.size() < ZT_PresetContainers::kFxpHeaderSize) {
                        logRead(fmt::format("ERROR: '{}' is shorter than a program header.", path));
                    } else {
                        handOver(bytes.data() + ZT_PresetContainers::kFxpHeaderSize,
                                 bytes.size() - ZT_PresetContainers::kFxpHeaderSize);
                        result = true;
                    }
                }
            } catch (const std::exception& e) {
                ZT_STD::printv("exception while trying to load VST2/fxp file: %s", e.what());
            }
        } else if (extension == ".vstpreset") {
            try {
                ZT_STD::printv("loading .vstpreset...");
                if (readPresetBytes(path, bytes)) {
                    const ZT_PresetContainers::Payload state =
                        ZT_PresetContainers::vstPresetState(asBytes(bytes), bytes.size());
                    if (state) {
                        ZT_STD::printv("loading Steinberg::Vst::kComponentState...");
                        ZT_STD::printv("size: %d", int(std::min(state.size, size_t(INT_MAX))));
                        handOver(state.data, state.size);
                        result = true;
                    } else if (state.absent) {
                        result = true;  // a sound file without a state: nothing to hand over
                    } else {
                        ZT_STD::printv("loading failed obviously.");
                        logRead(fmt::format("ERROR: '{}': {}.", path, state.error));
                    }
                }
            } catch (const std::exception& e) {
                ZT_STD::printv("exception while trying to load VST3/vstpreset file: %s", e.what());
            }
        } else if (extension == ".nksf" || extension == ".nksfx") {
            try {
                if (const std::optional<int32_t> pluginID = pluginIDFor(*h, path)) {
                    NKS_Data data;
                    data.pluginInfo.setIntValue(&NKS_Key::PluginInfo::vstMagic, *pluginID);
                    NKS_File::readFile(path, data);
                    if (!data.pluginState || !acceptableState(size_t(data.pluginStateSize))) {
                        logRead(
                            fmt::format("ERROR: '{}' holds no state this product can read "
                                        "({} bytes).",
                                        path, data.pluginStateSize));
                    } else {
                        handOver(data.pluginState.get(), size_t(data.pluginStateSize));
                        result = true;
                    }
                }
            } catch (const std::exception& e) {
                ZT_STD::printv("exception while trying to load nksf: %s", e.what());
            }
        } else if (extension == ".aupreset") {
            try {
                if (readPresetBytes(path, bytes)) {
                    std::vector<uint8_t> state;
                    std::string error;
                    if (ZT_PresetContainers::auPresetState(asBytes(bytes), bytes.size(), state,
                                                           error) &&
                        acceptableState(state.size())) {
                        handOver(state.data(), state.size());
                        result = true;
                    } else {
                        logRead(fmt::format("ERROR: {}: '{}'.",
                                            error.empty() ? "empty state in AU preset" : error,
                                            path));
                    }
                }
            } catch (const std::exception& e) {
                logRead(fmt::format("ERROR: decoding AU preset '{}' failed: {}", path, e.what()));
            }
        } else if (extension == ".tfx") {
            try {
                const std::optional<int32_t> pluginID = pluginIDFor(*h, path);
                if (pluginID && readPresetBytes(path, bytes)) {
                    const ZT_PresetContainers::Payload state =
                        ZT_PresetContainers::tfxState(asBytes(bytes), bytes.size(), *pluginID);
                    if (state) {
                        handOver(state.data, state.size);
                        result = true;
                    } else {
                        logRead(fmt::format("Error reading {}: {}", path, state.error));
                    }
                }
            } catch (const std::exception& e) {
                ZT_STD::printv("exception while trying to load ProTools/tfx file: %s", e.what());
            }
        }
    }
    // Whatever happened: the file's name and the selected folder go to the
    // core parameters.
    sendPresetNameToAudioMan(p.stem().string().c_str(), extension.c_str());
    sendPresetFolderToAudioMan(nullptr);
    return result;
}
