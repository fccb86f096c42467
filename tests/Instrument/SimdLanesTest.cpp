// The AVX2+FMA lanes (Velmora_SimdAvx2.h) against the SSE2 lanes
// (Velmora_Simd.h), operation by operation on a table of inputs: the moves,
// gathers, rounding and table reads give the same bits; the fused and
// estimated operations stay within their stated rounding. Skipped where the
// processor has no AVX2 and FMA.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Instrument/Velmora_Simd.h"
#include "Instrument/Velmora_SimdAvx2.h"
#include "Instrument/Velmora_VectorPath.h"

namespace {

// Inputs in groups of four lanes: ordinary values, both signs, values near
// integers and table ends, tiny and large magnitudes.
const float kLaneInputs[] = {0.0f,   0.25f,   -0.75f,    1.5f,    2047.999f, 2048.0f, 0.5f,
                             1e-3f,  -1e-3f,  3.999999f, -2.5f,   0.999999f, 1e6f,    -7.25f,
                             12.75f, 1.0f,    0.333f,    -0.333f, 100.0f,    -100.0f, 0.0625f,
                             2.0f,   1024.5f, 1.0e-6f,   5.0f,    -5.0f,     0.1f,    1500.25f};

// What each lane type answers for the inputs, operation by operation,
// flattened: one vector of four floats per operation and input group.
struct LaneResults {
    std::vector<float> exact;    // moves, gathers, rounding to integers, comparisons
    std::vector<float> rounded;  // fused and estimated operations, table reads
};

// The four tables the reads use: each a ramp of its own slope, with the
// guard entry, so every lane's value names its table and position.
struct LaneTables {
    std::vector<float> t[4];
    const float* p[4];
    LaneTables() {
        for (int32_t k = 0; k < 4; ++k) {
            t[k].resize(2052);
            for (int32_t i = 0; i < 2052; ++i) t[k][size_t(i)] = float(k + 1) * float(i) * 0.001f;
            p[k] = t[k].data();
        }
    }
};

template <class V>
void laneResultsOf(const LaneTables& tables, LaneResults& out) {
    auto keep = [](std::vector<float>& to, V x) {
        float f[4];
        x.store(f);
        to.insert(to.end(), f, f + 4);
    };
    const float sources[8] = {0.5f, -1.0f, 2.0f, 3.5f, -4.25f, 5.0f, 6.75f, -7.0f};
    const int32_t index[4] = {3, 0, 7, 5};
    const typename V::Tables t(tables.p);
    const float* const same[4] = {tables.p[2], tables.p[2], tables.p[2], tables.p[2]};
    const typename V::Tables one(same);
    for (size_t i = 0; i + 4 <= std::size(kLaneInputs); i += 4) {
        const V a = V::load(kLaneInputs + i);
        const V b = V::lanes(kLaneInputs[i + 3], kLaneInputs[i + 1], kLaneInputs[i], 0.5f);
        const V positive = abs(a);
        keep(out.exact, floor(a));
        keep(out.exact, frac(a));
        keep(out.exact, whole(min(positive, V(1e9f))));
        keep(out.exact, select(lessThan(a, b), a, b));
        keep(out.exact, onlyWhere(notLessThan(a, b), a));
        keep(out.exact, clamp(a, -1.0f, 2.0f));
        keep(out.exact, V::gather(sources, index));
        float lane[4] = {};
        storeLane<0>(lane + 2, a);
        storeLane<1>(lane + 0, a);
        storeLane<2>(lane + 3, a);
        storeLane<3>(lane + 1, a);
        keep(out.exact, V::load(lane));
        const float* rows[4] = {kLaneInputs + i, sources, sources + 4, kLaneInputs};
        V columns[4];
        V::loadColumns(rows, columns);
        for (const V& c : columns) keep(out.exact, c);

        keep(out.rounded, madd(a, b, V(0.75f)));
        keep(out.rounded, msub(a, b, V(0.75f)));
        keep(out.rounded, nmadd(a, b, V(0.75f)));
        keep(out.rounded, rcp(positive + 0.5f));
        keep(out.rounded, rsqrt(positive + 0.5f));
        keep(out.rounded, mulRsqrt(a, positive + 1.0f));
        keep(out.rounded, sqrt(positive));
        keep(out.rounded, exp2(clamp(a, -20.0f, 20.0f)));
        keep(out.rounded, lerp(t, clamp(positive, 0.0f, 2048.0f)));
        keep(out.rounded, lerp(one, clamp(positive, 0.0f, 2048.0f)));
    }
}

__attribute__((target("avx2,fma"))) void avx2LaneResults(const LaneTables& tables,
                                                         LaneResults& out) {
    laneResultsOf<Velmora_Simd::V4Avx2>(tables, out);
}

}  // namespace

TEST(SimdLanes, Avx2LanesAnswerAsTheSse2Lanes) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2)) GTEST_SKIP();
    const LaneTables tables;
    LaneResults reference, fast;
    laneResultsOf<Velmora_Simd::V4>(tables, reference);
    avx2LaneResults(tables, fast);
    ASSERT_EQ(reference.exact.size(), fast.exact.size());
    ASSERT_EQ(reference.rounded.size(), fast.rounded.size());
    for (size_t i = 0; i < reference.exact.size(); ++i) {
        // floor(-0) and frac(-0) differ only in the sign of the zero.
        if (reference.exact[i] == 0.0f && fast.exact[i] == 0.0f) continue;
        EXPECT_EQ(reference.exact[i], fast.exact[i]) << "exact result " << i;
    }
    // One rounding saved, or one refinement step taken in another order:
    // a few units in the last place of the operands' magnitude.
    for (size_t i = 0; i < reference.rounded.size(); ++i) {
        const float r = reference.rounded[i];
        EXPECT_NEAR(fast.rounded[i], r, 4e-6f * std::max(1.0f, std::fabs(r))) << "result " << i;
    }
}
