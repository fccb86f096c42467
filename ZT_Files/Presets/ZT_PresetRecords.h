// Plain records of the preset layers: the format codes that identify a
// preset's kind in the database, and a preset's meta data as the database
// keeps it (its master copy) and the meta header writer writes it.
//
// Thread contract: plain values; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZT_Presets {

// Format codes of the preset database ("format" column); 0 means no preset
// file.
enum PresetFormat : int32_t {
    kFormatNone = 0,
    kFormatVpt = 1,        // ".vpt": the product's patch text
    kFormatNksf = 2,       // ".nksf"
    kFormatAuPreset = 3,   // ".aupreset"
    kFormatFxp = 4,        // ".fxp"
    kFormatVstPreset = 5,  // ".vstpreset"
    kFormatNksfx = 6,      // ".nksfx"
    kFormatTfx = 7,        // ".tfx"
};

// A preset's free-text meta data and its tags: tag group id to the preset's
// tag ids of that group, ascending. Favourite marks are not in it.
struct MetaData {
    std::string author, usage, description, bank;
    std::map<int64_t, std::vector<int64_t>> tagsByGroup;
};

}  // namespace ZT_Presets
