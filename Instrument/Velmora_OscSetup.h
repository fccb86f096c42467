// The voice engine's block set-up: what its process function does once per
// call and once per slice, before the per-sample signal path
// (Velmora_OscSignalPath.h) runs.
//
// Per call (setUpCall): the voice reset, selector validation (selectors of
// sources this product does not compute are set to 0 in the parameter
// block), usage counts, the call's modulation inputs, noise, the
// sequencer's lanes, and the pitch, coefficients and ramp targets of every
// oscillator, mixer, lag and filter. Per slice (sequencerSlice,
// modulationRows): the four-lane step sequencer and the 16 modulation-row
// sources that glide toward each slice's value. Per sample, the signal path
// (Velmora_OscSignalPathBody.h) moves the ramps, noise, the rows stepped at
// control rate and the glides these set up. After the call, for the voice
// the editor watches: the sequencer display.
//
// Every 2^x is ZT_FastMath::fastExp2. A tempo of 0 (or less) stops the
// tempo-synced clocks; the sequencer's sync restart then starts the lanes
// at their first step instead of dividing by the tempo.
//
// Thread contract: audio thread (inside the engine's process function).
#pragma once

#include <cstdint>

#include "Instrument/Velmora_OscParams.h"
#include "Instrument/Velmora_OscVoice.h"

class Velmora_Osc;
struct ZT_RenderInfo;
struct ZT_RoutingRecord;

namespace Velmora_OscSetup {

// Sources this product computes: 0-5, 8, 9, 12, 13, 16, 17, 20, 22, 24,
// 25, 28-33, 36-44, 46, 48, 50, 52, 54-56, 58, 66, 70, 72-74, one bit each
// (sources below 64, and from 64 on).
inline constexpr uint64_t kAvailableLow = [] {
    uint64_t m = 0;
    for (int b : {0,  1,  2,  3,  4,  5,  8,  9,  12, 13, 16, 17, 20, 22, 24, 25, 28, 29, 30, 31,
                  32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 48, 50, 52, 54, 55, 56, 58})
        m |= uint64_t(1) << b;
    return m;
}();
inline constexpr uint64_t kAvailableHigh =
    (uint64_t(1) << (66 - 64)) | (uint64_t(1) << (70 - 64)) | (uint64_t(7) << (72 - 64));

// Whether this product computes source s; a selector naming another is set
// to 0 (the block set-up checks its 82 selectors every call, from a table
// built from this).
constexpr bool isAvailable(int32_t s) {
    if (s < 0 || s >= kVelmoraSources) return false;
    return s < 64 ? (kAvailableLow >> s) & 1u : (kAvailableHigh >> (s - 64)) & 1u;
}

// The process-wide cosine table: 2,048 points of -cos(2 pi n / 2048) and 4
// guard points (built at program load).
const float* cosineTable();

// The phase-distortion records (fields f0 to f10 and f12) of PDWv1 values
// 0 to 7.
extern const float kPhaseDistortion[8][12];

// The sequencer's part of a call.
struct Sequencer {
    int32_t lanes;          // active lanes (1 to 4)
    int32_t source[4];      // each active lane's source (Seq4 .. Seq16)
    int32_t length[4];      // steps
    int32_t offset[4];      // first step
    double rate[4];         // 1 / Mul of the lane
    double clock;           // steps per slice
    double morphIncrement;  // snapshots per slice without a morph source
    int32_t snapshot;       // of the last slice
    float blend;
    float morph, morphDepth;  // SnMo, SnMD as the call starts
};

// Everything the call needs beyond Velmora_OscCall: the stepped rows, the
// gliding rows' targets and the sequencer. The set-up copies whatever the
// slices read of the render record's modulation rows and of the parameters
// the matrix may move, so that the per-sample path reads neither: the
// voice circuit may render a voice's slices after it has filled the rows
// (and applied the matrix) for another voice (paired voices,
// Velmora_OscPairs.h).
struct CallState {
    Velmora_OscCall call;
    Sequencer seq;
    float velocity;  // the velocity row's value for the call
    // Rows stepped at control rate, from the call's first value: LFO1 Tri,
    // Sqr, Rnd, LFO2 Tri, Sqr, Rnd, Map1, Map2 (zeros when the row is
    // none).
    float stepped[8][4 * 4];
    // The 15 gliding rows' values at each slice's end (modulationRows).
    float rowTarget[4][15];
};

void setUpCall(Velmora_Osc& engine, Velmora_OscParams& p, Velmora_OscVoice& v, CallState& c,
               int32_t first, int32_t count, ZT_RoutingRecord* record, ZT_RenderInfo* ri,
               bool calibrated);
void sequencerSlice(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                    CallState& c, int32_t slice);
void modulationRows(const Velmora_OscParams& p, Velmora_OscVoice& v, const CallState& c,
                    int32_t slice);
void updateDisplay(Velmora_Osc& engine, const Velmora_OscVoice& v, const CallState& c,
                   const ZT_RenderInfo* ri);

// The internal sources the stepped rows feed, in CallState::stepped order.
constexpr int32_t kSteppedSources[8] = {52, 56, 58, 53, 57, 59, 66, 67};
// The 16 gliding sources: ADSR1-4, ModWheel, PitchWheel, Key1, Pressure,
// Breath, Gate, XPress, Ramp1, Ramp2, Key2, n/a, Velocity.
constexpr int32_t kGlideSources[16] = {32, 33, 34, 35, 36, 37, 39, 40,
                                       41, 42, 43, 68, 69, 70, 71, 38};

}  // namespace Velmora_OscSetup
