// The LFO: its four shapes and their symmetry, swing, rates and the cap,
// the fade-in after a trigger, depth modulation and polarity, the shared
// single mode with its gate messages, the sync trigger (gate high after a
// recent gate-on; no division by a zero tempo), the single-waveform
// processes and the parameter records.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ObjectLibrary/ZT_Lfo.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "tests/support/ModuleRig.h"

using ZT_Test::ModuleRig;

namespace {

// Records the gate messages the LFO broadcasts.
class GateListener : public ZT_AudioObject {
public:
    explicit GateListener(ZT_AudioMan* m) : ZT_AudioObject(m, "Listen: Listener") {}
    ~GateListener() override = default;
    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        if (id == 80 || id == 81) messages.push_back({id, argument});
        ZT_AudioObject::receiveMessage(sender, id, argument, data);
    }
    struct Message {
        int32_t id, voice;
    };
    std::vector<Message> messages;
};

struct LfoRig : ModuleRig {
    ZT_Lfo* lfo = nullptr;
    GateListener* listener = nullptr;
    explicit LfoRig(double rate = 48000.0, const char* name = "LFO1: LFO1", bool multi = true,
                    int32_t mode = 1)
        : ModuleRig([this, name, multi, mode](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              lfo = new ZT_Lfo(&e, name, true, multi);
              lfo->setProcessMode(mode);
              lfo->setDepthCurve(1);
              lfo->setFadeTimeScale(2.5f);
              vcc->add(lfo);
              listener = new GateListener(&e);
              e.createMainLoop(listener);
          }) {
        engage(rate);
        ZT_Lfo::Params& p = *lfo->params();
        p.sync = -2;  // 1 Hz
        p.trig = ZT_Lfo::kGateTrigger;
        p.sym = 50;
        p.phase = 0;
        p.polar = 0;
        p.swing = 0;
        p.delay = 0;
        p.depthSource = 0;
        p.depthAmount = 0;
        p.rate = 0;
        p.fmSource = 0;
        info->tempo = 120.0;
    }
    ZT_Lfo::Params& p() { return *lfo->params(); }
    int32_t source(int32_t output) const { return lfo->getFirstBlockRecord() + output; }
    // Values of one output of voice v over `slices` slices after a restart.
    std::vector<float> output(int32_t v, int32_t k, int32_t slices) {
        return collect(lfo, v, source(k), slices);
    }
};

// The cycle position of value i (0-based) at `inc` cycles per value, for
// the first cycle of a pair without swing.
double position(int32_t i, double inc) {
    double x = (i + 1) * inc;
    return x - std::floor(x);
}

}  // namespace

TEST(LfoShapes, TheFourOutputsFollowTheirFormulasOverACycle) {
    LfoRig rig;
    rig.gate(rig.lfo, 0, 1);
    const ZT_Lfo::Voice start = *rig.lfo->voice(0);
    const double inc = 4.0 / 48000.0;  // 1 Hz
    std::vector<float> out[4];
    for (int32_t slice = 0; slice < 3000; ++slice) {  // 12,000 values: one cycle
        rig.run(rig.lfo, 0, slice % 4, 1);
        for (int k = 0; k < 4; ++k) {
            const float* l = rig.lane(rig.source(k)) + 4 * (slice % 4);
            out[k].insert(out[k].end(), l, l + 4);
        }
        if (slice % 4 == 3) rig.nextChunk();
    }
    for (int32_t i = 0; i < 11990; i += 97) {
        const double x = position(i, inc);
        SCOPED_TRACE(testing::Message() << "value " << i << " at x " << x);
        const double tri = x < 0.5 ? 4 * x - 1 : 1 - 4 * (x - 0.5);
        EXPECT_NEAR(out[ZT_Lfo::kTriangle][i], tri, 1e-4);
        EXPECT_EQ(out[ZT_Lfo::kSquare][i], x < 0.5 ? -1.0f : 1.0f);
        // The parabolic sine stays within 0.1 % of full scale.
        EXPECT_NEAR(out[ZT_Lfo::kSine][i], std::sin(2 * std::numbers::pi * x), 0.0012);
        const double rnd = x < 0.5 ? start.random[0] + (start.random[1] - start.random[0]) * 2 * x
                                   : start.random[1];
        EXPECT_NEAR(out[ZT_Lfo::kRandom][i], rnd, 1e-4);
    }
    EXPECT_NEAR(rig.lfo->getValueMeter(), out[ZT_Lfo::kTriangle].back(), 1e-6);
}

