// The period the frame timer's clients keep in time: as many dues in a
// minute of calls at the frame rate as at the resting timer's 10 a second,
// or at an uneven pace; one due after a gap, none for a hidden span, a new
// count from a restart, an earlier due on request.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "ZentrixFrame/ZT_TickPeriod.h"
#include "tests/support/FrameTicks.h"

namespace {

using TickPeriodClock = ZT_TickPeriod::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

}  // namespace

TEST(TickPeriod, ThePeriodInTimeIsTheSameAtEveryPaceOfTheCalls) {
    struct Row {
        const char* pace;
        std::vector<nanoseconds> steps;  // repeated
    };
    const Row rows[] = {
        {"30 a second", {ZT_Test::kFrameTick}},
        {"10 a second (the resting timer)", {ZT_Test::kRestingTick}},
        {"4 a second", {milliseconds(250)}},
        {"uneven", {milliseconds(20), milliseconds(180), milliseconds(45)}},
    };
    const milliseconds period(833);  // 25 ticks at 30 a second
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pace);
        ZT_TickPeriod p(period);
        TickPeriodClock::time_point now{};
        const TickPeriodClock::time_point start = now;
        int dues = 0;
        TickPeriodClock::duration firstDue{};
        for (size_t i = 0; now - start < std::chrono::seconds(60); ++i) {
            if (p.due(now) && dues++ == 0) firstDue = now - start;
            now += row.steps[i % row.steps.size()];
        }
        // 60 s / 0.833 s = 72.03: the time past each end counts on.
        EXPECT_NEAR(dues, 72, 1);
        EXPECT_GE(firstDue, period);
        EXPECT_LT(firstDue, period + milliseconds(250));
    }
    // At exactly 30 calls a second the period of 25 ticks is 25 calls, as
    // the count of ticks was.
    ZT_TickPeriod p(period);
    TickPeriodClock::time_point now{};
    std::vector<int> dueCalls;
    for (int call = 0; call <= 75; ++call, now += ZT_Test::kFrameTick)
        if (p.due(now)) dueCalls.push_back(call);
    EXPECT_EQ(dueCalls, (std::vector<int>{25, 50, 75}));
}

TEST(TickPeriod, GapsPausesRestartsAndAnEarlierDue) {
    const milliseconds period(100);
    TickPeriodClock::time_point t{};
    // A gap of ten periods (a hidden window has no ticks): due once.
    ZT_TickPeriod gap(period);
    EXPECT_FALSE(gap.due(t));  // the first call starts the count
    EXPECT_TRUE(gap.due(t + milliseconds(1000)));
    EXPECT_FALSE(gap.due(t + milliseconds(1010)));
    EXPECT_TRUE(gap.due(t + milliseconds(1100)));
    // A time before the last call counts nothing; the count goes on from it.
    EXPECT_FALSE(gap.due(t + milliseconds(900)));
    EXPECT_FALSE(gap.due(t + milliseconds(950)));
    EXPECT_TRUE(gap.due(t + milliseconds(1000)));

    // Paused, the time until the next call does not count.
    ZT_TickPeriod hidden(period);
    EXPECT_FALSE(hidden.due(t));
    EXPECT_FALSE(hidden.due(t + milliseconds(60)));
    hidden.pause();
    EXPECT_FALSE(hidden.due(t + milliseconds(5000)));
    EXPECT_FALSE(hidden.due(t + milliseconds(5030)));
    EXPECT_TRUE(hidden.due(t + milliseconds(5040)));

    // A restart counts anew from its time, for the period or what it says.
    ZT_TickPeriod span(period);
    span.restart(t);
    EXPECT_FALSE(span.due(t + milliseconds(99)));
    EXPECT_TRUE(span.due(t + milliseconds(100)));
    span.restart(t + milliseconds(200), milliseconds(10));
    EXPECT_TRUE(span.due(t + milliseconds(210)));

    // Due at the first call, then a period later; sooner on request.
    ZT_TickPeriod poll(period, TickPeriodClock::duration::zero());
    EXPECT_TRUE(poll.due(t));
    EXPECT_FALSE(poll.due(t + milliseconds(20)));
    poll.dueWithin(milliseconds(30));
    EXPECT_FALSE(poll.due(t + milliseconds(49)));
    EXPECT_TRUE(poll.due(t + milliseconds(50)));
    poll.dueWithin(milliseconds(500));  // later than due anyway: unchanged
    EXPECT_TRUE(poll.due(t + milliseconds(150)));
}
