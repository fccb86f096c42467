// The housekeeping thread of a module: timers attached to its loop fire on
// it, under the lock the front ends hold for their main-thread calls; it
// stops and joins on demand, and a later start goes on with the same
// timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/ZT_Housekeeping.h"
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