TEST(LfoShapes, SymmetryAtItsEndsTurnsTheTriangleIntoRampsAndHoldsTheSquare) {
    for (float sym : {100.0f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "Sym " << sym);
        LfoRig rig;
        rig.p().sym = sym;
        rig.p().sync = -3;  // 10 Hz: 1,200 values a cycle
        rig.gate(rig.lfo, 0, 1);
        std::vector<float> tri = rig.output(0, ZT_Lfo::kTriangle, 600);  // two cycles
        std::vector<float> sqr = rig.output(0, ZT_Lfo::kSquare, 1);
        for (size_t i = 1; i < 1190; ++i) {
            if (sym == 100.0f) {
                EXPECT_TRUE(tri[i] > tri[i - 1] || tri[i] < -0.99f) << i;  // rising, then wraps
            } else {
                EXPECT_TRUE(tri[i] < tri[i - 1] || tri[i] > 0.99f) << i;
            }
        }
        for (float s : sqr) EXPECT_EQ(s, sym == 100.0f ? -1.0f : 1.0f);
        bool off = false;
        for (const auto& m : rig.listener->messages) off |= m.id == 81;
        EXPECT_EQ(off, sym == 0.0f);
    }
    // Symmetry 100 with the pair's position landing on 2 exactly (1 Hz at
    // 32,768 Hz steps 2^-13 a value; Phase 100 adds 1): the triangle's top.
    LfoRig exact(32768.0);
    exact.p().sym = 100.0f;
    exact.p().phase = 100.0f;
    exact.gate(exact.lfo, 0, 1);
    exact.lfo->voice(0)->phase = 1.0 - 1.0 / 8192.0;
    std::vector<float> top = exact.output(0, ZT_Lfo::kTriangle, 1);
    EXPECT_EQ(top[0], 1.0f);
    for (float value : top) EXPECT_FALSE(std::isnan(value));
}

TEST(LfoShapes, SwingLengthensTheFirstCycleOfEachPair) {
    for (float swing : {0.0f, 100.0f}) {
        LfoRig rig;
        rig.p().swing = swing;
        rig.p().sync = -3;  // 10 Hz
        rig.gate(rig.lfo, 0, 1);
        std::vector<float> sqr = rig.output(0, ZT_Lfo::kSquare, 1500);
        // Cycle starts: where the square falls back to its first half's -1.
        std::vector<size_t> starts;
        for (size_t i = 1; i < sqr.size(); ++i) {
            if (sqr[i] < sqr[i - 1]) starts.push_back(i);
        }
        ASSERT_GE(starts.size(), 3u);
        const double first = double(starts[1] - starts[0]);
        const double second = double(starts[2] - starts[1]);
        const double ratio = std::max(first, second) / std::min(first, second);
        EXPECT_NEAR(ratio, swing == 0.0f ? 1.0 : 3.0, 0.01) << "swing " << swing;
        EXPECT_NEAR(first + second, 2400.0, 2.0);  // a pair still takes two cycles
    }
}

// Free rates ignore the tempo, synced ones follow it, and every setting
// faster than 0.1 cycles per value runs at that cap (1,200 Hz at 48 kHz).
TEST(LfoRates, FreeRatesIgnoreTheTempoAndTheStepIsCapped) {
    struct Case {
        int32_t sync;
        float rate;
        double tempo, hz;
    };
    const Case cases[] = {{-3, 0, 90, 10},  {-2, 0, 200, 1}, {-1, 0, 60, 0.1},
                          {4, 0, 120, 2},   {4, 0, 60, 1},   {7, 0, 120, 32.0 / 3.0},
                          {0, 5, 200, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Sync " << c.sync << " tempo " << c.tempo);
        LfoRig rig;
        rig.p().sync = c.sync;
        rig.p().rate = c.rate;
        rig.info->tempo = c.tempo;
        rig.gate(rig.lfo, 0, 1);
        rig.run(rig.lfo, 0, 0, 4);
        const double cycles = rig.lfo->voice(0)->phase;  // after 16 values
        EXPECT_NEAR(cycles / 16.0 * 48000.0 / 4.0, c.hz, c.hz * 1e-4);
    }
}

TEST(LfoLevel, TheFadeInRisesAsTheSquareOfItsLevelAfterEachTrigger) {
    LfoRig rig;
    rig.p().sync = -2;
    rig.p().depthAmount = 0;
    // Delay 0: full depth at the first value.
    rig.gate(rig.lfo, 0, 1);
    rig.run(rig.lfo, 0, 0, 1);
    EXPECT_EQ(rig.lfo->voice(0)->fadeLevel, 1.0f);

    // Delay 40: a = 2.5 x 0.4 = 1, the fade lasts 4 a^3 s = 4 s.
    rig.p().delay = 40;
    rig.gate(rig.lfo, 0, 1);
    const int32_t slices = 6000;  // 2 s
    std::vector<float> sqr = rig.output(0, ZT_Lfo::kSquare, slices);
    const double fade = double(slices) * 16.0 / 48000.0 / (4.0 + 1.0 / 48000.0);
    EXPECT_NEAR(rig.lfo->voice(0)->fadeLevel, fade, 1e-4);
    EXPECT_NEAR(std::fabs(sqr.back()), fade * fade, 1e-3);
}

TEST(LfoLevel, DepthModulationAndPolarityScaleTheOutputs) {
    LfoRig rig;
    // DMD1 100 with the mod wheel at 0 silences; DMD1 0 leaves full level.
    rig.p().depthSource = 1;
    rig.p().depthAmount = 100;
    std::fill(rig.lane(1), rig.lane(1) + 16, 0.0f);
    rig.gate(rig.lfo, 0, 1);
    std::vector<float> sqr = rig.output(0, ZT_Lfo::kSquare, 8);
    for (float s : sqr) EXPECT_EQ(s, 0.0f);
    rig.p().depthAmount = 0;
    sqr = rig.output(0, ZT_Lfo::kSquare, 8);
    for (float s : sqr) EXPECT_EQ(std::fabs(s), 1.0f);

    // Positive polarity: everything in 0..1, the square 0 and 1.
    rig.p().polar = 1;
    rig.p().sync = -3;
    for (int k = 0; k < 4; ++k) {
        std::vector<float> v = rig.output(0, k, 300);
        for (float x : v) {
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 1.0f);
            if (k == ZT_Lfo::kSquare) {
                EXPECT_TRUE(x == 0.0f || x == 1.0f);
            }
        }
    }
}

