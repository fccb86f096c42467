/*
 * Works out, for a block, which host buffer feeds each input channel and which internal channel
 * each output takes its signal from. ZT_ChannelMaps::build turns a layout number and presence
 * flags into per-channel maps, and buildMapped joins those maps with the buffers of a render
 * record, so the maps must be built first. buildStereo fills the same routing without maps, and
 * buildBuses starts from it and replaces the output side. A source or fold of -1 means that
 * nothing is taken.
 */
#include "ZentrixFrame/ZT_BlockRouting.h"

#include <algorithm>

namespace {

constexpr int32_t N = ZT_MAX_CHANNELS;

// Positions of the surround spread: pairs -1 +1, -2 +2, ... over the
// channels that are not centres.
void spreadPairs(float* speakers, int32_t surround) {
    int32_t pair = 0, side = 0;
    for (int32_t c = 0; c < N; ++c) {
        // With surround 1 the positions run -1, +1, 0, -2, +2: a centre takes no side, so the pair
        // after it still starts on the left.
        if ((surround >= 1 && c == 2) || (surround >= 2 && c == 3)) {
            speakers[c] = 0.0f;
            continue;
        }
        speakers[c] = side == 0 ? -float(pair + 1) : float(pair + 1);
        if (++side == 2) {
            side = 0;
            // The cap holds positions within -7 to +7; further pairs repeat the outermost one.
            pair = std::min(pair + 1, 6);
        }
    }
}

}  // namespace

void ZT_ChannelMaps::build(int32_t requestedLayout, int32_t surround, const bool* inputPresent,
                           const bool* outputPresent) {
    int32_t outputs = 0;
    for (int32_t c = 0; c < N; ++c) {
        inputMap[c] = inputPresent[c] ? c : -1;
        outputMap[c] = outputPresent[c] ? c : -1;
        outputSilent[c] = 0;
        outputFold[c] = 0;
        speakers[c] = float(c);
        outputs += outputPresent[c] ? 1 : 0;
    }
    int32_t l = std::clamp(requestedLayout, 0, 8);
    // The number of present outputs overrides the request: one output forces 6, and two keep only
    // 6 or 8, so a request for 4 becomes 2.
    if (outputs == 1) l = 6;
    if (outputs == 2 && l != 6 && l != 8) l = 2;
    layout = l;

    switch (l) {
        case 1:
            meterCode = 8;
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            // Layout 4 gives first = 4. The maps run in opposite directions: inputMap[0] = 4 is
            // indexed by internal channel, outputMap[4] = 0 by host channel. The identity defaults
            // are cleared first so that no other channel passes through.
            const int32_t first = 2 * (l - 2);
            for (int32_t c = 0; c < N; ++c) {
                inputMap[c] = -1;
                outputMap[c] = -1;
                outputSilent[c] = 1;
                speakers[c] = 0.0f;
            }
            for (int32_t k = 0; k < 2; ++k) {
                if (inputPresent[first + k]) inputMap[k] = first + k;
                if (outputPresent[first + k]) {
                    outputMap[first + k] = k;
                    outputSilent[first + k] = 0;
                }
            }
            speakers[0] = -1.0f;
            speakers[1] = 1.0f;
            meterCode = l + 1;
            break;
        }
        case 6:
        case 8: {
            // Mono (6): the fold on the first output, or on both of two;
            // mono-surround (8): the fold on every output.
            int32_t folded = 0;
            for (int32_t c = 0; c < N; ++c) {
                speakers[c] = 0.0f;
                if (!outputPresent[c]) continue;
                // With more than two outputs, layout 6 folds onto the first present one and
                // silences the rest.
                const bool fold = l == 8 || outputs == 2 || folded == 0;
                outputFold[c] = fold ? 1 : 0;
                outputSilent[c] = fold ? 0 : 1;
                outputMap[c] = fold ? 0 : -1;
                folded += fold ? 1 : 0;
            }
            meterCode = outputs == 2 ? 9 : (l == 6 ? 1 : 2);
            break;
        }
        case 7:
            for (int32_t c = 0; c < N; ++c) {
                // Even outputs repeat channel 0 and odd ones channel 1, so output 5 takes channel
                // 1.
                if (outputPresent[c]) outputMap[c] = c % 2;
            }
            spreadPairs(speakers, 0);
            meterCode = 7;
            break;
        default:  // 0
            spreadPairs(speakers, std::clamp(surround, 0, 2));
            meterCode = 0;
            break;
    }
}

