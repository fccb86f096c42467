// A bounded reader of one integer of a binary property list ("bplist00"):
// the value of a key of the top-level dictionary, as an Audio Unit preset's
// "subtype". The platform's property-list reader reads XML only (libplist's
// binary reader follows references recursively and is not safe against
// hostile files); this one reads a handful of objects, each checked to lie
// inside the object area before a byte of it is read, and follows no
// reference beyond the top dictionary's keys and values.
//
// Thread contract: pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ZT_BinaryPlist {

// The bytes begin with "bplist00".
bool isBinary(const uint8_t* bytes, size_t size);

// The integer stored under `key` in the top-level dictionary; none when the
// list is broken, the top object is no dictionary, the key is missing or its
// value is no integer (of 1, 2, 4 or 8 bytes).
std::optional<int64_t> topLevelInteger(const uint8_t* bytes, size_t size, std::string_view key);

}  // namespace ZT_BinaryPlist
