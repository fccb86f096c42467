// Eight float lanes for the voice engine's paired path: two voices' four
// slots in one AVX2 register (lanes 0-3 the first voice, 4-7 the second),
// so that every dependent chain of the per-sample path (the ladder steps,
// the lags, the phase accumulators) advances two voices per instruction.
// The interface is that of Velmora_Simd.h's lanes with what two voices
// need in addition: loads, stores and gathers from two places (one per
// voice), a broadcast of one scalar per voice, and each voice's half as the
// four-lane AVX2 type (Half), for the per-voice stores of single lanes.
//
// Every operation is lane by lane the instruction the four-lane AVX2 path
// uses (Velmora_SimdAvx2.h), on 256 bits instead of 128: a voice renders to
// the same bits whether it shares the register with another voice, with a
// copy of itself (an idle lane) or has the four-lane path to itself. That
// is what lets the voice circuit form pairs from whatever voices sound in a
// block, and re-form them as voices start and end, without any audible
// change.
//
// Like Velmora_SimdAvx2.h, everything here carries the AVX2 and FMA target
// options itself; only code that runs after the processor check may call
// it.
//
// Thread contract: any thread; values only.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "Instrument/Velmora_Avx2Target.h"
#include "Instrument/Velmora_SimdAvx2.h"

VELMORA_AVX2_TARGET_BEGIN

namespace Velmora_Simd {

struct Avx2Pairs {
    static constexpr bool kFused = true;
};

template <>
struct Tables<Avx2Pairs>;

struct V8 {
    __m256 v;
    static constexpr bool kFused = true;
    static constexpr int kVoices = 2;
    using Half = V4Avx2;
    using Tables = Velmora_Simd::Tables<Avx2Pairs>;

    V8() = default;
    V8(__m256 x) : v(x) {}
    explicit V8(float x) : v(_mm256_set1_ps(x)) {}
    // Four floats of each voice.
    static V8 load2(const float* a, const float* b) {
        return _mm256_set_m128(_mm_loadu_ps(b), _mm_loadu_ps(a));
    }
    void store2(float* a, float* b) const {
        _mm_storeu_ps(a, _mm256_castps256_ps128(v));
        _mm_storeu_ps(b, _mm256_extractf128_ps(v, 1));
    }
    // One scalar per voice, in all four lanes of its half.
    static V8 broadcast2(float a, float b) {
        return _mm256_set_m128(_mm_set1_ps(b), _mm_set1_ps(a));
    }
    Half half(int32_t voice) const {
        return voice == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1);
    }
    float lane0() const { return _mm256_cvtss_f32(v); }

    // Each voice's sources at the same four indices: eight scalar loads.
    // (One gather instruction over both voices' sources, from the first
    // voice's with the distance to the second's added to the upper four
    // indices, took 2 % fewer instructions but measured 3 to 12 % more
    // time for 8 voices of the default patch on an AMD EPYC.)
    [[gnu::always_inline]] static V8 gather2(const float* a, const float* b,
                                             const int32_t index[4]) {
        return _mm256_setr_ps(a[index[0]], a[index[1]], a[index[2]], a[index[3]], b[index[0]],
                              b[index[1]], b[index[2]], b[index[3]]);
    }

    // The same for indices whose third and fourth are source 0 (zeros):
    // four loads. Most selectors of a patch read from its first two slots
    // only (two oscillators, two mixers, one or two filters), and the
    // filters' modulation and resonance inputs never read more.
    // (A load of one float clears the other three lanes; written as
    // setr_ps, the compiler cleared them once more.)
    static V8 gather2Low(const float* a, const float* b, const int32_t index[4]) {
        const int32_t i0 = index[0], i1 = index[1];
        const __m128 x = _mm_insert_ps(_mm_load_ss(a + i0), _mm_load_ss(a + i1), 0x10);
        const __m128 y = _mm_insert_ps(_mm_load_ss(b + i0), _mm_load_ss(b + i1), 0x10);
        return _mm256_set_m128(y, x);
    }

