// The stereo delay: echo positions at a tempo, the ring's limit, the dry
// path through the resamplers, silence, feedback into the side taps, the
// reset after prepare, and the parameter that does nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Instrument/Tova_Delay.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/ModuleRig.h"

using namespace ZT_Test;

namespace {

struct DelayRig : ModuleRig {
    Tova_Delay* delay = nullptr;

    explicit DelayRig(double rate = 48000.0, double tempo = 120.0)
        : ModuleRig([this](ModuleEngine& e, ZT_VoiceCircuit*) {
              delay = new Tova_Delay(&e);
              e.createMainLoop(delay);
          }) {
        engage(rate);
        info->tempo = tempo;
        // Plain echoes: no wow, no dry signal, the side taps at full level.
        set(Tova_Delay::kWow, 0);
        set(Tova_Delay::kDry, 0);
        set(Tova_Delay::kSVol, 100);
        set(Tova_Delay::kFeedB, 0);
        set(Tova_Delay::kCVol, 0);
    }

    void set(int32_t index, float value) {
        static_cast<float*>(delay->getStateBlock())[index] = value;
    }

    // Runs the inputs (padded with silence to whole chunks) through the delay.
    void process(std::vector<float> inL, std::vector<float> inR) {
        const size_t chunks = (inL.size() + ZT_CHUNK_FRAMES - 1) / ZT_CHUNK_FRAMES;
        inL.resize(chunks * ZT_CHUNK_FRAMES);
        inR.resize(chunks * ZT_CHUNK_FRAMES);
        const ZT_RoutingRecord r = *audioMan.getMainLoop()->findRecord(delay);
        left.clear();
        right.clear();
        for (size_t at = 0; at < inL.size(); at += ZT_CHUNK_FRAMES) {
            std::copy_n(inL.begin() + long(at), ZT_CHUNK_FRAMES, info->busChannel(r.inputChannel));
            std::copy_n(inR.begin() + long(at), ZT_CHUNK_FRAMES,
                        info->busChannel(r.inputChannel + 1));
            runMain(delay, 0, ZT_CHUNK_UNITS);
            const float* l = info->busChannel(r.outputChannel);
            const float* rr = info->busChannel(r.outputChannel + 1);
            left.insert(left.end(), l, l + ZT_CHUNK_FRAMES);
            right.insert(right.end(), rr, rr + ZT_CHUNK_FRAMES);
            nextChunk();
        }
    }

    std::vector<float> left, right;
};

std::vector<float> impulse(size_t frames) {
    std::vector<float> x(frames, 0.0f);
    x[0] = 1.0f;
    return x;
}

size_t loudest(const std::vector<float>& x, size_t from, size_t to) {
    size_t best = from;
    for (size_t i = from; i < to && i < x.size(); ++i) {
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    }
    return best;
}

}  // namespace

// The delay of the up-sampler and decimator alone: where the dry path puts
// an impulse (4 frames).
static size_t resamplerDelay() {
    DelayRig rig;
    rig.set(Tova_Delay::kSVol, 0);
    rig.set(Tova_Delay::kDry, 100);
    rig.process(impulse(256), impulse(256));
    return loudest(rig.left, 0, 256);
}

// A sixteenth at 120 beats per minute is 6,000 frames at 48 kHz: LDel 2
// echoes after 12,000 frames (24,000 samples at the doubled rate), RDel 3
// after 18,000, and the centre tap (CDel 4) on both sides after 24,000;
// the resamplers add their own delay.
TEST(Delay, EchoesSitAtTheirSixteenthsOfTheTempo) {
    const double D = double(resamplerDelay());
    EXPECT_LE(D, 8.0);
    DelayRig rig;
    rig.set(Tova_Delay::kLDel, 2);
    rig.set(Tova_Delay::kRDel, 3);
    rig.set(Tova_Delay::kCDel, 4);
    rig.set(Tova_Delay::kCVol, 100);
    const std::vector<float> x = impulse(26000);
    rig.process(x, x);
    const size_t l = loudest(rig.left, 100, 20000);
    const size_t r = loudest(rig.right, 100, 20000);
    EXPECT_NEAR(double(l), 12000.0 + D, 1.0);
    EXPECT_NEAR(double(r), 18000.0 + D, 1.0);
    EXPECT_NEAR(double(loudest(rig.left, 20000, 26000)), 24000.0 + D, 1.0);
    EXPECT_NEAR(double(loudest(rig.right, 20000, 26000)), 24000.0 + D, 1.0);
    // Nothing before the first echo but the resamplers' ringing.
    EXPECT_LT(peak(std::vector<float>(rig.left.begin() + 100, rig.left.begin() + 11900)), 1e-4f);
    // The mono line input is (L + R) x 0.7071.
    EXPECT_GT(std::fabs(rig.left[l]), 0.3f);
}

