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
#include "Instrument/Velmora_Avx2Target.h"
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

VELMORA_AVX2_TARGET_BEGIN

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

VELMORA_AVX2_TARGET_END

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
//
// Then, for the worst-case modulation on the pairs (callgrind as above;
// the line profile showed its samples spent most on reading the selected
// sources, 17 connected inputs at eight loads each per pair, and on the
// filters' 36 single-lane stores, which this patch makes at every sample
// because the output reads a filter):
// - the filters' 18 outputs go into the sources as five runs shuffled in
//   their registers, and an input whose selector reads only the first two
//   slots loads four values for the pair, not eight (683 -> 668);
// - whether the reads are such is decided once per call: a call whose
//   selectors all read only the first two slots (every patch of this
//   product: two oscillators, two mixers, one filter) renders its own copy
//   of the paired samples, which takes the other lanes as source 0's
//   zeros; the filters' modulation and resonance inputs are such by
//   construction (668 -> 637);
// - the cutoff curve's rows of both voices share one transpose of four
//   registers (637 -> 627), and the sample's noise, stepped-row and store
//   tests use masks set once per call (627 -> 624);
// - where the eight slots read different wave tables (the tap maps), each
//   slot's neighbouring entries come in one 64-bit load (624 -> 611);
// - the curve's row offsets are shifted in the register, one extract per
//   row (611 -> 603); the four-lane paths keep their store test, which
//   measured 6 fewer on SSE2's worst case (603 -> 602 on the pairs).
//
//                          default patch   worst case
//   SSE2                   615 -> 611      1249 -> 1245
//   AVX2 single            472 -> 471      1036 -> 1035
//   AVX2 pairs             325 -> 323       683 -> 602
//
// The same bits on every path for every patch of the voice tests (the
// phrase of each bit-identity case and each paired case, hashed before and
// after on all three paths).
//
// Wall (the same "AMD EPYC", 8 cores, load average 8 to 20 while
// measuring, other builds and this change's own tests beside it; medians
// of 5, three runs by turns with the build before; before -> after):
// BM_PairsAgainstSse2 ratio, worst case 0.495-0.511 -> 0.446-0.469, default
// patch 0.428-0.456 -> 0.426-0.451 (an earlier pair of runs at load 14 to
// 20: worst case 0.474-0.511 -> 0.448-0.450; two more at load 14 to 30,
// right after the full test suite: 0.469-0.509 -> 0.472-0.480, default
// patch 0.456-0.460 -> 0.428-0.455). BM_ProductRender, 8 voices
// in 512-frame blocks, per voice and frame: worst case on the pairs
// 216-217 ns -> 192-208 ns (8.3 % -> 7.4-8.0 % of one core), the default
// patch on the pairs 127-164 ns -> 120-154 ns (4.9-6.3 % -> 4.6-5.9 %); at
// this load the single runs moved by up to a quarter, the ratio by a
// tenth. The quiet machine's 0.47-0.48 before (worst case), scaled by the
// runs by turns, comes to about 0.44; not yet measured on a quiet machine.
//
// Tried and dropped: a gather of the tap-map tables' neighbouring entries
// (668 -> 641 instructions, but the ratio 0.449-0.457 -> 0.467-0.475, as
// on the four-lane path) and of the cutoff curve's four columns (636 ->
// 608, the ratio 0.447-0.480 -> 0.488-0.492); the two-slot read chosen per
// input at run time, written with inserts (the compiler shared the loads
// of both forms and cleared the lanes once more: 668 -> 686).
// What the pairs' 602 still spend per voice-sample: the reads 43 (a test
// for "none" and four loads per connected input), the utilities about 23
// (scalar per voice), the calibrated curve about 20, step 1 about 20
// (noise, stepped rows, ramps, glides: tests per sample), each voice's
// ramp values loaded into the pair's lanes about 15, the block set-up 44,
// and the first call of each note rendered alone (27 over these calls).
//
// Then the worst case's stalls on the pairs (16 December, the same "AMD
// EPYC"; this virtual machine gives perf no hardware counters, so no
// cycles, instructions per cycle or cache misses: perf record with the
// software clock at 20 kHz on one core, each sample's address taken to
// the sample's source line through the inlining of a build with -g, and
// measurements that leave one thing out):
// - 80 % of the pairs' time is the paired render, and 45 % of its samples
//   fall on the ladder step's instructions (the filters' coefficients 5 %,
//   the oscillators' table reads 8 % and breakpoints 7 %, the reads of
//   the filters' inputs 3 %): the samples pile up where instructions wait
//   for the ladders' chain to retire.
// - The ladders taken away (a measurement only: products of the input in
//   their place) took the pairs from 175 to 124 ns per voice and frame
//   (-29 %) for 13 % of the render's instructions (ratio 0.447 -> 0.313):
//   the chain bounds a sample, and what of the other work the reorder
//   window does not hold beside it comes after it.
// - Not the loops through the sources: the worst case without its
//   feedback loops took 3 % less time, and the filters' and the mixers'
//   outputs handed on in registers (the mixers' filter input and the
//   filters' mixer inputs, a measurement for this patch) measured the
//   same. Nor the running state in memory: the ladders' memories as a
//   local of the render function (not a member, which a store into the
//   sources may alias) still went to the stack, sixteen registers being
//   too few beside the sample's work; the ratio moved within the noise.
// - Fewer instructions did not show either: the resonances and input
//   gains taken once per slice where they stand while the cutoffs move
//   (the worst case's resonance reads a sequencer lane; the same bits on
//   all three paths, 75 renders hashed before and after) took the pairs'
//   worst case from 602 to 586, the ratio 0.446-0.453 -> 0.452-0.460 in
//   three runs by turns at load 17 to 33: dropped (two more copies of the
//   sample loop for no time). Dropped as well: the coefficients computed
//   right after step 1, so that they would be ready when the mixers are
//   (their 16 vectors went to the stack across the sample: 0.448 ->
//   0.48); the phase-distortion records chosen with one blend of sums
//   made per call (no fewer instructions: the masked add takes its
//   operands from memory already); coefficients only where the stepped
//   rows change (the worst case's cutoff reads the second envelope, whose
//   glide moves at every sample of this benchmark, so never taken);
//   "schedule-insns" in the AVX2 file's optimize pragma (it dropped the
//   file's other optimisations: ratio 1.2).
// - Callgrind as above, unchanged: 611 / 471 / 323 (default patch) and
//   1245 / 1035 / 602 (worst case).
//
// Wall, the same machine and build, pinned to one core, medians of 5,
// fifteen runs over the morning at load average 3 to 35 (other builds and
// their tests beside it): BM_PairsAgainstSse2 ratio, worst case 0.442 to
// 0.476 (0.446-0.458 at load 3 to 6, 0.442-0.453 in the last eight runs
// at load 14 to 33), default patch 0.420 to 0.436; the pairs' share of
// one core for 8 default voices 4.0 to 5.0 % (4.0 % at load 3; one run
// at 6.2 % while the whole machine slowed). BM_ProductRender
// at load 35 (medians of 3), 8 voices, 512-frame blocks, per voice and
// frame: default patch 285 / 229 / 141 ns (10.9 / 8.8 / 5.4 % of one
// core), worst case 489 / 376 / 210 ns (18.8 / 14.5 / 8.1 %); the ladder
// alone 107 / 63 / 32 ns per voice and oversampled sample. The worst
// case meets 0.45 in 6 of the 15 runs, not with a margin: what is left
// is the ladders' chain (about a third of the pairs' time) and the work
// beside it, which no cut of instructions measured here shortened.
//
// Then two pairs in one sample loop (the voice circuit holds four voices
// at the engine; where the two pairs' calls match, each pair's sample runs
// up to its ladders, then both pairs' ladder steps, then the rest of each:
// two independent chains in flight where there was one). Three things had
// to go with it: the calibrated curve, the two-voice read and the paired
// table read forced inline (the compiler put them out of line in the
// larger loop, and each call cost every vector register live across it:
// the ratio gained 0.01 to 0.02 so, up to 0.05 with them inline), and the
// filters' outputs computed only at the samples that store them (with the
// sample split around the ladders the compiler stopped skipping them: SSE2
// took 39 more instructions per oversampled voice-sample of the default
// patch, 486 -> 525 in the sample loop alone). The same bits on all three
// paths: 117 renders hashed before and after (the phrase of each
// bit-identity case, the paired phrase with 8, 7 and 3 notes for each,
// and every paired case), all identical.
//
// Callgrind as above (from the difference to the build before, over the
// same 40,960 voice-samples):
//
//                          default patch   worst case
//   SSE2                   611 -> 613      1245 -> 1249
//   AVX2 single            471 -> 466      1035 -> 1027
//   AVX2 pairs             323 -> 326       602 -> 616
//
// (the pairs' worst case spills more with two pairs' coefficients live:
// the time still falls, the chains being the bound.)
//
// Wall, the same "AMD EPYC", pinned to core 7, medians of 5, by turns with
// the build before; BM_PairsAgainstSse2 ratio, before -> after:
// - load average 10, three runs, the change as yet without its last step
//   (the outputs only where stored): worst case 0.445-0.470 ->
//   0.394-0.437, default patch 0.428-0.469 -> 0.375-0.421;
// - load average 25 (a full test build beside it), four runs: worst case
//   0.447-0.467 -> 0.394-0.442 (medians 0.455 -> 0.402), default patch
//   0.430-0.469 -> 0.406-0.422.
// - all ten runs of the final build by turns at load 23 to 41 (the four
//   above, three beside the full test suite, three in a phase where both
//   paths ran a third slower): worst case 0.447-0.479 -> 0.394-0.454,
//   median 0.468 -> 0.439, 0.45 or below in 8 of the 10 (0.450 and 0.454
//   in the slow phase, where the build before took 0.474-0.479); default
//   patch 0.430-0.470 -> 0.406-0.440.
// BM_ProductRender at load 25 (medians of 3), 8 voices, 512-frame blocks,
// per voice and frame, before -> after: default patch SSE2 261 -> 249 ns,
// AVX2 single 164 -> 161 ns, pairs 105 -> 100 ns (4.0 -> 3.9 % of one
// core); worst case SSE2 415 -> 415 ns, AVX2 single 306 -> 325 ns, pairs
// 183 -> 164 ns (7.0 -> 6.3 %). The SSE2 path's own time did not move
// beyond the noise: the ratio fell with the pairs' time.