    // Per voice: a0 b0 a1 b1 (unpackLow), a0 a1 b0 b1 (lowPairs), a2 a3
    // b2 b3 (highPairs); and each voice's lanes 2, 3 stored (storeHigh2).
    static V8 unpackLow(V8 a, V8 b) { return _mm256_unpacklo_ps(a.v, b.v); }
    static V8 lowPairs(V8 a, V8 b) { return _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 0, 1, 0)); }
    static V8 highPairs(V8 a, V8 b) { return _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 2, 3, 2)); }
    void storeHigh2(float* a, float* b) const {
        _mm_storeh_pi(reinterpret_cast<__m64*>(a), _mm256_castps256_ps128(v));
        _mm_storeh_pi(reinterpret_cast<__m64*>(b), _mm256_extractf128_ps(v, 1));
    }

    // Eight rows of four floats (the first voice's four, then the
    // second's) as four column vectors.
    // 4 trunc(x) in each lane (x not negative): where rows of four floats
    // begin.
    static void rowOffsets(V8 x, uint32_t out[8]) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_slli_epi32(_mm256_cvttps_epi32(x.v), 2));
    }

    // Row k of both voices in one register, then one transpose of the
    // four registers, which works within each voice's half (the two
    // four-lane transposes took twice the shuffles: 6 instructions per
    // oversampled voice-sample where the filters' cutoffs move).
    static void loadColumns(const float* const row[8], V8 out[4]) {
        __m256 r[4];
        for (int32_t i = 0; i < 4; ++i) r[i] = _mm256_loadu2_m128(row[4 + i], row[i]);
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpacklo_ps(r[2], r[3]);
        const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
        out[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        out[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        out[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        out[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

inline V8 operator+(V8 a, V8 b) {
    return _mm256_add_ps(a.v, b.v);
}
inline V8 operator-(V8 a, V8 b) {
    return _mm256_sub_ps(a.v, b.v);
}
inline V8 operator*(V8 a, V8 b) {
    return _mm256_mul_ps(a.v, b.v);
}
inline V8 operator*(V8 a, float b) {
    return _mm256_mul_ps(a.v, _mm256_set1_ps(b));
}
inline V8 operator+(V8 a, float b) {
    return _mm256_add_ps(a.v, _mm256_set1_ps(b));
}
inline V8 operator-(float a, V8 b) {
    return _mm256_sub_ps(_mm256_set1_ps(a), b.v);
}
inline V8 operator-(V8 a) {
    return _mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f));
}
inline V8& operator+=(V8& a, V8 b) {
    return a = a + b;
}

inline V8 madd(V8 a, V8 b, V8 c) {
    return a * b + c;
}
inline V8 msub(V8 a, V8 b, V8 c) {
    return a * b - c;
}
inline V8 nmadd(V8 a, V8 b, V8 c) {
    return c - a * b;
}
inline V8 fmadd(V8 a, V8 b, V8 c) {
    return _mm256_fmadd_ps(a.v, b.v, c.v);
}
inline V8 fmsub(V8 a, V8 b, V8 c) {
    return _mm256_fmsub_ps(a.v, b.v, c.v);
}
inline V8 fnmadd(V8 a, V8 b, V8 c) {
    return _mm256_fnmadd_ps(a.v, b.v, c.v);
}

inline V8 min(V8 a, V8 b) {
    return _mm256_min_ps(a.v, b.v);
}
inline V8 max(V8 a, V8 b) {
    return _mm256_max_ps(a.v, b.v);
}
inline V8 abs(V8 a) {
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
}
inline V8 clamp(V8 x, float lo, float hi) {
    return min(max(x, V8(lo)), V8(hi));
}

// The predicates of SSE's cmplt and cmpge: false where either is NaN.
inline V8 lessThan(V8 a, V8 b) {
    return _mm256_cmp_ps(a.v, b.v, _CMP_LT_OS);
}
inline V8 notLessThan(V8 a, V8 b) {
    return _mm256_cmp_ps(a.v, b.v, _CMP_GE_OS);
}
inline V8 onlyWhere(V8 mask, V8 a) {
    return _mm256_and_ps(mask.v, a.v);
}
inline V8 select(V8 mask, V8 a, V8 b) {
    return _mm256_blendv_ps(b.v, a.v, mask.v);
}

inline V8 rcp(V8 x) {
    const V8 r = _mm256_rcp_ps(x.v);
    return r * nmadd(x, r, V8(2.0f));
}
inline V8 rsqrtEstimate(V8 x) {
    return _mm256_rsqrt_ps(x.v);
}
inline V8 rsqrt(V8 x) {
    const V8 r = _mm256_rsqrt_ps(x.v);
    return r * nmadd(x * 0.5f, r * r, V8(1.5f));
}
inline V8 sqrt(V8 x) {
    return _mm256_sqrt_ps(x.v);
}
inline V8 mulRsqrt(V8 e, V8 a) {
    const V8 r = _mm256_rsqrt_ps(a.v);
    return (e * r) * fnmadd(a * 0.5f, r * r, V8(1.5f));
}

inline V8 exp2(V8 x) {
    x = clamp(x, -125.0f, 125.0f);
    const __m256 magic = _mm256_set1_ps(12582912.0f);
    const __m256 n =
        _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(x.v, _mm256_set1_ps(0.5f)), magic), magic);
    const V8 f = _mm256_sub_ps(x.v, n);
    const V8 p =
        madd(f, madd(f, madd(f, V8(0.079440236f), V8(0.22449434f)), V8(0.69606566f)), V8(1.0f));
    const __m256i bits =
        _mm256_add_epi32(_mm256_castps_si256(p.v), _mm256_slli_epi32(_mm256_cvtps_epi32(n), 23));
    return _mm256_castsi256_ps(bits);
}

inline V8 floor(V8 x) {
    return _mm256_floor_ps(x.v);
}
inline V8 frac(V8 x) {
    return x - floor(x);
}
inline V8 whole(V8 x) {
    return _mm256_round_ps(x.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

inline void toIndices(V8 x, int32_t out[8]) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvttps_epi32(x.v));
}

// The eight slots' tables (each voice's four), as the four-lane AVX2 path
// reads them: one gather of neighbouring pairs when all read one table.
template <>
struct Tables<Avx2Pairs> {
    const float* table[8];
    const float* base;
    __m256i offset[2];
    bool one;
    Tables(const float* const a[4], const float* const b[4])
        : table{a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]}, base(a[0]) {
        one = true;
        for (const float* t : table) one = one && t == base;
        const auto at = [&](int k) {
            return (int64_t(reinterpret_cast<intptr_t>(table[k])) -
                    int64_t(reinterpret_cast<intptr_t>(base))) /
                   int64_t(sizeof(float));
        };
        offset[0] = _mm256_setr_epi64x(0, at(1), at(2), at(3));
        offset[1] = _mm256_setr_epi64x(at(4), at(5), at(6), at(7));
    }
};

