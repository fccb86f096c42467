// The FFTW-backed real FFT against a plain double-precision DFT, in the packed
// split layout and the scaling the header promises.
#include "Platform/ZT_RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

using ZT_Platform::RealFFT;

std::vector<float> randomSignal(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = dist(rng);
    return v;
}

// Plain DFT of bin k in the packed layout: twice the DFT, Nyquist in im[0].
void referenceBin(const std::vector<float>& x, int k, double& re, double& im) {
    const int n = static_cast<int>(x.size());
    double sr = 0.0, si = 0.0;
    for (int t = 0; t < n; ++t) {
        // (k * t) mod n keeps the angle exact for large k * t.
        const double a = -2.0 * std::numbers::pi * static_cast<double>((int64_t(k) * t) % n) / n;
        sr += x[t] * std::cos(a);
        si += x[t] * std::sin(a);
    }
    re = 2.0 * sr;
    im = 2.0 * si;
}

// Bins to check: all of them for small sizes; DC, Nyquist, the edges and a
// spread of others for the large ones, where an O(N^2) reference is too slow
// for a sanitizer build.
std::vector<int> binsToCheck(int n) {
    std::vector<int> bins;
    if (n <= 2048) {
        for (int k = 0; k <= n / 2; ++k) bins.push_back(k);
        return bins;
    }
    for (int k : {0, 1, 2, 3, n / 4, n / 2 - 2, n / 2 - 1, n / 2}) bins.push_back(k);
    for (int k = 5; k < n / 2; k += n / 64 + 7) bins.push_back(k);
    return bins;
}

// Relative RMS distance between the set-up's packed spectrum and the plain
// DFT over the checked bins.
double spectrumError(const std::vector<float>& x, const std::vector<float>& re,
                     const std::vector<float>& im) {
    const int n = static_cast<int>(x.size());
    double diff = 0.0, norm = 0.0;
    for (int k : binsToCheck(n)) {
        double rr, ri;
        referenceBin(x, k, rr, ri);
        double gotRe, gotIm;
        if (k == 0) {
            gotRe = re[0], gotIm = 0.0, ri = 0.0;
        } else if (k == n / 2) {
            gotRe = im[0], gotIm = 0.0, ri = 0.0;
        } else {
            gotRe = re[k], gotIm = im[k];
        }
        diff += (gotRe - rr) * (gotRe - rr) + (gotIm - ri) * (gotIm - ri);
        norm += rr * rr + ri * ri;
    }
    return std::sqrt(diff / norm);
}

// Plain inverse of the packed layout at sample t (see the header's formula).
double referenceSample(const std::vector<float>& re, const std::vector<float>& im, int t) {
    const int n = static_cast<int>(re.size()) * 2;
    double sum = re[0] + im[0] * ((t & 1) ? -1.0 : 1.0);
    for (int k = 1; k < n / 2; ++k) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>((int64_t(k) * t) % n) / n;
        sum += 2.0 * (re[k] * std::cos(a) - im[k] * std::sin(a));
    }
    return sum / (2.0 * n);
}

constexpr double kTolerance = 2e-6;  // relative RMS; float FFTs land near 1e-7

class RealFFTSizes : public ::testing::TestWithParam<int> {};

TEST_P(RealFFTSizes, ForwardMatchesPlainDft) {
    auto fft = RealFFT::create(GetParam());
    ASSERT_NE(fft, nullptr);
    const int n = fft->size();
    const auto x = randomSignal(n, 17u + n);
    std::vector<float> re(n / 2), im(n / 2);
    fft->forward(x.data(), re.data(), im.data());
    EXPECT_LT(spectrumError(x, re, im), kTolerance);

    // The comparison can fail: one sample of the reference's input changed.
    auto wrong = x;
    wrong[n / 3] += 0.25f;
    EXPECT_GT(spectrumError(wrong, re, im), 100 * kTolerance);
}

