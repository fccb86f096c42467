// Stepping to the next preset in a folder of 10,000 presets, as the
// editor's arrow button does it, against the floor of that step in the same
// run:
//
//   BM_NextPreset      selectNextPreset: the current row found among the
//                      10,000 displayed rows, the next row's file read and
//                      decoded, its state handed to the product's engine,
//                      the core parameters ("PFile", "PFold") and the views
//                      told (wrapping to the first preset at the end)
//   BM_DirectSetState  the same patch text handed straight to the engine
//                      (ZT_PresetHost::setStateInfo), nothing else
//
// Measured (release build, the shared 8-core machine at load 5, medians of
// 5): 110 us a step against 59 us for the hand-over alone, so the list's
// own part (the row found among 10,000, the file read, "PFile" and "PFold",
// the messages) is about 50 us.
//
// On a shared machine compare medians of repetitions:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The database and the engine log a few lines: 2>/dev/null.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "bench/PresetBenchLibrary.h"
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kPresets = 10000;

struct NavigateLibrary {
    NavigateLibrary() { list->loadPreset(list->displayedPresets.front()); }

    ZT_Test::EngineHost host;
    ZT_Test::RecordingEditor editor{&host};
    PresetBenchLibrary library{
        "pulsemire-navigate", editor, [](const fs::path& local, const std::string& text) {
            fs::create_directories(local / "Large");
            for (int i = 0; i < kPresets; ++i)
                std::ofstream((local / "Large" / ("Preset " + std::to_string(i) + ".vpt")).string(),
                              std::ios::binary)
                    << text;
        }};
    std::unique_ptr<ModulePresetList>& list = library.list;
    const std::string& text = library.text;
};

NavigateLibrary& navigateLibrary() {
    static NavigateLibrary library;
    return library;
}

void BM_NextPreset(benchmark::State& state) {
    NavigateLibrary& library = navigateLibrary();
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.list->selectNextPreset());
        // The recorders of the test host grow with every load.
        state.PauseTiming();
        library.host.states.clear();
        library.host.interCom.clear();
        library.host.undoSteps.clear();
        library.editor.clear();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(library.list->displayedPresets.size());
}
BENCHMARK(BM_NextPreset)->Unit(benchmark::kMicrosecond);

void BM_DirectSetState(benchmark::State& state) {
    NavigateLibrary& library = navigateLibrary();
    for (auto _ : state) {
        library.host.setStateInfo(library.text.data(), int32_t(library.text.size()), "Presets", 0);
        state.PauseTiming();
        library.host.states.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectSetState)->Unit(benchmark::kMicrosecond);

}  // namespace
