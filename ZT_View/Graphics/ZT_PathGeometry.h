// Path geometry on point lists: flattening cubic bezier curves, thinning and
// simplifying polylines, the outline polygon of a thick polyline, the
// hexagon clip polygon of a rectangle, and the pieces with which a polyline
// is clipped to such a convex polygon.
//
// Points are screen coordinates (y down). kPathSeparator splits sub-paths.
// A clip polygon is convex with its vertices counter-clockwise on screen:
// the outside of an edge from d to g lies on the side of the normal
// (-(g.y - d.y), g.x - d.x). Edge k runs from vertex k - 1 (the last vertex
// for k = 0) to vertex k.
//
// Single precision throughout, as the callers' data is; everything works in
// place on the caller's arrays. Degenerate input never stops these
// functions: zero-length edges are skipped, parallel lines fall back to a
// midpoint or (0, 0) with a log line, NaN points are logged and kept.
//
// Thread contract: any thread (no shared state); the lists passed in belong
// to the caller.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <vector>

namespace ZT_Graphics {

// Appends 32 points (t = 0, 1/31, ..., 1) for each bezier segment of four
// points (start, control 1, control 2, end) from `first` to `last`, both
// pointing at a segment's start point (inclusive). A segment that does not
// start where the previous one ended is preceded by a separator; a
// separator always ends the output.
void bezierToPolyline(std::vector<vec2>& out, const vec2* first, const vec2* last);

// Appends p; logs "Large Jump" (more than 500 from the last point) or
// "ZeroVector" (exactly (0, 0)) with a backtrace: both betray a caller's
// bug in curve code.
void appendPathPoint(vec2 p, std::vector<vec2>& path);

// Thins a polyline in place and returns the new count: drops points within
// `radius` of the last kept point, points within `tolerance` of the line to
// their successor, and out-and-back spikes. The first and last points stay;
// two equal points become one.
int optimizePath(vec2* points, int count, float radius, float tolerance);

// Douglas-Peucker over points[first..last]: keeps the points that lie at
// least `tolerance` from the chord, written in place from index *outCount
// on (successive chords share their end points). Iterative: any length is
// safe on any thread's stack.
void simplifyPathRange(std::vector<vec2>& points, int first, int last, int* outCount,
                       float tolerance);

// Outline polygon of a polyline of count >= 2 points and half width
// `halfWidth`: half-octagon caps, sides offset along each vertex's chord
// normal. Writes 2 * count + 6 points and sets *capacity to that number;
// when *capacity is smaller (or count < 2) writes nothing and sets it to 0.
void buildOutlinePath(const vec2* points, int count, vec2* out, int* capacity, float halfWidth);

// Appends the hexagon of `rect` inset by 1 whose left and right corners are
// cut at 60 degrees, the cut `cutPercent` % of the inset width: 6 points,
// or 8 when the cut is too short to reach the middle (the sides keep a
// vertical piece). Nothing for cutPercent <= 0. Returns the number appended.
int makeHexagonClipPath(std::vector<vec2>& out, ZT_Rect rect, float cutPercent);

// 1 inside, 0 on the boundary, -1 outside. The walk starts at edge
// *edgeIndex and leaves it at the edge that rejected p; with findNearest
// every edge is tested and *edgeIndex names the rejecting edge whose foot
// point lies nearest its middle.
int isPointInsidePath(vec2 p, const std::vector<vec2>& polygon, int* edgeIndex, bool findNearest);

// True when segment a-b meets an edge, starting the search at *edgeIndex;
// *crossing is the meeting point and *edgeIndex its edge. Collinear
// overlap gives the midpoint of a and b.
bool findPathCrossing(vec2 a, vec2 b, const std::vector<vec2>& polygon, vec2* crossing,
                      int* edgeIndex);

// Keeps `ring` the shorter walk of vertex indices around a polygon of
// `vertexCount` vertices, extended or cut back to reach `target`.
void trimRingIndices(std::vector<int32_t>& ring, int32_t target, int32_t vertexCount);

// For a segment a->b that starts and ends outside the convex polygon but
// passes through it: appends to outPath the polygon vertices walked since
// the path left the polygon and then the two crossings, nearer first.
// False when the segment misses the polygon (or does not cross it exactly
// twice, which is logged).
bool resolveShootThrough(vec2 a, vec2 b, const std::vector<vec2>& polygon,
                         std::vector<vec2>& outPath, std::vector<int32_t>& ring, int* entryEdge,
                         int* exitEdge);

}  // namespace ZT_Graphics
