// The meters' share of a frame and the modulation-target menu: one
// frame-timer tick of an editor with 100 meters (no value changed, every
// value changed so each meter repaints, and records unchanged so the
// back-off skips four reads in five), and the building of a display's
// modulation-target menu over 2,000 modulatable parameters in 40 modules.
#include <benchmark/benchmark.h>

#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/support/TestViewMan.h"

#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;

namespace {

struct SlidersBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    std::vector<int32_t> levels;
    int32_t dest = 0;
    ZT_View_Display* display = nullptr;

    // 100 meters (every tenth with a marker record) and, with `targets`,
    // 2,000 modulatable parameters and a display of a matrix slot.
    explicit SlidersBenchEditor(bool targets) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        for (int i = 0; i < 100; ++i)
            levels.push_back(door.addParameter(
                "Out", std::string("L").append(std::to_string(i)).c_str(), k_meter, 0, 1, 0.5f));
        const int32_t marks = door.addParameter("Out", "Mark", k_complexBinary, 0, 12, 0);
        if (targets) {
            for (int m = 0; m < 40; ++m) {
                const std::string module = "Mod" + std::to_string(m);
                for (int p = 0; p < 50; ++p)
                    door.addParameter(module.c_str(),
                                      std::string("P").append(std::to_string(p)).c_str(), k_float,
                                      0, 1, 0, ZT_ParamFlag_Modulatable);
                door.getModuleInfo(m + 1)->moduleFlags = 0x100 | (m % 4);
            }
            dest = door.addParameter("MM1", "Dest1", k_target, -1, 3000, -1, 0x10000);
        }
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = [this, marks](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 1000, 700};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            for (int i = 0; i < 100; ++i) {
                const ZT_Rect b = {10.0f + static_cast<float>(i % 10) * 98.0f,
                                   10.0f + static_cast<float>(i / 10) * 30.0f, 90, 16};
                ZT_ViewControl* meter = v.createControl("Meter", &b);
                back->addControl(meter, ZT_ViewControl::kAllLayers, false);
                meter->setColour(v.getColour("orange"), 2);
                meter->connectParameterPort(
                    0, door.getParamInfo(levels[static_cast<size_t>(i)], false));
                if (i % 10 == 0) meter->connectParameterPort(1, door.getParamInfo(marks, false));
            }
            if (dest != 0) {
                const ZT_Rect b = {10, 400, 64, 12};
                display = dynamic_cast<ZT_View_Display*>(v.createControl("Display", &b));
                back->addControl(display, ZT_ViewControl::kAllLayers, false);
                display->connectParameterPort(0, door.getParamInfo(dest, false));
            }
        };
        vm->setUpGUI(data.path().string());
        vm->redrawAll();
        vm->timerUpdate();
        vm->paint(nullptr);
    }
};

void BM_MeterTick(benchmark::State& state) {
    SlidersBenchEditor editor(false);
    const bool change = state.range(0) != 0;
    float v = 0.5f;
    for (auto _ : state) {
        if (change) {
            v = v == 0.5f ? 0.25f : 0.5f;
            for (int32_t id : editor.levels) editor.door.setValue(id, v);
        }
        editor.vm->timerUpdate();  // the polls, and the paint of what changed
    }
}
// 0: nothing changed; 1: every meter's value changed.
BENCHMARK(BM_MeterTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ModulationTargetMenu(benchmark::State& state) {
    SlidersBenchEditor editor(true);
    for (auto _ : state) {
        editor.vm->answerMenuWithNothing();
        editor.display->showModulationMenu({20, 405});
    }
}
BENCHMARK(BM_ModulationTargetMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
