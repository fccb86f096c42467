// The voice engine's module and block set-up: its parameter modules and
// their columns, process variants and calibration, lane gates and the
// lane query, selector validation, pitch and tuning, coefficients and
// ramps, the sequencer's lanes and clocks, the sequencer module's display,
// and the conversion of old patches' phase-modulation depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "Instrument/Velmora_ADSR.h"
#include "Instrument/Velmora_Filter.h"
#include "Instrument/Velmora_Lag.h"
#include "Instrument/Velmora_ModOsc.h"
#include "Instrument/Velmora_Multiple.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_OscSetup.h"
#include "Instrument/Velmora_OscSignalPath.h"
#include "Instrument/Velmora_Sequencer.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ObjectLibrary/ModMapper.h"
#include "ObjectLibrary/ZT_Lfo.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "tests/support/ModuleRig.h"
#include "tests/support/VectorPaths.h"

using ZT_Test::ModuleRig;
using Osc = Velmora_Osc;
using Filter = Velmora_Filter<Velmora_OscParams>;
using Multiple = Velmora_Multiple<Velmora_OscParams>;

namespace {

// Records the lane messages the engine sends to the envelopes.
class LaneListener : public ZT_AudioObject {
public:
    explicit LaneListener(ZT_AudioMan* m) : ZT_AudioObject(m, "Listen: Listener") {}
    ~LaneListener() override = default;
    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        if (id == 80 || id == 81) messages.push_back({id, argument, *static_cast<int32_t*>(data)});
        ZT_AudioObject::receiveMessage(sender, id, argument, data);
    }
    struct Message {
        int32_t id, voice, mask;
    };
    std::vector<Message> messages;
};

// The product's module set around the engine: envelopes, LFO and mapper
// before it (sources 13 to 19), the engine (CV1, CV2 at 20, 21) with its
// parameter modules, the sequencer module on the main loop.
struct EngineRig : ModuleRig {
    Osc* osc = nullptr;
    Velmora_ModOsc* osc1 = nullptr;
    Velmora_ModOsc* osc2 = nullptr;
    Multiple* multi2 = nullptr;
    Filter* filt1 = nullptr;
    Velmora_Lag* lag1 = nullptr;
    Velmora_Sequencer* seq = nullptr;
    LaneListener* listener = nullptr;

    explicit EngineRig(double rate = 48000.0)
        : ModuleRig([this](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              vcc->add(new Velmora_ADSR(&e, "ENV1: Env1"));
              vcc->add(new Velmora_ADSR(&e, "ENV2: Env2"));
              vcc->add(new ZT_Lfo(&e, "LFO1: LFO1"));
              auto* mapper = new ZT_ModMapper(&e, "MMap1: MMap1");
              vcc->add(mapper);
              mapper->allocateTapMaps();
              osc = new Osc(&e, "PhsIV: Pulsemire", mapper->getTapMaps());
              vcc->add(osc);
              osc1 = new Velmora_ModOsc(&e, "Osc1: Oscillator1", osc, 0);
              osc2 = new Velmora_ModOsc(&e, "Osc2: Oscillator2", osc, 1);
              osc->add(osc1);
              osc->add(osc2);
              osc->add(new Multiple(&e, "Multi1: Multiple1", osc, 0));
              multi2 = new Multiple(&e, "Multi2: Multiple2", osc, 1);
              osc->add(multi2);
              filt1 = new Filter(&e, "Filt1: Filter1", osc, 0);
              osc->add(filt1);
              lag1 = new Velmora_Lag(&e, "Lag1: Lag1", osc, 0);
              osc->add(lag1);
              seq = new Velmora_Sequencer(&e, "Seq1: Sequencer1", osc, 0);
              e.createMainLoop(seq);
              listener = new LaneListener(&e);
              e.createMainLoop(listener);
          }) {
        engage(rate);
        info->tempo = 120.0;
    }
    Velmora_OscParams& p() { return *osc->params(); }
    // Sets the key rows (KeyFollow, KeyFollow2) to MIDI pitch `key`.
    void key(float pitch) {
        for (int32_t k : {p().keyRow, p().keyRow + 1}) {
            std::fill(lane(k), lane(k) + 16, (pitch - 64.0f) / 64.0f);
        }
    }
    // One call's block set-up for voice 0 over `count` slices.
    Velmora_OscSetup::CallState setUp(int32_t count = 1, bool calibrated = true) {
        Velmora_OscSetup::CallState c{};
        ZT_RoutingRecord r = recordFor(osc, 0);
        ZT_AudioThreadScope audio;
        Velmora_OscSetup::setUpCall(*osc, p(), *osc->voice(0), c, 0, count, &r, info, calibrated);
        return c;
    }
    float V(int32_t snapshot, int32_t step) { return osc->display()[32 + 16 * snapshot + step]; }
    void setStep(int32_t snapshot, int32_t step, float value) {
        osc->display()[32 + 16 * snapshot + step] = value;
    }
};

}  // namespace

