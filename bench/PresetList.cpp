// The preset list model over a large library: 2,000 folders (40 groups of
// 49 sets, one preset each) and one folder of 10,000 presets, scanned once.
//
//   BM_RebuildTreeFromCache   the whole folder tree made again from the
//                             database's folder cache (no disk access)
//   BM_RefreshDisplayedList   the displayed rows of the 10,000-preset folder
//                             filled again: the folder's query, the rows
//                             sorted by the tree's name order, the rows made
//   BM_PlainSelect            the floor of that refresh in the same run: the
//                             same rows by one prepared SELECT into plain
//                             structs, unsorted
//   BM_CountLargeFolder       one folder count (the SQL COUNT of the
//                             10,000-preset folder)
//   BM_FrameTick              one frame tick of the list: a host report
//                             applied (the current preset looked up among the
//                             10,000 rows) and one slice of the folder recount
//                             over all 2,000 visible folders; max_ms is the
//                             longest tick
//
// On a shared machine compare medians of repetitions:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The database logs a few lines per scan: 2>/dev/null.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "bench/PresetBenchLibrary.h"
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kGroups = 40;
constexpr int kSetsPerGroup = 49;  // 40 + 40 * 49 = 2,000 folders
constexpr int kLargeFolder = 10000;

// The library and its list (the recording editor of the list tests stands
// in for the editor).
struct ListLibrary {
    ZT_Test::RecordingEditor editor;
    PresetBenchLibrary library{
        "pulsemire-list", editor, [](const fs::path& local, const std::string& text) {
            for (int g = 0; g < kGroups; ++g) {
                for (int s = 0; s < kSetsPerGroup; ++s) {
                    const fs::path dir =
                        local / ("Group " + std::to_string(g)) / ("Set " + std::to_string(s));
                    fs::create_directories(dir);
                    std::ofstream((dir / "Preset.vpt").string(), std::ios::binary) << text;
                }
            }
            fs::create_directories(local / "Large");
            for (int i = 0; i < kLargeFolder; ++i)
                std::ofstream((local / "Large" / ("Preset " + std::to_string(i) + ".vpt")).string(),
                              std::ios::binary)
                    << text;
        }};
    std::shared_ptr<ZT_Presets::Database>& database = library.database;
    std::unique_ptr<ModulePresetList>& list = library.list;
};

ListLibrary& listLibrary() {
    static ListLibrary library;
    return library;
}

void BM_RebuildTreeFromCache(benchmark::State& state) {
    ModulePresetList& list = *listLibrary().list;
    for (auto _ : state) list.rebuildFolderTree();
    state.counters["folders"] = double(list.rootFolder->countFolders(true));
}
BENCHMARK(BM_RebuildTreeFromCache)->Unit(benchmark::kMillisecond);

void BM_RefreshDisplayedList(benchmark::State& state) {
    ModulePresetList& list = *listLibrary().list;
    for (auto _ : state) list.refreshSelectedFolder(false);
    state.counters["rows"] = double(list.displayedPresets.size());
}
BENCHMARK(BM_RefreshDisplayedList)->Unit(benchmark::kMillisecond);

void BM_PlainSelect(benchmark::State& state) {
    ZT_Presets::Database& db = *listLibrary().database;
    struct Row {
        int64_t presetID;
        std::string name, path;
        int64_t format;
    };
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        ZT_Sqlite::Statement select(db.connection(),
                                    "SELECT presetID, name, path, format FROM main.presets WHERE "
                                    "path = ?;");
        select.bindText(1, "/Local/Large");
        while (select.nextRow())
            rows.push_back({select.getInt64(0, 0), select.getString(1), select.getString(2),
                            select.getInt64(3, 0)});
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond);

void BM_CountLargeFolder(benchmark::State& state) {
    PresetFolder* large = listLibrary().list->folderAtPath("/Local/Large", false);
    int32_t count = 0;
    for (auto _ : state) count = large->getPresetCount();
    state.counters["presets"] = double(count);
}
BENCHMARK(BM_CountLargeFolder)->Unit(benchmark::kMillisecond);

void BM_FrameTick(benchmark::State& state) {
    ModulePresetList& list = *listLibrary().list;
    double longest = 0.0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.currentPresetName = "...";
        list.currentPresetID.reset();
        list.presentPresetChanged(("Large/Preset " + std::to_string(n++ % kLargeFolder)).c_str());
        PresetFolder::forEachFolder(list.rootFolder.get(), [](PresetFolder* f) {
            f->countStale = true;
            f->shown = true;
        });
        list.folderCountState = 1;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        list.timerTick();
        list.updateFolderCounts(true);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    }
    state.counters["max_ms"] = longest;
    state.counters["folders"] = double(list.getVisibleFolders(true).size());
}
BENCHMARK(BM_FrameTick)->Unit(benchmark::kMillisecond);

}  // namespace
