// The parameter manager over the test product: the core module's table,
// clamping and rounding, the smoothing ramps, wrap, refusal of non-finite
// values, meter reports, complex values and their change ring, snapshots,
// locks, published numbers and the name lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ParameterChangeListener.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZentrixFrame/support/TestEngine.h"
#include "tests/support/TextChecks.h"

using ZT_Test::captureLog;
using ZT_Test::contains;
using ZT_Test::FakeModule;
using ZT_Test::makeRecord;
using ZT_Test::TestEngine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One module "Osc1: Oscillator" whose three parameters store into its state
// block: "Gain" (smoothed float 0..100), "Phase" (smoothed, cyclic 0..360)
// and "Mode" (integer -10..10).
struct ParamEngine : TestEngine {
    ParamEngine() {
        // The records are filled in before engage, since the parameter ids are looked up in the
        // finished table afterwards.
        osc = add(new FakeModule(&audioMan, "Osc1: Oscillator"));
        osc->setParamCount(3);
        osc->records = {
            makeRecord("Gain", "Gain", k_float, 0, 100, 0,
                       ZT_ParamFlag_Smoothed | ZT_ParamFlag_Automatable),
            makeRecord("Phase", "Phase", k_float, 0, 360, 350,
                       ZT_ParamFlag_Smoothed | ZT_ParamFlag_Wrap),
            makeRecord("Mode", "Mode", k_integer, -10, 10, 0, ZT_ParamFlag_Automatable)};
    }
    // Ids can be asked for only after engage. The one processed block matters too: until it has
    // run, a change to a smoothed parameter jumps instead of ramping.
    void start() {
        engage();
        gain = audioMan.getParameterID("Osc1", "Gain");
        phase = audioMan.getParameterID("Osc1", "Phase");
        mode = audioMan.getParameterID("Osc1", "Mode");
        processParameters(1);  // the first block starts the queue
    }
    // The `false` says that the id is an internal one; `true` would make it a published index.
    float value(int32_t id) { return audioMan.getParameterValue(id, false); }
    // Storage goes by a parameter's index in the module, not by its name: index 0 is stored in
    // `gain`, 1 in `value` and 2, an int32, in `choice`. Here these are Gain, Phase and Mode.
    FakeModule::State& state() { return *osc->state(); }
    FakeModule* osc;
    // These stay -1, which is no valid id, until start() has looked them up.
    int32_t gain = -1, phase = -1, mode = -1;
};

TEST(ParaManCore, FiftyParametersWithTheirNamesTypesAndValueNames) {
    ParamEngine e;
    // The bus width and the host name must be set before engage, because the limits and the
    // default of "ChLay" are worked out from them during set-up.
    e.audioMan.getProcessDescription()->channelsPerBus = 4;
    e.audioMan.setHostName("Live");
    e.engage();
    ZT_ParaMan* m = e.core;
    EXPECT_EQ(m->getParamCount(), 50);
    struct Case {
        int32_t local;
        const char *shortName, *longName;
        int32_t type;
        float maximum, defaultValue;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, "ModU1", "Mod usage1", k_meter, 2, 1, 0},
        {1, "ModU2", "Mod usage2", k_meter, 2, 1, 0},
        {2, "SBase", "SwingBase", k_integer, 23, 4, 0},
        {3, "Swing", "Swing", k_float, 100, 0, 0x3},
        {11, "PFile", "PatchFileName", k_complexText, 64, 0, 0x8000080},
        {17, "ChLay", "Channel Layout", k_integer, 8, 2, 0x1008000},  // "Live": stereo first
        {19, "Levels", "Levels", k_complexBinary, 16, 1, 0x400},
        {22, "Rev", "Revision", k_integer, 12001, 12001, 0},
        {27, "MidiC", "MIDI Learn Cmd", k_complex, 8, 1, 0x1001180},
        {37, "updCplx", "update complex", k_complex, 4, 0, 0x100},
        {47, "CtrlA", "Control A", k_integer, 119, 2, 0x1008080},  // "None" + 119 names
        {49, "MetaB", "MetaBank", k_complexText, 128, 0, 0x100},
    };
    for (const Case& c : cases) {
        // The case table counts from the core module's first parameter, so the offset is added to
        // get an id in the whole engine's table.
        const ZT_parameter* r = m->getRecord(m->getFirstParameterID() + c.local);
        ASSERT_NE(r, nullptr) << c.local;
        EXPECT_EQ(std::string(r->shortName), c.shortName);
        EXPECT_EQ(std::string(r->longName), c.longName);
        EXPECT_EQ(r->type, c.type) << c.shortName;
        EXPECT_EQ(r->maxValue, c.maximum) << c.shortName;
        EXPECT_EQ(r->defaultValue, c.defaultValue) << c.shortName;
        EXPECT_EQ(r->flags, c.flags) << c.shortName;
        EXPECT_EQ(r->moduleIndex, m->getModuleIndex());
    }
    const ZT_ValueName* names = nullptr;
    const int32_t chLay = e.audioMan.getParameterID("PCore", "ChLay");
    // A value range of 0 to 8 needs nine names, one more than the maximum.
    ASSERT_EQ(e.audioMan.getParameterValueStrings(chLay, names, false), 9);
    EXPECT_EQ(std::string(names[8]), "mono-surround");
    EXPECT_EQ(e.value(chLay), 2.0f);
    EXPECT_EQ(e.info->channelLayout, 2);  // the storage is the render record's field
    const int32_t ctrlA = e.audioMan.getParameterID("PCore", "CtrlA");
    ASSERT_EQ(e.audioMan.getParameterValueStrings(ctrlA, names, false), 120);
    EXPECT_EQ(std::string(names[0]), "None");
    EXPECT_EQ(std::string(names[2]), "CC 2 Breath");
    // The blank after the 9 belongs to the expected text, as the comparison is exact.
    EXPECT_EQ(std::string(names[9]), "CC 9 ");
    EXPECT_EQ(std::string(names[119]), "CC 119");
    const int32_t midiL = e.audioMan.getParameterID("PCore", "MidiL");
    ASSERT_EQ(e.audioMan.getParameterValueStrings(midiL, names, false), 8);
    EXPECT_EQ(std::string(names[7]), "fineSelected");
    // The editor's sizes read as sizes: -3 is 70 %, 0 is 100 %, 10 is 200 %.
    const int32_t gScale = e.audioMan.getParameterID("PCore", "GScale");
    // The range starts below zero, so a name's index is the value minus the minimum: -3 is at 0, 0
    // at 3 and 10 at 13, which makes 14 names.
    ASSERT_EQ(e.audioMan.getParameterValueStrings(gScale, names, false), 14);
    EXPECT_EQ(std::string(names[0]), "70 %");
    EXPECT_EQ(std::string(names[3]), "100 %");
    EXPECT_EQ(std::string(names[13]), "200 %");
    // The patch name and the loaded revision after set-up.
    EXPECT_STREQ(static_cast<const char*>(e.audioMan.getParameterValueComplex(
                     e.audioMan.getParameterID("PCore", "PFile"))),
                 "initialize.vpt");
    // The loaded revision is kept apart from the "Rev" parameter, whose default above is 12001.
    EXPECT_EQ(m->getLoadedRevision(), 6001);
}