TEST_P(RealFFTSizes, InverseMatchesPlainSynthesisAndUndoesForward) {
    auto fft = RealFFT::create(GetParam());
    ASSERT_NE(fft, nullptr);
    const int n = fft->size();
    auto re = randomSignal(n / 2, 3u + n), im = randomSignal(n / 2, 5u + n);
    std::vector<float> out(n);
    fft->inverse(re.data(), im.data(), out.data());
    double diff = 0.0, norm = 0.0;
    for (int t = 0; t < n; t += (n <= 2048 ? 1 : 97)) {
        const double ref = referenceSample(re, im, t);
        diff += (out[t] - ref) * (out[t] - ref);
        norm += ref * ref;
    }
    EXPECT_LT(std::sqrt(diff / norm), kTolerance);

    const auto x = randomSignal(n, 11u + n);
    std::vector<float> back(n);
    fft->forward(x.data(), re.data(), im.data());
    fft->inverse(re.data(), im.data(), back.data());
    double maxErr = 0.0;
    for (int t = 0; t < n; ++t) maxErr = std::max(maxErr, double(std::fabs(back[t] - x[t])));
    EXPECT_LT(maxErr, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(AllSizes, RealFFTSizes, ::testing::Values(11, 12, 13, 14));

TEST(RealFFT, KnownSpectraPinLayoutAndScale) {
    auto fft = RealFFT::create(11);
    ASSERT_NE(fft, nullptr);
    const int n = 2048;
    struct Case {
        const char* why;
        float (*signal)(int t);
        int bin;         // bin expected to carry the energy; n/2 = Nyquist
        float expectRe;  // at re[bin] (re[0] for DC, im[0] for Nyquist)
        float expectIm;
    };
    const Case cases[] = {
        {"constant 1 lands in re[0] as 2N", [](int) { return 1.0f; }, 0, 2.0f * n, 0.0f},
        {"alternating +-1 is the Nyquist term, packed into im[0]",
         [](int t) { return (t & 1) ? -1.0f : 1.0f; }, n / 2, 2.0f * n, 0.0f},
        {"full-scale cosine at bin 5 reads N (twice N/2), so re/2048 = 1 at 2048 points",
         [](int t) { return float(std::cos(2.0 * std::numbers::pi * 5 * t / 2048)); }, 5, float(n),
         0.0f},
        {"sine at bin 9 has a negative imaginary part of N",
         [](int t) { return float(std::sin(2.0 * std::numbers::pi * 9 * t / 2048)); }, 9, 0.0f,
         -float(n)},
    };
    std::vector<float> x(n), re(n / 2), im(n / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (int t = 0; t < n; ++t) x[t] = c.signal(t);
        fft->forward(x.data(), re.data(), im.data());
        for (int k = 0; k < n / 2; ++k) {
            float wantRe = 0.0f, wantIm = 0.0f;
            if (k == 0 && c.bin == 0) wantRe = c.expectRe;
            if (k == 0 && c.bin == n / 2) wantIm = c.expectRe;
            if (k == c.bin && k != 0) wantRe = c.expectRe, wantIm = c.expectIm;
            ASSERT_NEAR(re[k], wantRe, 2e-3) << "re bin " << k;
            ASSERT_NEAR(im[k], wantIm, 2e-3) << "im bin " << k;
        }
    }
}

TEST(RealFFT, UnalignedAndOverlappingBuffersGiveTheSameResult) {
    auto fft = RealFFT::create(12);
    ASSERT_NE(fft, nullptr);
    const int n = fft->size();
    const auto x = randomSignal(n, 99);
    std::vector<float> re(n / 2), im(n / 2), out(n);
    fft->forward(x.data(), re.data(), im.data());
    fft->inverse(re.data(), im.data(), out.data());

    // One float off the allocator's alignment: the copy path.
    std::vector<float> shifted(n + 1), reS(n / 2 + 1), imS(n / 2 + 1), outS(n + 1);
    std::copy(x.begin(), x.end(), shifted.begin() + 1);
    fft->forward(shifted.data() + 1, reS.data() + 1, imS.data() + 1);
    fft->inverse(reS.data() + 1, imS.data() + 1, outS.data() + 1);
    for (int k = 0; k < n / 2; ++k) {
        ASSERT_EQ(reS[k + 1], re[k]);
        ASSERT_EQ(imS[k + 1], im[k]);
    }
    for (int t = 0; t < n; ++t) ASSERT_EQ(outS[t + 1], out[t]);

    // In place in one split buffer (re then im), as the engine's work buffer
    // is used.
    std::vector<float> buffer = x;
    fft->forward(buffer.data(), buffer.data(), buffer.data() + n / 2);
    for (int k = 0; k < n / 2; ++k) {
        ASSERT_EQ(buffer[k], re[k]);
        ASSERT_EQ(buffer[n / 2 + k], im[k]);
    }
    fft->inverse(buffer.data(), buffer.data() + n / 2, buffer.data());
    for (int t = 0; t < n; ++t) ASSERT_EQ(buffer[t], out[t]);
}

TEST(RealFFT, RefusesSizesOutsideTheRange) {
    EXPECT_EQ(RealFFT::create(10), nullptr);
    EXPECT_EQ(RealFFT::create(15), nullptr);
    EXPECT_EQ(RealFFT::create(-1), nullptr);
    auto fft = RealFFT::create(13);
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(fft->size(), 8192);
    EXPECT_EQ(fft->log2Size(), 13);
}

// Engines are made on several hosts' threads at once; planning must be
// serialised and every set-up must still compute the same transform.
TEST(RealFFT, SetUpsMadeOnManyThreadsAgree) {
    const auto x = randomSignal(2048, 5);
    std::vector<float> wantRe(1024), wantIm(1024);
    RealFFT::create(11)->forward(x.data(), wantRe.data(), wantIm.data());

    constexpr int kThreads = 4;
    std::vector<int> mismatches(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            int bad = 0;
            for (int round = 0; round < 3; ++round) {
                for (int log2 = RealFFT::kMinLog2Size; log2 <= RealFFT::kMaxLog2Size; ++log2) {
                    auto fft = RealFFT::create(log2);
                    if (!fft) return;
                    if (log2 != 11) continue;
                    std::vector<float> re(1024), im(1024);
                    fft->forward(x.data(), re.data(), im.data());
                    bad += re != wantRe || im != wantIm;
                }
            }
            mismatches[i] = bad;
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(mismatches[i], 0) << "thread " << i;
}

}  // namespace
