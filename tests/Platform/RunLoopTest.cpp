#include <gtest/gtest.h>

#include "Platform/ZT_RunLoop.h"

#include <atomic>
#include <mutex>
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

// A timer given another interval from its own callback next fires one
// new interval after that firing; given a shorter one from outside, one
// new interval from then, and the hook of a served loop hears of it.
TEST(RunLoop, ATimerTakesANewIntervalFromItsCallbackOrFromOutside) {
    RunLoop loop(RunLoop::ClockMode::Manual);
    int hooks = 0;
    loop.setTimerAddedHook([&] { ++hooks; });
    std::vector<double> fired;
    RunLoop::TimerId id = 0;
    id = loop.addTimer(0.05, 0.05, [&] {
        fired.push_back(loop.now());
        if (fired.size() == 2) EXPECT_TRUE(loop.setTimerInterval(id, 0.25));
    });
    loop.advance(0.60);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_NEAR(fired[1], 0.10, 1e-9);
    EXPECT_NEAR(fired[2], 0.35, 1e-9) << "a new interval after the firing that set it";
    EXPECT_NEAR(fired[3], 0.60, 1e-9);
    EXPECT_TRUE(loop.setTimerInterval(id, 0.05));
    loop.advance(0.05);
    ASSERT_EQ(fired.size(), 5u);
    EXPECT_NEAR(fired[4], 0.65, 1e-9);
    EXPECT_EQ(hooks, 3) << "one add, two interval changes";
    EXPECT_FALSE(loop.setTimerInterval(id, 0.0)) << "no interval";
    EXPECT_TRUE(loop.removeTimer(id));
    EXPECT_FALSE(loop.setTimerInterval(id, 0.05)) << "no such timer";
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
    // The time under test: about 30 ticks go by unserved.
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
        // Most likely the loop sleeps by now; an add that comes before
        // the loop runs passes as well (the loop finds the timer).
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
        // Most likely the loop sleeps by now; a stop that comes before the
        // run is kept for it and ends it as well.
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
    // Time for the remover to reach its wait; a remover that comes later
    // finds the callback done, and the checks hold as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    remover.join();
    EXPECT_TRUE(finishedWhenRemoved);
    EXPECT_FALSE(loop.hasTimer(id));
    done = true;
    loop.stop();
    owner.join();
}

// With a callback lock, callbacks run under it; a thread that holds it adds
// and removes timers without waiting for a callback (none can run), even
// while the loop thread wants the lock for the next one.
TEST(RunLoop, CallbacksRunUnderTheCallbackLockAndItsHolderNeverWaits) {
    std::recursive_mutex lock;
    RunLoop loop;
    loop.setCallbackLock(&lock);
    std::atomic<int> fired{0};
    loop.addTimer(0.0, 0.001, [&] { ++fired; });
    std::thread runner([&] { loop.runFor(0.5); });
    for (int round = 0; round < 50; ++round) {
        std::lock_guard<std::recursive_mutex> held(lock);
        const int before = fired.load();
        const RunLoop::TimerId id = loop.addTimer(0.0, 0.001, [&] { ++fired; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // two periods held
        EXPECT_EQ(fired.load(), before) << "no callback while the lock is held";
        EXPECT_TRUE(loop.removeTimer(id));  // returns at once: no deadlock
    }
    loop.stop();
    runner.join();
    EXPECT_GT(fired.load(), 0);
}

// The loop lets go of its own lock while it waits for the callback lock; a
// stop that comes meanwhile (with the timer it waited for removed) must
// still end the run. It once went unnoticed, and the loop slept on until
// its deadline: a module's exit hung in Ardour's scanner.
TEST(RunLoop, AStopWhileWaitingForTheCallbackLockEndsTheRun) {
    std::recursive_mutex lock;
    RunLoop loop;
    loop.setCallbackLock(&lock);
    std::unique_lock<std::recursive_mutex> held(lock);
    const RunLoop::TimerId id = loop.addTimer(0.0, 0.0, [] {});
    std::atomic<bool> ended{false};
    std::thread runner([&] {
        loop.runFor(600.0);
        ended = true;
    });
    // Time for the run to reach its wait for `lock`; a run that comes later
    // finds the stop first, which ends it as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop.removeTimer(id);
    loop.stop();
    held.unlock();
    const auto start = std::chrono::steady_clock::now();
    while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ended.load()) << "the stop was lost";
    if (!ended) loop.stop();  // a second stop ends it for the join
    runner.join();
}
