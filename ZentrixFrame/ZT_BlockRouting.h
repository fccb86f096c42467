// ZT_BlockRouting: where one block's host buffers meet the engine bus.
//
// The modules work in place on the engine bus (64 frames per channel); the
// host hands over up to 16 output, 16 input and 16 side-chain buffers of
// any length. A block renderer builds one routing per block and the chunk
// loop follows it:
//   inputs   bus channel b (b < busInputs) receives the host buffer
//            input[b], or silence when it is null;
//   outputs  host output h receives bus channel source[h] (plus bus
//            channel fold[h] for a mono fold, times foldScale[h]), or
//            silence when source[h] is -1; outputs without a buffer are
//            skipped;
//   cleaning the bus channels in cleanMask, the ones that feed the host, are
//            cleaned after every chunk.
//
// Two builders: the stereo renderer's fixed pairing (input pair on bus
// channels 0/1, side-chain pair on 2/3, output pair from 0/1, a mono host
// output receiving left + right), and the mapped renderers' channel layouts
// (ZT_ChannelMaps below, from the core module's "ChLay" and "SurrO").
//
// Channel layouts (host channels counted from 0 here; a buffer that repeats
// an earlier one is the same channel, not a new one). With one host output
// the layout is taken as 6; with two, layouts 6 and 8 stay and every other
// becomes 2.
//   0 auto/surround   every host output from the same-numbered engine
//                     channel; speaker positions in pairs -1 +1, -2 +2, ...
//                     Surround option 1 makes output 2 a centre (position
//                     0), option 2 outputs 2 and 3. Meter code 0.
//   1 multichannel    all maps unchanged, positions 0, 1, 2, ... Code 8.
//   2..5 stereo pair  host inputs and outputs 0/1, 2/3, 4/5 or 6/7 only,
//                     from and to engine channels 0/1; every other output
//                     silent; positions -1 +1. Codes 3, 4, 5, 6.
//   6 mono            output 0 receives (left + right) / 2, every other
//                     output silent (both of two outputs receive it).
//                     Code 1, or 9 with two outputs.
//   7 stereo-surround engine 0/1 on every pair of outputs, positions as 0.
//                     Code 7.
//   8 mono-surround   (left + right) / 2 on every output. Code 2, or 9
//                     with two outputs.
//
// Thread contract: built and used on the audio thread inside render.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_RenderInfo.h"

// The maps of the mapped renderers, rebuilt at every block.
struct ZT_ChannelMaps {
    int32_t inputMap[ZT_MAX_CHANNELS];   // host input feeding each engine input, -1 none
    int32_t outputMap[ZT_MAX_CHANNELS];  // engine channel feeding each host output, -1 none
    int32_t outputSilent[ZT_MAX_CHANNELS];
    int32_t outputFold[ZT_MAX_CHANNELS];  // 1: the output receives the mono fold of 0 and 1
    float speakers[ZT_MAX_CHANNELS];      // speaker position of each engine channel
    int32_t meterCode;                    // value of the core meter "ChanMet", 0..9
    int32_t layout;                       // the layout in effect after the output-count rule

    // Builds the maps for a layout and surround option from the host
    // channels present (`inputPresent` / `outputPresent`, 16 flags each).
    void build(int32_t requestedLayout, int32_t surround, const bool* inputPresent,
               const bool* outputPresent);
};

struct ZT_BlockRouting {
    int32_t busInputs;
    const float* input[ZT_MAX_CHANNELS];
    int32_t outputs;
    float* output[ZT_MAX_CHANNELS];
    int32_t source[ZT_MAX_CHANNELS];
    int32_t fold[ZT_MAX_CHANNELS];
    float foldScale[ZT_MAX_CHANNELS];
    uint32_t cleanMask;
    // The host's first two outputs are one buffer: the master gain is
    // halved, since that buffer receives left + right.
    bool monoOutput;

    // The host channels of the record that are present: non-null and not a
    // repeat of an earlier buffer. Answers their count.
    static int32_t presentChannels(float* const* buffers, bool* present);

    // The stereo renderer's routing. `busInputs` is the number of bus
    // channels the input side keeps (the module tree's channels, at least
    // the four of the input and side-chain pairs when the bus has them).
    void buildStereo(const ZT_RenderInfo& r, int32_t busInputs);
    // The mapped renderers' routing from maps built for this block over the
    // host outputs present (presentChannels).
    void buildMapped(const ZT_RenderInfo& r, const ZT_ChannelMaps& maps, const bool* outputPresent,
                     int32_t busInputs);
    // One bus channel per host output in order, `channels` of them (the
    // buses of a multi-bus definition laid end to end).
    void buildBuses(const ZT_RenderInfo& r, int32_t channels, int32_t busInputs);
};
