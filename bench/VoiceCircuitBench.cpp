// Cost of the voice circuit's own work per block: scheduling, the gate
// events, and for every sounding voice its modulation rows (gate, pitch with
// glide, pressure, the smoothed wheels) and the per-voice call of its
// modules, here none but the circuit itself. The engine is the product's
// (voice circuit and scope) at 48 kHz with 1, 4 or 8 held notes, rendered
// through the render entry in host blocks of 64 and 512 frames; a key
// changes every block, so that starts, quick stops and steals are part of
// the figure. Reported per output frame.
//
// Until the envelopes exist no module reports a released voice finished,
// so released voices stay sounding and all 8 voice records render in every
// case: the figures are those of 8 voices. Measured (release build, one
// core of the build machine): about 4.7 us per 64-frame block and 22 us per
// 512-frame block, 5 to 10 ns per voice and frame; the per-voice rows
// (renderVoice) and the controller smoothing take two thirds of it, the
// scope most of the rest.
#include <benchmark/benchmark.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "tests/support/EngineDriver.h"

namespace {

void BM_VoiceCircuit(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    const int32_t frames = int32_t(state.range(1));
    ZT_Test::EngineDriver<Pulsemire_AudioMan> p(Pulsemire_AudioMan::kProductID);
    p.engage();
    auto* vcc = static_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
    vcc->setParameter(ZT_VoiceCircuit::kVoices, 5.0f, false);  // 8 voices
    vcc->setParameter(ZT_VoiceCircuit::kPorta, 30.0f, false);
    p.render(512, 60);
    for (int32_t v = 0; v < voices; ++v) p.note(0, float(48 + 3 * v), 100.0f);
    p.render(frames);
    int32_t k = 0;
    for (auto _ : state) {
        // One held note moves each block: a release and a new start.
        p.note(0, float(48 + 3 * (k % voices)), 0.0f);
        p.note(0, float(48 + 3 * (k % voices)), 90.0f, 16);
        p.event(ZT_MidiEvent_ModWheel, 0, 1.0f, float(k % 128) / 127.0f, 32);
        p.render(frames);
        ++k;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(BM_VoiceCircuit)->ArgsProduct({{1, 4, 8}, {64, 512}})->ArgNames({"voices", "frames"});

}  // namespace
