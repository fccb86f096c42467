// Host time: the clock the engine measures render time and timer intervals
// with. Monotonic nanoseconds (CLOCK_MONOTONIC), so one tick is one
// nanosecond and differences never go backwards when the wall clock is set.
//
// Thread contract: any thread, any state; no allocation, no lock, no
// system call beyond clock_gettime (served by the vDSO on Linux, about
// 20 ns), so the audio thread may call it.
#pragma once

#include <cstdint>

namespace ZT_Platform {

// Nanoseconds since an arbitrary fixed point (boot).
uint64_t hostTimeNow();

}  // namespace ZT_Platform
