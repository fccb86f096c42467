// The main loop circuit: its own parameters and sources, controller
// smoothing in each mode, the plain variant, randomisation, the output level
// and message 55.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Messages.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using ZT_Test::FakeModule;
using ZT_Test::TestEngine;

namespace {

// Event types for event(), not lane numbers: kPitch is 2 but moves lane 1, and kModWheel is 3 but
// moves lane 0.
constexpr int kPitch = 2, kModWheel = 3, kCtrlA = 16, kCtrlB = 17;

struct MainLoopEngine : TestEngine {
    // Adds the output module but does not engage, so a test can still give the module parameters
    // before it calls engage().
    MainLoopEngine() { out = add(new FakeModule(&audioMan, "Out: Output")); }
    // A MIDI event through the chain the audio manager heads.
    void event(int32_t type, float value2) {
        // The qualified name calls the chain's own forward, even where the audio manager has a
        // function of the same name.
        audioMan.ZT_MidiEventChain::forward(type, 0, 0.0f, value2, 0);
    }
    // Lane of controller j (0 wheel, 1 pitch, 2 A, 3 B).
    float* lane(int j) { return info->lane(mainLoop->getFirstBlockRecord() + j); }
    FakeModule* out;
};

TEST(MainLoop, IsBuiltAsTheTopCircuit) {
    MainLoopEngine e;
    e.engage();
    // The full name holds two names parted by a colon. The part before it is the short name; the
    // part after it returns in the name of an unnamed source, "Main Output 4".
    EXPECT_EQ(std::string(e.mainLoop->getName()), "main: Main Output");
    EXPECT_EQ(std::string(e.mainLoop->getShortName()), "main");
    EXPECT_EQ(e.mainLoop->getTypeMask(), 0x20006u);
    EXPECT_EQ(e.mainLoop->getNumChannels(), 10);
    EXPECT_EQ(e.mainLoop->getChannelsAvailable(), 10);
    EXPECT_EQ(e.mainLoop->getParamCount(), 3);
    EXPECT_EQ(e.mainLoop->getModSourceCount(), 4);
    EXPECT_EQ(e.mainLoop->getBlockRecordCount(), 4);
    EXPECT_EQ(e.mainLoop->getHost(), e.audioMan.getHost());
    EXPECT_EQ(e.mainLoop->getFirstChild(), e.core);
}

TEST(MainLoop, OwnParametersComeFirst) {
    MainLoopEngine e;
    e.engage();
    struct Case {
        const char *shortName, *longName;
        int32_t type;
        float minimum, maximum, defaultValue;
        uint32_t flags;
    };
    const Case cases[] = {
        {"CcOp", "Output", k_float, 0, 200, 100, 0x7},
        {"RnDm", "Random", k_float, 0, 100, 10, 0x403},
        {"RnDmB", "Randomize", k_integer, 0, 1, 0, 0x2480},
    };
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        ZT_parameter* p = e.mainLoop->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->shortName), c.shortName);
        EXPECT_EQ(std::string(p->longName), c.longName);
        EXPECT_EQ(std::string(p->unitText), "");
        EXPECT_EQ(p->type, c.type);
        EXPECT_EQ(p->minValue, c.minimum);
        EXPECT_EQ(p->maxValue, c.maximum);
        EXPECT_EQ(p->defaultValue, c.defaultValue);
        EXPECT_EQ(p->flags, c.flags);
        const ZT_ValueName* names = nullptr;
        // None of the three has texts for its values, so the count is 0 even for the integer
        // button.
        EXPECT_EQ(e.mainLoop->getValueStrings(i, names), 0);
    }
    ZT_MainLoopState* own = e.mainLoop->getOwnState();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(e.mainLoop->getParameterAddress(1), &own->randomAmount);
    EXPECT_EQ(e.mainLoop->getParameterAddress(2), &own->randomize);
    // Record 1 belongs to the first controller, so controller j uses record 1 + j. That is why the
    // smoothing tests read pitch, lane 1, from currentValues[2].
    EXPECT_EQ(own->firstBlockRecord, 1);

    *static_cast<float*>(e.mainLoop->getParameterAddress(0)) = 80.0f;
    EXPECT_EQ(e.mainLoop->getOutputLevel(), 80.0f);
    e.mainLoop->setOutputOverride(true);
    // The override wins over the parameter, which was set to 80 just before.
    EXPECT_EQ(e.mainLoop->getOutputLevel(), 100.0f);
}

