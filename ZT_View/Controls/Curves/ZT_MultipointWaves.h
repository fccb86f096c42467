// What the multipoint wave editor does to its two blocks
// (ZT_MultipointBlock.h), apart from the mouse: the segment curve through
// a wave's points (a cubic whose end slopes come from the neighbours and
// the tensions: 0 straight, 1/3 Catmull-Rom, -1 a peak), a wave rendered
// to 256 samples and its summary for thumbnails, the order strip's wave
// operations (move, copy, morph), inserting and removing a point in every
// wave at once, and the sample-row filters (blur, sharpen, maximize).
//
// Modes: 0 periodic (after the last point the curve returns to point 0's
// value at x = 1), 1 ended at a fixed point (x = 1, value +1), 2 the
// 128-sample rows.
//
// Thread contract: any thread (no shared state); the blocks belong to the
// caller.
#pragma once

#include "ZT_View/Controls/Curves/ZT_MultipointBlock.h"

#include <cstdint>

namespace ZT_MultipointWaves {

using Curve = ZT_MultipointCurveBlock;
using Rows = ZT_MultipointWaveBlock;
constexpr int32_t kRendered = 256;

// The editing mode of a "Mode" parameter value: int(v + 0.1) - 1 is 0 for
// mode 1, 1 or 2 for mode 2, anything else mode 0.
int32_t modeOf(float value);

// The point count used by the curve code: the block's count within 4..32.
int32_t pointCount(const Curve& c);

// Value at t (0..1) of segment i of wave w (from point i to the next, the
// last to the end point at x = 1).
float segmentValue(const Curve& c, int32_t w, int32_t i, int32_t mode, float t);
// The x of segment i's end (the next point's, 1 for the last segment).
float segmentEndX(const Curve& c, int32_t w, int32_t i);

// Wave w as 256 samples, +1 at the top.
void renderWave(const Curve& c, const Rows& rows, int32_t w, int32_t mode, float out[kRendered]);
// The 256 samples cut into `count` runs (ends accumulated in floats),
// each its sample of largest magnitude (the first of equals), 0 if empty.
void summarise(const float samples[kRendered], int32_t count, float* out);

// The order strip's operations, on the curve block (modes 0 and 1) or the
// rows (mode 2). move: wave a out, the waves between shift towards a, a
// placed at b. copy: a onto b. morph: the waves strictly between lo and hi
// become linear blends of the two.
void moveWave(Curve& c, Rows& rows, int32_t mode, int32_t a, int32_t b);
void copyWave(Curve& c, Rows& rows, int32_t mode, int32_t a, int32_t b);
void morphWaves(Curve& c, Rows& rows, int32_t mode, int32_t a, int32_t b);

// Inserts a point at (x, value) into every wave (x kept within
// 0.001..0.999): wave `current` takes the value, every other wave its own
// curve's value there, so that its shape stays. `selected` (32 flags) ends
// with only the new point selected. Nothing at 32 points. Returns the new
// point's slot in wave `current`, or -1.
int32_t insertPoint(Curve& c, int32_t mode, int32_t current, float x, float value,
                    bool selected[32]);
// Removes point r (1..count-1) from every wave when more than 4 remain;
// `selected` moves along. False when nothing was removed.
bool removePoint(Curve& c, int32_t r, bool selected[32]);

// Two passes of a three-tap kernel (side, middle, side) with wrap-around,
// then scaled back to the old peak magnitude. blur: (0.25, 0.5, 0.25),
// sharpen: (-0.1, 0.8, -0.1).
void filterRow(float row[Rows::kSamples], float side, float middle);
// The row's range (always including 0) stretched to -1..1.
void maximizeRow(float row[Rows::kSamples]);

}  // namespace ZT_MultipointWaves
