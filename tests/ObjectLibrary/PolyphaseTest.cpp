// The half-band decimators: their measured frequency response against the
// closed form of the two allpass branches, the vector code against the
// scalar reference, and the block rules (n = 0, frames read and written,
// state carried across calls, any alignment).
#include "ObjectLibrary/ZT_Polyphase.h"
#include "ObjectLibrary/ZT_PolyphaseReference.h"
#include "Platform/ZT_RealFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using ZT_Polyphase::HalfBandState;
using Complex = std::complex<double>;

// Closed form of one stage at f cycles per high-rate sample:
// 0.5 (A(z^2) + z^-1 B(z^2)) with the float coefficients the code uses.
Complex halfBand(double f) {
    const Complex z = std::polar(1.0, 2.0 * std::numbers::pi * f);
    const Complex z2inv = 1.0 / (z * z);
    Complex a = 1.0, b = 1.0;
    for (int k = 0; k < 6; ++k) {
        const double ca = ZT_Polyphase::kBranchA[k], cb = ZT_Polyphase::kBranchB[k];
        a *= (ca + z2inv) / (1.0 + ca * z2inv);
        b *= (cb + z2inv) / (1.0 + cb * z2inv);
    }
    return 0.5 * (a + b / z);
}

// Runs one decimator over `frames` stereo frames; `factor` 2 or 4.
struct Decimator {
    int factor;
    bool vector;  // the engine's code, else the scalar reference
    HalfBandState s2, s1;

    void run(float* left, float* right, float* buffer, int n) {
        if (factor == 2) {
            if (vector)
                ZT_Polyphase::decimate2x(left, right, buffer, n, s1);
            else
                ZT_PolyphaseReference::decimate2x(left, right, buffer, n, s1);
        } else {
            if (vector)
                ZT_Polyphase::decimate4x(left, right, buffer, n, s2, s1);
            else
                ZT_PolyphaseReference::decimate4x(left, right, buffer, n, s2, s1);
        }
    }
};

// The impulse response at the high rate, N points: the decimator is
// time-varying, so it is put together from `factor` runs, the impulse at
// high-rate frame j giving the taps h[factor m - j].
std::vector<float> impulseResponse(int factor, int N) {
    std::vector<float> h(N, 0.0f);
    const int n = N / factor;
    std::vector<float> buffer(2 * N), left(n), right(n);
    for (int j = 0; j < factor; ++j) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        buffer[2 * j] = 1.0f;      // left
        buffer[2 * j + 1] = 0.5f;  // right, at half the size
        Decimator d{factor, true, {}, {}};
        d.run(left.data(), right.data(), buffer.data(), n);
        for (int m = 0; m < n; ++m) {
            // Exact for normal numbers; the tail decays into denormals,
            // where halving rounds.
            EXPECT_NEAR(right[m], 0.5f * left[m], 1e-37f) << "channels mix at output " << m;
            const int tap = factor * m - j;
            if (tap >= 0)
                h[tap] = left[m];
            else
                EXPECT_EQ(left[m], 0.0f) << "output before the impulse";
        }
    }
    return h;
}

struct ResponseCase {
    const char* name;
    int factor;
    double passEdge;  // flat within 0.01 dB up to here (cycles per high-rate sample)
    double stopEdge;  // at least 100 dB down from here to the high rate's Nyquist
};

// The 4:1 cascade is H(f) H(2f) at the quadruple rate: its edges are the
// 2:1 edges relative to the middle rate, halved.
const ResponseCase kResponseCases[] = {
    {"2x", 2, 0.248, 0.255},
    {"4x", 4, 0.124, 0.1275},
};

