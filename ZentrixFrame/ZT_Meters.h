// ZT_Meters: the input and output level meters of one engine.
//
// Every block renderer measures the host's input buffers before it renders
// and the host's output buffers after it: per channel a decaying peak and a
// smoothed RMS, and for the editor's meters the loudest channel of each in
// dB (the values of the core module's meter parameters "inVU", "inPeak",
// "outVU" and "outPeak"), plus a slowly falling output peak hold.
//
// The measurement takes the frames in groups of four with four independent
// running maxima, so the loop has no dependency between neighbouring
// samples and vectorises; the 0 to 3 frames after the last whole group are
// not measured. Per block: peak = mean of the four maxima, each decaying by
// 0.997 per group from peak x 0.999; RMS = sqrt(0.03 x sum of squares / n)
// + 0.93 x the previous RMS. A missing channel reads peak 0 and RMS -1.
//
// Thread contract: update on the audio thread inside render; the editor
// reads the values through the parameter manager on the main thread without
// a lock (each value is one aligned float store).
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_RenderInfo.h"

class ZT_Meters {
public:
    enum Which : int32_t { kInputs = 0, kOutputs = 1 };

    // Below this a level reads -120 dB and the hold stops falling.
    static constexpr float kFloor = 0.00001f;
    static constexpr float kSilentDecibels = -120.0f;
    // The input meters of a plug-in without inputs.
    static constexpr float kNoInputDecibels = -100.0f;
    // Seconds without a higher peak before the hold starts to fall (10 %
    // per block).
    static constexpr double kHoldSeconds = 4.0;

    ZT_Meters() { clear(); }
    void clear();

    // Measures `channels` (at most 16) buffers of `frames` frames; null
    // buffers are missing channels. For inputs of a plug-in whose
    // definition has no input channels (`present` false) every input meter
    // is set to its empty state instead. Outputs also age the peak hold by
    // frames x `invSampleRate` seconds.
    void update(int32_t which, float* const* buffers, int32_t channels, int32_t frames,
                bool present, double invSampleRate);

    // 6.037736 x log2(x) with log2 of m 2^e (m in [1, 2)) taken as
    // e + m (2 - m / 3) - 5/3 (a quadratic fit exact at m = 1 and 2);
    // -120 below kFloor.
    static float toDecibels(float x);

    float inputRms[ZT_MAX_CHANNELS];
    float inputPeak[ZT_MAX_CHANNELS];
    float outputRms[ZT_MAX_CHANNELS];
    float outputPeak[ZT_MAX_CHANNELS];
    float inputRmsLevel;  // dB
    float inputPeakLevel;
    float outputRmsLevel;
    float outputPeakLevel;
    float outputPeakHold;  // linear
    double holdAge;        // seconds since the hold was raised
};
