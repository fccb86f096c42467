// What the instrument costs to play: the product's engine at 48 kHz with 1,
// 4 or 8 held notes, rendered through the render entry in host blocks of
// 16, 64 and 512 frames, with the patch an instance starts with and with a
// worst-case modulation load (every oscillator, mixer, filter, lag and
// utility input modulated, the tap-map tables, all four sequencer lanes,
// the delay), on each vector path the processor runs ("path": 0 SSE2, the
// reference; 1 AVX2 with FMA, one voice per register; 3 AVX2 with FMA,
// voices in pairs, two per register, which the product chooses where it
// can). Reported as time per output frame ("frame"), per voice and output
// frame ("voice_frame") and as the share of one core that 48 kHz takes
// ("core_pct"; 20.8 us per frame is one core).
//
// BM_PairsAgainstSse2 renders 8 voices of a patch on the paired path and on
// SSE2 by turns in one loop and reports the ratio of their times, which a
// loaded machine moves far less than either time alone.
//
// Figures and the profile behind them: see the end of this file.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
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
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (auto _ : state) p.render(frames);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    Velmora_VectorPaths::force(previous);
    const double n = double(frames);
    state.counters["frame"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voice_frame"] = benchmark::Counter(
        n * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // CPU seconds per second of sound at 48 kHz, in percent.
    const double seconds =
        double(end.tv_sec - start.tv_sec) + 1e-9 * double(end.tv_nsec - start.tv_nsec);
    state.counters["core_pct"] = 100.0 * seconds / (double(state.iterations()) * n / 48000.0);
}
BENCHMARK(BM_ProductRender)
    ->ArgsProduct({{1, 4, 8}, {16, 64, 512}, {0}, {0, 1, 3}})
    ->ArgsProduct({{8}, {64, 512}, {1}, {0, 1, 3}})
    ->ArgNames({"voices", "block", "worst", "path"});

// 8 voices in 512-frame blocks on the paired path and on SSE2, by turns;
// arg: worst (0 the default patch, 1 the worst case).
void BM_PairsAgainstSse2(benchmark::State& state) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2Pairs)) {
        state.SkipWithError("this processor lacks the vector path");
        return;
    }
    const bool worst = state.range(0) != 0;
    const auto start = [&](Velmora_VectorPath path) {
        const auto previous = Velmora_VectorPaths::force(path);
        auto p = std::make_unique<Product>(Pulsemire_AudioMan::kProductID);
        p->engage();
        Velmora_VectorPaths::force(previous);
        auto* vcc = static_cast<ZT_VoiceCircuit*>(p->audioMan.findModule("VCC"));
        vcc->setParameter(ZT_VoiceCircuit::kVoices, 5.0f, false);  // 8 voices
        if (worst) ZT_Test::worstCaseModulation(p->audioMan);
        p->render(512, 60);
        for (int32_t v = 0; v < 8; ++v) p->note(0, float(48 + 5 * v), 100.0f);
        p->render(512, 4);
        return p;
    };
    auto pairs = start(Velmora_VectorPath::kAvx2Pairs);
    auto sse2 = start(Velmora_VectorPath::kSse2);
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    };
    double pairsSeconds = 0.0, sse2Seconds = 0.0;
    for (auto _ : state) {
        const double t0 = cpu();
        pairs->render(512);
        const double t1 = cpu();
        sse2->render(512);
        pairsSeconds += t1 - t0;
        sse2Seconds += cpu() - t1;
    }
    const double frames = double(state.iterations()) * 512.0;
    state.counters["pairs_voice_frame_ns"] = 1e9 * pairsSeconds / (frames * 8.0);
    state.counters["sse2_voice_frame_ns"] = 1e9 * sse2Seconds / (frames * 8.0);
    state.counters["pairs_core_pct"] = 100.0 * pairsSeconds / (frames / 48000.0);
    state.counters["ratio"] = pairsSeconds / sse2Seconds;
}
BENCHMARK(BM_PairsAgainstSse2)->Arg(0)->Arg(1)->ArgName("worst");

}  // namespace

