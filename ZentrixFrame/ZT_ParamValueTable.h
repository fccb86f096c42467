// ZT_ParamValueTable: the parameter manager's tables inside the engine
// arena (the manager's data block).
//
// Everything render reads or writes per block lives here, sized once at
// engage from the counts below, so that neither the smoothing queue nor the
// meta offsets ever allocate. The header at the start of the block holds the
// counts and a pointer to each array; the arrays follow it, each 16-byte
// aligned:
//
//   values       float[N]        current value of every parameter (for a
//                                smoothed one the ramp's current point)
//   storage      void*[N]        where the owning module reads the value
//                                (int32 for types 0 and 5, float otherwise,
//                                the first byte for complex types), or none
//   slotOf       int32[N]        smoothing slot, -1 when not smoothed
//   marks        int32[N]        per-block mark of the meta offsets
//   touched      int32[N]        ids the smoothing loop moved this block
//   published    int32[N]        internal id per published number
//   queue        int32[S]        slot numbers of the running ramps
//   slots        ZT_SmoothingSlot[S]
//   meta         ZT_MetaEntry[W * X]
//   sourceTotals int32[G]        running count of defined sources
//   sourceDefined int32[G]       each source's defined word
//   subsetMap    int32[G]        subset position -> source number
//   modulatable  int32[M]        type-1 parameters that may be offset
//   axisIds      int32[W]        ids of the XY axis parameters
//   offsetList   int32[64]       targets offset during the current block
//
// Thread contract: laid out once by the parameter manager during engage
// (main thread); afterwards read and written by value setting (the caller's
// thread) and the per-block function (audio thread), without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One running or idle ramp of a smoothed parameter.
struct ZT_SmoothingSlot {
    int32_t parameterId;
    float step;         // added per block
    int32_t stepsLeft;  // -1 idle, 0 stopped
    float target;
};
static_assert(sizeof(ZT_SmoothingSlot) == 16);

// One XY meta target of an axis.
struct ZT_MetaEntry {
    int32_t target;  // parameter id, -1 none
    float down;      // amount for negative axis values
    float up;        // amount for positive axis values
    float offset;    // the offset the current axis value gives
};
static_assert(sizeof(ZT_MetaEntry) == 16);

struct ZT_ParamValueCounts {
    int32_t parameters = 0;   // N
    int32_t smoothed = 0;     // S
    int32_t metaEntries = 0;  // W * X
    int32_t sources = 0;      // G
    int32_t modulatable = 0;  // M
    int32_t axes = 0;         // W
};

struct alignas(16) ZT_ParamValueTable {
    static constexpr int32_t kMaxOffsetTargets = 64;

    ZT_ParamValueCounts counts;
    // Running ramps in `queue`; -1 while the queue is not running yet (every
    // change is then immediate). Value setting and the per-block function
    // may run on different threads: the count is atomic so neither ever
    // reads a torn value.
    std::atomic<int32_t> queueCount{-1};
    int32_t offsetCount = 0;
    int32_t modulatableCount = 0;
    int32_t axisCount = 0;
    int32_t subsetCount = 0;
    int32_t subsetDefaultPosition = 0;
    uint8_t metaTargetChanged = 0;
    uint8_t valuesChanged = 0;

    float* values = nullptr;
    void** storage = nullptr;
    int32_t* slotOf = nullptr;
    int32_t* marks = nullptr;
    int32_t* touched = nullptr;
    int32_t* published = nullptr;
    int32_t* queue = nullptr;
    ZT_SmoothingSlot* slots = nullptr;
    ZT_MetaEntry* meta = nullptr;
    int32_t* sourceTotals = nullptr;
    int32_t* sourceDefined = nullptr;
    int32_t* subsetMap = nullptr;
    int32_t* modulatable = nullptr;
    int32_t* axisIds = nullptr;
    int32_t offsetList[kMaxOffsetTargets] = {};

    // Bytes of a block that holds the header and every array for `counts`.
    static size_t bytesFor(const ZT_ParamValueCounts& counts);
    // Constructs the header at `block` (bytesFor(counts) bytes, 16-byte
    // aligned, zeroed) and points the arrays into the rest of it.
    static ZT_ParamValueTable* place(void* block, const ZT_ParamValueCounts& counts);
};