TEST(ParaManCore, ChannelRulesFollowTheHostAndTheBus) {
    struct Case {
        const char* host;
        uint32_t channels;
        float maximum, defaultValue;
    };
    const Case cases[] = {{"Live", 4, 8, 2},
                          {"Live ", 4, 8, 0},  // exact host name only
                          {"Live", 2, 0, 0},   // a stereo bus has no layouts
                          {"Bitwig Studio", 4, 8, 0}};
    for (const Case& c : cases) {
        // Each case needs an engine of its own, because the layout rules are applied while the
        // engine is set up.
        TestEngine e;
        e.audioMan.getProcessDescription()->channelsPerBus = c.channels;
        e.audioMan.setHostName(c.host);
        e.engage();
        const int32_t chLay = e.audioMan.getParameterID("PCore", "ChLay");
        const ZT_parameter* r = e.audioMan.getParamInfo(chLay, false);
        EXPECT_EQ(r->maxValue, c.maximum) << c.host;
        EXPECT_EQ(r->defaultValue, c.defaultValue) << c.host;
        // Bitwig gets the stereo layout at set-up although its default is 0.
        const bool bitwig = std::strcmp(c.host, "Bitwig Studio") == 0;
        // The expected value is the parameter's default except for "Bitwig Studio", where set-up
        // stores 2 although the record says 0.
        EXPECT_EQ(e.info->channelLayout, bitwig ? 2 : int32_t(c.defaultValue)) << c.host;
        e.audioMan.setParameterValue(chLay, false, 5.0f);
        // The 5 is clamped to the record's maximum. On the stereo bus that maximum is 0, so the
        // layout cannot leave 0; elsewhere 5 is within 0 to 8 and is stored as it is.
        EXPECT_EQ(e.info->channelLayout, c.maximum == 0 ? 0 : 5) << c.host;
    }
}

TEST(ParaManSetting, ClampingAndRounding) {
    ParamEngine e;
    e.start();
    struct Case {
        const char* why;
        float set, value;
        int32_t stored;
        const char* log;
    };
    // Integers round to floor(v + 0.5); out-of-range values are clamped and logged.
    const Case cases[] = {
        {"rounds half up", 2.5f, 3, 3, nullptr},
        {"rounds down below half", 2.4999f, 2, 2, nullptr},
        {"-0.5 is floor(0)", -0.5f, 0, 0, nullptr},
        {"above the maximum", 11.0f, 10, 10, "value > params_Info[ id ].maxValue: maxValue 10.00"},
        {"below the minimum", -17.0f, -10, -10,
         "value < params_Info[ id ].minValue Mode -17.00 < -10.00"},
    };
    for (const Case& c : cases) {
        // Both ways in: the host's (which rounds first) and the engine's queue.
        for (int way = 0; way < 2; ++way) {
            // Each try starts from 7, which none of the cases expects, so a change that was
            // silently dropped cannot pass as a correct result. The `true` makes the change
            // immediate.
            e.core->queueParameterChange(e.mode, true, 7.0f, 44100.0f);
            const std::string log = captureLog([&] {
                if (way == 0) {
                    e.audioMan.setParameterValue(e.mode, false, c.set);
                } else {
                    e.core->queueParameterChange(e.mode, false, c.set, 44100.0f);
                }
            });
            EXPECT_EQ(e.value(e.mode), c.value) << c.why << " way " << way;
            // Both places are checked: the manager's table holds the value as a float, the
            // module's field as an int32.
            EXPECT_EQ(e.state().choice, c.stored) << c.why << " way " << way;
            if (c.log && way == 1) EXPECT_TRUE(contains(log, c.log)) << log;
        }
    }
    // Below the minimum of "Revision": the preset revision is logged.
    const int32_t rev = e.audioMan.getParameterID("PCore", "Rev");
    // 6001 lies below the parameter's minimum, so it is clamped and the value stays 12001. The
    // message tells which revision the preset came from.
    const std::string log =
        captureLog([&] { e.core->queueParameterChange(rev, false, 6001, 44100); });
    EXPECT_TRUE(contains(log, "Preset for rev 6001 loaded into rev 12001, Revision")) << log;
    EXPECT_EQ(e.value(rev), 12001.0f);
}

