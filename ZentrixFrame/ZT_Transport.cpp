#include "ZentrixFrame/ZT_Transport.h"

#include <algorithm>
#include <cmath>

#include "ZentrixFrame/ZT_RenderInfo.h"

namespace ZT_Transport {

const double kClockDivisions[kDivisionCount] = {
    16.0,       8.0,        4.0,        2.0,        1.0,        0.5,        0.25,       // plain
    16.0 / 3.0, 8.0 / 3.0,  4.0 / 3.0,  2.0 / 3.0,  1.0 / 3.0,                          // dotted
    6.0,        3.0,        1.5,        0.75,       0.375,                              // triplets
    1.0 / 8.0,  1.0 / 12.0, 1.0 / 16.0, 1.0 / 20.0, 1.0 / 24.0, 1.0 / 28.0, 1.0 / 32.0  // bars
};

double swingCyclesPerQuarter(int32_t division) {
    return kClockDivisions[std::clamp(division, 0, kDivisionCount - 1)] * 0.5;
}

namespace {

// Moves the swing reference back by whole cycles until it no longer lies
// after `current` (at least one cycle). A host that jumps backwards by a
// long way would take millions of single steps, and at large positions
// `ref - 1 / rate` rounds back to `ref` and the walk never ends; so the
// step count is computed, and single steps only absorb the rounding.
void pullBackReference(double& ref, double current, double rate) {
    const double cycle = 1.0 / rate;
    const double steps = std::max(1.0, std::ceil((ref - current) * rate) - 1.0);
    ref -= steps * cycle;
    for (int guard = 0; ref > current && guard < 4; ++guard) ref -= cycle;
    if (ref > current) ref = current;
}

}  // namespace

void advanceSpan(ZT_RenderInfo& r, int32_t frames, double limit) {
    const double seconds = double(frames) * r.invSampleRateD;
    const double delta = r.tempo / 60.0 * seconds;
    const double next = r.currentQuarter + delta;
    r.barEndReached = next >= limit ? 1 : 0;
    r.chunkQuarters = delta;

    if (r.swingAmount > 0.0f) {
        const double rate = swingCyclesPerQuarter(r.swingDivision);
        double x;
        if (r.swingTrigger != 0) {
            if (r.swingReference > r.currentQuarter) {
                pullBackReference(r.swingReference, r.currentQuarter, rate);
                r.swingPosition = r.currentQuarter;
            }
            x = delta + (r.currentQuarter - r.swingReference);
        } else {
            x = next;
        }
        const double y = x * rate;
        const double whole = std::floor(y);
        double phase = y - whole;
        if (phase < 0.0) phase += 1.0;
        r.swingPhase = phase;
        // The amount as a warp factor: amount / 100, in the arithmetic the
        // stored patches were tuned with.
        const double k = ((double(r.swingAmount) * -0.005 + 0.5) * 0.5 + 0.25 - 0.5) * -4.0;
        const double shaped = (k * phase + (1.0 - k)) * phase;
        r.swingLight = shaped > 0.5 ? 1.0f : 0.0f;
        if (whole > r.swingPosition) r.swingPosition = whole;
        r.shapedSwingPhase = shaped;
        r.chunkQuarters = whole + shaped - r.swingPosition;
        r.swingTempo = std::max(1.0, r.chunkQuarters * 60.0 / (seconds * rate));
    } else {
        r.swingTempo = r.tempo;
        r.swingPosition = r.currentQuarter;
        r.swingLight = 1.0f;
        r.swingPhase = 0.5;
        r.shapedSwingPhase = 0.5;
    }
    r.nextQuarter = next;
}

}  // namespace ZT_Transport

void ZT_RenderInfo::advance(int32_t frames) {
    chunkUnits = frames / ZT_UNIT_FRAMES;
    unitsLeft = std::max(0, unitsLeft - chunkUnits);
    const double barEnd = double(quartersPerBar) + barStart;
    const double limit = barEnd < currentQuarter ? currentQuarter + 16.0 : barEnd;
    ZT_Transport::advanceSpan(*this, frames, limit);
}

void ZT_RenderInfo::commitChunk() {
    currentQuarter = nextQuarter;
    swingPosition += chunkQuarters;
    unitCounter += chunkUnits;
    firstChunk = 0;
}
