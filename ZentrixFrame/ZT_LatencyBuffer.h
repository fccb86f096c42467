// ZT_LatencyBuffer: the 16-frame delay line that lets blocks of any length
// be rendered in whole 16-frame units.
//
// With the base latency buffer on, every host output frame is the engine's
// output for the input 16 frames earlier, whatever the block length: the
// input side keeps a FIFO of Q frames per bus channel that the next chunk
// consumes first, the output side keeps the P frames rendered beyond the
// end of the previous block, and P + Q = 16 at every block boundary. A
// block of N frames delivers the P carried frames, then renders
// R = N - P frames rounded up to whole units (T frames); the T - R frames
// beyond the block become the new carry and the host input frames the
// chunks did not consume (16 - the new carry) the new FIFO. A block not
// longer than the carry renders nothing and is served from it.
//
// Example, 100-frame blocks from a reset (P 0, Q 16): the first block
// renders 64 + 48 frames and carries 12; the second delivers those 12,
// renders 88 -> 64 + 32 and carries 8; and so on.
//
// The same object runs the renderers without latency (direct mode): P and Q
// are 0 for the block, T = N, and neither store is touched.
//
// Storage: 16 carried frames per host output (after gain and fold), 16
// FIFO frames per bus channel; at most 15 and 16 are ever used.
//
// Thread contract: audio thread inside render; reset on the thread that
// resets the engine (between blocks, or inside render from the output fade).
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_BlockRouting.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

class ZT_LatencyBuffer {
public:
    static constexpr int32_t kFrames = ZT_UNIT_FRAMES;

    ZT_LatencyBuffer() { reset(); }
    // No carried output, 16 frames of silence waiting as input.
    void reset();

    // Starts a block of `frames` host frames: repairs the FIFO count when
    // P + Q is not 16, copies the carried frames to the host outputs and
    // answers T, the frames to render (a multiple of 16; 0 when the carry
    // serves the whole block). Direct mode answers `frames` and keeps P and
    // Q at 0 for the block.
    int32_t begin(const ZT_BlockRouting& routing, int32_t frames, bool direct);
    // Input side of the chunk covering rendered frames [start, start + n):
    // the FIFO's frames first, then the host's, into bus channels 0 to
    // busInputs - 1 (silence where the routing has no buffer).
    void input(const ZT_BlockRouting& routing, ZT_RenderInfo& r, int32_t start, int32_t n) const;
    // Output side of the same chunk: frame j of the bus, times gains[j],
    // goes to host frame P + start + j, or into the carry beyond the block.
    void output(const ZT_BlockRouting& routing, const ZT_RenderInfo& r, int32_t start, int32_t n,
                const float* gains);
    // Ends the block: keeps the unconsumed host input frames and sets the
    // new carry and FIFO counts.
    void end(const ZT_BlockRouting& routing, int32_t rendered);

    int32_t latencyCarry() const { return m_carry; }
    int32_t inputFifoFill() const { return m_fifoFill; }

    // Replaces every value whose exponent bits are all 0 (zeros, denormals)
    // or all 1 (infinities, NaN) by +0 in bus channels `mask` over the
    // chunk's first `n` frames.
    static void clean(ZT_RenderInfo& r, uint32_t mask, int32_t n);

private:
    float m_outputCarry[ZT_MAX_CHANNELS][kFrames];  // by host output
    float m_inputFifo[ZT_MAX_CHANNELS][kFrames];    // by bus channel
    int32_t m_carry = 0;                            // P
    int32_t m_fifoFill = kFrames;                   // Q

    // The block in progress.
    int32_t m_frames = 0;  // N
    int32_t m_blockP = 0;  // P at its start (0 in direct mode)
    int32_t m_blockQ = 0;  // Q at its start (0 in direct mode)
    bool m_direct = false;
};
