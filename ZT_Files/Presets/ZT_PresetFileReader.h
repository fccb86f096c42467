// The file layer's preset reader for the engine (ZT_PresetReader): the state
// inside the hosts' preset containers (".fxp", ".vstpreset", ".aupreset",
// ZT_PresetContainers.h) and inside NKS files (".nksf", ".nksfx", NKS_File.h).
// Front ends and tools hand it to their engine before engage.
//
// Thread contract: the main thread; it keeps no state, so one reader serves
// every engine of the process.
#pragma once

#include "ZentrixFrame/ZT_PresetReader.h"

class ZT_PresetFileReader : public ZT_PresetReader {
public:
    // The process's reader.
    static const ZT_PresetFileReader& instance();

    bool readsExtension(const std::string& extension) const override;
    bool readState(const char* path, int32_t pluginID, std::vector<uint8_t>& state,
                   std::string& error) const override;
};
