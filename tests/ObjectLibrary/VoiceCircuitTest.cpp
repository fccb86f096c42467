// The voice circuit's structure and its edges: voice counts, set-up
// changes, its sources and records, the editor's internal note, patch
// messages, the gate fades and the order of a call, tuning through the
// circuit, and input it must survive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ObjectLibrary/VoiceCircuitFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"

using ZT_Test::keyFollow;
using ZT_Test::LogCapture;
using ZT_Test::VoiceProbe;
using ZT_Test::VoiceRig;
using VC = ZT_VoiceCircuit;

namespace {

int32_t gatedVoices(VoiceRig& rig) {
    int32_t n = 0;
    for (int32_t v = 0; v < ZT_VOICES; ++v) n += rig.vcc()->voice(v)->gate;
    return n;
}

// ---------------------------------------------------------------- voice counts

TEST(VoiceCounts, VoicesAndVoicingGiveCountsStacksAndTheSoundingLimit) {
    struct Case {
        int32_t voices, voicing;
        int32_t count, stack, clusters, maxClusters;
    };
    const Case cases[] = {
        {0, 1, 2, 1, 2, 8},
        {1, 1, 3, 1, 3, 8},
        {2, 1, 4, 1, 4, 8},
        {3, 1, 5, 1, 5, 8},
        {4, 1, 6, 1, 6, 8},
        {5, 1, 8, 1, 8, 8},
        // 2 stacks of 3; the voices 6 and 7 are never used.
        {5, 3, 8, 3, 2, 2},
        {0, 3, 2, 2, 1, 2},
    };
    for (const Case& c : cases) {
        VoiceRig rig;
        rig.engage();
        rig.set(VC::kVoices, float(c.voices));
        rig.set(VC::kVoicing, float(c.voicing));
        rig.render(16);
        SCOPED_TRACE(testing::Message() << "Voices " << c.voices << " Voicing " << c.voicing);
        EXPECT_EQ(rig.vcc()->getEffectiveVoiceCount(), c.count);
        EXPECT_EQ(rig.vcc()->getStackSize(), c.stack);
        EXPECT_EQ(rig.vcc()->getVoiceClusters(), c.clusters);
        EXPECT_EQ(rig.vcc()->getMaxVoiceClusters(), c.maxClusters);
        // Eight different keys, each after the quick stop of the one before
        // has run out: at most `clusters` stacks keep their gate.
        for (int32_t k = 0; k < 8; ++k) {
            rig.note(0, float(60 + 2 * k), 100.0f);
            rig.render(16, 30);
        }
        EXPECT_EQ(gatedVoices(rig), c.clusters * c.stack);
    }
}

TEST(VoiceModes, ModeThreeIsDuoAndNoModeReachesTheOthers) {
    const int32_t internal[4] = {VC::kPoly, VC::kMono, VC::kLegato, VC::kDuo};
    for (int32_t mode = 0; mode < 4; ++mode) {
        VoiceRig rig;
        rig.engage();
        rig.set(VC::kMode, float(mode));
        rig.render(16);
        EXPECT_EQ(rig.vcc()->data()->internalMode, internal[mode]);
        EXPECT_EQ(rig.vcc()->isMonoMode(), mode != 0);
    }
}

TEST(VoiceSetup, AChangeSilencesEveryVoiceAndTheSameValuesChangeNothing) {
    VoiceRig rig;
    rig.engage();
    rig.render(16);
    rig.note(0, 60, 100);
    rig.note(0, 64, 100);
    rig.render(16, 2);
    ASSERT_EQ(gatedVoices(rig), 2);
    VoiceProbe* p = rig.probe();
    p->gates.clear();

    rig.set(VC::kMode, 0.0f);  // the value it has
    rig.set(VC::kVoices, 5.0f);
    rig.render(16);
    EXPECT_EQ(p->gateTrace(), "");
    EXPECT_EQ(gatedVoices(rig), 2);

    rig.set(VC::kPrior, 2.0f);
    rig.render(16);
    EXPECT_EQ(p->gateTrace(), "stop v0 @" + std::to_string(p->gates[0].unit) + ", stop v1 @" +
                                  std::to_string(p->gates[1].unit));
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        EXPECT_EQ(rig.vcc()->voice(v)->state, voiceData::idle);
        EXPECT_EQ(rig.vcc()->voice(v)->playing, 0);
    }
}

