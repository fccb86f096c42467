// The costliest pixel work of a repaint, over a 1000 x 700 pane surface (a
// large editor at GUI scale 1): the Gaussian blur of radius 10, the shadow
// filter (shadow alone, and with both edges) and the Perlin-noise filter at
// its default 8 octaves (first render and repaint). Each iteration copies the picture back into the
// surface first (2.8 MB, about 0.2 ms, included in the time). The filters
// log a few lines per run: send standard error elsewhere when running.
#include <benchmark/benchmark.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_View_PNoise.h"
#include "ZT_View/Graphics/ZT_View_Shadow.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1000, kHeight = 700;

class BenchContext : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
};

// Panels and knobs on a transparent surface.
std::vector<uint8_t> picture() {
    BenchContext c;
    c.setSize(kWidth, kHeight);
    for (int i = 0; i < 40; ++i) {
        c.setColourRGBA(0.2f + 0.02f * static_cast<float>(i), 0.4f, 0.7f, 1.0f);
        vec2 centre = {60.0f + static_cast<float>(i % 8) * 120.0f,
                       70.0f + static_cast<float>(i / 8) * 130.0f};
        c.fillCircle(&centre, 40.0f);
        ZT_Rect panel = {centre.x - 50.0f, centre.y + 45.0f, 100.0f, 12.0f};
        c.fillRect(&panel);
    }
    return {c.getPixels(), c.getPixels() + static_cast<size_t>(kWidth) * kHeight * 4};
}

struct Surface {
    std::vector<uint8_t> source = picture();
    BenchContext context;
    Surface() { context.setSize(kWidth, kHeight); }
    void reset() { std::memcpy(context.getPixels(), source.data(), source.size()); }
};

void setPixelRate(benchmark::State& state) {
    state.counters["MPix"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_GaussianBlurRadius10(benchmark::State& state) {
    Surface s;
    for (auto _ : state) {
        s.reset();
        s.context.gaussianBlur(10.0f);
        benchmark::DoNotOptimize(s.context.getPixels());
    }
    setPixelRate(state);
}
BENCHMARK(BM_GaussianBlurRadius10)->Unit(benchmark::kMillisecond);

void BM_Shadow(benchmark::State& state) {
    Surface s;
    ZT_View_Shadow shadow(nullptr, {0, 0, kWidth, kHeight});
    if (state.range(0) != 0) {
        shadow.highLight = 1;
        shadow.shade = 1;
        shadow.depth = 0.5f;
        shadow.softness = 0.5f;
    }
    ZT_Rect dirty = {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        s.reset();
        shadow.paintShadow(&s.context, dirty);
        benchmark::DoNotOptimize(s.context.getPixels());
    }
    setPixelRate(state);
}
BENCHMARK(BM_Shadow)->Arg(0)->Arg(1)->ArgName("edges")->Unit(benchmark::kMillisecond);

// First render (a new filter each time: every pixel's 8 octaves summed)
// and repaint (same size and properties: the sums are reused).
void BM_PerlinNoise(benchmark::State& state) {
    Surface s;
    ZT_View_PNoise kept(nullptr, {0, 0, kWidth, kHeight});
    for (auto _ : state) {
        s.reset();
        if (state.range(0) == 0) {
            ZT_View_PNoise fresh(nullptr, {0, 0, kWidth, kHeight});
            fresh.renderNoise(&s.context);
        } else {
            kept.renderNoise(&s.context);
        }
        benchmark::DoNotOptimize(s.context.getPixels());
    }
    setPixelRate(state);
}
BENCHMARK(BM_PerlinNoise)->Arg(0)->Arg(1)->ArgName("repaint")->Unit(benchmark::kMillisecond);

}  // namespace
