// The patch text's binary data section: the printable compression of the
// complex parameters' chunks. Shared constants and the reference tables of
// the section header; ZT_PatchEncoder writes sections, ZT_PatchDecoder reads
// them, ZT_PatchChunks lays out and finds the chunks inside.
//
// A section in the text:
//
//     "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n"
//     "$$$$" <byte total N, decimal> "\n"
//     <body, broken into lines of 64 characters> "\n"
//
// Body: '?', a header of 10 reference longs (8 nibble letters each) and 26
// reference bytes (2 nibble letters each), groups separated by ':' and the
// header ended by '!'; then data elements (an upper-case letter is a
// reference byte, 'q' to 'z' a reference long, two letters 'a' to 'p' one
// literal byte, high nibble first), each optionally followed by a decimal
// repeat count r meaning 1 + r copies; then '=' and the checksum: the sum of
// the codes above 32 from the '?' up to the '='. Readers skip codes 1 to 32
// anywhere in the body. Example: "abc" encodes as "?" + 10 x "aaaaaaaa:" +
// "gb:gc:gd:aa:ab:...:bg!" + "ABC=15300".
//
// The codec is a plain compressor: no key, nothing hidden.
#pragma once

#include <array>
#include <cstdint>

namespace ZT_PatchCodec {

// Byte totals a section may carry (the reader refuses others).
constexpr int32_t kMaxByteTotal = 1'000'000;

constexpr int kReferenceLongCount = 10;
constexpr int kReferenceByteCount = 26;

// Line length of the body, counted from the '?'.
constexpr int kLineLength = 64;

// What precedes "$$$$" in the text.
constexpr char kSectionIntro[] =
    "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n";
constexpr char kSectionMarker[] = "$$$$";

// One reference long: a 32-bit word in memory order and how often the
// encoder found it. Entries that found no word stay (0, 0) and are written
// all the same.
struct ReferenceLong {
    int32_t count = 0;
    std::array<uint8_t, 4> bytes{};

    bool operator==(const ReferenceLong&) const = default;
};
using ReferenceLongs = std::array<ReferenceLong, kReferenceLongCount>;

// The letter that writes nibble v (0 to 15).
inline char nibbleLetter(unsigned v) {
    return static_cast<char>('a' + v);
}

}  // namespace ZT_PatchCodec