// ---------------------------------------------------------------- sources and records

TEST(VoiceSources, TheCircuitNamesItsEightSourcesAfterTheMainLoopsFour) {
    VoiceRig rig;
    rig.engage();
    const ZT_ModSourceInfo* list = rig.audioMan.getParaMan()->getSourceList();
    struct Expected {
        const char* name;
        int32_t kind;
    };
    const Expected expected[] = {
        {"none", 2},           {"ModWhl", 0x60002},   {"PitchW", 0x50003},
        {"CtrlA", 0x70002},    {"CtrlB", 0x70002},    {"Gate", 0x410002},
        {"Velocity", 0x30000}, {"Pressure", 0x40002}, {"KeyFollow", 0x20001},
        {"KeyFollow2", 0x1},   {"Alternate", 0x1},    {"Random", 0xA0002},
        {"StackVoice", 0x1},   {"Probe", 0xA0000}};
    ASSERT_EQ(rig.audioMan.getNumModSources(), 14);
    for (int32_t k = 0; k < 14; ++k) {
        EXPECT_STREQ(list[k].name, expected[k].name) << k;
        EXPECT_EQ(list[k].kind, expected[k].kind) << k;
    }
    EXPECT_EQ(rig.vcc()->getFirstModSource(), 5);
    EXPECT_EQ(rig.vcc()->getFirstBlockRecord(), 5);

    ZT_ModSourceInfo beyond{};
    rig.vcc()->getModSourceInfo(8, &beyond);
    EXPECT_STREQ(beyond.name, "VoiceCircuit 8");
    EXPECT_EQ(beyond.kind, 0xA0000);
}

TEST(VoiceRecords, DeclareTheCircuitsParameters) {
    VoiceRig rig;
    rig.engage();
    ZT_VoiceCircuit* vcc = rig.vcc();
    EXPECT_EQ(vcc->getParamCount(), VC::kOwnParameters);
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(vcc->getValueStrings(VC::kVoices, names), 6);
    EXPECT_STREQ(names[5], "8");
    ASSERT_EQ(vcc->getValueStrings(VC::kPB, names), 27);
    EXPECT_STREQ(names[24], "24");
    EXPECT_STREQ(names[25], "36");
    EXPECT_STREQ(names[26], "48");
    ASSERT_EQ(vcc->getValueStrings(VC::kMode, names), 4);
    EXPECT_STREQ(names[3], "duo");
    ASSERT_EQ(vcc->getValueStrings(VC::kPrior, names), 3);
    EXPECT_STREQ(names[1], "lowest");

    struct Record {
        int32_t index;
        const char* shortName;
        int32_t type;
        float minimum, maximum, defaultValue;
        uint32_t flags;
    };
    const Record records[] = {
        {VC::kVoices, "Voices", k_integer, 0, 5, 5, 0x84},
        {VC::kPorta, "Porta", k_float, 0, 100, 0, 0xf},
        {VC::kMTunN, "MTunN", k_complexText, 0, 64, 0, 0x8000080},
        {VC::kMTunT, "MTunT", k_complexBinary, 0, 512, 1, 0x80},
        {VC::kTrsp, "Trsp", k_integer, -24, 24, -12, 0x4},
        {VC::kVc1 + 7, "Vc8", k_float, -24, 24, 0, 0},
        {VC::kKeyP, "KeyP", k_complexBinary, 0, 16, 1, 0x400},
        {VC::kMPW, "mPW", k_meter, -100, 100, 0, 0},
        {VC::kQtzKeys, "QtzKeys", k_integer, 0, 4095, 0, 0x4},
    };
    for (const Record& r : records) {
        const ZT_parameter* p = vcc->getParameterInfo(r.index);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, r.shortName);
        EXPECT_EQ(p->type, r.type) << r.shortName;
        EXPECT_EQ(p->minValue, r.minimum) << r.shortName;
        EXPECT_EQ(p->maxValue, r.maximum) << r.shortName;
        EXPECT_EQ(p->defaultValue, r.defaultValue) << r.shortName;
        EXPECT_EQ(p->flags, r.flags) << r.shortName;
    }
    EXPECT_EQ(vcc->getParameterInfo(VC::kQtzKeys)->revision, 8200u);
    EXPECT_EQ(vcc->getParameterInfo(VC::kOwnParameters), nullptr);
}