// ---------------------------------------------------------------- parameter modules

TEST(EngineModules, ParameterModulesWriteTheirColumnOfTheEngineBlock) {
    EngineRig rig;
    Velmora_OscParams& p = rig.p();
    EXPECT_EQ(rig.osc2->getParameterAddress(Velmora_ModOsc::kVol), &p.volume[1]);
    EXPECT_EQ(rig.osc1->getParameterAddress(Velmora_ModOsc::kFDpt), &p.fractDepth[0]);
    EXPECT_EQ(rig.multi2->getParameterAddress(Multiple::kGain12), &p.gain12[1]);
    EXPECT_EQ(rig.lag1->getParameterAddress(Velmora_Lag::kInput2), &p.lagInputs[1]);
    EXPECT_EQ(rig.lag1->getParameterAddress(Velmora_Lag::kRelease), &p.lagTimes[1]);
    EXPECT_EQ(rig.filt1->getParameterAddress(Filter::kResDpt), &p.resModDepth[0]);
    EXPECT_EQ(rig.seq->getParameterAddress(Velmora_Sequencer::kV1_1 + 17),
              rig.osc->display() + 32 + 17);
    EXPECT_EQ(rig.seq->getParameterAddress(Velmora_Sequencer::kSnpM), rig.osc->displayPosition());

    // Through the parameter manager: Osc2's volume never touches Osc1's.
    rig.osc2->setParameter(Velmora_ModOsc::kVol, 80.0f, false);
    EXPECT_EQ(p.volume[1], 80.0f);
    EXPECT_EQ(p.volume[0], 50.0f);

    EXPECT_STREQ(rig.osc2->getLabel(), "OSC 2");
    EXPECT_STREQ(rig.multi2->getLabel(), "Multiple 2");
    EXPECT_STREQ(rig.filt1->getLabel(), "Filter 1");
    EXPECT_STREQ(rig.lag1->getLabel(), "Lag 1");
    EXPECT_STREQ(rig.seq->getLabel(), "Sequencer 1");
}

TEST(EngineModules, SelectorsListTheEngineSourcesAndOtherListsTheirOwnTexts) {
    EngineRig rig;
    const ZT_ValueName* names = nullptr;
    EXPECT_EQ(rig.filt1->getParameterInfo(Filter::kFMSrc)->maxValue, 74.0f);
    ASSERT_EQ(rig.filt1->getValueStrings(Filter::kFMSrc, names), 75);
    EXPECT_STREQ(names[0], "none");
    EXPECT_STREQ(names[74], "StackIndex");
    EXPECT_EQ(rig.filt1->getValueStrings(Filter::kDCBlk, names), 0);
    EXPECT_EQ(rig.filt1->getParameterInfo(Filter::kCutoff)->minValue, 0.0f);
    Filter second(&rig.audioMan, "Filt2: Filter2", rig.osc, 1);
    EXPECT_EQ(second.getParameterInfo(Filter::kCutoff)->minValue, -150.0f);
    EXPECT_EQ(second.getParameterInfo(Filter::kCutoff)->defaultValue, 0.0f);
    Filter modulated(&rig.audioMan, "Filt3: Filter3", rig.osc, 2, true);
    EXPECT_EQ(modulated.getParameterInfo(Filter::kFMSrc1)->flags, 0x14u);
    EXPECT_EQ(modulated.getValueStrings(Filter::kFMSrc1, names), 0);

    EXPECT_EQ(rig.osc1->getParameterInfo(Velmora_ModOsc::kPMSrc)->maxValue, 74.0f);
    ASSERT_EQ(rig.osc1->getValueStrings(Velmora_ModOsc::kTMode, names), 4);
    EXPECT_STREQ(names[4], "Clocked");  // stored behind the count
    ASSERT_EQ(rig.osc1->getValueStrings(Velmora_ModOsc::kPDWv2, names), 9);
    EXPECT_STREQ(names[0], "Same");
    ASSERT_EQ(rig.osc1->getValueStrings(Velmora_ModOsc::kPDWv1, names), 8);
    EXPECT_STREQ(names[0], "Saw");

    ASSERT_EQ(rig.osc->getValueStrings(Osc::kOutSrc1, names), 75);
    EXPECT_STREQ(names[int(rig.osc->getParameterInfo(Osc::kOutSrc1)->defaultValue)], "Osc1");
    ASSERT_EQ(rig.osc->getValueStrings(Osc::kMap1, names), 2);
    EXPECT_STREQ(names[1], "TapMap1");
    ASSERT_EQ(rig.seq->getValueStrings(Velmora_Sequencer::kSnMS, names), 75);
    EXPECT_EQ(rig.seq->getParameterInfo(Velmora_Sequencer::kSnMS)->maxValue, 74.0f);
    EXPECT_STREQ(rig.seq->getParameterInfo(150)->shortName, "V7_12");
    EXPECT_STREQ(rig.seq->getParameterInfo(11)->shortName, "SVM1");
    EXPECT_STREQ(rig.seq->getParameterInfo(42)->shortName, "SRL16");
    ZT_ModSourceInfo info{};
    rig.osc->getModSourceInfo(1, &info);
    EXPECT_STREQ(info.name, "CV2");
    EXPECT_EQ(info.kind, 3);
}

