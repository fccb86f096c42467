// Bounded text for the VST 2.4 boundary, where every string is a
// fixed-size char buffer that one side owns and the other fills.
//
// Thread contract: any thread; pure functions, no allocation.
#pragma once

#include <cstddef>

namespace ZT_VST2 {

// Copies src into dst of `capacity` bytes, always terminated. A text that
// does not fit is cut at a character boundary, never inside a UTF-8
// sequence. A null src writes an empty text; a capacity of 0 writes
// nothing. Answers the number of bytes copied before the terminator.
std::size_t copyString(char* dst, std::size_t capacity, const char* src);

// The length of a text of at most `maximum` bytes that a host or plug-in
// may have left unterminated; 0 for null.
std::size_t boundedLength(const char* text, std::size_t maximum);

}  // namespace ZT_VST2