TEST(LfoTriggers, SingleModeSharesOneLfoAndSendsOneGatePerEdgeToAllVoices) {
    LfoRig rig;
    rig.p().trig = ZT_Lfo::kSingleTrigger;
    rig.p().sync = -3;
    rig.lfo->receiveMessage(nullptr, ZT_Message_FirstVoiceOn, 0, nullptr);
    rig.gate(rig.lfo, 0, 1);
    rig.gate(rig.lfo, 1, 1);
    rig.listener->messages.clear();
    for (int32_t chunk = 0; chunk < 200; ++chunk) {  // 2 2/3 cycles
        rig.run(rig.lfo, 0, 0, 4);
        std::vector<float> first(rig.lane(rig.source(0)), rig.lane(rig.source(0)) + 16);
        rig.run(rig.lfo, 1, 0, 1);
        rig.run(rig.lfo, 1, 1, 3);
        std::vector<float> second(rig.lane(rig.source(0)), rig.lane(rig.source(0)) + 16);
        ASSERT_EQ(first, second) << chunk;
        rig.nextChunk();
    }
    // 2 2/3 cycles at 10 Hz: the gate went on at the start and at each new
    // cycle, off in the middle of each: one message per edge, to all.
    int32_t on = 0, off = 0;
    for (const auto& m : rig.listener->messages) {
        EXPECT_EQ(m.voice, -1);
        (m.id == 80 ? on : off)++;
    }
    EXPECT_EQ(on, 3);
    EXPECT_EQ(off, 3);
}

// A new note with the sync trigger starts with the gate high when the LFO
// sent a gate-on within the last 60 slices: the slices since then are
// counted forward from that gate-on, not backward.
TEST(LfoTriggers, ASyncTriggerSoonAfterAGateOnStartsHigh) {
    LfoRig rig;
    rig.p().trig = ZT_Lfo::kSyncTrigger;
    rig.p().sym = 0;  // the aligned position is never below the symmetry
    rig.info->currentQuarter = 0.0;
    rig.info->unitCounter = 1000;
    rig.lfo->sendGate(true, 0, false);  // a gate-on at slice 1000
    rig.listener->messages.clear();
    rig.info->unitCounter = 1010;
    rig.gate(rig.lfo, 1, 1);
    ASSERT_EQ(rig.listener->messages.size(), 1u);
    EXPECT_EQ(rig.listener->messages[0].id, 80);
    EXPECT_EQ(rig.listener->messages[0].voice, 1);

    rig.info->unitCounter = 1100;
    rig.gate(rig.lfo, 2, 1);
    ASSERT_EQ(rig.listener->messages.size(), 2u);
    EXPECT_EQ(rig.listener->messages[1].id, 81);
}

