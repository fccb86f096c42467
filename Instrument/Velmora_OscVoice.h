// The voice engine's per-voice record (its data block, 5,504 bytes per
// voice) and what the block set-up of one process call hands the
// per-sample signal path.
//
// One process call renders one voice over 1 to 4 slices (16 frames each) at
// F = 2 or 4 times the host rate:
//   block set-up (Velmora_OscSetup.cpp), once per call: voice reset,
//     selector validation, usage counts, the call's modulation inputs,
//     noise, sequencer set-up, pitch and coefficients of every unit, the
//     ramps' targets (Velmora_OscCall, and the ramps in the record);
//   per slice: the sequencer step and the 16 gliding modulation rows;
//   per sample, first: ramps, noise, the stepped rows and the glides (each
//     only when it moves); then the signal path (Velmora_OscSignalPath.h): lags,
//     oscillators, utilities, mixers, filters, outputs into the oversampled
//     buffer;
//   after the slices: decimation into the voice's output, CV rows, phases.
//
// Conventions the set-up fixes for the signal path:
//   - ramped depths are stored already scaled: pmDepth = PMDpt x 0.01,
//     pdDepth = PDDpt x 0.01, vmDepth = VMDpt x 0.01, fmDepth = FMDpt x the
//     FM range; volume = Vol x 0.01; pdValue = PDVal x 0.01; fractAmount =
//     FVal (0 with FType off); fractDepth = FDpt; gains g1, g2 (already
//     1 - g with a ring source); cutoff in semitones (key follow, the third
//     and fourth filter's block-rate modulation and, uncalibrated, the
//     tuning table applied); resonance = Res x 0.02; inputGain =
//     2^(0.082812495 x InputGain); filterMod1/2 = FMDpt1/2 (filters 0, 1);
//   - each ramp moves by its step once per oversampled sample and reaches
//     its target at the call's last sample.
#pragma once

#include <cstdint>

#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_Noise.h"
#include "ObjectLibrary/ZT_Polyphase.h"

constexpr int32_t kVelmoraSources = 75;
constexpr int32_t kVelmoraMaxOversampled = 4 * 16 * 4;  // frames of one call at F = 4

// Four lanes (one per slot) of linear ramps: the value reached and the step
// per oversampled sample of the current call.
struct Velmora_Ramp4 {
    float value[4];
    float step[4];

    void advance() {
        for (int i = 0; i < 4; ++i) value[i] += step[i];
    }
};

struct alignas(16) Velmora_OscVoice {
    // The oversampled output (left, right interleaved); first, for the
    // decimators' alignment.
    float oversampled[2 * kVelmoraMaxOversampled];
    ZT_Polyphase::HalfBandState decimator[2];  // [0] stage 2 (or 2:1), [1] stage 1

    int32_t reset;                       // 1: the next call starts the voice afresh
    float sources[kVelmoraSources + 1];  // the internal sources (+ one spare)

    // Oscillators.
    float accumulator[4];
    float lastIncrement[4];  // per oversampled sample, for the next table choice
    Velmora_Ramp4 volume, pdValue, pmDepth, pdDepth, vmDepth, fractAmount, fractDepth, fmDepth;
    // Mixers.
    Velmora_Ramp4 gain1, gain2;
    // Filters.
    Velmora_Ramp4 cutoff, resonance, inputGain, filterMod1, filterMod2;
    Velmora_Ladder::State ladder[4];
    float filterScale;  // pi * 440 / oversampled rate (set at a voice reset)
    float highPass;     // the feedback high-pass coefficient (set at a voice reset)

    // Noise: the pink filter and this call's values per base-rate sample,
    // pink and white side by side as sources 2 and 3 hold them (one copy
    // of both per sample).
    Velmora_Noise::Pink pink;
    float noise[64][2];  // [i][0] pink, [i][1] white

    // The 16 gliding modulation-row sources: step per sample.
    float glideStep[16];

    // Sequencer.
    double lanePhase[4];
    double morphPhase;
    int32_t lastStep[4];
    float laneValue[4];
    uint8_t laneGate[4];

    // Outputs.
    float dcIn[2], dcOut[2];  // the DC blockers' previous input and output
    float cvPrevious[2];
    float shPrevious;  // the sample-and-hold's previous trigger value
    uint8_t usage[kVelmoraSources + 1];
};

constexpr int32_t kVelmoraVoiceBytes = 5504;
static_assert(sizeof(Velmora_OscVoice) <= kVelmoraVoiceBytes);

// The call's block set-up, for the per-sample path.
struct Velmora_OscCall {
    int32_t F;           // 2 or 4
    int32_t firstSlice;  // of the chunk
    int32_t slices;      // 1 to 4
    int32_t voice;       // the voice number
    float sampleRate;
    float quantiserSteps;  // Qtz1
    float quantiserStep;   // 1 / Qtz1
    float dcPole;          // 1 - 126 / (F x sample rate)
    bool calibrated;
    bool fromReset;  // the call started the voice afresh
    // The paired path ran the 2:1 half-band stage over the oversampled
    // buffer beside its partner's (ZT_Polyphase::stage2xPair): the finish
    // only splits it.
    bool halfBandStaged;

    // Oscillators: the wave table of each slot (2,048 samples and 4 guard
    // samples), the base increment per host sample, the phase-modulation
    // columns (phase scale, linear increment per oversampled sample,
    // relative), the fractal window (c, a, m), the phase-distortion records
    // of PDWv1 (fields f0 to f10 and f12 in [0..11]) and the differences
    // of PDWv2's, and the phase offset (Phase x 0.01).
    const float* table[4];
    float baseIncrement[4];
    float pmScale[4], pmLinear[4], pmRelative[4];
    float fractC[4], fractA[4], fractM[4];
    float pd[4][12];
    float pdDelta[4][12];
    float phaseOffset[4];

    // Mixers: the ring source (0 none) and its second use (1 "Current"
    // without a ring source).
    int32_t ringSource[4], ringSecond[4];

    // Lags 1A, 1B, 2A, 2B: attack and release coefficients.
    float lagCoefficient[4][2];

    // Filters 0 and 1: resonance modulation depth (ResDpt x 0.02).
    float resModDepth[4];

    // The voice's output rows (host rate) for this call.
    float* left;
    float* right;
};
