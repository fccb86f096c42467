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
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kPresets = 10000;

class NavigateLibrary {
public:
    NavigateLibrary()
        : m_root(fs::temp_directory_path() / fs::unique_path("pulsemire-navigate-%%%%-%%%%")) {
        const fs::path content(ZT_CONTENT_DIR);
        fs::create_directories(m_root / "scripts");
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"})
            fs::copy_file(content / "Vorn/Pulsemire/Scripts" / file, m_root / "scripts" / file);
        ZT_STD::readWholeFile(content / "Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt",
                              text);
        const fs::path local = m_root / "local";
        fs::create_directories(local / "Large");
        for (int i = 0; i < kPresets; ++i)
            std::ofstream((local / "Large" / ("Preset " + std::to_string(i) + ".vpt")).string(),
                          std::ios::binary)
                << text;
        fs::create_directories(m_root / "user");
        database = std::make_shared<ZT_Presets::Database>(
            (m_root / "Pulsemire_Presets.presetsdb").string());
        database->addPresetRoot("/Local", local.string());
        database->addPresetRoot("/User", (m_root / "user").string());
        database->setup((m_root / "scripts/Pulsemire_Presets.tags").string(),
                        (m_root / "scripts/Pulsemire.nksmap").string(), false, false, false);
        while (database->lastToldState() != ZT_Presets::kReady) {
            database->timerTick();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                  ModulePresetList::kMainPatches, 64);
        ZT_Test::makeDatabaseTree(*list, local.string(), (m_root / "user").string());
        ZT_Test::attachDatabase(*list, editor, database);
        list->setSelectedFolder(list->folderAtPath("/Local/Large", false), false);
        list->loadPreset(list->displayedPresets.front());
    }
    ~NavigateLibrary() {
        list.reset();
        database.reset();
        boost::system::error_code ec;
        fs::remove_all(m_root, ec);
    }

    ZT_Test::EngineHost host;
    ZT_Test::RecordingEditor editor{&host};
    std::shared_ptr<ZT_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    std::string text;

private:
    fs::path m_root;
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
