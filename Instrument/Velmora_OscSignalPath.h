// The voice engine's per-sample signal path: lags, oscillators (phase and
// frequency modulation, the fractal shaper, phase distortion, the wave
// table, the windows), sample-and-hold, quantiser, inverters, rectifiers,
// mixers, the four ladder filters (Velmora_Ladder.h, with the coefficient
// from the calibrated curve or the formula), the outputs through the DC
// blockers into the oversampled buffer; after the slices the decimation
// into the voice's output rows, the CV rows and the free-running phases.
//
// The block set-up (Velmora_OscSetup.h) calls renderSlice once per slice,
// after the slice's sequencer step and modulation rows; renderSlice runs
// Velmora_OscSetup::advanceSample first for each of its 16 F samples.
//
// Thread contract: audio thread, inside the engine's process function.
#pragma once

#include <cstdint>

#include "Instrument/Velmora_OscSetup.h"

namespace Velmora_OscSignalPath {

void renderSlice(const Velmora_OscParams& p, Velmora_OscVoice& v,
                 const Velmora_OscSetup::CallState& c, int32_t slice, ZT_RenderInfo* ri);
void finishCall(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                const Velmora_OscSetup::CallState& c, ZT_RenderInfo* ri);

}  // namespace Velmora_OscSignalPath
