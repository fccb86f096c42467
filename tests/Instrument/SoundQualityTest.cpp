// Measured sound of the voice engine's per-sample path: pitch, purity of
// the plain oscillator, the ladder's small-signal response against its
// closed form, the DC blocker's corner, aliasing of a chromatic sweep, the
// shapes the phase distortion and fractal shaper give, the utilities and
// the CV outputs.
//
// The engine runs alone for voice 0 (ModuleRig), its key rows filled by
// hand, so every figure is the engine's own; the product-level tests
// (silence, NaN, denormal tails) go through the real render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <complex>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_Filter.h"
#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_Lag.h"
#include "Instrument/Velmora_ModOsc.h"
#include "Instrument/Velmora_Multiple.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_Noise.h"
#include "Instrument/Velmora_OscSetup.h"
#include "ObjectLibrary/ZT_FastMath.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/ModuleRig.h"
#include "tests/support/VectorPaths.h"

using namespace ZT_Test;

namespace {

using Osc = Velmora_Osc;
using Filter = Velmora_Filter<Velmora_OscParams>;
using Multiple = Velmora_Multiple<Velmora_OscParams>;

// The engine with the product's parameter modules under a voice circuit.
struct VoiceRig : ModuleRig {
    Osc* osc = nullptr;

    explicit VoiceRig(double rate = 48000.0)
        : ModuleRig([this](ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              osc = new Osc(&e, "PhsIV: Pulsemire");
              vcc->add(osc);
              osc->add(new Velmora_ModOsc(&e, "Osc1: Oscillator1", osc, 0));
              osc->add(new Velmora_ModOsc(&e, "Osc2: Oscillator2", osc, 1));
              osc->add(new Multiple(&e, "Multi1: Multiple1", osc, 0));
              osc->add(new Multiple(&e, "Multi2: Multiple2", osc, 1));
              osc->add(new Filter(&e, "Filt1: Filter1", osc, 0));
              osc->add(new Velmora_Lag(&e, "Lag1: Lag1", osc, 0));
          }),
          rate(rate) {
        engage(rate);
        info->tempo = 120.0;
    }

    Velmora_OscParams& p() { return *osc->params(); }
    Velmora_OscVoice& voice() { return *osc->voice(0); }

    // Both key rows at MIDI-like pitch `key` (the row holds (key - 64) / 64).
    void key(float pitch) {
        for (int32_t k : {p().keyRow, p().keyRow + 1}) {
            std::fill(lane(k), lane(k) + ZT_LANE_ENTRIES, (pitch - 64.0f) / 64.0f);
        }
    }

    // One call of `slices` slices (from slice 0) of voice 0.
    void call(int32_t slices = 4) {
        run(osc, 0, 0, slices);
        nextChunk();
    }

    // `frames` host frames of voice 0 (whole chunks), left and right.
    void render(int32_t frames) {
        left.clear();
        right.clear();
        const ZT_RoutingRecord r = recordFor(osc, 0);
        for (int32_t done = 0; done < frames; done += ZT_CHUNK_FRAMES) {
            run(osc, 0, 0, ZT_CHUNK_UNITS);
            const float* l = info->busChannel(r.outputChannel);
            const float* rr = info->busChannel(r.outputChannel + 1);
            left.insert(left.end(), l, l + ZT_CHUNK_FRAMES);
            right.insert(right.end(), rr, rr + ZT_CHUNK_FRAMES);
            nextChunk();
        }
    }

    // Oscillator `slot` as a sine of `hz` (the table is read twice per
    // phase cycle): the Hertz mode at hz / 2 / multiplier, times the
    // multiplier.
    void sineAt(int32_t slot, float hz, float multiplier = 10.0f) {
        p().tuneMode[slot] = 3;
        p().tune[slot] = hz * 0.5f / multiplier;
        p().fineType[slot] = 3;
        p().fine[slot] = multiplier;
    }

