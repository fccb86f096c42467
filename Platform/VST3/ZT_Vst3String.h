// Text at the VST3 boundary: UTF-16 strings (String128 and the wider fields
// of the factory records), the narrow fixed fields of the factory records,
// and the number printing and scanning that parameter display relies on.
//
// UTF conversion goes through utfcpp; invalid input (broken UTF-8, unpaired
// surrogates) turns into U+FFFD rather than failing, and every copy into a
// fixed field is truncated to fit and terminated, never splitting a
// surrogate pair. Number text is locale-independent: '.' is the decimal
// point whatever locale the host process has set.
//
// Thread contract: pure functions, any thread; toUtf16/toUtf8 allocate, the
// copies into fixed fields and the number functions do not.
#pragma once

#include "Platform/VST3/ZT_Vst3Abi.h"

#include <string>
#include <string_view>

namespace ZT_Vst3 {

// Units before the terminating NUL, looking at no more than `maxUnits`.
std::size_t length16(const TChar* s, std::size_t maxUnits);

std::u16string toUtf16(std::string_view utf8);
// Copies `utf8` into `dst` of `capacity` units including the terminating NUL
// and returns the units written before it (0 when capacity is 0).
std::size_t copyUtf16(std::string_view utf8, TChar* dst, std::size_t capacity);
std::size_t copyUtf16(std::u16string_view text, TChar* dst, std::size_t capacity);
template <std::size_t N>
std::size_t copyUtf16(std::string_view utf8, TChar (&dst)[N]) {
    return copyUtf16(utf8, dst, N);
}

// The text up to its NUL or `maxUnits` units, as UTF-8.
std::string toUtf8(const TChar* s, std::size_t maxUnits);
std::string toUtf8(std::u16string_view s);

// Keeps the low byte of each unit, up to the NUL or `maxUnits`: the plain
// narrowing copy some host-facing code is specified with.
std::string narrowLowByte(const TChar* s, std::size_t maxUnits);

// Copies narrow text into a fixed field of `capacity` bytes, truncated and
// NUL-terminated.
void copyAscii(std::string_view src, char8* dst, std::size_t capacity);
template <std::size_t N>
void copyAscii(std::string_view src, char8 (&dst)[N]) {
    copyAscii(src, dst, N);
}

// Number scanning as parameter text entry needs it: white space before the
// number is skipped, then the longest number the text begins with is read
// and whatever follows (a unit, say) is ignored. Answers false, leaving
// `out` alone, when the text begins with no number; scanFloat also refuses
// infinities and NaN, which no parameter can take.
bool scanFloat(const TChar* text, std::size_t maxUnits, double& out);
bool scanInt(const TChar* text, std::size_t maxUnits, int64& out);

// "%.Nf" of `value` (N = precision, 0..16) into `dst`, NUL-terminated.
void printFloat(double value, int32 precision, TChar* dst, std::size_t capacity);
void printInt(int64 value, TChar* dst, std::size_t capacity);

}  // namespace ZT_Vst3
