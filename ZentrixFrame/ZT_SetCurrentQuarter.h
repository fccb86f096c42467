// The song position a front end hands the engine once per block.
//
// Every front end reads the host's transport (playing flag, position and
// bar start in quarter notes) and calls setCurrentQuarter before render.
// The engine advances the position itself inside a block; this call only
// re-anchors it to the host:
//
// - When the host's position moved (or playback just started), the
//   record's current and last quarter become the host's position and the
//   bar start is stepped back by whole bars until it no longer lies after
//   that position (quarters per bar of 0 or less count as 4 and are stored
//   as 4). A bar start far ahead of the position stops after 100,000 bars
//   with a message instead of looping for ever.
// - When the host repeats its last position (a stopped transport), the
//   current quarter is kept and the bar start is the start of the bar that
//   holds it.
//
// The front ends write the host's own bar start over the record's after
// the call; the other results stay.
//
// Thread contract: the audio thread, before render, on the engine's own
// render record. Allocates nothing and takes no lock; the two messages go
// to standard output (a start of playback, and the runaway bar start).
#pragma once

struct ZT_RenderInfo;

void setCurrentQuarter(ZT_RenderInfo* renderInfo, bool hostPlaying, double position,
                       double barStart);
