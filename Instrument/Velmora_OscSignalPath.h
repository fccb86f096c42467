// The voice engine's per-sample signal path: lags, oscillators (phase and
// frequency modulation, the fractal shaper, phase distortion, the wave
// table, the windows), sample-and-hold, quantiser, inverters, rectifiers,
// mixers, the four ladder filters (Velmora_Ladder.h, with the coefficient
// from the calibrated curve or the formula), the outputs through the DC
// blockers into the oversampled buffer; after the slices the decimation
// into the voice's output rows, the CV rows and the free-running phases.
//
// The process function calls render once per call, after the block set-up
// (Velmora_OscSetup.h); it runs the sequencer step and the modulation rows
// of each slice before the slice's samples. The path exists three times,
// compiled from one source (Velmora_OscSignalPathBody.h): for SSE2, the
// reference every x86-64 processor runs; for AVX2 with FMA, one voice in
// four lanes; and for AVX2 with FMA, two voices in eight lanes (one voice
// with the other four lanes idle), which only a processor that has them
// may call (Velmora_VectorPath.h). Render reads nothing of the render
// record: the set-up took what the slices need.
//
// Thread contract: audio thread, inside the engine's process function or
// the voice circuit's paired render (Velmora_OscPairs.h).
#pragma once

#include <cstdint>

#include "Instrument/Velmora_OscSetup.h"

namespace Velmora_OscSignalPath {

void renderSse2(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                Velmora_OscSetup::CallState& c);
// The SSE2 path rewriting every per-sample input at every sample, as the
// path did before it skipped what does not move: the reference for tests.
void renderSse2EverySample(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                           Velmora_OscSetup::CallState& c);
void renderAvx2(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                Velmora_OscSetup::CallState& c);
// Two voices' calls in one pass (b and cb null: a alone, the second lanes
// idle). Both calls cover the same slices at the same oversampling and
// filter variant.
void renderAvx2Pair(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& a,
                    Velmora_OscSetup::CallState& ca, Velmora_OscVoice* b,
                    Velmora_OscSetup::CallState* cb);
// Two pairs' calls in one pass: voices a[0], a[1] as one pair, b[0], b[1]
// as the other, all four calls over the same slices at the same
// oversampling and filter variant.
void renderAvx2TwoPairs(Velmora_Osc& engine, const Velmora_OscParams& p,
                        Velmora_OscVoice* const a[2], Velmora_OscSetup::CallState* const ca[2],
                        Velmora_OscVoice* const b[2], Velmora_OscSetup::CallState* const cb[2]);
// After the slices: the decimation into the voice's output rows, the CV
// rows and the free-running phases.
void finishCall(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                const Velmora_OscSetup::CallState& c, ZT_RenderInfo* ri);
// finishCall, then the display for the watched voice and the end of the
// voice's reset: the end of the engine's process call for `voice`.
void endCall(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
             const Velmora_OscSetup::CallState& c, int32_t voice, ZT_RenderInfo* ri);

}  // namespace Velmora_OscSignalPath