    double rate;
    std::vector<float> left, right;
};

double cents(double measured, double expected) {
    return 1200.0 * std::log2(measured / expected);
}

// The tests of the per-sample path (pitch, purity, filters, aliasing,
// shapes, slots) run on every vector path this processor has: the rig's
// engine engages inside the test, on the forced path.
class SoundQualityOnPath : public ::testing::TestWithParam<Velmora_VectorPath> {
    ForcedVectorPath m_forced{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Paths, SoundQualityOnPath, ::testing::ValuesIn(runnableVectorPaths()),
                         [](const ::testing::TestParamInfo<Velmora_VectorPath>& info) {
                             switch (info.param) {
                                 case Velmora_VectorPath::kAvx2:
                                     return "Avx2";
                                 case Velmora_VectorPath::kAvx2Pairs:
                                     return "Avx2Pairs";
                                 default:
                                     return "Sse2";
                             }
                         });

}  // namespace

// ---------------------------------------------------------------- pitch and purity

// Key P sounds at 220 * 2^((P - 69) / 12) Hz with the default oscillator;
// the powers of two are the engine's polynomial (at most 0.27 cent off).
TEST_P(SoundQualityOnPath, AHeldNoteSoundsAtTheSettledPitch) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (float key : {33.0f, 57.0f, 69.0f, 76.0f, 93.0f, 105.0f}) {
            VoiceRig rig(rate);
            rig.key(key);
            rig.render(int32_t(rate * 0.4));
            const double expected = 220.0 * std::pow(2.0, (key - 69.0) / 12.0);
            // After the DC blocker's start (its time constant is 8 ms).
            const double f = zeroCrossingFrequency(rig.left, rate, size_t(rate * 0.1));
            EXPECT_NEAR(cents(f, expected), 0.0, 1.0) << rate << " Hz, key " << key;
        }
    }
}

// 375 Hz fits 128 periods into 16,384 samples at 48 kHz and its increment
// (2^-9 per oversampled sample) is exact, so every bin but the tone's holds
// only what the path adds: table interpolation, decimator, DC blocker.
TEST_P(SoundQualityOnPath, TheDefaultOscillatorIsAPureSine) {
    VoiceRig rig;
    rig.sineAt(0, 375.0f);
    rig.render(8192 + 16384);
    const std::vector<double> power = powerSpectrum(rig.left, 8192, 14);
    const double tone = power[128];
    EXPECT_NEAR(std::sqrt(tone), 0.5, 0.5 * 0.001);  // Vol 50; within 0.01 dB
    double worst = 0.0;
    size_t worstBin = 0;
    for (size_t k = 1; k < power.size(); ++k) {
        if (k == 128) continue;
        if (power[k] > worst) {
            worst = power[k];
            worstBin = k;
        }
    }
    EXPECT_LT(10.0 * std::log10(worst / tone), -90.0) << "bin " << worstBin;
    // Both channels: the right output has no source by default.
    EXPECT_EQ(peak(rig.right), 0.0f);
}

// ---------------------------------------------------------------- filter

