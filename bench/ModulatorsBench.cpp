// Cost of the control-rate modules per voice call (one call covers 1 to 4
// slices of 16 frames; figures are for a full chunk of 4): the envelope in
// attack, the LFO's four outputs, the mapper in Map Smooth, the voice mixer
// with its gain glides, and the voice engine's block set-up (the per-sample
// path not counted); then the mapper's tap-map build (one forward and nine
// inverse 2,048-point transforms), which runs on its worker thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "Instrument/Velmora_ADSR.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_OscSetup.h"
#include "ObjectLibrary/ModMapper.h"
#include "ObjectLibrary/ZT_Lfo.h"
#include "ObjectLibrary/ZT_SimpleVoiceMixer.h"
#include "Platform/ZT_RealFFT.h"
#include "tests/support/ModuleRig.h"

namespace {

// Times each control-rate module by itself, inside a real voice circuit. The rig builds and
// engages the circuit, runModule() sets up one module and calls its process function through a
// routing record, and the engine benchmark calls its set-up functions directly instead. The
// tap-map build needs no rig, only a transform and plain buffers. The builder lambda must run
// after the null initialisers below, which would otherwise wipe the pointers it stores, so
// engage() waits for the constructor's body.
struct Rig : ZT_Test::ModuleRig {
    Velmora_ADSR* env = nullptr;
    ZT_Lfo* lfo = nullptr;
    ZT_ModMapper* mapper = nullptr;
    Velmora_Osc* osc = nullptr;
    ZT_SimpleVoiceMixer* vca = nullptr;
    Rig()
        : ModuleRig([this](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              env = new Velmora_ADSR(&e, "ENV1: Env1");
              vcc->add(env);
              lfo = new ZT_Lfo(&e, "LFO1: LFO1");
              vcc->add(lfo);
              mapper = new ZT_ModMapper(&e, "MMap1: MMap1");
              vcc->add(mapper);
              // Allocated before the voice engine is made, because its constructor takes the
              // result of getTapMaps() as it is at that moment.
              mapper->allocateTapMaps();
              osc = new Velmora_Osc(&e, "PhsIV: Pulsemire", mapper->getTapMaps());
              osc->setChannelOffsets(0, 2);
              vcc->add(osc);
              vca = new ZT_SimpleVoiceMixer(&e, "VCA1: VoiceMix1");
              vca->setChannelOffsets(2, 0);
              vcc->add(vca);
          }) {
        engage();
    }
};

// `pick` is a plain function pointer, so the lambdas passed for it capture nothing and spell out
// the base-class return type.
template <class Setup>
void runModule(benchmark::State& state, ZT_AudioObject* (*pick)(Rig&), Setup setup) {
    Rig rig;
    ZT_AudioObject* module = pick(rig);
    setup(rig);
    ZT_RoutingRecord r = rig.recordFor(module, 0);
    // Declared after the rig and its set-up, so building stays outside the audio scope, and the
    // scope ends before the rig is destroyed.
    ZT_AudioThreadScope audio;
    for (auto _ : state) {
        r.process(0, 4, &r, rig.info);
        // Moves time on by the 4 slices just processed, so that successive calls look like
        // successive chunks.
        rig.info->unitCounter += 4;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);  // host frames
}

void BM_Envelope(benchmark::State& state) {
    runModule(
        state, [](Rig& r) -> ZT_AudioObject* { return r.env; },
        [](Rig& r) {
            r.env->params()->attack = 100;  // a long attack: every call steps
            r.gate(r.env, 0, 1);
        });
}
void BM_Lfo(benchmark::State& state) {
    runModule(
        state, [](Rig& r) -> ZT_AudioObject* { return r.lfo; },
        [](Rig& r) {
            r.lfo->params()->sync = -2;
            r.gate(r.lfo, 0, 1);
        });
}
void BM_Mapper(benchmark::State& state) {
    runModule(
        state, [](Rig& r) -> ZT_AudioObject* { return r.mapper; },
        [](Rig& r) {
            ZT_ModMapper::State& s = *r.mapper->state();
            s.mode = ZT_ModMapper::kMapSmooth;
            s.source = 1;
            *s.useWord |= s.useBit;
            r.gate(r.mapper, 0, 1);
        });
}
void BM_VoiceMixer(benchmark::State& state) {
    runModule(
        state, [](Rig& r) -> ZT_AudioObject* { return r.vca; },
        [](Rig& r) {
            r.vca->state()->volume = 50;
            r.gate(r.vca, 0, 1);
        });
}
void BM_EngineBlockSetUp(benchmark::State& state) {
    Rig rig;
    ZT_RoutingRecord r = rig.recordFor(rig.osc, 0);
    Velmora_OscVoice& v = *rig.osc->voice(0);
    ZT_AudioThreadScope audio;
    for (auto _ : state) {
        Velmora_OscSetup::CallState c;
        // `c` is new for each call and carries the set-up's results into the slices; within a
        // slice the sequencer runs before the modulation rows.
        Velmora_OscSetup::setUpCall(*rig.osc, *rig.osc->params(), v, c, 0, 4, &r, rig.info, true);
        for (int32_t slice = 0; slice < 4; ++slice) {
            Velmora_OscSetup::sequencerSlice(*rig.osc, *rig.osc->params(), v, c, slice);
            Velmora_OscSetup::modulationRows(*rig.osc->params(), v, c, slice);
        }
        benchmark::DoNotOptimize(&c);
        // Cleared by hand, so a reset pending at the first call is not set up again in each later
        // one.
        v.reset = 0;
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
void BM_TapMapBuild(benchmark::State& state) {
    // Order 11 gives 2^11 = 2,048 points.
    auto fft = ZT_Platform::RealFFT::create(11);
    std::vector<float> steps(128), out(ZT_TapMaps::kSetFloats);
    // A fixed pattern of 19 levels from -1 to about 0.89: i = 0 gives -1, i = 1 gives 18 / 9.5 - 1
    // = 0.89.
    for (int i = 0; i < 128; ++i) steps[size_t(i)] = float((i * 37) % 19) / 9.5f - 1.0f;
    for (auto _ : state) {
        ZT_ModMapper::buildTables(steps.data(), int32_t(state.range(0)), *fft, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_Envelope);
BENCHMARK(BM_Lfo);
BENCHMARK(BM_Mapper);
BENCHMARK(BM_VoiceMixer);
BENCHMARK(BM_EngineBlockSetUp);
// `steps` holds 128 values, so no argument may be larger.
BENCHMARK(BM_TapMapBuild)->Arg(12)->Arg(128);

}  // namespace