TEST(ParaManSetting, DisplayOnlyAndComplexParametersAreNotSetAsValues) {
    ParamEngine e;
    e.start();
    const int32_t cpu = e.audioMan.getParameterID("PCore", "CPU");
    // A meter takes its value through calls like this one. Both attempts to set it as a parameter
    // below must leave the 12.5 alone.
    e.core->setCpuLoad(12.5f);
    const std::string log = captureLog([&] {
        e.audioMan.setParameterValue(cpu, false, 50.0f);
        e.core->queueParameterChange(cpu, true, 50.0f, 44100);
    });
    EXPECT_TRUE(contains(log, "type = k_meter!"));
    EXPECT_TRUE(contains(log, "ZT_ParaMan::setParam k_meter " + std::to_string(cpu) + " CPU Load"));
    EXPECT_EQ(e.value(cpu), 12.5f);
    // A refused change must not count as a touch of the parameter either.
    EXPECT_NE(e.audioMan.getLastTouchedParameter(), cpu);
    const int32_t pfile = e.audioMan.getParameterID("PCore", "PFile");
    // A complex parameter holds a block of data and not a number, so the change is dropped without
    // a message. The test only shows that the call returns.
    e.core->queueParameterChange(pfile, true, 1.0f, 44100);  // silently nothing
    // An unknown id is refused on both ways in, but with different texts: the queue names the id
    // it cannot set, the host's call the id it cannot find.
    EXPECT_TRUE(contains(captureLog([&] { e.core->queueParameterChange(9999, true, 1, 44100); }),
                         "Can't set Parmeter with ID 9999"));
    EXPECT_TRUE(contains(captureLog([&] { e.audioMan.setParameterValue(-1, false, 1); }),
                         "Something is requesting unknown ParamInfo -1"));
}

// The smoothing ramp: 50 blocks, each adding 2 % of the difference that
// existed when the change arrived; the storage follows every block.
TEST(ParaManSmoothing, FiftyStepsOfTwoPercentEndExactlyOnTheTarget) {
    ParamEngine e;
    e.start();
    e.audioMan.setParameterValue(e.gain, false, 100.0f);
    // Two values are in play during a ramp: the module's storage, which moves only when a block is
    // processed, and the reported value, which is the target from the moment of the change.
    EXPECT_EQ(e.state().gain, 0.0f);     // nothing until the next block
    EXPECT_EQ(e.value(e.gain), 100.0f);  // the value heads for its target
    e.processParameters(1);
    // 2 % of the difference of 100 is 2 for each block. After 49 blocks the storage is at 98, and
    // the fiftieth brings it to 100.
    EXPECT_EQ(e.state().gain, 2.0f);
    e.processParameters(48);
    EXPECT_EQ(e.state().gain, 98.0f);
    e.processParameters(1);
    EXPECT_EQ(e.state().gain, 100.0f);
    // A finished ramp leaves the queue. The five further blocks below would push the value past
    // 100 if its step were still being added.
    EXPECT_EQ(e.core->getValueTable()->queueCount.load(), 0);
    e.processParameters(5);
    EXPECT_EQ(e.state().gain, 100.0f);
}

TEST(ParaManSmoothing, SameTargetKeepsTheRampANewOneRestartsItFromHere) {
    ParamEngine e;
    e.start();
    e.audioMan.setParameterValue(e.gain, false, 100.0f);
    e.processParameters(10);
    EXPECT_EQ(e.state().gain, 20.0f);
    // Naming the same target must not restart the ramp. A restart from 20 would use steps of 1.6
    // and reach only 84 after the next 40 blocks, not 100.
    e.core->queueParameterChange(e.gain, false, 100.0f, 44100);  // the same target
    e.processParameters(40);
    EXPECT_EQ(e.state().gain, 100.0f);

    e.audioMan.setParameterValue(e.gain, false, 0.0f);
    e.processParameters(25);
    EXPECT_EQ(e.state().gain, 50.0f);
    // The difference is measured from where the ramp stands, which is 50 after 25 of the 50 steps
    // from 100 down to 0.
    e.audioMan.setParameterValue(e.gain, false, 60.0f);  // 50 steps of 0.2 from 50
    e.processParameters(1);
    EXPECT_FLOAT_EQ(e.state().gain, 50.2f);
    e.processParameters(48);
    // Adding 0.2 again and again gathers float error, so the value before the last step is
    // compared with a tolerance. The last step lands on the target itself, which allows the exact
    // comparison below.
    EXPECT_NEAR(e.state().gain, 59.8f, 1e-4f);
    e.processParameters(1);
    EXPECT_EQ(e.state().gain, 60.0f);
}

TEST(ParaManSmoothing, ChangesBeforeTheFirstBlockAndImmediateChangesJump) {
    ParamEngine e;
    // Calls engage directly and not start(), because start() would process a block and thereby
    // switch the ramps on.
    e.engage();
    const int32_t gain = e.audioMan.getParameterID("Osc1", "Gain");
    e.audioMan.setParameterValue(gain, false, 40.0f);  // the queue is not running yet
    EXPECT_EQ(e.osc->state()->gain, 40.0f);
    e.processParameters(1);
    e.audioMan.setParameterValue(gain, false, 80.0f);
    e.processParameters(10);
    // The ramp from 40 to 80 has steps of 0.8, so ten blocks bring it to 48.
    EXPECT_FLOAT_EQ(e.osc->state()->gain, 48.0f);
    // An immediate change during a ramp lands at once and ends the ramp
    // there, also when it names the target the ramp was heading for (the
    // old 2 % steps must not carry the value past it).
    e.core->queueParameterChange(gain, true, 80.0f, 44100);
    EXPECT_EQ(e.osc->state()->gain, 80.0f);
    // Forty steps of the old ramp would have been left, worth another 32 on top of the 80. Fifty
    // blocks are enough to show any of them.
    for (int i = 0; i < 50; ++i) {
        e.processParameters(1);
        ASSERT_EQ(e.osc->state()->gain, 80.0f) << i;
    }
}

