// The curve of one segment of a segment envelope, as the segment envelope
// editor paints it: cubic Bezier pieces built in unit coordinates (u 0..1
// across the segment, v the level 0..1) from the shape, the levels, the
// curve amount and the ratchet; the pieces mapped into a rectangle with
// connectors between pieces that do not meet; and the pieces clipped to a
// convex outline by the real roots of each piece's signed distance to
// each edge, split by de Casteljau's construction.
//
// A piece is four consecutive points (start, control 1, control 2, end).
//
// Thread contract: any thread (no shared state).
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <vector>

namespace ZT_SegmentCurve {

// The unit list holds at most this many pieces (2 per copy of the shape;
// ratchets above 4 repeat the shape only as often as fits).
constexpr int32_t kMaxPieces = 32;

// The unit pieces of a segment: `shape` 1 Square, 2 Triangle, anything
// else Saw; S, E the start and end levels; c the curve amount; r the
// ratchet (not above 1, or not a number: no repeats). Writes 4 points per
// piece into `out` (room for kMaxPieces pieces); returns the piece count.
int32_t unitPieces(int32_t shape, float S, float E, float c, float r, vec2* out);

// The point at t of a piece (Bernstein form).
vec2 pointAt(const vec2* piece, float t);
// De Casteljau's split of a piece at t into the part before and after.
void split(const vec2* piece, float t, vec2* before, vec2* after);

// The real roots of a3 t^3 + a2 t^2 + a1 t + a0 in ascending order (a
// double root twice, a triple root three times); leading coefficients
// below 0.001 in magnitude lower the degree. Returns the count (0 to 3).
int32_t realRoots(double a3, double a2, double a1, double a0, double roots[3]);

// Appends to `view` the unit pieces mapped into `r` (level 1 one point
// below its top, level 0 one point above its bottom), with a straight
// connector wherever a piece does not start where the one before ended.
void mapIntoRect(const vec2* unit, int32_t count, const ZT_Rect& r, std::vector<vec2>& view);

// Clips the pieces in place to the convex outline `polygon` (its inside
// to the right of each edge as y grows downward: the order of
// makeHexagonClipPath). A piece examined too often (rounding near a
// root) is kept as it stands.
void clipToOutline(std::vector<vec2>& pieces, const std::vector<vec2>& polygon);

// The eight points of the background outline of `b` cut by `clipPercent`
// % of its width at 60 degrees: top cut points, right side, bottom cut
// points, left side. Side points that cannot be found (a rectangle of no
// height) fall back to the middle of the side, logged.
void backgroundOutline(const ZT_Rect& b, float clipPercent, vec2 out[8]);

}  // namespace ZT_SegmentCurve
