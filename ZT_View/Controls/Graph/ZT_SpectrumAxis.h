// The data graph's small spectrum analyser: bin powers of a packed real
// FFT block, a cheap decibel curve, a logarithmic frequency axis with
// Catmull-Rom interpolation where columns are closer than one bin and the
// loudest bin where they are wider, and the frequency labels.
//
// The decibel curve is a piecewise quadratic in the mantissa of the
// magnitude instead of a logarithm: 6.0377364 (e - 1 + (2 - f/3) f - 2/3)
// for m = f 2^e, 1 <= f < 2 (power 0.5 gives -3.05 dB where 20 log10
// gives -3.01). Measured against 20 log10: within 0.055 dB for magnitudes
// of 1 to 2, the slope 6.0377 (not 6.0206) adding 0.017 dB per octave
// away from there (0.23 dB at -60 dB).
//
// Thread contract: any thread; no shared state.
#pragma once

#include <cstdint>

namespace ZT_SpectrumAxis {

constexpr int32_t kBins = 1024;
constexpr int32_t kMaxColumns = 1024;
constexpr int32_t kMaxLabels = 31;
constexpr int32_t kLabelEnd = 100000;
constexpr float kLowestFrequency = 50.0f;

// 20 log10(sqrt(power)) by the approximation above; -120 below a
// magnitude of 0.00001.
float levelOfPower(float power);

// The cubic through y0..y3 at t (0..1 between y1 and y2).
inline float catmullRom(float y0, float y1, float y2, float y3, float t) {
    return y1 + t * (y2 - y0) / 2.0f + t * t * (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) +
           t * t * t * (1.5f * y1 - 0.5f * y0 - 1.5f * y2 + 0.5f * y3);
}

// Label count min(31, int(width / 23)) and their x positions
// floor((i + 0.5) width / L + 0.5), followed by kLabelEnd.
int32_t labelPositions(int32_t width, int32_t* positions);

struct Columns {
    float level[kMaxColumns];
    int32_t labelX[kMaxLabels + 1];
    float labelHz[kMaxLabels];
    int32_t labels = 0;
    float startBin = 0, endBin = 0;
};

// Levels per column of a `width`-column axis from 50 Hz to `highestHz` of
// bin powers `power` (kBins) at `binWidth` Hz per bin; label frequencies
// where the columns reach the label positions. False (levels untouched)
// when the bin range is out of bounds (start below 0 or above 500, or
// above the end).
bool scanColumns(const float* power, float binWidth, float highestHz, int32_t width, Columns& out);

}  // namespace ZT_SpectrumAxis
