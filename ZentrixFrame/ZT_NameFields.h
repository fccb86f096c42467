// Matching a name against a 32-byte name field of a parameter or module
// record. A field with the alternative-names flag holds several names, each
// ended by a zero byte, the list by an empty name; a name matches when it
// equals any of them. Comparisons are exact and never read past the field.
//
// Thread contract: any thread; no allocation.
#pragma once

#include <cstddef>
#include <cstring>

inline bool ZT_nameFieldMatches(const char* field, size_t size, bool list, const char* name) {
    if (!name) return false;
    if (!list) return strnlen(field, size) < size && std::strcmp(field, name) == 0;
    for (size_t at = 0; at < size && field[at] != 0;) {
        const size_t length = strnlen(field + at, size - at);
        if (at + length < size && std::strcmp(field + at, name) == 0) return true;
        at += length + 1;
    }
    return false;
}