// Patches of revisions 1 to 2402 carried the linear phase-modulation
// resolutions at twice their depth at quality 0.
TEST(EngineModules, OldPatchesHalveTheLinearPhaseModulationDepth) {
    struct Case {
        int32_t revision, resolution;
        float expected;
    };
    const Case cases[] = {{2402, 4, 20}, {1, 3, 20}, {2403, 4, 40}, {0, 4, 40}, {2402, 2, 40}};
    for (const Case& c : cases) {
        EngineRig rig;
        rig.p().pmRes[0] = c.resolution;
        rig.p().pmDepth[0] = 40.0f;
        rig.osc1->receiveMessage(nullptr, ZT_Message_StateRead, c.revision, nullptr);
        // The depth is a smoothed parameter: it arrives over 50 blocks.
        for (int32_t block = 0; block < 60; ++block) {
            ZT_AudioThreadScope audio;
            rig.audioMan.getParaMan()->processBlock();
        }
        EXPECT_NEAR(rig.p().pmDepth[0], c.expected, 1e-3f) << c.revision << " " << c.resolution;
    }
}

// ---------------------------------------------------------------- engine

TEST(Engine, ProcessVariantsFollowTheRateAndCalibrateOnce) {
    EngineRig rig;
    ZT_RenderInfo probe = *rig.info;
    probe.sampleRate = 0.0f;
    const Velmora_VectorPath path = Velmora_VectorPaths::active();
    EXPECT_EQ(rig.osc->getProcessFunction(&probe), Osc::processFunction(false, path));
    EXPECT_EQ(rig.p().uncalibrated, 1);
    probe.sampleRate = 44100.0f;
    EXPECT_EQ(rig.osc->getProcessFunction(&probe), Osc::processFunction(true, path));
    EXPECT_EQ(rig.p().uncalibrated, 0);
    EXPECT_EQ(rig.p().calibratedRate, 44100.0f);
    probe.sampleRate = 30000.0f;
    rig.osc->getProcessFunction(&probe);
    EXPECT_EQ(rig.p().calibratedRate, 36000.0f);
    EXPECT_FALSE(rig.osc->calibrate(36000.0f));
    // A call at another rate recalibrates on the audio thread.
    rig.setUp();
    EXPECT_EQ(rig.p().calibratedRate, 48000.0f);
}

TEST(Engine, AGateOnClosesTheOpenLanesOfItsVoiceAndResetsIt) {
    EngineRig rig;
    Velmora_OscVoice& v = *rig.osc->voice(2);
    v.reset = 0;
    v.laneGate[0] = 1;
    v.laneGate[2] = 1;
    rig.listener->messages.clear();
    rig.gate(rig.osc, 2, 1);
    ASSERT_EQ(rig.listener->messages.size(), 2u);
    EXPECT_EQ(rig.listener->messages[0].id, 81);
    EXPECT_EQ(rig.listener->messages[0].voice, 2);
    EXPECT_EQ(rig.listener->messages[0].mask, 1);
    EXPECT_EQ(rig.listener->messages[1].mask, 4);
    EXPECT_EQ(v.reset, 1);

    rig.osc->voice(1)->laneValue[2] = 0.75f;
    float value = 0.0f;
    EXPECT_TRUE(rig.osc->lookupByText("GateOn V:1|M:4", &value));
    EXPECT_EQ(value, 0.75f);
    EXPECT_FALSE(rig.osc->lookupByText("GateOn V:1|M:5", &value));
    EXPECT_FALSE(rig.osc->lookupByText("GateOn V:40|M:1", &value));
    EXPECT_FALSE(rig.osc->lookupByText("Velocity", &value));
}

