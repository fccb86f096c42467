// The stop watch (CPU load over a ring of 64-frame slots) and the
// stand-alone parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZentrixFrame/ZT_StandAloneParams.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using ZT_Test::TestAudioMan;
using ZT_Test::TestEngine;

namespace {

// A clock the test sets by hand (ticks are nanoseconds).
uint64_t g_watchNow = 0;
// The clock function has no state of its own but reads a global that keeps its value from one test
// to the next. Tests therefore rely on differences, or set g_watchNow first when they compare an
// absolute time.
uint64_t watchClock() {
    return g_watchNow;
}

// The audio manager is declared before the watch because the watch is constructed with its
// address. Members are destroyed in reverse order, so the manager also outlives the watch.
struct Watch {
    TestAudioMan am;
    ZT_StopWatch watch{&am};
    Watch() { watch.setClock(&watchClock); }
    // One block that took `ticks`.
    void block(int32_t frames, uint64_t ticks, double sampleRate = 44100.0) {
        // The start passes 0 frames, since a block's length counts only at the stop. The clock
        // moves only between the two calls, so the measured duration is exactly `ticks`.
        ZT_StopWatch::measure(&watch, ZT_StopWatch::kStart, 0, sampleRate);
        g_watchNow += ticks;
        ZT_StopWatch::measure(&watch, ZT_StopWatch::kStop, frames, sampleRate);
    }
};

TEST(StopWatch, LoadIsThePercentageOfRealTimeUsed) {
    Watch w;
    // 512 frames at 44.1 kHz last 11.61 ms; rendering them in 1.161 ms is 10 %.
    w.block(512, 1161000);
    EXPECT_NEAR(w.watch.getLoad(), 10.0, 0.01);
    EXPECT_NEAR(w.watch.getMaxLoad(), 10.0, 0.01);
    EXPECT_EQ(w.watch.getRingIndex(), 8);  // 512 frames: 8 slots, the last holds the block
    EXPECT_EQ(w.watch.getFrameSum(), 512u);
    // A lighter block lowers the average but not the maximum.
    w.block(512, 116100);
    // The load is total time over total frames: 1161000 + 116100 ns for 1024 frames, which last
    // 23.22 ms, gives 5.5 %.
    EXPECT_NEAR(w.watch.getLoad(), 5.5, 0.01);
    EXPECT_NEAR(w.watch.getMaxLoad(), 10.0, 0.01);
    EXPECT_FALSE(w.watch.isRunning());
    EXPECT_EQ(w.watch.getStopTime(), g_watchNow);
}

TEST(StopWatch, RingAdvancesOneSlotPerStartedSixtyFourFrames) {
    struct Case {
        int32_t frames, slots;
    };
    // Slots are frames divided by 64, rounded up: 65 frames need 2 slots, and 0 frames leave the
    // index where it is. The longest blocks test the wrap, so the expected index is taken modulo
    // the ring size.
    const Case cases[] = {{64, 1}, {65, 2}, {1, 1}, {0, 0}, {12800, 200}, {16384, 256}};
    for (const Case& c : cases) {
        Watch w;
        w.block(c.frames, 1000);
        EXPECT_EQ(w.watch.getRingIndex(), c.slots % ZT_StopWatch::kRingSlots) << c.frames;
        // The sums hold the exact values of the block, not rounded to slots: 65 frames count as
        // 65, not 128. A block of 0 frames still adds its 1000 ticks.
        EXPECT_EQ(w.watch.getFrameSum(), uint64_t(c.frames)) << c.frames;
        EXPECT_EQ(w.watch.getDurationSum(), 1000u) << c.frames;
    }
}

TEST(StopWatch, TheOldestBlockLeavesTheSumsAfterTwoHundredSlots) {
    Watch w;
    w.block(64, 5000);  // the first block is slow
    // With one slot per block, these 199 and the slow one make 200 blocks, all still in the sum:
    // 5000 + 199000 = 204000 ticks. The next block replaces 5000 with 1000, giving 200000.
    for (int i = 0; i < 199; ++i) w.block(64, 1000);
    EXPECT_EQ(w.watch.getDurationSum(), 5000u + 199 * 1000u);
    w.block(64, 1000);  // the 201st pushes the first out
    EXPECT_EQ(w.watch.getDurationSum(), 200 * 1000u);
    EXPECT_EQ(w.watch.getFrameSum(), 200 * 64u);
}

TEST(StopWatch, StartingTwiceOrStoppingIdleIsLoggedAndChangesNothing) {
    Watch w;
    g_watchNow = 100;
    ZT_StopWatch::measure(&w.watch, ZT_StopWatch::kStart, 0, 44100);
    g_watchNow = 200;
    testing::internal::CaptureStderr();
    ZT_StopWatch::measure(&w.watch, ZT_StopWatch::kStart, 0, 44100);
    const std::string twice = testing::internal::GetCapturedStderr();
    EXPECT_NE(twice.find("StopWatch watch: watch started while running"), std::string::npos);
    // The first start time survives, so a stray second start cannot shorten a running measurement.
    EXPECT_EQ(w.watch.getStartTime(), 100u);
    ZT_StopWatch::measure(&w.watch, ZT_StopWatch::kStop, 64, 44100);
    testing::internal::CaptureStderr();
    ZT_StopWatch::measure(&w.watch, ZT_StopWatch::kStop, 64, 44100);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("StopWatch watch: watch stopped while idle"),
        std::string::npos);
    // Still 64 and not 128: the idle stop added no frames.
    EXPECT_EQ(w.watch.getFrameSum(), 64u);
    ZT_StopWatch::measure(&w.watch, 2, 64, 44100);  // any other phase does nothing
    EXPECT_FALSE(w.watch.isRunning());
}

