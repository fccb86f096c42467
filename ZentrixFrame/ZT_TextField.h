// Fixed-size text fields of the engine's records.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most `fieldSize - 1` characters of `text` into `field` and
// zero-fills the rest, so the field is always terminated inside itself.
inline void ZT_copyTextField(char* field, size_t fieldSize, const char* text) {
    size_t n = std::strlen(text);
    if (n > fieldSize - 1) n = fieldSize - 1;
    std::memcpy(field, text, n);
    std::memset(field + n, 0, fieldSize - n);
}
