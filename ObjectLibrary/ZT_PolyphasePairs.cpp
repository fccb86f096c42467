// The 2:1 half-band stage for two signals at once (ZT_Polyphase.h,
// stage2xPair): the four-lane stage of ZT_Polyphase.cpp on 256 bits, the
// first signal in the low four lanes, the second in the high four. Each
// section's chain (sub, mul, add from pair to pair) bounds the stage, so
// two signals in one register take the time of one.
//
// The function carries the AVX2 target itself (not the file: the rest of
// the library stays plain x86-64); it enables no FMA, so no multiply and
// add can be fused and every lane rounds as the four-lane stage does.
#include <immintrin.h>

#include "ObjectLibrary/ZT_Polyphase.h"

namespace ZT_Polyphase {

[[gnu::target("avx2")]] void stage2xPair(float* a, HalfBandState& stateA, float* b,
                                         HalfBandState& stateB, int n) {
    if (n <= 0) return;
    __m256 s[7], c[6];
    for (int k = 0; k < 7; ++k)
        s[k] = _mm256_set_m128(_mm_loadu_ps(stateB.v[k]), _mm_loadu_ps(stateA.v[k]));
    for (int k = 0; k < 6; ++k) {
        c[k] = _mm256_setr_ps(kBranchA[k], kBranchA[k], kBranchB[k], kBranchB[k], kBranchA[k],
                              kBranchA[k], kBranchB[k], kBranchB[k]);
    }
    for (int m = 0; m < n; ++m, a += 4, b += 4) {
        const __m256 x = _mm256_set_m128(_mm_loadu_ps(b), _mm_loadu_ps(a));
        __m256 in = x;
        __m256 previousIn = s[0];
        s[0] = x;
        for (int k = 0; k < 6; ++k) {
            const __m256 y =
                _mm256_add_ps(_mm256_mul_ps(c[k], _mm256_sub_ps(in, s[k + 1])), previousIn);
            previousIn = s[k + 1];
            s[k + 1] = y;
            in = y;
        }
        // Branch B of the previous pair (lanes 2, 3 of each half) moves down
        // to lanes 0, 1, as movehl does in the four-lane stage.
        const __m256 out =
            _mm256_add_ps(in, _mm256_permute_ps(previousIn, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm_storeu_ps(a, _mm256_castps256_ps128(out));
        _mm_storeu_ps(b, _mm256_extractf128_ps(out, 1));
    }
    for (int k = 0; k < 7; ++k) {
        _mm_storeu_ps(stateA.v[k], _mm256_castps256_ps128(s[k]));
        _mm_storeu_ps(stateB.v[k], _mm256_extractf128_ps(s[k], 1));
    }
}

}  // namespace ZT_Polyphase
