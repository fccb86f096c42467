// The multipoint waves' curve and operations. The rules of the module:
// - point counts from patches and engines are used within 4..32, and every
//   index computed from an x (renderings) stays inside its array whatever
//   the block holds;
// - one segment definition serves the display, the rendering and the
//   values a point inserted into the other waves takes, so an insertion
//   never changes a wave's shape.
#include "ZT_View/Controls/Curves/ZT_MultipointWaves.h"

#include <algorithm>
#include <cmath>

namespace ZT_MultipointWaves {

namespace {

constexpr int32_t kWaves = Curve::kWaves;
constexpr int32_t kSlots = Curve::kSlots;
constexpr int32_t kSamples = Rows::kSamples;

// int() of a rendering bound, kept within lo..hi (NaN gives lo).
int32_t multipointIndex(float v, int32_t lo, int32_t hi) {
    // The test is negated so that NaN lands here too. Both bounds are checked before the cast,
    // since converting an out-of-range float to int is undefined.
    if (!(v >= float(lo))) return lo;
    if (v >= float(hi)) return hi;
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t modeOf(float value) {
    // Rejects NaN and huge values before the cast. The 0.1 added below absorbs a value stored
    // slightly under its integer: 0.95 becomes 1.05, index 0, mode 1.
    if (!(std::fabs(value) < 1.0e6f)) return 0;
    const int32_t index = static_cast<int32_t>(value + 0.1f) - 1;
    if (index == 0) return 1;
    if (index == 1 || index == 2) return 2;
    return 0;
}

int32_t pointCount(const Curve& c) {
    return std::clamp(c.count, Curve::kMinPoints, kSlots);
}

float segmentEndX(const Curve& c, int32_t w, int32_t i) {
    const int32_t m = pointCount(c);
    // The last segment ends at x = 1 because no stored point closes the wave. A wave index outside
    // 0..15 wraps here, while segmentValue clamps it.
    return i + 1 < m ? c.x[w & 15][std::clamp(i + 1, 0, kSlots - 1)] : 1.0f;
}

// A cubic in t that passes through y0 at t = 0 and y1 at t = 1 with end slopes s0 and s1. The
// slopes are per segment, not per unit of x, so point spacing does not enter.
float segmentValue(const Curve& c, int32_t w, int32_t i, int32_t mode, float t) {
    w = std::clamp(w, 0, kWaves - 1);
    const int32_t m = pointCount(c);
    i = std::clamp(i, 0, m - 1);
    const float* v = c.value[w];
    const float endValue = mode == 1 ? 1.0f : v[0];
    const float y0 = v[i];
    const float y1 = i + 1 < m ? v[i + 1] : endValue;
    // The closing end has no slot of its own, so the last segment borrows point 0's incoming
    // tension, in mode 1 as well.
    const float g = i + 1 < m ? c.tensionIn[w][i + 1] : c.tensionIn[w][0];
    // Outer neighbours wrap around in the periodic mode. For the default wave's last segment (i =
    // 3), yp = 0, y0 = -0.5, y1 = v[0] = 0 and y2 = v[1] = 0.5. In mode 1 the end values stand in
    // for the neighbours that do not exist.
    const float yp = i > 0 ? v[i - 1] : (mode == 1 ? v[0] : v[m - 1]);
    float y2 = endValue;
    if (i + 2 < m)
        y2 = v[i + 2];
    else if (i + 1 == m && mode != 1)
        y2 = v[1];
    const float e = c.tensionOut[w][i];
    // r0 is y1 mirrored through y0, the neighbour that would make the line straight. With e = 0
    // the slope is y1 - y0; with e = 1/3, r0 cancels and leaves (y1 - yp) / 2. r1 and g do the
    // same at the other end.
    const float r0 = 2.0f * y0 - y1;
    const float s0 = (y1 - r0 - 3.0f * e * (yp - r0)) / 2.0f;
    const float r1 = 2.0f * y1 - y0;
    const float s1 = (r1 + 3.0f * g * (y2 - r1) - y0) / 2.0f;
    return y0 + s0 * t + (3.0f * (y1 - y0) - 2.0f * s0 - s1) * t * t +
           (2.0f * (y0 - y1) + s0 + s1) * t * t * t;
}

void renderWave(const Curve& c, const Rows& rows, int32_t w, int32_t mode, float out[kRendered]) {
    w = std::clamp(w, 0, kWaves - 1);
    if (mode == 2) {
        // Integer scaling repeats row samples: j = 0 to 2 read sample 0, j = 3 reads sample 1.
        // Rows keep their stored sign; only curve values are negated below.
        for (int32_t j = 0; j < kRendered; ++j)
            out[j] = rows.samples[w][j * (kSamples - 1) / kRendered];
        return;
    }
    std::fill(out, out + kRendered, 0.0f);
    const int32_t m = pointCount(c);
    int32_t start = 0;
    for (int32_t i = 0; i < m; ++i) {
        // Each end is bounded below by the previous one, so a decreasing or NaN x gives an empty
        // run and the division below never sees zero. The default wave's runs end at 25, 128, 230
        // and 256.
        const int32_t end =
            i == m - 1 ? kRendered
                       : multipointIndex(segmentEndX(c, w, i) * float(kRendered), start, kRendered);
        // t counts from the run's first sample, not from the exact x, so each non-empty run starts
        // exactly on its point's value.
        for (int32_t j = start; j < end; ++j)
            out[j] = -segmentValue(c, w, i, mode, float(j - start) / float(end - start));
        start = std::max(start, end);
    }
}

void summarise(const float samples[kRendered], int32_t count, float* out) {
    if (count <= 0) return;
    const float step = float(kRendered) / float(count);
    float bound = 0.0f;
    int32_t start = 0;
    for (int32_t k = 0; k < count; ++k) {
        bound += step;
        // The last run is forced to 256 so that rounding in the accumulated bound cannot drop
        // samples. With 3 runs the ends are 85, 170 and 256; above 256 runs some are empty and
        // give 0.
        const int32_t end = k == count - 1 ? kRendered : multipointIndex(bound, start, kRendered);
        float best = 0.0f;
        for (int32_t j = start; j < end; ++j)
            if (std::fabs(samples[j]) > std::fabs(best)) best = samples[j];
        out[k] = best;
        start = end;
    }
}

void moveWave(Curve& c, Rows& rows, int32_t mode, int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= kWaves || b >= kWaves || a == b) return;
    // Rows are contiguous: the waves move as a rotation of whole rows.
    const auto move = [&](float* flat, int32_t n) {
        // With a = 1 and b = 3, waves 0 1 2 3 become 0 2 3 1; the other branch, with a = 3 and b =
        // 1, gives 0 3 1 2.
        if (a < b)
            std::rotate(flat + a * n, flat + (a + 1) * n, flat + (b + 1) * n);
        else
            std::rotate(flat + b * n, flat + a * n, flat + (a + 1) * n);
    };
    if (mode == 2) {
        move(&rows.samples[0][0], kSamples);
        return;
    }
    // All four arrays need the same rotation, or a point's position, value and tensions would come
    // from different waves. The shared point count needs no change.
    float(*arrays[4])[kWaves][kSlots] = {&c.x, &c.value, &c.tensionIn, &c.tensionOut};
    for (auto* array : arrays) move(&(*array)[0][0], kSlots);
}

void copyWave(Curve& c, Rows& rows, int32_t mode, int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= kWaves || b >= kWaves || a == b) return;
    if (mode == 2) {
        std::copy(rows.samples[a], rows.samples[a] + kSamples, rows.samples[b]);
        return;
    }
    float(*arrays[4])[kWaves][kSlots] = {&c.x, &c.value, &c.tensionIn, &c.tensionOut};
    for (auto* array : arrays) std::copy((*array)[a], (*array)[a] + kSlots, (*array)[b]);
}

void morphWaves(Curve& c, Rows& rows, int32_t mode, int32_t a, int32_t b) {
    // Unlike move and copy, out-of-range indices are clamped rather than refused, and a and b may
    // come in either order.
    const int32_t lo = std::clamp(std::min(a, b), 0, kWaves - 1),
                  hi = std::clamp(std::max(a, b), 0, kWaves - 1);
    if (hi - lo <= 1) return;
    const auto blend = [&](float* lower, float* upper, float* into, int32_t n, float weight) {
        for (int32_t i = 0; i < n; ++i) into[i] = lower[i] + (upper[i] - lower[i]) * weight;
    };
    // The end waves are only read, so each blend uses their original values. For lo = 2 and hi =
    // 6, wave 3 gets weight 0.25. Blending two non-decreasing x rows keeps x non-decreasing.
    for (int32_t k = lo + 1; k < hi; ++k) {
        const float weight = float(k - lo) / float(hi - lo);
        if (mode == 2) {
            blend(rows.samples[lo], rows.samples[hi], rows.samples[k], kSamples, weight);
            continue;
        }
        float(*arrays[4])[kWaves][kSlots] = {&c.x, &c.value, &c.tensionIn, &c.tensionOut};
        for (auto* array : arrays) blend((*array)[lo], (*array)[hi], (*array)[k], kSlots, weight);
    }
}

int32_t insertPoint(Curve& c, int32_t mode, int32_t current, float x, float value,
                    bool selected[32]) {
    const int32_t m = pointCount(c);
    // A full block returns before the selection is cleared, so the caller's flags survive.
    if (m >= kSlots) return -1;
    if (x > 1.0f) x = 0.999f;
    if (x < 0.0f) x = 0.001f;
    std::fill(selected, selected + kSlots, false);
    int32_t inserted = -1;
    for (int32_t w = 0; w < kWaves; ++w) {
        // The slot is searched per wave, since x positions differ. It stays at 1 or above to keep
        // point 0 first, and a point with an equal x stays before the new one. In a default wave,
        // x = 0.3 gives k = 2.
        int32_t k = m;
        while (k > 1 && c.x[w][k - 1] > x) --k;
        // The other waves keep their shape: the new point lies on their
        // curve (the segment it splits, evaluated before the split).
        float v = value;
        if (w != current) {
            const float left = c.x[w][k - 1], right = segmentEndX(c, w, k - 1);
            // Coinciding ends would divide by zero, so the midpoint is used. For x = 0.3 between
            // 0.1 and 0.5, t is 0.5.
            const float t = right != left ? (x - left) / (right - left) : 0.5f;
            v = segmentValue(c, w, k - 1, mode, t);
        }
        float(*arrays[4])[kWaves][kSlots] = {&c.x, &c.value, &c.tensionIn, &c.tensionOut};
        // Copies from the back because source and target overlap by one slot. m is below 32 here,
        // so slot m exists.
        for (auto* array : arrays)
            std::copy_backward((*array)[w] + k, (*array)[w] + m, (*array)[w] + m + 1);
        c.x[w][k] = x;
        c.value[w][k] = v;
        c.tensionIn[w][k] = c.tensionOut[w][k] = 0.0f;
        if (w == current) inserted = k;
    }
    // The count grows only after the loop: the remaining waves are still evaluated with the old
    // one.
    c.count = m + 1;
    if (inserted >= 0) selected[inserted] = true;
    return inserted;
}

bool removePoint(Curve& c, int32_t r, bool selected[32]) {
    const int32_t m = pointCount(c);
    // Point 0 cannot be removed, as it anchors the wave at x = 0.
    if (r < 1 || r >= m || m <= Curve::kMinPoints) return false;
    selected[r] = false;
    // The cleared flag rotates to slot m - 1, which falls out of use, so no stale selection
    // remains there.
    std::rotate(selected + r, selected + r + 1, selected + m);
    float(*arrays[4])[kWaves][kSlots] = {&c.x, &c.value, &c.tensionIn, &c.tensionOut};
    for (int32_t w = 0; w < kWaves; ++w)
        for (auto* array : arrays)
            std::rotate((*array)[w] + r, (*array)[w] + r + 1, (*array)[w] + m);
    c.count = m - 1;
    return true;
}

void filterRow(float row[kSamples], float side, float middle) {
    float peak = 0.0f;
    for (int32_t i = 0; i < kSamples; ++i) peak = std::max(peak, std::fabs(row[i]));
    float scratch[kSamples];
    const auto pass = [&](const float* from, float* into) {
        for (int32_t i = 0; i < kSamples; ++i)
            into[i] = side * from[(i + kSamples - 1) % kSamples] + middle * from[i] +
                      side * from[(i + 1) % kSamples];
    };
    // Each pass reads neighbours of the sample it writes, so it needs a separate target; the
    // second pass brings the result back into the row.
    pass(row, scratch);
    pass(scratch, row);
    float newPeak = 0.0f;
    for (int32_t i = 0; i < kSamples; ++i) newPeak = std::max(newPeak, std::fabs(row[i]));
    // A blur can cancel a row entirely, such as one alternating +1 and -1; it then stays zero
    // instead of being divided by zero.
    if (newPeak > 0.0f)
        for (int32_t i = 0; i < kSamples; ++i) row[i] *= peak / newPeak;
}

void maximizeRow(float row[kSamples]) {
    // Starting at 0 keeps zero in the range: a row spanning 0.2 to 0.6 uses 0 to 0.6, so 0.6 maps
    // to 1 and 0.2 to about -0.33. An all-zero row is left as it is.
    float lo = 0.0f, hi = 0.0f;
    for (int32_t i = 0; i < kSamples; ++i) {
        lo = std::min(lo, row[i]);
        hi = std::max(hi, row[i]);
    }
    if (!(hi - lo > 0.0f)) return;
    for (int32_t i = 0; i < kSamples; ++i) row[i] = (row[i] - (hi + lo) / 2.0f) * 2.0f / (hi - lo);
}

}  // namespace ZT_MultipointWaves
