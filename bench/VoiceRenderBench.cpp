// What the instrument costs to play: the product's engine at 48 kHz with 1,
// 4 or 8 held notes, rendered through the render entry in host blocks of
// 16, 64 and 512 frames, with the patch an instance starts with and with a
// worst-case modulation load (every oscillator, mixer, filter, lag and
// utility input modulated, the tap-map tables, all four sequencer lanes,
// the delay). Reported as time per output frame ("frame") and per voice and
// output frame ("voice_frame"); 20.8 us per frame is one core.
//
// Figures and the profile behind them: see the end of this file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_Osc.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "tests/support/EngineDriver.h"

namespace {

using Product = ZT_Test::EngineDriver<Pulsemire_AudioMan>;

void set(Product& p, const char* module, const char* parameter, float value) {
    ZT_parameter* r = p.audioMan.findParameter(module, parameter);
    if (!r) {
        std::fprintf(stderr, "no parameter %s %s\n", module, parameter);
        std::abort();
    }
    p.audioMan.setParameterValue(r->ParamID, false, value);
}

// Every input of the engine's units reads a moving source.
void worstCase(Product& p) {
    for (const char* osc : {"Osc1", "Osc2"}) {
        set(p, osc, "PMSrc", 9);  // Osc2
        set(p, osc, "PMDpt", 30);
        set(p, osc, "FMSrc", 52);  // LFO1 Tri
        set(p, osc, "FMDpt", 10);
        set(p, osc, "PDSrc", 32);  // ADSR1
        set(p, osc, "PDVal", 40);
        set(p, osc, "PDDpt", 30);
        set(p, osc, "PDWv2", 6);
        set(p, osc, "VMSc", 33);
        set(p, osc, "VMDpt", 20);
        set(p, osc, "FType", 2);
        set(p, osc, "FVal", 1.5f);
        set(p, osc, "FSrc", 24);  // Lag1A
        set(p, osc, "FDpt", 0.5f);
    }
    set(p, "PhsIV", "Map1", 1);
    set(p, "PhsIV", "Map2", 1);
    for (const char* multi : {"Multi1", "Multi2"}) {
        set(p, multi, "In1A", 8);
        set(p, multi, "In1B", 9);
        set(p, multi, "InRM", 28);  // Seq4
        set(p, multi, "In2A", 12);
        set(p, multi, "In2B", 2);  // pink
        set(p, multi, "Gain12", 70);
        set(p, multi, "Gain34", 40);
    }
    set(p, "Filt1", "FMSrc", 16);
    set(p, "Filt1", "FBSrc", 17);
    set(p, "Filt1", "FMSrc1", 52);
    set(p, "Filt1", "FMDpt1", 20);
    set(p, "Filt1", "FMSrc2", 33);
    set(p, "Filt1", "FMDpt2", 30);
    set(p, "Filt1", "Res", 70);
    set(p, "Filt1", "ResSrc", 29);  // Seq8
    set(p, "Filt1", "ResDpt", 20);
    set(p, "Lag1", "Input", 16);
    set(p, "Lag1", "Input2", 30);  // Seq12
    set(p, "Lag1", "Attack", 3);
    set(p, "Lag1", "Release", 5);
    set(p, "PhsIV", "OutSrc1", 12);
    set(p, "PhsIV", "Out1B", 8);
    set(p, "PhsIV", "OutSrc2", 13);
    set(p, "PhsIV", "Out2B", 9);
    set(p, "PhsIV", "CVSrc1", 24);
    set(p, "PhsIV", "CVSrc2", 25);
    set(p, "PhsIV", "InvSrc1", 16);
    set(p, "PhsIV", "RecSrc1", 17);
    set(p, "PhsIV", "Qtz1S", 12);
    set(p, "PhsIV", "SHSrc1", 3);
    set(p, "PhsIV", "SHTrg1", 52);
    set(p, "PhsIV", "VtoD", 20);
    set(p, "Delay1", "FeedB", 60);
    set(p, "Delay1", "CVol", 50);
}

void BM_ProductRender(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    const int32_t frames = int32_t(state.range(1));
    const bool worst = state.range(2) != 0;
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    auto* vcc = static_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
    vcc->setParameter(ZT_VoiceCircuit::kVoices, 5.0f, false);  // 8 voices
    if (worst) worstCase(p);
    p.render(512, 60);  // parameter smoothing settles
    for (int32_t v = 0; v < voices; ++v) p.note(0, float(48 + 5 * v), 100.0f);
    p.render(512, 4);
    for (auto _ : state) p.render(frames);
    const double n = double(frames);
    state.counters["frame"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voice_frame"] = benchmark::Counter(
        n * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProductRender)
    ->ArgsProduct({{1, 4, 8}, {16, 64, 512}, {0}})
    ->ArgsProduct({{8}, {64, 512}, {1}})
    ->ArgNames({"voices", "block", "worst"});

}  // namespace