TEST(ParaManSmoothing, WrapTakesTheShortWayRound) {
    ParamEngine e;
    e.start();
    // The record's default, stored in the module at set-up.
    EXPECT_EQ(e.state().value, 350.0f);
    e.audioMan.setParameterValue(e.phase, false, 10.0f);  // +20, not -340
    e.processParameters(1);
    // The short way is 20 degrees, so each step is 0.4. After 26 steps the sum is 360.4, which
    // wraps to 0.4, and after 50 the value is 10.
    EXPECT_NEAR(e.state().value, 350.4f, 1e-4f);
    e.processParameters(25);  // past 360, back at 0
    EXPECT_NEAR(e.state().value, 0.4f, 1e-3f);
    e.processParameters(24);
    EXPECT_EQ(e.state().value, 10.0f);
}

// A smoothed integer parameter ramps its value in the table; the module's
// int32 field gets the rounded value every block, never the bits of a float.
TEST(ParaManSmoothing, ASmoothedIntegerStoresRoundedIntegers) {
    TestEngine e;
    // "Notes" has to be the third record, since index 2 is the one stored in the int32 field. The
    // first two only fill the places before it.
    auto* m = e.add(new FakeModule(&e.audioMan, "Stp: Steps"));
    m->setParamCount(3);
    m->records = {makeRecord("G", "G", k_float, 0, 1, 0), makeRecord("V", "V", k_float, 0, 1, 0),
                  makeRecord("N", "Notes", k_integer, 0, 100, 0, ZT_ParamFlag_Smoothed)};
    e.engage();
    e.processParameters(1);
    const int32_t notes = e.audioMan.getParameterID("Stp", "N");
    // Ten in 50 steps is 0.2 for each block. The 1, 2 and 47 blocks below add up to the full 50.
    e.audioMan.setParameterValue(notes, false, 10.0f);
    e.processParameters(1);
    EXPECT_EQ(m->state()->choice, 0);  // 0.2
    e.processParameters(2);
    EXPECT_EQ(m->state()->choice, 1);  // 0.6
    e.processParameters(47);
    EXPECT_EQ(m->state()->choice, 10);
    EXPECT_EQ(e.audioMan.getParameterValue(notes, false), 10.0f);
}

TEST(ParaManSetting, ValuesThatAreNotNumbersNeverReachTheModule) {
    ParamEngine e;
    e.start();
    // Both start from known values set at once, so no ramp is running that could hide or cause a
    // change later on.
    e.core->queueParameterChange(e.gain, true, 30.0f, 44100);
    e.core->queueParameterChange(e.mode, true, 4.0f, 44100);
    const int32_t publishedGain = e.audioMan.getPublishedIndex(e.gain);
    // NaN compares false with both limits, so clamping alone would let it through. Infinity could
    // be clamped, but it is refused in the same way and does not turn into the maximum or minimum.
    for (float bad : {kNaN, kInf, -kInf}) {
        const std::string log = captureLog([&] {
            e.audioMan.setParameterValue(e.gain, false, bad);        // host, internal id
            // The published index takes another route to the same parameter, so it has to be
            // refused there as well.
            e.audioMan.setParameterValue(publishedGain, true, bad);  // host, published
            e.audioMan.setParameterValueNormalized(e.mode, false, bad);
            e.core->queueParameterChange(e.gain, false, bad, 44100);  // MIDI, scripts
            e.core->queueParameterChange(e.mode, true, bad, 44100);
        });
        EXPECT_TRUE(contains(
            log, "refuses a value that is not a number for " + std::to_string(e.gain) + " Gain"))
            << log;
        EXPECT_TRUE(contains(
            log, "refuses a value that is not a number for " + std::to_string(e.mode) + " Mode"))
            << log;
        // Sixty blocks are more than the 50 of a whole ramp. If a bad value had got into the
        // queue, its effect would have reached the storage by now.
        e.processParameters(60);
        EXPECT_EQ(e.state().gain, 30.0f);
        EXPECT_EQ(e.state().choice, 4);
        EXPECT_EQ(e.value(e.gain), 30.0f);
        EXPECT_EQ(e.value(e.mode), 4.0f);
    }
}

// A module that records its change hook and answers a target selector
// with a target of its own choosing.
class HookModule : public FakeModule {
public:
    using FakeModule::FakeModule;
    // The arguments are references, and what the hook writes into `value` goes back to the manager
    // as the parameter's new value.
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override {
        // Recorded before the redirect, so the list shows the value that arrived and not the one
        // the hook puts in its place.
        hooks.push_back({index, value, sampleRate});
        if (index == 2 && value == 3.0f) value = 4.0f;  // the target selector redirects
    }
    struct Hook {
        int32_t index;
        float value, sampleRate;
    };
    std::vector<Hook> hooks;
};

TEST(ParaManSetting, NotifyHooksModuleMessagesAndRedirectedTargets) {
    TestEngine e;
    auto* m = e.add(new HookModule(&e.audioMan, "Hk: Hooked"));
    m->setParamCount(4);
    // One record for each way a change can be passed on: with a hook, with a message to the
    // module, as a target whose hook may alter it, and without a storage field.
    m->records = {makeRecord("N", "Notified", k_float, 0, 1, 0, ZT_ParamFlag_Notify),
                  makeRecord("M", "Messaged", k_float, 0, 1, 0, ZT_ParamFlag_ModuleMessage),
                  makeRecord("T", "Target", k_target, -1, 0, -1, ZT_ParamFlag_Notify),
                  makeRecord("S", "NoStorage", k_float, 0, 1, 0)};  // index 3: no field
    e.engage(48000.0);
    e.processParameters(1);
    // Clears whatever set-up and the first block left behind, so the counts below start at zero.
    m->hooks.clear();
    m->messages.clear();
    auto id = [&](const char* name) { return e.audioMan.getParameterID("Hk", name); };

    // None of these parameters is smoothed, so the changes take effect inside the call and no
    // block has to be processed.
    e.audioMan.setParameterValue(id("N"), false, 0.25f);
    ASSERT_EQ(m->hooks.size(), 1u);
    EXPECT_EQ(m->hooks[0].index, 0);
    EXPECT_EQ(m->hooks[0].value, 0.25f);
    EXPECT_EQ(m->hooks[0].sampleRate, 48000.0f);
    EXPECT_EQ(m->state()->gain, 0.25f);  // stored before the hook runs

    e.audioMan.setParameterValue(id("M"), false, 0.5f);  // stored, no hook, message 16
    EXPECT_EQ(m->hooks.size(), 1u);
    EXPECT_EQ(m->messages, std::vector<int32_t>{ZT_Message_ProcessFunctionChanged});

    // The record has no notify flag. Index 3 has no field in the state block, so the hook is the
    // only way the module learns of the value.
    e.audioMan.setParameterValue(id("S"), false, 0.75f);  // without storage the hook runs
    ASSERT_EQ(m->hooks.size(), 2u);
    EXPECT_EQ(m->hooks[1].index, 3);

    // The record was written with a maximum of 0, which would clamp 3 away. Set-up raises the
    // maximum of a target to the highest parameter id, as the last check shows, so 3 reaches the
    // hook and comes back as 4.
    e.audioMan.setParameterValue(id("T"), false, 3.0f);  // a target: its hook may redirect it
    EXPECT_EQ(e.audioMan.getParameterValue(id("T"), false), 4.0f);
    EXPECT_EQ(e.audioMan.getParamInfo(id("T"), false)->maxValue,
              float(e.audioMan.getTotalParameterCount() - 1));
}