[[gnu::always_inline]] inline V8 lerp(const Tables<Avx2Pairs>& t, V8 position) {
    const __m256i i = _mm256_cvttps_epi32(position.v);
    const V8 fr = position - whole(position);
    V8 t0, t1;
    if (t.one) {
        const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        const double* base = reinterpret_cast<const double*>(t.base);
        const __m256i atA =
            _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(i)), t.offset[0]);
        const __m256i atB =
            _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(i, 1)), t.offset[1]);
        const __m256 a =
            _mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_i64gather_pd(base, atA, 4)), split);
        const __m256 b =
            _mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_i64gather_pd(base, atB, 4)), split);
        // Entries i of both voices, then entries i + 1.
        t0 = _mm256_permute2f128_ps(a, b, 0x20);
        t1 = _mm256_permute2f128_ps(a, b, 0x31);
    } else {
        // Each slot's entries i and i + 1 as one 64-bit load, in the order
        // the gather above leaves them (16 single loads and their inserts
        // took about 8 instructions more per oversampled voice-sample; a
        // gather measured slower here, as on the four-lane path).
        int32_t k[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(k), i);
        const float* const* T = t.table;
        const auto two = [&](int32_t a, int32_t b) {
            // (Entries of floats: 4-byte aligned, so loads that take any
            // alignment.)
            const __m128 low =
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(T[a] + k[a])));
            return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(T[b] + k[b]));
        };
        const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        const __m256 a = _mm256_permutevar8x32_ps(_mm256_set_m128(two(2, 3), two(0, 1)), split);
        const __m256 b = _mm256_permutevar8x32_ps(_mm256_set_m128(two(6, 7), two(4, 5)), split);
        t0 = _mm256_permute2f128_ps(a, b, 0x20);
        t1 = _mm256_permute2f128_ps(a, b, 0x31);
    }
    return madd(t1 - t0, fr, t0);
}

}  // namespace Velmora_Simd

VELMORA_AVX2_TARGET_END