// Resonance 0 opens the feedback loop: at a small level (saturators linear
// to 3e-5) the ladder is four trapezoidal one-poles of coefficient g,
//   H(z) = (g (1 + z^-1) / ((1 + g) - (1 - g) z^-1))^4,
// at the oversampled rate. The ratio of the filtered to the unfiltered
// tone cancels the DC blocker and decimator.
TEST_P(SoundQualityOnPath, LowPassSmallSignalMatchesFourCascadedOnePoles) {
    struct Case {
        float cutoff;  // semitones
        float hz;      // tone
    };
    const Case cases[] = {{60, 200},   {60, 400},   {60, 1600},   {84, 1000}, {84, 4000},
                          {100, 2000}, {100, 8000}, {120, 12000}, {48, 300}};
    for (const Case& c : cases) {
        std::complex<double> amplitude[2];
        double measuredHz = 0.0, g = 0.0;
        for (int32_t filtered = 0; filtered < 2; ++filtered) {
            VoiceRig rig;
            Velmora_OscParams& p = rig.p();
            rig.sineAt(1, c.hz, c.hz > 4000 ? 50.0f : 10.0f);
            p.volume[1] = 2.0f;  // amplitude 0.02
            p.volume[0] = 0.0f;
            p.filterInput[0] = 9;  // Osc2
            p.cutoff[0] = c.cutoff;
            p.keyFollow[0] = 0.0f;
            p.resonance[0] = 0.0f;
            p.outSrc1 = filtered ? 12 : 9;  // Lowpass1 or Osc2
            rig.render(16384);
            g = Velmora_FilterCalibration::curveValue(p.curve, c.cutoff);
            if (!filtered) measuredHz = zeroCrossingFrequency(rig.left, rig.rate, 4096);
            amplitude[filtered] = project(rig.left, rig.rate, measuredHz, 4096);
        }
        const double oversampled = 2.0 * 48000.0;
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * measuredHz / oversampled);
        const std::complex<double> stage = g * (1.0 + z1) / ((1.0 + g) - (1.0 - g) * z1);
        const double expected = decibels(std::pow(std::abs(stage), 4));
        const double measured = decibels(std::abs(amplitude[1]) / std::abs(amplitude[0]));
        EXPECT_NEAR(measured, expected, expected > -40.0 ? 0.05 : 0.5)
            << "cutoff " << c.cutoff << ", " << measuredHz << " Hz";
    }
}

// Resonance 0 and input gain 0 (A = 1): a slow small input passes the
// low-pass at unit gain. (A level of 1 would not: each stage's saturator
// takes its share, and a constant 1 leaves the fourth stage at 0.71.)
TEST_P(SoundQualityOnPath, TheLowPassPassesASlowInputAtUnitGain) {
    VoiceRig rig;
    Velmora_OscParams& p = rig.p();
    p.in1A[0] = Osc::kCurrent;  // Multiple1: a constant 0.03
    p.gain12[0] = 3.0f;
    p.filterInput[0] = 16;
    p.cutoff[0] = 90.0f;
    p.keyFollow[0] = 0.0f;
    p.resonance[0] = 0.0f;
    for (int32_t i = 0; i < 200; ++i) rig.call();
    const float* C = rig.voice().sources;
    // The saturators take 0.03 %, the noise trace about as much.
    EXPECT_NEAR(C[12] / 0.03f, 1.0f, 2e-3f);  // Lowpass1
    EXPECT_NEAR(C[48] / 0.03f, 1.0f, 2e-3f);  // LP12_1
    EXPECT_NEAR(C[44] / 0.03f, 0.0f, 2e-3f);  // BP1
}

// At resonance 100 the ladder oscillates by itself (the white-noise trace
// starts it) at the pitch its calibrated cutoff names: the vector path with
// its refined estimates plays the tables measured with the exact scalar
// core (VelmoraFilterCalibrate) within 0.63 cent at 48 and 96 kHz.
TEST_P(SoundQualityOnPath, ASelfOscillatingFilterSoundsAtItsCutoff) {
    for (double rate : {48000.0, 96000.0}) {
        for (float cutoff : {48.0f, 69.0f, 90.0f, 105.0f}) {
            VoiceRig rig(rate);
            Velmora_OscParams& p = rig.p();
            p.cutoff[0] = cutoff;
            p.keyFollow[0] = 0.0f;
            p.resonance[0] = 100.0f;
            p.outSrc1 = 12;  // Lowpass1
            rig.render(int32_t(rate * 0.8));
            const double f = zeroCrossingFrequency(rig.left, rate, size_t(rate * 0.3));
            const double expected = 220.0 * std::pow(2.0, (cutoff - 69.0) / 12.0);
            EXPECT_NEAR(cents(f, expected), 0.0, 5.0) << rate << " Hz, cutoff " << cutoff;
        }
    }
}