TEST(EngineSetUp, SelectorsOfSourcesNotComputedBecomeNone) {
    EngineRig rig;
    rig.p().pmSource[0] = 6;      // Osc3 raw wave
    rig.p().filterInput[0] = 13;  // Highpass1: available
    rig.p().outSrc2 = 200;        // out of range
    rig.setUp();
    EXPECT_EQ(rig.p().pmSource[0], 0);
    EXPECT_EQ(rig.p().filterInput[0], 13);
    EXPECT_EQ(rig.p().outSrc2, 0);
    const std::set<int32_t> available = {0,  1,  2,  3,  4,  5,  8,  9,  12, 13, 16, 17, 20, 22, 24,
                                         25, 28, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43,
                                         44, 46, 48, 50, 52, 54, 55, 56, 58, 66, 70, 72, 73, 74};
    for (int32_t source = -1; source <= 76; ++source) {
        EXPECT_EQ(Velmora_OscSetup::isAvailable(source), available.count(source) == 1) << source;
    }
    EXPECT_EQ(rig.osc->voice(0)->usage[13], 1);
}

// Key P plays its oscillator phase at 110 * 2^((P - 69) / 12) Hz; the
// wave table is read twice per phase cycle, so key 69 sounds 220 Hz.
TEST(EngineSetUp, PitchTuningModesAndTheirLimits) {
    struct Case {
        const char* what;
        float key;
        int32_t tuneMode;
        float tune;
        int32_t fineType;
        float fine;
        double hz;
    };
    const Case cases[] = {
        {"key 69", 69, 0, 0, 0, 0, 110.0},
        {"key 81, an octave up", 81, 0, 0, 0, 0, 220.0},
        {"tune 7 semitones", 69, 0, 7, 0, 0, 110.0 * std::pow(2.0, 7.0 / 12.0)},
        {"overtone 2", 69, 1, 2, 0, 0, 330.0},
        {"undertone 1", 69, 2, 1, 0, 0, 55.0},
        {"hertz 24 whatever the key", 30, 3, 24, 0, 0, 24.0},
        {"clocked 4 at 120 bpm", 69, 4, 4, 0, 0, 1.0},
        {"fine 50 of the cents type: a semitone", 69, 0, 0, 0, 50,
         110.0 * std::pow(2.0, 1.0 / 12.0)},
        {"5 Hertz", 69, 0, 0, 1, 30, 113.0},
        {"beats", 69, 0, 0, 2, 8, 112.0},
        {"multiply 0 stops", 69, 0, 0, 3, 0, 0.0},
        {"multiply -2 divides", 69, 0, 0, 3, -2, 55.0},
        {"above half the rate it is held there", 160, 0, 24, 0, 0, 24000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        rig.key(c.key);
        rig.p().tuneMode[0] = c.tuneMode;
        rig.p().tune[0] = c.tune;
        rig.p().fineType[0] = c.fineType;
        rig.p().fine[0] = c.fine;
        const Velmora_OscSetup::CallState s = rig.setUp();
        EXPECT_NEAR(double(s.call.baseIncrement[0]) * 48000.0, c.hz, c.hz * 2e-4 + 1e-3);
    }
}

TEST(EngineSetUp, LagsRampsAndNoiseOfACall) {
    EngineRig rig;
    rig.p().lagTimes[0] = 0.0f;  // lag 1 attack: follows at once
    rig.p().lagTimes[1] = 1.0f;  // release: t = 2^1 - 1 = 1, 10 ms
    const Velmora_OscSetup::CallState a = rig.setUp();
    EXPECT_EQ(a.call.lagCoefficient[0][0], 0.0f);
    EXPECT_EQ(a.call.lagCoefficient[1][0], 0.0f);  // lane 1B shares lag 1's times
    const double F = 2.0;
    EXPECT_NEAR(a.call.lagCoefficient[0][1], std::exp(-4.605170185988091 / (0.01 * 48000 * F)),
                1e-6);
    EXPECT_EQ(a.call.F, 2);
    EXPECT_TRUE(a.call.fromReset);

    // Right after a reset the ramps stand at their targets; the next call
    // moves them linearly over its 16 F samples per slice.
    Velmora_OscVoice& v = *rig.osc->voice(0);
    EXPECT_EQ(v.volume.value[0], 0.5f);
    EXPECT_EQ(v.volume.step[0], 0.0f);
    v.reset = 0;
    rig.p().volume[0] = 100.0f;
    const Velmora_OscSetup::CallState b = rig.setUp(2);
    EXPECT_FALSE(b.call.fromReset);
    EXPECT_NEAR(v.volume.step[0], 0.5f / 64.0f, 1e-7f);
    for (int32_t k = 0; k < 64; ++k) v.volume.advance();
    EXPECT_NEAR(v.volume.value[0], 1.0f, 1e-6f);
    // Noise: one white and one pink value per host frame of the call.
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_GE(v.noise[i][1], -1.0f);
        EXPECT_LT(v.noise[i][1], 1.0f);
        EXPECT_TRUE(std::isfinite(v.noise[i][0]));
    }
    EXPECT_NE(v.noise[0][1], v.noise[1][1]);
}

