/*
 * Turns blocks of samples into per-channel peak and RMS values, then into dB figures for the
 * loudest channel. The per-channel arrays are both result and state: update passes the previous
 * values to measureChannel, which overwrites them with decayed and smoothed ones. That decay
 * therefore runs per call and per group of frames, whereas the output peak hold waits by elapsed
 * time.
 */
#include "ZentrixFrame/ZT_Meters.h"

#include <algorithm>
#include <cmath>

namespace {

// One channel: decays `peak` and smooths `rms` over the block.
void measureChannel(const float* x, int32_t frames, float& peak, float& rms) {
    const float start = peak * 0.999f;
    float p0 = start, p1 = start, p2 = start, p3 = start;
    float sum = 0.0f;
    const int32_t whole = frames & ~3;
    for (int32_t i = 0; i < whole; i += 4) {
        p0 = std::max(p0 * 0.997f, std::fabs(x[i]));
        p1 = std::max(p1 * 0.997f, std::fabs(x[i + 1]));
        p2 = std::max(p2 * 0.997f, std::fabs(x[i + 2]));
        p3 = std::max(p3 * 0.997f, std::fabs(x[i + 3]));
        sum += x[i] * x[i] + x[i + 1] * x[i + 1] + x[i + 2] * x[i + 2] + x[i + 3] * x[i + 3];
    }
    // From silence, a single 1.0 in the last group lifts one maximum only and reads 0.25; a steady
    // 1.0 reads 1.0.
    peak = (p0 + p1 + p2 + p3) * 0.25f;
    // A block of 0 frames adds nothing (rather than 0 / 0).
    const float mean = frames > 0 ? sum * 0.03f / float(frames) : 0.0f;
    rms = std::sqrt(mean) + rms * 0.93f;
}

}  // namespace

void ZT_Meters::clear() {
    for (int32_t i = 0; i < ZT_MAX_CHANNELS; ++i) {
        inputRms[i] = inputPeak[i] = outputRms[i] = outputPeak[i] = 0.0f;
    }
    inputRmsLevel = inputPeakLevel = outputRmsLevel = outputPeakLevel = 0.0f;
    outputPeakHold = 0.0f;
    holdAge = 0.0;
}

float ZT_Meters::toDecibels(float x) {
    // The negated comparison also sends NaN down the silent exit.
    if (!(x >= kFloor)) return kSilentDecibels;
    int e = 0;
    const float m = 2.0f * std::frexp(x, &e);  // x = m 2^(e - 1), m in [1, 2)
    // For x = 0.5, frexp gives e = 0 and m = 1, so log2x = -1 + 5/3 - 5/3 = -1, about -6.04 dB.
    const float log2x = float(e - 1) + m * (2.0f - m / 3.0f) - 5.0f / 3.0f;
    return 6.037736f * log2x;
}

void ZT_Meters::update(int32_t which, float* const* buffers, int32_t channels, int32_t frames,
                       bool present, double invSampleRate) {
    const bool outputs = which == kOutputs;
    float* rms = outputs ? outputRms : inputRms;
    float* peak = outputs ? outputPeak : inputPeak;
    if (!outputs && !present) {
        for (int32_t i = 0; i < ZT_MAX_CHANNELS; ++i) {
            inputRms[i] = 0.0f;
            inputPeak[i] = -1.0f;
        }
        inputRmsLevel = inputPeakLevel = kNoInputDecibels;
        return;
    }
    channels = std::clamp(channels, 0, ZT_MAX_CHANNELS);
    frames = std::max(frames, 0);
    float blockPeak = 0.0f, blockRms = 0.0f;
    for (int32_t i = 0; i < ZT_MAX_CHANNELS; ++i) {
        // Skipping a missing channel here keeps its RMS of -1 out of the block maxima.
        if (i >= channels || !buffers[i]) {
            peak[i] = 0.0f;
            rms[i] = -1.0f;
            continue;
        }
        measureChannel(buffers[i], frames, peak[i], rms[i]);
        blockPeak = std::max(blockPeak, peak[i]);
        blockRms = std::max(blockRms, rms[i]);
    }
    const float rmsDb = toDecibels(blockRms), peakDb = toDecibels(blockPeak);
    if (!outputs) {
        inputRmsLevel = rmsDb;
        inputPeakLevel = peakDb;
        return;
    }
    outputRmsLevel = rmsDb;
    outputPeakLevel = peakDb;
    holdAge += double(frames) * invSampleRate;
    // Falling comes before the comparison: after the wait, a steady peak of 1.0 drops the hold to
    // 0.9, then lifts it back to 1.0 and restarts the age. Quieter blocks leave the age running,
    // so the hold falls again each block.
    if (holdAge > kHoldSeconds && outputPeakHold > kFloor) outputPeakHold *= 0.9f;
    if (blockPeak > outputPeakHold) {
        outputPeakHold = blockPeak;
        holdAge = 0.0;
    }
}
