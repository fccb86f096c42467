#include "ZT_Files/Presets/ZT_PresetFileReader.h"

#include <boost/filesystem/path.hpp>
#include <climits>
#include <exception>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_File.h"
#include "ZT_Files/Presets/ZT_PresetContainers.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"

namespace {

bool isNks(const std::string& extension) {
    return extension == ".nksf" || extension == ".nksfx";
}

}  // namespace

const ZT_PresetFileReader& ZT_PresetFileReader::instance() {
    static const ZT_PresetFileReader reader;
    return reader;
}

bool ZT_PresetFileReader::readsExtension(const std::string& extension) const {
    return extension == ".fxp" || extension == ".vstpreset" || extension == ".aupreset" ||
           isNks(extension);
}

bool ZT_PresetFileReader::readState(const char* path, int32_t pluginID, std::vector<uint8_t>& state,
                                    std::string& error) const {
    state.clear();
    const std::string extension = boost::filesystem::path(path).extension().string();
    try {
        if (isNks(extension)) {
            NKS_Data data;
            data.pluginInfo.setIntValue(&NKS_Key::PluginInfo::vstMagic, pluginID);
            NKS_File::readFile(path, data);
            // A state beyond what the engine takes stays unread: the engine
            // reports "no state in the file" for it, as for none.
            const uint8_t* bytes = data.pluginState.get();
            if (bytes && data.pluginStateSize > 0 && data.pluginStateSize <= uint64_t(INT32_MAX))
                state.assign(bytes, bytes + size_t(data.pluginStateSize));
            return true;
        }
        std::string bytes;
        if (!ZT_STD::readWholeFile(path, bytes)) {
            error = "the file cannot be read";
            return false;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (extension == ".aupreset")
            return ZT_PresetContainers::auPresetState(data, bytes.size(), state, error);
        ZT_PresetContainers::Payload payload;
        if (extension == ".fxp") {
            payload = ZT_PresetContainers::fxpChunk(data, bytes.size());
        } else if (extension == ".vstpreset") {
            payload = ZT_PresetContainers::vstPresetState(data, bytes.size());
        } else {
            error = "not a preset file type";
            return false;
        }
        if (!payload) {
            error = payload.error;
            return false;
        }
        state.assign(payload.data, payload.data + payload.size);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