TEST(VoiceRecords, ALongTuningNameStaysOutOfTheKeyTable) {
    // The name is a 64-byte text; a 32-byte field let it run into the table.
    VoiceRig rig;
    rig.engage();
    const std::string name(63, 'x');
    const int32_t id = rig.vcc()->getFirstParameterID() + VC::kMTunN;
    rig.audioMan.setParameterValueComplex(id, name.c_str(), int32_t(name.size()) + 1);
    EXPECT_EQ(std::string(rig.vcc()->params()->tuningName), name);
    for (int32_t k = 0; k < ZT_KEYS; ++k) EXPECT_EQ(rig.vcc()->params()->tuningTable[k], float(k));
}

// ---------------------------------------------------------------- editor and patches

TEST(VoiceInternalNote, RVelPlaysRNoteOnChannelZeroAndZeroReleasesIt) {
    VoiceRig rig;
    rig.engage();
    rig.render(16);
    rig.set(VC::kRNote, 60);
    rig.set(VC::kRVel, 100);
    rig.render(16);
    const voiceData* v = rig.vcc()->voice(0);
    EXPECT_EQ(v->gate, 1);
    EXPECT_EQ(v->keyA, 60);
    EXPECT_EQ(v->channel, 0);
    EXPECT_EQ(rig.vcc()->params()->keyPressed[60 / 8], 1 << (60 % 8));
    rig.set(VC::kRVel, 0);
    rig.render(16);
    EXPECT_EQ(v->gate, 0);
    EXPECT_EQ(v->state, voiceData::releasing);
    EXPECT_EQ(rig.vcc()->params()->keyPressed[60 / 8], 0);

    rig.set(VC::kRMW, 50);
    rig.set(VC::kRPW, -25);
    rig.render(16);
    EXPECT_FLOAT_EQ(rig.vcc()->getMeterModWheel(), 50.0f);
    EXPECT_FLOAT_EQ(rig.vcc()->getMeterPitchWheel(), -25.0f);
}

TEST(VoicePatchMessages, OldPatchesDoubleTheFineTuneUnlessLocked) {
    struct Case {
        int32_t revision;
        bool locked;
        float expected;
    };
    const Case cases[] = {{2405, false, 20.0f},  {1, false, 20.0f}, {2406, false, 10.0f},
                          {12001, false, 10.0f}, {0, false, 10.0f}, {2405, true, 10.0f}};
    for (const Case& c : cases) {
        VoiceRig rig;
        rig.engage();
        rig.set(VC::kFTun, 10.0f);
        rig.render(64, 60);
        const int32_t id = rig.vcc()->getFirstParameterID() + VC::kFTun;
        if (c.locked) rig.audioMan.getParamInfo(id, false)->flags |= ZT_ParamFlag_Locked;
        rig.audioMan.sendMessage(0, ZT_Message_StateRead, c.revision, nullptr);
        EXPECT_FLOAT_EQ(rig.get(VC::kFTun), c.expected) << "revision " << c.revision;
    }
}

