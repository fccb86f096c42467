// The engine's housekeeping inside a host, with nothing pumping any loop of
// ours (as in every real host): a MIDI learn is saved to its file, restart
// requests raised inside a block or by the timer reach the host on its main
// thread (at its next call, or from its own run loop where it offers one),
// and unloading the module joins the housekeeping thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "Platform/ZT_Housekeeping.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/LearnableParameter.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "tests/support/ProductVst3Host.h"
#include "tests/support/TestSupport.h"

using namespace ZT_Vst3;

namespace {

// The product's processor in this process, with the product's engine (whose
// timer goes where a host's would), hosted through the binary interface.
struct HousekeepingRig {
    explicit HousekeepingRig(bool offerRunLoop = false) {
        std::string error;
        ZT_Test::HostedProductVst3 hosted =
            ZT_Test::hostProductVst3("Housekeeping Host", offerRunLoop, error);
        host = std::move(hosted.host);
        processor = hosted.processor;
        EXPECT_TRUE(host) << error;
        if (!host) return;
        host->activateDefaultBuses();
        EXPECT_EQ(host->setupProcessing(48000.0, 512), kResultOk);
        EXPECT_EQ(host->start(), kResultOk);
    }
    ZT_Test::LogCapture log;  // an isolated home for the engine's files
    std::unique_ptr<HostInstance> host;
    ZT_VST3_Processor* processor = nullptr;
};

// Seconds since `start`.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Vst3Housekeeping, AMidiLearnIsSavedWithNothingPumpingOurLoop) {
    HousekeepingRig rig;
    ASSERT_TRUE(rig.host && rig.processor);
    ZT_AudioMan& engine = *rig.processor->audioMan();
    EXPECT_TRUE(ZT_Platform::Housekeeping::instance().running());
    const ZT_parameter* target = ZT_Test::firstLearnableParameter(engine);
    ASSERT_NE(target, nullptr);
    engine.startMidiLearn(target->ParamID);
    // Controller 20 on channel 1, as the host hands controllers over.
    rig.host->inputChanges().addChange(ZT_VST3_Processor::kVST3ParamMidiBase + 16 * 20, 0, 0.5);
    ASSERT_EQ(rig.host->process(512), kResultOk);

    const auto path = MidiAssignMap::filePath("Vorn", "Pulsemire", "Pulsemire");
    ASSERT_TRUE(path);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return boost::filesystem::exists(*path); }, 10.0))
        << "nobody saved the learn";
    RecordProperty("saved after ms", int(secondsSince(start) * 1000));
    EXPECT_TRUE(ZT_Test::waitUntil(
        [&] { return ZT_Test::readFile(*path).find("1:20=") != std::string::npos; }, 10.0))
        << ZT_Test::readFile(*path);
}

// An instance with no editor: the housekeeping thread sleeps until the
// next due timer of the instance's loop instead of polling it (100 times a
// second before). The kernel's count of the thread's voluntary switches
// says how often it woke; a probe timer at the engine's interval, its own
// wake-ups counted in, is the clock of the measurement.
TEST(Vst3Housekeeping, WithNoEditorTheThreadWakesOnlyForTheEnginesTimer) {
    HousekeepingRig rig;
    ASSERT_TRUE(rig.host && rig.processor);
    ZT_Platform::RunLoop* loop = rig.processor->audioMan()->getRunLoop();
    ASSERT_NE(loop, nullptr);
    std::atomic<int> ticks{0};
    // A probe beside the engine's timer, at its interval and (first fire
    // now) on its grid's phase: it counts the engine's ticks.
    const auto probe = loop->addTimer(0.0, ZT_AudioMan::kTimerInterval, [&] { ++ticks; });
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return ticks.load() >= 2; }));
    const int64_t switchesBefore = ZT_Test::voluntarySwitchesOf("zt-housekeeping");
    ASSERT_GE(switchesBefore, 0);
    const auto start = std::chrono::steady_clock::now();
    const int ticksBefore = ticks.load();
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return ticks.load() >= ticksBefore + 20; }));
    const double seconds = secondsSince(start);
    const int64_t wakeUps = ZT_Test::voluntarySwitchesOf("zt-housekeeping") - switchesBefore;
    // The engine's timer and the probe fall due a moment apart: two
    // wake-ups per interval. A loaded machine serves them late, which makes
    // fewer, but the thread's callbacks may also wait for a lock now and
    // then: three per interval at the most, where polling a hundred times
    // a second made ten.
    EXPECT_LE(wakeUps, 3 * static_cast<int64_t>(seconds / ZT_AudioMan::kTimerInterval) + 4)
        << wakeUps << " wake-ups in " << seconds << " s";
    const ZT_Platform::HousekeepingLock lock;
    loop->removeTimer(probe);
}

