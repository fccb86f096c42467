// The preset browser's search field over a generated database of 100,000
// presets (bench/PresetSearchLibrary.h), in a headless editor at GUI
// scale 1 whose frames the benchmark runs as a host's idle callback would:
// the main run loop's due work (where the search worker's answers arrive),
// the editor's timer and a paint of what is dirty.
//
//   BM_KeystrokeToList  one keystroke while the field is edited: the
//                       browser gets the field's new text as it is typed
//                       (it edits the search in the history and selects
//                       its folder), then frames run every 0.2 ms
//                       until the worker's answers (the list, and the count
//                       the tree shows) are in and the list shows the rows.
//                       Counters: rows (shown), keystroke_ms (the longest
//                       keystroke handler, on the GUI thread),
//                       longest_tick_ms (the longest frame while searching;
//                       the target is one frame, 16 ms)
//   BM_KeystrokeHandler the keystroke handler alone, as the GUI thread
//                       spends it (the search history's row is written on
//                       the database's writer thread; between iterations,
//                       untimed, the frames run until the rows are shown
//                       and the write is stored)
//   BM_BareSearch       the floor in the same run: the same texts as the
//                       search worker runs them on a connection of its own
//                       (the search text to SQL, the count and the first
//                       page), without the editor
//
// Each iteration types another text (an adjective of the names and a
// number), so no answer comes from the list's cache.
//
// On a shared machine compare medians of repetitions:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The database logs a few lines: 2>/dev/null.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_Layout.h"
#include "bench/PresetSearchLibrary.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestViewMan.h"

