// Transport, tempo and swing: how the song position moves through a block.
//
// The front end writes the host's tempo, position and bar start into the
// render record once per block; the block renderers then advance the
// position themselves for every chunk (ZT_RenderInfo::advance before the
// chunk is processed, ZT_RenderInfo::commitChunk after it), so that
// tempo-synced modules see the position of the chunk they are rendering.
// With the core module's swing on, the advance also runs a swung clock:
// the swing cycle spans two division steps, and its phase is warped by
//
//     shaped = (k p + (1 - k)) p,   k = swing amount / 100,
//
// which keeps 0 and 1 in place and moves the midpoint later as k grows (the
// off-beat arrives late). The swing light is 1 in the second half of the
// warped cycle.
//
// Thread contract: audio thread inside render (the record's transport
// fields belong to the render call); the table is constant data.
#pragma once

#include <cstdint>

struct ZT_RenderInfo;

namespace ZT_Transport {

constexpr int32_t kDivisionCount = 24;

// Length of one division step in steps per quarter note, by the index of the
// core module's swing division ("1/64" ... "8/1"). Tempo-synced modules use
// the same table.
extern const double kClockDivisions[kDivisionCount];

// Swing cycles per quarter note for a division index (two steps a cycle);
// an index outside the table is taken as the nearest end.
double swingCyclesPerQuarter(int32_t division);

// The shared part of both advances: from the record's current quarter over
// `frames` frames with the bar-end `limit`: next quarter, chunk quarters,
// bar-end flag and the swing fields.
void advanceSpan(ZT_RenderInfo& r, int32_t frames, double limit);

}  // namespace ZT_Transport
