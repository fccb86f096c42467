// Scripted MIDI through the real render entry into the voice circuit: each
// case plays a short sequence and compares the gate events the circuit
// sent (voice, type, unit) and, where the case is about them, its
// modulation rows.
//
// Units count 16-frame slices from the start of the script; parameters are
// set and their smoothing has run out before the script starts. Unless a
// case says otherwise the engine has 8 voices (Voices 5), drift on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ObjectLibrary/VoiceCircuitFixture.h"

using ZT_Test::keyFollow;
using ZT_Test::VoiceProbe;
using ZT_Test::VoiceRig;
using VC = ZT_VoiceCircuit;

namespace {

struct Event {
    int32_t frame;  // from the start of the script
    int32_t type, channel;
    float field1, field2;
};
Event on(int32_t unit, float key, float velocity = 100.0f, int32_t channel = 0) {
    return {unit * 16, 0, channel, key, velocity};
}
Event off(int32_t unit, float key, int32_t channel = 0) {
    return {unit * 16, 0, channel, key, 0.0f};
}
Event pedal(int32_t unit, bool down) {
    return {unit * 16, 8, 0, 64.0f, down ? 127.0f : 0.0f};
}
Event bend(int32_t unit, float value) {
    return {unit * 16, 2, 0, 0.0f, value};
}

struct Setting {
    int32_t parameter;
    float value;
};

struct Script {
    const char* name;
    std::vector<Setting> settings;
    std::vector<Event> events;
    int32_t units;
    const char* gates;
    int32_t blockFrames = 16;
    // Further checks on the rig after the script (rows, voice records).
    std::function<void(VoiceRig&, int64_t start)> check = nullptr;
};

void PrintTo(const Script& s, std::ostream* os) {
    *os << s.name;
}

// The script's events frame by frame, in blocks of `blockFrames`; answers
// the unit at which the script started.
int64_t play(VoiceRig& rig, const Script& s) {
    rig.engage();
    rig.audioMan.setOption(4, 0);  // controllers move linearly within one call
    for (const Setting& x : s.settings) rig.set(x.parameter, x.value);
    rig.render(64, 60);  // smoothing of the smoothed parameters runs out
    rig.probe()->gates.clear();
    rig.probe()->rows.clear();
    const int64_t start = rig.info->unitCounter;
    const int32_t total = s.units * 16;
    for (int32_t at = 0; at < total; at += s.blockFrames) {
        for (const Event& e : s.events) {
            if (e.frame >= at && e.frame < at + s.blockFrames) {
                rig.event(e.type, e.channel, e.field1, e.field2, e.frame - at);
            }
        }
        rig.render(s.blockFrames);
    }
    for (VoiceProbe::Gate& g : rig.probe()->gates) {
        if (g.unit >= 0) g.unit -= start;
    }
    return start;
}

const Script kScripts[] = {
    {"SameKeyTwiceTakesTwoVoicesAndEachReleaseOne",
     {},
     {on(0, 60), on(2, 60), off(4, 60), off(8, 60)},
     12,
     "on v0 @0 100, on v1 @2 100, off v0 @4, off v1 @8"},

    {"NoteOnAndOffInOneBlockSoundsFourSlices",
     {},
     {{0, 0, 0, 60.0f, 90.0f}, {16, 0, 0, 60.0f, 0.0f}},
     8,
     "on v0 @0 90, off v0 @4",
     64},

    {"ReleaseInTheSameSliceAsTheStart",
     {},
     {{32, 0, 0, 62.0f, 80.0f}, {40, 0, 0, 62.0f, 0.0f}},
     12,
     "on v0 @2 80, off v0 @6",
     64},

    {"SustainInPolyHoldsEveryReleaseUntilThePedalRises",
     {},
     {pedal(0, true), on(1, 60), on(2, 64), off(3, 60), off(4, 64), pedal(10, false)},
     12,
     "on v0 @1 100, on v1 @2 100, off v0 @10, off v1 @10"},

    {"SustainInMonoWithTwoKeysHeldReleasesAtOnce",
     {{VC::kMode, 1}},
     {pedal(0, true), on(1, 60), on(2, 64, 90), off(3, 64)},
     6,
     "on v0 @1 100, stop v0 @2, on v1 @2 90, stop v1 @3, on v2 @3 100"},

    {"MonoLowestKeepsTheLowKeyAndBringsTheHigherBack",
     {{VC::kMode, 1}, {VC::kPrior, 1}},
     {on(0, 60, 100), on(2, 64, 77), off(4, 60)},
     6,
     "on v0 @0 100, stop v0 @4, on v1 @4 77"},

    {"LegatoContinuesTheVoiceWithoutANewGate",
     {{VC::kMode, 2}},
     {on(0, 60), on(2, 67), off(4, 67), off(6, 60)},
     8,
     "on v0 @0 100, off v0 @6",
     16,
     [](VoiceRig& rig, int64_t) {
         // The voice plays the second key from unit 2 on and the first
         // again after its release (note priority "last").
         const VoiceProbe::Row* r = rig.probe()->lastRow(0);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(rig.vcc()->voice(0)->keyA, 60);
     }},

    {"NinthNoteStealsTheNearestKey",
     {},
     {on(0, 60), on(1, 61), on(2, 62), on(3, 63), on(4, 64), on(5, 65), on(6, 66), on(7, 67),
      on(8, 72, 64)},
     40,
     "on v0 @0 100, on v1 @1 100, on v2 @2 100, on v3 @3 100, on v4 @4 100, on v5 @5 100, "
     "on v6 @6 100, on v7 @7 100, stop v7 @8, on v7 @36 64"},

    {"NinthNoteTakesTheOldestReleasingVoiceFirst",
     {},
     {on(0, 60), on(1, 61), on(2, 62), on(3, 63), on(4, 64), on(5, 65), on(6, 66), on(7, 67),
      off(8, 62), off(9, 61), on(10, 72)},
     40,
     "on v0 @0 100, on v1 @1 100, on v2 @2 100, on v3 @3 100, on v4 @4 100, on v5 @5 100, "
     "on v6 @6 100, on v7 @7 100, off v2 @8, off v1 @9, stop v2 @10, on v2 @38 100"},

    {"ContinuousEnvelopesContinueAStolenVoice",
     {{VC::kContEn, 1}},
     {on(0, 60), on(1, 61), on(2, 62), on(3, 63), on(4, 64), on(5, 65), on(6, 66), on(7, 67),
      on(8, 72, 64)},
     10,
     "on v0 @0 100, on v1 @1 100, on v2 @2 100, on v3 @3 100, on v4 @4 100, on v5 @5 100, "
     "on v6 @6 100, on v7 @7 100, cont v7 @8 64"},

    {"FifthNoteOfFourVoicesStopsTheOlderOfADoubledKey",
     {{VC::kVoices, 2}},
     {on(0, 60), on(1, 60), on(2, 70), on(3, 71), on(4, 66)},
     8,
     "on v0 @0 100, on v1 @1 100, on v2 @2 100, on v3 @3 100, stop v0 @4, on v4 @4 100"},

    {"FifthNoteOfFourVoicesStopsTheNearestKey",
     {{VC::kVoices, 2}},
     {on(0, 60), on(1, 64), on(2, 70), on(3, 72), on(4, 71)},
     8,
     "on v0 @0 100, on v1 @1 100, on v2 @2 100, on v3 @3 100, stop v2 @4, on v4 @4 100"},

    {"FifthNoteOfFourVoicesStopsAReleasingVoiceFirst",
     {{VC::kVoices, 2}},
     {on(0, 60), on(1, 64), on(2, 70), on(3, 72), off(4, 64), on(5, 71)},
     8,
     "on v0 @0 100, on v1 @1 100, on v2 @2 100, on v3 @3 100, off v1 @4, stop v1 @5, "
     "on v4 @5 100"},

    // Voices 0 allows two stacks: the third note takes a free voice and
    // stops the sounding key nearest to it.
    {"ThirdNoteOfTwoVoicesStopsTheNearestKey",
     {{VC::kVoices, 0}},
     {on(0, 60), on(1, 64), on(2, 67)},
     4,
     "on v0 @0 100, on v1 @1 100, stop v1 @2, on v2 @2 100"},

    {"StackOfThreeSpreadsAcrossItsVoices",
     {{VC::kVoices, 5}, {VC::kVoicing, 3}},
     {on(0, 60)},
     2,
     "on v0 @0 100, on v1 @0 100, on v2 @0 100",
     16,
     [](VoiceRig& rig, int64_t) {
         const VoiceProbe* p = rig.probe();
         EXPECT_FLOAT_EQ(p->lastRow(0)->stack, 1.0f);
         EXPECT_FLOAT_EQ(p->lastRow(1)->stack, 0.0f);
         EXPECT_FLOAT_EQ(p->lastRow(2)->stack, -1.0f);
         EXPECT_EQ(p->lastRow(0)->alternate, p->lastRow(2)->alternate);
     }},

    {"DuoSplitsPitchAAndBBetweenLowestAndHighestKey",
     {{VC::kMode, 3}, {VC::kDrft, 0}},
     {on(0, 60), on(2, 67)},
     4,
     "on v0 @0 100",
     16,
     [](VoiceRig& rig, int64_t) {
         const VoiceProbe::Row* r = rig.probe()->lastRow(0);
         ASSERT_NE(r, nullptr);
         EXPECT_FLOAT_EQ(r->keyFollow, keyFollow(60.0f));
         EXPECT_FLOAT_EQ(r->keyFollow2, keyFollow(67.0f));
     }},

    {"PitchBendUsesTheUpRangeUpAndTheDownRangeDown",
     {{VC::kPB, 12}, {VC::kPBD, 2}, {VC::kDrft, 0}},
     {on(0, 60), bend(2, 1.0f), bend(6, -1.0f)},
     10,
     "on v0 @0 100",
     16,
     [](VoiceRig& rig, int64_t start) {
         auto at = [&](int64_t unit) {
             for (const VoiceProbe::Row& r : rig.probe()->rows) {
                 if (r.voice == 0 && r.unit == start + unit) return r.keyFollow;
             }
             return NAN;
         };
         // The voice's bend reaches the channel's value within one call;
         // the row takes the first value of the call.
         EXPECT_FLOAT_EQ(at(1), keyFollow(60.0f));
         EXPECT_NEAR(at(4), keyFollow(60.0f) + 12.0f / 64.0f, 1e-6);
         EXPECT_NEAR(at(9), keyFollow(60.0f) - 2.0f / 64.0f, 1e-6);
     }},
};

class VoiceScript : public testing::TestWithParam<Script> {};

TEST_P(VoiceScript, GivesTheExpectedGateEventsAndRows) {
    const Script& s = GetParam();
    VoiceRig rig;
    const int64_t start = play(rig, s);
    EXPECT_EQ(rig.probe()->gateTrace(), s.gates);
    if (s.check) s.check(rig, start);
}

INSTANTIATE_TEST_SUITE_P(Sequences, VoiceScript, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& i) { return i.param.name; });

