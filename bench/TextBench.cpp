// Text: measuring and drawing 1000 labels of 16 characters, in the window
// (cairo on the backing store) and in an offscreen buffer (coverage masks
// composited by the renderer), at GUI scales 1 and 2, with the font's face
// cached (every label after the first finds it) and uncached (each label
// with a font opened anew through the platform factory). One
// label (its getTextWidth and drawText) takes the time of an iteration
// divided by 1000, the inverse of items_per_second.
// Target: cached drawing under 20 us per label at scale 2.
#include <benchmark/benchmark.h>

#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/ZT_Font.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kTextBenchFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::string> textBenchLabels() {
    std::vector<std::string> labels;
    for (int i = 0; i < 1000; ++i) {
        char text[17];
        std::snprintf(text, sizeof text, "Osc %03d Cutoff %d", i, i % 10);  // 16 characters
        labels.emplace_back(text);
    }
    return labels;
}

void BM_Labels(benchmark::State& state, ZT_Cairo_Context::Kind kind, float scale, bool cached) {
    const std::vector<std::string> labels = textBenchLabels();
    ZT_Cairo_Context c(kind);
    c.setScaleFactor(scale, static_cast<int>(400 * scale), static_cast<int>(300 * scale));
    ZT_Rect clip = {0, 0, 400, 300};
    c.setClipRectDirect(&clip);
    c.setColourRGBA32(0xE0E0E0FF);
    c.setFontSize(11);
    ZT_Font font(kTextBenchFont, "DejaVuSans");
    c.setFont(&font);
    float sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < labels.size(); ++i) {
            std::unique_ptr<ZT_Font> fresh;
            if (!cached) {
                fresh = std::make_unique<ZT_Font>(kTextBenchFont, "DejaVuSans");
                c.setFont(fresh.get());
            }
            ZT_Rect r = {static_cast<float>(i % 4) * 100.0f, static_cast<float>(i / 4 % 25) * 12.0f,
                         100, 12};
            sum += c.getTextWidth(labels[i].c_str());
            c.drawText(labels[i].c_str(), &r, 1, 1);
            if (!cached) c.setFont(nullptr);  // the fresh font goes with its face
        }
    }
    benchmark::DoNotOptimize(sum);
    // Labels per second; the time of one label is 1 / items_per_second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}

using TextKind = ZT_Cairo_Context::Kind;

}  // namespace

BENCHMARK_CAPTURE(BM_Labels, Window_x1_cached, TextKind::View, 1.0f, true);
BENCHMARK_CAPTURE(BM_Labels, Window_x2_cached, TextKind::View, 2.0f, true);
BENCHMARK_CAPTURE(BM_Labels, Offscreen_x1_cached, TextKind::Offscreen, 1.0f, true);
BENCHMARK_CAPTURE(BM_Labels, Offscreen_x2_cached, TextKind::Offscreen, 2.0f, true);
BENCHMARK_CAPTURE(BM_Labels, Window_x1_uncached, TextKind::View, 1.0f, false);
BENCHMARK_CAPTURE(BM_Labels, Window_x2_uncached, TextKind::View, 2.0f, false);
BENCHMARK_CAPTURE(BM_Labels, Offscreen_x1_uncached, TextKind::Offscreen, 1.0f, false);
BENCHMARK_CAPTURE(BM_Labels, Offscreen_x2_uncached, TextKind::Offscreen, 2.0f, false);
