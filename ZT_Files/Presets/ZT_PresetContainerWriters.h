// The host preset containers written around this product's state: a VST 2
// program file (".fxp", an opaque-chunk program), a VST 3 preset file
// (".vstpreset", one component-state chunk) and an Audio Unit preset
// (".aupreset", an XML property list with the state under "ZT_STATE"). The
// view interface of each front end hands the one of its format to the
// preset list when the editor saves in the host's native format; the
// readers beside them (ZT_PresetContainers.h) take each back.
//
// Thread contract: pure functions; any thread but the audio thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZT_PresetContainers {

// "CcnK", byte count after it, "FPCh", format version 1, the plug-in's id
// and version, the parameter count (1 unless given: the VST editors give
// their published count), the program's name (27 bytes at most,
// NUL-padded to 28), the chunk's size (all big-endian), then the chunk.
std::vector<uint8_t> makeFxpProgram(int32_t pluginID, int32_t pluginVersion,
                                    const std::string& programName, std::string_view chunk,
                                    int32_t numParams = 1);

// "VST3", version 1, the processor's class id as 32 hex digits, the chunk
// list's offset (little-endian), the component state, then the list "List"
// with the one entry "Comp" (offset and size, little-endian).
std::vector<uint8_t> makeVstPreset(const std::string& classID, std::string_view componentState);

// An XML property list {data, manufacturer, name, subtype, type, version 0,
// ZT_STATE}: the unit's class-info dictionary as the Audio Unit front end
// saves it.
std::vector<uint8_t> makeAuPreset(int32_t type, int32_t subtype, int32_t manufacturer,
                                  const std::string& name, std::string_view state);

}  // namespace ZT_PresetContainers
