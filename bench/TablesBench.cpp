// The MIDI assignment table's costs: building its list of assignable
// parameters (the table's construction) for an instrument of 3,000
// parameters in 30 modules, and one reload of a file of 1,023 assignments
// followed by the full repaint of the table at GUI scale 2, whose target
// is one frame at 60 frames a second (16.7 ms).
#include <benchmark/benchmark.h>

#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestViewMan.h"

#include <memory>
#include <mutex>
#include <string>

using ZT_Test::TestViewMan;

namespace {

// Builds a view with one MIDI assignment table for both benchmarks. The view manager gets the
// addresses of door and description, so vm is declared after them and destroyed first. The script
// captures this, so an instance has to stay where it was built.
struct TablesBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    ZT_View_MidiAssignMenu* table = nullptr;

    TablesBenchEditor(float gscale, int32_t parameters) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        // gscale is the engine value, not the factor: the reload benchmark passes 10, the top of
        // the range, for scale 2.
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        // The module repeats every 30 parameters while the number in the name runs on, so no two
        // names match: 31 becomes M1, P31, and 3,000 parameters put 100 in each module.
        for (int32_t i = 0; i < parameters; ++i)
            door.addParameter(std::string("M").append(std::to_string(i % 30)).c_str(),
                              std::string("P").append(std::to_string(i)).c_str(), k_float, 0, 1,
                              0.5f, ZT_ParamFlag_Automatable);
        // Has to be in the data folder before setUpGUI gets that folder; the script's font
        // property names the file without its extension.
        data.write("Fonts/DejaVuSans.ttf",
                   ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        vm = std::make_unique<TestViewMan>(&door, &description);
        // Set before setUpGUI, because table stays null until the script has run and the lines
        // after that call use it.
        vm->script = [this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 700, 500};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            back->setColour(v.getColour("grey20"), 0);
            const ZT_Rect bounds = {10, 10, 600, 400};
            table =
                dynamic_cast<ZT_View_MidiAssignMenu*>(v.createControl("MidiAssignMenu", &bounds));
            back->addControl(table, ZT_ViewControl::kAllLayers, false);
            table->setProperty("font", 0, "DejaVuSans");
            table->setProperty("maxDisplayedRows", 0, "20");
            table->setProperty("widthParamName", 0, "200");
        };
        vm->setUpGUI(data.path().string());
        table->setVisible(true, ZT_ViewControl::kAllLayers, false);
        // The first paint and timer tick happen here, outside the timed loops.
        vm->redrawAll();
        vm->timerUpdate();
    }
};

void BM_AssignableParameterList(benchmark::State& state) {
    TablesBenchEditor editor(0.0f, static_cast<int32_t>(state.range(0)));
    const ZT_Rect bounds = {10, 10, 600, 400};
    for (auto _ : state) {
        // This table is never added to a parent, so the unique_ptr owns it and its destruction is
        // timed too.
        std::unique_ptr<ZT_ViewControl> table(
            ZT_View_MidiAssignMenu::create(editor.vm.get(), &bounds));
        benchmark::DoNotOptimize(table.get());
    }
}
BENCHMARK(BM_AssignableParameterList)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_Reload1023AndRepaintAtScale2(benchmark::State& state) {
    TablesBenchEditor editor(10.0f, 300);
    // A file of 1,023 assignments, as the engine writes it.
    {
        MidiAssignMap map;
        std::lock_guard<std::mutex> lock(map.mutex());
        for (int32_t i = 0; i < MidiAssignMap::kMaxCount; ++i) {
            ZT_MidiAssignment a{};
            // Channels run 1 to 16 and controllers 1 to 127. The pair repeats only after 16 * 127
            // = 2,032 entries, so all 1,023 differ. Parameters run 1 to 300, matching the editor's
            // 300: entry 299 gets 300, entry 300 gets 1 again.
            a.channel = static_cast<uint8_t>(1 + i % 16);
            a.controller = static_cast<uint8_t>(1 + i % 127);
            a.parameter = 1 + i % 300;
            a.mode = MidiAssignMap::kModeNormal;
            a.type = static_cast<uint8_t>(i % 4);
            map.append(a);
        }
        const ZT_ProcessDescription& d = editor.vm->getProcessDescription();
        // The path comes from the view manager's own description, the one its reload has to agree
        // with.
        const auto path = MidiAssignMap::filePath(d.manufacturer, d.main, d.sub);
        if (!path || !MidiAssignMap::writeFile(*path, map, editor.door)) {
            state.SkipWithError("no MIDI-assign file");
            return;
        }
    }
    for (auto _ : state) {
        editor.vm->loadMidiAssignFile();
        editor.table->redraw();
        editor.vm->paint(nullptr);
    }
    state.counters["rows"] = editor.table->getNumberOfRows();
}
BENCHMARK(BM_Reload1023AndRepaintAtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
