// Measurements on rendered audio for the sound-quality tests: frequency from
// interpolated zero crossings, the amplitude and phase of one frequency by
// projection, power spectra through the project's FFT layer, and scans for
// values that must never appear (NaN, infinities, denormals).
//
// Header only: the Instrument test program and others share it.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "Platform/ZT_RealFFT.h"

namespace ZT_Test {

constexpr double kPi = 3.14159265358979323846;

// The mean frequency of a periodic signal from its rising zero crossings,
// each placed by linear interpolation between the two samples around it;
// 0 with fewer than two crossings. Exact to far below a cent for a clean
// tone over a few hundred periods.
inline double zeroCrossingFrequency(const std::vector<float>& x, double rate, size_t from = 0) {
    double first = -1.0, last = -1.0;
    int64_t count = 0;
    for (size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return 0.0;
    return double(count - 1) * rate / (last - first);
}

// The complex amplitude of frequency f in x[from .. from + whole periods):
// a sine of amplitude a gives |result| = a.
inline std::complex<double> project(const std::vector<float>& x, double rate, double f,
                                    size_t from) {
    const double period = rate / f;
    const size_t periods = size_t(double(x.size() - from) / period);
    const size_t n = size_t(double(periods) * period);
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 2.0 * kPi * f * double(i) / rate;
        sum += double(x[from + i]) * std::complex<double>(std::cos(w), -std::sin(w));
    }
    return 2.0 * sum / double(n);
}

// Power per bin (|DFT|^2 scaled so that a coherent sine of amplitude a puts
// a^2 in its bin) of 2^log2 samples from `from`, times an optional window.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, size_t from, int log2,
                                         const std::vector<float>* window = nullptr) {
    auto fft = ZT_Platform::RealFFT::create(log2);
    const int n = 1 << log2;
    std::vector<float> in(static_cast<size_t>(n)), re(static_cast<size_t>(n / 2)),
        im(static_cast<size_t>(n / 2));
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i) {
        const float w = window ? (*window)[size_t(i)] : 1.0f;
        in[size_t(i)] = x[from + size_t(i)] * w;
        windowSum += w;
    }
    fft->forward(in.data(), re.data(), im.data());
    // forward gives twice the DFT; a sine of amplitude a has |DFT| = a sum(w) / 2.
    std::vector<double> power(static_cast<size_t>(n / 2));
    const double scale = 1.0 / windowSum;
    power[0] = 0.0;  // DC (re[0]) is not looked at; im[0] is the Nyquist bin
    for (int k = 1; k < n / 2; ++k) {
        const double a = double(re[size_t(k)]) * scale, b = double(im[size_t(k)]) * scale;
        power[size_t(k)] = a * a + b * b;
    }
    return power;
}

// The 4-term Blackman-Harris window (side lobes 92 dB down).
inline std::vector<float> blackmanHarris(int n) {
    std::vector<float> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * double(i) / double(n);
        w[size_t(i)] = float(0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                             0.01168 * std::cos(3 * t));
    }
    return w;
}

inline double decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

inline bool allFinite(const float* x, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) return false;
    }
    return true;
}

inline size_t countSubnormals(const float* x, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += std::fpclassify(x[i]) == FP_SUBNORMAL;
    return count;
}

inline float peak(const std::vector<float>& x, size_t from = 0) {
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

}  // namespace ZT_Test
