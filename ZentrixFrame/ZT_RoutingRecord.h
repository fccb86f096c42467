// The routing record a circuit keeps for each routed module, and the plain
// process function a module hands its circuit.
//
// A module's per-block work is a plain function over a frame range, called
// through a pointer: no virtual call per block (or per sample) inside a
// circuit. The range is a slice of the current chunk: `firstUnit` and
// `unitCount` count 16-frame units (at most 4 per chunk). The function reads
// its parameters through record->stateBlock, its running data through
// record->dataBlock, processes its channels in place on the engine bus from
// record->inputChannel / outputChannel, and writes one value per 4 frames
// into the modulation lanes of its block-record numbers.
//
// Thread contract: process functions run on the audio thread only.
#pragma once

#include <cstdint>

class ZT_AudioObject;
struct ZT_RenderInfo;
struct ZT_RoutingRecord;

typedef void (*ZT_ProcessFunction)(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                                   ZT_RenderInfo* renderInfo);

// Routing-record flag bits.
enum : int32_t {
    ZT_ROUTE_Active = 0x1,
    ZT_ROUTE_SetUp = 0x2,
    // Set by a module under a voice circuit when its voice has finished
    // (the envelope's release ran out); the circuit then frees the voice.
    ZT_ROUTE_VoiceFinished = 0x20,
};

struct ZT_RoutingRecord {
    void* dataBlock;   // the module's data block (of its channel group)
    void* stateBlock;  // its state block; runModule may point it at a scratch copy
    ZT_AudioObject* module;
    ZT_ProcessFunction process;  // none until resolved
    uint8_t inputChannel;        // first engine bus channel the module reads
    uint8_t outputChannel;       // first engine bus channel it writes
    uint8_t sliceTag;            // copied from the circuit's own record before each run
    uint8_t setUp;               // 1 once set up
    uint8_t instance;            // the voice this record addresses (voice circuits)
    int32_t flags;               // ZT_ROUTE_Active ...
    uint8_t fadeRunning;
    float fadeTime;         // seconds, 0.1854
    float fadeValue;        // share of the unprocessed signal: 0 processed, 1 bypassed
    uint8_t fadeDirection;  // 1 towards bypass, 0 towards active
    int64_t fadeStart;      // the render record's unit counter at the request

    bool isActive() const { return (flags & ZT_ROUTE_Active) != 0; }
};
