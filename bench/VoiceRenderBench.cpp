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
#include <cstring>
#include <memory>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_Osc.h"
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

// Measured on the build machine (lscpu: "AMD EPYC", family 26, a virtual
// machine's Zen 5 class processor, 8 cores, /proc/cpuinfo 2.1 GHz, about
// 3.1 GHz by the ladder's chain of 173 cycles in 55 ns), shared with other
// builds (load average 30 to 48 on 8 cores while measuring, so single
// runs carry 5 to 10 % of noise: medians of 5 repetitions), release build,
// CPU time, 8 voices at 48 kHz in 512-frame blocks:
//
//                             per voice and frame   share of one core
//   default patch, SSE2             334 ns              12.8 %
//                  AVX2 single      237 ns               9.1 %
//                  AVX2 pairs       144 ns               5.5 %
//   worst case,    SSE2             546 ns              20.9 %
//                  AVX2 single      348 ns              13.4 %
//                  AVX2 pairs       296 ns              11.4 %
//
// BM_PairsAgainstSse2 (the two paths by turns in one loop): pairs take
// 0.44 to 0.48 of SSE2's time for the default patch, 0.49 to 0.53 for the
// worst case. The ladder alone (BM_LadderLanes): 105 ns per voice and
// oversampled sample in the SSE2 path's form, 62 in the fused form, 30 with
// two voices per register.
//
// After the path stopped rewriting what no one reads (unread filter
// outputs once per slice, utilities of "none" inputs once per call), tested
// each unit kind's inputs for "none" once, took the second ring input
// "Current" as 1, advanced the glides by four-lane adds and put both
// voices' DC blockers in one register (the same bits on every path): the
// same machine, load average 38 to 49, medians of 5, three runs by turns
// with the build before (before -> after, per voice and frame; share of
// one core):
//
//   default patch, SSE2           264-323 ns -> 221-241 ns   10.2-12.4 % -> 8.5-9.2 %
//                  AVX2 single    171-180 ns -> 147-157 ns    6.6-6.9 % -> 5.6-6.0 %
//                  AVX2 pairs     125-133 ns -> 103-104 ns    4.8-5.1 % -> 4.0 %
//   worst case,    SSE2           381-403 ns -> 385-427 ns   14.6-15.5 % -> 14.8-16.4 %
//                  AVX2 single    300-302 ns -> 292-330 ns   11.5-11.6 % -> 11.2-12.7 %
//                  AVX2 pairs     218-248 ns -> 209-235 ns    8.4-9.5 % -> 8.0-9.0 %
//
// BM_PairsAgainstSse2 (pairs' share of a core, ratio): default patch 5.3
// to 5.5 % -> 4.1 to 4.3 %, ratio 0.50 to 0.51 -> 0.48 to 0.50; worst case
// ratio 0.57 to 0.58 -> 0.54 to 0.56. SSE2 gained about as much as the
// pairs, so the ratio hardly moved. The worst case's times moved within
// the noise (its patch connects most inputs: little of it is skipped).
// The instructions fell more than the time: the ladder's chain bounds a
// sample, and what left was work beside it.
//
// Profile (callgrind, instructions, deterministic: per oversampled sample
// of one voice, two of which make an output frame, over the engine's calls
// of --benchmark_min_time=0, 320 calls of 4 slices of 32 samples; for the
// pairs the engine's set-up, paired render and finish; valgrind
// --tool=callgrind bench_VoiceRenderBench
// --benchmark_filter='voices:8/block:512/worst:0/path:3$'
// --benchmark_min_time=0):
//
//                          default patch   worst case
//   SSE2                        757           1272
//   AVX2 single                 578           1033
//   AVX2 pairs                  445            760
//   (the voice circuit's keeping and giving back of each voice's context:
//   3 more)
//   after what no one reads stopped being rewritten (above; the same
//   count on the build before it: 757 / 578 / 441 and 1272 / 1033 / 749,
//   the pairs as prepareCall + renderCalls + finishCall and the engine's
//   own calls, over the voice calls' samples):
//   SSE2                        628           1261
//   AVX2 single                 485           1048
//   AVX2 pairs                  350            717
//   (of the pairs' 350: block set-up 50, finish 19, the rest the paired
//   render; the single AVX2 path's worst case went from 1033 to 1048, the
//   price of the tests per unit kind where every input is connected)
//
// Where the pairs' 445 go (default patch, by function and source line):
// the paired path 366, of which the vector work, which two voices now
// share, is about 170 per voice (the ladders, oscillators, mixers and
// lags: the multiplies alone 54) and the work that stays per voice about
// 195: reading the selected sources (eight loads per input for two voices,
// about 25), step 1 (moving glides 20, noise and stepped rows 10, ramps
// 3), the utilities (21), the filters' 18 outputs into the sources (18),
// the outputs and DC blockers (20), the slice set-up with the sequencer
// and modulation rows (about 10), the loop and its branches; then once per
// call the block set-up (54 per sample: noise, the 82 selectors, pitches,
// lag coefficients, ramps) and the finish (19: decimation, CV rows,
// phases).
// The 330 planned would need the per-voice work cut by half: what is
// left of it is scalar by the engine's design (each unit writes one of 75
// sources that any input may read). Tried and dropped: reading one source
// or four neighbouring ones with a broadcast or one load (more
// instructions: the branches per read), one gather instruction for both
// voices' reads (2 % fewer instructions, 3 to 12 % more time), one
// extracting store per filter output (10 instructions more).
// Of the pairs' 350 after the change: the block set-up 50 per voice
// (noise 10, the 82 selectors' checks and counts 8, the gliding rows'
// targets 6), the finish 19, step 1 about 20 (noise, stepped rows, the
// glides' test and adds, moving ramps), the tests for "none" still about
// 15, the outputs' sums and DC blockers 8, and the filters' coefficients
// reloaded from memory at every sample (about 11: sixteen registers do not
// hold them beside the ladders' state); the rest is the vector work the
// two voices share.
//
// Then (callgrind as above, the same count: prepareCall + renderCalls +
// finishCall and the engine's own calls over the voice calls' samples):
// both voices' 2:1 half-band in one eight-lane pass on the paired path
// (the finish only splits: 19 -> 5 per voice, the pass 9), the 82
// selectors checked and counted from two tables in one run over the
// parameter block, the noise drawn with the generator and the pink filter
// in locals, the gliding rows read through pointers taken once, the
// sequencer's wraps without fmod where the value is in range already
// (block set-up 50 -> 41, the sequencer's slices 7.5 -> 4.4), and the
// paired samples compiled twice, for slices whose filter coefficients
// stand (read from memory) and for slices where they move (in registers):
// with one variable for both the compiler copied the 16 vectors from one
// stack place to another at every sample (the paired render 265 -> 258);
//
//                          default patch   worst case
//   SSE2                   628 -> 615      1261 -> 1249
//   AVX2 single            485 -> 472      1048 -> 1036
//   AVX2 pairs             350 -> 325       717 -> 683
//
// Wall (the same machine, "AMD EPYC", load average 45 to 53 on 8 cores
// while measuring: medians of 5, two runs by turns with the build before;
// before -> after): BM_PairsAgainstSse2 ratio, default patch 0.436-0.443
// -> 0.418-0.453 (the run at 0.453 beside six callgrind runs), worst case
// 0.480-0.482 -> 0.466-0.469; pairs' share of a core for 8 default voices
// 4.5-4.9 % -> 4.4-6.0 %, which this load moves more than the change.
//
// Tried and dropped: advancing only the groups of four gliding sources in
// which a glide moves (3.8 more on the pairs: the default patch's glides
// stand, and the loop cost more than the one test it replaced); the
// ladders and their outputs in one function per branch of the moving and
// still coefficients (the SSE2 path's render 557 -> 619 per sample, the
// pairs unchanged); the paired ladders reading the coefficients through a
// pointer to the slice's or the sample's (325 on the default patch, but
// the moving ones went through memory on the ladders' chain: worst-case
// ratio 0.48 -> 0.51).
