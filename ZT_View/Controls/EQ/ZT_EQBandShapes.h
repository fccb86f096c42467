// The stylised band shapes of the EQ views: each band is not a filter
// response but an offset profile added into the y values of a polyline of
// points 2 pixels apart, so that the sum of the profiles is the curve the
// view shows. A shape reads only its inputs and the grid and writes only
// y values (never x), so the three EQ views share these functions and the
// tests check them as pure functions against a golden table.
//
// Inputs: position p in point units (a frequency value 0..100 times the
// view's horizontal scale), doubled gain G (positive G lifts the curve,
// towards smaller y) and width w (0..100). Every offset is multiplied by
// the grid's vertical scale sy.
//
// Every write is checked against the curve: an index outside it writes
// nothing (only the high-pass's mirrored indices can leave the curve for
// inputs in their documented ranges); the four-band view logs each such
// skip as "SETPOINT OUT OF BOUNDS".
//
// Pure functions: any thread (the views call them while painting).
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

namespace ZT_EQBandShapes {

// Shape codes (the generic view's filter configurations).
enum Code : int32_t {
    kPeak = 0,
    kBandPass = 1,
    kLowShelf = 2,
    kLowPass = 3,
    kHighShelf = 4,
    kHighPass = 5,
};

// The view parameters a shape uses.
struct Grid {
    int32_t n = 101;   // N, points of the curve
    float span = 100;  // S, the span widths are measured in
    float sx = 1, sy = 1;
    float mirrorBase = 100;  // Ms, the high shelf's mirror base
    // The high-pass's mirrored position: the fixed views take
    // 100 - int(p), the generic view int(N - p).
    bool fixedMirror = true;
    int32_t highPassBase = 101;  // Bh, index of the high-pass's offset 0
    // The high-pass's transition parameter advances at every offset (the
    // fixed views) or only at offsets that were written (the generic view).
    bool advanceAtEveryOffset = true;
    bool logOutOfBounds = false;  // the four-band view's log line

    // The generic view at scale (sx, sy): N = int(101 sx), S = Ms = Bh = N.
    static Grid generic(float sx, float sy);
    // The six-band (Bh = 101) and four-band (Bh = 100, logged) views.
    static Grid sixBand();
    static Grid fourBand();
};

void addPeak(vec2* points, int32_t count, const Grid& grid, float p, float G, float w);
void addLowShelf(vec2* points, int32_t count, const Grid& grid, float p, float G, float w);
void addHighShelf(vec2* points, int32_t count, const Grid& grid, float p, float G, float w);
void addLowPass(vec2* points, int32_t count, const Grid& grid, float p, float G, float w);
void addHighPass(vec2* points, int32_t count, const Grid& grid, float p, float G, float w);
void addBandPass(vec2* points, int32_t count, const Grid& grid, float p, float G, float w);
// The shape of `code`; codes outside 0..5 add nothing.
void addShape(int32_t code, vec2* points, int32_t count, const Grid& grid, float p, float G,
              float w);

}  // namespace ZT_EQBandShapes
