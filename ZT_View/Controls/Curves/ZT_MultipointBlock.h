// The multipoint wave editor's two blocks, the values of two complex
// parameters of the engine: the curve block (type 0x204, 8196 bytes) holds
// 16 waves of 4 to 32 points that share one point count, so that point n
// of one wave corresponds to point n of every other; the wave-value block
// (type 0x404, 8192 bytes) holds 16 rows of 128 samples drawn freehand.
// Both little-endian, the arrays wave-major (entry (w, i) at w * 32 + i),
// no padding. Point 0 sits at x = 0; x never decreases with the index;
// values run from -1 (top edge) to +1 (bottom edge); slots at and beyond
// the point count carry no meaning.
//
// Thread contract: plain values; the editor's copies live on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZT_MultipointCurveBlock {
    static constexpr int32_t kWaves = 16;
    static constexpr int32_t kSlots = 32;
    static constexpr int32_t kMinPoints = 4;

    float x[kWaves][kSlots] = {};
    float value[kWaves][kSlots] = {};
    float tensionIn[kWaves][kSlots] = {};
    float tensionOut[kWaves][kSlots] = {};
    int32_t count = kMinPoints;

    // Every wave: (0, 0), (0.1, 0.5), (0.5, 0), (0.9, -0.5), tensions 0.
    static ZT_MultipointCurveBlock makeDefault() {
        ZT_MultipointCurveBlock b;
        const float xs[4] = {0.0f, 0.1f, 0.5f, 0.9f}, vs[4] = {0.0f, 0.5f, 0.0f, -0.5f};
        for (int32_t w = 0; w < kWaves; ++w)
            for (int32_t i = 0; i < 4; ++i) {
                b.x[w][i] = xs[i];
                b.value[w][i] = vs[i];
            }
        return b;
    }
};

struct ZT_MultipointWaveBlock {
    static constexpr int32_t kSamples = 128;
    float samples[ZT_MultipointCurveBlock::kWaves][kSamples] = {};
};

static_assert(sizeof(ZT_MultipointCurveBlock) == 8196, "the curve block is 8196 bytes");
static_assert(offsetof(ZT_MultipointCurveBlock, value) == 2048, "values at 2048");
static_assert(offsetof(ZT_MultipointCurveBlock, tensionIn) == 4096, "tension in at 4096");
static_assert(offsetof(ZT_MultipointCurveBlock, tensionOut) == 6144, "tension out at 6144");
static_assert(offsetof(ZT_MultipointCurveBlock, count) == 8192, "the point count at 8192");
static_assert(sizeof(ZT_MultipointWaveBlock) == 8192, "the wave-value block is 8192 bytes");
