// The wavetable folder tree's build, which blocks the editor's main thread
// when a selector first opens its menu, on "Refresh Wavetables" and after
// an install: 8,000 wavetables on a warm file cache, target 100 ms.
//
//   BM_ScanAndSort/100  100 folders of 80 files (within normal menus)
//   BM_ScanAndSort/1    8,000 files in one folder
//   BM_SortKeys         the name order alone: 8,000 keys made and sorted
//
// Names mix plain letters, precomposed and decomposed accents and numbers.
// Run under the locale the host would have: LC_ALL=en_US.UTF-8 (when it is
// installed) makes the collation keys of glibc's full table; the default
// "C" locale compares bytes.
#include <benchmark/benchmark.h>

#include "ZT_View/Controls/Wavetables/WaveTableTree.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

constexpr int kTables = 8000;

std::string benchName(int i) {
    static const char* const kStems[] = {"Pad",
                                         "\xC3\x89"
                                         "cho",
                                         "E\xCC\x81tude",
                                         "bass",
                                         "Lead",
                                         "\xC3\x85ngstr\xC3\xB6m",
                                         "noise",
                                         "Sine"};
    std::string name = kStems[(i * 7) % 8];
    name.append(" ").append(std::to_string((i * 7919) % 10007)).append(".wav");
    return name;
}

struct BenchLibrary {
    fs::path root;
    explicit BenchLibrary(int folders)
        : root(fs::temp_directory_path() / fs::unique_path("pulsemire-wt-%%%%-%%%%")) {
        for (int i = 0; i < kTables; ++i) {
            const fs::path folder = root / ("Set " + std::to_string(i % folders));
            fs::create_directories(folder);
            std::ofstream((folder / benchName(i)).string()) << "RIFF";
        }
    }
    ~BenchLibrary() {
        boost::system::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_ScanAndSort(benchmark::State& state) {
    std::locale::global(std::locale(""));
    const BenchLibrary library(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WaveTableTree::ScanCounts counts;
        auto tree = WaveTableTree::scanRoot(library.root, counts);
        benchmark::DoNotOptimize(tree.get());
        if (counts.files != kTables) state.SkipWithError("not every table was found");
    }
    state.counters["tables"] = kTables;
}
BENCHMARK(BM_ScanAndSort)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SortKeys(benchmark::State& state) {
    std::locale::global(std::locale(""));
    std::vector<std::string> names;
    for (int i = 0; i < kTables; ++i) names.push_back(benchName(i));
    for (auto _ : state) {
        std::vector<std::pair<std::string, const std::string*>> keyed;
        keyed.reserve(names.size());
        for (const std::string& n : names) keyed.emplace_back(WaveTableTree::sortKey(n), &n);
        std::sort(keyed.begin(), keyed.end());
        benchmark::DoNotOptimize(keyed.data());
    }
}
BENCHMARK(BM_SortKeys)->Unit(benchmark::kMillisecond);

}  // namespace
