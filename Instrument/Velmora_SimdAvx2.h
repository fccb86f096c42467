// The lanes of Velmora_Simd.h on AVX2 and FMA, Lanes<Avx2>: the voice
// engine's fast vector path. The operations both instruction sets do alike
// come from Velmora_Simd.h; these are the ones AVX2 does its own way. Every
// function here carries the target options itself (Velmora_Avx2Target.h
// around them), so the rest of the program stays plain x86-64 and the plug-in
// module still loads on any x86-64 processor; only code that runs after
// the processor check (Velmora_VectorPath.h) may call them.
//
// What differs from the SSE2 lanes, and why (measured on the per-sample
// path, callgrind and timing; see bench/VoiceRenderBench.cpp):
// - fmadd, fmsub, fnmadd are fused: one instruction of 4 cycles instead of
//   two of 8, one rounding instead of two. madd and its kin stay two
//   rounded operations, as on SSE2, so that everything outside the ladder
//   filters (oscillators, their phase accumulators, lags, mixers, table
//   reads) gives the same bits on both paths: a difference of one rounding
//   there would be summed by the accumulators and lags, or land on the far
//   side of a wave's edge, instead of staying at the rounding.
// - floor, frac and whole are one rounding instruction each (SSE4.1)
//   where SSE2 needs eight; the same results but for the sign of a zero
//   (floor(-0) is -0 here, +0 on SSE2). select is one blend.
// - mulRsqrt takes its refinement step in the order with the shortest
//   chain: e r and r r side by side, then one fused step, then one
//   multiply (16 cycles of latency instead of 24 on a saturator).
// - A wave-table read where the four lanes read one table (the cosine, in
//   most patches) fetches each lane's pair of neighbouring entries as one
//   64-bit element of one gather and splits the pairs with one permute: 4 %
//   less time for the default patch than eight scalar loads. Lanes of
//   different tables (the tap maps) keep the scalar loads, which measured
//   3 % faster there, and so do a selector's four sources (a gather
//   measured 6 % slower for the worst-case modulation).
// The compiler's own contraction of products and sums is off, so nothing
// else is fused, at any optimisation level.
//
// Thread contract: any thread; values only.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "Instrument/Velmora_Avx2Target.h"
#include "Instrument/Velmora_Simd.h"

VELMORA_AVX2_TARGET_BEGIN

namespace Velmora_Simd {

using V4Avx2 = Lanes<Avx2>;

inline V4Avx2 fmadd(V4Avx2 a, V4Avx2 b, V4Avx2 c) {
    return _mm_fmadd_ps(a.v, b.v, c.v);
}
inline V4Avx2 fmsub(V4Avx2 a, V4Avx2 b, V4Avx2 c) {
    return _mm_fmsub_ps(a.v, b.v, c.v);
}
inline V4Avx2 fnmadd(V4Avx2 a, V4Avx2 b, V4Avx2 c) {
    return _mm_fnmadd_ps(a.v, b.v, c.v);
}

inline V4Avx2 select(V4Avx2 mask, V4Avx2 a, V4Avx2 b) {
    return _mm_blendv_ps(b.v, a.v, mask.v);
}

inline V4Avx2 floor(V4Avx2 x) {
    return _mm_floor_ps(x.v);
}
inline V4Avx2 frac(V4Avx2 x) {
    return x - floor(x);
}
inline V4Avx2 whole(V4Avx2 x) {
    return _mm_round_ps(x.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

inline V4Avx2 mulRsqrt(V4Avx2 e, V4Avx2 a) {
    const V4Avx2 r = _mm_rsqrt_ps(a.v);
    return (e * r) * fnmadd(a * 0.5f, r * r, V4Avx2(1.5f));
}

// The four tables as one base and each lane's distance from it in floats
// (64 bits: the tables may lie anywhere in the address space).
template <>
struct Tables<Avx2> {
    const float* table[4];
    const float* base;
    __m256i offset;
    bool one;  // the four lanes read one table
    explicit Tables(const float* const t[4]) : table{t[0], t[1], t[2], t[3]}, base(t[0]) {
        const auto at = [&](int k) {
            return (int64_t(reinterpret_cast<intptr_t>(t[k])) -
                    int64_t(reinterpret_cast<intptr_t>(t[0]))) /
                   int64_t(sizeof(float));
        };
        offset = _mm256_setr_epi64x(0, at(1), at(2), at(3));
        one = t[1] == t[0] && t[2] == t[0] && t[3] == t[0];
    }
};

inline V4Avx2 lerp(const Tables<Avx2>& t, V4Avx2 position) {
    const __m128i i = _mm_cvttps_epi32(position.v);
    const V4Avx2 fr = position - whole(position);
    V4Avx2 t0, t1;
    if (t.one) {
        // Each lane's entries i and i + 1 as one 64-bit element, then the
        // first entries into the low half, the second ones into the high
        // half.
        const __m256i at = _mm256_add_epi64(_mm256_cvtepi32_epi64(i), t.offset);
        const __m256d pairs = _mm256_i64gather_pd(reinterpret_cast<const double*>(t.base), at, 4);
        const __m256 split = _mm256_permutevar8x32_ps(_mm256_castpd_ps(pairs),
                                                      _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        t0 = _mm256_castps256_ps128(split);
        t1 = _mm256_extractf128_ps(split, 1);
    } else {
        int32_t k[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k), i);
        t0 = V4Avx2::lanes(t.table[0][k[0]], t.table[1][k[1]], t.table[2][k[2]], t.table[3][k[3]]);
        t1 = V4Avx2::lanes(t.table[0][k[0] + 1], t.table[1][k[1] + 1], t.table[2][k[2] + 1],
                           t.table[3][k[3] + 1]);
    }
    return madd(t1 - t0, fr, t0);
}

}  // namespace Velmora_Simd

VELMORA_AVX2_TARGET_END
