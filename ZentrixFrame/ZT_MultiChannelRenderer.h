// ZT_MultiChannelRenderer: the block renderer of plug-in definitions with
// two or more output buses.
//
// It takes the block's events itself, honours the bypass flag and a pending
// target rebuild as render does, and renders through its own 16-frame
// latency buffer, advancing the transport with the audio manager's own
// advance. The host's output buffers are the buses laid end to end, each
// bus with the channel count of the bus table (a mono definition gives
// every bus one channel, any other bus 0 two channels and the rest none).
// The first 20 calls in the process log their bookkeeping.
//
// Thread contract: reset on the thread that resets the engine; render on
// the audio thread inside ZT_AudioMan::render.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_LatencyBuffer.h"

class ZT_AudioMan;

class ZT_MultiChannelRenderer {
public:
    static constexpr int32_t kBuses = 16;

    // Bus table for a definition with `definitionOutputs` output channels,
    // latency buffer cleared, stored gain -1.
    void reset(int32_t definitionOutputs);
    void render(ZT_AudioMan& engine);

    int32_t channels() const;

    int32_t busChannels[kBuses] = {2};
    ZT_LatencyBuffer latency;
    float storedGain = -1.0f;
};