TEST(VoiceMessages, GateSyncAndTheLastSilentVoiceAreBroadcastOnce) {
    VoiceRig rig;
    rig.engage();
    rig.render(16);
    VoiceProbe* p = rig.probe();
    p->messages.clear();
    rig.note(0, 60, 100);
    rig.note(0, 64, 100);
    rig.render(16, 2);
    rig.note(0, 60, 0);
    rig.note(0, 64, 0);
    rig.render(16, 200);
    EXPECT_EQ(p->messages, (std::vector<int32_t>{82, 83, 30}));
    EXPECT_EQ(rig.vcc()->voice(0)->state, voiceData::idle);
}

// ---------------------------------------------------------------- calls and fades

TEST(VoiceRender, ANoteAtTheFourthSliceRendersOnlyThatSliceAndBecomesCurrent) {
    VoiceRig rig;
    rig.engage();
    rig.render(64);
    rig.note(0, 60, 100);  // voice 0, the current voice from now on
    rig.render(64);
    VoiceProbe* p = rig.probe();
    p->rows.clear();
    p->gates.clear();
    const int64_t start = rig.info->unitCounter;
    rig.note(0, 67, 100, 48);
    rig.render(64);
    std::vector<VoiceProbe::Row> second;
    for (const VoiceProbe::Row& r : p->rows) {
        if (r.voice == 1) second.push_back(r);
    }
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].unit, start + 3);
    EXPECT_EQ(second[0].units, 1);
    ASSERT_EQ(p->gates.size(), 1u);
    EXPECT_EQ(p->gates[0].unit, start + 3);
    EXPECT_EQ(p->gates[0].type, VC::kGateStart);
    EXPECT_EQ(rig.info->currentVoice, 1);
    // The first voice was rendered in one piece.
    int32_t firstVoiceCalls = 0;
    for (const VoiceProbe::Row& r : p->rows) firstVoiceCalls += r.voice == 0;
    EXPECT_EQ(firstVoiceCalls, 1);
}

TEST(VoiceRender, ReleaseAndQuickStopFadeTheGateRow) {
    VoiceRig rig;
    rig.engage();
    rig.render(16);
    VoiceProbe* p = rig.probe();
    p->finishOnSilence = false;
    rig.note(0, 60, 100);
    rig.note(0, 64, 100);
    rig.render(16, 2);
    rig.note(0, 60, 0);       // voice 0 releases
    rig.set(VC::kVoices, 0);  // 2 voices: a third note stops voice 1
    rig.render(16);
    const int64_t released = rig.info->unitCounter - 1;
    rig.render(16, 120);
    for (const VoiceProbe::Row& r : p->rows) {
        if (r.voice != 0 || r.unit < released) continue;
        const int64_t k = r.unit - released;
        // The value at the end of slice k after the release: 4k + 3 steps.
        const float expected = k < 111 ? std::pow(1.0f - float(4 * k + 3) / 448.0f, 2.0f) : 0.0f;
        EXPECT_NEAR(r.gate, expected, 1e-5) << "slice " << k;
    }
}

TEST(VoiceRender, AQuickStopEndsAfterTwentyEightSlices) {
    VoiceRig rig;
    rig.engage();
    rig.set(VC::kVoices, 0);  // 2 voices
    rig.render(16);
    VoiceProbe* p = rig.probe();
    rig.note(0, 60, 100);
    rig.render(16);
    rig.note(0, 62, 100);
    rig.render(16);
    rig.note(0, 64, 100);  // stops the nearest key's voice, voice 1
    rig.render(16);
    const int64_t stopped = rig.info->unitCounter - 1;
    rig.render(16, 40);
    // A silent voice is no longer rendered: its last row is the 28th slice.
    int64_t lastSlice = -1;
    for (const VoiceProbe::Row& r : p->rows) {
        if (r.voice != 1 || r.unit < stopped) continue;
        const int64_t k = r.unit - stopped;
        EXPECT_NEAR(r.gate, std::pow(1.0f - float(4 * k + 3) / 112.0f, 2.0f), 1e-5);
        lastSlice = k;
    }
    EXPECT_EQ(lastSlice, 27);
    EXPECT_EQ(rig.vcc()->voice(1)->playing, 0);
}

