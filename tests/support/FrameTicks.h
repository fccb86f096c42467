// The paces of the editor's frame timer, for tests that tick on a clock of
// their own (what the timer's clients count in time, ZT_TickPeriod.h,
// then moves as in an editor, however fast the test runs).
#pragma once

#include <chrono>

namespace ZT_Test {

// At the default 30 frames a second, truncated to the steady clock's
// nanoseconds as the X11 frame timer computes its interval.
inline constexpr std::chrono::nanoseconds kFrameTick{33'333'333};
// The VST3 editor's timer at rest: 10 calls a second.
inline constexpr std::chrono::nanoseconds kRestingTick = std::chrono::milliseconds(100);

}  // namespace ZT_Test
