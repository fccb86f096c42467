// One line per static parameter record: the declaration every module of
// this library and of the instrument makes in its record table (no unit
// text in any of them).
//
// Thread contract: wherever the table is built (once, on first use).
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_parameter.h"

// `order` is the published-order key (the record's revision); 0 lets the
// parameter manager take the module's.
inline void ZT_declareParameter(ZT_parameter& r, const char* shortName, const char* longName,
                                int32_t type, float minimum, float maximum, float defaultValue,
                                uint32_t flags = 0, uint32_t order = 0) {
    r.set(shortName, longName, type, "", minimum, maximum, defaultValue);
    if (flags) r.addFlags(flags);
    r.revision = order;
}
