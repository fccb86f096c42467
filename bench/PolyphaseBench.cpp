// Cost of the half-band decimators per call of the voice engine: one call
// decimates 1 to 4 slices of 16 host-rate frames, per voice. The vector code
// against the scalar reference, and the vector code on a buffer 4 bytes off
// 16-byte alignment (the engine's buffers are aligned; the code accepts any).
// Each iteration first copies the input into the work buffer, since the
// reference filters in place; the copy is part of every figure alike.
#include "ObjectLibrary/ZT_Polyphase.h"
#include "ObjectLibrary/ZT_PolyphaseReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using ZT_Polyphase::HalfBandState;

template <int Factor, bool Vector, int Offset = 0>
void BM_Decimate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int floats = 2 * Factor * n;
    std::vector<float> input(floats);
    for (int i = 0; i < floats; ++i)
        input[i] = 0.5f * std::sin(0.05f * i) + 0.1f * std::sin(1.3f * i);
    alignas(16) static float work[2 * 4 * 64 + 4];
    float* buffer = work + Offset;
    std::vector<float> left(n), right(n);
    HalfBandState s1, s2;
    for (auto _ : state) {
        std::memcpy(buffer, input.data(), sizeof(float) * floats);
        if constexpr (Factor == 2) {
            if constexpr (Vector)
                ZT_Polyphase::decimate2x(left.data(), right.data(), buffer, n, s1);
            else
                ZT_PolyphaseReference::decimate2x(left.data(), right.data(), buffer, n, s1);
        } else {
            if constexpr (Vector)
                ZT_Polyphase::decimate4x(left.data(), right.data(), buffer, n, s2, s1);
            else
                ZT_PolyphaseReference::decimate4x(left.data(), right.data(), buffer, n, s2, s1);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    // Items are host-rate output frames (one left and one right sample).
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_TEMPLATE(BM_Decimate, 2, true)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_Decimate, 2, false)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_Decimate, 2, true, 1)->Arg(64);
BENCHMARK_TEMPLATE(BM_Decimate, 4, true)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_Decimate, 4, false)->Arg(16)->Arg(64);
BENCHMARK_TEMPLATE(BM_Decimate, 4, true, 1)->Arg(64);

}  // namespace
