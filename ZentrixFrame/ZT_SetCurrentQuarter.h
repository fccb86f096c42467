// setCurrentQuarter: the host's musical position into the render record,
// once per block before render. Every plug-in format's front end calls it.
//
// Hosts report the song position in quarter notes at the start of the
// block. When it is the position they reported last time (a host that
// stands still, or one that reports the position only now and then), the
// engine's own transport advance is trusted and only the bar start is
// re-derived from it; when it moves (or playback has just started) the
// record jumps to it and the bar start is stepped back by whole bars until
// it lies at or before the position. Front ends overwrite the bar start
// with the host's own value afterwards where the host gives one.
//
// Thread contract: audio thread, inside the front end's render call; no
// allocation, no lock. The stepping is bounded (100,000 bars), so a
// position far behind a bar start cannot hang the audio thread.
#pragma once

struct ZT_RenderInfo;

// Quarters per bar used when the record holds 0 or less (a host that gave
// a time signature of 0/4, or none yet).
constexpr float ZT_kDefaultQuartersPerBar = 4.0f;

// Writes bar start, host-playing flag, last and current quarter and, on a
// position change, replaces quarters per bar of 0 or less by 4. Logs the
// start of playback with the positions involved.
void setCurrentQuarter(ZT_RenderInfo* info, bool playing, double positionQuarters,
                       double barStartQuarters);
