// Checks a probe timer's ticks on the engine's run loop while an editor
// takes the housekeeping over and hands it back: no tick run twice, the
// host's main thread ran it while the editor was open, and the thread ran
// it before and again after. Nothing here depends on how fast the machine
// is: a loaded machine may delay ticks by a second or more, so holes are
// not judged by the clock; the waits end on the ticks themselves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace ZT_Test {

using HousekeepingTicks = std::vector<std::pair<double, std::thread::id>>;

// Waits until `count` ticks recorded from index `from` on ran off
// `mainThread` (at most `seconds`, a bound for a broken hand-over only).
inline void waitForThreadTicks(std::mutex& mutex, const HousekeepingTicks& ticks, size_t from,
                               int count, std::thread::id mainThread, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            int seen = 0;
            for (size_t i = from; i < ticks.size(); ++i) seen += ticks[i].second != mainThread;
            if (seen >= count) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The number of ticks recorded on `thread`.
inline int housekeepingTicksOn(std::mutex& mutex, const HousekeepingTicks& ticks,
                               std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex);
    return int(std::count_if(ticks.begin(), ticks.end(),
                             [&](const auto& t) { return t.second == thread; }));
}

// The number of ticks recorded so far.
inline size_t housekeepingTickCount(std::mutex& mutex, const HousekeepingTicks& ticks) {
    std::lock_guard<std::mutex> lock(mutex);
    return ticks.size();
}

// `ticks` holds each tick's time after the probe was added and the thread
// that ran it. The run loop keeps a repeating timer on its grid and skips
// what it missed, so a tick that comes late still falls into its own slot
// of `interval`: two ticks in one slot are a tick run twice.
inline void expectHousekeepingHandedOver(const HousekeepingTicks& ticks, double interval,
                                         std::thread::id mainThread) {
    ASSERT_GE(ticks.size(), 8u);
    std::set<long> slots;
    for (const auto& t : ticks) {
        EXPECT_TRUE(slots.insert(std::lround(std::floor(t.first / interval))).second)
            << "a tick run twice at " << t.first;
    }
    size_t first = ticks.size(), last = 0;
    int onMain = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i].second != mainThread) continue;
        ++onMain;
        first = std::min(first, i);
        last = i;
    }
    EXPECT_GE(onMain, 4) << "the open editor ran the housekeeping on the host's main thread";
    if (onMain == 0) return;
    EXPECT_GE(first, 2u) << "the thread ran it before the editor opened";
    EXPECT_GE(ticks.size() - 1 - last, 2u) << "the thread took it back after the editor closed";
}

}  // namespace ZT_Test
