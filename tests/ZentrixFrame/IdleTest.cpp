// The audio manager's housekeeping: latency reports by the host's mask, the
// watchdog for a render that never returns, latency changes of the module
// tree; and the option rules they depend on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

namespace {

uint64_t g_idleNow = 0;
uint64_t idleClock() {
    return g_idleNow;
}

struct IdleEngine : ZT_AudioMan {
    IdleEngine() : ZT_AudioMan(nullptr, 10) {}
    using ZT_AudioMan::idle;
    void callHostCallback(int32_t code, int32_t value) override {
        callbacks.emplace_back(code, value);
    }
    ZT_StopWatch* addStopWatch() {
        m_stopWatch = std::make_unique<ZT_StopWatch>(this);
        m_stopWatch->setClock(&idleClock);
        return m_stopWatch.get();
    }
    std::vector<std::pair<int32_t, int32_t>> callbacks;
};

TEST(Idle, LatencyReportsFollowTheHostsMask) {
    using Calls = std::vector<std::pair<int32_t, int32_t>>;
    {
        IdleEngine e;  // mask 1: every tick, once per change
        e.setLatency(3);
        e.idle();
        e.idle();
        EXPECT_EQ(e.callbacks, (Calls{{3, 3}}));
        e.setLatency(3);
        e.idle();
        EXPECT_EQ(e.callbacks.size(), 1u) << "an unchanged latency is not reported again";
    }
    {
        IdleEngine e;  // Cubase and Nuendo: after a reset or a transport change
        e.setLatencyReportMode(0x18);
        e.setLatency(3);
        for (int i = 0; i < 30; ++i) e.idle();
        EXPECT_TRUE(e.callbacks.empty());
        e.reset();
        e.idle();
        EXPECT_EQ(e.callbacks, (Calls{{3, 3}}));
        e.setLatency(7);
        e.idle();
        e.notePlayStateChange();
        e.idle();
        EXPECT_EQ(e.callbacks, (Calls{{3, 3}, {3, 7}}));
    }
    {
        IdleEngine e;  // bit 1: once a second, every 20th tick
        e.setLatencyReportMode(0x2);
        e.setLatency(3);
        for (int i = 0; i < 19; ++i) e.idle();
        EXPECT_TRUE(e.callbacks.empty());
        e.idle();
        EXPECT_EQ(e.callbacks, (Calls{{3, 3}}));
    }
    {
        IdleEngine e;  // exactly 4: the reset itself reports
        e.setLatencyReportMode(4);
        e.setLatency(3);
        e.idle();
        EXPECT_TRUE(e.callbacks.empty());
        e.reset();
        EXPECT_EQ(e.callbacks, (Calls{{3, 3}}));
    }
    {
        IdleEngine e;  // 0: never
        e.setLatencyReportMode(0);
        e.setLatency(3);
        e.reset();
        e.notePlayStateChange();
        for (int i = 0; i < 30; ++i) e.idle();
        EXPECT_TRUE(e.callbacks.empty());
    }
}

TEST(Idle, LatencyBufferAddsSixteenSamples) {
    IdleEngine e;
    e.setLatency(0);
    EXPECT_EQ(e.getProcessDescription()->latencySamples, 0u);
    e.setOption(1, 1);
    EXPECT_EQ(e.getProcessDescription()->latencySamples, 16u);
    e.idle();
    EXPECT_EQ(e.callbacks.back(), std::make_pair(3, 16));
}

TEST(Idle, WatchdogReportsAHangingRenderOncePerProcess) {
    ZT_Test::LogCapture log;
    const std::string alert = "ALERT: Render longer than 2 sec. Crash?\n";
    IdleEngine e;
    ZT_StopWatch* watch = e.addStopWatch();
    g_idleNow = 1000;
    ZT_StopWatch::measure(watch, ZT_StopWatch::kStart, 0, 48000.0);
    g_idleNow += 2000000000;
    e.idle();
    EXPECT_EQ(log.text().find(alert), std::string::npos) << "two seconds are allowed";
    g_idleNow += 1;
    e.idle();
    e.idle();
    const std::string text = log.text();
    const size_t at = text.find(alert);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(alert, at + 1), std::string::npos);

