#include "ZentrixFrame/ZT_LatencyBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kExponent = 0x7F800000u;

// The output sample of host output h at bus frame j, before the gain.
inline float mix(const ZT_BlockRouting& routing, const ZT_RenderInfo& r, int32_t h, int32_t j) {
    float v = r.busChannel(routing.source[h])[j];
    if (routing.fold[h] >= 0) v = (v + r.busChannel(routing.fold[h])[j]) * routing.foldScale[h];
    return v;
}

// Writes bus frames [from, from + n) of host output h, scaled by gains,
// to `dst`.
void emit(const ZT_BlockRouting& routing, const ZT_RenderInfo& r, int32_t h, int32_t from,
          int32_t n, const float* gains, float* dst) {
    if (routing.source[h] < 0) {
        std::memset(dst, 0, sizeof(float) * size_t(n));
        return;
    }
    const float* a = r.busChannel(routing.source[h]) + from;
    const float* g = gains + from;
    if (routing.fold[h] < 0) {
        for (int32_t j = 0; j < n; ++j) dst[j] = a[j] * g[j];
        return;
    }
    const float* b = r.busChannel(routing.fold[h]) + from;
    const float s = routing.foldScale[h];
    for (int32_t j = 0; j < n; ++j) dst[j] = (a[j] + b[j]) * s * g[j];
}

}  // namespace

void ZT_LatencyBuffer::reset() {
    std::memset(m_outputCarry, 0, sizeof m_outputCarry);
    std::memset(m_inputFifo, 0, sizeof m_inputFifo);
    m_carry = 0;
    m_fifoFill = kFrames;
}

int32_t ZT_LatencyBuffer::begin(const ZT_BlockRouting& routing, int32_t frames, bool direct) {
    m_frames = frames;
    m_direct = direct;
    if (direct) {
        m_blockP = m_blockQ = 0;
        return frames;
    }
    m_carry = std::clamp(m_carry, 0, kFrames - 1);
    if (m_carry + m_fifoFill != kFrames) m_fifoFill = kFrames - m_carry;
    m_blockP = m_carry;
    m_blockQ = m_fifoFill;

    const int32_t delivered = std::min(m_carry, frames);
    for (int32_t h = 0; h < routing.outputs; ++h) {
        if (!routing.output[h]) continue;
        std::memcpy(routing.output[h], m_outputCarry[h], sizeof(float) * size_t(delivered));
    }
    const int32_t toRender = frames - m_carry;
    if (toRender > 0) return (toRender + kFrames - 1) / kFrames * kFrames;

    // The carry serves the whole block: what is left of it moves to the
    // front, and every host input frame joins the FIFO.
    const int32_t rest = m_carry - frames;
    for (int32_t h = 0; h < ZT_MAX_CHANNELS; ++h) {
        std::memmove(m_outputCarry[h], m_outputCarry[h] + frames, sizeof(float) * size_t(rest));
    }
    for (int32_t b = 0; b < routing.busInputs; ++b) {
        float* fifo = m_inputFifo[b] + m_fifoFill;
        if (routing.input[b]) {
            std::memcpy(fifo, routing.input[b], sizeof(float) * size_t(frames));
        } else {
            std::memset(fifo, 0, sizeof(float) * size_t(frames));
        }
    }
    m_carry = rest;
    m_fifoFill += frames;
    return 0;
}

void ZT_LatencyBuffer::input(const ZT_BlockRouting& routing, ZT_RenderInfo& r, int32_t start,
                             int32_t n) const {
    // Rendered frame j takes FIFO frame j while j < Q, then host frame j - Q.
    const int32_t fromFifo = std::clamp(m_blockQ - start, 0, n);
    const int32_t hostStart = start + fromFifo - m_blockQ;
    for (int32_t b = 0; b < routing.busInputs; ++b) {
        float* dst = r.busChannel(b);
        if (fromFifo > 0) {
            std::memcpy(dst, m_inputFifo[b] + start, sizeof(float) * size_t(fromFifo));
        }
        const size_t bytes = sizeof(float) * size_t(n - fromFifo);
        if (routing.input[b]) {
            std::memcpy(dst + fromFifo, routing.input[b] + hostStart, bytes);
        } else {
            std::memset(dst + fromFifo, 0, bytes);
        }
    }
}

void ZT_LatencyBuffer::output(const ZT_BlockRouting& routing, const ZT_RenderInfo& r, int32_t start,
                              int32_t n, const float* gains) {
    // Bus frame j goes to host frame P + start + j while that is inside the
    // block, else to carry frame P + start + j - N.
    const int32_t first = m_blockP + start;
    const int32_t toHost = std::clamp(m_frames - first, 0, n);
    for (int32_t h = 0; h < routing.outputs; ++h) {
        if (!routing.output[h]) continue;
        if (toHost > 0) emit(routing, r, h, 0, toHost, gains, routing.output[h] + first);
        if (toHost < n) {
            emit(routing, r, h, toHost, n - toHost, gains,
                 m_outputCarry[h] + (first + toHost - m_frames));
        }
    }
}

void ZT_LatencyBuffer::end(const ZT_BlockRouting& routing, int32_t rendered) {
    if (m_direct || rendered == 0) return;
    // Host input frames from rendered - Q on were not consumed.
    const int32_t consumed = rendered - m_blockQ;
    const int32_t keep = m_frames - consumed;
    for (int32_t b = 0; b < routing.busInputs; ++b) {
        if (routing.input[b]) {
            std::memcpy(m_inputFifo[b], routing.input[b] + consumed, sizeof(float) * size_t(keep));
        } else {
            std::memset(m_inputFifo[b], 0, sizeof(float) * size_t(keep));
        }
    }
    m_carry = rendered - (m_frames - m_blockP);
    m_fifoFill = kFrames - m_carry;
}

void ZT_LatencyBuffer::clean(ZT_RenderInfo& r, uint32_t mask, int32_t n) {
    for (int32_t c = 0; mask != 0; ++c, mask >>= 1) {
        if (!(mask & 1u)) continue;
        float* x = r.busChannel(c);
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t e = std::bit_cast<uint32_t>(x[j]) & kExponent;
            x[j] = (e == 0 || e == kExponent) ? 0.0f : x[j];
        }
    }
}
