// The AVX2+FMA lanes (Velmora_SimdAvx2.h) against the SSE2 lanes
// (Velmora_Simd.h), operation by operation on a table of inputs: the moves,
// gathers, rounding and table reads give the same bits; the fused and
// estimated operations stay within their stated rounding. The paired lanes
// (Velmora_SimdAvx2Pairs.h, two voices per register) against the AVX2
// four lanes: each voice's half gives the bits the four lanes give for
// that voice alone, whatever the other half holds. Skipped where the
// processor has no AVX2 and FMA.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Instrument/Velmora_Avx2Target.h"
#include "Instrument/Velmora_Simd.h"
#include "Instrument/Velmora_SimdAvx2.h"
#include "Instrument/Velmora_SimdAvx2Pairs.h"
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

// The paired lanes pass 256-bit values between functions: everything that
// does, the lambdas and the template's instances included, is compiled for
// AVX2 (a plain caller would pass them by another convention).
VELMORA_AVX2_TARGET_BEGIN

namespace {

// Every operation the path uses, on lanes a and b, each result stored: the
// same sequence for the four lanes (one voice) and the paired lanes (two
// voices: a and b hold both voices' values, `C` their sources, `tables`
// their wave tables).
template <class V, class Load, class Gather>
void pairableResultsOf(const V& a, const V& b, Load loadRows, Gather gather,
                       const typename V::Tables& tables, std::vector<V>& out) {
    const V positive = abs(a);
    for (const V x :
         {floor(a), frac(a), whole(min(positive, V(1e9f))), select(lessThan(a, b), a, b),
          onlyWhere(notLessThan(a, b), a), clamp(a, -1.0f, 2.0f), gather(), madd(a, b, V(0.75f)),
          fmadd(a, b, V(0.75f)), fnmadd(a, b, V(0.75f)), rcp(positive + 0.5f),
          rsqrt(positive + 0.5f), rsqrtEstimate(positive + 0.5f), mulRsqrt(a, positive + 1.0f),
          sqrt(positive), exp2(clamp(a, -20.0f, 20.0f)),
          lerp(tables, clamp(positive, 0.0f, 2048.0f))}) {
        out.push_back(x);
    }
    V columns[4];
    loadRows(columns);
    for (const V& c : columns) out.push_back(c);
}

bool pairedLanesAnswerAsFourLanes(const LaneTables& tables, bool oneTable) {
    using Velmora_Simd::V4Avx2;
    using Velmora_Simd::V8;
    const float sourcesA[8] = {0.5f, -1.0f, 2.0f, 3.5f, -4.25f, 5.0f, 6.75f, -7.0f};
    const float sourcesB[8] = {9.5f, 1.0f, -2.0f, 0.125f, 4.25f, -5.0f, 0.75f, 7.0f};
    const int32_t index[4] = {3, 0, 7, 5};
    const float* const same[4] = {tables.p[2], tables.p[2], tables.p[2], tables.p[2]};
    const float* const reversed[4] = {tables.p[3], tables.p[2], tables.p[1], tables.p[0]};
    const float* const* tA = oneTable ? same : tables.p;
    const float* const* tB = oneTable ? same : reversed;
    const size_t groups = std::size(kLaneInputs) / 4;
    for (size_t g = 0; g < groups; ++g) {
        // Voice A takes group g, voice B the group after it.
        const float* inA = kLaneInputs + 4 * g;
        const float* inB = kLaneInputs + 4 * ((g + 1) % groups);
        const float bA[4] = {inA[3], inA[1], inA[0], 0.5f}, bB[4] = {inB[2], 0.5f, inB[3], inB[0]};
        const float* rowsA[4] = {inA, sourcesA, sourcesA + 4, inB};
        const float* rowsB[4] = {sourcesB, inB, inA, sourcesB + 4};
        std::vector<V4Avx2> alone[2];
        pairableResultsOf(
            V4Avx2::load(inA), V4Avx2::load(bA),
            [&](V4Avx2 c[4]) { V4Avx2::loadColumns(rowsA, c); },
            [&] { return V4Avx2::gather(sourcesA, index); }, V4Avx2::Tables(tA), alone[0]);
        pairableResultsOf(
            V4Avx2::load(inB), V4Avx2::load(bB),
            [&](V4Avx2 c[4]) { V4Avx2::loadColumns(rowsB, c); },
            [&] { return V4Avx2::gather(sourcesB, index); }, V4Avx2::Tables(tB), alone[1]);
        const float* rows[8] = {rowsA[0], rowsA[1], rowsA[2], rowsA[3],
                                rowsB[0], rowsB[1], rowsB[2], rowsB[3]};
        std::vector<V8> paired;
        pairableResultsOf(
            V8::load2(inA, inB), V8::load2(bA, bB), [&](V8 c[4]) { V8::loadColumns(rows, c); },
            [&] { return V8::gather2(sourcesA, sourcesB, index); }, V8::Tables(tA, tB), paired);
        if (paired.size() != alone[0].size()) return false;
        for (size_t i = 0; i < paired.size(); ++i) {
            for (int32_t voice = 0; voice < 2; ++voice) {
                float x[4], y[4];
                paired[i].half(voice).store(x);
                alone[voice][i].store(y);
                if (std::memcmp(x, y, sizeof x) != 0) {
                    ADD_FAILURE() << "group " << g << " operation " << i << " voice " << voice;
                    return false;
                }
            }
        }
    }
    // Broadcasts and stores go to each voice's own place.
    float a[4], b[4];
    V8::broadcast2(1.5f, -2.0f).store2(a, b);
    return a[0] == 1.5f && a[3] == 1.5f && b[0] == -2.0f && b[3] == -2.0f;
}

// The paired path's moves: each voice's lanes shuffled within its own
// half, the high pair stored to each voice's place and nowhere else, and
// the low read of two slots against the full read of source 0 in the
// third and fourth, which matches only while source 0 holds zero.
testing::AssertionResult pairedMovesKeepEachVoiceApart() {
    using Velmora_Simd::V8;
    const float a[2][4] = {{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}};
    const float b[2][4] = {{-1.0f, -2.0f, -3.0f, -4.0f}, {-5.0f, -6.0f, -7.0f, -8.0f}};
    const V8 x = V8::load2(a[0], a[1]), y = V8::load2(b[0], b[1]);
    struct Move {
        const char* name;
        V8 result;
        int32_t lane[4];  // 0-3 lanes of a, 4-7 lanes of b
    };
    const Move moves[] = {
        {"unpackLow", V8::unpackLow(x, y), {0, 4, 1, 5}},
        {"lowPairs", V8::lowPairs(x, y), {0, 1, 4, 5}},
        {"highPairs", V8::highPairs(x, y), {2, 3, 6, 7}},
    };
    for (const Move& m : moves) {
        float out[2][4];
        m.result.store2(out[0], out[1]);
        for (int32_t voice = 0; voice < 2; ++voice) {
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t from = m.lane[k];
                const float want = from < 4 ? a[voice][from] : b[voice][from - 4];
                if (out[voice][k] != want)
                    return testing::AssertionFailure()
                           << m.name << " voice " << voice << " lane " << k;
            }
        }
    }
    float high[2][4] = {{9.0f, 9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f, 9.0f}};
    x.storeHigh2(high[0] + 1, high[1] + 1);
    for (int32_t voice = 0; voice < 2; ++voice) {
        const float want[4] = {9.0f, a[voice][2], a[voice][3], 9.0f};
        if (std::memcmp(high[voice], want, sizeof want) != 0)
            return testing::AssertionFailure() << "storeHigh2 voice " << voice;
    }

