// ZT_MidiCCNames: the names of MIDI controllers 1 to 119 that the engine
// and the editor offer for the assignable controllers A and B ("CC 1 Mod
// Wheel", "CC 3", ...).
//
// Built once per process on first use and kept for the process's lifetime.
//
// Thread contract: any thread (the first use builds the table under the
// language's once-only initialisation).
#pragma once

#include <cstdint>

struct ZT_MidiCCName {
    int32_t number;
    char name[32];
};

namespace ZT_MidiCCNames {

constexpr int32_t kCount = 119;

// The table, numbers 1 to 119 in order.
const ZT_MidiCCName* table();

}  // namespace ZT_MidiCCNames
