/*
 * Turns one controller message into a new parameter value. Absolute types are placed on a grid
 * over the range, relative types add a signed step, and a second switch on the mode then reshapes
 * the move. The only state kept between calls is the caller's tick accumulator.
 */
#include "ZentrixFrame/Preferences/ZT_MidiAssignMath.h"

#include <algorithm>
#include <cmath>

namespace ZT_MidiAssignMath {

namespace {

// Rounds down, so -1 falls in band 9 and 0 in band 10; only differences between two results are
// used.
double octave(double x) {
    return std::floor((x + 120.0) / 12.0);
}

}  // namespace

float apply(int32_t type, int32_t mode, int32_t value, float current, float lo, float hi,
            int32_t& accumulator) {
    if (mode == 0) return current;
    const double cur = current;
    const double r = double(hi) - double(lo);
    double next = cur;
    if (type == 2 || type == 3) {
        // The current place on the grid, needed because one message may set only part of the 14
        // bits; an empty range gives 0 instead of dividing by zero.
        const int32_t p =
            r == 0.0 ? 0 : int32_t(std::floor(std::clamp((cur - lo) / r, 0.0, 1.0) * kGrid + 0.5));
        int32_t v;
        if (mode == 3) {
            v = (p & 0x3F80) | value;
        } else {
            // Type 3 keeps the low seven bits, so a coarse message does not wipe out the fine
            // part.
            v = type == 2 ? value * 128 : (value * 128) | (p & 0x7F);
        }
        // Value 127 gives 16256, past the grid's end, hence the cap at hi.
        next = std::min(double(hi), lo + r * v / kGrid);
    } else {
        // Type 0 reads 127 as -1 and 1 as +1; type 1 reads 63 as -1 and 65 as +1.
        const int32_t delta = type == 0 ? (value < 64 ? value : value - 128) : value - 64;
        double step;
        switch (mode) {
            case 3:
                step = 0.01;
                break;
            case 4:
                step = 12.0;
                break;
            case 5:
                step = 0.1;
                break;
            default:
                step = 1.0;
                break;
        }
        if (step == 1.0) {
            // Parameters with few steps (a range of 3 takes 10 ticks per
            // step) would jump with every tick of a fast encoder otherwise.
            const int32_t k = std::clamp(int32_t(128.0 / std::max(1.0, r)), 1, 10);
            accumulator += delta;
            // Division truncates toward zero and the remainder keeps its sign, so no tick is lost:
            // with k = 5, -7 moves by -1 and leaves -2.
            next = cur + accumulator / k;
            accumulator %= k;
        } else {
            next = cur + step * delta;
        }
    }
    switch (mode) {
        case 2:
            // Rounds the move, not the value, so a fractional part of the current value survives:
            // 2.5 heading for 4.2 becomes 4.5.
            next = cur + std::floor(next - cur + 0.5);
            break;
        case 4:
            next = cur + 12.0 * (octave(next) - octave(cur));
            // Stays put instead of clamping, which would change the place within the octave.
            if (next > hi || next < lo) next = cur;
            break;
        case 5:
            if (type != 0) {
                // Keeps the band of 12 around the current value and sets the place in it: from 0
                // the band starts at -6, and values 0, 64 and 127 give -5.9, 0 and 5.9.
                next = 12.0 * std::floor((cur + 126.0) / 12.0) - 126.0 +
                       0.1 * (int32_t(118 * value / 127) + 1);
            }
            break;
        default:
            break;
    }
    float result = float(next);
    if (std::isnan(result)) return lo;
    return std::max(lo, std::min(result, hi));
}

}  // namespace ZT_MidiAssignMath
