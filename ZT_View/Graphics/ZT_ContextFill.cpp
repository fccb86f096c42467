// The polygon fillers of ZT_Context: exact-area scan conversion.
//
// Design rules of this file:
// - Coverage is the exact area of the polygon inside each pixel square, not
//   a supersampled estimate. A row (or column) sweep keeps two accumulators
//   per pixel: the area an edge leaves in its own pixel, and the height it
//   carries to every pixel to its right. A running sum over the row turns
//   them into signed coverage; its magnitude, capped at 1, is the pixel's
//   coverage (nonzero winding: same-wound overlaps saturate, opposite-wound
//   sub-paths cut holes). All three fillers accumulate through this one
//   sweep (accumulateEdge): fillPath and fillPolygonTiled row by row,
//   fillPathVertical column by column.
// - The edge table and accumulators are per-thread scratch with fixed
//   capacities; a polygon beyond them is refused, never written past them.
// - Pixels between the edges of a row all share one coverage, so they are
//   composited as spans: an opaque span is a plain store of one pixel value.
//   That is where the time goes for GUI shapes (a radius-100 circle at
//   scale 2 has ~125,000 interior pixels and ~2,400 edge pixels).
// - Coordinates beyond +-2^22 pixels are projected onto that guard box
//   before they reach integer arithmetic; the projection keeps the coverage
//   of every pixel inside the box exact.
// - Compile with -ffp-contract=off: golden images are compared byte for byte.
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_ContextRenderer.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZT_View/Graphics/ZT_RasterScratch.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

using namespace ZT_Graphics;

ZT_Colour* ZT_ContextRenderer::requirePaint(ZT_Context& context) {
    if (context.m_paint == nullptr) {
        ZT_STD::printv("PaintColour is NULL");
        context.setColour(&context.m_ownColour);
    }
    return context.m_paint;
}

namespace {

constexpr double kGuard = 4194304.0;  // 2^22 pixels
// A polygon with more edges than this that is much taller than wide is
// swept column by column: each sweep line then crosses fewer edges.
constexpr int kVerticalSwitchEdges = 100;

// ---------------------------------------------------------------------------
// Edge table

struct EdgeTable {
    RasterScratch& scratch;
    int count = 0;
    bool overflow = false;
    double widthSum = 0.0, heightSum = 0.0;

    // (ax, ay) -> (bx, by) in sweep coordinates (pixels; x and y exchanged
    // for the column-wise fill). `index` names the path point for logs.
    void addSegment(float ax, float ay, float bx, float by, int index);

private:
    void addClamped(double ax, double ay, double bx, double by, int index);
    void addEdge(float ax, float ay, float bx, float by);
};

void EdgeTable::addSegment(float ax, float ay, float bx, float by, int index) {
    if (ay == by) {
        widthSum += std::fabs(static_cast<double>(bx) - ax);
        return;
    }
    float height = std::fabs(by - ay);
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) {
        if (std::isnan(height)) {
            ZT_STD::printv("numSegments %d", count);
            ZT_STD::printv("i %d", index);
            ZT_STD::printv("A.x %.7f", static_cast<double>(ax));
            ZT_STD::printv("A.y %.7f", static_cast<double>(ay));
            ZT_STD::printv("B.x %.7f", static_cast<double>(bx));
            ZT_STD::printv("B.y %.7f", static_cast<double>(by));
            ZT_STD::printv("height NaN");
            ZT_STD::printv("height %f", static_cast<double>(height));
        }
        return;  // a segment without finite ends has no place in the sweep
    }
    if (std::fabs(ax) > kGuard || std::fabs(ay) > kGuard || std::fabs(bx) > kGuard ||
        std::fabs(by) > kGuard) {
        addClamped(ax, ay, bx, by, index);
        return;
    }
    addEdge(ax, ay, bx, by);
}