struct RecordingListener : ZT_ParameterChangeListener {
    // Keeps the calls in the order they come, so the tests can check the order of the reports as
    // well as their number.
    void onParameterChange(int32_t id, float value) override { calls.emplace_back(id, value); }
    std::vector<std::pair<int32_t, float>> calls;
};

TEST(ParaManReporting, MetersAreComparedOncePerIntervalAndReportedWhenChanged) {
    ParamEngine e;
    e.start();
    RecordingListener listener;
    // Reports compare a meter with what was last reported. The values in between are lost on
    // purpose, which keeps the number of calls down.
    e.core->setChangeListener(&listener);
    EXPECT_EQ(e.core->getReportInterval(), 2048);
    const int32_t cpu = e.audioMan.getParameterID("PCore", "CPU");
    const int32_t outVU = e.audioMan.getParameterID("PCore", "outVU");
    ZT_AudioThreadScope audio;
    auto block = [&](int32_t frames) { e.core->reportChangedParameters(frames); };

    e.core->setCpuLoad(10.0f);
    // Four blocks of 512 frames make one interval of 2048. The first three must stay silent,
    // although the load has already changed twice.
    block(512);
    e.core->setCpuLoad(20.0f);  // changes twice within one interval ...
    block(512);
    block(512);
    EXPECT_TRUE(listener.calls.empty());
    // Changed just before the interval's last block and still part of its report, because the
    // comparison is made at the end.
    e.audioMan.getEngineMeters().outputRMSLevel = -6.0f;
    block(512);  // ... and is reported once, with its value at the interval's end
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0], std::make_pair(outVU, -6.0f));  // id order
    EXPECT_EQ(listener.calls[1], std::make_pair(cpu, 20.0f));
    block(2048);  // nothing changed
    EXPECT_EQ(listener.calls.size(), 2u);
    // NaN is unequal even to itself, so comparing it with the last reported value finds a change
    // each time.
    e.core->setCpuLoad(kNaN);  // a meter that is not a number is reported every interval
    // 4196 frames in one call give a single report, not two, and 100 frames are carried over. The
    // next 2000 make 2100, which gives one more report and carries 52.
    block(4096 + 100);
    block(2000);
    EXPECT_EQ(listener.calls.size(), 4u);
    e.core->setCpuLoad(1.0f);
    // The 52 carried frames and these 1996 make exactly 2048, so the interval ends here with
    // nothing left over.
    block(2048 - 52);  // 52 frames were carried from the last interval
    EXPECT_EQ(listener.calls.size(), 5u);
    e.core->setReportInterval(100);
    e.core->setCpuLoad(2.0f);
    block(99);
    EXPECT_EQ(listener.calls.size(), 5u);
    block(1);
    EXPECT_EQ(listener.calls.size(), 6u);
    // An interval of 0 is refused with a message, and the 100 set before stays in force.
    EXPECT_TRUE(contains(captureLog([&] { e.core->setReportInterval(0); }), "ignored"));
    EXPECT_EQ(e.core->getReportInterval(), 100);
}

// A front end gives its listener to the engine, before or after engage; the
// parameter manager reports to the one given last.
TEST(ParaManReporting, TheListenerGivenToTheEngineHearsTheReports) {
    ParamEngine e;
    RecordingListener first, second;
    // Given before engage, so the engine has to remember the listener and hand it to the parameter
    // manager during set-up.
    e.audioMan.setParameterChangeListener(&first);
    e.start();
    ZT_AudioThreadScope audio;
    e.audioMan.getEngineMeters().outputRMSLevel = -6.0f;
    // 2048 frames are one whole default interval, so each of these calls makes a comparison. The
    // level is changed before each call to give it something to report.
    e.core->reportChangedParameters(2048);
    EXPECT_EQ(first.calls.size(), 1u);
    // The new listener replaces the first and is not added to it, so the first one's count stays
    // at 1.
    e.audioMan.setParameterChangeListener(&second);
    e.audioMan.getEngineMeters().outputRMSLevel = -3.0f;
    e.core->reportChangedParameters(2048);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
    // Null takes the listener away. The level changes once more, and the reporting call has to
    // cope with nobody to tell.
    e.audioMan.setParameterChangeListener(nullptr);
    e.audioMan.getEngineMeters().outputRMSLevel = -1.0f;
    e.core->reportChangedParameters(2048);
    EXPECT_EQ(second.calls.size(), 1u);
}

