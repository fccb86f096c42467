// setCurrentQuarter: the musical position every plug-in front end hands to
// the engine once per block, before render.
//
// Hosts report the song position (in quarter notes) and the start of the
// current bar, but not all of them advance the position while stopped, and
// some report the same position for several blocks. The engine advances its
// own position through each block (ZT_Transport.h), so the rule is: a new
// position from the host (or a transport start) replaces the engine's
// position; a repeated one keeps the engine's advanced position and derives
// the bar start from it. A bar start after the position (a host that counts
// an upbeat, or a bar start of the next bar) is moved back by whole bars.
//
// The record's bar start is set to the host's value first; front ends that
// want the host's value regardless write it again afterwards.
//
// Thread contract: the thread that renders, once per block before render;
// no allocation, no lock. Logs only at a transport start and when the bar
// start cannot be reached (a broken host value).
#pragma once

struct ZT_RenderInfo;

// `playing`: the host's transport runs; `position`: song position in
// quarter notes; `barStart`: the start of the current bar in quarter notes.
void setCurrentQuarter(ZT_RenderInfo* record, bool playing, double position, double barStart);
