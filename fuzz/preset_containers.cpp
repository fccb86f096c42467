// The hosts' preset containers and NKS files that carry the product's
// patch text: ".fxp", ".vstpreset", ".aupreset" (XML and binary property
// lists), ".tfx" and ".nksf". Every input goes through each container's
// extractor in memory and through file-type detection; then it is written
// as the file kind its first bytes suggest ("CcnK" .fxp, "VST3" .vstpreset,
// a property list .aupreset, "RIFF" .nksf, anything else .fxp) and read
// back through the file layer's preset reader, as the engine reads a
// dropped or host-given preset file.
//
// The extractors promise their payload lies inside the given bytes; one
// reaching outside is a finding even when no sanitizer would see it.
//
// dictionary: containers.dict
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/Presets/ZT_PresetContainers.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_preset_containers {

void checkInside(const ZT_PresetContainers::Payload& payload, const uint8_t* data, size_t size) {
    if (!payload) return;
    if (payload.data < data || payload.size > size || payload.data + payload.size > data + size)
        __builtin_trap();
}

bool startsWith(const uint8_t* data, size_t size, std::string_view magic) {
    return size >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
}

std::string extensionFor(const uint8_t* data, size_t size) {
    if (startsWith(data, size, "VST3")) return ".vstpreset";
    if (startsWith(data, size, "bplist") || startsWith(data, size, "<?xml") ||
        startsWith(data, size, "<plist"))
        return ".aupreset";
    if (startsWith(data, size, "RIFF")) return ".nksf";
    return ".fxp";
}

}  // namespace fuzz_preset_containers

ZT_FUZZ_TARGET(preset_containers) {
    using namespace fuzz_preset_containers;
    const int32_t product = ZT_PluginDefinitions::kProductCode;
    checkInside(ZT_PresetContainers::fxpChunk(data, size), data, size);
    checkInside(ZT_PresetContainers::vstPresetState(data, size), data, size);
    checkInside(ZT_PresetContainers::tfxState(data, size, product), data, size);
    std::vector<uint8_t> state;
    std::string error;
    ZT_PresetContainers::auPresetState(data, size, state, error);
    ZT_Parser::readAUPresetSubtype(data, size, "Pulsemire");

    const std::string extension = extensionFor(data, size);
    const std::string path = ZT_Fuzz::writeInput("fuzz" + extension, data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ZT_Parser::scanFileType(path, bytes, "Pulsemire", "main", true, true);
    state.clear();
    error.clear();
    ZT_PresetFileReader::instance().readState(path.c_str(), product, state, error);
    return 0;
}