// ---------------------------------------------------------------- glide

// Units from a note start until the KeyFollow row reaches its target, after
// a note at `from` that did not glide.
int32_t glideUnits(int32_t glideMode, float from, float to) {
    VoiceRig rig;
    rig.engage();
    rig.set(VC::kDrft, 0);
    rig.set(VC::kPortaM, float(glideMode));
    rig.event(0, 0, from, 100.0f);
    rig.render(64, 2);
    rig.event(0, 0, from, 0.0f);
    rig.render(64, 200);  // the first voice ends
    rig.set(VC::kPorta, 20.0f);
    rig.render(64, 60);  // the glide setting's smoothing
    rig.probe()->rows.clear();
    rig.event(0, 0, to, 100.0f);
    const float target = keyFollow(to);
    for (int32_t block = 0; block < 2000; ++block) {
        rig.render(16);
        const VoiceProbe::Row& r = rig.probe()->rows.back();
        if (std::fabs(r.keyFollow - target) < 1e-6f) return block;
    }
    return -1;
}

TEST(VoiceGlide, RateModeTakesTwiceAsLongForTwoOctavesAndTimeModeDoesNot) {
    // Glide 20: a^3 = 0.008, 1 / (48000 x 0.008) per slice = 384 slices.
    const int32_t rateOne = glideUnits(1, 48.0f, 60.0f);
    const int32_t rateTwo = glideUnits(1, 48.0f, 72.0f);
    const int32_t timeOne = glideUnits(0, 48.0f, 60.0f);
    const int32_t timeTwo = glideUnits(0, 48.0f, 72.0f);
    EXPECT_NEAR(rateOne, 384, 1);
    EXPECT_NEAR(rateTwo, 2 * rateOne, 1);
    EXPECT_NEAR(timeOne, 384, 1);
    EXPECT_NEAR(timeTwo, timeOne, 1);
}

}  // namespace