// A note that takes a voice in its release stops it quickly first and
// starts 28 slices later, also in calls of one slice. The quick stop starts
// from the release's lower level and ends sooner: the voice falls silent
// (its modules report it finished) before its note's slice, and its count
// of slices must go on while it is not rendered. Before, it stood still,
// and the note never started.
TEST(VoiceRender, ANoteOnAVoiceInItsReleaseStartsInCallsOfOneSlice) {
    VoiceRig rig;
    rig.engage();
    rig.set(VC::kVoices, 5);  // eight stacks
    rig.render(16);
    VoiceProbe* p = rig.probe();
    for (int32_t k = 0; k < 8; ++k) {
        rig.note(0, float(40 + 2 * k), 100.0f);
        rig.render(16);
    }
    rig.note(0, 40.0f, 0.0f);   // voice 0 releases
    rig.render(16, 60);         // half way down
    rig.note(0, 80.0f, 90.0f);  // takes it: the only voice not playing a held key
    rig.render(16);
    const voiceData& vd = *rig.vcc()->voice(0);
    ASSERT_EQ(vd.pending.keyA, 80);
    EXPECT_EQ(vd.playing, voiceData::fadingOut);
    rig.render(16, 40);
    EXPECT_EQ(vd.playing, voiceData::gateOn);
    EXPECT_EQ(vd.keyA, 80);
    bool started = false;
    for (const VoiceProbe::Gate& g : p->gates)
        started = started || (g.voice == 0 && g.type == 1 && int(g.value * 127.0f + 0.5f) == 90);
    EXPECT_TRUE(started) << p->gateTrace();
}

TEST(VoiceRender, GlideTwoFollowsGlideAndMinusOneHundredStopsIt) {
    VoiceRig rig;
    rig.engage();
    rig.set(VC::kDrft, 0);
    rig.set(VC::kPorta, 50.0f);
    rig.set(VC::kPorta2, -100.0f);
    rig.render(64, 60);
    rig.note(0, 48, 100);  // glides from A 440, the channel's first note
    rig.render(16);
    const VoiceProbe::Row* r = rig.probe()->lastRow(0);
    EXPECT_FLOAT_EQ(r->keyFollow2, keyFollow(48.0f));
    EXPECT_GT(r->keyFollow, keyFollow(48.0f) + 0.1f);
}

TEST(VoiceRender, ControllerSmoothingOneCoversThirtyPercentPerCall) {
    for (int32_t setting : {0, 1}) {
        VoiceRig rig;
        rig.engage();
        rig.audioMan.setOption(4, setting);
        rig.note(0, 60, 100);
        rig.render(16);
        rig.event(3, 0, 1.0f, 1.0f);  // mod wheel to the top
        rig.render(16);
        EXPECT_NEAR(rig.probe()->lastRow(0)->modWheel, setting == 0 ? 1.0f : 0.3f, 1e-6);
    }
}

TEST(VoiceRender, ControllerSmoothingTwoKeepsTheRateOfItsFirstStepAndLandsOnTheTarget) {
    // A jump of 0.5 at 48 kHz: the first step is 12 x 0.5 / (48000 x
    // ((1.05 - 0.5) x 0.5)^2) per value; the later, smaller steps the
    // formula gives as the gap closes are replaced by it.
    VoiceRig rig;
    rig.engage();
    rig.audioMan.setOption(4, 2);
    rig.note(0, 60, 100);
    rig.render(16);
    rig.event(3, 0, 1.0f, 0.5f);
    const double q = (1.05 - 0.5) * 0.5;
    const double step = 12.0 * 0.5 / (48000.0 * q * q);
    rig.render(16, 10);
    EXPECT_NEAR(rig.probe()->lastRow(0)->modWheel, 40.0 * step, 1e-5);
    rig.render(16, 80);
    EXPECT_EQ(rig.probe()->lastRow(0)->modWheel, 0.5f);
}

