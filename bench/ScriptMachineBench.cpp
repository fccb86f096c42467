// The script machine: the threaded byte code against the same arithmetic
// in C++, and a whole block (compile, listing to the log, run).
//
// Measured (release, this machine, log to /dev/null): the loop runs at
// about 10 million passes a second (about 110 ns a pass of some 25
// instructions, 4 ns an instruction), some 90 times slower than the C++
// loop; a preset-sized block from text to effect takes about 20 us. Scripts
// run once per patch read, so neither figure matters next to the read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "ZentrixFrame/Script/ZT_PScript.h"

namespace {

// 10,000 passes of a loop with an array element, a comparison and a
// compound assignment: about 30,000 chains, inside the budget.
const std::string kLoop =
    "int i; float s = 0; float a[4] = {1, 2, 3, 4}; "
    "for (i = 0; i < 10000; i++) { if (i > 5000) s += a[i >> 12] * 0.5; else s -= 1; } ?>";

// Compiles once, then times the runs of the compiled block alone.
void BM_ScriptLoopExecute(benchmark::State& state) {
    ZT_PScript m(std::make_unique<KeyWordMan>());
    int32_t line = 1;
    m.run(kLoop.c_str(), int32_t(kLoop.size()), line);
    for (auto _ : state) {
        m.chains = 0;
        m.halted = false;
        m.execute(0);
        benchmark::DoNotOptimize(m.floats[0]);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ScriptLoopExecute);

// The plain reference: the same loop in C++.
void BM_ScriptLoopReference(benchmark::State& state) {
    const float a[4] = {1, 2, 3, 4};
    for (auto _ : state) {
        float s = 0;
        for (int i = 0; i < 10000; i++) {
            benchmark::DoNotOptimize(i);
            if (i > 5000) {
                s += a[i >> 12] * 0.5f;
            } else {
                s -= 1;
            }
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ScriptLoopReference);

// A preset-sized block from text to effect: a fresh machine, compile, the
// listing and the run.
void BM_ScriptBlockCompileAndRun(benchmark::State& state) {
    const std::string block =
        "float f(float x, int k) { if (k > 0) return f(x * 2, k - 1); return x; } "
        "float y = f(1, 8); int t[3] = {1, 2, 3}; y += t[2] * sin(0.5); ?>";
    for (auto _ : state) {
        ZT_PScript m(std::make_unique<KeyWordMan>());
        int32_t line = 1;
        benchmark::DoNotOptimize(m.run(block.c_str(), int32_t(block.size()), line));
    }
}
BENCHMARK(BM_ScriptBlockCompileAndRun);

}  // namespace