TEST(StopWatch, ChainedWatchesMeasureOnTheOutermost) {
    TestAudioMan am;
    ZT_StopWatch outer(&am, "watch: outer"), middle(&am, "watch: middle"),
        inner(&am, "watch: inner");
    // All three share the test clock, so whichever watch ends up measuring reads the same time.
    for (ZT_StopWatch* w : {&outer, &middle, &inner}) w->setClock(&watchClock);
    EXPECT_TRUE(middle.setOuter(&outer));
    EXPECT_TRUE(inner.setOuter(&middle));
    testing::internal::CaptureStderr();
    // The chain already runs from inner to middle to outer. Linking outer to inner would close a
    // ring, and a search for the outermost watch would find no end, so the link is refused and
    // logged.
    EXPECT_FALSE(outer.setOuter(&inner));  // would loop
    EXPECT_NE(testing::internal::GetCapturedStderr().find("would make a loop"), std::string::npos);
    ZT_StopWatch::measure(&inner, ZT_StopWatch::kStart, 0, 48000);
    EXPECT_TRUE(outer.isRunning());
    EXPECT_FALSE(inner.isRunning());
}

TEST(StopWatch, InACircuitItsProcessCallStartsOrStopsTheMeasurement) {
    // The starter is added first so that it is processed before the stopper within a slice. With
    // the starter as its outer watch, the stopper ends the starter's measurement and not one of
    // its own.
    TestEngine e;
    auto* starter = e.add(new ZT_StopWatch(&e.audioMan, "w0: start"));
    auto* stopper = e.add(new ZT_StopWatch(&e.audioMan, "w1: stop"));
    starter->setClock(&watchClock);
    stopper->setClock(&watchClock);
    stopper->setPhase(ZT_StopWatch::kStop);
    stopper->setOuter(starter);
    e.engage(48000.0);
    EXPECT_EQ(starter->getDataSize(), 0);
    g_watchNow = 1000;
    e.renderSlice(0, 4);  // start and stop within the slice: 64 frames
    EXPECT_FALSE(starter->isRunning());
    EXPECT_EQ(starter->getFrameSum(), 64u);
}

TEST(StopWatch, DestructionLogsTheMaximumLoad) {
    // Holding the watch by pointer lets the test destroy it at a chosen moment, inside the stderr
    // capture.
    auto w = std::make_unique<Watch>();
    w->block(512, 1161000);
    testing::internal::CaptureStderr();
    w.reset();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("max CPU @ watch: watch: 10.0"),
              std::string::npos);
}

TEST(StandAloneParams, RecordsStateAndTheFixedListText) {
    TestEngine e;
    int host = 0;
    // The host data must be set before engage, because engage looks at it when deciding whether to
    // add the module.
    e.audioMan.setHostData(&host);  // a stand-alone host: engage adds the module
    e.engage();
    auto* params = dynamic_cast<ZT_StandAloneParams*>(e.audioMan.findModule("StdAlne"));
    // A fatal check, since every line below dereferences the pointer.
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->getParent(), e.core);
    EXPECT_EQ(std::string(params->getName()), "StdAlne: StandAloneParams");
    EXPECT_EQ(params->getStandAloneHost(), &host);
    ZT_parameter* index = params->getParameterInfo(0);
    ZT_parameter* list = params->getParameterInfo(1);
    EXPECT_EQ(std::string(index->shortName), "IF");
    EXPECT_EQ(std::string(index->longName), "Audio Interface");
    EXPECT_EQ(index->type, k_integer);
    EXPECT_EQ(index->maxValue, 100.0f);
    EXPECT_EQ(index->flags, 0x180u);
    EXPECT_EQ(std::string(list->shortName), "IFList");
    EXPECT_EQ(std::string(list->longName), "Interface List");
    EXPECT_EQ(list->type, k_complexText);
    EXPECT_EQ(list->maxValue, 2048.0f);
    EXPECT_EQ(list->defaultValue, 1.0f);
    EXPECT_EQ(list->flags, 0x180u);
    EXPECT_EQ(params->getParameterInfo(2), nullptr);

    auto* state = static_cast<ZT_StandAloneState*>(params->getStateBlock());
    // Both parameter addresses point into the module's state block, so a write through `state`
    // changes the parameter's value directly. The list's address is its first character.
    EXPECT_EQ(params->getParameterAddress(0), &state->interfaceIndex);
    EXPECT_EQ(params->getParameterAddress(1), state->interfaceList);
    std::strcpy(state->interfaceList, "Built-in,USB Audio");
    // Only a direct call sees the fixed text, whatever the list holds.
    EXPECT_EQ(std::string(static_cast<const char*>(params->getParameterData(1))),
              "comma separated,list");
    EXPECT_EQ(params->getParameterData(0), nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(params->getDataBlock(0)), 0);
}

}  // namespace
