// The keyboard and the data graph in a headless editor.
//
// Keyboard: one draw of the 61-key graphic keyboard with every key held
// (61 pressed-key images faded by velocity), at GUI scales 1 and 2.
// Budget: 2 ms.
//
// Data graph: renderOffscreen of a scope trace in each graph mode (the
// trail effect's pixel passes included) at 128 x 128, 400 x 200 and
// 800 x 400, GUI scale 1 and 2; and one computeGraphData of a spectrum
// block (1024 bins, 400 columns).
#include <benchmark/benchmark.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"
#include "ZT_View/Controls/Keyboard/ZT_View_KeyboardV2.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "tests/support/TestViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;

namespace {

// A key image that fills its rectangle, faded: the cost of compositing
// one pressed key without depending on the skin's files.
class GraphsBenchKeyImage final : public ZT_Graphic {
public:
    GraphsBenchKeyImage(float w, float h) : ZT_Graphic(nullptr, 0) {
        setWidth(w);
        setHeight(h);
    }
    void paint(ZT_Context* c, ZT_Rect* rect, ZT_Colour*, ZT_Colour*, float, float,
               float alpha) override {
        c->setColourRGBA(0.9f, 0.9f, 1.0f, alpha);
        c->fillRect(rect);
    }
};

struct GraphsBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;
    ZT_View_KeyboardV2* keys = nullptr;
    ZT_View_DataGraph* graph = nullptr;
    int32_t trace = 0, spectrum = 0, held = 0;

    // GScale: the scale index - 3 (0 keeps 100 %, 10 is 200 %).
    GraphsBenchEditor(float gscale, float w, float h, bool spectral) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
        trace = door.addParameter("Scope1", "Plot", k_complexBinary, 0, 1536, 0);
        spectrum = door.addParameter("Spec", "Spec", k_complex, 0, 8200, 0);
        held = door.addParameter("Voice", "KeyP", k_complexBinary, 0, 16, 0);
        door.addParameter("Voice", "RNote", k_integer, 0, 127, 0);
        door.addParameter("Voice", "RVel", k_integer, 0, 127, 0);
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = [=, this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect all = {0, 0, std::max(820.0f, w + 20), h + 140};
            ZT_ViewControl* back = v.createControl("Pane", &all);
            root->addControl(back, ZT_ViewControl::kAllLayers, false);
            const ZT_Rect g = {10, 10, w, h};
            graph = static_cast<ZT_View_DataGraph*>(v.createControl("DataGraph", &g));
            back->addControl(graph, ZT_ViewControl::kAllLayers, false);
            if (spectral)
                graph->connectParameter("Plain Spectrum", "Spec", "Spec", nullptr);
            else
                graph->connectParameter("Oscilloscope", "Scope1", "Plot", nullptr);
            graph->setColour(v.getColour("green"), ZT_View_DataGraph::kValue);
            const ZT_Rect k = {10, h + 20, 720, 108};
            keys = static_cast<ZT_View_KeyboardV2*>(v.createControl("KeyboardV2", &k));
            back->addControl(keys, ZT_ViewControl::kAllLayers, false);
            keys->connectParameter("KeyPressed", "Voice", "KeyP", nullptr);
            keys->connectParameter("InternalKey", "Voice", "RNote", nullptr);
            keys->connectParameter("InternalVel", "Voice", "RVel", nullptr);
        };
        vm->setUpGUI(data.path().string());
        std::vector<uint8_t> samples(1536);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(128 + 100 * std::sin(double(i) * 0.05));
        door.view_setParameter(trace, samples.data());
        std::vector<uint8_t> block(8200, 0);
        const int32_t n = 2048;
        const float rate = 44100.0f;
        std::memcpy(block.data(), &n, 4);
        std::memcpy(block.data() + 4, &rate, 4);
        for (int32_t k = 0; k < 1024; ++k) {
            const float re = 2048.0f / float(1 + k % 37);
            std::memcpy(block.data() + 8 + 4 * k, &re, 4);
        }
        door.view_setParameter(spectrum, block.data());
        vm->redrawAll();
        vm->paint(nullptr);
    }
};

// Every key held, velocity fade on: one draw of the keyboard, at GUI
// scale 1 and 2.
void BM_KeyboardAllKeysHeld(benchmark::State& state) {
    GraphsBenchEditor editor(state.range(0) == 2 ? 10.0f : 0.0f, 128, 128, false);
    ZT_Context* c = editor.vm->getGraphicsContext();
    // A 36-white-key skin: key_wp 20 x 108, black keys 13 x 70.
    std::vector<std::unique_ptr<GraphsBenchKeyImage>> images;
    images.push_back(std::make_unique<GraphsBenchKeyImage>(720, 108));
    editor.keys->setGraphic(images.back().get(), 0);
    images.push_back(std::make_unique<GraphsBenchKeyImage>(20, 108));
    editor.keys->setGraphic(images.back().get(), 3);
    for (int32_t p = 0; p < 12; ++p) {
        const bool black = (0x54A >> p) & 1;
        images.push_back(std::make_unique<GraphsBenchKeyImage>(black ? 13 : 20, black ? 70 : 108));
        editor.keys->setGraphic(images.back().get(), 4 + p);
    }
    editor.keys->updateKeyGeometry();
    uint8_t all[16];
    std::memset(all, 0xFF, sizeof all);
    editor.door.view_setParameter(editor.held, all);
    editor.keys->setProperty("velocityEffectOnAlpha", 0, "1");
    editor.keys->timer();
    for (auto _ : state) editor.keys->draw(c);
    for (int32_t slot = 0; slot < 16; ++slot) editor.keys->setGraphic(nullptr, slot);
}
BENCHMARK(BM_KeyboardAllKeysHeld)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// renderOffscreen per mode (0 eco .. 4 wind), size (0: 128 x 128, 1: 400 x
// 200, 2: 800 x 400) and GUI scale (1 or 2).
void BM_DataGraphRenderOffscreen(benchmark::State& state) {
    static constexpr float kSizes[3][2] = {{128, 128}, {400, 200}, {800, 400}};
    const int32_t mode = static_cast<int32_t>(state.range(0));
    const float w = kSizes[state.range(1)][0], h = kSizes[state.range(1)][1];
    GraphsBenchEditor editor(state.range(2) == 2 ? 10.0f : 0.0f, w, h, false);
    editor.vm->setPreference("DataGraph", "Graph Mode", ZT_View_DataGraph::kModeNames[mode], 0, 1,
                             0);
    for (auto _ : state) editor.graph->renderOffscreen(true);
    state.SetLabel(std::string(ZT_View_DataGraph::kModeNames[mode]) + " " + std::to_string(int(w)) +
                   "x" + std::to_string(int(h)) + " scale " + std::to_string(state.range(2)));
}
BENCHMARK(BM_DataGraphRenderOffscreen)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// One spectrum analysis: 1024 bins to 400 columns and their points.
void BM_DataGraphComputeSpectrum(benchmark::State& state) {
    GraphsBenchEditor editor(0.0f, 400, 200, true);
    for (auto _ : state) editor.graph->computeGraphData();
}
BENCHMARK(BM_DataGraphComputeSpectrum)->Unit(benchmark::kMicrosecond);

}  // namespace