// The DC blocker y = x - x' + R y' with R = 1 - 126 / (F rate) has its
// -3 dB corner at 126 / (2 pi) = 20.05 Hz at every rate.
TEST(SoundQuality, TheDCBlockerCornerSitsAt20Hz) {
    for (double rate : {48000.0, 96000.0}) {
        VoiceRig rig(rate);
        rig.sineAt(0, 20.05f, 1.0f);
        rig.render(int32_t(rate * 1.5));
        const double f = zeroCrossingFrequency(rig.left, rate, size_t(rate * 0.5));
        const double a = std::abs(project(rig.left, rate, f, size_t(rate * 0.5)));
        const double R = 1.0 - 126.0 / (2.0 * rate);
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / (2.0 * rate));
        const double expected = decibels(std::abs((1.0 - z1) / (1.0 - R * z1)));
        EXPECT_NEAR(decibels(a / 0.5), expected, 0.02) << rate;
        EXPECT_NEAR(expected, -3.01, 0.05);
    }
}

// ---------------------------------------------------------------- aliasing

// The saw-like wave of PDVal 100 rises from -1 to +1 within 1/200 of its
// period, so its harmonics fall only as 1/n: at two times oversampling
// those above the doubled rate's Nyquist frequency fold back, and the
// half-band decimator removes what lands above the host's. Energy more than
// 3 bins away from every harmonic counts as aliasing. Measured at 48 kHz:
// -41 to -49 dB up to key 77 (the sounding A 440 is key 81), rising about
// 7 dB an octave above to -23.6 dB at key 105. Without the decimator's
// filtering key 69 alone would reach about -26 dB, so the bounds (2 dB over
// the measured) catch a broken oversampling path.
static double aliasBound(double key) {
    // (key, bound): the measured figures plus 2 dB, linear in between.
    static const double kPoints[][2] = {{0, -39.0},  {78, -38.9}, {84, -33.4},
                                        {90, -28.9}, {96, -25.3}, {105, -21.6}};
    for (size_t i = 1; i < std::size(kPoints); ++i) {
        if (key <= kPoints[i][0]) {
            const double t = (key - kPoints[i - 1][0]) / (kPoints[i][0] - kPoints[i - 1][0]);
            return kPoints[i - 1][1] + t * (kPoints[i][1] - kPoints[i - 1][1]);
        }
    }
    return kPoints[std::size(kPoints) - 1][1];
}

TEST_P(SoundQualityOnPath, AliasingOfAChromaticSweepStaysBounded) {
    const int log2 = 13, n = 1 << log2;
    const std::vector<float> window = blackmanHarris(n);
    for (float key = 45.0f; key <= 105.0f; key += 1.0f) {
        VoiceRig rig;
        rig.p().pdValue[0] = 100.0f;
        rig.key(key);
        rig.render(2048 + n);
        const std::vector<double> power = powerSpectrum(rig.left, 2048, log2, &window);
        const double f0 = 220.0 * std::pow(2.0, (key - 69.0) / 12.0);
        const double binHz = 48000.0 / n;
        double harmonic = 0.0, alias = 0.0;
        for (size_t k = 4; k < power.size(); ++k) {
            const double h = double(k) * binHz / f0;
            const double distance = std::fabs(h - std::round(h)) * f0 / binHz;
            (distance <= 3.0 && std::round(h) >= 1.0 ? harmonic : alias) += power[k];
        }
        const double ratio = 10.0 * std::log10(alias / harmonic);
        EXPECT_LT(ratio, aliasBound(key)) << "key " << key;
    }
}

// ---------------------------------------------------------------- shapes