// The path writes the filters' outputs into the sources only at each
// slice's last sample while no selector reads them, and the utilities'
// outputs of "none" inputs only at a call's first sample: after every call
// the sources and the oversampled output are those of the reference that
// writes everything at every sample. A resonant filter on the first
// oscillator, heard by no one (the output takes the oscillator).
TEST(EngineRender, UnreadSourcesEndEachCallAsTheEverySampleReferenceLeavesThem) {
    size_t lastSources = 0;  // where the last call's sources begin
    const auto play = [&](bool reference) {
        ZT_Test::restartSharedGenerators();
        EngineRig rig;
        rig.key(60.0f);
        rig.p().filterInput[0] = 8;  // Osc1 at its level
        rig.p().resonance[0] = 90.0f;
        rig.p().outSrc1 = 8;
        std::vector<float> out;
        Velmora_OscVoice& v = *rig.osc->voice(0);
        for (int32_t call = 0; call < 3; ++call) {
            Velmora_OscSetup::CallState c = rig.setUp(4);
            ZT_AudioThreadScope audio;
            if (reference) {
                Velmora_OscSignalPath::renderSse2EverySample(*rig.osc, rig.p(), v, c);
            } else {
                Velmora_OscSignalPath::renderSse2(*rig.osc, rig.p(), v, c);
            }
            lastSources = out.size();
            out.insert(out.end(), v.sources, v.sources + kVelmoraSources);
            out.insert(out.end(), v.oversampled, v.oversampled + 2 * 64 * c.call.F);
            Velmora_OscSignalPath::endCall(*rig.osc, rig.p(), v, c, 0, rig.info);
        }
        return out;
    };
    const std::vector<float> skipping = play(false), reference = play(true);
    ASSERT_EQ(skipping.size(), reference.size());
    EXPECT_EQ(std::memcmp(skipping.data(), reference.data(), sizeof(float) * skipping.size()), 0);
    // The filter sounds (its lowpass, source 12, after the last call).
    EXPECT_NE(skipping[lastSources + 12], 0.0f);
}

// The paired renders' patch: Osc1 into the filters of the first `slots`
// slots, Osc2's raw wave into the mixers, the cutoffs of the first two
// filters from `cutoffSource` and their resonance from `resonanceSource`
// (0: none), the output from the third filter's highpass, so that the
// filters' outputs go into the sources at every sample.
namespace {
void pairedLanesPatch(Velmora_OscParams& p, int32_t slots, int32_t cutoffSource,
                      int32_t resonanceSource) {
    for (int32_t k = 0; k < slots; ++k) {
        p.filterInput[k] = 8;  // Osc1 at its level
        p.in1A[k] = 5;         // Osc2's raw wave
        p.resonance[k] = 30.0f + 20.0f * float(k);
    }
    for (int32_t k = 0; k < 2; ++k) {
        p.filterMod1[k] = cutoffSource;
        p.filterModDepth1[k] = 12.0f;
        p.resSource[k] = resonanceSource;
        p.resModDepth[k] = 40.0f;
    }
    p.outSrc1 = 62;  // the third filter's highpass
}
}  // namespace