TEST(Polyphase, ImpulseResponseMatchesTheHalfBandClosedForm) {
    constexpr int kLog2 = 14;
    constexpr int N = 1 << kLog2;
    auto fft = ZT_Platform::RealFFT::create(kLog2);
    ASSERT_TRUE(fft);
    for (const ResponseCase& c : kResponseCases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> h = impulseResponse(c.factor, N);
        // The tail beyond N is what the FFT leaves out; it must be far
        // below the stopband figure for the measurement to mean anything.
        float tail = 0.0f;
        for (int i = N - 256; i < N; ++i) tail = std::max(tail, std::fabs(h[i]));
        EXPECT_LT(tail, 1e-9f);

        std::vector<float> re(N / 2), im(N / 2);
        fft->forward(h.data(), re.data(), im.data());
        double passDeviationDb = 0.0, stopPeakDb = -400.0, closedFormError = 0.0;
        for (int k = 0; k <= N / 2; ++k) {
            // Forward bins are twice the DFT; bin N/2 sits in im[0].
            const Complex measured = k == 0       ? Complex(re[0], 0.0) * 0.5
                                     : k == N / 2 ? Complex(im[0], 0.0) * 0.5
                                                  : Complex(re[k], im[k]) * 0.5;
            const double f = static_cast<double>(k) / N;
            const Complex expected = c.factor == 2 ? halfBand(f) : halfBand(f) * halfBand(2.0 * f);
            closedFormError = std::max(closedFormError, std::abs(measured - expected));
            const double db = 20.0 * std::log10(std::max(std::abs(measured), 1e-30));
            if (f <= c.passEdge) passDeviationDb = std::max(passDeviationDb, std::fabs(db));
            if (f >= c.stopEdge) stopPeakDb = std::max(stopPeakDb, db);
        }
        std::printf(
            "%s: passband deviation %.5f dB up to %.4f, stopband peak %.2f dB from %.4f, "
            "largest difference from the closed form %.3g\n",
            c.name, passDeviationDb, c.passEdge, stopPeakDb, c.stopEdge, closedFormError);
        EXPECT_LE(passDeviationDb, 0.01);
        EXPECT_LE(stopPeakDb, -100.0);
        // Measured 1.3e-6 (2x) and 1.8e-6 (4x), about -115 dB: float
        // rounding of the filter (a double-precision DFT of the same taps
        // puts it at 4.9e-7) plus that of the float FFT.
        EXPECT_LT(closedFormError, 3e-6);
    }
}

TEST(Polyphase, ConstantInputSettlesAtItself) {
    for (int factor : {2, 4}) {
        SCOPED_TRACE(factor);
        constexpr int n = 2048;
        std::vector<float> buffer(2 * factor * n), left(n), right(n);
        for (size_t i = 0; i < buffer.size(); i += 2) {
            buffer[i] = 0.75f;
            buffer[i + 1] = -0.25f;
        }
        Decimator d{factor, true, {}, {}};
        d.run(left.data(), right.data(), buffer.data(), n);
        // Unit gain at 0 Hz; float rounding in the sections leaves the
        // settled value some ulps off (measured 1.1e-6 at 4x).
        EXPECT_NEAR(left[n - 1], 0.75f, 1e-5f);
        EXPECT_NEAR(right[n - 1], -0.25f, 1e-5f);
    }
}

TEST(Polyphase, ZeroFramesTouchNothing) {
    for (int factor : {2, 4}) {
        for (bool vector : {true, false}) {
            SCOPED_TRACE(testing::Message() << factor << (vector ? " vector" : " reference"));
            Decimator d{factor, vector, {}, {}};
            for (int k = 0; k < 7; ++k)
                for (int l = 0; l < 4; ++l) d.s1.v[k][l] = d.s2.v[k][l] = 0.1f * (k + l);
            const HalfBandState before1 = d.s1, before2 = d.s2;
            float buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8}, left = 42.0f, right = 43.0f;
            d.run(&left, &right, buffer, 0);
            EXPECT_EQ(left, 42.0f);
            EXPECT_EQ(right, 43.0f);
            EXPECT_EQ(buffer[0], 1.0f);
            EXPECT_EQ(std::memcmp(&before1, &d.s1, sizeof before1), 0);
            EXPECT_EQ(std::memcmp(&before2, &d.s2, sizeof before2), 0);
        }
    }
}

