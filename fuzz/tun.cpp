// Tuning files (".tun"): the whole text through the tuning-table reader.
// Besides not crashing, the reader promises a table of 128 finite pitches
// of at most 150 semitones whatever the text: a value outside that is a
// finding too.
//
// dictionary: tun.dict
#include "ZT_Files/Presets/ZT_TuningFile.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <array>
#include <cmath>
#include <string_view>

ZT_FUZZ_TARGET(tun) {
    const std::array<float, 128> table =
        tuningTableFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const float pitch : table)
        if (!std::isfinite(pitch) || pitch > 150.0f) __builtin_trap();
    return 0;
}