TEST(ParaManComplex, ChangeRingHolds32IdsAndHandsThemOutOneByOne) {
    ParamEngine e;
    e.start();
    ZT_ParaMan* m = e.core;
    const int32_t updCplx = m->coreBase() + ZT_ParaMan::kUpdCplx;
    // Reading this one parameter's data takes the next waiting id out of the ring, so each call
    // changes the state. A result of 0 means that nothing is waiting.
    auto next = [&] { return *static_cast<int32_t*>(m->getParameterData(updCplx)); };
    m->markComplexChanged(5);
    m->markComplexChanged(7);
    // An id that still waits is not entered twice, so a reader gets it once however often the data
    // changed.
    m->markComplexChanged(5);  // already waiting
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), 7);
    EXPECT_EQ(next(), 0);
    for (int32_t id = 1; id <= 32; ++id) m->markComplexChanged(id);
    // Ids 1 to 32 fill slots 0 to 31. The 33rd overwrites id 1, which is then lost: reading goes
    // on with 33 and 2.
    m->markComplexChanged(33);  // full: slot 0 is replaced
    EXPECT_EQ(m->getComplexRing()[0], 33);
    EXPECT_EQ(m->getComplexRing()[31], 32);
    EXPECT_EQ(next(), 33);
    EXPECT_EQ(next(), 2);
    // Only the id of "updCplx" is served here. Another one, such as coreBase() itself, is answered
    // with a message.
    EXPECT_TRUE(contains(captureLog([&] { m->getParameterData(m->coreBase()); }), "wrong id"));
}

