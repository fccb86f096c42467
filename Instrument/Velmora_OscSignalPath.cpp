// Until the per-sample path is in: the set-up's per-sample step runs, the
// voice renders silence and its CV rows hold 0, so every buffer the engine
// owns is defined.
#include "Instrument/Velmora_OscSignalPath.h"

#include <algorithm>

#include "Instrument/Velmora_Osc.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace Velmora_OscSignalPath {

void renderSlice(const Velmora_OscParams&, Velmora_OscVoice& v,
                 const Velmora_OscSetup::CallState& c, int32_t slice, ZT_RenderInfo*) {
    const int32_t samples = 16 * c.call.F;
    for (int32_t j = 0; j < samples; ++j) {
        const int32_t k = slice * samples + j;
        Velmora_OscSetup::advanceSample(v, c, k);
        v.oversampled[2 * k] = v.oversampled[2 * k + 1] = 0.0f;
    }
}

void finishCall(Velmora_Osc&, const Velmora_OscParams& p, Velmora_OscVoice&,
                const Velmora_OscSetup::CallState& c, ZT_RenderInfo* ri) {
    const int32_t frames = ZT_UNIT_FRAMES * c.call.slices;
    std::fill(c.call.left, c.call.left + frames, 0.0f);
    std::fill(c.call.right, c.call.right + frames, 0.0f);
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t number = p.cvRow + i;
        if (number <= 0 || number >= ri->blockRecordCount) continue;
        float* lane = ri->lane(number) + 4 * c.call.firstSlice;
        std::fill(lane, lane + 4 * c.call.slices, 0.0f);
    }
}

}  // namespace Velmora_OscSignalPath