// Splits the segment where it crosses the guard box and projects each piece
// onto the box. Moving every boundary point onto the box never sweeps
// across a point inside it, so coverage inside the box is unchanged.
void EdgeTable::addClamped(double ax, double ay, double bx, double by, int index) {
    double t[6] = {0.0, 1.0};
    int n = 2;
    double dx = bx - ax, dy = by - ay;
    for (double bound : {-kGuard, kGuard}) {
        if (dx != 0.0) {
            double s = (bound - ax) / dx;
            if (s > 0.0 && s < 1.0) t[n++] = s;
        }
        if (dy != 0.0) {
            double s = (bound - ay) / dy;
            if (s > 0.0 && s < 1.0) t[n++] = s;
        }
    }
    for (int i = 1; i < n; ++i)  // a handful of values: insertion sort
        for (int k = i; k > 0 && t[k - 1] > t[k]; --k) std::swap(t[k - 1], t[k]);
    auto clampToBox = [](double v) { return std::clamp(v, -kGuard, kGuard); };
    for (int i = 0; i + 1 < n; ++i) {
        float px = static_cast<float>(clampToBox(ax + t[i] * dx));
        float py = static_cast<float>(clampToBox(ay + t[i] * dy));
        float qx = static_cast<float>(clampToBox(ax + t[i + 1] * dx));
        float qy = static_cast<float>(clampToBox(ay + t[i + 1] * dy));
        if (py == qy) continue;  // along the top or bottom of the box: no edge
        addEdge(px, py, qx, qy);
    }
    (void)index;
}

void EdgeTable::addEdge(float ax, float ay, float bx, float by) {
    if (count >= RasterScratch::kEdgeCapacity) {
        overflow = true;
        return;
    }
    RasterEdge& e = scratch.edges[count++];
    bool upwards = ay > by;
    e.x0 = upwards ? bx : ax;
    e.y0 = upwards ? by : ay;
    e.x1 = upwards ? ax : bx;
    e.y1 = upwards ? ay : by;
    e.direction = upwards ? -1.0f : 1.0f;
    float height = e.y1 - e.y0;
    // An edge inside one row moves up to start on the row's top: its
    // coverage in that row is the same, and the sweep then meets it.
    if (height < 1.0f && std::floor(e.y0) == std::floor(e.y1)) {
        float top = std::floor(e.y0);
        e.y1 = e.y1 - (e.y0 - top);
        e.y0 = top;
    }
    e.vertical = e.x1 == e.x0;
    e.currentX = 0.0f;
    e.active = false;
    e.done = false;
    widthSum += std::fabs(static_cast<double>(e.x1) - e.x0);
    heightSum += height;
}