// ---------------------------------------------------------------- the ladder alone
//
// The ladder filters' chain (the previous sample's last stage, the
// feedback, four saturated stages) is the latency that bounds a sample:
// BM_LadderLanes runs the ladder step alone in the SSE2 path's form, the
// fused form with one voice per register and the fused form with two
// voices per register (the paired path), compiled from the path's own
// source (Velmora_OscSignalPathBody.h) under the AVX2 target options, as
// Velmora_OscSignalPathAvx2.cpp does.

#pragma GCC push_options
#pragma GCC target("avx2,fma")
#pragma GCC optimize("fp-contract=off")

#include "Instrument/Velmora_SimdAvx2Pairs.h"
#include "Instrument/Velmora_OscSignalPathBody.h"

namespace {

// `samples` ladder steps of one register (4 lanes: one voice, 8: two) on a
// sine of amplitude 0.5, resonance 70, input gain 0 and cutoff 64
// semitones at 96 kHz.
template <class V>
float runLadders(int32_t samples) {
    const float g = 0.0428f, hs = 0.99837f, k = 1.4f;
    const V h(hs);
    FilterCoefficients<V> fc{};
    fc.g = V(g);
    fc.G = V(1.0f / (1.0f + g));
    fc.gG = V(g / (1.0f + g));
    fc.k = V(k);
    const float gG = g / (1.0f + g), gG4 = gG * gG * gG * gG;
    fc.feedback = V(1.0f / (1.0f - 4.0f * k * gG4 * hs * hs));
    foldLadderConstants(fc, h);
    const Velmora_Ladder::State rest[4] = {};
    const Velmora_Ladder::State* const rests[2] = {rest, rest};
    Ladder4<V> L(rests);
    L.d = V(0.0f);
    float sink = 0.0f;
    for (int32_t n = 0; n < samples; ++n) {
        const V x(0.5f * std::sin(0.02f * float(n & 255)) * (k + 1.0f));
        sink += ladderStep(L, fc, x, h).y4.lane0();
    }
    return sink;
}

float runLaddersReference(int32_t samples) {
    return runLadders<Velmora_Simd::V4>(samples);
}
float runLadders4(int32_t samples) {
    return runLadders<Velmora_Simd::V4Avx2>(samples);
}
float runLadders8(int32_t samples) {
    return runLadders<Velmora_Simd::V8>(samples);
}

}  // namespace

#pragma GCC pop_options

namespace {

// arg: 0 (the reference form of the SSE2 path, one voice per register), 4
// (the fused form, one voice) or 8 (the fused form, two voices). Reported
// per voice and oversampled sample.
void BM_LadderLanes(benchmark::State& state) {
    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2)) {
        state.SkipWithError("this processor lacks the vector path");
        return;
    }
    const int64_t lanes = state.range(0);
    const bool eight = lanes == 8;
    constexpr int32_t kSamples = 4096;
    for (auto _ : state) {
        int32_t samples = kSamples;
        benchmark::DoNotOptimize(samples);  // no hoisting of the pure call
        benchmark::DoNotOptimize(eight        ? runLadders8(samples)
                                 : lanes == 4 ? runLadders4(samples)
                                              : runLaddersReference(samples));
    }
    state.counters["voice_sample"] = benchmark::Counter(
        kSamples * (eight ? 2.0 : 1.0),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LadderLanes)->Arg(0)->Arg(4)->Arg(8)->ArgName("lanes");

}  // namespace

