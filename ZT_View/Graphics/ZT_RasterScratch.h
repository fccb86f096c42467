// Working storage of the software renderer, one set per painting thread.
//
// The fillers and the stroker need large scratch arrays (the edge table, the
// row accumulators, the stroke's working copy and outline, the shape
// polygon). The main thread and the cable-painting
// thread paint at the same time, so these are per thread: allocated on a
// thread's first fill and freed when it ends. A thread that never draws
// (the audio thread) never pays for them: the thread-local slot is one
// pointer.
//
// Capacities are fixed; work beyond them is refused with a log line rather
// than written past the end. The row accumulators alone grow with the
// widest buffer they have served.
//
// Thread contract: each thread uses only its own set (rasterScratch()).
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <vector>

namespace ZT_Graphics {

// One non-horizontal polygon segment in buffer pixels, ordered so that
// y0 < y1 (for the column-wise fill x and y are exchanged throughout).
struct RasterEdge {
    float x0, y0;     // upper end
    float x1, y1;     // lower end
    float direction;  // +1 running down in path order, -1 running up
    float currentX;   // where the edge crosses the top of the current row
    bool vertical;    // x0 == x1
    bool active;      // crosses the top of the current row
    bool done;        // ends above the current row
};

// One compositing call of a swept line: a pixel (i1 < 0) or a span
// [i0, i1) with its signed coverage.
struct LineCall {
    int i0, i1;
    float coverage;
};

struct RasterScratch {
    static constexpr int kEdgeCapacity = 16380;
    static constexpr int kOutlineCapacity = 16384;
    static constexpr int kStrokeCapacity = 16384;
    static constexpr int kPolygonCapacity = 12292;

    RasterEdge edges[kEdgeCapacity];
    // The edges in sweep order (by upper end, then lower end), as indices.
    int order[kEdgeCapacity];
    struct SortKey {
        uint64_t key;  // upper and lower end, as ordered bits
        int edge;
    } sortKeys[kEdgeCapacity];
    int activeList[kEdgeCapacity];
    // Column ranges that the edges touched in the current row, so that the
    // compositing pass fills the stretches between them as spans.
    int spanLo[kEdgeCapacity], spanHi[kEdgeCapacity];
    // Row accumulators, indexed by pixel column (pixel row when filling
    // column-wise): the area each edge leaves in its own pixel, and the
    // height it carries to every pixel right of it. All zero between rows.
    std::vector<float> area, cover;
    // The calls of the last line whose edges were all vertical and crossed
    // it whole: the lines after it, while nothing changes, repeat them.
    std::vector<LineCall> steadyLine;
    vec2 stroke[kStrokeCapacity + 2];  // the stroke's working copy of its path
    vec2 outline[kOutlineCapacity];
    vec2 polygon[kPolygonCapacity];  // circles, arcs and lines are built here

    // Makes the row accumulators hold at least `columns` entries.
    void reserveColumns(int columns);
};

RasterScratch& rasterScratch();

}  // namespace ZT_Graphics