    float sourcesA[8] = {0.0f, -1.0f, 2.0f, 3.5f, -4.25f, 5.0f, 6.75f, -7.0f};
    float sourcesB[8] = {0.0f, 1.0f, -2.0f, 0.125f, 4.25f, -5.0f, 0.75f, 7.0f};
    const int32_t index[4] = {6, 3, 0, 0};
    const auto sameRead = [&] {
        float low[2][4], full[2][4];
        V8::gather2Low(sourcesA, sourcesB, index).store2(low[0], low[1]);
        V8::gather2(sourcesA, sourcesB, index).store2(full[0], full[1]);
        return std::memcmp(low, full, sizeof low) == 0;
    };
    if (!sameRead()) return testing::AssertionFailure() << "gather2Low against gather2";
    sourcesB[0] = 0.5f;  // a source 0 that is not zero: the reads must differ
    if (sameRead()) return testing::AssertionFailure() << "gather2Low read source 0";
    return testing::AssertionSuccess();
}

}  // namespace

VELMORA_AVX2_TARGET_END

TEST(SimdLanes, PairedMovesKeepEachVoiceApart) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2Pairs)) GTEST_SKIP();
    EXPECT_TRUE(pairedMovesKeepEachVoiceApart());
}

TEST(SimdLanes, PairedLanesAnswerAsFourLanesForEachVoice) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2Pairs)) GTEST_SKIP();
    const LaneTables tables;
    EXPECT_TRUE(pairedLanesAnswerAsFourLanes(tables, false));
    EXPECT_TRUE(pairedLanesAnswerAsFourLanes(tables, true));
}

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