// Measured on the build machine (/proc/cpuinfo: "Intel(R) Xeon(R)
// Processor" with AVX-512, about 3.5 GHz under load; 8 cores shared with
// other builds, load average 4 to 9, so single runs carry +-10 % of noise:
// medians of 9 repetitions), release build, CPU time, 8 voices of the
// default patch at 48 kHz in 512-frame blocks:
//
//                              per voice and frame   share of one core
//   before the vector paths         288 ns              11.0 %
//   SSE2 path                       257 ns               9.9 %
//   AVX2+FMA path               167-171 ns          6.4-6.6 %
//                                 (0.65 to 0.66 of the SSE2 path in the
//                                  same run; 0.58 of before)
//   worst case: before, SSE2, AVX2  413, 378, 289 ns    15.9, 14.5, 11.1 %
//
// Small blocks cost more per frame (the circuit's per-block work and the
// delay's per-call set-up are spread over fewer frames): 8 voices in
// 16-frame blocks take 290 ns (SSE2) and 220 ns (AVX2) per voice and frame.
//
// Profile (callgrind, instructions, deterministic; 8 voices, default
// values, per oversampled sample of one voice, two of which make an output
// frame; the whole process function, with the call set-up and the
// decimation; valgrind --tool=callgrind bench_VoiceRenderBench
// --benchmark_filter='voices:8/block:512/worst:0/path:1$'
// --benchmark_min_time=0.05, then the process function's inclusive count
// over its calls x 4 slices x 32 samples): 895 before, 765 on the SSE2 path, 562 on the AVX2 path
// (worst case: 1375, 1272, 904). The per-sample path alone (the slices)
// took 807 before; now
//
//                                          SSE2   AVX2   (by source line,
//                                                          +-2 %)
//   the four ladders                        234    160
//   their 18 outputs into the sources        50     37
//   the four oscillators                    193    113   (floor, frac and
//                                                         select: 8 or 3
//                                                         instructions on
//                                                         SSE2, 1 on AVX2)
//   mixers, utilities, lags                 105     85
//   step 1 (ramps, noise, stepped rows,
//     glides: only what moves)               37     37
//   outputs and DC blockers                  27     22
//   per slice and per call, with the
//     sequencer and the modulation rows      47     50
//   the path                                697    494
//
// and the call set-up (41), the decimation (17) and the rest of the call
// (10) make up the process function. On the SSE2 path, skipping ramps and
// glides whose step is 0, and writing noise and stepped rows when they
// change, took 807 to 745; counting as still what a step leaves where it
// is (a glide toward a row that holds still never reaches a step of 0),
// reading the phase-distortion fields in place and building the slice
// constants once per call took it to 683 (697 with the sequencer step and
// the modulation rows, which the path now runs per slice itself).
//
// Where the time goes: the ladders' chain. BM_LadderLanes runs the ladder
// step alone: 86 ns per oversampled sample in the SSE2 path's form (about
// 300 cycles of latency), 49 ns in the fused form (173 cycles: the
// estimate, the feedback and four saturated stages of 32 cycles each, as
// designed), that is 99 ns of the AVX2 path's 145 or so per voice and
// frame in the engine. With one voice per register that is the floor; what
// else the path does overlaps it but is also near the limit of what the
// processor keeps in flight (about 500 instructions per sample against a
// window of about 500).
//
// The plan past this, measured: two voices per register. Interleaving two
// voices' samples in one loop (BM_EngineCalls, paired 1) gains nothing
// (153 ns per voice and frame either way): one sample of one voice fills
// the processor's window, so the second voice's chain cannot start while
// the first one's runs. Both voices in one eight-lane register halve the
// chain per voice (BM_LadderLanes, 8 lanes: 25 ns per voice and sample
// against 49) and the vector instructions per voice: the ladders,
// oscillators, mixers and lags, about 330 of the 562, become about 165,
// while the scalar work (table and selector loads, utilities, outputs and
// their stores, DC blockers, step 1, set-up) stays per voice. About 400
// instructions and 25 ns of chain per voice and sample: at 2.2 to 3.5
// instructions per cycle, 65 to 100 ns per voice and frame for the engine,
// 90 to 120 ns for the product (3.5 to 4.5 % of a core, 0.35 to 0.47 of
// the SSE2 path): an estimate from these measurements. It needs the voice
// circuit to run the engine for two voices at once: today it runs each
// voice's modules in turn, and the voice mixers after the engine read that
// voice's rows, so the circuit would keep each voice's rows until the pair
// is rendered, and a voice that starts in the oscillators' "catch" mode
// would take its phases from the voice before its pair.
