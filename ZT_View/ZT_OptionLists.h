// The option name lists that several units of the editor share: the MIDI
// controller names of two built-in preferences, and the filter types, wire
// styles, widths and transparencies and handle shapes that controls offer
// as the values of their properties. Each list is an array of 32-byte
// names ended by an empty name, built when the program is loaded (the MIDI
// list on first use, from the engine's controller table).
//
// Thread contract: any thread may read; the lists never change.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ZT_OptionLists {

using Name = std::array<char, 32>;

// "None" and the 119 names of controllers 1 to 119: index n is controller n.
const std::vector<Name>& getMidiControllerNames();

// 12 names and 20 empty ones (32 entries).
extern const char filterTypes[32][32];
// Each ended by an empty name.
extern const char wireStyles[6][32];
extern const char wireWidths[6][32];
extern const char wireTransparency[5][32];
extern const char handleShapes[3][32];

}  // namespace ZT_OptionLists
