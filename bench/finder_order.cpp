// Finder-order sorting: one comparison (two keys made) against sorting a
// folder's worth of names with keys made once per name.
#include <benchmark/benchmark.h>

#include "ZentrixFrame/Files/ZT_FinderOrder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

// The two paths agree up to the bank folder, then differ in letter case ("Bank", "bank") and in
// the numbers 7 and 10, so every difference comes late in long strings.
static void BM_CompareFinderOrder(benchmark::State& state) {
    const std::string a = "/home/user/.local/share/Audio/Presets/Vorn/Pulsemire/Bank 12/Pad 7.vpt";
    const std::string b = "/home/user/.local/share/Audio/Presets/Vorn/Pulsemire/bank 12/Pad 10.vpt";
    for (auto _ : state) benchmark::DoNotOptimize(compareFinderOrder(a, b));
}
BENCHMARK(BM_CompareFinderOrder);

static void BM_ListDirectorySorted(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("zt-bench-%%%%-%%%%");
    fs::create_directories(dir);
    // Multiplying by 7919 scatters the numbers (0, 919, 838, 757 ...). They repeat from i = 1000
    // on, so the suffix i keeps all 1024 names distinct.
    for (int i = 0; i < state.range(0); ++i)
        std::ofstream((dir / ("Program " + std::to_string((i * 7919) % 1000) + "_" +
                              std::to_string(i) + ".vpt"))
                          .string());
    // Reading the folder is timed with the sort; making and removing the files is not.
    for (auto _ : state) benchmark::DoNotOptimize(listDirectorySorted(dir));
    fs::remove_all(dir);
}
BENCHMARK(BM_ListDirectorySorted)->Arg(128)->Arg(1024);
