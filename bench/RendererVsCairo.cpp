// Fill rate of the software renderer against cairo's image backend on the
// shapes an editor draws most: a knob's value arc, a large circle and many
// small text-sized rectangles, at GUI scale 1 and 2. Both fill the same
// polygons (captured from the renderer) into buffers of the same size with
// the same colour; cairo uses its default antialiasing and the nonzero
// winding rule. The MPix/s counter is covered pixels per second; compare
// the Renderer and Cairo rows of one shape and scale.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "ZT_View/Graphics/ZT_Context.h"

#include <cmath>
#include <vector>

namespace {

class BenchContext : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
};

// Captures the polygons a drawing call fills, without drawing them.
class CaptureContext : public BenchContext {
public:
    void fillPath(vec2* points, int count, const PixelShader*) override {
        polygons.emplace_back(points, points + count);
    }
    std::vector<std::vector<vec2>> polygons;
};

enum Shape { kKnobArc, kCircle, kSmallRects };

struct Scene {
    int width, height;     // in points
    double coveredPoints;  // area the shapes cover, in square points
    std::vector<std::vector<vec2>> polygons;
};

void drawScene(ZT_Context& c, Shape shape) {
    switch (shape) {
        case kKnobArc: {
            vec2 centre = {40.0f, 40.0f};
            c.fillArc(&centre, 28.0f, 34.0f, -135.0f, 135.0f);
            break;
        }
        case kCircle: {
            vec2 centre = {110.5f, 110.5f};
            c.fillCircle(&centre, 100.0f);
            break;
        }
        case kSmallRects:
            for (int i = 0; i < 200; ++i) {
                ZT_Rect r = {static_cast<float>(i % 20) * 10.0f + 0.3f,
                             static_cast<float>(i / 20) * 10.0f + 0.6f, 3.3f, 7.7f};
                c.fillRect(&r);
            }
            break;
    }
}

Scene makeScene(Shape shape) {
    Scene s{};
    switch (shape) {
        case kKnobArc:
            s = {80, 80, M_PI * (34.0 * 34.0 - 28.0 * 28.0) * 270.0 / 360.0, {}};
            break;
        case kCircle:
            s = {221, 221, M_PI * 100.0 * 100.0, {}};
            break;
        case kSmallRects:
            s = {200, 100, 200 * 3.3 * 7.7, {}};
            break;
    }
    CaptureContext capture;
    drawScene(capture, shape);
    s.polygons = std::move(capture.polygons);
    return s;
}

void setRate(benchmark::State& state, const Scene& scene, double scale) {
    state.counters["MPix/s"] = benchmark::Counter(
        scene.coveredPoints * scale * scale * 1e-6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void Renderer(benchmark::State& state, Shape shape, float scale, float alpha) {
    Scene scene = makeScene(shape);
    BenchContext c;
    c.setSize(static_cast<int>(scene.width * scale), static_cast<int>(scene.height * scale));
    c.setScaleFactor(scale);
    ZT_Rect clip = {0, 0, static_cast<float>(scene.width), static_cast<float>(scene.height)};
    c.setClipRectDirect(&clip);
    c.setColourRGBA(0.8f, 0.3f, 0.1f, alpha);
    for (auto _ : state) {
        drawScene(c, shape);
        benchmark::ClobberMemory();
    }
    setRate(state, scene, scale);
}

void Cairo(benchmark::State& state, Shape shape, float scale, float alpha) {
    Scene scene = makeScene(shape);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(scene.width * scale),
                                   static_cast<int>(scene.height * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, 0.8, 0.3, 0.1, alpha);
    for (auto _ : state) {
        for (const auto& polygon : scene.polygons) {
            cairo_new_path(cr);
            cairo_move_to(cr, polygon[0].x, polygon[0].y);
            for (size_t i = 1; i < polygon.size(); ++i)
                cairo_line_to(cr, polygon[i].x, polygon[i].y);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    setRate(state, scene, scale);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

#define ZT_FILL_BENCH(shape, scale, alpha, label)                                         \
    BENCHMARK_CAPTURE(Renderer, label##_scale##scale, shape, float(scale), float(alpha)); \
    BENCHMARK_CAPTURE(Cairo, label##_scale##scale, shape, float(scale), float(alpha))

ZT_FILL_BENCH(kKnobArc, 1, 1.0, knobArc);
ZT_FILL_BENCH(kKnobArc, 2, 1.0, knobArc);
ZT_FILL_BENCH(kCircle, 1, 1.0, circle100);
ZT_FILL_BENCH(kCircle, 2, 1.0, circle100);
ZT_FILL_BENCH(kSmallRects, 1, 1.0, smallRects);
ZT_FILL_BENCH(kSmallRects, 2, 1.0, smallRects);
ZT_FILL_BENCH(kKnobArc, 2, 0.5, knobArcTranslucent);
ZT_FILL_BENCH(kCircle, 2, 0.5, circle100Translucent);
