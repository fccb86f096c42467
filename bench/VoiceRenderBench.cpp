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

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/VoicePatches.h"

namespace {

using Product = ZT_Test::EngineDriver<Pulsemire_AudioMan>;

void BM_ProductRender(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    const int32_t frames = int32_t(state.range(1));
    const bool worst = state.range(2) != 0;
    const auto path = Velmora_VectorPath(state.range(3));
    if (!Velmora_VectorPaths::supported(path)) {
        state.SkipWithError("this processor lacks the vector path");
        return;
    }
    const auto previous = Velmora_VectorPaths::force(path);
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    auto* vcc = static_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
    vcc->setParameter(ZT_VoiceCircuit::kVoices, 5.0f, false);  // 8 voices
    if (worst) ZT_Test::worstCaseModulation(p.audioMan);
    p.render(512, 60);  // parameter smoothing settles
    for (int32_t v = 0; v < voices; ++v) p.note(0, float(48 + 5 * v), 100.0f);
    p.render(512, 4);
    for (auto _ : state) p.render(frames);
    Velmora_VectorPaths::force(previous);
    const double n = double(frames);
    state.counters["frame"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voice_frame"] = benchmark::Counter(
        n * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProductRender)
    ->ArgsProduct({{1, 4, 8}, {16, 64, 512}, {0}, {0, 1}})
    ->ArgsProduct({{8}, {64, 512}, {1}, {0, 1}})
    ->ArgNames({"voices", "block", "worst", "avx2"});

}  // namespace

// Measured on the build machine (/proc/cpuinfo: "AMD EPYC", 2.1 GHz, 8
// cores shared with other builds: load average 35, so the figures carry
// +-25 % of noise), release build, CPU time:
//
//   voices  block  per frame  per voice and frame
//      1      16    0.58-0.68 us   0.58-0.68 us
//      4      64    1.6-1.8 us     0.40-0.44 us
//      8     512    3.0-3.5 us     0.37-0.43 us   (14-17 % of one core)
//      8     512    4.1-4.2 us     0.51-0.52 us   worst-case modulation
//
// The target, 8 voices in 512-frame blocks within 8 % of a core (about
// 200 ns per voice and frame), is not reached: the engine costs about twice
// that. Small blocks cost more per frame (the circuit's per-block work and
// the delay's per-call set-up are spread over fewer frames).
//
// Profile (callgrind, instructions, deterministic; 8 voices, default
// values, per oversampled sample of one voice, two of which make an output
// frame). The first complete version took 1101 instructions. Skipping the
// reads of unconnected inputs (source "none") and the powers of two that
// are exactly 1 brought it to 932, split as: 294 for the per-sample set-up
// steps and the lags (15 ramps, 16 gliding rows, 8 stepped rows and the
// noise rewritten into the sources every sample, and the spills of the
// slice's constants: SSE2 has 16 vector registers for some 40 live
// vectors), 260 for the four oscillators (3 floors, 2 refined reciprocals,
// the two table reads of 8 scalar loads), 57 for the utilities and mixers,
// 321 for the four ladders with the outputs (7 refined reciprocal square
// roots in saturators and feedback, the curve lookup, the scatter of 18
// outputs into the sources). Computing the filter coefficients and the
// phase-distortion breakpoints once per slice when nothing moves them gives
// 807. At about 2 instructions per cycle that is the 0.4 us per voice and
// frame measured. The ladder is also the latency-critical chain (its four
// saturated stages depend on each other and on the previous sample), so
// more work per sample cannot simply be overlapped. What is left to win:
// the per-sample rewriting of sources that change per slice or per 4
// frames (about 100 instructions), and the register spills. The delay
// costs about 220 instructions per host frame (one eighth of a voice); the
// decimators 2 %.