// n outputs read exactly factor * n frames: NaNs behind them never reach an
// output, and nothing is written past left[n - 1] and right[n - 1].
TEST(Polyphase, ReadsFactorTimesNFramesAndWritesN) {
    for (int factor : {2, 4}) {
        for (int n : {1, 3, 4, 5, 9}) {
            for (bool vector : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << factor << "x n=" << n << (vector ? " vector" : " ref"));
                std::vector<float> buffer(2 * factor * (n + 4),
                                          std::numeric_limits<float>::quiet_NaN());
                for (int i = 0; i < 2 * factor * n; ++i) buffer[i] = 0.5f;
                std::vector<float> left(n + 4, 7.0f), right(n + 4, 7.0f);
                Decimator d{factor, vector, {}, {}};
                d.run(left.data(), right.data(), buffer.data(), n);
                for (int m = 0; m < n; ++m) {
                    EXPECT_TRUE(std::isfinite(left[m]) && std::isfinite(right[m])) << m;
                }
                for (int m = n; m < n + 4; ++m) EXPECT_EQ(left[m] + right[m], 14.0f) << m;
            }
        }
    }
}

// Largest difference between the vector decimator, fed in blocks of
// varying size, and the reference, fed in one call; outputs and the final
// states both count. `corrupt` changes one input sample of the reference's
// copy, which the comparison must notice.
float vectorAgainstReference(int factor, bool corrupt) {
    constexpr int kFrames = 1000;  // output frames
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> input(2 * factor * kFrames);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * noise(rng) + 0.5f * static_cast<float>(std::sin(0.01 * i));

    std::vector<float> refBuffer = input, refLeft(kFrames), refRight(kFrames);
    if (corrupt) refBuffer[2 * factor * 500 + 3] += 1e-3f;
    Decimator reference{factor, false, {}, {}};
    reference.run(refLeft.data(), refRight.data(), refBuffer.data(), kFrames);

    // Block sizes cover the four-at-a-time loop, its remainder and n = 0.
    const int blocks[] = {1, 0, 2, 3, 4, 5, 7, 16, 33, 64};
    std::vector<float> left(kFrames), right(kFrames), work;
    Decimator fast{factor, true, {}, {}};
    int done = 0;
    for (int b = 0; done < kFrames; ++b) {
        const int n = std::min(blocks[b % std::size(blocks)], kFrames - done);
        work.assign(input.begin() + 2 * factor * done, input.begin() + 2 * factor * (done + n));
        fast.run(left.data() + done, right.data() + done, work.data(), n);
        done += n;
    }
    float worst = 0.0f;
    for (int m = 0; m < kFrames; ++m) {
        worst = std::max(worst, std::fabs(left[m] - refLeft[m]));
        worst = std::max(worst, std::fabs(right[m] - refRight[m]));
    }
    for (int k = 0; k < 7; ++k) {
        for (int l = 0; l < 4; ++l) {
            worst = std::max(worst, std::fabs(fast.s1.v[k][l] - reference.s1.v[k][l]));
            worst = std::max(worst, std::fabs(fast.s2.v[k][l] - reference.s2.v[k][l]));
        }
    }
    return worst;
}

TEST(Polyphase, VectorCodeMatchesTheScalarReference) {
    for (int factor : {2, 4}) {
        SCOPED_TRACE(factor);
        // The same operations in the same order: equal to the bit unless
        // the compiler fuses multiply-adds, which stays far below 1e-6.
        const float difference = vectorAgainstReference(factor, false);
        std::printf("%dx: vector against reference, largest difference %g\n", factor, difference);
        EXPECT_LE(difference, 1e-6f);
        // One input sample off by 1e-3 shows that the comparison can fail.
        EXPECT_GT(vectorAgainstReference(factor, true), 1e-5f);
    }
}

