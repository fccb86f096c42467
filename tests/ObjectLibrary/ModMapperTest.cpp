// The modulation mapper: its four modes and the step count, the note
// counter, the clamp and change detection of the steps, the smoothing (its
// coefficient follows the sample rate), and the tap maps: built off the
// audio thread and equal to a band-limited reference computed directly.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "ObjectLibrary/ModMapper.h"
#include "tests/support/ModuleRig.h"
#include "tests/support/TestSupport.h"

using ZT_Test::ModuleRig;
using MM = ZT_ModMapper;

namespace {

struct MapperRig : ModuleRig {
    MM* mapper = nullptr;
    explicit MapperRig(double rate = 48000.0)
        : ModuleRig([this](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              mapper = new MM(&e, "MMap1: MMap1");
              vcc->add(mapper);
              mapper->allocateTapMaps();
          }) {
        engage(rate);
        use(true);
    }
    MM::State& s() { return *mapper->state(); }
    int32_t own() const { return mapper->getFirstBlockRecord(); }
    // Marks the mapper's source as read (a selector chose it), or not.
    void use(bool on) {
        const uint32_t bit = s().useBit;
        *s().useWord = on ? (*s().useWord | bit) : (*s().useWord & ~bit);
    }
    void setSteps(std::initializer_list<float> steps) {
        int32_t i = 0;
        for (float v : steps) s().steps[i++] = v;
        int32_t index = MM::kStps;
        float value = 0.0f, rate = 48000.0f;
        mapper->parameterChanged(index, value, rate);
    }
    void setNumber(int32_t numberIndex) {
        s().number = numberIndex;
        int32_t index = MM::kNum;
        float value = float(numberIndex), rate = 48000.0f;
        mapper->parameterChanged(index, value, rate);
    }
    // The unsmoothed step of voice v's first call after a start.
    float first(int32_t v) {
        run(mapper, v, 0, 1);
        return lane(own())[0];
    }
};

}  // namespace

TEST(ModMapperModes, KeyQuantiseSmoothAndIncrementChooseTheirSteps) {
    MapperRig rig;
    std::vector<float> steps(128);
    for (int i = 0; i < 128; ++i) steps[size_t(i)] = float(i) / 128.0f;
    for (int i = 0; i < 128; ++i) rig.s().steps[i] = steps[size_t(i)];

    // Key: 12 steps, the key rounded and taken modulo 12.
    rig.s().mode = MM::kKey;
    rig.setNumber(10);
    struct KeyCase {
        float pitch;
        int32_t step;
    };
    for (KeyCase c : {KeyCase{60.0f, 0}, {61.0f, 1}, {60.6f, 1}, {71.4f, 11}}) {
        rig.gate(rig.mapper, 0, 1, 1.0f, c.pitch);
        EXPECT_EQ(rig.first(0), steps[size_t(c.step)]) << c.pitch;
        EXPECT_EQ(rig.mapper->getDisplayValue(), float(c.step));
    }

    // Map Quantise and Map Smooth read a source: the mod wheel (unipolar)
    // or the pitch wheel (bipolar, centred at N / 2).
    rig.setNumber(6);  // 8 steps
    rig.s().source = 1;
    struct MapCase {
        int32_t mode, source;
        float input, expected;
    };
    const MapCase cases[] = {
        {MM::kMapQuantise, 1, 1.0f, steps[7]},  // limited to N - 1
        {MM::kMapQuantise, 1, 0.3f, steps[2]},
        {MM::kMapQuantise, 2, 0.0f, steps[4]},  // bipolar 0 is the middle
        {MM::kMapSmooth, 1, 2.5f / 8.0f, 0.5f * (steps[2] + steps[3])},
        {MM::kMapSmooth, 1, 7.5f / 8.0f, steps[7]},  // the last step unblended
        {MM::kMapSmooth, 1, -0.5f, steps[0]},
        // A source far out of range, or not a number, takes an end step
        // (the position is never converted to an integer out of range).
        {MM::kMapSmooth, 1, 1e30f, steps[7]},
        {MM::kMapQuantise, 1, 1e30f, steps[7]},
        {MM::kMapSmooth, 1, std::nanf(""), steps[0]},
        {MM::kMapQuantise, 1, -1e30f, steps[0]},
    };
    for (const MapCase& c : cases) {
        rig.s().mode = c.mode;
        rig.s().source = c.source;
        std::fill(rig.lane(c.source), rig.lane(c.source) + 16, c.input);
        rig.gate(rig.mapper, 0, 1);
        EXPECT_FLOAT_EQ(rig.first(0), c.expected) << c.mode << " " << c.input;
    }

    // Increment: three notes at the same frame as the first after the host
    // starts take steps 0, 1, 2; with the host stopped the count runs on.
    rig.s().mode = MM::kIncrement;
    rig.info->hostPlaying = 1;
    for (int32_t v = 0; v < 3; ++v) rig.gate(rig.mapper, v, 1);
    for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(rig.first(v), steps[size_t(v)]);
    rig.info->hostPlaying = 0;
    rig.nextChunk();
    for (int32_t n = 0; n < 9; ++n) rig.gate(rig.mapper, 0, 1);
    EXPECT_EQ(rig.first(0), steps[(2 + 9) % 8]);
}

