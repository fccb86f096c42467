// ZT_RenderInfo: the per-block render record.
//
// The first thing in the engine arena, 16-byte aligned, shared by reference
// with every module. The front end writes the host-facing fields before
// each render call; render, the transport advance and the parameter manager
// write the rest; modules only read it (their process functions get it as
// their last argument). Behind the fixed fields engage lays out the areas
// whose sizes depend on the module tree (placeAreas below), in this order:
//
//   B per-block records (modulation lanes) of 16 floats
//   a per-channel area of 192 * C floats (the module scratch lives here)
//   the engine bus, 64 floats for each of X + C channels
//   the dry area of the bypass cross-fades, 64 floats per channel
//   M matrix records (ZT_ModRoute, 64 bytes each)
//   K circuit module indices, then the per-circuit route lists
//   B current values, one float per block-record number
//
// with B block records, C channels per bus, X engine bus channels, M matrix
// slots and K circuits. The part of the arena the record takes is
// H + 68 B + 2,816 C + 256 X + 64 M + 12 K + 8 M K bytes (H = the fixed
// fields); the room left after the areas listed (768 C bytes) goes to the
// dry area, so that a bypass cross-fade has a dry channel for every bus
// channel a module can use.
//
// Units: the modules process whole 16-frame units; one chunk of the engine
// bus holds 64 frames (4 units) per channel.
//
// Thread contract: written by the front end and render on the audio thread
// (sample-rate fields on the main thread between blocks), by engage on the
// main thread; read by modules on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ZT_AudioObject;
class ZT_MidiEventChain;
class ZT_GateEventChain;

// Frames per render unit and units per chunk.
constexpr int32_t ZT_UNIT_FRAMES = 16;
constexpr int32_t ZT_CHUNK_UNITS = 4;
constexpr int32_t ZT_CHUNK_FRAMES = ZT_UNIT_FRAMES * ZT_CHUNK_UNITS;
// Values per modulation lane: one per 4 frames of a chunk.
constexpr int32_t ZT_LANE_ENTRIES = ZT_CHUNK_FRAMES / 4;
constexpr int32_t ZT_MAX_CHANNELS = 16;

// One per-block record: the lane in which a modulation source's values of
// the current chunk stand, one value per 4 frames.
struct ZT_BlockRecord {
    float values[ZT_LANE_ENTRIES];
};
static_assert(sizeof(ZT_BlockRecord) == 64);

// One modulation route of the matrix (one matrix slot), as the circuits
// apply it to their modules' state blocks once per slice. The parameter
// manager's slot members store into the first five words (source, target
// id, depth, via source, via depth); the rebuild of the target lists fills
// the target's location, range and scale.
struct ZT_ModRoute {
    int32_t source;     // modulation-source number (slot member "MMS")
    int32_t targetId;   // parameter id, -1 none ("MMT")
    float depth;        // percent ("MMD")
    int32_t viaSource;  // 0 = none ("MMVS")
    float viaAmount;    // percent ("MMVD")
    float* target;      // the float parameter value in a module's state block
    float saved;        // the target's value before this slice
    float written;      // the value this slice wrote
    int32_t applied;
    float scale;  // 1 % of the target's range
    float minimum;
    float maximum;
    uint8_t padding[8];
};
static_assert(sizeof(ZT_ModRoute) == 64);

struct ZT_RenderLayout {
    int32_t blockRecords = 1;    // B: the final block-record counter
    int32_t channelsPerBus = 2;  // C
    int32_t busChannels = 0;     // X: the main loop circuit's channels
    int32_t matrixSlots = 0;     // M
    int32_t circuits = 0;        // K
};

struct alignas(16) ZT_RenderInfo {
    // Set-up (front end, main thread).
    float sampleRate;
    float invSampleRate;
    float vst3Value;           // VST3 front end only; the engine does not read it
    float vst3ValuePerSample;  // that value / sample rate
    double sampleRateD;
    double invSampleRateD;
    int32_t intSampleRate;

    // Transport (front end per block, transport advance per chunk).
    double tempo;           // 120 when the host gives none
    double currentQuarter;  // song position at the start of the current chunk
    double lastQuarter;     // the position the host reported last
    double nextQuarter;     // position at the end of the current chunk
    double chunkQuarters;   // quarters (or swing cycles) covered by the chunk
    int32_t swingDivision;
    float swingAmount;
    double swingTempo;
    double swingPosition;
    float swingLight;
    int32_t swingTrigger;
    double swingReference;
    double swingPhase;
    double shapedSwingPhase;
    float quartersPerBar;
    double barStart;
    int32_t barEndReached;
    uint8_t hostPlaying;
    double cycleStart;
    double cycleEnd;
    int32_t cycleOn;

    // Render counters.
    int64_t unitCounter;  // 16-frame units rendered since the engine was created
    int32_t unitsLeft;    // units still to render in this block
    uint8_t firstChunk;   // 1 during the first chunk of a block
    int32_t chunkUnits;   // units in the current chunk

