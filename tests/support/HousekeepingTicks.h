// Checks a probe timer's ticks on the engine's run loop while an editor
// takes the housekeeping over and hands it back: no tick run twice, no
// hole in the hand-over, and both the thread and the host's main thread
// took part.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace ZT_Test {

// `ticks` holds each tick's time after the probe was added and the thread
// that ran it. The run loop keeps a repeating timer on its grid and skips
// what it missed, so a tick that comes late still falls into its own slot
// of `interval`: two ticks in one slot are a tick run twice. A loaded
// machine may miss slots, so a hole counts only past `longestHole`, well
// above any scheduling delay and well below the time the editor was open.
inline void expectHousekeepingHandedOver(const std::vector<std::pair<double, std::thread::id>>& ticks,
                                         double interval, double longestHole,
                                         std::thread::id mainThread) {
    ASSERT_GE(ticks.size(), 10u);
    std::set<long> slots;
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_TRUE(slots.insert(std::lround(std::floor(ticks[i].first / interval))).second)
            << "a tick run twice at " << ticks[i].first;
        if (i > 0) {
            EXPECT_LT(ticks[i].first - ticks[i - 1].first, longestHole)
                << "a hole in the housekeeping at " << ticks[i].first;
        }
    }
    int onMain = 0;
    for (const auto& t : ticks) onMain += t.second == mainThread;
    EXPECT_GE(onMain, 4) << "the open editor ran the housekeeping on the host's main thread";
    EXPECT_LE(onMain, int(ticks.size()) - 4) << "the thread ran it before and after";
}

}  // namespace ZT_Test
