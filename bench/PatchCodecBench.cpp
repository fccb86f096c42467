// Encoding and decoding the patch data section of a 1 MB state (the largest
// byte total a section may carry), the cost a host pays for saving and
// restoring a state with large complex parameters.
#include "ZentrixFrame/Patch/ZT_PatchDecoder.h"
#include "ZentrixFrame/Patch/ZT_PatchEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlock = 1'000'000;

// "mixed": what complex parameters hold: float tables, zero-filled tails and
// repeated records. "noise": incompressible bytes, the encoder's worst case.
std::vector<uint8_t> block(bool noise) {
    std::vector<uint8_t> d(kBlock);
    std::mt19937 rng(42);
    if (noise) {
        for (auto& b : d) b = static_cast<uint8_t>(rng());
        return d;
    }
    size_t p = 0;
    while (p + 4 <= d.size()) {
        const int kind = rng() % 3;
        const size_t n = std::min<size_t>(1 + rng() % 2048, (d.size() - p) / 4);
        for (size_t i = 0; i < n; ++i, p += 4) {
            float f = kind == 0 ? std::sin(0.01f * static_cast<float>(i)) : kind == 1 ? 0.0f : 1.0f;
            std::memcpy(d.data() + p, &f, 4);
        }
    }
    return d;
}

void BM_Encode(benchmark::State& state) {
    const auto data = block(state.range(0) != 0);
    ZT_PatchEncoder encoder;
    std::string out(ZT_PatchEncoder::maxSectionLength(kBlock), '\0');
    size_t length = 0;
    for (auto _ : state) {
        length = encoder.writeSection(data.data(), kBlock, out.data(), out.size());
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
    state.counters["text_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const auto data = block(state.range(0) != 0);
    ZT_PatchEncoder encoder;
    std::string text(ZT_PatchEncoder::maxSectionLength(kBlock), '\0');
    text.resize(encoder.writeSection(data.data(), kBlock, text.data(), text.size()));
    ZT_PatchDecoder decoder;
    for (auto _ : state) {
        auto status = decoder.decode(text.data(), text.size());
        benchmark::DoNotOptimize(status);
        if (decoder.size() != static_cast<size_t>(kBlock)) state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

}  // namespace
