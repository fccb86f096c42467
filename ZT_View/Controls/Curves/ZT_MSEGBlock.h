// The multi-stage envelope block: the value of one envelope parameter of
// the engine (type 0x504), 560 bytes, little-endian, the fields back to
// back; the engine reads and writes the same layout. Points 0 to
// `numSegments` are valid; their times (0..128 units) never decrease, their
// levels are 0..1, and `sCurve` and `bend` (-1..1) shape the segment that
// starts at the point. `modeWord` holds the editor's edit mode (bits 0-2),
// unit snap (bits 8-14) and value snap (bits 16-22). The reserved words are
// carried as received.
//
// Thread contract: a plain value; the editor's copies live on the main thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct ZT_MSEGPoint {
    float time = 0.0f;
    float level = 0.0f;
    float sCurve = 0.0f;
    float bend = 0.0f;
};

struct ZT_MSEGEnvelope {
    static constexpr int32_t kPoints = 33;
    static constexpr int32_t kMaxSegments = 32;
    static constexpr float kMaxTime = 128.0f;

    int32_t reserved0 = 0;
    int32_t numSegments = 16;
    int32_t loopStart = 4;
    int32_t loopEnd = 12;
    uint32_t modeWord = 0;
    int32_t reserved[3] = {};
    ZT_MSEGPoint points[kPoints];

    // The editor's default: 16 segments, the loop from point 4 to 12,
    // points 0 to 31 at their index with level 0 and bend -0.3, point 32
    // all zero.
    static ZT_MSEGEnvelope makeDefault() {
        ZT_MSEGEnvelope e;
        for (int32_t i = 0; i < kPoints - 1; ++i)
            e.points[i] = {static_cast<float>(i), 0.0f, 0.0f, -0.3f};
        return e;
    }

    int32_t editMode() const { return std::min<int32_t>(static_cast<int32_t>(modeWord & 7u), 2); }
    int32_t unitSnap() const { return static_cast<int32_t>((modeWord >> 8) & 0x7Fu); }
    int32_t valueSnap() const { return static_cast<int32_t>((modeWord >> 16) & 0x7Fu); }
    static uint32_t makeModeWord(int32_t mode, int32_t unitSnap, int32_t valueSnap) {
        return static_cast<uint32_t>(mode) | (static_cast<uint32_t>(unitSnap) << 8) |
               (static_cast<uint32_t>(valueSnap) << 16);
    }
};

static_assert(sizeof(ZT_MSEGPoint) == 16, "a point is 16 bytes");
static_assert(offsetof(ZT_MSEGPoint, level) == 4 && offsetof(ZT_MSEGPoint, sCurve) == 8 &&
                  offsetof(ZT_MSEGPoint, bend) == 12,
              "time, level, sCurve, bend");
static_assert(sizeof(ZT_MSEGEnvelope) == 560, "the envelope block is 560 bytes");
static_assert(offsetof(ZT_MSEGEnvelope, numSegments) == 4, "numSegments at 4");
static_assert(offsetof(ZT_MSEGEnvelope, loopStart) == 8, "loopStart at 8");
static_assert(offsetof(ZT_MSEGEnvelope, loopEnd) == 12, "loopEnd at 12");
static_assert(offsetof(ZT_MSEGEnvelope, modeWord) == 16, "modeWord at 16");
static_assert(offsetof(ZT_MSEGEnvelope, reserved) == 20, "12 reserved bytes at 20");
static_assert(offsetof(ZT_MSEGEnvelope, points) == 32, "33 points from 32");