TEST(ModMapperModes, ANewVoiceStartsUnsmoothedAndLaterChangesGlide) {
    MapperRig rig;
    rig.s().mode = MM::kMapQuantise;
    rig.s().source = 1;
    rig.setNumber(0);  // 2 steps
    rig.setSteps({-1.0f, 1.0f});
    std::fill(rig.lane(1), rig.lane(1) + 16, 0.0f);
    rig.gate(rig.mapper, 0, 1);
    rig.run(rig.mapper, 0, 0, 1);
    EXPECT_EQ(rig.lane(rig.own())[0], -1.0f);
    std::fill(rig.lane(1), rig.lane(1) + 16, 1.0f);  // now step 1
    rig.run(rig.mapper, 0, 1, 1);
    const float* out = rig.lane(rig.own()) + 4;
    EXPECT_GT(out[1], -1.0f);
    EXPECT_LT(out[3], 1.0f);
    EXPECT_LT(out[1], out[3]);
}

TEST(ModMapperModes, AnUnreadSourceProducesNothing) {
    MapperRig rig;
    rig.s().mode = MM::kKey;
    rig.setSteps({0.25f, 0.5f});
    rig.use(false);
    std::fill(rig.lane(rig.own()), rig.lane(rig.own()) + 16, -7.0f);
    rig.gate(rig.mapper, 0, 1, 1.0f, 61.0f);
    rig.run(rig.mapper, 0, 0, 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rig.lane(rig.own())[i], -7.0f);
    EXPECT_EQ(rig.mapper->getDisplayValue(), 0.0f);
}

TEST(ModMapperSteps, StepsAreClampedAndOnlyAChangeRebuilds) {
    MapperRig rig;
    const uint32_t before = rig.mapper->getChangeCount();
    rig.setSteps({3.0f, -2.0f, 0.5f});
    EXPECT_EQ(rig.s().steps[0], 1.0f);
    EXPECT_EQ(rig.s().steps[1], -1.0f);
    EXPECT_EQ(rig.mapper->getChangeCount(), before + 1);
    rig.setSteps({1.0f, -1.0f, 0.5f});
    EXPECT_EQ(rig.mapper->getChangeCount(), before + 1);
    rig.setNumber(3);
    EXPECT_EQ(rig.mapper->getChangeCount(), before + 2);
    rig.setNumber(3);
    EXPECT_EQ(rig.mapper->getChangeCount(), before + 2);
    // A patch without steps keeps random ones.
    EXPECT_TRUE(rig.mapper->resetComplexParameter(MM::kStps));
    EXPECT_FALSE(rig.mapper->resetComplexParameter(MM::kNum));
    for (int i = 0; i < 128; ++i) {
        EXPECT_GE(rig.s().steps[i], -1.0f);
        EXPECT_LE(rig.s().steps[i], 1.0f);
    }
}

// The smoothing coefficient 2 sin(2 pi 1000 / rate) follows the sample rate.
TEST(ModMapperSteps, TheSmoothingFollowsTheSampleRate) {
    MapperRig rig(48000.0);
    rig.gate(rig.mapper, 0, 1);
    rig.run(rig.mapper, 0, 0, 1);
    EXPECT_NEAR(rig.mapper->getSmoothingCoefficient(),
                2.0 * std::sin(2 * std::numbers::pi * 1000 / 48000), 1e-7);
    rig.setSampleRate(96000.0);
    rig.run(rig.mapper, 0, 1, 1);
    EXPECT_NEAR(rig.mapper->getSmoothingCoefficient(),
                2.0 * std::sin(2 * std::numbers::pi * 1000 / 96000), 1e-7);
}

