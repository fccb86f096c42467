// How one block's host channel buffers become the render record's 16
// input, 16 side-chain and 16 output pointers.
//
// - A host that never negotiated speaker arrangements gets the classic
//   layout: with an input bus, inputs 0 and 1 are host channels 0 and 1;
//   with a second bus (and a host channel 2), side chain 0 and 1 are host
//   channels 2 and 3; outputs 0 and 1 are host outputs 0 and 1.
// - After a negotiation the first input bus (input channels / buses wide)
//   feeds the inputs and every further bus, one after the other, the side
//   chain; two mono buses repeat their channel on both sides; outputs
//   follow the output arrangement.
// - A pair the host gave one channel of is that channel on both sides.
// Host channel arrays are read only below the counts given (numInputs,
// numOutputs); every pointer not set is null.
//
// Thread contract: the audio thread, on the engine's render record.
// Allocates nothing; logs the negotiated layout once per process.
#pragma once

#include <cstdint>

struct ZT_RenderInfo;

struct ZT_VST_ChannelLayout {
    bool surroundAware = false;  // the host negotiated speaker arrangements
    int32_t inputBuses = 0;      // 0 for an instrument
    int32_t inputChannels = 0;   // of the input arrangement
    int32_t outputChannels = 0;  // of the output arrangement
};

void ZT_VST_mapChannels(ZT_RenderInfo& record, const ZT_VST_ChannelLayout& layout,
                        float* const* inputs, int32_t hostInputs, float* const* outputs,
                        int32_t hostOutputs);
