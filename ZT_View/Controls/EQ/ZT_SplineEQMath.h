// The spline EQ view's numbers as pure functions: one band's biquad at a
// fixed 48 kHz (tan by ZT_EQMath::rationalTan), its magnitude in dB, the
// natural cubic spline through the sampled response, and the axis
// mappings (fastLog2 on the frequency axis). The view draws with these; the
// tests compare them with scipy (freqz, CubicSpline) as an outside oracle.
//
// Spline knots may repeat an x (the handle's column can fall on a grid
// column): such a zero-width interval gets zero coefficients instead of a
// division by zero.
//
// Pure functions: any thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <vector>

namespace ZT_SplineEQMath {

constexpr float kSampleRate = 48000.0f;
constexpr float kQMin = 0.1f, kQMax = 12.0f;
// fastLog2(440), the pitch mapping's reference.
constexpr float kLog2Of440 = 8.786133f;

// Band types.
enum Type : int32_t { kPeak = 0, kLowShelf = 2, kHighShelf = 4 };

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};

// The section of one band (type, frequency in Hz, gain in dB, Q).
Biquad bandBiquad(int32_t type, float frequency, float gain, float q);
// 20 log10 |H| at `frequency` Hz.
float responseDb(const Biquad& section, float frequency);

// The Q of a Q port value (0..100): 0 -> 0.1, 50 -> 4, 100 -> 12.
float qFromPortValue(float v);
// The exponent of that curve, log2((qmax - qmin) / (4 - qmin)).
float qCurveExponent();
// The port value (0..100) of a Q, inverse of qFromPortValue.
float portValueFromQ(float q);
// The frequency of a frequency port value (semitones above 55 Hz), and
// the port value of a frequency.
float frequencyFromPitch(float v);
float pitchFromFrequency(float frequency);

// Natural cubic spline through the knots (x ascending, equal x allowed).
// Its vectors keep their capacity between builds, so a view that reuses
// one Spline allocates only on its first draw.
struct Spline {
    std::vector<float> x, y, b, c, d;
    std::vector<float> h, l, mu, z;  // the solver's scratch
    // Coefficients for `knots`; fewer than 3 knots leave it empty.
    void build(const std::vector<vec2>& knots);
    // S(X) in the segment the rule of the view picks: k - 1 for the first
    // knot k with X <= x_k (0 when k = 0, the last segment past the last
    // start).
    float evaluate(float X) const;
};

// The axis of width `width` from 20 Hz to 20 kHz.
float frequencyToX(float frequency, float width);
float xToFrequency(float x, float width);

}  // namespace ZT_SplineEQMath