// A program change inside a block asks the host to rescan values and
// titles: the request waits for the host's main thread and goes out at the
// start of its next call there.
TEST(Vst3Housekeeping, QueuedRestartsReachTheHostAtItsNextMainThreadCall) {
    HousekeepingRig rig;
    ASSERT_TRUE(rig.host && rig.processor);
    HostComponentHandler& handler = rig.host->handler();
    // Whatever engage raised has gone out on this thread by now.
    rig.host->controller()->getParameterCount();
    const int32 before = handler.restartCalls();
    rig.host->inputChanges().addChange(ZT_VST3_Processor::kVST3ParamProgram, 0, 3.0 / 127.0);
    ASSERT_EQ(rig.host->process(512), kResultOk);
    EXPECT_EQ(handler.restartCalls(), before) << "not from inside the block";
    handler.takeRestartFlags();

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZT_Test::waitUntil(
        [&] {
            rig.host->controller()->getParameterCount();  // the host's main-thread calls go on
            return handler.restartCalls() > before;
        },
        10.0));
    RecordProperty("delivered after ms", int(secondsSince(start) * 1000));
    EXPECT_EQ(handler.takeRestartFlags() & (kParamTitlesChanged | kParamValuesChanged),
              kParamTitlesChanged | kParamValuesChanged);
    for (const std::thread::id& id : handler.restartThreads())
        EXPECT_EQ(id, std::this_thread::get_id()) << "restartComponent off the main thread";
}

// Where the host context offers its run loop, our timer there delivers the
// request without any other call, and the engine's housekeeping runs there
// too: on the host's main thread.
TEST(Vst3Housekeeping, AHostRunLoopDeliversRestartsAndRunsTheEngineTimer) {
    HousekeepingRig rig(true);
    ASSERT_TRUE(rig.host && rig.processor);
    HostApplication& hostApp = rig.host->hostApplication();
    EXPECT_EQ(hostApp.timerCount(), 1);
    EXPECT_NE(rig.processor->audioMan()->getRunLoop(),
              &ZT_Platform::Housekeeping::instance().loop());
    HostComponentHandler& handler = rig.host->handler();
    const int32 before = handler.restartCalls();
    rig.host->inputChanges().addChange(ZT_VST3_Processor::kVST3ParamProgram, 0, 5.0 / 127.0);
    ASSERT_EQ(rig.host->process(512), kResultOk);
    ASSERT_TRUE(ZT_Test::waitUntil(
        [&] {
            hostApp.runTimers();
            return handler.restartCalls() > before;
        },
        10.0));
    for (const std::thread::id& id : handler.restartThreads())
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(rig.host->component()->terminate(), kResultOk);
    EXPECT_EQ(hostApp.timerCount(), 0) << "terminate takes our timer off the host's loop";
}

// The product's module as a host loads it: its housekeeping thread runs
// while an instance lives and is joined before the library goes. A thread
// left running would execute unloaded code (a crash under the sanitizer
// build at the latest).
TEST(Vst3Housekeeping, UnloadingTheModuleJoinsItsThread) {
    ZT_Test::LogCapture log;
    const int before = ZT_Test::threadsNamed("zt-housekeeping");
    {
        std::string error;
        auto module = HostModule::load(ZT_PULSEMIRE_BUNDLE, error);
        ASSERT_TRUE(module) << error;
        auto in = HostInstance::create(module, module->classes()[0], error);
        ASSERT_TRUE(in) << error;
        EXPECT_TRUE(ZT_Test::waitUntil(
            [&] { return ZT_Test::threadsNamed("zt-housekeeping") == before + 1; }, 10.0));
        // A restart the timer raised reaches this thread too.
        in->activateDefaultBuses();
        ASSERT_EQ(in->setupProcessing(48000.0, 512), kResultOk);
        ASSERT_EQ(in->start(), kResultOk);
        in->inputChanges().addChange(400001, 0, 2.0 / 127.0);
        ASSERT_EQ(in->process(512), kResultOk);
        EXPECT_TRUE(ZT_Test::waitUntil(
            [&] {
                in->controller()->getParameterCount();
                return in->handler().restartCalls() > 0;
            },
            10.0));
        for (const std::thread::id& id : in->handler().restartThreads())
            EXPECT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_EQ(ZT_Test::threadsNamed("zt-housekeeping"), before) << "joined at the module's exit";
}
