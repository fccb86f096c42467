// Forward + inverse real FFT of one block, the modulation mapper's unit of
// work (at 2^11) and the largest set-up the engine prepares (2^14); plus the
// cost of making a set-up, which every engine construction pays.
#include "Platform/ZT_RealFFT.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void BM_ForwardInverse(benchmark::State& state) {
    const int log2Size = static_cast<int>(state.range(0));
    auto fft = ZT_Platform::RealFFT::create(log2Size);
    const int n = fft->size();
    std::vector<float> x(n), re(n / 2), im(n / 2), out(n);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (float& v : x) v = dist(rng);
    for (auto _ : state) {
        fft->forward(x.data(), re.data(), im.data());
        fft->inverse(re.data(), im.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ForwardInverse)->Arg(11)->Arg(14)->Unit(benchmark::kMicrosecond);

// While a set-up of a size is alive the planner reuses what it measured, so
// this is the cost of the second and later engines of a process.
void BM_CreateSetUp(benchmark::State& state) {
    const int log2Size = static_cast<int>(state.range(0));
    const auto first = ZT_Platform::RealFFT::create(log2Size);
    for (auto _ : state) {
        auto fft = ZT_Platform::RealFFT::create(log2Size);
        benchmark::DoNotOptimize(fft.get());
    }
}
BENCHMARK(BM_CreateSetUp)->Arg(11)->Arg(14)->Unit(benchmark::kMicrosecond);

}  // namespace