// Bounding box of the points in drawing units, separators excluded;
// all 0 for fewer than two points.
struct Bounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Bounds pathBounds(const vec2* points, int count) {
    Bounds b;
    if (count < 2) return b;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const vec2& p = points[i];
        if (isPathSeparator(p)) continue;
        if (first) {
            b.minX = b.maxX = p.x;
            b.minY = b.maxY = p.y;
            first = false;
            continue;
        }
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

// Builds the edges of a separated point list mapped by scale and origin.
// Every sub-path is closed from its last point back to its first.
void buildEdges(EdgeTable& table, const vec2* points, int count, float scale, vec2 origin,
                bool transposed) {
    int subPathStart = 0;
    for (int i = 0; i < count; ++i) {
        if (isPathSeparator(points[i])) {
            subPathStart = i + 1;
            continue;
        }
        bool closes = i + 1 >= count || isPathSeparator(points[i + 1]);
        const vec2& a = points[i];
        const vec2& b = closes ? points[subPathStart] : points[i + 1];
        float ax = a.x * scale + origin.x, ay = a.y * scale + origin.y;
        float bx = b.x * scale + origin.x, by = b.y * scale + origin.y;
        if (transposed)
            table.addSegment(ay, ax, by, bx, i);
        else
            table.addSegment(ax, ay, bx, by, i);
    }
}

// Orders the edges by upper end, then lower end, into sc.order. The
// remaining keys only make the order of otherwise equal edges (which
// decides the order in which their areas are added up) independent of the
// sorting algorithm. Sorting 16-byte keys rather than the 28-byte edges
// halves the sort, a tenth of a large circle's fill.
uint32_t orderedBits(float v) {
    uint32_t bits;
    v += 0.0f;  // -0 sorts as 0
    std::memcpy(&bits, &v, 4);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

void sortEdges(RasterScratch& sc, int count) {
    const RasterEdge* edges = sc.edges;
    RasterScratch::SortKey* keys = sc.sortKeys;
    for (int i = 0; i < count; ++i)
        keys[i] = {
            (static_cast<uint64_t>(orderedBits(edges[i].y0)) << 32) | orderedBits(edges[i].y1), i};
    std::sort(keys, keys + count,
              [edges](const RasterScratch::SortKey& a, const RasterScratch::SortKey& b) {
                  if (a.key != b.key) return a.key < b.key;
                  const RasterEdge& p = edges[a.edge];
                  const RasterEdge& q = edges[b.edge];
                  if (p.x0 != q.x0) return p.x0 < q.x0;
                  if (p.x1 != q.x1) return p.x1 < q.x1;
                  if (p.direction != q.direction) return p.direction < q.direction;
                  return a.edge < b.edge;
              });
    for (int i = 0; i < count; ++i) sc.order[i] = keys[i].edge;
}

// The bounds and edges of a fill, the accumulators sized for `positions`
// per line; false (logged) when the polygon has more edges than the table.
bool prepareEdges(EdgeTable& table, Bounds& box, const vec2* points, int count, float scale,
                  vec2 origin, bool transposed, int positions, const char* what) {
    if (points == nullptr) count = 0;
    box = pathBounds(points, count);
    table.scratch.reserveColumns(positions);
    buildEdges(table, points, count, scale, origin, transposed);
    if (table.overflow) {
        ZT_STD::printv("%s: more than %d edges, polygon not drawn", what,
                       RasterScratch::kEdgeCapacity);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sweep

// floor() for coordinates inside the guard box, where the conversion cannot
// overflow; the library floor costs a fifth of a small fill.
inline int floorInGuard(float v) {
    int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i));
}

struct LineState {
    float leftSum;  // height of edges wholly left of position 0
    float maxX;     // rightmost point an edge reached
    bool painted;
    int numSpans;
};

// Accumulates one edge's part of line [r, b) into the accumulators.
inline void accumulateEdge(RasterEdge& e, float r, float b, int lineEnd, float* area, float* cover,
                           LineState& line, int* spanLo, int* spanHi) {
    if (!e.active && e.y1 < r) {
        e.done = true;  // wholly above: never takes part again
        return;
    }
    bool crossing = (e.y0 - b) * (e.y1 - b) <= 0.0f && e.y0 != e.y1;
    float h, xStart, xEnd;
    if (crossing) {
        // (A vertical edge needs no division: the product below is 0.)
        xEnd = e.vertical ? e.x1 : e.x1 + (e.x0 - e.x1) * (e.y1 - b) / (e.y1 - e.y0);
        if (e.active) {
            h = 1.0f;
            xStart = e.currentX;
        } else {
            h = b - e.y0;
            xStart = e.x0;
            e.active = true;
        }
        e.currentX = xEnd;
    } else if (e.active) {
        // Ends inside this line.
        h = e.y1 - r;
        xStart = e.currentX;
        xEnd = e.x1;
        e.active = false;
        e.done = true;
    } else {
        if (e.y1 < b) e.done = true;
        return;
    }
    if (h < 0.000001f) return;

    float L = std::min(xStart, xEnd), N = std::max(xStart, xEnd);
    int j = floorInGuard(L), a = floorInGuard(N);
    line.maxX = std::max(line.maxX, N);
    if (j >= lineEnd) return;
    float K = e.direction * h;
    if (a < 0) {
        // Wholly left of position 0: it covers the whole visible line. The
        // line must be composited even when no other edge touches it.
        line.leftSum += K;
        line.painted = true;
        return;
    }
    int last;
    if (e.vertical) {
        area[j] += (static_cast<float>(j + 1) - L) * K;
        last = j;
    } else if (j == a) {
        // Within one pixel: the band right of the piece is a trapezoid.
        const double centre = (static_cast<double>(L) + N) / 2.0;
        area[j] = static_cast<float>(area[j] + (static_cast<double>(j + 1) - centre) * K);
        last = j;
    } else {
        // Each pixel gets the integral over its width of F(x), the part of
        // the line's height K the piece has passed left of x: 0 up to L,
        // rising linearly to K at N. F is taken from the piece's own ends in
        // this line, never from the edge's slope: a near-vertical side (a
        // stroked rectangle's, whose miter corners lie a few float steps off
        // the rectangle's lines, has a slope of ~10^7) then gives its exact
        // area, where the slope times its squared offsets lost it all.
        // Every term below stays within K: the first pixel's d is at most
        // the piece's width, the middle pixels exist only for a piece wider
        // than a pixel.
        last = a >= lineEnd ? lineEnd - 1 : a;
        const double l = L, rate = K / (static_cast<double>(N) - l);
        int i = std::max(j, 0);
        if (i == j) {  // the first pixel: a triangle
            const double d = static_cast<double>(j + 1) - l;
            area[j] = static_cast<float>(area[j] + rate * d * d / 2.0);
            ++i;
        }
        for (const int middleEnd = std::min(a, lineEnd); i < middleEnd; ++i)
            area[i] = static_cast<float>(area[i] + rate * (static_cast<double>(i) + 0.5 - l));
        if (last == a) {  // the last pixel: a trapezoid, then the full height
            const double passed = (static_cast<double>(a) - l) * rate;
            const double w = static_cast<double>(N) - a;
            area[a] = static_cast<float>(area[a] + (passed + K) / 2.0 * w + K * (1.0 - w));
        }
    }
    cover[last] += K;
    line.painted = true;
    spanLo[line.numSpans] = std::max(j, 0);
    spanHi[line.numSpans] = last;
    ++line.numSpans;
}

// Sorts and merges the touched ranges of a line; returns their number.
int mergeSpans(int* lo, int* hi, int n) {
    if (n <= 1) return n;
    bool ordered = true;  // the usual case: two edges, left one first
    for (int i = 1; i < n && ordered; ++i) ordered = hi[i - 1] + 1 < lo[i];
    if (ordered) return n;
    if (n <= 16) {
        for (int i = 1; i < n; ++i) {
            int l = lo[i], h = hi[i], k = i;
            for (; k > 0 && lo[k - 1] > l; --k) {
                lo[k] = lo[k - 1];
                hi[k] = hi[k - 1];
            }
            lo[k] = l;
            hi[k] = h;
        }
    } else {
        // Many edges in one line (a dense zigzag): sort index pairs, on the
        // stack up to 512 of them, so that a filled curve of a few hundred
        // points along its zero line (the EQ views' bands) allocates nothing.
        constexpr int kStackSpans = 512;
        std::pair<int, int> local[kStackSpans];
        std::vector<std::pair<int, int>> heap;
        std::pair<int, int>* spans = local;
        if (n > kStackSpans) {
            heap.resize(static_cast<size_t>(n));
            spans = heap.data();
        }
        for (int i = 0; i < n; ++i) spans[i] = {lo[i], hi[i]};
        std::sort(spans, spans + n);
        for (int i = 0; i < n; ++i) {
            lo[i] = spans[i].first;
            hi[i] = spans[i].second;
        }
    }
    int m = 0;
    for (int i = 1; i < n; ++i) {
        if (lo[i] <= hi[m] + 1) {
            hi[m] = std::max(hi[m], hi[i]);
        } else {
            ++m;
            lo[m] = lo[i];
            hi[m] = hi[i];
        }
    }
    return m + 1;
}

// Walks one line: touched pixels one by one, the stretches between them as
// spans of one coverage. Every touched accumulator cell is reset, also
// those outside [start, end) (a cell left behind would leak into a later
// line).
template <class Compositor>
void compositeLine(Compositor& comp, const LineState& line, float* area, float* cover, int* lo,
                   int* hi, int start, int end) {
    int spans = mergeSpans(lo, hi, line.numSpans);
    float S = line.leftSum;
    int col = start;
    for (int k = 0; k < spans; ++k) {
        int gapEnd = std::min(lo[k], end);
        if (col < gapEnd) comp.span(col, gapEnd, S);
        for (int i = lo[k]; i <= hi[k]; ++i) {
            float c = area[i] + S;
            S += cover[i];
            area[i] = 0.0f;
            cover[i] = 0.0f;
            if (i >= start && i < end) comp.pixel(i, c);
        }
        col = std::max(col, hi[k] + 1);
    }
    if (col < end) comp.span(col, end, S);
}

struct SweepRange {
    int first, last;  // lines [first, last)
    int start;        // first position composited (clip)
    int lineEnd;      // positions beyond are neither accumulated nor composited
};

// Passes compositing calls on and records them.
template <class Compositor>
struct Recorder {
    Compositor& comp;
    std::vector<LineCall>& calls;
    void pixel(int i, float c) {
        calls.push_back({i, -1, c});
        comp.pixel(i, c);
    }
    void span(int i0, int i1, float c) {
        calls.push_back({i0, i1, c});
        comp.span(i0, i1, c);
    }
};

// Whether every active edge is vertical and crosses line [r, b) whole. Such
// a line accumulates exactly what the one before it did when that one was
// steady too and no edge joined or left in between.
inline bool isSteadyLine(const RasterEdge* edges, const int* active, int numActive, float b) {
    for (int k = 0; k < numActive; ++k) {
        const RasterEdge& e = edges[active[k]];
        if (!e.vertical || !e.active || e.y1 < b) return false;
    }
    return true;
}

// Sweeps the sorted edges over lines [first, last). For each line the
// compositor's beginLine(r) is called; compositeLine() when the line got a
// contribution, else the compositor's emptyLine(r). Runs of steady lines
// (vertical sides: rectangles, frames) replay the first one's calls: their
// edges' state does not change, so skipping them is exact, and it halves
// the cost of small rectangles.
template <class Compositor>
void sweep(RasterScratch& sc, int edgeCount, const SweepRange& range, Compositor& comp) {
    RasterEdge* edges = sc.edges;
    float* area = sc.area.data();
    float* cover = sc.cover.data();
    int* active = sc.activeList;
    const float first = static_cast<float>(range.first);
    const int start = std::max(range.start, 0);
    for (int i = 0; i < edgeCount; ++i) {
        RasterEdge& e = edges[i];
        if ((e.y0 - first) * (e.y1 - first) <= 0.0f) {
            e.active = true;
            e.currentX = e.x1 + (e.x0 - e.x1) * (e.y1 - first) / (e.y1 - e.y0);
        } else {
            e.active = false;
            e.done = first > e.y1;
        }
    }
    int next = 0, numActive = 0;
    bool replayable = false;  // sc.steadyLine holds the previous line's calls
    bool steadyPainted = false;
    int steadyEnd = 0;
    for (int r = range.first; r < range.last; ++r) {
        const float rf = static_cast<float>(r), b = static_cast<float>(r + 1);
        // Edges join in sorted order and the list keeps that order, so the
        // accumulators add up edge by edge in the same order every time.
        bool joined = false;
        while (next < edgeCount && edges[sc.order[next]].y0 <= b) {
            if (!edges[sc.order[next]].done) {
                active[numActive++] = sc.order[next];
                joined = true;
            }
            ++next;
        }
        const bool steady = !joined && isSteadyLine(edges, active, numActive, b);
        if (steady && replayable) {
            if (!steadyPainted) {
                comp.emptyLine(r);
                continue;
            }
            comp.beginLine(r, start, steadyEnd);
            for (const LineCall& call : sc.steadyLine) {
                if (call.i1 < 0)
                    comp.pixel(call.i0, call.coverage);
                else
                    comp.span(call.i0, call.i1, call.coverage);
            }
            continue;
        }
        LineState line{0.0f, 0.0f, false, 0};
        int kept = 0;
        for (int k = 0; k < numActive; ++k) {
            RasterEdge& e = edges[active[k]];
            accumulateEdge(e, rf, b, range.lineEnd, area, cover, line, sc.spanLo, sc.spanHi);
            if (!e.done) active[kept++] = active[k];
        }
        numActive = kept;
        replayable = steady;
        steadyPainted = line.painted;
        if (!line.painted) {
            comp.emptyLine(r);
            continue;
        }
        int end = std::min(-floorInGuard(-line.maxX), range.lineEnd);  // ceil
        comp.beginLine(r, start, end);
        if (steady) {
            steadyEnd = end;
            sc.steadyLine.clear();
            Recorder<Compositor> recorder{comp, sc.steadyLine};
            compositeLine(recorder, line, area, cover, sc.spanLo, sc.spanHi, start, end);
        } else {
            compositeLine(comp, line, area, cover, sc.spanLo, sc.spanHi, start, end);
        }
    }
}

// ---------------------------------------------------------------------------
// Compositors. `pixel(i, c)` takes signed coverage c of position i, `span`
// a run of positions sharing one coverage. Positions step by `step` bytes
// (4 along a row, the row length down a column).

struct RowColour {
    float r, g, b;  // straight channels, clamped to 0..1
    float A;        // alpha * 255, clamped to 0..255

    void set(const ZT_Colour& c) {
        r = clampUnit(c.getRed());
        g = clampUnit(c.getGreen());
        b = clampUnit(c.getBlue());
        A = clampUnit(c.getAlpha()) * 255.0f;
    }
    float strength(float coverage) const { return std::min(1.0f, std::fabs(coverage)) * A; }
};

inline void storePixel(uint8_t* p, const uint8_t src[4]) {
    std::memcpy(p, src, 4);
}

// Source over with coverage v: k = 255 - trunc(v), byte = ((byte * k + 127)
// >> 8) + trunc(channel * v), alpha likewise with trunc(v). v is the
// coverage capped at 1 times alpha, or with kCapProduct (fillPolygonTiled)
// coverage times alpha capped at 255.
template <bool kContiguous, bool kCapProduct = false>
struct SourceOver {
    uint8_t* base = nullptr;
    std::ptrdiff_t step = 4;
    RowColour colour{};

    float strength(float c) const {
        return kCapProduct ? std::min(255.0f, std::fabs(colour.A * c)) : colour.strength(c);
    }

    void beginLine(uint8_t* lineBase) { base = lineBase; }
    void source(float v, uint8_t src[4]) const {
        src[0] = static_cast<uint8_t>(static_cast<int>(colour.r * v));
        src[1] = static_cast<uint8_t>(static_cast<int>(colour.g * v));
        src[2] = static_cast<uint8_t>(static_cast<int>(colour.b * v));
        src[3] = static_cast<uint8_t>(static_cast<int>(v));
    }
    static void over(uint8_t* p, int k, const uint8_t src[4]) {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(((p[c] * k + 127) >> 8) + src[c]);
    }
    void pixel(int i, float c) {
        float v = strength(c);
        if (v < 1.0f) return;
        uint8_t src[4];
        source(v, src);
        over(base + i * step, 255 - src[3], src);
    }
    void span(int i0, int i1, float c) {
        float v = strength(c);
        if (v < 1.0f) return;
        uint8_t src[4];
        source(v, src);
        int k = 255 - src[3];
        if (kContiguous) {
            uint8_t* p = base + i0 * 4;
            int n = i1 - i0;
            // Four pixels at a time against a 16-byte copy of the source, so
            // that the compiler keeps all lanes in one vector.
            uint8_t pattern[16];
            for (int b = 0; b < 16; ++b) pattern[b] = src[b & 3];
            if (k == 0) {
                int i = 0;
                for (; i + 4 <= n; i += 4, p += 16) std::memcpy(p, pattern, 16);
                for (; i < n; ++i, p += 4) std::memcpy(p, src, 4);
            } else {
                int i = 0;
                for (; i + 4 <= n; i += 4, p += 16)
                    for (int b = 0; b < 16; ++b)
                        p[b] = static_cast<uint8_t>(((p[b] * k + 127) >> 8) + pattern[b]);
                for (; i < n; ++i, p += 4) over(p, k, src);
            }
        } else {
            for (int i = i0; i < i1; ++i) {
                if (k == 0)
                    storePixel(base + i * step, src);
                else
                    over(base + i * step, k, src);
            }
        }
    }
};

// Any blend mode through blendPixel, optionally with a shader.
struct BlendThrough {
    uint8_t* base = nullptr;
    std::ptrdiff_t step = 4;
    RowColour colour{};
    const ZT_Colour* rowColour = nullptr;
    int mode = kBlendNormal;
    const ZT_Context::PixelShader* shader = nullptr;
    vec2 origin{};
    int line = 0;  // the row, for the shader's position

    void pixel(int i, float c) {
        float v = colour.strength(c);
        if (v < 1.0f) return;
        uint8_t src[4];
        if (shader != nullptr) {
            ZT_Colour shaded;
            shaded.copyRGBA(rowColour);
            vec2 position = {static_cast<float>(i) - origin.x + 0.5f,
                             static_cast<float>(line) - origin.y + 0.5f};
            (*shader)(&position, &shaded);
            src[0] = static_cast<uint8_t>(static_cast<int>(clampUnit(shaded.getRed()) * v));
            src[1] = static_cast<uint8_t>(static_cast<int>(clampUnit(shaded.getGreen()) * v));
            src[2] = static_cast<uint8_t>(static_cast<int>(clampUnit(shaded.getBlue()) * v));
        } else {
            src[0] = static_cast<uint8_t>(static_cast<int>(colour.r * v));
            src[1] = static_cast<uint8_t>(static_cast<int>(colour.g * v));
            src[2] = static_cast<uint8_t>(static_cast<int>(colour.b * v));
        }
        src[3] = static_cast<uint8_t>(static_cast<int>(v));
        blendPixel(base + i * step, src, mode);
    }
    void span(int i0, int i1, float c) {
        for (int i = i0; i < i1; ++i) pixel(i, c);
    }
};

// Blend mode 11 in the row-wise fill: the shape is a mask. Inside the
// composited range a covered pixel keeps its bytes scaled by trunc(v);
// every other pixel of the row, clip or not, becomes transparent.
struct AlphaMask {
    uint8_t* base = nullptr;
    RowColour colour{};

    void pixel(int i, float c) {
        float v = colour.strength(c);
        uint8_t* p = base + i * 4;
        if (v < 1.0f) {
            std::memset(p, 0, 4);
            return;
        }
        int t = static_cast<int>(v);
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>((p[k] * t + 127) >> 8);
    }
    void span(int i0, int i1, float c) {
        for (int i = i0; i < i1; ++i) pixel(i, c);
    }
};

// Adapts a compositor to the sweep: where a line starts in the buffer, its
// row colour, and what an empty line does.
template <class Inner>
struct RowSweep {
    Inner inner;
    uint8_t* pixels;
    int stride, width;
    const ZT_Colour* paint;
    bool gradient;
    float top, height;  // the gradient runs from pixel row `top` over `height` rows
    bool maskRows;      // blend mode 11: clear what the shape does not cover
    ZT_Colour rowColour;

    uint8_t* row(int r) { return pixels + static_cast<size_t>(r) * stride * 4; }
    void beginLine(int r, int start, int end) {
        if (gradient) {
            rowColour.setFromGradient(paint, (static_cast<float>(r) - top) / height);
            inner.colour.set(rowColour);
        }
        inner.base = row(r);
        if constexpr (requires { inner.line; }) inner.line = r;
        if (maskRows) {
            // Outside [start, end) the row is cleared across its whole width.
            std::memset(row(r), 0, static_cast<size_t>(std::min(start, width)) * 4);
            int from = std::max(end, start);
            if (from < width)
                std::memset(row(r) + static_cast<size_t>(from) * 4, 0,
                            static_cast<size_t>(width - from) * 4);
        }
    }
    void emptyLine(int r) {
        if (maskRows) std::memset(row(r), 0, static_cast<size_t>(width) * 4);
    }
    void pixel(int i, float c) { inner.pixel(i, c); }
    void span(int i0, int i1, float c) { inner.span(i0, i1, c); }
};

template <class Inner>
struct ColumnSweep {
    Inner inner;
    uint8_t* pixels;
    int stride;

    void beginLine(int column, int, int) {
        inner.base = pixels + static_cast<size_t>(column) * 4;
        inner.step = static_cast<std::ptrdiff_t>(stride) * 4;
    }
    void emptyLine(int) {}
    void pixel(int i, float c) { inner.pixel(i, c); }
    void span(int i0, int i1, float c) { inner.span(i0, i1, c); }
};

}  // namespace

// ---------------------------------------------------------------------------

void ZT_Context::fillPath(vec2* points, int count, const PixelShader* shader) {
    if (m_pixels == nullptr) return;
    ZT_Colour* paint = ZT_ContextRenderer::requirePaint(*this);
    const float s = m_scaleFactor;
    RasterScratch& sc = rasterScratch();
    EdgeTable table{sc};
    Bounds box;
    if (!prepareEdges(table, box, points, count, s, m_origin, false, m_width, "fillPath")) return;
    if (table.count > kVerticalSwitchEdges && shader == nullptr &&
        table.heightSum > 2.0 * table.widthSum && !paint->isGradient()) {
        fillPathVertical(points, count);
        return;
    }
    sortEdges(sc, table.count);

    // Rows of the clip and of the shape, in pixels. The shape's rows are
    // mapped like its points (point * scale + origin).
    const ZT_Rect& clip = m_clip;
    int clipTop = truncToInt(static_cast<double>(clip.y * s));
    int clipBottom = ceilToInt(static_cast<double>((clip.y + clip.h) * s));
    int clipLeft = truncToInt(static_cast<double>(clip.x * s));
    int rowEnd = std::min(ceilToInt(static_cast<double>((clip.x + clip.w) * s)), m_width);
    float shapeTopF = std::min(box.minY * s, box.maxY * s) + m_origin.y;
    float shapeHeight = std::fabs((box.maxY - box.minY) * s);
    int shapeTop = floorToInt(shapeTopF);
    int shapeBottom = ceilToInt(static_cast<double>(shapeTopF) + shapeHeight);
    if (shapeTop >= clipBottom || shapeBottom < clipTop) return;
    SweepRange range{std::max({shapeTop, clipTop, 0}),
                     std::min({shapeBottom, clipBottom, m_height}), clipLeft, rowEnd};

    const bool mask = m_blendMode == kBlendAlpha;
    if (mask) {
        // Everything above and below the swept rows is outside the shape.
        for (int r = 0; r < m_height; ++r)
            if (r < range.first || r >= range.last)
                std::memset(m_pixels + static_cast<size_t>(r) * m_stride * 4, 0,
                            static_cast<size_t>(m_width) * 4);
    }

    auto setUp = [&](auto& rs) {
        rs.pixels = m_pixels;
        rs.stride = m_stride;
        rs.width = m_width;
        rs.paint = paint;
        rs.gradient = paint->isGradient();
        rs.top = shapeTopF;
        rs.height = shapeHeight;
        rs.maskRows = mask;
        rs.rowColour.copyRGBA(paint);
        rs.inner.colour.set(rs.rowColour);
    };
    if (mask) {
        RowSweep<AlphaMask> rs{};
        setUp(rs);
        sweep(sc, table.count, range, rs);
    } else if (m_blendMode == kBlendNormal && shader == nullptr) {
        RowSweep<SourceOver<true>> rs{};
        setUp(rs);
        sweep(sc, table.count, range, rs);
    } else {
        RowSweep<BlendThrough> rs{};
        setUp(rs);
        rs.inner.rowColour = &rs.rowColour;
        rs.inner.mode = m_blendMode;
        rs.inner.shader = shader;
        rs.inner.origin = m_origin;
        sweep(sc, table.count, range, rs);
    }
}

void ZT_Context::fillPathVertical(vec2* points, int count) {
    if (m_pixels == nullptr) return;
    ZT_Colour* paint = ZT_ContextRenderer::requirePaint(*this);
    const float s = m_scaleFactor;
    RasterScratch& sc = rasterScratch();
    EdgeTable table{sc};
    Bounds box;
    if (!prepareEdges(table, box, points, count, s, m_origin, true, m_height, "fillPathVertical"))
        return;
    sortEdges(sc, table.count);

    const ZT_Rect& clip = m_clip;
    float shapeLeftF = std::min(box.minX * s, box.maxX * s) + m_origin.x;
    float shapeWidth = std::fabs((box.maxX - box.minX) * s);
    SweepRange range{
        std::max({floorToInt(shapeLeftF), truncToInt(static_cast<double>(clip.x * s)), 0}),
        std::min({ceilToInt(static_cast<double>(shapeLeftF) + shapeWidth),
                  ceilToInt(static_cast<double>((clip.x + clip.w) * s)), m_width}),
        truncToInt(static_cast<double>(clip.y * s)),
        std::min(ceilToInt(static_cast<double>((clip.y + clip.h) * s)), m_height)};

    ZT_Colour colour;
    colour.setFromGradient(paint, 0.0f);
    if (m_blendMode == kBlendNormal) {
        ColumnSweep<SourceOver<false>> cs{{}, m_pixels, m_stride};
        cs.inner.colour.set(colour);
        sweep(sc, table.count, range, cs);
    } else {
        ColumnSweep<BlendThrough> cs{{}, m_pixels, m_stride};
        cs.inner.colour.set(colour);
        cs.inner.rowColour = &colour;
        cs.inner.mode = m_blendMode;
        sweep(sc, table.count, range, cs);
    }
}

// ---------------------------------------------------------------------------
// Whole-buffer fill: the rows' sweep without clip, scale or separators.

void ZT_Context::fillPolygonTiled(vec2* points, int count) {
    if (m_pixels == nullptr || points == nullptr || count < 2) return;
    ZT_Colour* paint = ZT_ContextRenderer::requirePaint(*this);
    RasterScratch& sc = rasterScratch();
    EdgeTable table{sc};
    sc.reserveColumns(m_width);
    // Every point is a corner, at point + origin; the last closes to the first.
    for (int i = 0; i < count; ++i) {
        const vec2& a = points[i];
        const vec2& b = points[(i + 1) % count];
        table.addSegment(a.x + m_origin.x, a.y + m_origin.y, b.x + m_origin.x, b.y + m_origin.y, i);
    }
    if (table.overflow) {
        ZT_STD::printv("fillPolygonTiled: more than %d edges, polygon not drawn",
                       RasterScratch::kEdgeCapacity);
        return;
    }
    if (table.count == 0) return;
    sortEdges(sc, table.count);
    float top = sc.edges[0].y0, bottom = sc.edges[0].y1;
    for (int i = 1; i < table.count; ++i) {
        top = std::min(top, sc.edges[i].y0);
        bottom = std::max(bottom, sc.edges[i].y1);
    }
    const SweepRange range{std::max(floorToInt(top), 0), std::min(ceilToInt(bottom), m_height), 0,
                           m_width};
    if (range.first >= range.last) return;
    RowSweep<SourceOver<true, true>> rs{};
    rs.pixels = m_pixels;
    rs.stride = m_stride;
    rs.width = m_width;
    rs.paint = paint;
    rs.inner.colour.set(*paint);
    sweep(sc, table.count, range, rs);
}

void ZT_Context::fillPathWithColour(vec2* points, int count, ZT_Colour* paint) {
    ZT_Colour* saved = m_paint;
    m_paint = paint;
    fillPath(points, count, nullptr);
    m_paint = saved;
}