namespace {

// The oscillator's raw wave at the last sample of a call, from the formulas
// (slot 0, no modulation, PDWv2 "Same").
float rawWave(float phase, int32_t wave, float pdValue, int32_t fractType, float fractValue) {
    static const float kFractal[4][3] = {{0, 0, 1}, {0, 1, 1}, {1, 2, -1}, {0, 1, 2}};
    const float* f = Velmora_OscSetup::kPhaseDistortion[wave];
    const float G = fractType ? fractValue : 0.0f;
    const float scaled = ZT_FastMath::fastExp2(G) * phase;
    const float K = 2.0f * (scaled - std::floor(scaled));
    const float N = K >= 1.0f ? K - 1.0f : K;
    const float c = 1.0f - std::clamp(pdValue, 0.0f, 1.0f);
    const float M = 1.0f - f[11] * (1.0f - c * c);
    const float b0 = f[0] * M, b1 = f[1] * M + f[2], b2 = f[3] * M + f[4], s = f[6] * M + f[7];
    const float w = N < b0 ? N * f[5] / M : N < b1 ? 0.5f : N < b2 ? 0.5f + (N - b1) / s : 0.0f;
    const float t = -std::cos(2.0f * float(kPi) * (w - std::floor(w)));
    const float* k = kFractal[fractType];
    const float wf = std::min(std::fabs(1.0f - phase * k[1]) * k[2] + k[0], 1.0f);
    const float wr = std::min(std::fabs(1.0f - f[8] * N) * f[10] + f[9], 1.0f);
    return wf * wr * (t + 1.0f) - 1.0f;
}

}  // namespace

// The edge shapes of the oscillator: the plain cosine, PDVal 100's saw,
// Res I's window fading each half cycle, the fractal Saw repeating the wave
// twice per cycle under a falling window; checked at the last sample of
// many calls against the formulas (table interpolation 3e-7, the engine's
// power of two 1.5e-4 of the fractal factor).
TEST_P(SoundQualityOnPath, OscillatorShapesFollowTheirFormulas) {
    struct Case {
        const char* name;
        int32_t wave;
        float pdValue;  // percent
        int32_t fractType;
        float fractValue;
    };
    const Case cases[] = {
        {"cosine", 0, 0, 0, 0},        {"saw at PDVal 100", 0, 100, 0, 0},
        {"Res I", 5, 0, 0, 0},         {"Square at 60", 1, 60, 0, 0},
        {"fractal Saw 1", 0, 0, 1, 1}, {"fractal Tri 2", 4, 30, 2, 2},
    };
    for (const Case& c : cases) {
        VoiceRig rig;
        Velmora_OscParams& p = rig.p();
        p.pdWave1[0] = c.wave;
        p.pdValue[0] = c.pdValue;
        p.fractType[0] = c.fractType;
        p.fractValue[0] = c.fractValue;
        rig.key(61.3f);
        for (int32_t i = 0; i < 60; ++i) {
            rig.call(1 + i % 4);
            const float phase = rig.voice().accumulator[0];  // wrapped: the last sample's phase
            const float expected =
                rawWave(phase, c.wave, c.pdValue * 0.01f, c.fractType, c.fractValue);
            const float tolerance = 2e-3f;
            ASSERT_NEAR(rig.voice().sources[4], expected, tolerance) << c.name << " call " << i;
            ASSERT_NEAR(rig.voice().sources[8], 0.5f * rig.voice().sources[4], 1e-6f) << c.name;
        }
    }
}

// The four slots of every unit are the four lanes of one vector: set up
// alike they compute the same values, each output lands in its own source,
// and a change of one slot's settings reaches that slot's sources only.
namespace {

// Copies slot 0's column into slots 1 to 3 in every per-slot field of the
// block (items 1 to 7 and the selectors of items 9 to 12; all 32-bit).
void sameInEverySlot(Velmora_OscParams& p) {
    auto* words = reinterpret_cast<int32_t*>(&p);
    const size_t columns[][2] = {
        {0, offsetof(Velmora_OscParams, curve) / 4},
        {offsetof(Velmora_OscParams, pmSource) / 4, offsetof(Velmora_OscParams, outSrc1) / 4}};
    for (const auto& range : columns) {
        for (size_t w = range[0]; w < range[1]; w += 4) {
            for (size_t k = 1; k < 4; ++k) words[w + k] = words[w];
        }
    }
}

// 20 calls of voice 0 from a fixed state of the shared noise generator.
void play(VoiceRig& rig) {
    Velmora_Noise::g_whiteState.store(12345u);
    for (int32_t i = 0; i < 20; ++i) rig.call();
}

}  // namespace

