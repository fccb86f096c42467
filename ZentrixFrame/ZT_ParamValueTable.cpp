/*
 * Measures and lays out a single memory block that holds the table header followed by its arrays.
 * Both public functions run the same walk, so the size reported and the pointers handed out agree
 * as long as the counts are the same. A caller asks for the size, supplies a zeroed block, then
 * places the table in it.
 */
#include "ZentrixFrame/ZT_ParamValueTable.h"

#include <new>

namespace {

// Rounds up to a multiple of 16: 20 becomes 32, while 0 and 32 stay as they are.
constexpr size_t align16(size_t n) {
    return (n + 15) & ~size_t(15);
}

// Walks the arrays in their order; with a base it also points them.
struct Layout {
    uint8_t* base;
    size_t offset;

    template <class T>
    T* take(size_t count) {
        T* at = base ? reinterpret_cast<T*>(base + offset) : nullptr;
        // A count of 0 takes no room, so that array's pointer equals the next one's and must not
        // be read through.
        offset += align16(sizeof(T) * count);
        return at;
    }
};

// The order of the take calls is the memory order; a new array needs a take here and a pointer
// assignment below.
size_t layOut(ZT_ParamValueTable* table, uint8_t* base, const ZT_ParamValueCounts& c) {
    Layout l{base, align16(sizeof(ZT_ParamValueTable))};
    const size_t n = size_t(c.parameters), s = size_t(c.smoothed), g = size_t(c.sources);
    float* values = l.take<float>(n);
    void** storage = l.take<void*>(n);
    int32_t* slotOf = l.take<int32_t>(n);
    int32_t* marks = l.take<int32_t>(n);
    int32_t* touched = l.take<int32_t>(n);
    int32_t* published = l.take<int32_t>(n);
    int32_t* queue = l.take<int32_t>(s);
    ZT_SmoothingSlot* slots = l.take<ZT_SmoothingSlot>(s);
    ZT_MetaEntry* meta = l.take<ZT_MetaEntry>(size_t(c.metaEntries));
    int32_t* sourceTotals = l.take<int32_t>(g);
    int32_t* sourceDefined = l.take<int32_t>(g);
    int32_t* subsetMap = l.take<int32_t>(g);
    int32_t* modulatable = l.take<int32_t>(size_t(c.modulatable));
    int32_t* axisIds = l.take<int32_t>(size_t(c.axes));
    if (table) {
        table->values = values;
        table->storage = storage;
        table->slotOf = slotOf;
        table->marks = marks;
        table->touched = touched;
        table->published = published;
        table->queue = queue;
        table->slots = slots;
        table->meta = meta;
        table->sourceTotals = sourceTotals;
        table->sourceDefined = sourceDefined;
        table->subsetMap = subsetMap;
        table->modulatable = modulatable;
        table->axisIds = axisIds;
    }
    return l.offset;
}

}  // namespace

size_t ZT_ParamValueTable::bytesFor(const ZT_ParamValueCounts& counts) {
    return layOut(nullptr, nullptr, counts);
}

ZT_ParamValueTable* ZT_ParamValueTable::place(void* block, const ZT_ParamValueCounts& counts) {
    // Constructs the header only: the arrays keep the block's zeros, so slotOf reads 0, not -1,
    // until it is filled.
    auto* table = new (block) ZT_ParamValueTable;
    table->counts = counts;
    layOut(table, static_cast<uint8_t*>(block), counts);
    return table;
}
