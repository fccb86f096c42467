// Which way the window's fills go: the editor's usual shapes filled into
// the window's backing store (the cairo ARGB32 image) through the platform
// context, once with the software renderer working on the store and once
// with cairo. A knob's value arc, a large circle, 200 small rectangles and
// a rounded frame (a stroke), at GUI scales 1 and 2, in an opaque colour.
// The MPix/s counter is covered pixels per second; compare the Software
// and Cairo rows of one shape and scale (ZT_Cairo_Context takes the faster
// as kDefaultWindowFills). On a shared machine compare medians of
// interleaved repetitions: --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "ZT_View/Graphics/ZT_Cairo_Context.h"

#include <cmath>
#include <vector>

namespace {

enum FillsShape { kFillsKnobArc, kFillsCircle, kFillsSmallRects, kFillsRoundedFrame };

struct FillsScene {
    int width, height;     // points
    double coveredPoints;  // square points
};

FillsScene fillsScene(FillsShape shape) {
    switch (shape) {
        case kFillsKnobArc:
            return {80, 80, M_PI * (34.0 * 34.0 - 28.0 * 28.0) * 270.0 / 360.0};
        case kFillsCircle:
            return {221, 221, M_PI * 100.0 * 100.0};
        case kFillsSmallRects:
            return {200, 100, 200 * 3.3 * 7.7};
        case kFillsRoundedFrame:
        default:
            return {220, 120, 2.0 * (200 + 100) * 2.0};
    }
}

// A rounded rectangle's outline: four quarter circles of radius 12.
std::vector<vec2> fillsRoundedOutline() {
    std::vector<vec2> points;
    const float x0 = 10, y0 = 10, x1 = 210, y1 = 110, r = 12;
    const float cx[4] = {x1 - r, x1 - r, x0 + r, x0 + r}, cy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= 12; ++i) {
            const double t = (corner * 90.0 + i * 7.5) * M_PI / 180.0;
            points.push_back({cx[corner] + r * static_cast<float>(std::sin(t)),
                              cy[corner] - r * static_cast<float>(std::cos(t))});
        }
    return points;
}

void fillsDraw(ZT_Context& c, FillsShape shape, std::vector<vec2>& outline) {
    switch (shape) {
        case kFillsKnobArc: {
            vec2 centre = {40.0f, 40.0f};
            c.fillArc(&centre, 28.0f, 34.0f, -135.0f, 135.0f);
            break;
        }
        case kFillsCircle: {
            vec2 centre = {110.5f, 110.5f};
            c.fillCircle(&centre, 100.0f);
            break;
        }
        case kFillsSmallRects:
            for (int i = 0; i < 200; ++i) {
                ZT_Rect r = {static_cast<float>(i % 20) * 10.0f + 0.3f,
                             static_cast<float>(i / 20) * 10.0f + 0.6f, 3.3f, 7.7f};
                c.fillRect(&r);
            }
            break;
        case kFillsRoundedFrame:
            c.strokePath(outline.data(), static_cast<int>(outline.size()), true, 2.0f);
            break;
    }
}

void BM_WindowFills(benchmark::State& state, FillsShape shape, float scale,
                    ZT_Cairo_Context::FillBackend backend) {
    const FillsScene scene = fillsScene(shape);
    ZT_Cairo_Context c(ZT_Cairo_Context::Kind::View);
    c.setFillBackend(backend);
    c.setScaleFactor(scale, static_cast<int>(scene.width * scale),
                     static_cast<int>(scene.height * scale));
    ZT_Rect clip = {0, 0, static_cast<float>(scene.width), static_cast<float>(scene.height)};
    c.setClipRectDirect(&clip);
    c.setColourRGBA(0.8f, 0.3f, 0.1f, 1.0f);
    std::vector<vec2> outline = fillsRoundedOutline();
    for (auto _ : state) {
        fillsDraw(c, shape, outline);
        benchmark::DoNotOptimize(c.getBackingStore());
    }
    state.counters["MPix/s"] = benchmark::Counter(
        scene.coveredPoints * scale * scale * 1e-6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

using Fills = ZT_Cairo_Context::FillBackend;

}  // namespace

#define ZT_WINDOW_FILLS(shape, scale)                                                              \
    BENCHMARK_CAPTURE(BM_WindowFills, shape##_x##scale##_Software, shape, scale, Fills::Software); \
    BENCHMARK_CAPTURE(BM_WindowFills, shape##_x##scale##_Cairo, shape, scale, Fills::Cairo)

ZT_WINDOW_FILLS(kFillsKnobArc, 1);
ZT_WINDOW_FILLS(kFillsKnobArc, 2);
ZT_WINDOW_FILLS(kFillsCircle, 1);
ZT_WINDOW_FILLS(kFillsCircle, 2);
ZT_WINDOW_FILLS(kFillsSmallRects, 1);
ZT_WINDOW_FILLS(kFillsSmallRects, 2);
ZT_WINDOW_FILLS(kFillsRoundedFrame, 1);
ZT_WINDOW_FILLS(kFillsRoundedFrame, 2);
