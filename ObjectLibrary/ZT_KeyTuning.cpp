#include "ObjectLibrary/ZT_KeyTuning.h"

#include <algorithm>
#include <cmath>

#include "ObjectLibrary/ZT_MTSClient.h"

namespace ZT_KeyTuning {

const float kDrift[kDriftEntries] = {
    0.0f,   0.01f,   -0.01f,   0.03f,   -0.032f,  0.024f,  -0.022f,  0.008f,  -0.006f,
    0.02f,  0.012f,  -0.012f,  0.032f,  -0.0322f, 0.0242f, -0.0222f, 0.0082f, -0.0062f,
    0.018f, 0.015f,  -0.015f,  0.0318f, -0.0325f, 0.0245f, -0.0225f, 0.0185f, -0.0165f,
    0.013f, 0.0113f, -0.0154f, 0.0118f, -0.0125f, 0.0145f, -0.0125f, 0.0085f, -0.0065f};

int32_t bendRange(int32_t index) {
    index = std::clamp(index, 0, kBendRanges - 1);
    if (index <= 24) return index;
    return index == 25 ? 36 : 48;
}

int32_t quantize(int32_t key, int32_t scaleMask) {
    int32_t mask = scaleMask & 0xFFF;
    if (mask == 0) mask = 0xFFF;
    // At most 11 steps down: the mask has at least one of the 12 classes.
    for (;;) {
        const int32_t pitchClass = key - 12 * int32_t(std::floor(key / 12.0));
        if (mask & (1 << pitchClass)) return key;
        --key;
    }
}

float storedPitch(const Settings& s, float key, int32_t voice, int32_t channel) {
    const float rounded = std::floor(key + 0.5f);
    const float fraction = key - rounded;
    const int32_t k = quantize(int32_t(rounded) + s.transpose, s.scaleMask);
    double p;
    if (s.useTable && s.table) {
        // The table comes from patch texts: a value that is no number
        // plays the untuned key rather than silencing the voice for good.
        p = s.table[std::clamp(k, 0, 127)];
        if (!std::isfinite(p)) p = k;
    } else if (s.microtuning && s.microtuning->isRetuning()) {
        // The master tunes keys 0 to 127. A key transposed beyond them takes
        // the retuning of the nearest one, so that it goes on in semitones
        // from the last tuned key; taken as an 8-bit note number instead it
        // would play with the retuning of an unrelated key (key -1 as 255,
        // which a master reads as 127).
        p = k + s.microtuning->retuningInSemitones(std::clamp(k, 0, 127), channel);
    } else {
        p = k;
    }
    p = std::clamp(p + fraction, -32.0, 160.0);
    if (s.drift && voice >= 0 && voice < kDriftEntries) p += kDrift[voice];
    return float(p + 12.0);
}

}  // namespace ZT_KeyTuning
