// The small value and text rules the processor's files share.
//
// Thread contract: pure functions, any thread; no allocation.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ZentrixFrame/ZT_parameter.h"

namespace ZT_VST3_Values {

// 0..127 from a normalised value, as MIDI controllers carry it (single
// precision, rounded); a value that is no number counts as 0.
inline int32_t midiValue(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 127;
    return int32_t(std::floor(float(v) * 127.0f + 0.5f));
}

// (value - minimum) / (maximum - minimum) of a record, clamped to 0..1; 0
// when minimum equals maximum or the value is no number.
inline double normalised(const ZT_parameter& r, double value) {
    if (r.maxValue == r.minValue) return 0.0;
    const double v = (value - r.minValue) / (double(r.maxValue) - r.minValue);
    if (std::isnan(v)) return 0.0;
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// True when `text` (up to its zero byte or `size` bytes) equals `word`,
// letters A to Z compared without case.
inline bool equalsIgnoringCase(const char* text, size_t size, const char* word) {
    size_t i = 0;
    for (; i < size && text[i] != 0 && word[i] != 0; ++i) {
        char c = text[i], w = word[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (w >= 'A' && w <= 'Z') w = char(w - 'A' + 'a');
        if (c != w) return false;
    }
    return word[i] == 0 && (i == size || text[i] == 0);
}

inline bool equalsIgnoringCase(const char* text, const char* word) {
    return equalsIgnoringCase(text, SIZE_MAX, word);
}

// A record named "Bypass" (long or short name, any case): the host's bypass
// switch.
inline bool isBypassName(const ZT_parameter& r) {
    return equalsIgnoringCase(r.longName, sizeof r.longName, "bypass") ||
           equalsIgnoringCase(r.shortName, sizeof r.shortName, "bypass");
}

}  // namespace ZT_VST3_Values
