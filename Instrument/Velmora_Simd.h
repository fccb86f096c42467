// Four float lanes (one per oscillator, filter or mixer slot) over SSE2, the
// instruction set every x86-64 processor has, so the plug-in needs no
// dispatch. The voice engine's per-sample path is written with these
// operators so that it reads like its formulas.
//
// Approximations: rcp and rsqrt are the processor's 12-bit estimates with
// one Newton-Raphson step (relative error below 1e-6 after the step, about
// float rounding for what the engine does with them). floor and frac are
// exact for every float: magnitudes of 2^23 and more are integers already,
// which the 32-bit conversion could not hold.
//
// NaN: min and max return their second operand when either is NaN, so
// `max(x, lo)` maps a NaN x to lo; the engine orders its clamps that way
// wherever a value becomes a table index.
//
// Thread contract: any thread; values only.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace Velmora_Simd {

struct V4 {
    __m128 v;

    V4() = default;
    V4(__m128 x) : v(x) {}
    explicit V4(float x) : v(_mm_set1_ps(x)) {}
    static V4 load(const float* p) { return _mm_loadu_ps(p); }
    static V4 lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
    void store(float* p) const { _mm_storeu_ps(p, v); }
    float lane0() const { return _mm_cvtss_f32(v); }
};

inline V4 operator+(V4 a, V4 b) {
    return _mm_add_ps(a.v, b.v);
}
inline V4 operator-(V4 a, V4 b) {
    return _mm_sub_ps(a.v, b.v);
}
inline V4 operator*(V4 a, V4 b) {
    return _mm_mul_ps(a.v, b.v);
}
inline V4 operator*(V4 a, float b) {
    return _mm_mul_ps(a.v, _mm_set1_ps(b));
}
inline V4 operator+(V4 a, float b) {
    return _mm_add_ps(a.v, _mm_set1_ps(b));
}
inline V4 operator-(float a, V4 b) {
    return _mm_sub_ps(_mm_set1_ps(a), b.v);
}
inline V4 operator-(V4 a) {
    return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f));
}
inline V4& operator+=(V4& a, V4 b) {
    return a = a + b;
}

inline V4 min(V4 a, V4 b) {
    return _mm_min_ps(a.v, b.v);
}
inline V4 max(V4 a, V4 b) {
    return _mm_max_ps(a.v, b.v);
}
inline V4 abs(V4 a) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
}
// NaN becomes lo.
inline V4 clamp(V4 x, float lo, float hi) {
    return min(max(x, V4(lo)), V4(hi));
}

// Masks: all ones in the lanes where the comparison holds.
inline V4 lessThan(V4 a, V4 b) {
    return _mm_cmplt_ps(a.v, b.v);
}
inline V4 notLessThan(V4 a, V4 b) {
    return _mm_cmpge_ps(a.v, b.v);
}
inline V4 select(V4 mask, V4 a, V4 b) {
    return _mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v));
}
// a where the mask is set, else 0.
inline V4 onlyWhere(V4 mask, V4 a) {
    return _mm_and_ps(mask.v, a.v);
}

inline V4 floor(V4 x) {
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x.v));
    const __m128 down = _mm_and_ps(_mm_cmpgt_ps(t, x.v), _mm_set1_ps(1.0f));
    const __m128 small = _mm_cmplt_ps(abs(x).v, _mm_set1_ps(8388608.0f));
    return select(small, _mm_sub_ps(t, down), x);
}
inline V4 frac(V4 x) {
    return x - floor(x);
}

inline V4 rcp(V4 x) {
    const __m128 r = _mm_rcp_ps(x.v);
    return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(x.v, r)));
}
inline V4 rsqrt(V4 x) {
    const __m128 r = _mm_rsqrt_ps(x.v);
    const __m128 h = _mm_mul_ps(x.v, _mm_set1_ps(0.5f));
    return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(h, _mm_mul_ps(r, r))));
}

// ZT_FastMath::fastExp2 lane by lane (the same operations, so the same
// bits), with NaN taken as -125.
inline V4 exp2(V4 x) {
    x = clamp(x, -125.0f, 125.0f);
    const __m128 magic = _mm_set1_ps(12582912.0f);
    const __m128 n = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(x.v, _mm_set1_ps(0.5f)), magic), magic);
    const V4 f = _mm_sub_ps(x.v, n);
    const V4 p = f * (f * (f * 0.079440236f + 0.22449434f) + 0.69606566f) + 1.0f;
    const __m128i bits =
        _mm_add_epi32(_mm_castps_si128(p.v), _mm_slli_epi32(_mm_cvtps_epi32(n), 23));
    return _mm_castsi128_ps(bits);
}

// The four lanes of x as integers (truncated); x must lie in int range.
inline void toIndices(V4 x, int32_t out[4]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(x.v));
}

// table[index[k]] for the four lanes.
inline V4 gather(const float* table, const int32_t index[4]) {
    return _mm_setr_ps(table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
}

}  // namespace Velmora_Simd