// Two voices rendered as a pair against each rendered alone on the
// four-lane AVX2 path, call after call: each voice's whole record (sources,
// ladders, accumulators, oversampled output) to the bit. The output reads
// a filter output of the third slot, so the pair stores the filters' 18
// outputs at every sample; the inputs read the first two slots (the pair's
// two-slot reads) or every slot. The filters' coefficients stand over the
// slices (no modulation), or Osc2 moves the cutoffs at every sample, so
// that the pair computes its coefficients per sample (the transposed
// curve rows of both voices), with a resonance from "Current" or from Osc2
// as well.
TEST(EngineRender, APairLeavesEachVoiceAsTheFourLaneAvx2PathDoes) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2Pairs)) GTEST_SKIP();
    struct Case {
        int32_t slots;
        int32_t cutoffSource, resonanceSource;  // 0: none
    };
    for (const Case& t :
         {Case{2, 0, 0}, Case{4, 0, 0}, Case{2, 5, Velmora_Osc::kCurrent}, Case{2, 5, 5}}) {
        const int32_t slots = t.slots;
        EngineRig rig;
        rig.key(57.0f);
        Velmora_OscParams& p = rig.p();
        pairedLanesPatch(p, slots, t.cutoffSource, t.resonanceSource);
        const auto setUp = [&](int32_t voice) {
            Velmora_OscSetup::CallState c{};
            ZT_RoutingRecord r = rig.recordFor(rig.osc, voice);
            ZT_AudioThreadScope audio;
            Velmora_OscSetup::setUpCall(*rig.osc, p, *rig.osc->voice(voice), c, 0, 4, &r, rig.info,
                                        true);
            return c;
        };
        Velmora_OscVoice& a = *rig.osc->voice(0);
        Velmora_OscVoice& b = *rig.osc->voice(1);
        for (int32_t call = 0; call < 3; ++call) {
            Velmora_OscSetup::CallState ca = setUp(0), cb = setUp(1);
            const Velmora_OscSetup::CallState aloneCalls[2] = {ca, cb};
            const Velmora_OscVoice before[2] = {a, b};
            ZT_AudioThreadScope audio;
            Velmora_OscSignalPath::renderAvx2Pair(*rig.osc, p, a, ca, &b, &cb);
            const Velmora_OscVoice paired[2] = {a, b};
            a = before[0];
            b = before[1];
            Velmora_OscSetup::CallState alone[2] = {aloneCalls[0], aloneCalls[1]};
            Velmora_OscSignalPath::renderAvx2(*rig.osc, p, a, alone[0]);
            Velmora_OscSignalPath::renderAvx2(*rig.osc, p, b, alone[1]);
            EXPECT_EQ(std::memcmp(&paired[0], &a, sizeof a), 0)
                << slots << " slots, resonance " << t.resonanceSource << ", call " << call;
            EXPECT_EQ(std::memcmp(&paired[1], &b, sizeof b), 0)
                << slots << " slots, resonance " << t.resonanceSource << ", call " << call;
            EXPECT_NE(a.sources[62], 0.0f);
            EXPECT_NE(a.sources[62], b.sources[62]);  // two voices, not one twice
            Velmora_OscSignalPath::endCall(*rig.osc, p, a, alone[0], 0, rig.info);
            Velmora_OscSignalPath::endCall(*rig.osc, p, b, alone[1], 1, rig.info);
        }
    }
}

// Two pairs rendered in one pass (their ladders side by side) against each
// pair rendered alone, call after call: all four voices' records to the
// bit. The cases take each of the shared loop's forms (coefficients that
// stand or move, two-slot or general reads) and a slice in which one pair's
// coefficients stand while the other's move (a cutoff ramp of the third
// voice), which renders pair after pair.
TEST(EngineRender, TwoPairsInOnePassLeaveEachVoiceAsEachPairAloneDoes) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2Pairs)) GTEST_SKIP();
    struct Case {
        int32_t slots;
        int32_t cutoffSource;  // 0: none
        bool thirdVoiceRamps;
    };
    for (const Case& t : {Case{2, 0, false}, Case{4, 0, false}, Case{2, 5, false},
                          Case{4, 5, false}, Case{2, 0, true}}) {
        EngineRig rig;
        rig.key(57.0f);
        Velmora_OscParams& p = rig.p();
        pairedLanesPatch(p, t.slots, t.cutoffSource, 0);
        Velmora_OscVoice* v[4];
        for (int32_t i = 0; i < 4; ++i) v[i] = rig.osc->voice(i);
        for (int32_t call = 0; call < 3; ++call) {
            Velmora_OscSetup::CallState c[4]{};
            for (int32_t i = 0; i < 4; ++i) {
                ZT_RoutingRecord r = rig.recordFor(rig.osc, i);
                ZT_AudioThreadScope audio;
                Velmora_OscSetup::setUpCall(*rig.osc, p, *v[i], c[i], 0, 4, &r, rig.info, true);
            }
            if (t.thirdVoiceRamps) v[2]->cutoff.step[1] = 0.01f;
            Velmora_OscSetup::CallState alone[4] = {c[0], c[1], c[2], c[3]};
            // The records as bytes, copied whole (padding included), so that
            // the comparison sees only what the renders wrote.
            constexpr size_t kBytes = sizeof(Velmora_OscVoice);
            unsigned char before[4][kBytes], together[4][kBytes];
            for (int32_t i = 0; i < 4; ++i) std::memcpy(before[i], v[i], kBytes);
            ZT_AudioThreadScope audio;
            Velmora_OscVoice* const a[2] = {v[0], v[1]};
            Velmora_OscVoice* const b[2] = {v[2], v[3]};
            Velmora_OscSetup::CallState* const ca[2] = {&c[0], &c[1]};
            Velmora_OscSetup::CallState* const cb[2] = {&c[2], &c[3]};
            Velmora_OscSignalPath::renderAvx2TwoPairs(*rig.osc, p, a, ca, b, cb);
            for (int32_t i = 0; i < 4; ++i) {
                std::memcpy(together[i], v[i], kBytes);
                std::memcpy(static_cast<void*>(v[i]), before[i], kBytes);
            }
            for (int32_t i = 0; i < 4; i += 2) {
                Velmora_OscSignalPath::renderAvx2Pair(*rig.osc, p, *v[i], alone[i], v[i + 1],
                                                      &alone[i + 1]);
            }
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(std::memcmp(together[i], v[i], kBytes), 0)
                    << t.slots << " slots, cutoff source " << t.cutoffSource << ", ramp "
                    << t.thirdVoiceRamps << ", voice " << i << ", call " << call;
            }
            EXPECT_NE(v[0]->sources[62], 0.0f);
            EXPECT_NE(v[0]->sources[62], v[2]->sources[62]);  // four voices, not one
            for (int32_t i = 0; i < 4; ++i)
                Velmora_OscSignalPath::endCall(*rig.osc, p, *v[i], alone[i], i, rig.info);
        }
    }
}

