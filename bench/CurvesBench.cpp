// The multi-stage envelope editor: a point drag step followed by the
// paint of its rectangle at GUI scale 1 and 2 (the same budget); every
// step sends the whole 560-byte envelope block.
//
// The step editor: a freehand drag step over 128 steps followed by the
// paint of its rectangle at GUI scale 1 and 2 (event to repainted
// rectangle; the budget: one frame at 60 Hz, 16.7 ms), and one draw of the
// editor with 128 bars, with its allocations per draw (counter
// "allocs_per_draw"). Every drag step sends the whole 512-byte block
// through the view interface.
//
// The segment envelope editor: one paint of 32 one-step segments, each a
// Triangle repeated 3.7 times and clipped to a 10 % hexagon outline (the
// most pieces a segment can have within the editor's values).
//
// The multipoint wave editor: a point drag step of 32-point waves, each
// step sending the whole 8196-byte curve block through the view
// interface, then the paint of what it dirtied.
//
// The ordered spline editor: one paint of a curve area 1000 points wide
// (one solved point per pixel column), with its allocations per paint.
//
// The unordered spline editor: one paint of 64 points over 1000 points
// (sorted on the stack, one solved point per pixel column), with its
// allocations per paint; a point drag step followed by the paint of its
// rectangle at GUI scale 1 and 2.
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_SplineWaveEditor.h"
#include "ZT_View/Controls/Curves/ZT_UnorderedSplineEditor.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Controls/Curves/ZT_View_MultiStage.h"
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"
#include "ZT_View/Controls/Curves/ZT_View_SegmentEnvelope.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CurveParameters.h"
#include "tests/support/TestViewMan.h"

#include <cmath>
#include <memory>

using ZT_Test::TestViewMan;

namespace {

struct CurvesBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    ZT_View_GenericStep* steps = nullptr;
    ZT_View_MultiStage* envelope = nullptr;
    ZT_View_SegmentEnvelope* segments = nullptr;
    ZT_View_Multipoint* waves = nullptr;
    ZT_UnorderedSplineEditor* uno = nullptr;

    // GScale: the scale index - 3 (0 keeps 100 %, 10 is 200 %).
    explicit CurvesBenchEditor(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        ZT_Test::addCurveParameters(door);
        door.setValue(door.findParameter("STP", "Num")->ParamID, 17);  // 128 steps
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = [this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 300, 550};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            back->setColour(v.getColour("grey20"), 0);
            const ZT_Rect b = {10, 10, 272, 100};
            steps = static_cast<ZT_View_GenericStep*>(v.createControl("GenericStep", &b));
            back->addControl(steps, ZT_ViewControl::kAllLayers, false);
            steps->connectParameter("Steps", "STP", "Steps", nullptr);
            steps->connectParameter("Meter", "STP", "Run", nullptr);
            steps->connectParameter("NumSteps", "STP", "Num", nullptr);
            const char* colours[] = {"grey40", "grey60", "white", "orange",
                                     "white",  "blue",   "green"};
            for (int i = 0; i < 7; ++i) steps->setColour(v.getColour(colours[i]), i);
            const ZT_Rect e = {10, 120, 272, 110};
            envelope = static_cast<ZT_View_MultiStage*>(v.createControl("MultiStage", &e));
            back->addControl(envelope, ZT_ViewControl::kAllLayers, false);
            envelope->connectParameter("MSEG1", "MSG", "Env1", nullptr);
            envelope->connectParameter("Phase1", "MSG", "Phase1", nullptr);
            const char* looks[] = {"grey20", "grey60", "white",  "orange", "white",
                                   "blue",   "grey40", "green",  "grey30", "",
                                   "red",    "yellow", "grey50", "grey25"};
            for (int i = 0; i < ZT_View_MultiStage::kColours; ++i)
                if (looks[i][0] != 0) envelope->setColour(v.getColour(looks[i]), i);
            const ZT_Rect s = {10, 240, 272, 64};
            segments =
                static_cast<ZT_View_SegmentEnvelope*>(v.createControl("SegmentEnvelope", &s));
            back->addControl(segments, ZT_ViewControl::kAllLayers, false);
            segments->connectParameter("Envelope", "SEG", "Envelope", nullptr);
            segments->setProperty("hexagonClip", 0, "10");
            const char* segmentLooks[] = {"grey20", "grey60", "grey40", "grey30", "orange"};
            for (int i = 0; i < 5; ++i) segments->setColour(v.getColour(segmentLooks[i]), i);
            const ZT_Rect w = {10, 320, 272, 110};
            waves = static_cast<ZT_View_Multipoint*>(v.createControl("MultiPoint", &w));
            back->addControl(waves, ZT_ViewControl::kAllLayers, false);
            for (const char* port : {"Curve", "Select", "Mode"})
                waves->connectParameter(port, "MPT", port, nullptr);
            waves->connectParameter("Wavetables", "MPT", "Waves", nullptr);
            const char* waveLooks[] = {"grey20", "grey60", "white",  "orange",
                                       "white",  "blue",   "grey40", "grey30"};
            for (int i = 0; i < ZT_View_Multipoint::kColours; ++i)
                waves->setColour(v.getColour(waveLooks[i]), i);
            const ZT_Rect u = {10, 440, 272, 100};
            uno = static_cast<ZT_UnorderedSplineEditor*>(v.createControl("UnoSplineWave", &u));
            back->addControl(uno, ZT_ViewControl::kAllLayers, false);
        };
        vm->setUpGUI(data.path().string());
        vm->redrawAll();
        vm->paint(nullptr);
    }
};

