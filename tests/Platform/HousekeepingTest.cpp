// The housekeeping thread of a module: timers attached to its loop fire on
// it, under the lock the front ends hold for their main-thread calls; it
// stops and joins on demand, and a later start goes on with the same
// timers. The relay of an instance's loop sleeps until that loop's next
// timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Platform/ZT_Housekeeping.h"
#include "Platform/ZT_HousekeepingRelay.h"
#include "Platform/ZT_ProcessLifetime.h"
#include "tests/support/TestSupport.h"

using ZT_Platform::Housekeeping;

TEST(Housekeeping, TimersFireOnItsThreadUnderTheLockAndStopJoinsIt) {
    Housekeeping& h = Housekeeping::instance();
    EXPECT_EQ(&h, &Housekeeping::instance());
    std::atomic<int> fired{0};
    std::atomic<bool> onItsThread{true};
    const auto id = h.loop().addTimer(0.0, 0.005, [&] {
        if (!Housekeeping::onHousekeepingThread()) onItsThread = false;
        ++fired;
    });
    h.start();
    h.start();  // once is enough
    EXPECT_TRUE(h.running());
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return fired.load() >= 3; }, 5.0));
    EXPECT_TRUE(onItsThread.load());
    EXPECT_FALSE(Housekeeping::onHousekeepingThread());
    {
        // A main-thread call of a front end: no tick meanwhile.
        const ZT_Platform::HousekeepingLock lock;
        const int before = fired.load();
        // Six periods: the time under test.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(fired.load(), before);
    }
    h.stop();
    EXPECT_FALSE(h.running());
    const int stopped = fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the time under test
    EXPECT_EQ(fired.load(), stopped) << "a joined thread fires nothing";

    h.start();
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return fired.load() > stopped; }, 5.0));
    {
        // Removing a timer while holding the lock never waits for it.
        const ZT_Platform::HousekeepingLock lock;
        EXPECT_TRUE(h.loop().removeTimer(id));
    }
    h.stop();
}

// The thread is one of the module's own (Platform/ZT_ProcessLifetime.h):
// the module's exit stops and joins it, a start after the exit is refused
// (a host's late calls must not start code that is about to go), and a
// module entered anew starts it again.
TEST(Housekeeping, TheModulesExitJoinsTheThreadAndNoStartFollowsIt) {
    Housekeeping& h = Housekeeping::instance();
    ASSERT_FALSE(ZT_Platform::ProcessLifetime::moduleExited());
    h.stop();
    const int before = ZT_Test::threadsNamed("zt-housekeeping");
    h.start();
    ASSERT_TRUE(h.running());
    // The thread names itself once it runs.
    EXPECT_TRUE(ZT_Test::waitUntil(
        [&] { return ZT_Test::threadsNamed("zt-housekeeping") == before + 1; }, 5.0));

    ZT_Platform::ProcessLifetime::moduleExit();
    EXPECT_FALSE(h.running());
    EXPECT_EQ(ZT_Test::threadsNamed("zt-housekeeping"), before) << "joined at the exit";
    h.start();
    EXPECT_FALSE(h.running()) << "started after the module's exit";

    ZT_Platform::ProcessLifetime::moduleEntry();
    h.start();
    EXPECT_TRUE(h.running());
    ZT_Platform::ProcessLifetime::moduleExit();  // the stop is still registered
    EXPECT_FALSE(h.running());
    ZT_Platform::ProcessLifetime::moduleEntry();
}

// An instance's loop served by the thread: the relay sleeps until the
// loop's next timer instead of polling it. With a 50 ms timer the thread
// wakes at most 20 times a second (the kernel's count of its voluntary
// switches says how often it slept and woke); with no timer it sleeps on,
// and a timer added meanwhile on another thread wakes it at once (without
// that the relay would sleep for its idle hour).
TEST(HousekeepingRelay, SleepsUntilItsLoopsNextTimer) {
    auto relay = std::make_unique<ZT_Platform::HousekeepingRelay>();
    std::atomic<int> ticks{0};
    {
        const ZT_Platform::HousekeepingLock lock;
        relay->relayOnThread();
    }
    ASSERT_TRUE(
        ZT_Test::waitUntil([] { return ZT_Test::voluntarySwitchesOf("zt-housekeeping") >= 0; }));
    const auto engineTimer = relay->loop().addTimer(0.05, 0.05, [&] { ++ticks; });
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return ticks.load() >= 2; }));
    const int64_t switchesBefore = ZT_Test::voluntarySwitchesOf("zt-housekeeping");
    const int ticksBefore = ticks.load();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return ticks.load() >= ticksBefore + 20; }));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t wakeUps = ZT_Test::voluntarySwitchesOf("zt-housekeeping") - switchesBefore;
    // One wake-up per due tick at most (a loaded machine serves them late,
    // which only makes fewer); the polling relay woke 100 times a second.
    EXPECT_LE(wakeUps, static_cast<int64_t>(seconds / 0.05) + 2)
        << wakeUps << " wake-ups in " << seconds << " s";

    EXPECT_TRUE(relay->loop().removeTimer(engineTimer));
    std::atomic<bool> fired{false};
    std::thread other([&] { relay->loop().addTimer(0.0, 0.0, [&] { fired = true; }); });
    other.join();
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return fired.load(); }))
        << "a timer added while the relay slept waited for its idle hour";
    const ZT_Platform::HousekeepingLock lock;
    relay.reset();
}
