// Four float lanes (one per oscillator, filter or mixer slot), the vector
// type the voice engine's per-sample path (Velmora_OscSignalPathBody.h) is
// written against. Lanes<Isa> is one type per instruction set: Lanes<Sse2>
// (V4 here) over SSE2, which every x86-64 processor has, the reference
// path; Lanes<Avx2> with AVX2 and FMA in Velmora_SimdAvx2.h. What both do
// with the same SSE2 instructions is written once below, as templates;
// each instruction set adds its own floor, frac, whole, select, fmadd and
// its kin, mulRsqrt and wave-table reads.
//
// The interface: construction from a float (broadcast), load / lanes /
// store / lane0; + - * and negation; madd(a, b, c) = a b + c, msub(a, b, c)
// = a b - c, nmadd(a, b, c) = c - a b (a multiply and an add, each rounded,
// on every instruction set: the same bits); fmadd, fmsub, fnmadd, the same
// where the lanes may fuse them (SSE2 two roundings, AVX2 one; kFused says
// which); min, max, abs, clamp; comparison masks, select, onlyWhere;
// floor, frac, whole (truncation of values >= 0); rcp, rsqrt,
// rsqrtEstimate, mulRsqrt(e, a) = e / sqrt(a), sqrt, exp2; toIndices,
// gather (a selector's four sources), storeLane; Tables and lerp (four wave
// tables read with linear interpolation); loadColumns (four rows of four
// floats turned into four lane vectors).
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

// The instruction sets.
struct Sse2 {
    static constexpr bool kFused = false;
};
struct Avx2 {
    static constexpr bool kFused = true;
};

// Four wave tables, one per lane, as each instruction set reads them.
template <class Isa>
struct Tables;

template <class Isa>
struct Lanes {
    __m128 v;
    // Whether fmadd and its kin round once (the ladder then takes the form
    // of its formulas with the shortest chain, Velmora_OscSignalPathBody.h).
    static constexpr bool kFused = Isa::kFused;
    // One voice's four slots (the paired lanes, Velmora_SimdAvx2Pairs.h,
    // hold two voices); Half is a voice's share of the lanes.
    static constexpr int kVoices = 1;
    using Half = Lanes;
    using Tables = Velmora_Simd::Tables<Isa>;

    Lanes() = default;
    Lanes(__m128 x) : v(x) {}
    explicit Lanes(float x) : v(_mm_set1_ps(x)) {}
    static Lanes load(const float* p) { return _mm_loadu_ps(p); }
    static Lanes lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
    void store(float* p) const { _mm_storeu_ps(p, v); }
    float lane0() const { return _mm_cvtss_f32(v); }
    Half half(int32_t) const { return *this; }

    // base[index[k]] for the four lanes: four loads (the gather
    // instruction of AVX2 measured 6 % slower for the worst-case
    // modulation, whose selectors read sources all over the record).
    static Lanes gather(const float* base, const int32_t index[4]) {
        return _mm_setr_ps(base[index[0]], base[index[1]], base[index[2]], base[index[3]]);
    }

    // Four rows of four floats as the four columns' lanes: out[c] holds
    // element c of each row.
    static void loadColumns(const float* const row[4], Lanes out[4]) {
        __m128 a = _mm_loadu_ps(row[0]);
        __m128 b = _mm_loadu_ps(row[1]);
        __m128 c = _mm_loadu_ps(row[2]);
        __m128 d = _mm_loadu_ps(row[3]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
    }
};

using V4 = Lanes<Sse2>;

// ---------------------------------------------------------------- both

template <class I>
inline Lanes<I> operator+(Lanes<I> a, Lanes<I> b) {
    return _mm_add_ps(a.v, b.v);
}
template <class I>
inline Lanes<I> operator-(Lanes<I> a, Lanes<I> b) {
    return _mm_sub_ps(a.v, b.v);
}
template <class I>
inline Lanes<I> operator*(Lanes<I> a, Lanes<I> b) {
    return _mm_mul_ps(a.v, b.v);
}
template <class I>
inline Lanes<I> operator*(Lanes<I> a, float b) {
    return _mm_mul_ps(a.v, _mm_set1_ps(b));
}
template <class I>
inline Lanes<I> operator+(Lanes<I> a, float b) {
    return _mm_add_ps(a.v, _mm_set1_ps(b));
}
template <class I>
inline Lanes<I> operator-(float a, Lanes<I> b) {
    return _mm_sub_ps(_mm_set1_ps(a), b.v);
}
template <class I>
inline Lanes<I> operator-(Lanes<I> a) {
    return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f));
}
template <class I>
inline Lanes<I>& operator+=(Lanes<I>& a, Lanes<I> b) {
    return a = a + b;
}

template <class I>
inline Lanes<I> madd(Lanes<I> a, Lanes<I> b, Lanes<I> c) {
    return a * b + c;
}
template <class I>
inline Lanes<I> msub(Lanes<I> a, Lanes<I> b, Lanes<I> c) {
    return a * b - c;
}
template <class I>
inline Lanes<I> nmadd(Lanes<I> a, Lanes<I> b, Lanes<I> c) {
    return c - a * b;
}