TEST(LfoTriggers, ASyncTriggerAtTempoZeroStartsTheCycleInsteadOfDividingByZero) {
    LfoRig rig;
    rig.p().trig = ZT_Lfo::kSyncTrigger;
    rig.p().sync = 4;
    rig.info->tempo = 0.0;
    rig.info->currentQuarter = 37.25;
    rig.gate(rig.lfo, 0, 1);
    for (int k = 0; k < 4; ++k) {
        std::vector<float> v = rig.output(0, k, 8);
        for (float x : v) ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_EQ(rig.lfo->voice(0)->phase, 0.0);  // aligned to the start, then stopped
}

TEST(LfoSingleWave, EveryWaveOfTheThreeProcessesFollowsItsFormula) {
    struct Case {
        int32_t wave;
        double x;
        float value;
    };
    // Positions after one value of a 0.25-cycle phase offset (Phase 25).
    const Case cases[] = {{1, 0.25, 0.0f}, {2, 0.25, -0.5f}, {3, 0.25, 0.5f},
                          {4, 0.25, 1.0f}, {5, 0.25, -1.0f}, {0, 0.25, 1.0f}};
    for (int32_t mode : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " wave " << c.wave);
            LfoRig rig(48000.0, "LFO2: LFO2", false, mode);
            rig.p().wave = c.wave;
            rig.p().phase = 25.0f;
            rig.p().sync = -1;  // 0.1 Hz: the first value moves 3.3e-6 cycles
            rig.gate(rig.lfo, 0, 1);
            std::vector<float> v = rig.output(0, 0, 1);
            EXPECT_NEAR(v[0], c.value, 1e-3);
        }
    }
    // At exactly x = 0.5 the vector process gives +1 for both squares.
    for (int32_t wave : {4, 5}) {
        LfoRig rig(48000.0, "LFO2: LFO2", false, 2);
        rig.p().wave = wave;
        rig.p().phase = 50.0f;
        rig.p().sync = -1;
        rig.gate(rig.lfo, 0, 1);
        // The first value lands on 0.5: one step (as the LFO computes it) back.
        rig.lfo->voice(0)->phase = -double(ZT_Lfo::syncRate(-1)) * 4.0 * (1.0 / 48000.0);
        std::vector<float> v = rig.output(0, 0, 1);
        EXPECT_EQ(v[0], 1.0f) << wave;
    }
    // The block-rate process glides to each new value through its smoother.
    LfoRig rig(48000.0, "LFO2: LFO2", false, 0);
    rig.p().wave = 2;  // saw up
    rig.p().sync = -1;
    rig.gate(rig.lfo, 0, 1);
    std::vector<float> v = rig.output(0, 0, 400);
    EXPECT_NEAR(v.back(), -1.0f + 2.0f * float(400 * 16) / 480000.0f, 0.01f);
    EXPECT_NEAR(rig.lfo->getSmoothingCoefficient(),
                2.0 * std::sin(80.0 * std::numbers::pi / 48000.0), 1e-7);
}

TEST(LfoParameters, RecordsNamesAndSourcesOfTheProductConfiguration) {
    LfoRig first;
    EXPECT_EQ(first.lfo->getParamCount(), 13);
    EXPECT_EQ(first.lfo->getParameterInfo(ZT_Lfo::kSync)->defaultValue, 2.0f);
    EXPECT_EQ(first.lfo->getParameterInfo(ZT_Lfo::kDMD1)->defaultValue, 100.0f);
    EXPECT_EQ(first.lfo->getParameterInfo(ZT_Lfo::kSwing)->revision, 8800u);
    EXPECT_EQ(first.lfo->getParameterInfo(ZT_Lfo::kDMS1)->flags & 0xF0000u, 0x60000u);
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(first.lfo->getValueStrings(ZT_Lfo::kSync, names), 27);
    EXPECT_STREQ(names[0], "0.1s");
    EXPECT_STREQ(names[26], "8/1");
    ASSERT_EQ(first.lfo->getValueStrings(ZT_Lfo::kTrig, names), 4);
    EXPECT_STREQ(names[3], "random");
    EXPECT_EQ(first.lfo->getValueStrings(ZT_Lfo::kSym, names), 0);
    const char* expected[4] = {"LFO1 Tri", "LFO1 Sqr", "LFO1 Rnd", "LFO1 Sine"};
    for (int k = 0; k < 4; ++k) {
        ZT_ModSourceInfo info{};
        first.lfo->getModSourceInfo(k, &info);
        EXPECT_STREQ(info.name, expected[k]);
        EXPECT_EQ(info.kind, k == 0 ? 0x8A0003 : 0xA0003);
    }
    LfoRig second(48000.0, "LFO2: LFO2");
    EXPECT_EQ(second.lfo->getParameterInfo(ZT_Lfo::kSync)->defaultValue, 6.0f);
    EXPECT_EQ(second.lfo->getParameterInfo(ZT_Lfo::kDMD1)->defaultValue, 0.0f);
    ZT_Lfo bars(&second.audioMan, "LFO3: LFO3", false, false);
    EXPECT_EQ(bars.getParamCount(), 7);
    ASSERT_EQ(bars.getValueStrings(ZT_Lfo::kTrig, names), 33);
    EXPECT_STREQ(names[32], "32 bars");
    EXPECT_STREQ(bars.getParameterInfo(ZT_Lfo::kWave)->shortName, "Wave");
}