namespace {

using BrowserBenchClock = std::chrono::steady_clock;

double browserBenchMs(BrowserBenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The n-th text typed: "warm 1", "dark 2", ... (names are an adjective, a
// noun and a number from 1 to 99).
std::string browserBenchText(size_t n) {
    std::string adjective = ZT_SearchBench::kAdjectives[n % std::size(ZT_SearchBench::kAdjectives)];
    std::transform(adjective.begin(), adjective.end(), adjective.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return adjective + " " + std::to_string(n % 99 + 1);
}

struct BrowserBenchEditor {
    ZT_SearchBench::SearchLibrary library;
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig{"TestProduct", 0.0f};
    ZT_Test::TestViewMan* vm = nullptr;
    ZT_View_PresetBrowser* browser = nullptr;
    ModulePresetList* list = nullptr;

    BrowserBenchEditor() {
        rig.data.write("Fonts/DejaVuSans.ttf",
                       ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        vm = &rig.open([this](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            // The browser's columns as a script names them: the tree, the
            // list, the search field and the indicator.
            const ZT_Rect all{0, 0, 900, 500}, r{0, 0, 100, 100}, field{10, 4, 300, 18};
            browser = static_cast<ZT_View_PresetBrowser*>(ZT_View_PresetBrowser::create(&v, &all));
            browser->columns = 4;
            browser->marginV = 26;
            root->addControl(browser, ZT_ViewControl::kAllLayers, false);
            const auto add = [&](ZT_ViewControl* parent, ZT_ViewControl* c, const char* name) {
                c->setName(name);
                parent->addControl(c, ZT_ViewControl::kAllLayers, false);
                return c;
            };
            ZT_ViewControl* tree =
                add(browser, ZT_Layout::Stack::create(&v, &r), "_PresetManagerStack");
            ZT_ViewControl* frame =
                add(tree, ZT_Layout::Stack::create(&v, &r), "_PresetManagerFrameStack");
            add(frame, ZT_View_PresetManager::create(&v, &r), "_PresetManagerView");
            ZT_ViewControl* rows =
                add(browser, ZT_Layout::Stack::create(&v, &r), "_PresetSelectorStack");
            auto* selector = static_cast<ZT_View_PresetSelector*>(
                add(rows, ZT_View_PresetSelector::create(&v, &r), "_PresetSelectorView"));
            selector->setResizeTypeH(1);
            selector->setResizeTypeV(1);
            add(browser, ZT_View_TextInput::create(&v, &field), "_SearchTextInput");
            const ZT_Rect lamp{320, 4, 60, 18};
            add(browser, ZT_StateButton::Control::create(&v, &lamp), "_DatabaseUpdateIndicator");
        });
        auto owned = std::make_unique<ModulePresetList>(vm->getPresetEditor(), "Presets", "main",
                                                        ModulePresetList::kMainPatches, 64);
        ZT_Test::makeDatabaseTree(*owned, (library.folder() / "local").string(),
                                  (library.folder() / "user").string());
        list = owned.get();
        rig.door.adoptModulePresetList(owned.release());
        list->database = library.database;
        vm->addTimerClient(library.database->timerClient());
        library.database->addDelegate(list);
        ZT_Test::addSearchFolders(*list, *library.database);
        browser->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
        frame();
    }
    // Frames until the list has its answers and the database has stored
    // the search history's row.
    void settle() {
        do {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            frame();
        } while (list->searchesPending() || library.database->pendingWrites() > 0);
    }
    // One frame of the host's idle callback; its duration.
    BrowserBenchClock::duration frame() {
        const auto start = BrowserBenchClock::now();
        ZT_Platform::RunLoop::main().runDue();
        vm->timerUpdate();
        vm->paint(nullptr);
        return BrowserBenchClock::now() - start;
    }
};

BrowserBenchEditor& browserBenchEditor() {
    static BrowserBenchEditor editor;
    return editor;
}

size_t g_browserBenchTyped = 0;

// The field's text as it is typed, as the platform's open field hands it on.
void browserBenchType(ZT_View_TextInput* field, const std::string& text) {
    field->receiveMessage(nullptr, ZT_ViewMessage_TextInputEdited, 0,
                          const_cast<char*>(text.c_str()));
}

void BM_KeystrokeToList(benchmark::State& state) {
    BrowserBenchEditor& e = browserBenchEditor();
    ZT_View_TextInput* field = e.browser->getSearchField();
    double keystroke = 0.0, longest = 0.0;
    size_t rows = 0;
    for (auto _ : state) {
        const std::string text = browserBenchText(g_browserBenchTyped++);
        const auto start = BrowserBenchClock::now();
        browserBenchType(field, text);
        keystroke = std::max(keystroke, browserBenchMs(BrowserBenchClock::now() - start));
        do {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            longest = std::max(longest, browserBenchMs(e.frame()));
        } while (e.list->searchesPending());
        rows = e.list->displayedPresets.size();
        state.PauseTiming();
        e.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["keystroke_ms"] = keystroke;
    state.counters["longest_tick_ms"] = longest;
}
BENCHMARK(BM_KeystrokeToList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeystrokeHandler(benchmark::State& state) {
    BrowserBenchEditor& e = browserBenchEditor();
    ZT_View_TextInput* field = e.browser->getSearchField();
    for (auto _ : state) {
        browserBenchType(field, browserBenchText(g_browserBenchTyped++));
        state.PauseTiming();
        e.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSearch(benchmark::State& state) {
    BrowserBenchEditor& e = browserBenchEditor();
    size_t n = 0, count = 0;
    for (auto _ : state) {
        ZT_Presets::SearchItem item;
        item.setSearch(browserBenchText(n++), {}, {}, e.library.database->tagDescription());
        ZT_Presets::SearchScope scope;
        scope.form = ZT_Presets::SearchTextForm::kSearchText;
        scope.indexed = e.library.database->searchIndexed();
        const ZT_Presets::SearchQuery q =
            ZT_Presets::buildSearchQuery(item, e.library.database->tagDescription(), scope);
        const ZT_Presets::SearchListing listing(*e.library.reader, q);
        count = listing.count();
        const auto page = listing.firstPage(100, e.library.database->roots());
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["count"] = double(count);
}
BENCHMARK(BM_BareSearch)->Unit(benchmark::kMillisecond);

}  // namespace
