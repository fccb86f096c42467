// The value controls' share of a frame: one frame-timer tick of an editor
// with 100 polling controls (50 value displays and 50 endless encoders
// with their lights), with no value changed and with every polled value
// changed (each control then repaints); and the repaint of one knob during
// a drag at GUI scale 2 (a drag step, then the tick's paint of the knob's
// rectangle), whose target is 2 ms. The frame timer runs at 30 frames a
// second: a tick has 33 ms in all.
#include <benchmark/benchmark.h>

#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/support/TestViewMan.h"

#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;

namespace {

struct ControlsBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    std::vector<int32_t> polled;  // the parameters the controls poll
    int32_t knobValue = 0;
    ZT_ViewControl* knob = nullptr;

    // GScale: the scale index - 3 (0 keeps 100 %, 10 is 200 %).
    explicit ControlsBenchEditor(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        for (int i = 0; i < 50; ++i) {
            polled.push_back(door.addParameter(
                "Disp", std::string("V").append(std::to_string(i)).c_str(), k_meter, 0, 10, 0.5f));
            polled.push_back(door.addParameter(
                "Enc", std::string("R").append(std::to_string(i)).c_str(), k_meter, 0, 1, 0.5f));
        }
        knobValue = door.addParameter("Filt", "Cut", k_float, 0, 100, 50, ZT_ParamFlag_Automatable);
        data.write("Fonts/DejaVuSans.ttf",
                   ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = [this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 1000, 700};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            back->setColour(v.getColour("grey20"), 0);
            for (int i = 0; i < 50; ++i) {
                const float x = 10.0f + static_cast<float>(i % 10) * 98.0f;
                const float y = 10.0f + static_cast<float>(i / 10) * 90.0f;
                const ZT_Rect displayBounds = {x, y, 90, 14};
                ZT_ViewControl* display = v.createControl("ValueDisplay", &displayBounds);
                back->addControl(display, ZT_ViewControl::kAllLayers, false);
                display->setProperty("font", 0, "DejaVuSans");
                display->setProperty("Decimal Places", 0, "2");
                display->connectParameterPort(0, door.getParamInfo(polled[2 * i], false));
                const ZT_Rect encoderBounds = {x + 20, y + 20, 48, 48};
                ZT_ViewControl* encoder = v.createControl("EncoderRGB", &encoderBounds);
                back->addControl(encoder, ZT_ViewControl::kAllLayers, false);
                encoder->connectParameterPort(1, door.getParamInfo(polled[2 * i + 1], false));
            }
            const ZT_Rect knobBounds = {10, 470, 96, 96};
            knob = v.createControl("Knob", &knobBounds);
            back->addControl(knob, ZT_ViewControl::kAllLayers, false);
            knob->connectParameterPort(0, door.getParamInfo(knobValue, false));
        };
        vm->setUpGUI(data.path().string());
        vm->redrawAll();
        vm->timerUpdate();
        vm->paint(nullptr);
    }
};

void BM_PollingTick(benchmark::State& state) {
    ControlsBenchEditor editor(0.0f);
    const bool change = state.range(0) != 0;
    float v = 0.5f;
    for (auto _ : state) {
        if (change) {
            v = v == 0.5f ? 0.25f : 0.5f;
            for (int32_t id : editor.polled) editor.door.setValue(id, v);
        }
        editor.vm->timerUpdate();  // the polls, and the paint of what changed
    }
}
// 0: nothing changed; 1: every polled value changed.
BENCHMARK(BM_PollingTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KnobDragRepaint(benchmark::State& state) {
    ControlsBenchEditor editor(static_cast<float>(state.range(0)));
    const ZT_Rect b = editor.knob->getBounds();
    const float scale = editor.vm->getGuiScale();
    const vec2 centre = {b.x + b.w / 2, b.y + b.h / 2};
    vec2 press = {centre.x * scale, centre.y * scale};
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        vec2 to = {centre.x * scale, (centre.y - static_cast<float>(step++ % 100)) * scale};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);  // the tick's paint of the knob's rectangle
    }
    editor.vm->handleMouseUp(&press, 0);
}
// GScale 0 keeps 100 %, 10 is 200 %.
BENCHMARK(BM_KnobDragRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
