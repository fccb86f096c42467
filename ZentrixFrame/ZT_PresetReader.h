// ZT_PresetReader: how the engine reads the preset files that are not its
// own patch text (".vpt"): the hosts' preset containers and NKS files. The
// engine owns this interface; the file layer implements it
// (ZT_Files/Presets/ZT_PresetFileReader.h), and every front end and tool
// hands that reader to its engine before engage
// (ZT_AudioMan::setPresetReader). An engine without a reader loads patch
// texts only.
//
// Preset files are outside input: a reader checks what it relies on before
// it reads a byte and answers a failure with its reason, never by throwing.
//
// Thread contract: the main thread (preset loading); a reader keeps no
// state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZT_PresetReader {
public:
    virtual ~ZT_PresetReader() = default;
    // Whether the reader knows files with `extension` (with its dot: ".fxp").
    virtual bool readsExtension(const std::string& extension) const = 0;
    // The state (patch text) the preset file at `path` holds, for the engine
    // of plug-in code `pluginID`; false with `error` set when the file cannot
    // be read or is refused. An empty state is no error: the caller decides.
    virtual bool readState(const char* path, int32_t pluginID, std::vector<uint8_t>& state,
                           std::string& error) const = 0;
};
