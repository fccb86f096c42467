// The housekeeping thread of a module: timers attached to its loop fire on
// it, under the lock the front ends hold for their main-thread calls; it
// stops and joins on demand, and a later start goes on with the same
// timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/ZT_Housekeeping.h"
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
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(fired.load(), before);
    }
    h.stop();
    EXPECT_FALSE(h.running());
    const int stopped = fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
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
