// The envelope: stage times against their closed forms at three sample
// rates, the stage shapes and ends, the trigger modes (shared, loop, gates
// of another module), retriggers of stolen voices and the trigger list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Instrument/Velmora_ADSR.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "tests/support/ModuleRig.h"

using ZT_Test::ModuleRig;
using Env = Velmora_ADSR;

namespace {

const ZT_ValueName kProductTriggers[5] = {"Gate", "Loop", "LFO1", "ModSeq1", "ModSeq2"};

struct EnvRig : ModuleRig {
    Env* env = nullptr;
    explicit EnvRig(double rate = 48000.0, bool triggers = false)
        : ModuleRig([this, triggers](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              env = new Env(&e, "ENV1: Env1");
              if (triggers) env->setTriggerSources(kProductTriggers, 5);
              vcc->add(env);
          }) {
        engage(rate);
        // Clean knobs: the tests set what they need.
        Env::Params& p = *env->params();
        p.attack = p.decay = p.sustain = p.fallRise = p.release = p.velocity = 0.0f;
        p.rateModSource = p.levelModSource = 0;
        p.fallRiseRange = 100.0f;
    }
    Env::Params& p() { return *env->params(); }
    int32_t own() const { return env->getFirstBlockRecord(); }
    std::vector<float> values(int32_t v, int32_t slices) { return collect(env, v, own(), slices); }
};

// The stage's time constant in 4-frame values: T' * 0.01 * rate / ln(10^8).
double tau(double knob, double rate) {
    const double k = knob / 100.0;
    return 2000.0 * k * k * k * 0.01 * rate / 18.420680743952364;
}

// The first value index at which `reached` holds, or -1.
template <class F>
int32_t firstIndex(const std::vector<float>& v, F reached) {
    for (size_t i = 0; i < v.size(); ++i) {
        if (reached(v[i])) return int32_t(i);
    }
    return -1;
}

}  // namespace

// Attack 0 to 100 takes ln(115/15) time constants (0.004423 T' seconds),
// decay 100 to s ln((101 + A - s)/(1 + A)), release l to 0 ln((l + 1 + A)
// / (1 + A)): the values cross each end on the 4-frame step the closed
// form gives, at every sample rate.
TEST(EnvelopeTiming, StagesEndWhereTheClosedFormsPutThemWithinOneStep) {
    struct Case {
        const char* what;
        float attack, decay, sustain, release, attract;
    };
    const Case cases[] = {
        {"attack 30", 30, 0, 100, 0, 0},         {"attack 100", 100, 0, 100, 0, 0},
        {"decay 40 to 30", 0, 40, 30, 0, 0},     {"decay 60 to 0 with attract 20", 0, 60, 0, 0, 20},
        {"release 25 from 50", 0, 0, 50, 25, 0},
    };
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << rate << " Hz");
            EnvRig rig(rate);
            Env::Params& p = rig.p();
            p.attack = c.attack;
            p.decay = c.decay;
            p.sustain = c.sustain;
            p.release = c.release;
            p.attract = c.attract;
            rig.gate(rig.env, 0, 1, 1.0f);
            double expected;
            int32_t measured;
            if (c.attack > 0.0f) {
                expected = std::log(115.0 / 15.0) * tau(c.attack, rate);
                const double T = 2000.0 * std::pow(c.attack / 100.0, 3);
                EXPECT_NEAR(expected * 4.0 / rate / T, 0.004423, 1e-6);
                const int32_t slices = int32_t(expected / 4.0) + 8;
                std::vector<float> v = rig.values(0, slices);
                measured = firstIndex(v, [](float x) { return x >= 1.0f; });  // level 100
            } else if (c.release == 0.0f) {
                expected = std::log((101.0 + c.attract - c.sustain) / (1.0 + c.attract)) *
                           tau(c.decay, rate);
                std::vector<float> v = rig.values(0, int32_t(expected / 4.0) + 8);
                const float s = c.sustain * 0.01f;
                measured = firstIndex(v, [s](float x) { return x <= s; });
            } else {
                rig.values(0, 4);  // sustaining at 50
                rig.gate(rig.env, 0, 0);
                expected = std::log((c.sustain + 1.0 + c.attract) / (1.0 + c.attract)) *
                           tau(c.release, rate);
                std::vector<float> v = rig.values(0, int32_t(expected / 4.0) + 8);
                measured = firstIndex(v, [](float x) { return x <= 0.0f; });
            }
            // Value i is the level after i + 1 steps.
            EXPECT_NEAR(double(measured + 1), expected, 1.0);
        }
    }
}

TEST(EnvelopeStages, AllZeroLeavesTheEnvelopeOffAndTheVoiceFinished) {
    EnvRig rig;
    rig.gate(rig.env, 0, 1, 1.0f);
    EXPECT_EQ(rig.env->voice(0)->stage, Env::kOff);
    ZT_RoutingRecord r = rig.run(rig.env, 0, 0, 4);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(rig.lane(rig.own())[i], 0.0f);
    EXPECT_TRUE(r.flags & ZT_ROUTE_VoiceFinished);
}