TEST(EngineSetUp, FilterCutoffFollowsTheKeyAndTheThirdFilterTakesItsRowsOncePerCall) {
    EngineRig rig;
    rig.key(60.0f);
    rig.p().keyFollow[0] = 100.0f;
    rig.p().cutoff[0] = 12.0f;
    rig.p().cutoff[2] = 80.0f;
    rig.p().filterModDepth1[2] = 10.0f;
    rig.p().filterMod1[2] = 1;  // the mod wheel row
    std::fill(rig.lane(1), rig.lane(1) + 16, 0.5f);
    rig.p().resonance[0] = 50.0f;
    rig.p().filterInputGain[0] = 12.0f;
    rig.setUp();
    const Velmora_OscVoice& v = *rig.osc->voice(0);
    EXPECT_NEAR(v.cutoff.value[0], 72.0f, 1e-4f);  // key 60 plus 12
    EXPECT_NEAR(v.cutoff.value[2], 85.0f, 1e-4f);
    EXPECT_EQ(v.filterMod1.value[2], 0.0f);  // no per-sample modulation there
    EXPECT_NEAR(v.resonance.value[0], 1.0f, 1e-6f);
    EXPECT_NEAR(v.inputGain.value[0], std::exp2(0.082812495 * 12.0), 5e-4);
}

// ---------------------------------------------------------------- sequencer

