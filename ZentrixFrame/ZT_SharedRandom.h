// The process-wide two-word random generator that the script built-in
// `rand` and the editor's timer draw from.
//
// Each draw adds 0x3336A4C3 to the first word and sets the second word to
// (second xor 0x8C52F) plus the new first word. The words are zero at load
// and never seeded or reset, so every user of the process continues one
// sequence. It is a cheap scrambler for presets and visual noise, not a
// statistical generator.
//
// Thread contract: any thread except the audio thread. The words are
// relaxed atomics without a lock: concurrent users interleave one sequence
// (a draw may repeat another's), which is all the callers need.
#pragma once

#include <cstdint>

namespace ZT_STD {

// One draw: the new second word.
uint32_t sharedRandomDraw();

// One draw as a float in [0, 1): the low 23 bits of the second word as the
// mantissa of a value in [1, 2), minus 1.
float sharedRandomUnit();

namespace detail {
// Tests only: both words back to zero, as at load.
void resetSharedRandomForTesting();
}  // namespace detail

}  // namespace ZT_STD
