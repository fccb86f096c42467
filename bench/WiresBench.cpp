// The patch wires' painting.
//
// One paint job: the shaded "natural" fill of a 1000-unit cable (64
// points, the shader per covered pixel) into its own context and its
// compression into runs, as the paint thread does it, at GUI scale 1 and
// 2; and the main thread's share of that cached cable: its runs blended
// straight into a window of the renderer's pixels, and (for a window the
// platform draws) expanded into the scratch context.
//
// The wire view's repaint: a whole frame of a headless editor at GUI scale
// 1 and 2 with 32 plugged "natural" cables shown from their cached images.
// Budget: 16.7 ms (one frame at 60 Hz).
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WirePaintThread.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/support/TestViewMan.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;

namespace {

ZT_WirePaintJob wiresBenchJob(ZT_WireImage* image, float scale = 1.0f) {
    ZT_WirePaintJob job;
    vec2 points[ZT_Wires::kMaxCurvePoints];
    job.count = ZT_Wires::computeWireCurve(points, {20, 40}, {1020, 40});
    std::copy(points, points + job.count, job.points);
    job.owner = image;
    job.image = image;
    job.red = 0.9f, job.green = 0.5f, job.blue = 0.1f, job.alpha = 0.5f;
    job.rect = ZT_Wires::wireBounds(points, job.count, ZT_Wires::kWireMargin);
    job.width = ZT_Wires::weightWidth(ZT_Wires::kNatural);
    job.scale = scale;
    return job;
}

// One 1000-unit "natural" cable rendered and compressed, as on the paint
// thread, at GUI scale 1 and 2.
void BM_WirePaintJobNatural1000(benchmark::State& state) {
    ZT_WireImage image;
    const ZT_WirePaintJob job = wiresBenchJob(&image, static_cast<float>(state.range(0)));
    for (auto _ : state) ZT_WirePaintThread::paintJob(job);
    state.counters["runs"] = static_cast<double>(image.image.getRuns().size());
}
BENCHMARK(BM_WirePaintJobNatural1000)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The main thread's share: that cable's runs blended into a window.
void BM_WireCachedRunsComposite(benchmark::State& state) {
    ZT_WireImage image;
    const ZT_WirePaintJob job = wiresBenchJob(&image);
    ZT_WirePaintThread::paintJob(job);
    std::unique_ptr<ZT_Context> window(ZT_WirePaintThread::makeSoftwareContext(1100, 200));
    const ZT_Wires::PixelRect at = ZT_Wires::wirePixelRect(job.rect, 1.0f);
    for (auto _ : state) {
        image.image.compositeInto(window.get(), at.x, at.y, 0);
        benchmark::DoNotOptimize(window->getPixels());
    }
}
BENCHMARK(BM_WireCachedRunsComposite)->Unit(benchmark::kMicrosecond);

// The same for a window the platform draws: the runs expanded into a
// cleared scratch context (which is then drawn as an image).
void BM_WireCachedRunsCopy(benchmark::State& state) {
    ZT_WireImage image;
    const ZT_WirePaintJob job = wiresBenchJob(&image);
    ZT_WirePaintThread::paintJob(job);
    std::unique_ptr<ZT_Context> scratch(ZT_WirePaintThread::makeSoftwareContext(
        static_cast<int32_t>(job.rect.w), static_cast<int32_t>(job.rect.h)));
    for (auto _ : state) {
        scratch->clear();
        image.image.expandInto(scratch.get());
        benchmark::DoNotOptimize(scratch->getPixels());
    }
}
BENCHMARK(BM_WireCachedRunsCopy)->Unit(benchmark::kMicrosecond);

// A headless editor with 32 "natural" cables, each shown from its cached
// image: one whole repaint.
struct WiresBenchEditor {
    static constexpr int32_t kCables = 32;
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    std::vector<int32_t> selectors;

    explicit WiresBenchEditor(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        for (int32_t i = 0; i < kCables; ++i) {
            selectors.push_back(door.addParameter(
                "Mix", std::string("Sel").append(std::to_string(i)).c_str(), k_integer, 0, 1, 0));
            door.setValueNames(selectors.back(),
                               {"Off", std::string("S").append(std::to_string(i))});
        }
        const int32_t sequence = door.addParameter("Mix", "WSeq", k_complexText, 0, 2048, 0);
        const int32_t colours = door.addParameter("Mix", "Cmap", k_complexText, 0, 2048, 0);
        ZT_WireState::get().weightIndex = ZT_Wires::kNatural;
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = [=, this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, 820, 480};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            std::vector<ZT_ViewControl*> ins;
            for (int32_t i = 0; i < kCables; ++i) {
                const ZT_Rect o = {20.0f + 24.0f * static_cast<float>(i), 20, 20, 20};
                ZT_ViewControl* out = v.createControl("Wire Out", &o);
                back->addControl(out, ZT_ViewControl::kAllLayers, false);
                out->setName(std::string("Wire@S").append(std::to_string(i)).c_str());
                const ZT_Rect r = {780.0f - 24.0f * static_cast<float>(i), 420, 20, 20};
                ZT_ViewControl* in = v.createControl("Wire In", &r);
                back->addControl(in, ZT_ViewControl::kAllLayers, false);
                in->connectParameter("Wire Param", "Mix",
                                     std::string("Sel").append(std::to_string(i)).c_str(), nullptr);
                ins.push_back(in);
            }
            ins[0]->connectParameter("WireSeqText", "Mix", "WSeq", nullptr);
            ins[0]->connectParameter("WireColourText", "Mix", "Cmap", nullptr);
        };
        vm->setUpGUI(data.path().string());
        vm->setPreference(ZT_View_WireIn::kTypeName, "WireWeight", "natural", 0, 1, 1);
        ZT_WireState::get().weightIndex = ZT_Wires::kNatural;
        (void)sequence;
        (void)colours;
        for (int32_t s : selectors) {
            const float one = 1.0f;
            door.view_setParameter(s, const_cast<float*>(&one));
        }
        // Until every cable shows its cached image: a paint queues the jobs
        // of cables without one, the boss's first tick replays the stored
        // texts (which queues every cable again), and the paint after a job
        // shows its image.
        for (int32_t round = 0; round < 8 && cachedCables() < kCables; ++round) {
            vm->redrawAll();
            ZT_WirePaintThread::shared().waitUntilIdle(std::chrono::seconds(60));
            vm->timerUpdate();
            vm->paint(nullptr);
        }
    }

    int32_t cachedCables() {
        int32_t n = 0;
        for (ZT_View_WireIn* in : ZT_WireState::get().wireIns) n += in->showsCachedImage();
        return n;
    }
};

// The measured frames must all come from the cached images: a cable painted
// directly (and its job running beside the loop) would measure something
// else.
void BM_WireViewRepaint32Natural(benchmark::State& state) {
    WiresBenchEditor editor(state.range(0) == 2 ? 10.0f : 0.0f);
    if (editor.cachedCables() != WiresBenchEditor::kCables)
        state.SkipWithError("not every cable has its cached image");
    for (auto _ : state) {
        editor.vm->redrawAll();
        editor.vm->paint(nullptr);
    }
    if (editor.cachedCables() != WiresBenchEditor::kCables ||
        ZT_WirePaintThread::shared().queuedJobs() != 0)
        state.SkipWithError("a cable lost its cached image during the loop");
    ZT_WirePaintThread::shared().stop();
}
BENCHMARK(BM_WireViewRepaint32Natural)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