// Two voices' 2:1 stage in one eight-lane pass, then each voice's split,
// against decimate2x on each voice alone: the same bits, outputs and
// states, in blocks of every size the four-at-a-time split meets (the
// engine pairs voices with different histories, so the states differ).
TEST(Polyphase, PairedStageAndSplitAreDecimate2xToTheBit) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    constexpr int kFrames = 600;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> input[2];
    HalfBandState alone[2], paired[2];
    for (int v = 0; v < 2; ++v) {
        input[v].resize(4 * kFrames);
        for (size_t i = 0; i < input[v].size(); ++i)
            input[v][i] = noise(rng) * (v ? 0.25f : 1.0f) + std::sin(0.003f * (v + 1) * i);
        // A history of its own for each voice's state.
        std::vector<float> warm(64 * (v + 1)), l(16 * (v + 1)), r(16 * (v + 1));
        for (float& x : warm) x = noise(rng);
        ZT_Polyphase::decimate2x(l.data(), r.data(), warm.data(), 16 * (v + 1), alone[v]);
        paired[v] = alone[v];
    }
    const int blocks[] = {1, 0, 2, 3, 4, 5, 7, 16, 33, 64};
    std::vector<float> out[2][2], ref[2][2], work[2], refWork;
    for (int v = 0; v < 2; ++v) {
        for (int c = 0; c < 2; ++c) {
            out[v][c].assign(kFrames, 0.0f);
            ref[v][c].assign(kFrames, 0.0f);
        }
    }
    int done = 0;
    for (int b = 0; done < kFrames; ++b) {
        const int n = std::min(blocks[b % std::size(blocks)], kFrames - done);
        for (int v = 0; v < 2; ++v) {
            work[v].assign(input[v].begin() + 4 * done, input[v].begin() + 4 * (done + n));
            refWork = work[v];
            ZT_Polyphase::decimate2x(ref[v][0].data() + done, ref[v][1].data() + done,
                                     refWork.data(), n, alone[v]);
        }
        ZT_Polyphase::stage2xPair(work[0].data(), paired[0], work[1].data(), paired[1], n);
        for (int v = 0; v < 2; ++v) {
            ZT_Polyphase::split2x(out[v][0].data() + done, out[v][1].data() + done, work[v].data(),
                                  n);
        }
        done += n;
    }
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        for (int c = 0; c < 2; ++c) EXPECT_EQ(out[v][c], ref[v][c]);
        EXPECT_EQ(0, std::memcmp(&alone[v], &paired[v], sizeof(HalfBandState)));
    }
    // Non-trivial output: the comparison had something to compare.
    EXPECT_GT(*std::max_element(ref[1][0].begin(), ref[1][0].end()), 0.1f);
}

// The engine keeps its buffers 16-byte aligned, but a misplaced one filters
// the same in place of stopping the program on the audio thread.
TEST(Polyphase, AnyAlignmentGivesTheSameOutput) {
    for (int factor : {2, 4}) {
        SCOPED_TRACE(factor);
        constexpr int n = 37;
        std::vector<float> input(2 * factor * n);
        for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.37f * i);
        alignas(16) float storage[2 * 4 * n + 1];
        std::vector<float> left(n), right(n), left2(n + 1), right2(n + 1);
        Decimator a{factor, true, {}, {}}, b{factor, true, {}, {}};
        std::copy(input.begin(), input.end(), storage);
        a.run(left.data(), right.data(), storage, n);
        std::copy(input.begin(), input.end(), storage + 1);  // 4 bytes off, outputs too
        b.run(left2.data() + 1, right2.data() + 1, storage + 1, n);
        for (int m = 0; m < n; ++m) {
            EXPECT_EQ(left[m], left2[m + 1]) << m;
            EXPECT_EQ(right[m], right2[m + 1]) << m;
        }
    }
}

}  // namespace
