// The voice engine's noise: white from one linear congruential generator
// that every voice of every instance draws from, pink from nine white rows
// of which each sample refreshes one (a Voss-McCartney row chosen by the
// trailing zero bits of a per-voice counter).
//
// White: state := state * 1645983751 - 483207709 (32 bits, wrapping); the
// low 23 bits of the state become the mantissa of a float in [2, 4), minus
// 3: a value in [-1, 1).
// Pink, per sample: row = trailing zero bits of ((counter mod 256) + 1),
// 0 to 8; sum := sum - previous white + white - row's old value; the row
// takes the white value; pink = 0.125 * sum; sum := 0.99 * sum. The leak
// keeps rounding from building up in the running sum.
//
// Thread contract: audio thread. The shared white state is a relaxed
// atomic, read and written once per run of draws (a voice's call takes
// its values with whiteStep on a local copy): voices of instances on
// different threads may draw at the same time, and two overlapping runs
// may start from the same state, which only repeats noise values.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

namespace Velmora_Noise {

inline std::atomic<uint32_t> g_whiteState{0};

// One step of the generator on a given state: the white value.
inline float whiteStep(uint32_t& state) {
    state = state * 1645983751u - 483207709u;
    const uint32_t bits = 0x40000000u | (state & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 3.0f;
}

// One voice's pink filter. All zeros is the state after a voice reset.
struct Pink {
    float sum = 0.0f;
    float lastWhite = 0.0f;
    uint32_t counter = 0;
    float rows[9] = {};

    float next(float white) {
        ++counter;
        const int row = std::countr_zero((counter & 0xFFu) + 1u);
        sum = sum - lastWhite + white - rows[row];
        rows[row] = white;
        lastWhite = white;
        const float pink = 0.125f * sum;
        sum *= 0.99f;
        return pink;
    }
};

}  // namespace Velmora_Noise