TEST(EngineSequencer, LanesShareTheSixteenStepsByWhatIsUsed) {
    EngineRig rig;
    rig.p().outSrc2 = 29;       // Seq8 is read, Seq4 and Seq12 are not
    rig.p().seqTime = 2;        // per second
    rig.p().seqDivide = 16.0f;  // 16 steps a second
    for (int32_t n = 0; n < 16; ++n) rig.setStep(0, n, float(n));
    std::set<int32_t> seq8, seq16;
    for (int32_t slice = 0; slice < 3000 * 2; ++slice) {  // 2 s
        rig.run(rig.osc, 0, slice % 4, 1);
        const Velmora_OscVoice& v = *rig.osc->voice(0);
        seq8.insert(int32_t(std::lround(v.sources[29] * 100.0f)));
        seq16.insert(int32_t(std::lround(v.sources[31] * 100.0f)));
        if (slice % 4 == 3) rig.nextChunk();
    }
    EXPECT_EQ(seq8, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(seq16, (std::set<int32_t>{8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(EngineSequencer, ThePerSecondClockIgnoresTheTempoAndGatesFollowTheSteps) {
    for (double tempo : {60.0, 180.0}) {
        EngineRig rig;
        rig.info->tempo = tempo;
        rig.p().seqTime = 2;
        rig.p().seqDivide = 1.0f;
        for (int32_t n = 0; n < 16; ++n) rig.setStep(0, n, (n % 2) ? 50.0f : -50.0f);
        rig.listener->messages.clear();
        int32_t changes = 0, last = -1;
        for (int32_t slice = 0; slice < 7500; ++slice) {  // 2.5 s
            rig.run(rig.osc, 0, slice % 4, 1);
            const int32_t step = rig.osc->voice(0)->lastStep[0];
            if (step != last) ++changes;
            last = step;
            if (slice % 4 == 3) rig.nextChunk();
        }
        EXPECT_EQ(changes, 3) << tempo;  // steps 0, 1, 2
        // Step 1 (+50) opened the lane's gate, step 2 (-50) closed it.
        ASSERT_EQ(rig.listener->messages.size(), 2u);
        EXPECT_EQ(rig.listener->messages[0].id, 80);
        EXPECT_EQ(rig.listener->messages[1].id, 81);
        EXPECT_EQ(rig.listener->messages[0].mask, 1);  // the first active lane
    }
}

TEST(EngineSequencer, ASyncRestartAtTempoZeroStartsTheLanesAtTheirFirstStep) {
    EngineRig rig;
    rig.info->tempo = 0.0;
    rig.info->currentQuarter = 13.5;
    rig.p().seqGate = 1;
    rig.run(rig.osc, 0, 0, 4);
    const Velmora_OscVoice& v = *rig.osc->voice(0);
    EXPECT_EQ(v.lanePhase[0], 0.0);
    EXPECT_EQ(v.lastStep[0], 0);
    // With a tempo the lanes start where the song position puts them:
    // 1/16 clock, 13.5 quarters = 54 sixteenths, 6 steps into the lane.
    EngineRig synced;
    synced.info->currentQuarter = 13.5;
    synced.p().seqGate = 1;
    synced.run(synced.osc, 0, 0, 1);
    EXPECT_EQ(synced.osc->voice(0)->lastStep[0], 6);
    // A host tempo far beyond any music moves the lanes by many lengths a
    // slice: they wrap at once and stay on their steps.
    EngineRig racing;
    racing.info->tempo = 1e300;
    racing.p().seqMorphDepth = 8.0f;  // the morph runs as fast
    racing.run(racing.osc, 0, 0, 4);
    EXPECT_GE(racing.osc->voice(0)->morphPhase, 0.0);
    EXPECT_LT(racing.osc->voice(0)->morphPhase, 8.0);
    EXPECT_GE(racing.osc->voice(0)->lastStep[0], 0);
    EXPECT_LT(racing.osc->voice(0)->lastStep[0], 16);
}

TEST(EngineSequencer, TheModuleShowsTheMorphWhileNoVoiceDrawsTheDisplay) {
    struct Case {
        float morph;
        int32_t a, b;
        float blend, position;
    };
    const Case cases[] = {{0.0f, 0, 1, 0.0f, 0.0f},
                          {1.5f, 1, 2, 0.5f, 1.5f},
                          {7.5f, 7, 0, 0.5f, 7.5f},
                          {8.0f, 0, 1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EngineRig rig;
        for (int32_t s = 0; s < 8; ++s) {
            for (int32_t n = 0; n < 16; ++n) rig.setStep(s, n, float(10 * s - n));
        }
        rig.setStep(0, 3, 100.0f);
        rig.p().seqMorph = c.morph;
        rig.info->unitCounter = 100;
        rig.runMain(rig.seq, 0, 1);
        for (int32_t n = 0; n < 16; ++n) {
            const float expected =
                (rig.V(c.a, n) + (rig.V(c.b, n) - rig.V(c.a, n)) * c.blend) * 0.01f;
            EXPECT_FLOAT_EQ(rig.osc->display()[n], expected) << c.morph << " step " << n;
        }
        EXPECT_EQ(*rig.osc->displayPosition(), c.position);
    }
    // Right after the start, and while a voice keeps the display, nothing.
    EngineRig rig;
    rig.setStep(0, 0, 100.0f);
    rig.info->unitCounter = 8;
    rig.runMain(rig.seq, 0, 1);
    EXPECT_EQ(rig.osc->display()[0], 0.0f);
    rig.info->unitCounter = 20;
    rig.info->watchedVoice = 0;
    rig.run(rig.osc, 0, 0, 1);  // the watched voice draws the display
    rig.p().seqMorph = 4.0f;
    rig.runMain(rig.seq, 0, 1);
    EXPECT_EQ(*rig.osc->displayPosition(), 0.0f);
    rig.info->unitCounter = 29;  // 9 slices later the module takes over
    rig.runMain(rig.seq, 0, 1);
    EXPECT_EQ(*rig.osc->displayPosition(), 4.0f);
}
