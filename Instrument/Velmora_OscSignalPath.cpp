// The voice engine's per-sample path on SSE2 (the source and its design
// rules: Velmora_OscSignalPathBody.h), and what follows the slices of a
// call.
#include "Instrument/Velmora_OscSignalPath.h"

#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_Simd.h"
#include "ObjectLibrary/ZT_Polyphase.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

#include "Instrument/Velmora_OscSignalPathBody.h"

namespace Velmora_OscSignalPath {

void renderSse2(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                Velmora_OscSetup::CallState& c) {
    renderCallOn<Velmora_Simd::V4>(engine, p, v, c);
}

void renderSse2EverySample(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                           Velmora_OscSetup::CallState& c) {
    renderCallOn<Velmora_Simd::V4, false>(engine, p, v, c);
}

void endCall(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
             const Velmora_OscSetup::CallState& c, int32_t voice, ZT_RenderInfo* ri) {
    finishCall(engine, p, v, c, ri);
    if (voice == ri->watchedVoice) Velmora_OscSetup::updateDisplay(engine, v, c, ri);
    v.reset = 0;
}

void finishCall(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                const Velmora_OscSetup::CallState& c, ZT_RenderInfo* ri) {
    using Velmora_Simd::V4;
    const Velmora_OscCall& call = c.call;
    const int32_t frames = ZT_UNIT_FRAMES * call.slices;
    if (call.F == 4) {
        ZT_Polyphase::decimate4x(call.left, call.right, v.oversampled, frames, v.decimator[0],
                                 v.decimator[1]);
    } else if (call.halfBandStaged) {
        ZT_Polyphase::split2x(call.left, call.right, v.oversampled, frames);
    } else {
        ZT_Polyphase::decimate2x(call.left, call.right, v.oversampled, frames, v.decimator[0]);
    }

    // CV rows: from the previous call's targets to this call's, reached at
    // the call's last value.
    const float* C = v.sources;
    const float target[2] = {C[sourceIndex(p.cvSrc1)], C[sourceIndex(p.cvSrc2)]};
    const int32_t n = 4 * call.slices;
    for (int32_t i = 0; i < 2; ++i) {
        const float from = call.fromReset ? target[i] : v.cvPrevious[i];
        v.cvPrevious[i] = target[i];
        const int32_t number = p.cvRow + i;
        if (number <= 0 || number >= ri->blockRecordCount) continue;
        float* lane = ri->lane(number) + 4 * call.firstSlice;
        const float step = (target[i] - from) / float(n);
        for (int32_t j = 0; j < n - 1; ++j) lane[j] = from + step * float(j + 1);
        lane[n - 1] = target[i];
    }

    // Accumulators back into [0, 1); the engine's free-running phases take
    // this voice's, for a voice that starts in the "catch" mode.
    const V4 acc = frac(V4::load(v.accumulator));
    acc.store(v.accumulator);
    float phase[4];
    frac(acc + V4::load(call.phaseOffset)).store(phase);
    for (int32_t k = 0; k < 4; ++k) engine.setFreePhase(k, phase[k]);
}

}  // namespace Velmora_OscSignalPath