template <class I>
inline Lanes<I> min(Lanes<I> a, Lanes<I> b) {
    return _mm_min_ps(a.v, b.v);
}
template <class I>
inline Lanes<I> max(Lanes<I> a, Lanes<I> b) {
    return _mm_max_ps(a.v, b.v);
}
template <class I>
inline Lanes<I> abs(Lanes<I> a) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
}
// NaN becomes lo.
template <class I>
inline Lanes<I> clamp(Lanes<I> x, float lo, float hi) {
    return min(max(x, Lanes<I>(lo)), Lanes<I>(hi));
}

// Masks: all ones in the lanes where the comparison holds.
template <class I>
inline Lanes<I> lessThan(Lanes<I> a, Lanes<I> b) {
    return _mm_cmplt_ps(a.v, b.v);
}
template <class I>
inline Lanes<I> notLessThan(Lanes<I> a, Lanes<I> b) {
    return _mm_cmpge_ps(a.v, b.v);
}
// a where the mask is set, else 0.
template <class I>
inline Lanes<I> onlyWhere(Lanes<I> mask, Lanes<I> a) {
    return _mm_and_ps(mask.v, a.v);
}

template <class I>
inline Lanes<I> rcp(Lanes<I> x) {
    const Lanes<I> r = _mm_rcp_ps(x.v);
    return r * nmadd(x, r, Lanes<I>(2.0f));
}
// The processor's 12-bit estimate alone.
template <class I>
inline Lanes<I> rsqrtEstimate(Lanes<I> x) {
    return _mm_rsqrt_ps(x.v);
}
template <class I>
inline Lanes<I> rsqrt(Lanes<I> x) {
    const Lanes<I> r = _mm_rsqrt_ps(x.v);
    return r * nmadd(x * 0.5f, r * r, Lanes<I>(1.5f));
}
template <class I>
inline Lanes<I> sqrt(Lanes<I> x) {
    return _mm_sqrt_ps(x.v);
}

// ZT_FastMath::fastExp2 lane by lane (the same operations, so the same
// bits), with NaN taken as -125.
template <class I>
inline Lanes<I> exp2(Lanes<I> x) {
    x = clamp(x, -125.0f, 125.0f);
    const __m128 magic = _mm_set1_ps(12582912.0f);
    const __m128 n = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(x.v, _mm_set1_ps(0.5f)), magic), magic);
    const Lanes<I> f = _mm_sub_ps(x.v, n);
    const Lanes<I> p = madd(
        f, madd(f, madd(f, Lanes<I>(0.079440236f), Lanes<I>(0.22449434f)), Lanes<I>(0.69606566f)),
        Lanes<I>(1.0f));
    const __m128i bits =
        _mm_add_epi32(_mm_castps_si128(p.v), _mm_slli_epi32(_mm_cvtps_epi32(n), 23));
    return _mm_castsi128_ps(bits);
}

// The four lanes of x as integers (truncated); x must lie in int range.
template <class I>
inline void toIndices(Lanes<I> x, int32_t out[4]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(x.v));
}

// Lane `Lane` of x into *p.
template <int Lane, class I>
inline void storeLane(float* p, Lanes<I> x) {
    if constexpr (Lane == 0) {
        _mm_store_ss(p, x.v);
    } else {
        _mm_store_ss(p, _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
    }
}

// ---------------------------------------------------------------- SSE2

inline V4 fmadd(V4 a, V4 b, V4 c) {
    return madd(a, b, c);
}
inline V4 fmsub(V4 a, V4 b, V4 c) {
    return msub(a, b, c);
}
inline V4 fnmadd(V4 a, V4 b, V4 c) {
    return nmadd(a, b, c);
}

inline V4 select(V4 mask, V4 a, V4 b) {
    return _mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v));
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
// The integer part of x, for 0 <= x < 2^31.
inline V4 whole(V4 x) {
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(x.v));
}

// e / sqrt(a).
inline V4 mulRsqrt(V4 e, V4 a) {
    return e * rsqrt(a);
}

template <>
struct Tables<Sse2> {
    const float* table[4];
    explicit Tables(const float* const t[4]) : table{t[0], t[1], t[2], t[3]} {}
};

// Each lane's table at `position` (0 to 2048), linearly interpolated
// between the neighbouring entries (the guard entries keep index + 1 valid).
inline V4 lerp(const Tables<Sse2>& t, V4 position) {
    int32_t i[4];
    toIndices(position, i);
    const V4 fr = position - whole(position);
    const V4 t0 = V4::lanes(t.table[0][i[0]], t.table[1][i[1]], t.table[2][i[2]], t.table[3][i[3]]);
    const V4 t1 = V4::lanes(t.table[0][i[0] + 1], t.table[1][i[1] + 1], t.table[2][i[2] + 1],
                            t.table[3][i[3] + 1]);
    return madd(t1 - t0, fr, t0);
}

}  // namespace Velmora_Simd
