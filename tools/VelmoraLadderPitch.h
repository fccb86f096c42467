// The pitch at which the voice engine's ladder self-oscillates, measured by
// running it: resonance 100 (k = 2), input gain 0 dB, no input but the
// noise trace every voice feeds it, feedback high-pass as in the default
// patch (50 Hz). Shared by the calibration program and the tests that check
// its tables.
//
// The filter runs until the oscillation has settled (at least 60 periods of
// the expected pitch, and 0.25 s), then the rising zero crossings of the
// 24 dB low-pass output, interpolated linearly between samples, are counted
// over at least 200 periods (and 0.5 s). Repeated runs of the same setting
// agree to 0.002 semitones; the noise comes from a local copy of the
// engine's generator, so a run is reproducible.
//
// Pitches are in the engine's semitones: a pitch p sounds at
// 220 * 2^((p - 69) / 12) Hz, where the oscillators play key p.
#pragma once

#include <cmath>
#include <cstdint>

#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_Noise.h"

namespace VelmoraLadderPitch {

constexpr double kPitchReference = 220.0;
constexpr float kResonance = 2.0f;  // Res 100
constexpr int kFilterHP = 2;        // 50 Hz, the default patch's

inline double frequencyOf(double pitch) {
    return kPitchReference * std::pow(2.0, (pitch - 69.0) / 12.0);
}
inline double pitchOf(double frequency) {
    return 69.0 + 12.0 * std::log2(frequency / kPitchReference);
}

// The sounding pitch of coefficient g at the oversampled rate;
// `expectedPitch` sizes the run. NaN when the filter does not oscillate.
inline double measure(float g, double oversampledRate, double expectedPitch) {
    const double period = oversampledRate / frequencyOf(expectedPitch);
    const int64_t settle = int64_t(std::fmax(60.0 * period, 0.25 * oversampledRate));
    const int64_t span = int64_t(std::fmax(200.0 * period, 0.5 * oversampledRate));
    const float h = Velmora_Ladder::highPassCoefficient(kFilterHP, float(oversampledRate));
    Velmora_Ladder::State state;
    uint32_t noise = 0;
    float previous = 0.0f;
    double first = -1.0, last = -1.0;
    int64_t crossings = 0;
    for (int64_t i = 0; i < settle + span; ++i) {
        const float white = Velmora_Noise::whiteStep(noise);
        const float v = Velmora_Ladder::tick(state, g, kResonance, h, 1.0f, 1.0f, 0.0f, white).lp24;
        if (i >= settle && previous <= 0.0f && v > 0.0f) {
            const double t = double(i - 1) + double(previous) / double(previous - v);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
        previous = v;
    }
    if (crossings < 3) return std::nan("");
    return pitchOf(double(crossings - 1) * oversampledRate / (last - first));
}

// The sounding pitch of a setting (the uncalibrated formula's cutoff).
inline double measureSetting(double setting, double oversampledRate, double expectedPitch) {
    const float scale = Velmora_Ladder::angleScale(float(oversampledRate));
    return measure(Velmora_Ladder::coefficient(float(setting), scale), oversampledRate,
                   expectedPitch);
}

}  // namespace VelmoraLadderPitch
