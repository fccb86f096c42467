// The containers' and the modulation controls' per-tick costs, and the
// learn overlay's paints:
//   - one timer tick of a modulation assigner over 4 matrix modules with
//     100 attached clients (the per-tick hash of the matrix and every
//     client's depth check);
//   - one layout tick of a rack of 32 units while its members ease;
//   - the MIDI-learn overlay's first paint (its tinted image rebuilt) and a
//     later frame at GUI scale 2, whose target is 2 ms: the editor's frame
//     after a learn click on a knob (the overlay's image copied over the
//     marks that changed); for comparison the overlay's copy over the
//     whole editor (a frame that must repaint all of it, bound by memory:
//     two 16 MB buffers read and one written) and a whole editor frame
//     under the overlay.
#include <benchmark/benchmark.h>

#include "ZT_View/Controls/Tables/ZT_View_MidiLearnPane.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModAssigner.h"
#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestViewMan.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;

namespace {

struct ContainersBenchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::FakeViewInterface door;
    ZT_ProcessDescription description = {};
    ZT_Test::TempDir data;
    std::unique_ptr<TestViewMan> vm;

    explicit ContainersBenchEditor(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        description.setDefaults();
        description.editorEnabled = 0;
        door.addParameter("PCore", "GScale", k_float, -3, 10, gscale);
    }
    void open(std::function<void(TestViewMan&, ZT_ViewControl*)> build) {
        vm = std::make_unique<TestViewMan>(&door, &description);
        vm->script = std::move(build);
        vm->setUpGUI(data.path().string());
        vm->redrawAll();
        vm->timerUpdate();
    }
    template <class C>
    C* make(TestViewMan& v, ZT_ViewControl* parent, const char* type, const ZT_Rect& r) {
        auto* c = dynamic_cast<C*>(v.createControl(type, &r));
        parent->addControl(c, ZT_ViewControl::kAllLayers, false);
        return c;
    }
};

void BM_AssignerTick4Modules100Clients(benchmark::State& state) {
    ContainersBenchEditor e(0.0f);
    const int32_t selector =
        e.door.addParameter("Mod", "Src", k_integer, 0, 2, 0, ZT_ParamFlag_ModSource);
    e.door.setValueNames(selector, {"none", "LFO", "Env"});
    std::vector<int32_t> depths;
    for (int32_t m = 1; m <= 4; ++m) {
        const std::string name = "MM" + std::to_string(m);
        e.door.addParameter(name.c_str(), "Source", k_integer, 0, 2, 1);
        e.door.addParameter(name.c_str(), "Via", k_integer, 0, 2, 0);
        for (int32_t k = 1; k <= 2; ++k) {
            e.door.addParameter(name.c_str(), std::string("Dest").append(std::to_string(k)).c_str(),
                                k_integer, -1, 4096, 0);
            depths.push_back(e.door.addParameter(
                name.c_str(), std::string("Depth").append(std::to_string(k)).c_str(), k_float, -100,
                100, 10));
        }
    }
    std::vector<int32_t> targets;
    for (int32_t i = 0; i < 100; ++i)
        targets.push_back(
            e.door.addParameter(std::string("T").append(std::to_string(i / 10)).c_str(),
                                std::string("P").append(std::to_string(i)).c_str(), k_float, 0, 1,
                                0.5f, ZT_ParamFlag_Modulatable));
    // The matrix's 8 slots drive the first 8 targets.
    for (int32_t m = 0; m < 4; ++m)
        for (int32_t k = 0; k < 2; ++k)
            e.door.setValue(
                e.door
                    .findParameter(std::string("MM").append(std::to_string(m + 1)).c_str(),
                                   std::string("Dest").append(std::to_string(k + 1)).c_str())
                    ->ParamID,
                static_cast<float>(targets[static_cast<size_t>(m * 2 + k)]));
    ZT_View_ModAssigner* assigner = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        v.getViewInterface()->createModulatorList(e.door.getParamInfo(selector, false));
        for (int32_t i = 0; i < 100; ++i) {
            const ZT_Rect r = {static_cast<float>(10 + (i % 10) * 40),
                               static_cast<float>(10 + (i / 10) * 40), 32, 32};
            auto* knob = e.make<ZT_View_Knob>(v, root, "Knob", r);
            knob->connectParameterPort(0,
                                       e.door.getParamInfo(targets[static_cast<size_t>(i)], false));
        }
        assigner = e.make<ZT_View_ModAssigner>(v, root, "ModAssigner", {420, 420, 64, 12});
        assigner->setProperty("ModSource", 0, "LFO");
    });
    // The first tick takes the matrix's hash (and shows its 8 slots); the
    // display then keeps its clients while the matrix stays as it is.
    assigner->showModulations();
    assigner->timer();
    // Every knob attached as a client, each with a matrix depth.
    for (int32_t i = 0; i < 100; ++i)
        assigner->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowModulation,
                              targets[static_cast<size_t>(i)],
                              e.door.getParamInfo(depths[static_cast<size_t>(i % 8)], false));
    if (assigner->getNumClients() != 100) {
        state.SkipWithError("the knobs did not attach");
        return;
    }
    for (auto _ : state) assigner->timer();
    state.counters["clients"] = assigner->getNumClients();
}
BENCHMARK(BM_AssignerTick4Modules100Clients)->Unit(benchmark::kMicrosecond);