TEST(VoiceRender, PressureFollowsItsKeyAndChannelPressureEveryKey) {
    // Smoothing setting 0 limits the pressure row to 0.01 per value.
    VoiceRig rig;
    rig.engage();
    rig.audioMan.setOption(4, 0);
    rig.note(0, 60, 100);
    rig.note(0, 64, 100);
    rig.render(16);
    VoiceProbe* p = rig.probe();
    rig.event(4, 0, 60.0f, 0.5f);  // polyphonic pressure on key 60
    rig.render(16);
    EXPECT_NEAR(p->lastRow(0)->pressure, 0.04f, 1e-6);
    EXPECT_EQ(p->lastRow(1)->pressure, 0.0f);
    rig.render(16, 20);
    EXPECT_NEAR(p->lastRow(0)->pressure, 0.5f, 1e-6);
    rig.event(4, 0, -1.0f, 0.2f);  // channel pressure
    rig.render(16, 20);
    EXPECT_NEAR(p->lastRow(0)->pressure, 0.2f, 1e-6);
    EXPECT_NEAR(p->lastRow(1)->pressure, 0.2f, 1e-6);
    EXPECT_EQ(rig.vcc()->data()->channelPressure[0][0], 0.2f);
    EXPECT_EQ(rig.vcc()->data()->channelPressure[1][0], 0.0f);
}

// ---------------------------------------------------------------- mends and bad input

TEST(VoiceInput, KeyZeroPlays) {
    VoiceRig rig;
    rig.engage();
    rig.set(VC::kDrft, 0);
    rig.render(16);
    rig.note(0, 0, 100);
    rig.render(16);
    EXPECT_EQ(rig.vcc()->voice(0)->gate, 1);
    EXPECT_FLOAT_EQ(rig.probe()->lastRow(0)->keyFollow, keyFollow(0.0f));
    rig.note(0, 0, 0);
    rig.render(16);
    EXPECT_EQ(rig.vcc()->voice(0)->gate, 0);
}

TEST(VoiceInput, AllNotesOffClearsOnlyItsOwnChannel) {
    VoiceRig rig;
    rig.engage();
    rig.render(16);
    rig.note(0, 60, 100);
    rig.note(1, 64, 100);
    rig.render(16);
    rig.event(6, 1, 123.0f, 0.0f);
    rig.render(16, 4);
    EXPECT_EQ(rig.vcc()->voice(0)->gate, 1) << "channel 0 still holds its key";
    EXPECT_EQ(rig.vcc()->voice(1)->gate, 0);
    EXPECT_EQ(rig.vcc()->data()->held[0][60], 1);
    rig.note(0, 60, 0);
    rig.render(16);
    EXPECT_EQ(rig.vcc()->voice(0)->gate, 0);
}