void BM_StepEditorDraw(benchmark::State& state) {
    CurvesBenchEditor editor(0.0f);
    ZT_Context* c = editor.vm->getGraphicsContext();
    editor.steps->draw(c);
    long allocations = 0;
    for (auto _ : state) {
        ZT_Test::AllocationCount count(true);
        editor.steps->draw(c);
        allocations += count.news() + count.mallocs() + count.trackedAllocations();
    }
    state.counters["allocs_per_draw"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepEditorDraw)->Unit(benchmark::kMicrosecond);

// A freehand drag step across the steps, then the paint of what it dirtied.
void BM_StepEditorDragRepaint(benchmark::State& state) {
    CurvesBenchEditor editor(static_cast<float>(state.range(0)));
    const ZT_Rect b = editor.steps->getBounds();
    const float scale = editor.vm->getGuiScale();
    vec2 press = {(b.x + 20) * scale, (b.y + 30) * scale};
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        const float k = static_cast<float>(step++ % 200);
        vec2 to = {(b.x + 20 + k) * scale, (b.y + 20 + (k / 4)) * scale};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);
    }
    editor.vm->handleMouseUp(&press, 0);
}
// GScale 0 keeps 100 %, 10 is 200 %.
BENCHMARK(BM_StepEditorDragRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

// A point of the envelope dragged back and forth (every step moves it, so
// every step sends its block), then the paint of what it dirtied.
void BM_MultiStageDragRepaint(benchmark::State& state) {
    CurvesBenchEditor editor(static_cast<float>(state.range(0)));
    ZT_View_MultiStage* view = editor.envelope;
    const float scale = editor.vm->getGuiScale();
    const ZT_MSEGPoint& p = view->envelope(0).points[3];
    vec2 press = {view->timeToX(p.time) * scale, view->levelToY(p.level) * scale};
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        const float k = static_cast<float>(step++ % 12);
        vec2 to = {press.x + (k - 6.0f) * scale, press.y + (k * 2.0f - 12.0f) * scale};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);
    }
    editor.vm->handleMouseUp(&press, 0);
}
BENCHMARK(BM_MultiStageDragRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_SegmentEnvelopePaint(benchmark::State& state) {
    CurvesBenchEditor editor(0.0f);
    ZT_SegmentEnvelopeBlock block = ZT_SegmentEnvelopeBlock::makeDefault();
    for (int32_t i = 0; i < ZT_SegmentEnvelopeBlock::kSteps; ++i) {
        block.active[i] = 1;
        block.shape[i] = ZT_SegmentEnvelopeBlock::kTriangle;
        block.curve[i] = 0.6f;
        block.ratchet[i] = 3.7f;
    }
    editor.door.view_setParameter(editor.door.findParameter("SEG", "Envelope")->ParamID, &block);
    ZT_Context* c = editor.vm->getGraphicsContext();
    editor.segments->draw(c);
    long allocations = 0;
    for (auto _ : state) {
        ZT_Test::AllocationCount count(true);
        editor.segments->draw(c);
        allocations += count.news() + count.mallocs() + count.trackedAllocations();
    }
    state.counters["allocs_per_draw"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SegmentEnvelopePaint)->Unit(benchmark::kMicrosecond);

// 16 waves of 32 points; one point dragged back and forth, each step
// sending the whole 8196-byte curve block.
void BM_MultipointDragSend(benchmark::State& state) {
    CurvesBenchEditor editor(0.0f);
    ZT_MultipointCurveBlock curve = ZT_MultipointCurveBlock::makeDefault();
    curve.count = 32;
    for (int32_t w = 0; w < 16; ++w)
        for (int32_t i = 0; i < 32; ++i) {
            curve.x[w][i] = float(i) / 32.0f;
            curve.value[w][i] = 0.8f * std::sin(float(i * (w + 1)) * 0.3f);
            curve.tensionIn[w][i] = curve.tensionOut[w][i] = 1.0f / 3.0f;
        }
    editor.door.view_setParameter(editor.door.findParameter("MPT", "Curve")->ParamID, &curve);
    ZT_View_Multipoint* view = editor.waves;
    vec2 press = view->dotPosition(16);
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        const float k = static_cast<float>(step++ % 12);
        vec2 to = {press.x + (k - 6.0f) * 0.5f, press.y + (k * 2.0f - 12.0f)};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);
    }
    editor.vm->handleMouseUp(&press, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(ZT_MultipointCurveBlock)));
}
BENCHMARK(BM_MultipointDragSend)->Unit(benchmark::kMicrosecond);