TEST(ParaManComplex, TextsUpToTheirCapacityAndBlocksUpToTheirSize) {
    ParamEngine e;
    e.start();
    const int32_t pfile = e.audioMan.getParameterID("PCore", "PFile");
    auto text = [&] {
        return std::string(static_cast<const char*>(e.audioMan.getParameterValueComplex(pfile)));
    };
    // 63 characters and the terminator fill the capacity of 64 exactly, so this is the longest
    // text that fits.
    const std::string longest(63, 'p');
    // The size argument is 0 for texts, whose length comes from their terminator. Binary blocks
    // below pass their size in bytes.
    e.audioMan.setParameterValueComplex(pfile, longest.c_str(), 0);
    EXPECT_EQ(text(), longest);
    // The program name changed: the host hears it (code 2).
    EXPECT_EQ(e.audioMan.hostCallbacks.back(), std::make_pair(2, 0));

    // One character more leaves no room for the terminator. The text is refused as a whole and not
    // cut, so the earlier one stays.
    const std::string tooLong(64, 'q');
    const std::string log =
        captureLog([&] { e.audioMan.setParameterValueComplex(pfile, tooLong.c_str(), 0); });
    EXPECT_TRUE(contains(log,
                         "ALERT! ZT_AudioMan::setParameterValueComplex text too long for "
                         "PatchFileName (64)"));
    EXPECT_EQ(text(), longest);

    // A short text is copied with its terminator; the rest of the block is
    // cleared, and nothing is read past the caller's text.
    e.audioMan.setParameterValueComplex(pfile, "a.vpt", 0);
    EXPECT_EQ(text(), "a.vpt");
    const char* block = static_cast<const char*>(e.audioMan.getParameterValueComplex(pfile));
    // The text's five characters end at index 4. Index 5 is the terminator, and the places after
    // it would still hold the p's of the long text if the rest were not cleared.
    for (int i = 5; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;

    const int32_t midiC = e.audioMan.getParameterID("PCore", "MidiC");
    const int32_t command[3] = {4, 2, 99};
    EXPECT_TRUE(contains(
        captureLog([&] {
            // Three int32 values are 12 bytes against a block of 8, so nothing is to be copied.
            // With a size of 8 the same pointer is accepted, and only the first two values are
            // taken.
            e.audioMan.setParameterValueComplex(midiC, reinterpret_cast<const char*>(command), 12);
        }),
        "ALERT! PARAMAN COMPLEX PARAM TOO BIG (12 - 8) - PCore: Core MIDI Learn Cmd"));
    e.audioMan.setParameterValueComplex(midiC, reinterpret_cast<const char*>(command), 8);
    EXPECT_EQ(std::memcmp(e.audioMan.getParameterValueComplex(midiC), command, 8), 0);
    EXPECT_TRUE(contains(captureLog([&] { e.core->setParameterValueComplex(pfile, nullptr, 0); }),
                         "ZT_ParaMan::setParameterValueComplex with NULL data"));
}

// Snapshot entries: {uint16 length, uint16 id, value bytes padded to 4}.
struct Entry {
    uint16_t length, id;
};
// Walks the entries until it meets a length of 0. It has no other limit, so the bytes must come
// from a snapshot that is properly ended.
std::vector<Entry> entriesOf(const uint8_t* bytes) {
    std::vector<Entry> entries;
    for (const uint8_t* at = bytes;;) {
        Entry e;
        // The fields are copied out with memcpy, so the byte pointer needs no particular alignment
        // for uint16.
        std::memcpy(&e.length, at, 2);
        if (e.length == 0) break;
        std::memcpy(&e.id, at + 2, 2);
        entries.push_back(e);
        // The step is the 4-byte head and the length rounded up to a multiple of 4: a length of 4
        // moves on by 8, a length of 5 by 12.
        at += 4 + ((e.length + 3) & ~3);
    }
    return entries;
}

TEST(ParaManSnapshot, RoundTripRestoresValuesAndLeavesLockedOnes) {
    ParamEngine e;
    e.start();
    ZT_ParaMan* m = e.core;
    // Without a reserved buffer there is nothing to write into and the result is null. The length
    // pointer may be null as well.
    EXPECT_EQ(m->getSnapshot(nullptr), nullptr);  // no state buffer yet
    m->reserveStateBuffer(4096);
    const int32_t pfile = e.audioMan.getParameterID("PCore", "PFile");
    m->setPatchVersion(7, false);
    e.audioMan.setParameterValue(e.gain, false, 40.0f);  // mid-ramp: its target is saved
    // After three blocks the storage stands at 2.4 on its way to 40. The snapshot has to hold the
    // 40, or loading would bring back a half-finished ramp.
    e.processParameters(3);
    e.core->queueParameterChange(e.mode, true, 3, 44100);
    e.core->queueParameterChange(e.phase, true, 100, 44100);
    e.audioMan.setParameterValueComplex(pfile, "saved.vpt", 0);

    int32_t length = 0;
    const uint8_t* bytes = m->getSnapshot(&length);
    ASSERT_NE(bytes, nullptr);
    const std::vector<Entry> entries = entriesOf(bytes);
    ASSERT_FALSE(entries.empty());
    // 0xFFFF is no parameter id here but marks the entry that carries the patch version.
    EXPECT_EQ(entries[0].id, 0xFFFF);  // the patch version comes first
    int32_t end = 0;
    for (const Entry& x : entries) end += 4 + ((x.length + 3) & ~3);
    // Each entry is rounded to 4 bytes, so `end` is a multiple of 4 and `end | 3` adds 3. With 32
    // bytes of entries the length is 35 + 17 = 52.
    EXPECT_EQ(length, (end | 3) + 17);
    // The bytes belong to the manager's buffer, so they are copied before the state changes.
    // Copying the full length also reads each byte that was reported.
    const std::vector<uint8_t> saved(bytes, bytes + length);  // the reported length is readable

    // All saved values are overwritten first. Without that, a load that did nothing would pass the
    // checks.
    e.core->queueParameterChange(e.gain, true, 1, 44100);
    e.core->queueParameterChange(e.phase, true, 2, 44100);
    e.core->queueParameterChange(e.mode, true, 9, 44100);
    e.audioMan.setParameterValueComplex(pfile, "other.vpt", 0);
    m->setPatchVersion(1, false);
    // The parameter's id travels as decimal text. The lock is set after the snapshot was taken and
    // still protects the value when it is loaded.
    m->receiveInterCom("lock Parameter", std::to_string(e.mode).c_str());

    m->setSnapshot(saved.data());
    // No block has been processed since the load, so the 40 was stored directly and not approached
    // by a ramp.
    EXPECT_EQ(e.state().gain, 40.0f);
    EXPECT_EQ(e.state().value, 100.0f);
    EXPECT_EQ(e.state().choice, 9);  // locked
    EXPECT_STREQ(static_cast<const char*>(e.audioMan.getParameterValueComplex(pfile)), "saved.vpt");
    EXPECT_EQ(m->getPatchVersion(), 7);
    // The patch version is also copied into the render record, which must agree with the manager.
    EXPECT_EQ(e.info->patchVersion, 7);
    EXPECT_EQ(m->getValueTable()->queueCount.load(),
              -1);  // changes are immediate until the next block
    // Gain is smoothed and would normally ramp. With the queue count at -1 it jumps to 10, as it
    // does before the very first block.
    e.audioMan.setParameterValue(e.gain, false, 10.0f);
    EXPECT_EQ(e.state().gain, 10.0f);
    e.processParameters(1);
    m->receiveInterCom("unlock Parameter", std::to_string(e.mode).c_str());
    // The same bytes again, now without the lock: Mode goes from 9 to the saved 3, so it was the
    // lock that held it back before.
    m->setSnapshot(saved.data());
    EXPECT_EQ(e.state().choice, 3);
}

TEST(ParaManSnapshot, ASmallBufferKeepsTheEntriesThatFit) {
    ParamEngine e;
    e.start();
    ZT_ParaMan* m = e.core;
    m->reserveStateBuffer(40);  // the header and three entries of 8 bytes
    int32_t length = 0;
    const uint8_t* bytes = m->getSnapshot(&length);
    ASSERT_NE(bytes, nullptr);
    const std::vector<uint8_t> saved(bytes, bytes + length);
    const std::vector<Entry> entries = entriesOf(saved.data());
    // "CcOp", then PCore's "SBase" and "Swing": read-only, hidden, meter and
    // instance parameters are left out.
    const std::vector<int32_t> expected = {0xFFFF, 0, e.audioMan.getParameterID("PCore", "SBase"),
                                           e.audioMan.getParameterID("PCore", "Swing")};
    // Entries that no longer fit are left out whole and the list still ends properly, or entriesOf
    // would not stop here. The check is fatal because the loop below indexes `expected` by the
    // number of entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].id, expected[i]);

    // Id 0 is in the snapshot and Mode is not. Changing both shows that loading writes the entries
    // it finds and leaves the other parameters as they are.
    e.core->queueParameterChange(0, true, 55, 44100);
    e.core->queueParameterChange(e.mode, true, 5, 44100);
    m->setSnapshot(saved.data());
    EXPECT_EQ(e.value(0), 100.0f);
    EXPECT_EQ(e.value(e.mode), 5.0f);  // not in the snapshot: unchanged
}

TEST(ParaManSnapshot, NonFiniteEntriesAreRefused) {
    ParamEngine e;
    e.start();
    e.core->queueParameterChange(e.gain, true, 25, 44100);
    // One entry by hand: a 4-byte head with length and id, then the 4 bytes of the value. The
    // zeros after it read as a length of 0 and end the list.
    uint8_t bytes[16] = {};
    const uint16_t header[2] = {4, uint16_t(e.gain)};
    std::memcpy(bytes, header, 4);
    std::memcpy(bytes + 4, &kNaN, 4);
    EXPECT_TRUE(contains(captureLog([&] { e.core->setSnapshot(bytes); }), "not a number"));
    // Loading writes values without going through a change call, so bad numbers have to be caught
    // here too. The earlier 25 stays.
    EXPECT_EQ(e.state().gain, 25.0f);
}

TEST(ParaManLocks, LockMessagesSetAndClearTheFlag) {
    ParamEngine e;
    e.start();
    // The pointer leads to the live record in the table, so the flag can be read again after each
    // message without another lookup.
    const ZT_parameter* r = e.audioMan.getParamInfo(e.gain, false);
    EXPECT_TRUE(contains(captureLog([&] {
                             e.core->receiveInterCom("lock Parameter",
                                                     std::to_string(e.gain).c_str());
                         }),
                         "locked Gain"));
    EXPECT_TRUE(r->flags & ZT_ParamFlag_Locked);
    e.core->receiveInterCom("unlock Parameter", std::to_string(e.gain).c_str());
    EXPECT_FALSE(r->flags & ZT_ParamFlag_Locked);
    // Ids outside the table and other subjects are ignored.
    e.core->receiveInterCom("lock Parameter", "100000");
    e.core->receiveInterCom("lock Parameter", "-3");
    e.core->receiveInterCom("lock Everything", std::to_string(e.gain).c_str());
    EXPECT_FALSE(r->flags & ZT_ParamFlag_Locked);
}

TEST(ParaManPublished, NumberedByRevisionThenIdAndMappedBothWays) {
    TestEngine e;
    auto* m = e.add(new FakeModule(&e.audioMan, "Pub: Published"));
    m->setParamCount(5);
    constexpr uint32_t kAuto = ZT_ParamFlag_Automatable;
    // The last argument is the revision in which a parameter was published. Only C has a later
    // one, 5.
    m->records = {makeRecord("A", "A", k_float, 0, 1, 0, kAuto, 0),
                  makeRecord("B", "B", k_float, 0, 1, 0, kAuto, 0),
                  makeRecord("C", "C", k_float, 0, 1, 0, kAuto, 5),
                  makeRecord("D", "D", k_float, 0, 1, 0, kAuto, 0),
                  makeRecord("E", "E", k_float, 0, 1, 0, kAuto, 0)};
    // The product hides "E" while it configures: no published number.
    e.audioMan.configure = [&] {
        e.audioMan.findParameter("Pub", "E")->flags &= ~uint32_t(ZT_ParamFlag_Automatable);
    };
    e.engage();
    // The main loop's "CcOp" is published in revision 0 with the smallest id.
    struct Case {
        const char* name;
        int32_t published;
    };
    // "CcOp" takes 0, then come A, B and D of revision 0 with 1, 2 and 3, and C of revision 5 is
    // last with 4. A parameter added in a later revision thus does not shift the numbers of the
    // older ones.
    const Case cases[] = {{"A", 1}, {"B", 2}, {"C", 4}, {"D", 3}, {"E", -1}};
    for (const Case& c : cases) {
        const int32_t id = e.audioMan.getParameterID("Pub", c.name);
        EXPECT_EQ(e.audioMan.getPublishedIndex(id), c.published) << c.name;
        if (c.published >= 0) {
            EXPECT_EQ(e.audioMan.getInternalIndex(c.published), id);
            EXPECT_EQ(e.audioMan.getParamInfo(c.published, true)->ParamID, id);
        }
    }
    // The count is made up of "CcOp" and A to D. Valid published indices therefore run from 0 to
    // 4, and 5 is the first one refused.
    EXPECT_EQ(e.audioMan.getNumParameters(true), 5);
    EXPECT_EQ(e.audioMan.getInternalIndex(0), 0);
    // A published index equal to the published count is refused.
    EXPECT_TRUE(contains(captureLog([&] { e.audioMan.setParameterValue(5, true, 0.5f); }),
                         "unknown ParamInfo 5"));
    e.audioMan.setParameterValue(4, true, 0.5f);
    EXPECT_EQ(e.audioMan.getParameterValue(e.audioMan.getParameterID("Pub", "C"), false), 0.5f);
}

TEST(ParaManLookups, ModulesByLongNameAndParametersByName) {
    ParamEngine e;
    e.start();
    ZT_ParaMan* m = e.core;
    const int32_t osc = e.osc->getModuleIndex();
    struct Case {
        const char* name;
        int32_t module;
    };
    // The lookup goes by the long name after the colon. The text searched for may be longer than
    // the module's name but not shorter, so "Oscil" finds nothing.
    const Case cases[] = {
        {"Oscillator", osc},
        {"Core", m->getModuleIndex()},
        {"O_s c_illator", osc},       // blanks and underscores aside
        {"Oscillator 2 extra", osc},  // a name that begins with the module's
        {"Oscil", -1},
        {"Nothing", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(m->findModuleByName(c.name), c.module) << c.name;
    // "Current" and "Selected" are not module names but stand for a choice held in the manager, so
    // the module has to be set before they are looked up.
    m->setCurrentModule(osc);
    EXPECT_EQ(m->findModuleByName("Current"), osc);
    EXPECT_EQ(m->findModuleByName("Selected"), osc);  // "SelMod" 0: the current module

    EXPECT_EQ(m->findParameterByName(osc, "Mode"), e.mode);
    EXPECT_EQ(m->findParameterByName(osc, "Phase"), e.phase);
    // Blanks are ignored in parameter names as well.
    EXPECT_EQ(m->findParameterByName(osc, "Ga in"), e.gain);
    EXPECT_EQ(m->findParameterByName(osc, "Volume"), -1);
    // A module index out of range gives -1, the same answer as an unknown name, so callers need
    // only one check.
    EXPECT_EQ(m->findParameterByName(9999, "Mode"), -1);

    EXPECT_EQ(e.audioMan.findParameter("Osc1", "Nope"), nullptr);
    // The engine's lookups use different parts of the name: getModuleIndex takes the short one
    // before the colon, findModule the long one after it, and getModuleName returns both together.
    EXPECT_EQ(e.audioMan.getModuleIndex("Osc1"), osc);
    EXPECT_EQ(e.audioMan.findModule("Oscillator"), e.osc);
    EXPECT_EQ(e.audioMan.getModule(osc), e.osc);
    EXPECT_STREQ(e.audioMan.getModuleName(osc), "Osc1: Oscillator");
}

}  // namespace
