// The editor's painting with panes: a full repaint of a 1000 x 700 editor
// of 20 panes and 280 controls, half the panes kept in their offscreen
// caches, at GUI scales 1 and 2; and one drag step on a control bound to a
// parameter, which repaints that control's rectangle at the next tick. The
// frame timer runs at 30 frames per second: a full repaint at scale 2
// should stay within 33 ms, a drag step within 2 ms.
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ZT_View_Pane.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;

namespace {

struct PaneBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    std::vector<TestControl*> controls;

    // GScale: the scale index - 3 (0 keeps 100 %, 10 is 200 %).
    explicit PaneBenchEditor(float gscale) {
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        for (int i = 0; i < 140; ++i)
            door.addParameter("Mod", std::string("P").append(std::to_string(i)).c_str(), k_float, 0,
                              100, 50, ZT_ParamFlag_Automatable);
        vm = std::make_unique<TestViewMan>(&door, &description);
        TestControl::registerType(*vm);
        vm->script = [this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 1000, 700};
            auto* background = static_cast<ZT_View_Pane*>(ZT_View_Pane::create(&v, &all));
            root->addControl(background, ZT_ViewControl::kAllLayers, false);
            background->setColour(v.getColour("grey20"), 0);
            for (int panel = 0; panel < 20; ++panel) {
                const float px = 10.0f + static_cast<float>(panel % 5) * 197.0f;
                const float py = 10.0f + static_cast<float>(panel / 5) * 172.0f;
                const ZT_Rect b = {px, py, 190, 165};
                auto* pane = static_cast<ZT_View_Pane*>(ZT_View_Pane::create(&v, &b));
                background->ZT_ViewControl::addControl(pane, ZT_ViewControl::kAllLayers, false);
                pane->setColour(v.getColour("grey40"), 0);
                pane->setColour(v.getColour("greyA0"), 1);
                // Even panes are decoration kept in their caches; the odd
                // ones hold the controls that are played.
                pane->setUseOffscreen(panel % 2 == 0);
                for (int i = 0; i < 14; ++i) {
                    const float x = px + 5.0f + static_cast<float>(i % 4) * 46.0f;
                    const float y = py + 5.0f + static_cast<float>(i / 4) * 40.0f;
                    TestControl* c = TestControl::make(v, {x, y, 42.5f, 36.0f});
                    c->fillRgba = (i % 3 == 0) ? 0x3366CCFF : 0xCC663390;
                    c->mode = i % 2;
                    pane->ZT_ViewControl::addControl(c, ZT_ViewControl::kAllLayers, false);
                    controls.push_back(c);
                }
            }
        };
        vm->setUpGUI(data.path().string());
        int bound = 0;
        for (size_t i = 0; i < controls.size(); ++i)
            if ((i / 14) % 2 == 1 && bound < 140) {
                controls[i]->connectParameter(
                    "Value", "Mod", std::string("P").append(std::to_string(bound++)).c_str(),
                    nullptr);
                controls[i]->dragsValue = true;
            }
        vm->redrawAll();  // the caches fill
    }
};

void BM_FullRepaintWithPanes(benchmark::State& state) {
    PaneBenchEditor editor(static_cast<float>(state.range(0)));
    for (auto _ : state) editor.vm->redrawAll();
    state.counters["pixels"] = static_cast<double>(editor.vm->getViewWidth()) *
                               static_cast<double>(editor.vm->getViewHeight());
}
// GScale 0 keeps 100 %, 10 is 200 %.
BENCHMARK(BM_FullRepaintWithPanes)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
    PaneBenchEditor editor(static_cast<float>(state.range(0)));
    TestControl* c = editor.controls[14];  // in the first played pane
    const ZT_Rect b = c->getBounds();
    const float scale = editor.vm->getGuiScale();
    vec2 press = {(b.x + b.w / 2) * scale, (b.y + b.h / 2) * scale};
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        vec2 to = {(b.x + b.w / 2) * scale,
                   (b.y + b.h / 2 - static_cast<float>(step++ % 40)) * scale};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);  // the tick's paint of the control's rectangle
    }
    vec2 release = press;
    editor.vm->handleMouseUp(&release, 0);
}
BENCHMARK(BM_DragStep)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
