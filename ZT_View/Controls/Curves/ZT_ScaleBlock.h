// The scale block: the value of a scale editor's "Scale" parameter (type
// 0x304), 16 bytes: four little-endian 32-bit words, the key curve's
// inputs (MIDI keys) and outputs (amounts 0..127), then the velocity
// curve's inputs (velocities) and outputs. Within a word point n (0..3)
// holds bits 24 - 8n .. 30 - 8n: point 0 is the most significant byte, and
// the top bit of every byte is 0. Within a curve the inputs never
// decrease from point 0 to point 3.
//
// Thread contract: a plain value; the editor's copy lives on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZT_ScaleBlock {
    static constexpr uint32_t kByteMask = 0x7F7F7F7Fu;
    static constexpr uint32_t kInitialInputs = 0x30405060u;   // 48, 64, 80, 96
    static constexpr uint32_t kInitialOutputs = 0x7F7F7F7Fu;  // 127 each
    uint32_t keyInputs = kInitialInputs;
    uint32_t keyOutputs = kInitialOutputs;
    uint32_t velocityInputs = kInitialInputs;
    uint32_t velocityOutputs = kInitialOutputs;

    // Point n's byte of `word` (most significant first).
    static int32_t point(uint32_t word, int32_t n) {
        return static_cast<int32_t>((word >> (24 - 8 * n)) & 0x7Fu);
    }
    static uint32_t withPoint(uint32_t word, int32_t n, int32_t value) {
        const int32_t shift = 24 - 8 * n;
        return (word & ~(0xFFu << shift)) | ((static_cast<uint32_t>(value) & 0x7Fu) << shift);
    }
};

static_assert(sizeof(ZT_ScaleBlock) == 16, "the scale block is 16 bytes");
static_assert(offsetof(ZT_ScaleBlock, keyInputs) == 0, "key inputs first");
static_assert(offsetof(ZT_ScaleBlock, keyOutputs) == 4, "then the key outputs");
static_assert(offsetof(ZT_ScaleBlock, velocityInputs) == 8, "then the velocity inputs");
static_assert(offsetof(ZT_ScaleBlock, velocityOutputs) == 12, "then the velocity outputs");
