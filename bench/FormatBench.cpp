// The formatter on the paths the editor's value displays and the patch
// writer take many times per second: a percentage display, a value with a
// unit, and one double. Release build on the 8-core development machine:
// about 60 ns for the percentage display, 20 ns for formatDouble with 2
// decimals and 37 ns with 10 (two fraction chunks).
#include <benchmark/benchmark.h>

#include "ZentrixFrame/ZT_Format.h"

static void BM_sprintvPercentDisplay(benchmark::State& state) {
    char buffer[64];
    double v = 12.34;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZT_STD::sprintv(buffer, "%.1f%%", v));
        v += 0.01;
    }
}
BENCHMARK(BM_sprintvPercentDisplay);

static void BM_snprintvValueWithUnit(benchmark::State& state) {
    char buffer[64];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ZT_STD::snprintv(buffer, sizeof buffer, "%s %.2f %s", "Cutoff", 440.0 + i, "Hz"));
        ++i;
    }
}
BENCHMARK(BM_snprintvValueWithUnit);

static void BM_formatDouble(benchmark::State& state) {
    char buffer[400];
    double v = -1234.5678;
    const int decimals = int(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZT_STD::formatDouble(buffer, v, decimals));
        v += 0.001;
    }
}
BENCHMARK(BM_formatDouble)->Arg(2)->Arg(10);

static void BM_SScanfLine(benchmark::State& state) {
    int32_t page, a, b;
    char name[32];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SScanfN("Page2:Filter, 1, 74", sizeof name, "Page%d:%s, %d, %d", &page, name, &a, &b));
    }
}
BENCHMARK(BM_SScanfLine);