// Table 0 holds the steps; table k keeps harmonics 1 to 2^(10 - k) of it
// (and the Nyquist term) scaled to table 0's peak, checked against a plain
// double-precision DFT of table 0.
TEST(ModMapperTapMaps, TheTablesAreBandLimitedCopiesOfTheSteps) {
    MapperRig rig;
    rig.setNumber(2);  // 4 steps
    rig.setSteps({0.9f, -0.3f, 0.1f, -0.7f});
    rig.mapper->flushTapMaps();
    const float* set;
    {
        ZT_AudioThreadScope audio;
        set = rig.mapper->getTapMaps()->acquire();
    }
    constexpr int L = ZT_TapMaps::kLength;
    const float steps[4] = {0.9f, -0.3f, 0.1f, -0.7f};
    for (int i = 0; i < L; ++i) ASSERT_EQ(set[i], steps[i / 512]);
    std::vector<std::complex<double>> X(L / 2 + 1);
    for (int k = 0; k <= L / 2; ++k) {
        for (int n = 0; n < L; ++n)
            X[size_t(k)] += double(set[n]) * std::polar(1.0, -2 * std::numbers::pi * k * n / L);
    }
    for (int t : {1, 4, 9}) {
        const int limit = 1 << (10 - t);
        std::vector<double> ref(L, 0.0);
        for (int n = 0; n < L; ++n) {
            double v = X[L / 2].real() * ((n & 1) ? -1.0 : 1.0);
            for (int k = 1; k <= limit; ++k)
                v +=
                    2.0 * (X[size_t(k)] * std::polar(1.0, 2 * std::numbers::pi * k * n / L)).real();
            ref[size_t(n)] = v / L;
        }
        double q = 0.0;
        for (double v : ref) q = std::max(q, std::fabs(v));
        const float* table = set + t * ZT_TapMaps::kStride;
        for (int n = 0; n < L; n += 7) {
            ASSERT_NEAR(table[n], ref[size_t(n)] * 0.9 / q, 2e-4) << "table " << t << " at " << n;
        }
        for (int g = 0; g < 4; ++g) EXPECT_EQ(table[L + g], table[g]);
    }
}

// A change rebuilds on the worker: inside render (the audio thread) the
// mapper only counts and wakes it; the debug build's thread check inside
// the build would stop the program otherwise.
TEST(ModMapperTapMaps, TheAudioThreadNeverBuildsAndTheWorkerPublishes) {
    MapperRig rig;
    rig.mapper->flushTapMaps();
    const uint32_t published = rig.mapper->getTapMaps()->publications();
    {
        ZT_AudioThreadScope audio;
        int32_t index = MM::kStps;
        float value = 0.0f, rate = 48000.0f;
        rig.s().steps[0] = rig.s().steps[0] > 0.0f ? -0.5f : 0.5f;
        rig.mapper->parameterChanged(index, value, rate);
        rig.s().number = 4;  // a new step count, seen by the process call
        ZT_RoutingRecord r = rig.recordFor(rig.mapper, 0);
        r.process(0, 1, &r, rig.info);
    }
    EXPECT_TRUE(ZT_Test::waitUntil(
        [&] { return rig.mapper->getTapMaps()->publications() > published; }, 10.0));
    rig.mapper->flushTapMaps();
    const float expected = rig.s().steps[0];
    ZT_AudioThreadScope audio;
    EXPECT_EQ(rig.mapper->getTapMaps()->acquire()[0], expected);
}

TEST(ModMapperParameters, RecordsNamesAndSource) {
    MapperRig rig;
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(rig.mapper->getValueStrings(MM::kNum, names), 18);
    EXPECT_STREQ(names[17], "128");
    ASSERT_EQ(rig.mapper->getValueStrings(MM::kMode, names), 4);
    EXPECT_STREQ(names[1], "Map Smooth");
    EXPECT_EQ(rig.mapper->getParameterInfo(MM::kStps)->type, 2308);
    EXPECT_EQ(rig.mapper->getParameterInfo(MM::kStps)->maxValue, 512.0f);
    ZT_ModSourceInfo info{};
    rig.mapper->getModSourceInfo(0, &info);
    EXPECT_STREQ(info.name, "MMap1");
    EXPECT_EQ(info.kind, 0xA0003);
    // prepare: the first start without a restart takes step 0.
    rig.setNumber(17);
    rig.mapper->prepare();
    EXPECT_EQ(rig.mapper->getNoteCounter(), 127);
}