// The editor's default curve (four cubic segments) over 1000 points.
void BM_SplinePaint1000(benchmark::State& state) {
    CurvesBenchEditor editor(0.0f);
    const ZT_Rect b = {0, 0, 1020, 150};
    std::unique_ptr<ZT_ViewControl> spline(editor.vm->createControl("SplineWave", &b));
    std::unique_ptr<ZT_Context> c(editor.vm->createGraphicsContext(1020, 150));
    spline->draw(c.get());
    long allocations = 0;
    for (auto _ : state) {
        ZT_Test::AllocationCount count(true);
        spline->draw(c.get());
        allocations += count.news() + count.mallocs() + count.trackedAllocations();
    }
    state.counters["allocs_per_draw"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SplinePaint1000)->Unit(benchmark::kMicrosecond);

// 64 points (62 between the list's ends) on a wavy line, each with its
// own handles.
void unoSplineFill(ZT_UnorderedSplineEditor& view) {
    SplinePointList& list = view.points();
    for (int32_t i = 1; i < 63; ++i) {
        SplinePoint p;
        p.x = float(i) / 63.0f;
        p.y = 0.5f + 0.4f * std::sin(float(i) * 0.7f);
        p.inHandle = {0.3f, 0.2f + 0.01f * float(i)};
        p.outHandle = {0.6f, 0.9f - 0.01f * float(i)};
        list.addPoint(p);
    }
}

void BM_UnoSplinePaint1000(benchmark::State& state) {
    CurvesBenchEditor editor(0.0f);
    const ZT_Rect b = {0, 0, 1020, 150};
    std::unique_ptr<ZT_ViewControl> control(editor.vm->createControl("UnoSplineWave", &b));
    auto* uno = static_cast<ZT_UnorderedSplineEditor*>(control.get());
    unoSplineFill(*uno);
    std::unique_ptr<ZT_Context> c(editor.vm->createGraphicsContext(1020, 150));
    uno->draw(c.get());
    long allocations = 0;
    for (auto _ : state) {
        ZT_Test::AllocationCount count(true);
        uno->draw(c.get());
        allocations += count.news() + count.mallocs() + count.trackedAllocations();
    }
    state.counters["allocs_per_draw"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnoSplinePaint1000)->Unit(benchmark::kMicrosecond);

// A middle point of 64 dragged back and forth past its neighbours, then
// the paint of what it dirtied (the editor's rectangle).
void BM_UnoSplineDragRepaint(benchmark::State& state) {
    CurvesBenchEditor editor(static_cast<float>(state.range(0)));
    ZT_UnorderedSplineEditor* view = editor.uno;
    unoSplineFill(*view);
    const float scale = editor.vm->getGuiScale();
    const SplinePoint& p = view->points().points[32];
    const vec2 at = view->curveToView({p.x, p.y});
    vec2 press = {at.x * scale, at.y * scale};
    editor.vm->handleMouseDown(&press, 0);
    editor.vm->paint(nullptr);
    int step = 0;
    for (auto _ : state) {
        const float k = static_cast<float>(step++ % 12);
        vec2 to = {press.x + (k - 6.0f) * 3.0f * scale, press.y + (k * 2.0f - 12.0f) * scale};
        editor.vm->handleMouseDrag(&to, 0);
        editor.vm->paint(nullptr);
    }
    editor.vm->handleMouseUp(&press, 0);
}
BENCHMARK(BM_UnoSplineDragRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