TEST(MainLoop, FourControllerSources) {
    MainLoopEngine e;
    e.engage();
    struct Case {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {{"ModWhl", 0x00060002},
                          {"PitchW", 0x00050003},
                          {"CtrlA", 0x00070002},
                          {"CtrlB", 0x00070002},
                          {"Main Output 4", 0x000A0000}};
    // The fifth pass asks for index 4, one past the four sources. It still gets a defined entry,
    // with a name made from the circuit's long name and the index.
    for (int i = 0; i < 5; ++i) {
        ZT_ModSourceInfo info{};
        e.mainLoop->getModSourceInfo(i, &info);
        EXPECT_EQ(std::string(info.name), cases[i].name);
        EXPECT_EQ(info.kind, cases[i].kind);
        EXPECT_EQ(info.defined, 1);
    }
}

// Mode 2 at 48 kHz: a pitch-bend move of 0.5 steps by
// 12 / 48000 * 0.5 / ((1.05 - 0.5) * 0.5)^2 per lane entry, keeps that step
// while the distance shrinks and arrives within about 303 entries.
TEST(MainLoopSmoothing, SmoothModeRampsAHalfMoveInAbout303Entries) {
    MainLoopEngine e;
    e.engage(48000.0);
    e.event(kPitch, 0.5f);
    // 12 / 48000 is 0.00025, times the distance 0.5 is 0.000125, and divided by 0.275 squared
    // (0.075625) gives about 0.00165. 0.5 / 0.00165289 is 302.5, hence the 303 entries.
    const double step = 12.0 / 48000.0 * 0.5 / (0.275 * 0.275);
    std::vector<float> ramp;
    // Twenty slices of 16 entries make 320, enough to pass the arrival. The lane is written anew
    // in each slice, so its entries are copied out before the next one.
    for (int slice = 0; slice < 20; ++slice) {
        e.renderSlice(0, 4);
        ramp.insert(ramp.end(), e.lane(1), e.lane(1) + 16);
        EXPECT_EQ(e.info->currentValues[2], ramp.back());
    }
    EXPECT_NEAR(ramp[0], step, 1e-7);
    EXPECT_NEAR(ramp[99] - ramp[98], step, 1e-6);  // the step does not shrink
    for (size_t i = 1; i < ramp.size(); ++i) ASSERT_GE(ramp[i], ramp[i - 1]) << i;
    // Looks for exactly 0.5, not for a value near it: the ramp must end on the target. If it never
    // did, the result would be 320 and fail. Entries 288 to 303 are the nineteenth slice.
    const auto arrived = std::find(ramp.begin(), ramp.end(), 0.5f) - ramp.begin();
    EXPECT_GE(arrived, 288);
    EXPECT_LE(arrived, 303);
    EXPECT_EQ(e.mainLoop->getControllers()->current[1], 0.5f);
    // The step is kept between slices while a move is under way, and arriving must clear it so
    // that the next move starts with a step of its own.
    EXPECT_EQ(e.mainLoop->getControllers()->step[1], 0.0f);
}

TEST(MainLoopSmoothing, AFullJumpInSmoothModeHoldsTheTargetAtOnce) {
    MainLoopEngine e;
    e.engage(48000.0);
    e.event(kModWheel, 1.0f);  // step 0.4 per entry: 16 entries would pass
    e.renderSlice(0, 4);
    // Steps of 0.4 from 0 would pass 1.0 at the third entry. Instead of a short ramp the whole
    // slice holds the target, so even entry 0 is 1.0 and not 0.4.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.lane(0)[i], 1.0f) << i;
    EXPECT_EQ(e.info->currentValues[1], 1.0f);
}

TEST(MainLoopSmoothing, LinearAndLightModes) {
    // Mode 0 reaches any target exactly at the end of the slice; mode 1
    // covers 30 % of the remaining distance per slice.
    MainLoopEngine e;
    e.engage(48000.0);
    e.info->controllerSmoothing = 0;
    e.event(kCtrlA, 0.8f);
    e.renderSlice(1, 2);  // entries 4 to 11
    // The slice covers 8 entries and the distance is 0.8, so each adds 0.1: entry 4 holds 0.1 and
    // entry 11 holds 0.8. The ramp is fitted to the part rendered, not to the full 16 entries.
    for (int i = 4; i < 12; ++i) EXPECT_NEAR(e.lane(2)[i], 0.1f * float(i - 3), 1e-6) << i;
    EXPECT_FLOAT_EQ(e.lane(2)[11], 0.8f);

    e.info->controllerSmoothing = 1;
    e.event(kCtrlB, 1.0f);
    float expected = 0.0f;
    for (int slice = 0; slice < 3; ++slice) {
        e.renderSlice(0, 4);
        // The expected ends of the three slices are 0.3, 0.51 and 0.657: each covers 30 % of what
        // the one before left over.
        expected += 0.3f * (1.0f - expected);
        EXPECT_NEAR(e.lane(3)[15], expected, 1e-5) << slice;
    }
}

TEST(MainLoopSmoothing, TheLaterOfTwoEventsWinsAndOtherEventsAreIgnored) {
    MainLoopEngine e;
    e.engage(48000.0);
    e.info->controllerSmoothing = 0;
    e.event(kPitch, 0.9f);
    // Both events arrive before a slice is rendered, so the second replaces the first target and
    // 0.9 is not approached at all.
    e.event(kPitch, -0.4f);
    e.event(1, 0.7f);  // a plain controller: not the main loop's
    e.event(4, 0.7f);  // pressure
    e.renderSlice(0, 4);
    EXPECT_FLOAT_EQ(e.lane(1)[15], -0.4f);
    // The first entry is one sixteenth of the way from 0 to -0.4, that is -0.025, which shows that
    // the ramp starts at the old value.
    EXPECT_FLOAT_EQ(e.lane(1)[0], -0.4f / 16.0f);
    for (int j : {0, 2, 3}) EXPECT_EQ(e.lane(j)[15], 0.0f) << j;
}

TEST(MainLoopSmoothing, SmallDistancesSnapToTheTarget) {
    MainLoopEngine e;
    e.engage(48000.0);
    // At the rate of the smooth mode this distance would take about 1,100 entries. It is small
    // enough to be set at once, so all four entries of the quarter slice compare exactly.
    e.event(kModWheel, 5e-5f);
    e.renderSlice(0, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.lane(0)[i], 5e-5f);
    EXPECT_EQ(e.mainLoop->getControllers()->current[0], 5e-5f);
}

TEST(MainLoopPlainVariant, RunsTheRunOrderAndWritesNothingAtTheTarget) {
    MainLoopEngine e;
    e.engage(48000.0);
    e.mainLoop->setProcessVariant(0);
    // The routing record holds a plain function pointer, so after a change of variant the function
    // must be fetched again and stored there.
    e.mainRecord.process = e.mainLoop->getProcessFunction(e.info);
    EXPECT_EQ(e.mainRecord.process, &ZT_MainLoopCircuit::processPlain);
    // A mark that is neither the controller's value nor its target. Any write to the lane during
    // the slice would replace it.
    std::fill(e.lane(2), e.lane(2) + 16, 0.33f);
    e.event(kPitch, 0.5f);
    e.renderSlice(0, 4);
    EXPECT_EQ(e.out->calls.size(), 1u);
    EXPECT_NEAR(e.lane(1)[0], 12.0 / 48000.0 * 0.5 / (0.275 * 0.275), 1e-7);
    EXPECT_EQ(e.lane(2)[0], 0.33f);  // controller A is at its target: untouched
    // An inactive record is skipped by runModule, though it is in the run order.
    e.mainLoop->findRecord(e.out)->flags &= ~ZT_ROUTE_Active;
    e.renderSlice(0, 4);
    EXPECT_EQ(e.out->calls.size(), 1u);
}

TEST(MainLoop, RandomizeButtonRandomizesEveryModule) {
    MainLoopEngine e;
    // The parameter must be in place before engage(), because its ID is looked up in the engaged
    // manager below.
    e.out->setParamCount(1);
    ZT_parameter r{};
    r.set("Vol", "Volume", k_float, "", 0, 1, 0.5f);
    e.out->records = {r};
    e.engage();
    const int32_t vol = e.audioMan.getParameterID("Out", "Vol");
    ASSERT_GE(vol, 0);
    e.mainLoop->getOwnState()->randomAmount = 100.0f;
    // Forgets what was set up to here, so that the list holds the work of the button alone.
    e.audioMan.sets.clear();

    int32_t index = 2;
    float value = 0.0f, sr = 48000.0f;
    // The button at 0 must do nothing; the press is the value 1 below.
    e.mainLoop->parameterChanged(index, value, sr);
    EXPECT_TRUE(e.audioMan.sets.empty());

    value = 1.0f;
    ZT_Test::LogCapture log;
    e.mainLoop->parameterChanged(index, value, sr);
    EXPECT_NE(log.text().find("randomizing..."), std::string::npos);
    bool volumeMoved = false;
    for (const auto& set : e.audioMan.sets) {
        // If the volume is set more than once the last value counts, and if it is not set at all
        // the flag stays false and the test fails.
        if (set.index == vol) volumeMoved = set.value != 0.5f;  // amount 100: to the drawn target
    }
    EXPECT_TRUE(volumeMoved);
    EXPECT_NE(e.audioMan.getParameterValue(vol, false), 0.5f);
}

TEST(MainLoop, Message55IsPassedToTheAudioManager) {
    MainLoopEngine e;
    e.engage();
    // The value decides: with 0 the message goes no further than the main loop, with 1 the audio
    // manager receives exactly one notice.
    e.out->sendMessage(ZT_TYPE_Circuit, ZT_Message_MainLoopNotice, 0, nullptr);
    EXPECT_TRUE(e.audioMan.notices.empty());
    e.out->sendMessage(ZT_TYPE_Circuit, ZT_Message_MainLoopNotice, 1, nullptr);
    EXPECT_EQ(e.audioMan.notices, std::vector<int32_t>{69});
}

}  // namespace