    // Host buffers (front end per block; absent channels null).
    float* outputs[ZT_MAX_CHANNELS];
    float* inputs[ZT_MAX_CHANNELS];
    float* sideChains[ZT_MAX_CHANNELS];

    // Engine buffers (engage).
    float* engineBus;      // 64 frames per channel, channel after channel
    float* moduleScratch;  // two channels of 64 floats, cleared by reset
    float* speakerTable;   // block renderers: speaker positions of the layout
    float* dryArea;        // unprocessed input of bypass cross-fades, 64 per channel
    int32_t busChannels;   // X
    int32_t dryChannels;   // channels of the dry area

    // Module tree (engage).
    ZT_AudioObject** modules;  // by module index
    int32_t moduleCount;
    ZT_MidiEventChain* midiChain;  // first element of each event chain
    ZT_GateEventChain* gateChain;

    // Modulation (engage, parameter manager, circuits).
    ZT_BlockRecord* blockRecords;  // lane k = blockRecords[k], k from 1
    int32_t blockRecordCount;      // B
    float* currentValues;          // one per block-record (= source) number
    int32_t modSourceCount;        // the final modulation-source counter
    // The parameter manager's usage words "ModU1" and "ModU2": each the bit
    // pattern of a float in [1, 2), 0x3F800000 plus one mantissa bit per
    // source in use (word 0 bit n-1 for sources 1-23, word 1 bit n-24 for
    // 24-46).
    uint32_t usedSourceWords[2];
    uint32_t sourceFlagWords[2];  // kind bit 0x1 per source (0-22, then 23 on)
    float* parameterValues;       // the parameter manager's value table
    int32_t* sourceTotals;        // per source: running count of defined sources
    int32_t* sourceDefined;       // per source: its defined word
    int32_t* subsetMap;           // subset position -> source number
    int32_t subsetCount;
    int32_t controllerSmoothing;  // 0 off, 1 light, 2 smooth (engine option 4)

    // Matrix routes and circuits (engage; M = 0 leaves the routes unused).
    ZT_ModRoute* routes;             // M records
    int32_t routeCount;              // M
    int32_t circuitCount;            // K
    int32_t* circuitModules;         // K: module index of each circuit
    int32_t* circuitApplyCounts;     // K
    int32_t* circuitApplyEntries;    // M per circuit: routes applied before it runs
    int32_t* circuitRestoreCounts;   // K
    int32_t* circuitRestoreEntries;  // M per circuit: routes restored after it ran

    int32_t patchVersion;
    int32_t engineVersion;  // the description's Version

    int32_t frameCount;  // front end per block
    int32_t cpuLevel;    // 7 with SSE3, else 3
    int32_t channelLayout;
    int32_t surroundOptions;

    // Voices (the voice circuit writes them while it renders; modules read
    // them during the voice's pass).
    int32_t currentVoice;   // the voice displays and single-voice modules follow
    int32_t voiceKey;       // key of the voice being rendered
    int32_t voiceVelocity;  // its velocity x 127
    int32_t watchedVoice;   // the voice the editor watches
    // One flag per modulation-source number: the source's producer is
    // running for some voice (envelopes and the voice circuit's gate set and
    // clear it). Numbers beyond the table have no flag.
    static constexpr int32_t kActivitySlots = 64;
    int32_t sourceActive[kActivitySlots];
    void setSourceActive(int32_t source, bool on) {
        if (source > 0 && source < kActivitySlots) sourceActive[source] = on ? 1 : 0;
    }

    // Bytes of the arena part that the record and its areas take (the
    // record itself included) for a layout.
    static size_t arenaPartSize(const ZT_RenderLayout& layout);

    // Lays the areas out behind the record (which must have
    // arenaPartSize(layout) bytes, zeroed) and points the fields above at
    // them; answers the first byte after the part.
    uint8_t* placeAreas(const ZT_RenderLayout& layout);

    // Transport over one chunk of `frames` frames, before it is processed:
    // chunk units, units left, next quarter, bar-end flag and the swing
    // fields (ZT_Transport.h). Audio thread.
    void advance(int32_t frames);
    // After the chunk: current quarter = next quarter, swing position +=
    // chunk quarters, unit counter += chunk units, first chunk = 0.
    void commitChunk();

    // Lane of modulation source (or block record) number k.
    float* lane(int32_t k) const { return blockRecords[k].values; }
    float* busChannel(int32_t channel) const { return engineBus + channel * ZT_CHUNK_FRAMES; }
    float* dryChannel(int32_t channel) const { return dryArea + channel * ZT_CHUNK_FRAMES; }
};

static_assert(std::is_standard_layout_v<ZT_RenderInfo> &&
              std::is_trivially_copyable_v<ZT_RenderInfo>);
static_assert(sizeof(ZT_RenderInfo) % 16 == 0);