TEST_P(SoundQualityOnPath, TheFourSlotsComputeAlikeIntoTheirOwnSources) {
    auto setUp = [](VoiceRig& rig) {
        Velmora_OscParams& p = rig.p();
        p.pdValue[0] = 35.0f;
        p.pdWave1[0] = 3;
        p.cutoff[0] = 80.0f;
        p.keyFollow[0] = 0.0f;
        p.resonance[0] = 40.0f;
        p.gain12[0] = 80.0f;
        // Osc3 and Osc4 are no sources in this product: every filter reads
        // Osc1, every mixer Osc1's raw wave.
        p.filterInput[0] = 8;
        p.in1A[0] = 4;
        sameInEverySlot(p);
        rig.key(57.0f);
    };
    VoiceRig rig;
    setUp(rig);
    play(rig);
    const int32_t lp[4] = {12, 14, 60, 61}, hp[4] = {13, 15, 62, 63}, bp[4] = {44, 45, 64, 65};
    const float* C = rig.voice().sources;
    for (int32_t k = 1; k < 4; ++k) {
        EXPECT_EQ(C[4 + k], C[4]) << k;
        EXPECT_EQ(C[8 + k], C[8]) << k;
        EXPECT_EQ(C[16 + k], C[16]) << k;
        EXPECT_EQ(C[lp[k]], C[lp[0]]) << k;
        EXPECT_EQ(C[hp[k]], C[hp[0]]) << k;
        EXPECT_EQ(C[bp[k]], C[bp[0]]) << k;
    }
    EXPECT_NE(C[lp[0]], 0.0f);
    EXPECT_NE(C[8], 0.0f);
    EXPECT_EQ(C[46], C[47]);  // LP6
    EXPECT_EQ(C[48], C[49]);  // LP12
    EXPECT_EQ(C[50], C[51]);  // LP18

    // Slot 2 alone gets another volume and cutoff.
    VoiceRig other;
    setUp(other);
    other.p().volume[2] = 90.0f;
    other.p().cutoff[2] = 60.0f;
    play(other);
    const float* D = other.voice().sources;
    EXPECT_NE(D[10], C[10]);
    EXPECT_NE(D[lp[2]], C[lp[2]]);
    for (int32_t k : {0, 1, 3}) {
        EXPECT_EQ(D[8 + k], C[8 + k]) << k;
        EXPECT_EQ(D[lp[k]], C[lp[k]]) << k;
    }
}