TEST(EnvelopeStages, ARiseStopsAtItsRangeAndLoopModeReleasesOneBelow) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "gate");
        EnvRig rig(48000.0, true);
        Env::Params& p = rig.p();
        p.sustain = 60;
        p.fallRise = 60;  // knob 40
        p.fallRiseRange = 50;
        p.decay = 10;
        if (loop) {
            int32_t index = Env::kTrig;
            float value = 1.0f, rate = 48000.0f;  // "Loop"
            rig.env->parameterChanged(index, value, rate);
        }
        rig.gate(rig.env, 0, 1, 1.0f);  // attack 0: decay from 100
        int32_t releasedAt = -1;
        double highest = 0.0;
        for (int32_t s = 0; s < 6000 && releasedAt < 0; ++s) {
            const Env::Voice before = *rig.env->voice(0);
            rig.values(0, 1);
            const Env::Voice& after = *rig.env->voice(0);
            if (after.stage == Env::kSustain) highest = std::max(highest, after.level);
            if (before.stage == Env::kSustain && after.stage == Env::kRelease) {
                releasedAt = s;
                EXPECT_GE(before.level, 78.0f);
                EXPECT_GE(after.level, 79.0f);
            }
        }
        if (loop) {
            EXPECT_GE(releasedAt, 0);
        } else {
            EXPECT_EQ(releasedAt, -1);
            EXPECT_NEAR(highest, 80.0f, 0.05f);  // rises toward 80 and stays below it
            EXPECT_LT(highest, 80.0f);
        }
    }
}

TEST(EnvelopeStages, ConstantRateDecaysAtTheSameSpeedWhateverTheSustain) {
    std::vector<float> curves[2];
    const float sustains[2] = {0.0f, 50.0f};
    for (int i = 0; i < 2; ++i) {
        EnvRig rig;
        rig.p().decay = 20;
        rig.p().sustain = sustains[i];
        rig.p().constantRate = 1;
        rig.gate(rig.env, 0, 1, 1.0f);
        curves[i] = rig.values(0, 200);
    }
    // Identical until the higher sustain ends the decay, which then holds.
    const int32_t end = firstIndex(curves[1], [](float x) { return x <= 0.5f; });
    ASSERT_GT(end, 20);
    for (int32_t i = 0; i < end; ++i) ASSERT_EQ(curves[0][i], curves[1][i]) << i;
    EXPECT_NEAR(curves[1].back(), 0.5f, 0.01f);
}

TEST(EnvelopeTriggers, SingleModeComputesOnceAndEveryVoiceCarriesTheSameValues) {
    EnvRig rig(48000.0, false);
    rig.p().attack = 20;
    rig.p().sustain = 100;
    // "Single" is no entry of the product's list: the mode is set directly.
    rig.p().triggerMode = Env::kSingleMode;
    rig.env->receiveMessage(nullptr, ZT_Message_FirstVoiceOn, 0, nullptr);
    rig.gate(rig.env, 1, 1, 1.0f);
    rig.gate(rig.env, 2, 1, 1.0f);  // consumed by the first: no second restart
    std::vector<float> voice1, voice2;
    for (int32_t chunk = 0; chunk < 10; ++chunk) {
        // Voice 2 renders its chunk in two pieces; voice 1 in one.
        rig.run(rig.env, 1, 0, 4);
        voice1.assign(rig.lane(rig.own()), rig.lane(rig.own()) + 16);
        rig.run(rig.env, 2, 0, 2);
        rig.run(rig.env, 2, 2, 2);
        voice2.assign(rig.lane(rig.own()), rig.lane(rig.own()) + 16);
        ASSERT_EQ(voice1, voice2) << "chunk " << chunk;
        rig.nextChunk();
    }
    // One envelope advanced once per chunk: 40 slices of attack.
    EnvRig reference;
    reference.p().attack = 20;
    reference.p().sustain = 100;
    reference.gate(reference.env, 0, 1, 1.0f);
    std::vector<float> single = reference.values(0, 40);
    EXPECT_EQ(single.back(), voice1.back());
}

TEST(EnvelopeTriggers, AStolenVoiceRestartsFromItsOutputAtTheNewVelocity) {
    EnvRig rig;
    Env::Params& p = rig.p();
    p.velocity = 100;
    p.attack = 50;
    p.sustain = 100;
    rig.gate(rig.env, 0, 1, 1.0f);
    Env::Voice& v = *rig.env->voice(0);
    v.output = 0.3f;
    v.level = 30.0f;
    v.freshStart = 0;
    rig.gate(rig.env, 0, 3, 0.5f);
    EXPECT_NEAR(v.level, 60.0, 1e-4);
    EXPECT_EQ(v.stage, Env::kAttack);
    EXPECT_EQ(v.velocity, 0.5f);
    // The output goes on where it was: 60 x 0.5 x 0.01.
    rig.values(0, 1);
    EXPECT_NEAR(rig.lane(rig.own())[0], 0.3f, 0.01f);
}

