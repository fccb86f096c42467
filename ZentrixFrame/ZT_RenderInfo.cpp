/*
 * Computes the sizes of the areas behind the render record and points the record's fields at them.
 * The size query and the placement share one calculation, so both need the same layout values.
 * Placement walks a byte pointer through the areas in their fixed order, each step matching one
 * computed size.
 */
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

struct AreaSizes {
    size_t lanes, channelArea, bus, dry, routes, circuitLists, currentValues, total;
};

AreaSizes sizesOf(const ZT_RenderLayout& l) {
    const size_t B = size_t(l.blockRecords), C = size_t(l.channelsPerBus);
    const size_t X = size_t(l.busChannels), M = size_t(l.matrixSlots), K = size_t(l.circuits);
    AreaSizes s{};
    s.total = sizeof(ZT_RenderInfo) + 68 * B + 2816 * C + 256 * X + 64 * M + 12 * K + 8 * M * K;
    s.lanes = 64 * B;
    s.channelArea = 192 * C * sizeof(float);
    s.bus = 64 * (X + C) * sizeof(float);
    s.routes = 64 * M;
    s.circuitLists = (3 * K + 2 * M * K) * sizeof(int32_t);
    // This comes to 1,792 C bytes; a new area must also be added to the total, or it shrinks the
    // dry area.
    s.currentValues = B * sizeof(float);
    // Whatever the listed areas leave (256 C floats plus 768 C bytes) is
    // the dry area.
    s.dry = s.total - sizeof(ZT_RenderInfo) - s.lanes - s.channelArea - s.bus - s.routes -
            s.circuitLists - s.currentValues;
    return s;
}

}  // namespace

size_t ZT_RenderInfo::arenaPartSize(const ZT_RenderLayout& layout) {
    return sizesOf(layout).total;
}

uint8_t* ZT_RenderInfo::placeAreas(const ZT_RenderLayout& layout) {
    const AreaSizes s = sizesOf(layout);
    const int32_t M = layout.matrixSlots, K = layout.circuits;
    uint8_t* p = reinterpret_cast<uint8_t*>(this) + sizeof(ZT_RenderInfo);

    blockRecords = reinterpret_cast<ZT_BlockRecord*>(p);
    blockRecordCount = layout.blockRecords;
    p += s.lanes;
    moduleScratch = reinterpret_cast<float*>(p);
    p += s.channelArea;
    engineBus = reinterpret_cast<float*>(p);
    // Counts X only, although the bus area has room for C more channels behind them.
    busChannels = layout.busChannels;
    p += s.bus;
    dryArea = reinterpret_cast<float*>(p);
    // At 256 bytes a channel this gives 7 C channels, so 14 for stereo.
    dryChannels = int32_t(s.dry / (ZT_CHUNK_FRAMES * sizeof(float)));
    p += s.dry;
    routes = M > 0 ? reinterpret_cast<ZT_ModRoute*>(p) : nullptr;
    routeCount = M;
    p += s.routes;
    // One int32 run split by index: with K = 2 and M = 3 the lists start at 0, 2, 4, 10 and 12 and
    // end at 18.
    int32_t* lists = reinterpret_cast<int32_t*>(p);
    circuitCount = K;
    circuitModules = lists;
    circuitApplyCounts = lists + K;
    circuitApplyEntries = lists + 2 * K;
    circuitRestoreCounts = lists + 2 * K + M * K;
    circuitRestoreEntries = lists + 3 * K + M * K;
    p += s.circuitLists;
    currentValues = reinterpret_cast<float*>(p);
    p += s.currentValues;
    // The end is a multiple of 4 but not necessarily of 16, so stricter data placed here needs
    // aligning first.
    return p;
}