void BM_RackLayoutTick32Units(benchmark::State& state) {
    ContainersBenchEditor e(0.0f);
    ZT_View_Rack* rack = nullptr;
    std::vector<ZT_ViewControl*> members;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        rack = e.make<ZT_View_Rack>(v, root, "Rack", {0, 0, 300, 400});
        for (int32_t u = 0; u < ZT_View_Rack::kMaxUnits; ++u) {
            rack->setProperty("layer", u, std::string("Unit").append(std::to_string(u)).c_str());
            const ZT_Rect m = {0, 0, 280, 60};
            ZT_ViewControl* c = v.createControl("Pane", &m);
            rack->addControl(c, 1u << u, false);
            members.push_back(c);
        }
    });
    // Each round: the first unit grows or shrinks by 120 px, so every
    // member below it eases over several ticks; one iteration is one tick.
    int32_t tick = 0;
    float grow = 120;
    for (auto _ : state) {
        if (tick++ % 16 == 0) {
            state.PauseTiming();
            ZT_Rect b = members[0]->getBounds();
            b.h += grow;
            grow = -grow;
            members[0]->setBounds(b);
            state.ResumeTiming();
        }
        rack->timer();
    }
    state.counters["units"] = ZT_View_Rack::kMaxUnits;
}
BENCHMARK(BM_RackLayoutTick32Units)->Unit(benchmark::kMicrosecond);

// A 1280 x 800 editor at scale 2 with 64 knobs and the overlay on top.
struct OverlayBench {
    ContainersBenchEditor e{10.0f};
    ZT_View_MidiLearnPane* overlay = nullptr;
    OverlayBench() {
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            ZT_ViewControl* back = e.make<ZT_ViewControl>(v, root, "Pane", {0, 0, 1280, 800});
            back->setColour(v.getColour("grey20"), 0);
            for (int32_t i = 0; i < 64; ++i) {
                const int32_t p =
                    e.door.addParameter("Synth", std::string("K").append(std::to_string(i)).c_str(),
                                        k_float, 0, 1, 0.5f);
                const ZT_Rect r = {static_cast<float>(20 + (i % 16) * 76),
                                   static_cast<float>(40 + (i / 16) * 180), 48, 48};
                e.make<ZT_View_Knob>(v, back, "Knob", r)
                    ->connectParameterPort(0, e.door.getParamInfo(p, false));
            }
            overlay = e.make<ZT_View_MidiLearnPane>(v, back, "MidiLearnPane", {0, 0, 1280, 800});
            overlay->setColour(v.getColour("grey20"), 0);
        });
    }
};

// The overlay's own drawing into the editor's context: the first paint
// after it is shown builds the tinted image; a later frame copies it.
void BM_LearnOverlayFirstPaintAtScale2(benchmark::State& state) {
    OverlayBench b;
    ZT_Context* c = b.e.vm->getGraphicsContext();
    int32_t n = 0;
    for (auto _ : state) {
        // Another alpha each time: the image is built again, as at the
        // first paint (showing it again with the same holes keeps it).
        b.overlay->setProperty("clickThroughAlpha", 0, ++n % 2 != 0 ? "0.4" : "0.5");
        b.overlay->setVisible(false, ZT_ViewControl::kAllLayers, false);
        b.overlay->setVisible(true, ZT_ViewControl::kAllLayers, false);
        b.overlay->draw(c);
    }
    state.counters["builds"] = b.overlay->countImageBuilds();
}
BENCHMARK(BM_LearnOverlayFirstPaintAtScale2)->Unit(benchmark::kMillisecond);

// One iteration: a learn click on the next knob (it is armed, the one
// before disarmed), then the editor's frame (timer and paint of what is
// dirty).
void BM_LearnOverlayLaterFrameAtScale2(benchmark::State& state) {
    OverlayBench b;
    TestViewMan& vm = *b.e.vm;
    b.overlay->setVisible(true, ZT_ViewControl::kAllLayers, false);
    vm.redrawAll();
    vm.paint(nullptr);
    const int32_t builds = b.overlay->countImageBuilds();
    int32_t i = 0;
    for (auto _ : state) {
        vec2 p = {static_cast<float>(44 + (i % 16) * 76),
                  static_cast<float>(64 + (i / 16 % 4) * 180)};
        ++i;
        vm.handleMouseDown(&p, 0);
        vm.handleMouseUp(&p, 0);
        vm.timerUpdate();
        vm.paint(nullptr);
    }
    state.counters["builds"] = b.overlay->countImageBuilds() - builds;
}
BENCHMARK(BM_LearnOverlayLaterFrameAtScale2)->Unit(benchmark::kMillisecond);

void BM_LearnOverlayWholeCopyAtScale2(benchmark::State& state) {
    OverlayBench b;
    ZT_Context* c = b.e.vm->getGraphicsContext();
    b.overlay->setVisible(true, ZT_ViewControl::kAllLayers, false);
    b.overlay->draw(c);
    for (auto _ : state) b.overlay->draw(c);
}
BENCHMARK(BM_LearnOverlayWholeCopyAtScale2)->Unit(benchmark::kMillisecond);

// For comparison: a whole frame of the editor under the shown overlay
// (every knob repainted under it, then the overlay's copy).
void BM_EditorFrameUnderTheOverlayAtScale2(benchmark::State& state) {
    OverlayBench b;
    b.overlay->setVisible(true, ZT_ViewControl::kAllLayers, false);
    b.e.vm->redrawAll();
    b.e.vm->paint(nullptr);
    for (auto _ : state) {
        b.e.vm->redrawAll();
        b.e.vm->paint(nullptr);
    }
}
BENCHMARK(BM_EditorFrameUnderTheOverlayAtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
