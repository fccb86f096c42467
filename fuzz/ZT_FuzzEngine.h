// The product's engine for the fuzz targets whose readers act on one (patch
// text, scripts, preference files, GUI scripts): made as the render host
// makes it (the product's engine factory, the file layer's preset reader,
// a run loop of its own with a manual clock), engaged once per process and
// kept for every input, since making one costs far more than a read.
//
// Thread contract: the fuzzing engine's (or replay test's) thread only.
#pragma once

class ZT_AudioMan;

namespace ZT_Fuzz {

// The engine, made and engaged on the first call (inside the scratch home).
ZT_AudioMan& productEngine();

// One tick of the engine's timers (50 ms on the manual clock): what an
// input queued for the main thread is handled before the next input.
void tickProductEngine();

}  // namespace ZT_Fuzz
