#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/ZT_HostTime.h"

namespace {

// std::chrono::steady_clock reads CLOCK_MONOTONIC on Linux: host time must
// agree with it to well within a millisecond, in nanoseconds.
TEST(HostTime, MonotonicNanosecondsLikeTheSteadyClock) {
    using namespace std::chrono;
    const uint64_t before = ZT_Platform::hostTimeNow();
    const auto steady =
        uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    const uint64_t after = ZT_Platform::hostTimeNow();
    EXPECT_LE(before, steady + 1000000);
    EXPECT_GE(after + 1000000, steady);
    uint64_t last = after;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = ZT_Platform::hostTimeNow();
        ASSERT_GE(now, last);
        last = now;
    }
    std::this_thread::sleep_for(milliseconds(5));  // the time under test
    EXPECT_GE(ZT_Platform::hostTimeNow() - after, 5000000u);
}

}  // namespace
