// The segment envelope block: the value of one segment envelope parameter
// of the engine (plain complex type 4), 904 bytes, 226 little-endian
// 32-bit words, the arrays back to back; the engine reads and writes the
// same layout. 32 steps in groups of four; a step whose `active` word is
// positive starts a segment, which runs to the next start or the end of
// its group. A segment's values are those of its start step; the entries
// of continuation steps, `header` and `reserved` are carried as received.
//
// Thread contract: a plain value; the editor's copies live on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZT_SegmentEnvelopeBlock {
    static constexpr int32_t kSteps = 32;
    enum Shape : int32_t { kSaw = 0, kSquare = 1, kTriangle = 2 };

    int32_t header[2] = {};
    int32_t shape[kSteps] = {};
    int32_t active[kSteps] = {};
    float curve[kSteps] = {};
    float endLevel[kSteps] = {};
    float startLevel[kSteps] = {};
    float ratchet[kSteps] = {};
    int32_t reserved[kSteps] = {};

    // The editor's block before any value arrives: eight Saw segments of
    // four steps from 1 down to 0, curve -1 + i/16 per step, no ratchet.
    static ZT_SegmentEnvelopeBlock makeDefault() {
        ZT_SegmentEnvelopeBlock b;
        for (int32_t i = 0; i < kSteps; ++i) {
            b.active[i] = i % 4 == 0 ? 1 : 0;
            b.curve[i] = -1.0f + static_cast<float>(i) / 16.0f;
            b.startLevel[i] = 1.0f;
            b.ratchet[i] = 1.0f;
        }
        return b;
    }

    // Step 0 always counts as a segment start.
    bool segmentActive(int32_t step) const { return step == 0 || active[step] > 0; }
};

static_assert(sizeof(ZT_SegmentEnvelopeBlock) == 904, "the segment envelope block is 904 bytes");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, shape) == 8, "shape at 8");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, active) == 136, "active at 136");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, curve) == 264, "curve at 264");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, endLevel) == 392, "endLevel at 392");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, startLevel) == 520, "startLevel at 520");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, ratchet) == 648, "ratchet at 648");
static_assert(offsetof(ZT_SegmentEnvelopeBlock, reserved) == 776, "reserved at 776");