// Mixers, sample-and-hold, quantiser, inverters, rectifiers, lags and the
// CV rows, on constant or stepped sources.
TEST(SoundQuality, UtilitiesMixersAndCVRows) {
    VoiceRig rig;
    Velmora_OscParams& p = rig.p();
    // Multiple1: In1A + In1B + In2A + In2B at gains 100, no ring source.
    p.in1A[0] = p.in1B[0] = p.in2A[0] = p.in2B[0] = Osc::kCurrent;
    p.gain12[0] = p.gain34[0] = 100.0f;
    // Multiple2: 4 x 3 limited to 10.
    p.in1A[1] = p.in1B[1] = p.in2A[1] = p.in2B[1] = 16;
    p.gain12[1] = p.gain34[1] = 100.0f;
    p.quantiserSteps = 4.0f;
    p.quantiserSource = 24;  // Lag1A, gliding to Multiple1
    p.lagInputs[0] = 16;
    p.lagTimes[0] = p.lagTimes[1] = 0.0f;  // follows at once
    p.invSrc1 = 16;
    p.recSrc1 = 20;
    p.cvSrc1 = Osc::kCurrent;
    p.cvSrc2 = 17;
    for (int32_t i = 0; i < 3; ++i) rig.call();
    const float* C = rig.voice().sources;
    EXPECT_FLOAT_EQ(C[16], 4.0f);
    EXPECT_FLOAT_EQ(C[17], 10.0f);
    EXPECT_FLOAT_EQ(C[24], 4.0f);
    EXPECT_FLOAT_EQ(C[54], 4.0f);
    EXPECT_FLOAT_EQ(C[20], -4.0f);
    EXPECT_FLOAT_EQ(C[22], 4.0f);
    // The CV rows settle at their sources after one call.
    const int32_t cv = p.cvRow;
    EXPECT_FLOAT_EQ(rig.lane(cv)[15], 1.0f);
    EXPECT_FLOAT_EQ(rig.lane(cv + 1)[15], 10.0f);

    // A constant 0.5 through a lag of 0 to a CV row: the row reaches 0.5 at
    // the end of the first call and stays.
    VoiceRig half;
    Velmora_OscParams& q = half.p();
    q.in1A[0] = Osc::kCurrent;
    q.gain12[0] = 50.0f;
    q.cvSrc1 = 16;
    half.call();
    EXPECT_FLOAT_EQ(half.lane(q.cvRow)[15], 0.5f);
    half.call();
    for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(half.lane(q.cvRow)[i], 0.5f);
}

// The sample-and-hold takes a value only when its trigger crosses from 0
// or below to above 0.
TEST(SoundQuality, SampleAndHoldTakesAValueOnARisingTrigger) {
    VoiceRig rig;
    Velmora_OscParams& p = rig.p();
    p.shTrigger = 8;  // Osc1: a 220 Hz sine (key 69)
    p.shSource = 3;   // white noise
    rig.key(69.0f);
    std::vector<float> held;
    for (int32_t i = 0; i < 200; ++i) {
        rig.call(1);
        held.push_back(rig.voice().sources[55]);
    }
    // 16 frames at 48 kHz are 0.07 periods: the value changes about once
    // every 14 calls, never twice in a row.
    int32_t changes = 0;
    for (size_t i = 1; i < held.size(); ++i) changes += held[i] != held[i - 1];
    EXPECT_GE(changes, 10);
    EXPECT_LE(changes, 20);
}

// ---------------------------------------------------------------- the product

namespace {

using Product = EngineDriver<Pulsemire_AudioMan>;

bool silent(const std::vector<float>& x) {
    return peak(x) == 0.0f;
}

}  // namespace

// No note, no sound; a released note ends in silence once its envelope
// has run out and the voice is freed (the delay's echoes die away through
// its high-pass and the interpolation loss only, so it is bypassed here).
TEST(SoundQualityProduct, SilentWithoutANoteAndAfterTheRelease) {
    Product product(Pulsemire_AudioMan::kProductID);
    product.engage();
    product.render(512, 20);
    EXPECT_TRUE(silent(product.left) && silent(product.right));

    ZT_parameter* feedback = product.audioMan.findParameter("Delay1", "FeedB");
    ASSERT_NE(feedback, nullptr);
    product.audioMan.setParameterValue(feedback->ParamID, false, 0.0f);
    product.note(0, 60.0f, 100.0f);
    product.render(512, 40);
    EXPECT_GT(peak(product.left), 0.01f);
    product.note(0, 60.0f, 0.0f);
    product.render(512, 400);  // 4.3 s: the release, then the delay's last echo
    EXPECT_TRUE(silent(product.left) && silent(product.right));
}