int32_t ZT_BlockRouting::presentChannels(float* const* buffers, bool* present) {
    int32_t count = 0;
    for (int32_t c = 0; c < N; ++c) {
        bool repeat = false;
        // A buffer passed twice counts only at its first position: A, A, B, null gives 1, 0, 1, 0
        // and a count of 2.
        for (int32_t k = 0; k < c && !repeat; ++k) repeat = buffers[k] == buffers[c];
        present[c] = buffers[c] != nullptr && !repeat;
        count += present[c] ? 1 : 0;
    }
    return count;
}

void ZT_BlockRouting::buildStereo(const ZT_RenderInfo& r, int32_t inputs) {
    busInputs = inputs;
    for (int32_t c = 0; c < N; ++c) {
        input[c] = nullptr;
        output[c] = nullptr;
        source[c] = -1;
        fold[c] = -1;
        foldScale[c] = 1.0f;
    }
    // An absent second channel repeats the first.
    input[0] = r.inputs[0];
    input[1] = r.inputs[1] ? r.inputs[1] : r.inputs[0];
    input[2] = r.sideChains[0];
    input[3] = r.sideChains[1] ? r.sideChains[1] : r.sideChains[0];
    float* out0 = r.outputs[0];
    float* out1 = r.outputs[1] ? r.outputs[1] : out0;
    monoOutput = out0 != nullptr && out1 == out0;
    output[0] = out0;
    source[0] = 0;
    if (monoOutput) {
        outputs = 1;
        // The single output must carry both channels, so channel 1 is folded onto source 0.
        fold[0] = 1;
    } else {
        outputs = 2;
        output[1] = out1;
        source[1] = 1;
    }
    cleanMask = 0x3;
}

void ZT_BlockRouting::buildMapped(const ZT_RenderInfo& r, const ZT_ChannelMaps& maps,
                                  const bool* outputPresent, int32_t inputs) {
    busInputs = inputs;
    monoOutput = r.outputs[0] != nullptr && r.outputs[1] == r.outputs[0];
    cleanMask = 0;
    outputs = 0;
    for (int32_t c = 0; c < N; ++c) {
        input[c] = maps.inputMap[c] >= 0 ? r.inputs[maps.inputMap[c]] : nullptr;
        output[c] = nullptr;
        source[c] = -1;
        fold[c] = -1;
        foldScale[c] = 1.0f;
        if (!outputPresent[c]) continue;
        output[c] = r.outputs[c];
        // Highest present index plus one, not a count: outputs 0 and 4 give 5, and the gaps keep a
        // null buffer.
        outputs = c + 1;
        // A silent output keeps its buffer but has no source.
        if (maps.outputSilent[c] || maps.outputMap[c] < 0) continue;
        source[c] = maps.outputMap[c];
        if (maps.outputFold[c]) {
            source[c] = 0;
            fold[c] = 1;
            // (left + right) / 2, unless the master gain is already halved
            // because the host's first two outputs are one buffer.
            foldScale[c] = monoOutput ? 1.0f : 0.5f;
        }
    }
    for (int32_t c = 0; c < outputs; ++c) {
        // Collects every internal channel that an output refers to; a folded output sets bits 0
        // and 1, giving 0x3.
        if (source[c] >= 0) cleanMask |= 1u << source[c];
        if (fold[c] >= 0) cleanMask |= 1u << fold[c];
    }
    // Runs after the loop because a side chain replaces whatever the maps put on inputs 2 and 3.
    if (r.sideChains[0]) {
        input[2] = r.sideChains[0];
        input[3] = r.sideChains[1] ? r.sideChains[1] : r.sideChains[0];
    }
}

void ZT_BlockRouting::buildBuses(const ZT_RenderInfo& r, int32_t channels, int32_t inputs) {
    // Only the inputs survive from this call; each output field is overwritten below, one to one,
    // so 3 channels give a mask of 0x7.
    buildStereo(r, inputs);
    monoOutput = false;
    outputs = std::clamp(channels, 0, N);
    cleanMask = 0;
    for (int32_t c = 0; c < N; ++c) {
        output[c] = c < outputs ? r.outputs[c] : nullptr;
        source[c] = c < outputs ? c : -1;
        fold[c] = -1;
        foldScale[c] = 1.0f;
        if (c < outputs) cleanMask |= 1u << c;
    }
}