// A release ends only a note of its own channel, in every mode. Channel 0
// holds key 60; a note off for key 60 on channel 1 (also while channel 0's
// pedal holds the note back), or an all-notes-off on channel 1 that plays
// key 60 itself, leaves channel 0's note sounding and the key in the key
// mask; channel 0's own release, or its pedal rising, then ends it. Such a
// foreign release once lowered the key's count over all channels, and the
// stuck-voice check ended channel 0's note.
TEST(VoiceInput, AReleaseEndsOnlyANoteOfItsOwnChannelInEveryMode) {
    static const ZT_ValueName kNames[] = {"Poly", "mono",   "legato", "arpeggiator",
                                          "duo",  "unison", "poly2"};
    struct Mode {
        const char* name;
        bool named;  // set through a product's own mode names
        int32_t mode;
    };
    const Mode modes[] = {{"poly", false, 0}, {"mono", false, 1},       {"legato", false, 2},
                          {"duo", false, 3},  {"arpeggiator", true, 3}, {"unison", true, 5},
                          {"poly2", true, 6}};
    enum Foreign { kNoteOff, kNoteOffUnderPedal, kAllNotesOff };
    static const char* const kForeign[] = {"note off", "note off under the pedal", "all-notes-off"};
    for (const Mode& m : modes) {
        for (Foreign f : {kNoteOff, kNoteOffUnderPedal, kAllNotesOff}) {
            SCOPED_TRACE(std::string(m.name) + ", " + kForeign[f]);
            VoiceRig rig;
            if (m.named) {
                rig.audioMan.modeNames = kNames;
                rig.audioMan.modeNameCount = 7;
            }
            rig.engage();
            rig.set(VC::kMode, float(m.mode));
            rig.render(16);
            const bool pedal = f == kNoteOffUnderPedal;
            if (pedal) rig.event(8, 0, 64.0f, 127.0f);
            rig.note(0, 60, 100);
            if (f == kAllNotesOff) rig.note(1, 60, 100);
            rig.render(16, 2);
            const voiceData* own = nullptr;
            for (int32_t v = 0; v < ZT_VOICES; ++v) {
                const voiceData* vd = rig.vcc()->voice(v);
                if (vd->channel == 0 && vd->gate) own = vd;
            }
            ASSERT_NE(own, nullptr);
            if (pedal) rig.note(0, 60, 0);  // held back by the pedal
            if (f == kAllNotesOff) {
                rig.event(6, 1, 123.0f, 0.0f);
            } else {
                rig.note(1, 60, 0);
            }
            rig.render(16, 8);
            EXPECT_EQ(own->gate, 1);
            EXPECT_EQ(own->state, voiceData::running);
            EXPECT_EQ(rig.vcc()->params()->keyPressed[60 / 8], 1 << (60 % 8));

            if (pedal) {
                rig.event(8, 0, 64.0f, 0.0f);
            } else {
                rig.note(0, 60, 0);
            }
            rig.render(16, 8);
            EXPECT_EQ(own->gate, 0);
            EXPECT_EQ(rig.vcc()->params()->keyPressed[60 / 8], 0);
        }
    }
}

TEST(VoiceInput, EventsOutsideTheRangesAreLoggedAndDropped) {
    LogCapture log;
    VoiceRig rig;
    rig.engage();
    rig.render(16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VC* vcc = rig.vcc();
    {
        ZT_AudioThreadScope audio;
        EXPECT_EQ(vcc->putEvent(0, 0, 0, -1, 200.0f, 100.0f), 0);
        EXPECT_EQ(vcc->putEvent(0, 0, 0, -1, -3.0f, 100.0f), 0);
        EXPECT_EQ(vcc->putEvent(0, 16, 0, -1, 60.0f, 100.0f), 0);
        EXPECT_EQ(vcc->putEvent(0, -1, 0, -1, 60.0f, 100.0f), 0);
        EXPECT_EQ(vcc->putEvent(0, 0, 0, -1, 60.0f, nan), 0);
        EXPECT_EQ(vcc->putEvent(4, 0, 0, -1, nan, 1.0f), 0);
        EXPECT_EQ(vcc->putEvent(18, 0, 0, -1, 60.0f, 100.0f), 0);
        // Far beyond the int range: no conversion of them may overflow.
        EXPECT_EQ(vcc->putEvent(0, 0, 0, -1, 3.0e9f, 100.0f), 0);
        EXPECT_EQ(vcc->putEvent(0, 0, 0, -1, -3.0e9f, 100.0f), 0);
        vcc->putEvent(0, 0, 0, -1, 60.0f, -1.0e12f);  // a release nobody holds
        vcc->putEvent(4, 0, 0, -1, 1.0e12f, 0.5f);    // pressure of key 127
        // Releases of keys nobody holds, under the pedal too, change nothing.
        vcc->putEvent(8, 0, 0, -1, 64.0f, 127.0f);
        for (int32_t i = 0; i < 40000; ++i) vcc->putEvent(0, 0, 0, -1, 61.0f, 0.0f);
        vcc->putEvent(8, 0, 0, -1, 64.0f, 0.0f);
    }
    rig.render(16, 2);
    for (int32_t v = 0; v < ZT_VOICES; ++v) EXPECT_EQ(vcc->voice(v)->playing, 0);
    EXPECT_EQ(vcc->data()->sustained[0][61], 0);
    EXPECT_EQ(vcc->data()->channelPressure[0][127], 0.5f);
    EXPECT_NE(log.text().find("putEvent drops key"), std::string::npos);
    EXPECT_NE(log.text().find("putEvent drops event type 0 on channel 16"), std::string::npos);
}

// A module set with more sources than the usage words have bits (46) and
// than a voice keeps values of (64): the engine and the circuit log the
// sources beyond and play on.
class ManySources : public ZT_AudioObject {
public:
    explicit ManySources(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "Many: Many") {
        m_modSourceCount = 60;
        m_blockRecordCount = 60;
        m_numChannels = 0;
    }
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 0; }
};

