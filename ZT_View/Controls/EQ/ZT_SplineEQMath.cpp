/*
 * Turns EQ band settings into filter coefficients, computes their level in dB, and converts
 * between port values, physical units and pixel positions. The result of bandBiquad feeds
 * responseDb, and levels sampled that way can serve as knots for Spline::build. That build must
 * run before evaluate, which reads the coefficient vectors it fills. Only Spline holds state; the
 * other functions work from their arguments and constants.
 */
#include "ZT_View/Controls/EQ/ZT_SplineEQMath.h"

#include "ZT_View/Controls/EQ/ZT_EQMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <complex>

namespace ZT_SplineEQMath {

namespace {

constexpr float kFMin = 20.0f, kFMax = 20000.0f;

}  // namespace

// A is the square root of the linear gain, so A * A is the full boost: +20 dB gives A * A = 10.
// The peak reaches it at its centre, the low shelf at 0 Hz and the high shelf at half the sample
// rate. A type that is neither shelf is treated as a peak.
Biquad bandBiquad(int32_t type, float frequency, float gain, float q) {
    // The coefficients in double: at 20 Hz K'^2 is about 2e-6, and in
    // float the sums a0 + a1 + a2 = 4 K'^2 that set the low end of the
    // response would keep only a few bits of it.
    const double A = std::pow(10.0, static_cast<double>(gain) * 0.025);
    const double K = ZT_EQMath::rationalTan(std::numbers::pi_v<float> * frequency / kSampleRate);
    // Maps Q 0.1..12 linearly to 0.1..2.0; only the shelves use it.
    const double s = (static_cast<double>(q) - kQMin) / (kQMax - kQMin) * 1.9 + 0.1;
    double k = K, a = 0, c = 0, d = 0, g = 1;
    switch (type) {
        case kLowShelf:
            k = K / std::sqrt(A);
            a = 1.0 / s;
            c = (A - 1.0) / s;
            d = A * A - 1.0;
            break;
        case kHighShelf:
            k = K * std::sqrt(A);
            a = 1.0 / s;
            c = (1.0 - A) * A / s;
            d = 1.0 - A * A;
            g = A * A;
            break;
        default:  // peak
            a = 1.0 / (q * A);
            c = (A * A - 1.0) / (q * A);
            break;
    }
    Biquad r;
    r.a0 = k * k + a * k + 1.0;
    r.a1 = 2.0 * k * k - 2.0;
    r.a2 = k * k - a * k + 1.0;
    r.b0 = g * r.a0 + c * k + d * k * k;
    r.b1 = g * r.a1 + 2.0 * d * k * k;
    r.b2 = g * r.a2 - c * k + d * k * k;
    return r;
}

// Evaluates the section on the unit circle. a0 need not be 1, because a common factor cancels in
// the ratio.
float responseDb(const Biquad& s, float frequency) {
    const double w = 2.0 * std::numbers::pi * frequency / kSampleRate;
    const std::complex<double> z(std::cos(w), std::sin(w));
    const std::complex<double> h =
        (s.b0 * z * z + s.b1 * z + s.b2) / (s.a0 * z * z + s.a1 * z + s.a2);
    return static_cast<float>(20.0 * std::log10(std::abs(h)));
}

// 11.9 / 3.9 gives about 1.61, and 0.5 to that power is 3.9 / 11.9, which puts Q 4 at port value
// 50.
float qCurveExponent() {
    return std::log2((kQMax - kQMin) / (4.0f - kQMin));
}

float qFromPortValue(float v) {
    const float n = std::clamp(v / 100.0f, 0.0f, 1.0f);
    return kQMin + (kQMax - kQMin) * std::pow(n, qCurveExponent());
}

float portValueFromQ(float q) {
    const float n = std::clamp((q - kQMin) / (kQMax - kQMin), 0.0f, 1.0f);
    return 100.0f * std::pow(n, 1.0f / qCurveExponent());
}

float frequencyFromPitch(float v) {
    // 57 - 69 is -12, so 0 gives 55 Hz and 36 gives 440 Hz.
    return 110.0f * ZT_EQMath::fastPow2((v + 57.0f - 69.0f) / 12.0f);
}

float pitchFromFrequency(float frequency) {
    return 12.0f * (ZT_EQMath::fastLog2(frequency) - kLog2Of440) + 69.0f - 33.0f;
}

float frequencyToX(float frequency, float width) {
    const float f = std::clamp(frequency, kFMin, kFMax);
    // The ends go through the same fastLog2 as f, so 20 Hz lands on 0 and 20 kHz on width.
    const float lo = ZT_EQMath::fastLog2(kFMin), hi = ZT_EQMath::fastLog2(kFMax);
    return (ZT_EQMath::fastLog2(f) - lo) / (hi - lo) * width;
}

float xToFrequency(float x, float width) {
    const float lo = ZT_EQMath::fastLog2(kFMin), hi = ZT_EQMath::fastLog2(kFMax);
    if (width <= 0.0f) return std::exp2(lo);
    return std::exp2(lo + x / width * (hi - lo));
}

void Spline::build(const std::vector<vec2>& knots) {
    const size_t n = knots.size();
    x.resize(n);
    y.resize(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = knots[i].x;
        y[i] = knots[i].y;
    }
    b.assign(n, 0.0f);
    c.assign(n, 0.0f);
    d.assign(n, 0.0f);
    if (n < 3) return;
    h.assign(n - 1, 0.0f);
    l.assign(n, 0.0f);
    mu.assign(n, 0.0f);
    z.assign(n, 0.0f);
    for (size_t i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i];
    // With mu[0] and z[0] at zero, the back substitution ends in c[0] = 0, the natural end
    // condition.
    l[0] = 1.0f;
    for (size_t i = 1; i + 1 < n; ++i) {
        l[i] = 2.0f * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
        // l[i] is zero when three neighbouring knots share one x.
        mu[i] = l[i] != 0.0f ? h[i] / l[i] : 0.0f;
        const float alpha =
            (h[i] != 0.0f && h[i - 1] != 0.0f)
                ? 3.0f * (y[i + 1] - y[i]) / h[i] - 3.0f * (y[i] - y[i - 1]) / h[i - 1]
                : 0.0f;
        z[i] = l[i] != 0.0f ? (alpha - h[i - 1] * z[i - 1]) / l[i] : 0.0f;
    }
    c[n - 1] = 0.0f;
    // Runs backwards because c[j] needs c[j + 1]. Knots (0,0), (1,1), (2,0) give c[1] = -1.5, b[0]
    // = 1.5 and d[0] = -0.5.
    for (size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        if (h[j] != 0.0f) {
            b[j] = (y[j + 1] - y[j]) / h[j] - h[j] * (c[j + 1] + 2.0f * c[j]) / 3.0f;
            d[j] = (c[j + 1] - c[j]) / (3.0f * h[j]);
        } else {
            b[j] = d[j] = 0.0f;
        }
    }
}

float Spline::evaluate(float X) const {
    const size_t n = x.size();
    if (n < 2) return n == 1 ? y[0] : 0.0f;
    size_t k = 0;
    while (k < n && X > x[k]) ++k;
    // An X equal to a knot belongs to the segment on its left; an X outside the knots extends the
    // first or last segment.
    size_t segment = k == 0 ? 0 : k - 1;
    segment = std::min(segment, n - 2);
    const float t = X - x[segment];
    return y[segment] + b[segment] * t + c[segment] * t * t + d[segment] * t * t * t;
}

}  // namespace ZT_SplineEQMath