    IdleEngine other;
    ZT_StopWatch* second = other.addStopWatch();
    ZT_StopWatch::measure(second, ZT_StopWatch::kStart, 0, 48000.0);
    g_idleNow += 5000000000u;
    other.idle();
    EXPECT_EQ(log.text().find(alert, at + 1), std::string::npos) << "no other instance repeats it";

    // A watch that has stopped is no hang.
    ZT_StopWatch::measure(watch, ZT_StopWatch::kStop, 64, 48000.0);
    EXPECT_FALSE(watch->isRunning());
}

TEST(Idle, TreeLatencyChangesReachTheHost) {
    // The engine's own timer, on the test's manual run loop.
    ZT_Test::TestEngine e;
    auto* module = e.add(new ZT_Test::FakeModule(&e.audioMan, "Lat: Latent"));
    e.engage();
    e.runLoop.advance(0.05);
    e.audioMan.hostCallbacks.clear();
    module->setLatency(32);
    e.runLoop.advance(0.05);
    EXPECT_EQ(e.audioMan.getProcessDescription()->latencySamples, 32u);
    EXPECT_TRUE(e.audioMan.hostCallbacks.empty()) << "the tick reports before it looks";
    e.runLoop.advance(0.05);
    ASSERT_EQ(e.audioMan.hostCallbacks.size(), 1u);
    EXPECT_EQ(e.audioMan.hostCallbacks.back(), std::make_pair(3, 32));
    e.audioMan.setOption(1, 1);
    e.runLoop.advance(0.05);
    EXPECT_EQ(e.audioMan.hostCallbacks.back(), std::make_pair(3, 48));
}

// A housekeeping timer whose ticks have found nothing to do for a second
// wakes 4 times a second, not 20. What a tick finds brings the 50 ms back at
// once; at rest the once-a-second latency report (mask bit 1) keeps its
// second.
TEST(Idle, TheTimerRestsWhileItsTicksFindNothing) {
    ZT_Test::TestEngine e;
    auto* module = e.add(new ZT_Test::FakeModule(&e.audioMan, "Lat: Latent"));
    e.engage();
    const auto ticksIn = [&](double seconds) {
        const size_t before = e.audioMan.ticks.size();
        e.runLoop.advance(seconds);
        return e.audioMan.ticks.size() - before;
    };
    ticksIn(1.5);  // the first second after engage, then rest
    EXPECT_EQ(ticksIn(2.0), 8u) << "at rest: every 0.25 s";

    e.audioMan.hostCallbacks.clear();
    module->setLatency(32);
    e.runLoop.advance(ZT_AudioMan::kRestInterval);   // the rest tick sees the change
    e.runLoop.advance(ZT_AudioMan::kTimerInterval);  // and the next one reports it
    ASSERT_EQ(e.audioMan.hostCallbacks.size(), 1u);
    EXPECT_EQ(e.audioMan.hostCallbacks.back(), std::make_pair(3, 32));
    EXPECT_EQ(ticksIn(0.5), 10u) << "busy again: every 50 ms";
    ticksIn(1.5);
    EXPECT_EQ(ticksIn(1.0), 4u) << "and at rest once more";

    e.audioMan.setLatencyReportMode(0x2);
    e.audioMan.hostCallbacks.clear();
    e.audioMan.setOption(1, 1);  // the latency buffer: 16 more
    e.runLoop.advance(1.0);
    ASSERT_EQ(e.audioMan.hostCallbacks.size(), 1u) << "reported within the second";
    EXPECT_EQ(e.audioMan.hostCallbacks.back(), std::make_pair(3, 48));
}

TEST(Idle, Options) {
    IdleEngine e;
    e.setOption(3, 7);
    EXPECT_EQ(e.getOption(3), 7);
    e.setOption(99, 1);
    EXPECT_EQ(e.getOption(99), 0);
    e.getProcessDescription()->editorEnabled = 0;
    e.setOption(0, 1);
    EXPECT_EQ(e.getProcessDescription()->editorEnabled, 1);
}

TEST(Idle, ControllerSmoothingOptionReachesTheRecord) {
    ZT_Test::TestEngine e;
    e.engage();
    e.audioMan.setOption(4, 1);
    EXPECT_EQ(e.info->controllerSmoothing, 1);
}

}  // namespace
