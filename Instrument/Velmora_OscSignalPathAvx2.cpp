// The voice engine's per-sample path on AVX2 with FMA, one voice in four
// lanes or two in eight: the same source as the SSE2 path
// (Velmora_OscSignalPathBody.h), compiled here with the target options of
// these instructions. Only this file's functions carry
// them (every header the body needs is included before the pragmas), so
// the program as a whole stays plain x86-64; the engine calls this path
// only on a processor that has AVX2 and FMA (Velmora_VectorPath.h).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Instrument/Velmora_Avx2Target.h"
#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_OscSetup.h"
#include "Instrument/Velmora_OscSignalPath.h"
#include "Instrument/Velmora_SimdAvx2.h"
#include "Instrument/Velmora_SimdAvx2Pairs.h"

VELMORA_AVX2_TARGET_BEGIN

#include "Instrument/Velmora_OscSignalPathBody.h"

namespace Velmora_OscSignalPath {

void renderAvx2(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                Velmora_OscSetup::CallState& c) {
    renderCallOn<Velmora_Simd::V4Avx2>(engine, p, v, c);
}

void renderAvx2Pair(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& a,
                    Velmora_OscSetup::CallState& ca, Velmora_OscVoice* b,
                    Velmora_OscSetup::CallState* cb) {
    renderPairOn<Velmora_Simd::V8>(engine, p, a, ca, b, cb);
}

void renderAvx2TwoPairs(Velmora_Osc& engine, const Velmora_OscParams& p,
                        Velmora_OscVoice* const a[2], Velmora_OscSetup::CallState* const ca[2],
                        Velmora_OscVoice* const b[2], Velmora_OscSetup::CallState* const cb[2]) {
    renderTwoPairs<Velmora_Simd::V8>(engine, p, a, ca, b, cb);
}

}  // namespace Velmora_OscSignalPath

VELMORA_AVX2_TARGET_END
