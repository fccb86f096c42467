// Vector half-band decimators (SSE, four lanes).
//
// Design rules:
// - One vector (L even, R even, L odd, R odd) per input pair runs through
//   the six allpass sections; lanes 0/1 take branch A's coefficients, lanes
//   2/3 branch B's. The output of a pair is branch A now plus branch B of
//   the previous pair, which is still in the state's last vector when the
//   pair arrives.
// - The loop carries one dependency per section from pair to pair
//   (sub, mul, add: three latencies), which bounds a stage at about 9
//   cycles a pair; 2:1 measures 4.0 ns per output frame on a 2.1 GHz EPYC,
//   about 8.4 cycles, i.e. at that bound. The 4:1 cascade runs its two
//   stages interleaved in one loop, so that the out-of-order core overlaps
//   their chains, and never writes the intermediate rate to memory: 12 ns
//   per output frame for three stage steps. Reordering the section to
//   c x in + previous in - c x previous out would shorten the chain to two
//   latencies but round differently from the definition; at 2 % of a
//   voice's budget the decimator is not worth that.
// - Four outputs are gathered in registers, transposed into four left and
//   four right samples and scaled on the way out; the remainder (n not a
//   multiple of 4) goes one output at a time.
// - Unaligned loads and stores throughout: on the cores this runs on they
//   cost the same as aligned ones (bench_PolyphaseBench: 256 ns aligned,
//   263 ns 4 bytes off for 64 frames at 2:1, within the run-to-run spread),
//   and a misplaced buffer then filters correctly in place of stopping the
//   program on the audio thread.
// - The arithmetic is, operation for operation, that of the scalar
//   reference (ZT_PolyphaseReference), so the two agree to the bit when the
//   compiler contracts neither into fused multiply-adds.
#include "ObjectLibrary/ZT_Polyphase.h"

#include <xmmintrin.h>

namespace ZT_Polyphase {

namespace {

// One half-band stage with its state in registers for the length of a call.
class Stage {
public:
    explicit Stage(const HalfBandState& state) {
        for (int k = 0; k < 7; ++k) m_s[k] = _mm_loadu_ps(state.v[k]);
        for (int k = 0; k < 6; ++k)
            m_c[k] = _mm_setr_ps(kBranchA[k], kBranchA[k], kBranchB[k], kBranchB[k]);
    }

    void save(HalfBandState& state) const {
        for (int k = 0; k < 7; ++k) _mm_storeu_ps(state.v[k], m_s[k]);
    }

    // One input pair in; lanes 0 and 1 of the result are the stage output
    // (left, right) of that pair, unscaled. Lanes 2 and 3 carry no meaning.
    inline __m128 step(__m128 x) {
        __m128 in = x;
        __m128 previousIn = m_s[0];
        m_s[0] = x;
        for (int k = 0; k < 6; ++k) {
            const __m128 y = _mm_add_ps(_mm_mul_ps(m_c[k], _mm_sub_ps(in, m_s[k + 1])), previousIn);
            previousIn = m_s[k + 1];
            m_s[k + 1] = y;
            in = y;
        }
        // previousIn now holds the last section's output of the previous
        // pair; its lanes 2/3 (branch B) move down to lanes 0/1.
        return _mm_add_ps(in, _mm_movehl_ps(previousIn, previousIn));
    }

private:
    __m128 m_s[7];
    __m128 m_c[6];
};

// Lanes 0 and 1 of o0..o3 become left[0..3] and right[0..3], times scale.
inline void storeFour(float* left, float* right, __m128 o0, __m128 o1, __m128 o2, __m128 o3,
                      __m128 scale) {
    const __m128 t0 = _mm_unpacklo_ps(o0, o1);  // o0.0 o1.0 o0.1 o1.1
    const __m128 t1 = _mm_unpacklo_ps(o2, o3);  // o2.0 o3.0 o2.1 o3.1
    _mm_storeu_ps(left, _mm_mul_ps(_mm_movelh_ps(t0, t1), scale));
    _mm_storeu_ps(right, _mm_mul_ps(_mm_movehl_ps(t1, t0), scale));
}

inline void storeOne(float* left, float* right, __m128 o, __m128 scale) {
    o = _mm_mul_ps(o, scale);
    _mm_store_ss(left, o);
    _mm_store_ss(right, _mm_shuffle_ps(o, o, _MM_SHUFFLE(1, 1, 1, 1)));
}

}  // namespace

void decimate2x(float* left, float* right, float* buffer, int n, HalfBandState& state) {
    if (n <= 0) return;
    Stage stage(state);
    const __m128 half = _mm_set1_ps(0.5f);
    const float* in = buffer;
    int m = 0;
    for (; m + 4 <= n; m += 4, in += 16) {
        const __m128 o0 = stage.step(_mm_loadu_ps(in));
        const __m128 o1 = stage.step(_mm_loadu_ps(in + 4));
        const __m128 o2 = stage.step(_mm_loadu_ps(in + 8));
        const __m128 o3 = stage.step(_mm_loadu_ps(in + 12));
        storeFour(left + m, right + m, o0, o1, o2, o3, half);
    }
    for (; m < n; ++m, in += 4) storeOne(left + m, right + m, stage.step(_mm_loadu_ps(in)), half);
    stage.save(state);
}

void split2x(float* left, float* right, const float* buffer, int n) {
    const __m128 half = _mm_set1_ps(0.5f);
    int m = 0;
    for (; m + 4 <= n; m += 4, buffer += 16) {
        storeFour(left + m, right + m, _mm_loadu_ps(buffer), _mm_loadu_ps(buffer + 4),
                  _mm_loadu_ps(buffer + 8), _mm_loadu_ps(buffer + 12), half);
    }
    for (; m < n; ++m, buffer += 4) storeOne(left + m, right + m, _mm_loadu_ps(buffer), half);
}

void decimate4x(float* left, float* right, float* buffer, int n, HalfBandState& stage2,
                HalfBandState& stage1) {
    if (n <= 0) return;
    Stage first(stage1);
    Stage second(stage2);
    const __m128 quarter = _mm_set1_ps(0.25f);
    const float* in = buffer;
    // Four quadruple-rate frames (two pairs) make one output: stage 1 turns
    // the two pairs into two double-rate frames, which form stage 2's pair.
    auto one = [&first, &second](const float* frames) {
        const __m128 a = first.step(_mm_loadu_ps(frames));
        const __m128 b = first.step(_mm_loadu_ps(frames + 4));
        return second.step(_mm_movelh_ps(a, b));
    };
    int m = 0;
    for (; m + 4 <= n; m += 4, in += 32) {
        const __m128 o0 = one(in);
        const __m128 o1 = one(in + 8);
        const __m128 o2 = one(in + 16);
        const __m128 o3 = one(in + 24);
        storeFour(left + m, right + m, o0, o1, o2, o3, quarter);
    }
    for (; m < n; ++m, in += 8) storeOne(left + m, right + m, one(in), quarter);
    first.save(stage1);
    second.save(stage2);
}

}  // namespace ZT_Polyphase