// At 40 beats per minute CDel 16 would need 576,000 samples: the tap stops
// at the ring's 262,143.
TEST(Delay, TapLengthsStopAtTheRing) {
    DelayRig rig(48000.0, 40.0);
    rig.set(Tova_Delay::kCDel, 16);
    rig.set(Tova_Delay::kLDel, 1);
    rig.process(std::vector<float>(64), std::vector<float>(64));
    EXPECT_FLOAT_EQ(rig.delay->data()->length[1], 262143.0f);
    EXPECT_FLOAT_EQ(rig.delay->data()->length[0], 36000.0f);  // 48000 x 60 / 80
    // A tempo of 0 or a broken one reads within the ring too.
    for (double tempo : {0.0, -5.0, std::nan("")}) {
        rig.info->tempo = tempo;
        rig.process(std::vector<float>(64, 0.5f), std::vector<float>(64, 0.5f));
        for (float d : rig.delay->data()->length) {
            EXPECT_GE(d, 1.0f);
            EXPECT_LE(d, 262143.0f);
        }
        EXPECT_TRUE(allFinite(rig.left.data(), rig.left.size()));
    }
}

// With SVol and CVol 0 and Dry 100 the output is the input through the
// up-sampler and the decimator: flat to 0.01 dB far into the top octave.
TEST(Delay, TheDryPathIsTheResamplersAlone) {
    for (double hz : {100.0, 1000.0, 10000.0, 18000.0}) {
        DelayRig rig;
        rig.set(Tova_Delay::kSVol, 0);
        rig.set(Tova_Delay::kDry, 100);
        rig.set(Tova_Delay::kFeedB, 50);
        std::vector<float> x(16384);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = float(0.5 * std::sin(2 * kPi * hz * i / 48000.0));
        rig.process(x, x);
        const double a = std::abs(project(rig.left, 48000.0, hz, 4096));
        EXPECT_NEAR(decibels(a / 0.5), 0.0, 0.01) << hz;
        EXPECT_EQ(rig.left, rig.right);
    }
}

// Dry 0, SVol 0 and CVol 0: silent, whatever the line holds.
TEST(Delay, NoLevelsMeansSilence) {
    DelayRig rig;
    rig.set(Tova_Delay::kSVol, 0);
    rig.set(Tova_Delay::kFeedB, 90);
    std::vector<float> x(8192);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.01 * double(i)));
    rig.process(x, x);
    EXPECT_EQ(peak(rig.left), 0.0f);
    EXPECT_EQ(peak(rig.right), 0.0f);
}

// The energy of x around frame `at`.
static double energyAround(const std::vector<float>& x, size_t at) {
    double e = 0.0;
    for (size_t i = at - 64; i < at + 64; ++i) e += double(x[i]) * x[i];
    return e;
}

// The centre tap is fed back even at CVol 0: the side tap then repeats the
// echo one centre length later, at the feedback's level (less the line's
// 10 Hz high-pass, which a second pass takes once more).
TEST(Delay, FeedbackRepeatsReachTheSideTaps) {
    const double D = double(resamplerDelay());
    DelayRig rig;
    rig.set(Tova_Delay::kLDel, 2);
    rig.set(Tova_Delay::kCDel, 2);
    rig.set(Tova_Delay::kFeedB, 50);
    const std::vector<float> x = impulse(26000);
    rig.process(x, x);
    const size_t first = loudest(rig.left, 100, 18000);
    const size_t repeat = loudest(rig.left, 18000, 26000);
    EXPECT_NEAR(double(first), 12000.0 + D, 1.0);
    EXPECT_NEAR(double(repeat), 24000.0 + D, 1.0);
    EXPECT_NEAR(std::sqrt(energyAround(rig.left, repeat) / energyAround(rig.left, first)), 0.5,
                0.02);
}

// prepare (a rate change) makes the next block start from a silent line;
// Diffuse changes nothing.
TEST(Delay, PrepareSilencesTheLineAndDiffuseDoesNothing) {
    DelayRig rig;
    rig.set(Tova_Delay::kLDel, 1);
    std::vector<float> x(8192);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.05 * double(i)));
    rig.process(x, x);
    EXPECT_GT(peak(rig.left, 7000), 0.1f);
    rig.delay->prepare();
    rig.process(std::vector<float>(8192), std::vector<float>(8192));
    EXPECT_EQ(peak(rig.left), 0.0f);

    std::vector<float> outputs[2];
    for (int32_t diffuse = 0; diffuse < 2; ++diffuse) {
        DelayRig r;
        r.set(Tova_Delay::kDifus, diffuse ? 100.0f : 0.0f);
        r.set(Tova_Delay::kWow, 50);
        r.set(Tova_Delay::kDry, 60);
        r.process(x, x);
        outputs[diffuse] = r.left;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}