TEST(EnvelopeTriggers, GatesOfALaneStartTheEnvelopeOnlyWhileTheKeyIsHeld) {
    // A stand-in for the voice engine's sequencer lanes.
    struct Lanes : ZT_AudioObject {
        explicit Lanes(ZT_AudioMan* m) : ZT_AudioObject(m, "PhsIV: Pulsemire") {}
        ~Lanes() override = default;
        int32_t getDataSize() override { return 0; }
        int32_t getStateSize() override { return 0; }
        bool lookupByText(const char* text, float* value) override {
            if (std::strncmp(text, "GateOn", 6) != 0) return false;
            asked = text;
            *value = laneValue;
            return true;
        }
        std::string asked;
        float laneValue = 0.8f;
    };
    Lanes* lanes = nullptr;
    Env* env = nullptr;
    ModuleRig rig([&](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
        env = new Env(&e, "ENV1: Env1");
        env->setTriggerSources(kProductTriggers, 5);
        vcc->add(env);
        lanes = new Lanes(&e);
        vcc->add(lanes);
    });
    rig.engage();
    env->params()->attack = 10;
    env->params()->sustain = 100;
    int32_t index = Env::kTrig;
    float value = 4.0f, rate = 48000.0f;  // "ModSeq2": lane 2
    env->parameterChanged(index, value, rate);
    EXPECT_EQ(env->params()->triggerMode, Env::kLaneMode);
    EXPECT_EQ(env->getTriggerModule(), lanes);
    EXPECT_EQ(env->getTriggerLane(), 2);

    rig.gate(env, 0, 1, 1.0f);  // the key
    int32_t otherLane = 1;
    env->receiveMessage(lanes, 80, 0, &otherLane);
    EXPECT_EQ(env->voice(0)->externalGate, 0);
    int32_t mask = 2;
    env->receiveMessage(lanes, 80, 0, &mask);
    EXPECT_EQ(lanes->asked, "GateOn V:0|M:2");
    EXPECT_EQ(env->voice(0)->externalGate, 1);
    EXPECT_FLOAT_EQ(env->voice(0)->velocity, 0.8f);
    rig.run(env, 0, 0, 1);
    EXPECT_EQ(env->voice(0)->stage, Env::kAttack);

    env->receiveMessage(lanes, 81, 0, &mask);
    rig.run(env, 0, 1, 1);
    EXPECT_EQ(env->voice(0)->stage, Env::kRelease);
    // Waiting for the lane's next gate with the key held is no end of the
    // voice; without the key it is.
    env->voice(0)->stage = Env::kOff;
    EXPECT_FALSE(rig.run(env, 0, 2, 1).flags & ZT_ROUTE_VoiceFinished);
    env->voice(0)->gate = 0;
    EXPECT_TRUE(rig.run(env, 0, 3, 1).flags & ZT_ROUTE_VoiceFinished);
    env->voice(0)->gate = 1;
    env->voice(0)->stage = Env::kRelease;

    // A velocity between 0 and 1/127 is no gate; without the key no gate
    // starts the envelope.
    lanes->laneValue = 0.005f;
    env->receiveMessage(lanes, 80, 0, &mask);
    EXPECT_EQ(env->voice(0)->externalGate, 0);
    rig.gate(env, 0, 0);
    lanes->laneValue = 0.5f;
    env->receiveMessage(lanes, 80, 0, &mask);
    rig.run(env, 0, 2, 1);
    EXPECT_EQ(env->voice(0)->stage, Env::kRelease);
}

TEST(EnvelopeParameters, TheTriggerListGivesItsRangeAndNames) {
    EnvRig product(48000.0, true);
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(product.env->getValueStrings(Env::kTrig, names), 5);
    EXPECT_STREQ(names[2], "LFO1");
    EXPECT_EQ(product.env->getParameterInfo(Env::kTrig)->maxValue, 4.0f);
    EXPECT_STREQ(product.env->getLabel(), "ADSR 1");

    Env bare(&product.audioMan, "ENV2: Env2");
    ASSERT_EQ(bare.getValueStrings(Env::kTrig, names), 2);
    EXPECT_STREQ(names[0], "Gate");
    EXPECT_STREQ(names[1], "Single");
    EXPECT_STREQ(bare.getLabel(), "ADSR 2");
    // An empty list is no list (its hook would have no entry to take).
    bare.setTriggerSources(kProductTriggers, 0);
    EXPECT_EQ(bare.getValueStrings(Env::kTrig, names), 2);
    int32_t index = Env::kTrig;
    float value = 0.0f, rate = 48000.0f;
    bare.parameterChanged(index, value, rate);
    ZT_ModSourceInfo info{};
    bare.getModSourceInfo(0, &info);
    EXPECT_STREQ(info.name, "Env2");
    EXPECT_EQ(info.kind, 0x590000);
}
