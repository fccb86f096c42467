// The 18-entry step-count list of step sequences: the modulation mapper's
// "Num" parameter picks a count from it, and a step editor bound to such a
// list shows that count and offers the same entries in its menu.
//
// Thread contract: constants, read from any thread.
#pragma once

#include <cstdint>

namespace ZT_StepCounts {

inline constexpr int32_t kEntries = 18;
inline constexpr int32_t kTable[kEntries] = {2,  3,  4,  5,  6,  7,  8,  9,  10,
                                             11, 12, 16, 24, 32, 48, 64, 96, 128};
// The entries' value names ("2" .. "128").
inline constexpr char kNames[kEntries][32] = {"2",  "3",  "4",  "5",  "6",  "7",
                                              "8",  "9",  "10", "11", "12", "16",
                                              "24", "32", "48", "64", "96", "128"};

}  // namespace ZT_StepCounts
