// The lit scene: a 720 x 480 pane buffer at GUI scale 2 (1440 x 960
// pixels) with 2 soft lights and 10 primitives (spheres, cylinders and
// boxes of 100 x 100 points in two rows), every primitive registered and
// drawn as the pane paints it. Target: one paint within 33 ms. The
// reference pass (one ray per pixel of the buffer per primitive, every
// light query testing every other primitive) is measured beside it.
//
// Measured on an AMD EPYC under a load of 30 to 40 on 8 cores, CPU time:
// casting over footprints only, 212 ms; with occluders selected per block
// of 16 x 16 pixels (0.15 ray tests a light query instead of 9), blocks
// lit in one loop, whole specular powers by squaring, 26 ms.
#include <benchmark/benchmark.h>

#include "ZT_View/Controls/Scene/ZT_View_Light.h"
#include "ZT_View/Controls/Scene/ZT_View_Primitive.h"
#include "ZT_View/Graphics/ZT_Context.h"

#include <memory>
#include <vector>

namespace {

class LightsBenchContext : public ZT_Context {
public:
    LightsBenchContext(int w, int h) { setSize(w, h); }
    bool hasNativeContext() override { return false; }
};

struct LightsBenchScene {
    std::vector<std::unique_ptr<ZT_View_Light>> lights;
    std::vector<std::unique_ptr<ZT_View_Primitive>> primitives;
    LightsBenchContext context{1440, 960};

    LightsBenchScene() {
        context.setScaleFactor(2);
        for (int i = 0; i < 10; ++i) {
            const ZT_Rect b = {20.0f + 140.0f * float(i % 5), 60.0f + 220.0f * float(i / 5), 100,
                               100};
            primitives.push_back(std::make_unique<ZT_View_Primitive>(nullptr, &b));
            ZT_View_Primitive& p = *primitives.back();
            p.baseShape = i % 3;
            p.capStyle = i % 2 == 0 ? 0 : 2;
            p.bevel = 0.3f;
            p.extrusion = 20;
        }
        const ZT_Rect l1 = {100, 20, 20, 20}, l2 = {600, 400, 20, 20};
        for (const ZT_Rect* b : {&l1, &l2}) {
            lights.push_back(std::make_unique<ZT_View_Light>(nullptr, b));
            lights.back()->z = 12;
            lights.back()->size = 2;
        }
    }
    void paint(bool everyPixel) {
        context.clear();
        context.clearPaintClients();
        context.clearPaintClients2();
        for (auto& l : lights) context.addPaintClient(l.get());
        for (auto& p : primitives) context.addPaintClient2(p.get());
        for (auto& p : primitives) everyPixel ? p->renderEveryPixel(&context) : p->render(&context);
    }
};

void BM_LitPaneScale2(benchmark::State& state) {
    LightsBenchScene scene;
    for (auto _ : state) {
        scene.paint(false);
        benchmark::DoNotOptimize(scene.context.getPixels());
    }
}
BENCHMARK(BM_LitPaneScale2)->Unit(benchmark::kMillisecond);

void BM_LitPaneScale2EveryPixel(benchmark::State& state) {
    LightsBenchScene scene;
    for (auto _ : state) {
        scene.paint(true);
        benchmark::DoNotOptimize(scene.context.getPixels());
    }
}
BENCHMARK(BM_LitPaneScale2EveryPixel)->Unit(benchmark::kMillisecond);

}  // namespace
