// GUI scripts of 5,000 controls: parsing one into an editor (every control
// made, named, placed and given its properties) and saving the editor back
// to its script file. Target: under 100 ms each.
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <boost/filesystem.hpp>
#include <string>

using ZT_Test::TestViewMan;

namespace {

// 50 panes of 100 test controls each (5,050 controls), with colour,
// graphic and property lines as the editor writes them.
std::string scriptBenchText() {
    std::string text = "COLOUR name='panel' rgba='202830ff'\nCOLOUR name='knob' rgba='3366ccff'\n";
    char line[512];
    for (int pane = 0; pane < 50; ++pane) {
        std::snprintf(line, sizeof line,
                      "CONTROL type='Pane' name='Pane %d' bounds='%d %d 400 400' parent='root'\n"
                      "PROPERTY control='Pane %d' name='colours' id='0' value='panel'\n",
                      pane, (pane % 10) * 410, (pane / 10) * 410, pane);
        text += line;
        for (int i = 0; i < 100; ++i) {
            std::snprintf(line, sizeof line,
                          "CONTROL type='TestControl' name='Knob %d.%d' bounds='%d %d 36 36' "
                          "parent='Pane %d' layerMask='1'\n"
                          "PROPERTY control='Knob %d.%d' name='colours' id='0' value='knob'\n"
                          "PROPERTY control='Knob %d.%d' name='Level' value='0.%02d'\n"
                          "PROPERTY control='Knob %d.%d' name='Caption' value='Knob %d'\n",
                          pane, i, (i % 10) * 40, (i / 10) * 40, pane, pane, i, pane, i, i, pane, i,
                          i);
            text += line;
        }
    }
    return text;
}

struct ScriptBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig{"TestProduct", 0.0f, true};
    TestViewMan* vm;
    ScriptBenchEditor() {
        rig.writeScript("EditorSetup.txt", "// panes\n");
        rig.writeScript("TestProduct.txt", scriptBenchText());
        vm = &rig.openReadingScripts();
    }
};

void BM_ParseScript5000(benchmark::State& state) {
    ScriptBenchEditor editor;
    const std::string text = scriptBenchText();
    for (auto _ : state) {
        state.PauseTiming();
        editor.vm->createEditorRoot();  // the controls of the last round go
        state.ResumeTiming();
        editor.vm->parseScriptText(text.c_str(), 0, 1, nullptr);
    }
    state.counters["controls"] = 5050;
}

void BM_SaveScript5000(benchmark::State& state) {
    ScriptBenchEditor editor;
    for (auto _ : state) editor.vm->saveSetup();
    state.counters["bytes"] =
        static_cast<double>(boost::filesystem::file_size(editor.vm->getSetupScriptPath()));
}

}  // namespace

BENCHMARK(BM_ParseScript5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveScript5000)->Unit(benchmark::kMillisecond);