// Random settings of every published parameter: whatever the patch, the
// output stays finite.
TEST(SoundQualityProduct, NoPatchMakesANaN) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Product product(Pulsemire_AudioMan::kProductID);
        product.engage();
        ZT_AudioMan& am = product.audioMan;
        uint32_t state = seed * 2654435761u;
        const int32_t count = am.getNumParameters(true);
        for (int32_t i = 0; i < count; ++i) {
            const ZT_parameter* r = am.getParamInfo(i, true);
            if (!r || r->isComplex()) continue;
            state = state * 1664525u + 1013904223u;
            am.setParameterValueNormalized(i, true, float(state >> 8) / float(1u << 24));
        }
        for (int32_t k = 0; k < 3; ++k) product.note(0, float(40 + 17 * k), 127.0f, 16 * k);
        bool finite = true;
        for (int32_t b = 0; b < 60; ++b) {
            if (b == 40) product.event(ZT_MidiEvent_AllNotesOff, 0, 123.0f, 0.0f);
            product.render(256);
            finite = finite && allFinite(product.left.data(), product.left.size()) &&
                     allFinite(product.right.data(), product.right.size());
        }
        EXPECT_TRUE(finite) << "seed " << seed;
    }
}

// A long release tail decays through the denormal range in every filter
// memory; the render flushes denormals, so neither the outputs nor the
// voices' records ever hold one (a denormal costs a micro-code assist of
// about 100 cycles per operation on these processors).
TEST(SoundQualityProduct, ALongReleaseTailHoldsNoDenormals) {
    Product product(Pulsemire_AudioMan::kProductID);
    product.engage();
    auto* osc = static_cast<Velmora_Osc*>(product.audioMan.findModule("PhsIV"));
    ASSERT_NE(osc, nullptr);
    product.note(0, 48.0f, 100.0f);
    product.render(512, 20);
    product.note(0, 48.0f, 0.0f);
    size_t subnormals = 0;
    for (int32_t b = 0; b < 600; ++b) {
        product.render(512);
        subnormals += countSubnormals(product.left.data(), product.left.size()) +
                      countSubnormals(product.right.data(), product.right.size());
        if (b % 50 == 0) {
            for (int32_t v = 0; v < 8; ++v) {
                const Velmora_OscVoice& r = *osc->voice(v);
                subnormals += countSubnormals(r.sources, kVelmoraSources) +
                              countSubnormals(&r.ladder[0].s1, 6 * 4) +
                              countSubnormals(&r.decimator[0].v[0][0], 2 * 7 * 4) +
                              countSubnormals(r.dcOut, 2) + countSubnormals(r.dcIn, 2);
            }
        }
    }
    EXPECT_EQ(subnormals, 0u);
}

// The voices sound in the middle (the same on both sides); the delay's side
// taps make the product stereo: LDel 2 echoes on the left a sixteenth pair
// (0.25 s at 120 beats per minute) after the note, RDel 4 on the right
// after 0.5 s. Before the first echo both sides are equal to the bit.
TEST(SoundQualityProduct, TheDelayEchoesTheVoicesToItsSides) {
    Product product(Pulsemire_AudioMan::kProductID);
    product.engage();
    product.info->tempo = 120.0;
    // The delay's own defaults, whatever the instance's patch sets.
    for (auto [name, value] : {std::pair{"LDel", 2.0f}, {"RDel", 4.0f}, {"CVol", 0.0f}}) {
        ZT_parameter* r = product.audioMan.findParameter("Delay1", name);
        ASSERT_NE(r, nullptr) << name;
        product.audioMan.setParameterValue(r->ParamID, false, value);
    }
    product.render(512, 60);  // the parameters' smoothing
    std::vector<float> left, right;
    product.note(0, 69.0f, 100.0f);
    for (int32_t b = 0; b < 48; ++b) {  // 0.512 s
        if (b == 2) product.note(0, 69.0f, 0.0f);
        product.render(512);
        left.insert(left.end(), product.left.begin(), product.left.end());
        right.insert(right.end(), product.right.begin(), product.right.end());
    }
    size_t firstDifference = left.size();
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) {
            firstDifference = i;
            break;
        }
    }
    EXPECT_GT(peak(left), 0.01f);
    EXPECT_GE(firstDifference, size_t(0.25 * 48000));
    EXPECT_LT(firstDifference, size_t(0.26 * 48000));
}
