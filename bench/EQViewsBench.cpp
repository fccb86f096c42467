// The EQ views' drawing: one draw of the generic EQ view with all eight
// bands' ports bound (the six-band layout of its fallback draws six of
// them) and of the spline EQ view (four biquads over 202 columns and their
// splines), each reporting the allocations per draw (counter
// "allocs_per_draw", expected 0 after the first draw); and a handle drag
// step of the generic view followed by the paint of its rectangle at GUI
// scale 1 and 2 (the budget: one frame at 60 Hz, 16.7 ms).
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/EQ/ZT_View_GenericEQ_View.h"
#include "ZT_View/Controls/EQ/ZT_View_SplineEQ.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EQAndXYParameters.h"
#include "tests/support/TestViewMan.h"

#include <memory>
#include <string>

using ZT_Test::TestViewMan;

namespace {

struct EQBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    ZT_ViewControl* generic = nullptr;
    ZT_ViewControl* spline = nullptr;

    // GScale: the scale index - 3 (0 keeps 100 %, 10 is 200 %).
    explicit EQBenchEditor(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        ZT_Test::addEQAndXYParameters(door);
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = [this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 480, 260};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            back->setColour(v.getColour("grey20"), 0);
            const ZT_Rect g = {10, 10, 221, 117}, s = {245, 10, 221, 117};
            generic = v.createControl("GenericEQ_View", &g);
            spline = v.createControl("SplineEQ_View", &s);
            back->addControl(generic, ZT_ViewControl::kAllLayers, false);
            back->addControl(spline, ZT_ViewControl::kAllLayers, false);
            const char* words[3] = {"Freq band", "Gain band", "Q band"};
            const char* short_[3] = {"F", "G", "Q"};
            for (int w = 0; w < 3; ++w)
                for (int b = 1; b <= 8; ++b) {
                    const std::string n = std::to_string(b);
                    generic->connectParameter((words[w] + n).c_str(), "EQG",
                                              (short_[w] + n).c_str(), nullptr);
                    if (b <= 4)
                        spline->connectParameter((std::string(w == 0   ? "Freq"
                                                              : w == 1 ? "Gain"
                                                                       : "Q") +
                                                  " Band " + n)
                                                     .c_str(),
                                                 "SEQ", (short_[w] + n).c_str(), nullptr);
                }
            generic->connectParameter("EQ Mode", "EQG", "Mode", nullptr);
            const char* colours[] = {"grey30", "grey60", "white", "green"};
            for (int i = 0; i < 4; ++i) generic->setColour(v.getColour(colours[i]), i);
            for (int i = 0; i < 8; ++i) {
                generic->setColour(v.getColour("orange"), 4 + i);
                generic->setColour(v.getColour("orange"), 22 + i);
            }
            for (int i = 0; i < 15; ++i)
                spline->setColour(v.getColour(i % 2 ? "orange" : "white"), i);
        };
        vm->setUpGUI(data.path().string());
        vm->redrawAll();
        vm->paint(nullptr);
    }
};

void drawBench(benchmark::State& state, bool generic) {
    EQBenchEditor editor(0.0f);
    ZT_Context* c = editor.vm->getGraphicsContext();
    ZT_ViewControl* view = generic ? editor.generic : editor.spline;
    view->draw(c);  // the first draw sizes the buffers
    long allocations = 0;
    for (auto _ : state) {
        ZT_Test::AllocationCount count(true);
        view->draw(c);
        allocations += count.news() + count.mallocs() + count.trackedAllocations();
    }
    state.counters["allocs_per_draw"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_GenericEQDraw(benchmark::State& state) {
    drawBench(state, true);
}
BENCHMARK(BM_GenericEQDraw)->Unit(benchmark::kMicrosecond);

void BM_SplineEQDraw(benchmark::State& state) {
    drawBench(state, false);
}
BENCHMARK(BM_SplineEQDraw)->Unit(benchmark::kMicrosecond);

void BM_EQHandleDragRepaint(benchmark::State& state) {
    EQBenchEditor editor(static_cast<float>(state.range(0)));
    auto* view = static_cast<ZT_View_GenericEQ_View*>(editor.generic);
    const ZT_Rect b = view->getBounds();
    const float scale = editor.vm->getGuiScale();
    // Band 1's handle (hit-test zero line y + h / 2).
    const vec2 handle = {b.x + 10 + 2 * view->cached(0), b.y + b.h / 2 - 2 * view->cached(8)};
    vec2 press = {handle.x * scale, handle.y * scale};
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        vec2 to = {(handle.x + static_cast<float>(step++ % 40)) * scale, handle.y * scale};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);  // the tick's paint of the view's rectangle
    }
    editor.vm->handleMouseUp(&press, 0);
}
// GScale 0 keeps 100 %, 10 is 200 %.
BENCHMARK(BM_EQHandleDragRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
