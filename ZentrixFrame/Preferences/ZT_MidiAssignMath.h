// How a controller value moves a parameter through one MIDI assignment:
// absolute controllers (7-bit, and 14-bit pairs whose high and low parts
// arrive as two messages) place the value on a 14-bit grid of the
// parameter's range; relative encoders (two's complement around 0, or
// offset around 64) step it, with a per-assignment accumulator so that
// parameters with few steps need several ticks per step; the mode then
// rounds to whole units, octaves or a place within the semitone band.
//
// Thread contract: any thread; pure arithmetic (the accumulator is the
// caller's).
#pragma once

#include <cstdint>

namespace ZT_MidiAssignMath {

// The grid of absolute controllers: 126 x 128 steps, so that controller
// values 126 and 127 both reach the maximum of a 7-bit assignment.
constexpr int32_t kGrid = 16128;

// The new value of a parameter at `current` in lo..hi for controller value
// `value` (0 to 127), clamped to lo..hi (a NaN becomes lo). `type`: 0
// Encoder127, 1 Encoder64, 2 Continuous7bit, 3 Continuous14bit. `mode`:
// 0 none (unchanged), 1 normal, 2 integer, 3 fine (for absolute types: the
// controller sets the low seven bits), 4 octaves, 5 semitone; the selected
// modes are resolved by the caller.
float apply(int32_t type, int32_t mode, int32_t value, float current, float lo, float hi,
            int32_t& accumulator);

}  // namespace ZT_MidiAssignMath
