// A bounded reader of one integer of a binary property list ("bplist00"):
// the value of a key of the top-level dictionary, as an Audio Unit preset's
// "subtype". The platform's property-list reader reads XML only (libplist's
// binary reader follows references recursively and is not safe against
// hostile files); this one reads a handful of objects, each checked to lie
// inside the object area before a byte of it is read, and follows no
// reference beyond the top dictionary's keys and values.
//
// And the gate before libplist reads a whole binary list: the object graph
// walked from the top object (an explicit stack, every reference and object
// checked to lie inside the list) must stay within the nesting and element
// limits of the XML reader. libplist copies an object once per reference to
// it, so the walk counts what it will build, shared references included:
// a small file whose references fan out cannot make it build millions of
// nodes or recurse past the limit.
//
// Thread contract: pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZT_BinaryPlist {

// The bytes begin with "bplist00".
bool isBinary(const uint8_t* bytes, size_t size);

// The integer stored under `key` in the top-level dictionary; none when the
// list is broken, the top object is no dictionary, the key is missing or its
// value is no integer (of 1, 2, 4 or 8 bytes).
std::optional<int64_t> topLevelInteger(const uint8_t* bytes, size_t size, std::string_view key);

// The limits of the gate: the XML reader's (CFPropertyList.h).
inline constexpr int kMaxDepth = 512;
inline constexpr uint64_t kMaxElements = 1000000;

// Whether a binary list is safe to hand to libplist's reader; false with
// the reason in `why` for a broken list or one beyond the limits.
bool shapeWithinLimits(const uint8_t* bytes, size_t size, std::string& why);

}  // namespace ZT_BinaryPlist