class CrowdedEngine : public ZT_Test::VoiceEngine {
public:
    void createModules() override {
        VoiceEngine::createModules();
        vcc->add(new ManySources(this));
    }
};

TEST(VoiceInput, SourcesBeyondFortySixAreLoggedAndTheVoicesPlayOn) {
    LogCapture log;
    ZT_Test::EngineDriver<CrowdedEngine> rig;
    rig.engage();
    ASSERT_EQ(rig.audioMan.getNumModSources(), 74);  // none, 4 + 8 + probe + 60
    rig.note(0, 60, 100);
    rig.render(64, 2);
    const VoiceProbe::Row* row = rig.audioMan.probe->lastRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gate, 1.0f);
    EXPECT_EQ(row->velocity, 100.0f / 127.0f);
    rig.note(0, 60, 0);
    rig.render(64, 40);
    EXPECT_EQ(rig.audioMan.vcc->voice(0)->state, voiceData::idle);
    EXPECT_NE(log.text().find("Modulators exceed 46"), std::string::npos);
    EXPECT_NE(log.text().find("Oi, no activity status for ModBuffer 47"), std::string::npos);
}

// ---------------------------------------------------------------- tuning

TEST(VoiceTuning, TheMicrotuningMasterRetunesEachChannel) {
    // The fake master: key k of the main table (k mod 12) x 10 cents sharp,
    // channel 3 tuned on its own 25 cents flat.
    ZT_MTSMaster master{ZT_FAKE_MTS_COMPLETE};
    ASSERT_TRUE(master.isAvailable());
    VoiceRig rig(master);
    rig.engage();
    rig.set(VC::kDrft, 0);
    rig.render(16);
    ASSERT_TRUE(rig.vcc()->getMicrotuning().isRetuning());
    rig.note(0, 62, 100);  // transposed to 50: 20 cents sharp
    rig.note(3, 62, 100);
    rig.render(16);
    EXPECT_NEAR(rig.probe()->lastRow(0)->keyFollow, keyFollow(62.2f), 1e-5);
    EXPECT_NEAR(rig.probe()->lastRow(1)->keyFollow, keyFollow(61.75f), 1e-5);

    // The custom table takes over from the master.
    rig.set(VC::kMTunS, 1);
    rig.vcc()->params()->tuningTable[50] = 50.5f;
    rig.note(0, 62, 0);
    rig.note(0, 62, 90);
    rig.render(16);
    EXPECT_NEAR(rig.probe()->lastRow(2)->keyFollow, keyFollow(62.5f), 1e-5);
}

}  // namespace
