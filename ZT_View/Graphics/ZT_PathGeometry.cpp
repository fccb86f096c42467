/*
 * Builds, thins and intersects 2D point paths: curves become polylines, polylines are simplified
 * or widened into outlines, and segments are tested against closed polygons. Polygons are vertex
 * lists without a repeated first point; edge k runs from vertex k - 1 to vertex k, and edge 0 from
 * the last vertex to the first. The functions keep no state between calls: what carries over, such
 * as the last edge index or the ring of walked indices, belongs to the caller and is updated in
 * place. resolveShootThrough combines the crossing test, the ring walk and the logged append into
 * one detour path.
 */
#include "ZT_View/Graphics/ZT_PathGeometry.h"

#include "ZentrixFrame/ZT_Log.h"

#include <execinfo.h>

#include <cmath>
#include <cstdlib>

namespace ZT_Graphics {

namespace {

// The length is divided by unchecked, so a must not be the zero vector; buildOutlinePath passes
// that precondition on to its points.
inline vec2 unit(vec2 a) {
    float l = length(a);
    return {a.x / l, a.y / l};
}

void logBacktrace() {
    void* frames[128];
    int n = backtrace(frames, 128);
    char** symbols = backtrace_symbols(frames, n);
    if (symbols == nullptr) return;
    for (int i = 0; i < n; ++i) ZT_STD::printv("%s", symbols[i]);
    // backtrace_symbols hands back one allocated block holding the pointers and their texts, so a
    // single free releases it and the strings must not be freed one by one.
    std::free(symbols);
}

// Intersection of the lines through (p1, p2) and (q1, q2). Parallel lines
// give the midpoint of p1 and p2 when they overlap, else (0, 0).
vec2 lineIntersection(vec2 p1, vec2 p2, vec2 q1, vec2 q2) {
    vec2 d1 = p2 - p1, d2 = q2 - q1;
    float denom = d1.x * d2.y - d1.y * d2.x;
    vec2 w = q1 - p1;
    if (std::fabs(denom) < 1e-5f) {
        ZT_STD::printv("ZT_ShapeHexaRect !vec2RayIntersect");
        if (std::fabs(w.x * d1.y - w.y * d1.x) < 1e-5f) return (p1 + p2) * 0.5f;
        return {0.0f, 0.0f};
    }
    // Position along p1-p2 by cross products; t is not limited to 0..1, so the result may lie
    // beyond either pair of points.
    float t = (w.x * d2.y - w.y * d2.x) / denom;
    return p1 + d1 * t;
}

// The crossing of segment a-b with edge B->C, as findPathCrossing decides it.
bool edgeCrossing(vec2 a, vec2 b, vec2 B, vec2 C, vec2* crossing) {
    vec2 E = C - B, D = b - a;
    float denom = E.y * D.x - E.x * D.y;
    float sNum = (a.y - B.y) * D.x - (a.x - B.x) * D.y;
    float tNum = E.x * (a.y - B.y) - E.y * (a.x - B.x);
    if (std::fabs(denom) < 1e-5f && std::fabs(sNum) < 1e-5f && std::fabs(tNum) < 1e-5f) {
        *crossing = (a + b) * 0.5f;  // collinear
        return true;
    }
    if (std::fabs(denom) >= 1e-5f) {
        // s is the position along the edge and t the one along a-b. Both ranges include their
        // ends, so a segment passing through a corner counts as crossing both edges that meet
        // there.
        float s = sNum / denom, t = tNum / denom;
        if (s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f) {
            *crossing = a + D * t;
            return true;
        }
    }
    return false;
}

// Whether the step from index `from` to `to` walks forward around a ring
// whose half length is `half`.
inline bool stepsForward(int32_t from, int32_t to, int32_t half) {
    // Picks the shorter way round. With half 5 on a ring of 10, 2 to 4 is forward (2 < 5), 8 to 1
    // is forward across the wrap (7 >= 5), and 1 to 8 is backward (7 is not below 5).
    return to > from ? (to - from < half) : (from - to >= half);
}

}  // namespace

// Takes cubic segments of four points each: start, two controls, end. `last` is inclusive, and the
// group of four that starts at or before it is read whole. Points are appended to what `out`
// already holds, and a separator closes the run, so two joined segments add 65 entries.
void bezierToPolyline(std::vector<vec2>& out, const vec2* first, const vec2* last) {
    if (first == nullptr || last == nullptr || last < first) return;
    vec2 previousEnd = kPathSeparator;
    bool hadSegment = false;
    for (const vec2* seg = first; seg <= last; seg += 4) {
        const vec2 p0 = seg[0], c1 = seg[1], c2 = seg[2], p1 = seg[3];
        // A separator goes in only where a segment does not start at the end of the one before,
        // and not when one is already there.
        if (hadSegment && p0 != previousEnd && !(out.size() > 0 && isPathSeparator(out.back())))
            out.push_back(kPathSeparator);
        float t = 0.0f;
        // 32 samples make 31 steps, so both ends are included and the point where two segments
        // join appears twice in a row.
        for (int i = 0; i < 32; ++i) {
            float u = 1.0f - t;
            float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
            out.push_back({b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p1.x,
                           b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p1.y});
            t += 0.032258064f;  // 1/31 in single precision
        }
        previousEnd = p1;
        hadSegment = true;
    }
    out.push_back(kPathSeparator);
}

// The checks only log suspicious points together with the call stack; p is appended in every case.
void appendPathPoint(vec2 p, std::vector<vec2>& path) {
    if (!path.empty() &&
        (std::fabs(p.x - path.back().x) > 500.0f || std::fabs(p.y - path.back().y) > 500.0f)) {
        ZT_STD::printv("Large Jump %f %f - %f %f", static_cast<double>(p.x),
                       static_cast<double>(p.y), static_cast<double>(path.back().x),
                       static_cast<double>(path.back().y));
        logBacktrace();
    } else if (p.x == 0.0f && p.y == 0.0f) {
        ZT_STD::printv("ZeroVector");
        logBacktrace();
    }
    path.push_back(p);
}

// Thins the path in place and returns the new length. L is the last point kept; since kept never
// runs ahead of j, writes land only on points already read. Points closer to L than radius go, as
// do points closer than tolerance to the line from L to their successor.
int optimizePath(vec2* points, int count, float radius, float tolerance) {
    if (count == 2 && points[0] == points[1]) return 1;
    if (count <= 2) return count;
    vec2 L = points[0];
    int kept = 1;
    const float radius2 = radius * radius;
    int j = 1;
    while (j <= count - 2) {
        vec2 P = points[j];
        if (std::isnan(P.x) || std::isnan(P.y)) ZT_STD::printv("optimizePath %d is NaN", j);
        // Out and back over two points: a spike. The rule never takes the
        // path's last point: a closed triangle (A, B, C, A) is no spike.
        if (j + 2 < count - 1 && points[j + 2] == L) {
            j += 3;
            continue;
        }
        // A single step out and back: P and the return to L are both skipped. This also keeps the
        // chord below from having zero length.
        if (points[j + 1] == L) {
            j += 2;
            continue;
        }
        vec2 d = P - L;
        if (dot(d, d) < radius2) {
            ++j;
            continue;
        }
        vec2 N = points[j + 1];
        vec2 chord = N - L;
        // P's foot on the chord from L to N, as a fraction of it. For L (0,0), P (5,0.1) and N
        // (10,0), v is 0.5 and Q is (5,0); P lies 0.1 away and is dropped if tolerance is larger.
        float v = dot(d, chord) / dot(chord, chord);
        vec2 Q;
        if (v < 0.0f || N == L)
            Q = L;
        else if (v > 1.0f)
            Q = N;
        else
            Q = L + chord * v;
        if (length(P - Q) < tolerance) {
            ++j;
            continue;
        }
        points[kept++] = P;
        L = P;
        ++j;
    }
    // The end point is kept whatever its distance, unless it equals the last point kept.
    if (points[count - 1] != L) points[kept++] = points[count - 1];
    return kept;
}

// Douglas-Peucker simplification within one vector: results are written from *outCount on, which
// must not exceed `first`, or points still to be read would be overwritten. *outCount counts the
// start of each kept chord; the final end point is stored behind them but not counted, so a
// following range can begin on it.
void simplifyPathRange(std::vector<vec2>& points, int first, int last, int* outCount,
                       float tolerance) {
    int size = static_cast<int>(points.size());
    if (first < 0 || last >= size || first > last) return;
    // The recursion "simplify (first, k), then continue from k" as a loop
    // over a stack of pending range ends.
    std::vector<int> ends{last};
    int from = first;
    while (!ends.empty()) {
        int to = ends.back();
        const vec2 a = points[static_cast<size_t>(from)], b = points[static_cast<size_t>(to)];
        float chord = length(b - a);
        int split = -1;
        float best = -1.0f;
        for (int k = from + 1; k < to; ++k) {
            const vec2 p = points[static_cast<size_t>(k)];
            float distance;
            if (chord > 0.0f)
                distance =
                    std::fabs(p.y * (b.x - a.x) + p.x * (a.y - b.y) + (b.y * a.x - a.y * b.x)) /
                    chord;
            else
                distance = length(p - a);  // a closed loop has no chord to measure from
            if (distance > best) {
                best = distance;
                split = k;
            }
        }
        // The farthest point becomes the nearer range end and the left part is handled first. A
        // point exactly at tolerance is kept, so tolerance 0 keeps every inner point.
        if (split >= 0 && !(best < tolerance)) {
            ends.push_back(split);
            continue;
        }
        // If points 0 to 4 split only at 2, the first chord writes p0 and p2, the second writes p2
        // again and then p4: three points stored, *outCount raised by 2.
        points[static_cast<size_t>(*outCount)] = a;
        if (*outCount + 1 < size) points[static_cast<size_t>(*outCount + 1)] = b;
        *outCount += 1;
        ends.pop_back();
        from = to;
    }
}

// Widens a polyline by w on each side into one closed outline of 2 * count + 6 points. *capacity
// is the room in `out` on entry and the number of points written on return, 0 when refused.
// Neighbouring points, and the two neighbours of an inner point, must differ because their
// difference is normalised. `out` must not overlap `points`, which is still read while `out` is
// filled.
void buildOutlinePath(const vec2* points, int count, vec2* out, int* capacity, float w) {
    int needed = 2 * count + 6;
    if (count < 2 || *capacity < needed) {
        *capacity = 0;
        ZT_STD::printv("too many points in outline path!");
        return;
    }
    const int n = count;
    vec2 u = unit(points[1] - points[0]);
    vec2 v = {-u.y, u.x};
    vec2 p0 = points[0];
    // One side runs up from index 2, the end cap fills n + 1 to n + 5, and the other side runs
    // back down to 2n + 4. With 3 points, the start takes 0, 1, 2, 10 and 11, the middle point 3
    // and 9, and the end 4 to 8.
    out[0] = p0 - u * w;
    out[1] = p0 + unit(v - u) * w;
    out[2] = p0 + v * w;
    out[2 * n + 4] = p0 - v * w;
    out[2 * n + 5] = p0 + unit(v * -1.0f - u) * w;
    for (int i = 1; i <= n - 2; ++i) {
        // An inner point is offset at right angles to the line between its neighbours, which gives
        // both sides one shared direction at the bend.
        vec2 chord = unit(points[i + 1] - points[i - 1]);
        vec2 normal = {-chord.y, chord.x};
        out[i + 2] = points[i] + normal * w;
        out[2 * n - i + 4] = points[i] - normal * w;
    }
    vec2 end = points[n - 1];
    u = unit(end - points[n - 2]);
    v = {-u.y, u.x};
    out[n + 1] = end + v * w;
    out[n + 2] = end + unit(v + u) * w;
    out[n + 3] = end + u * w;
    out[n + 4] = end + unit(u - v) * w;
    out[n + 5] = end - v * w;
    *capacity = needed;
}

// Appends a hexagon inset by 1 from rect and returns how many points it added. cutPercent is the
// share of the inset width taken off at each corner; zero, negative or NaN adds nothing.
int makeHexagonClipPath(std::vector<vec2>& out, ZT_Rect rect, float cutPercent) {
    if (!(cutPercent > 0.0f)) return 0;
    const float left = rect.x + 1.0f, top = rect.y + 1.0f;
    const float w = rect.w - 2.0f, h = rect.h - 2.0f;
    const float right = left + w, bottom = top + h;
    const float A = static_cast<float>(static_cast<double>(w) * (cutPercent * 0.01));
    const vec2 C = {left + A, top}, K = {right - A, top};
    const vec2 P = {left + A, bottom}, M = {right - A, bottom};
    const float centreY = top + h / 2.0f;
    const vec2 direction = {-0.49999982f, 0.8660254f};  // 120 degrees
    // Follows the 120 degree diagonal from C to the middle height. A 102 x 42 rect at 20 percent
    // gives C (21,1) and V about (9.5,21), inside, so six points. At 102 x 102, V.x is about -7.9,
    // left of the inset rect, and the eight-point form is used.
    vec2 V = lineIntersection(C, (C + direction), {left, centreY}, {right, centreY});
    vec2 R = {left + right - V.x, V.y};
    if (V.x >= left && V.x <= right && V.y >= top && V.y <= bottom) {
        out.insert(out.end(), {C, V, P, M, R, K});
        return 6;
    }
    // The cut is too short to reach the middle: each side keeps a vertical
    // piece between the two diagonals.
    vec2 leftUpper = lineIntersection(C, V, {left, top}, {left, bottom});
    vec2 leftLower = lineIntersection(P, V, {left, top}, {left, bottom});
    vec2 rightLower = lineIntersection(M, R, {right, top}, {right, bottom});
    vec2 rightUpper = lineIntersection(K, R, {right, top}, {right, bottom});
    out.insert(out.end(), {leftUpper, leftLower, P, M, rightLower, rightUpper, K, C});
    return 8;
}

int isPointInsidePath(vec2 p, const std::vector<vec2>& polygon, int* edgeIndex, bool findNearest) {
    const int n = static_cast<int>(polygon.size());
    if (n == 0) return 1;
    // The caller's index is where the search starts, so passing back the previous answer begins at
    // the edge that decided last time. An index out of range restarts at 0.
    if (*edgeIndex < 0 || *edgeIndex >= n) *edgeIndex = 0;
    bool anyOutside = false;
    float best = 1000.0f;
    int bestEdge = -1;
    for (int visited = 0; visited < n; ++visited) {
        const int k = *edgeIndex;
        const vec2 d = polygon[static_cast<size_t>(k == 0 ? n - 1 : k - 1)];
        const vec2 g = polygon[static_cast<size_t>(k)];
        const vec2 dg = g - d;
        const float len2 = dot(dg, dg);
        // Repeated vertices make an edge of zero length, which has no direction and would divide
        // by zero, so it is passed over.
        if (len2 > 0.0f) {
            // The start vertex needs checking only on the first edge; on later ones it was the end
            // vertex of the edge before.
            if (p == g || (visited == 0 && p == d)) return 0;
            float e = dot(p - d, dg) / len2;
            vec2 o = (p - d + dg * e);
            float len = std::sqrt(len2);
            vec2 normal = {-dg.y / len, dg.x / len};
            bool onSegment = e >= 0.0f && e <= 1.0f;
            bool outside = false, decided = false;
            if (o.x != 0.0f || o.y != 0.0f) {
                if (normal.x != 0.0f && o.x != 0.0f) {
                    outside = normal.x * o.x >= 0.0f;
                    decided = true;
                } else if (normal.y != 0.0f && o.y != 0.0f) {
                    outside = normal.y * o.y >= 0.0f;
                    decided = true;
                }
            }
            if (!decided) {
                if (onSegment) return 0;  // on the edge's line, within the edge
            } else if (outside) {
                if (!findNearest) return -1;
                anyOutside = true;
                if (std::fabs(e - 0.5f) < best) {
                    best = std::fabs(e - 0.5f);
                    bestEdge = k;
                }
            }
        }
        *edgeIndex = (k + 1) % n;
    }
    if (findNearest) {
        *edgeIndex = bestEdge >= 0 ? bestEdge : 0;
        return anyOutside ? -1 : 1;
    }
    return 1;
}

// Reports the first crossed edge in ring order from *edgeIndex, which is not necessarily the one
// nearest to a. On success *edgeIndex names that edge; on failure it has gone once round and is
// back at its starting value.
bool findPathCrossing(vec2 a, vec2 b, const std::vector<vec2>& polygon, vec2* crossing,
                      int* edgeIndex) {
    const int n = static_cast<int>(polygon.size());
    *crossing = {0.0f, 0.0f};
    if (n == 0) return false;
    if (*edgeIndex < 0 || *edgeIndex >= n) *edgeIndex = 0;
    for (int visited = 0; visited < n; ++visited) {
        const int k = *edgeIndex;
        const vec2 B = polygon[static_cast<size_t>(k == 0 ? n - 1 : k - 1)];
        const vec2 C = polygon[static_cast<size_t>(k)];
        if (edgeCrossing(a, b, B, C, crossing)) return true;
        *crossing = {0.0f, 0.0f};
        *edgeIndex = (k + 1) % n;
    }
    return false;
}

// Extends the walked vertex indices to `target` one step at a time, or shortens them when the walk
// turns back. With 10 vertices, {2} and target 5 become {2,3,4,5}; target 3 after that trims it to
// {2,3}. {1} with target 9 goes the short way to {1,0,9}.
void trimRingIndices(std::vector<int32_t>& ring, int32_t target, int32_t vertexCount) {
    if (ring.empty()) {
        ring.push_back(target);
        return;
    }
    if (ring.back() == target || vertexCount <= 0) return;
    const int32_t half = vertexCount / 2;
    if (ring.size() >= 2) {
        if (ring[ring.size() - 2] == target) {
            ring.pop_back();  // the walk steps back
            return;
        }
        bool lastForward = stepsForward(ring[ring.size() - 2], ring.back(), half);
        if (lastForward != stepsForward(ring.back(), target, half)) {
            // The direction has reversed, so the walk is unwound until it meets the target;
            // failing that, its first index remains and the walk below sets out from there.
            while (ring.size() > 1) {
                ring.pop_back();
                if (ring.back() == target) return;
            }
        }
    }
    // Worked out afresh, since unwinding may have changed the last index.
    const bool forward = stepsForward(ring.back(), target, half);
    int32_t index = ring.back();
    // The limit of one full round ends the loop even if target is not a valid vertex index.
    for (int32_t appended = 0; appended < vertexCount; ++appended) {
        index = forward ? (index + 1) % vertexCount : (index + vertexCount - 1) % vertexCount;
        ring.push_back(index);
        if (index == target) break;
    }
}

// Succeeds only if a-b crosses exactly two edges. Otherwise it returns false before touching
// outPath, ring or the edge outputs.
bool resolveShootThrough(vec2 a, vec2 b, const std::vector<vec2>& polygon,
                         std::vector<vec2>& outPath, std::vector<int32_t>& ring, int* entryEdge,
                         int* exitEdge) {
    const int n = static_cast<int>(polygon.size());
    vec2 crossings[2];
    int edges[2];
    int found = 0;
    for (int k = 0; k < n; ++k) {
        vec2 c;
        const vec2 B = polygon[static_cast<size_t>(k == 0 ? n - 1 : k - 1)];
        if (!edgeCrossing(a, b, B, polygon[static_cast<size_t>(k)], &c)) continue;
        // Only two crossings are stored, but the count goes on, so that three or more are told
        // apart from two.
        if (found < 2) {
            crossings[found] = c;
            edges[found] = k;
        }
        ++found;
    }
    if (found == 0) return false;
    if (found != 2) {
        ZT_STD::printv("ALERT resolveShootThrough numCrossingsFound != 0");
        return false;
    }
    // Edges are scanned in ring order, so the crossings are sorted by squared distance from a: the
    // nearer is the entry, the other the exit.
    vec2 da = (crossings[0] - a), db = crossings[1] - a;
    int nearer = dot(da, da) <= dot(db, db) ? 0 : 1;
    *entryEdge = edges[nearer];
    *exitEdge = edges[1 - nearer];
    trimRingIndices(ring, *entryEdge, n);
    auto appendVertex = [&](int32_t index) {
        if (index >= 0 && index < n) appendPathPoint(polygon[static_cast<size_t>(index)], outPath);
    };
    if (ring.size() >= 2) {
        const int32_t half = static_cast<int32_t>(ring.size() / 2);
        if (stepsForward(ring[ring.size() - 2], ring.back(), half)) {
            for (size_t i = 1; i < ring.size(); ++i) appendVertex(ring[i]);
        } else {
            ring.pop_back();
            for (int32_t index : ring) appendVertex(index);
        }
    }
    // The crossings follow the ring's vertices in the order of travel from a to b.
    appendPathPoint(crossings[nearer], outPath);
    appendPathPoint(crossings[1 - nearer], outPath);
    return true;
}

}  // namespace ZT_Graphics
