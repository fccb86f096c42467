/*
 * Points the render record's input, side-chain and output tables at the buffers a host passes for
 * one block; no samples are copied. The host counts are clamped first, then the tables are cleared
 * and filled by the classic or the negotiated layout. Last, an empty second channel takes the
 * first one's pointer.
 */
#include "ZT_VST/common/ZT_VST_Channels.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

std::atomic<bool> g_surroundLogged{false};

void logSurroundOnce(const ZT_VST_ChannelLayout& layout) {
    // exchange reads and sets the flag in one step, so one caller logs even when several threads
    // arrive together.
    if (g_surroundLogged.exchange(true)) return;
    ZT_STD::printv("SurroundAware! numInputBusses = %d", layout.inputBuses);
    ZT_STD::printv("plugOutput->numChannels = %d", layout.outputChannels);
    if (layout.inputBuses == 0) {
        ZT_STD::printv(
            "ERROR?: SurroundAware but busses == 0? not sure we cover that case at the moment?");
        return;
    }
    ZT_STD::printv("VST2ProcessReplacing(): numInputBusses = %d, numChannels = %d",
                   layout.inputBuses, layout.inputChannels);
    if (layout.inputBuses == 2 && layout.inputChannels == 4)
        ZT_STD::printv("yo, stereo input + stereo sidechain");
    else if (layout.inputBuses == 1 && layout.inputChannels == 2)
        ZT_STD::printv("hm, stereo input.. and nothing else.. thanks host.");
}

}  // namespace

void ZT_VST_mapChannels(ZT_RenderInfo& r, const ZT_VST_ChannelLayout& layout, float* const* inputs,
                        int32_t hostInputs, float* const* outputs, int32_t hostOutputs) {
    // A null array or a negative count becomes 0 channels, and input() and output() then give null
    // for each index past the count.
    const int32_t inCount = inputs ? std::clamp(hostInputs, 0, ZT_MAX_CHANNELS) : 0;
    const int32_t outCount = outputs ? std::clamp(hostOutputs, 0, ZT_MAX_CHANNELS) : 0;
    auto input = [&](int32_t k) { return k < inCount ? inputs[k] : nullptr; };
    auto output = [&](int32_t k) { return k < outCount ? outputs[k] : nullptr; };
    const int32_t buses = std::max(layout.inputBuses, 0);

    // A pointer from an earlier block would otherwise survive in a channel this layout does not
    // set.
    std::fill(std::begin(r.inputs), std::end(r.inputs), nullptr);
    std::fill(std::begin(r.sideChains), std::end(r.sideChains), nullptr);
    std::fill(std::begin(r.outputs), std::end(r.outputs), nullptr);

    if (!layout.surroundAware) {
        if (buses >= 1) {
            r.inputs[0] = input(0);
            r.inputs[1] = input(1);
        }
        if (buses >= 2 && input(2)) {
            r.sideChains[0] = input(2);
            r.sideChains[1] = input(3);
        }
        r.outputs[0] = output(0);
        r.outputs[1] = output(1);
    } else {
        logSurroundOnce(layout);
        const int32_t channels = std::clamp(layout.inputChannels, 0, ZT_MAX_CHANNELS);
        if (buses > 0) {
            // 4 channels on 2 buses give a width of 2: channels 0 and 1 become inputs 0 and 1,
            // channels 2 and 3 side chain 0 and 1. The enclosing test keeps the divisor above 0.
            const int32_t firstBus = layout.inputChannels / buses;
            for (int32_t k = 0; k < channels; ++k) {
                if (k < firstBus)
                    r.inputs[k] = input(k);
                else
                    r.sideChains[k - firstBus] = input(k);
            }
            if (buses == 2 && layout.inputChannels == 2) {
                r.inputs[1] = r.inputs[0];
                r.sideChains[1] = r.sideChains[0];
            }
        }
        const int32_t outputChannels = std::clamp(layout.outputChannels, 0, ZT_MAX_CHANNELS);
        for (int32_t k = 0; k < outputChannels; ++k) r.outputs[k] = output(k);
    }
    // When slot 0 is null too, the pair stays null.
    if (!r.inputs[1]) r.inputs[1] = r.inputs[0];
    if (!r.sideChains[1]) r.sideChains[1] = r.sideChains[0];
    if (!r.outputs[1]) r.outputs[1] = r.outputs[0];
}
