#include <gtest/gtest.h>

#include "Platform/ZT_RunLoop.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using ZT_Platform::RunLoop;

TEST(RunLoop, ManualClockFiresTimersInDueOrderAndRepeatsOnTheirGrid) {
    RunLoop loop(RunLoop::ClockMode::Manual);
    std::string order;
    int ticks = 0;
    loop.addTimer(0.30, 0, [&] { order += 'c'; });
    loop.addTimer(0.10, 0, [&] { order += 'a'; });
    loop.addTimer(0.20, 0, [&] { order += 'b'; });
    loop.addTimer(0.05, 0.05, [&] { ++ticks; });

    loop.advance(0.25);
    EXPECT_EQ(order, "ab");
    loop.advance(0.75);
    EXPECT_EQ(order, "abc");  // one-shot timers fire once
    EXPECT_EQ(ticks, 20);     // 0.05, 0.10, ... 1.00
    EXPECT_DOUBLE_EQ(loop.now(), 1.0);
}

TEST(RunLoop, TimerMayRemoveItselfAndOthersFromItsCallback) {
    RunLoop loop(RunLoop::ClockMode::Manual);
    int a = 0, b = 0;
    RunLoop::TimerId idA = 0, idB = 0;
    idA = loop.addTimer(0.1, 0.1, [&] {
        if (++a == 2) {
            EXPECT_TRUE(loop.removeTimer(idA));
            EXPECT_TRUE(loop.removeTimer(idB));
        }
    });
    idB = loop.addTimer(0.15, 0.1, [&] { ++b; });
    loop.advance(1.0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);  // fired at 0.15, removed at 0.2
    EXPECT_FALSE(loop.hasTimer(idA));
    EXPECT_FALSE(loop.removeTimer(idA));
}

TEST(RunLoop, RealClockSkipsMissedTicksInsteadOfBursting) {
    RunLoop loop;
    int ticks = 0;
    loop.addTimer(0.001, 0.001, [&] { ++ticks; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(loop.runDue(), 1);
    EXPECT_EQ(ticks, 1);
    const auto next = loop.secondsUntilNextTimer();
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(*next, 0.001);
}

TEST(RunLoop, TimerAddedFromAnotherThreadWakesASleepingLoop) {
    RunLoop loop;
    std::atomic<bool> fired{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.addTimer(0, 0, [&] { fired = true; });
    });
    // No timer exists when the loop goes to sleep; the add must wake it long
    // before the generous timeout.
    EXPECT_TRUE(loop.runUntil([&] { return fired.load(); }, 30.0));
    other.join();
}

TEST(RunLoop, StopFromAnotherThreadEndsRunFor) {
    RunLoop loop;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    loop.runFor(30.0);
    other.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(29));
}

TEST(RunLoop, RemovalFromAnotherThreadWaitsForTheRunningCallback) {
    RunLoop loop;
    std::atomic<bool> entered{false}, release{false}, finished{false}, done{false};
    const RunLoop::TimerId id = loop.addTimer(0, 0.01, [&] {
        entered = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    });
    std::thread owner([&] { loop.runUntil([&] { return done.load(); }, 30.0); });
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> finishedWhenRemoved{false};
    std::thread remover([&] {
        loop.removeTimer(id);
        finishedWhenRemoved = finished.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    remover.join();
    EXPECT_TRUE(finishedWhenRemoved);
    EXPECT_FALSE(loop.hasTimer(id));
    done = true;
    loop.stop();
    owner.join();
}
