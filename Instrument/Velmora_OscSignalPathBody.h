// The voice engine's per-sample signal path, written once against a lane
// type (Velmora_Simd.h for SSE2, Velmora_SimdAvx2.h for AVX2 and FMA,
// Velmora_SimdAvx2Pairs.h for two voices in one AVX2 register) and compiled
// once per vector path: Velmora_OscSignalPath.cpp instantiates it for SSE2,
// Velmora_OscSignalPathAvx2.cpp inside its target pragmas for AVX2, one
// voice or two. Everything here sits in an anonymous namespace on purpose,
// so that each of those files has its own copies and the linker can never
// hand the plain path a helper compiled for AVX2. Only one other file
// includes it: bench/VoiceRenderBench.cpp, to time the ladder alone, inside
// its own target pragmas.
//
// One render covers the lane type's voices (V::kVoices: 1, or 2 on the
// paired lanes): the vector work (lags, oscillators, mixers, the ladder
// filters, their coefficients) runs once for all of them, each voice in its
// own four lanes, and so do the DC blockers (left and right of both voices
// in one four-lane register); the scalar work (step 1, the utilities, the
// filters' stores into the sources, the outputs' sums, the sequencer and
// the modulation rows) runs voice by voice, and so does everything that
// skips what does not move (ramps, glides, noise, stepped rows). A pair
// with one voice plays the second lanes as a copy of the first (the idle
// lanes: the same inputs, so the same values, never stored anywhere the
// first voice's are not), with the scalar work of the one voice only. The
// slice-wide shortcuts of the vector work (no fractal factor, fixed
// phase-distortion breakpoints, fixed filter coefficients) hold for a pair
// when they hold for both voices; otherwise the vector work computes them
// per sample for both, which for the voice that holds still gives the bits
// of its shortcut (the same inputs) at no extra cost: one vector pass
// serves both voices either way. Two pairs may share one sample loop
// (renderTwoPairs): each pair's sample up to its ladders, the two pairs'
// ladder steps side by side, then the rest of each; every operation of a
// pair is the one it does alone, in the same order, so the bits are too.
//
// Design rules:
// - Every unit kind with four slots (oscillators, mixers, filters, and the
//   four lag lanes) is one four-lane vector: one pass of the formulas
//   computes all four slots, used or not.
// - Units run in a fixed order per oversampled sample (lags, oscillators,
//   utilities, mixers, filters, outputs); a unit sees this sample's value
//   of every source computed before it and the previous sample's of every
//   source after it. Each unit reads all four slots' inputs before it
//   writes any of its outputs, so slot 2 reading slot 1 sees the previous
//   sample, as it would in any order of slots.
// - What does not move is not rewritten. A sample begins with step 1 of
//   the path (ramps, noise, stepped rows, glides); the sources that change
//   only per base-rate sample (noise) or per control value (the stepped
//   rows, one per 4 host frames) are written when they change, and ramps
//   and glides whose step leaves them where they are (a step of 0, or one
//   below half a unit in the last place, which rounding takes back) are
//   advanced once per slice instead of once per sample: ramps as the call
//   starts, glides per slice. Both give the same bits as the per-sample
//   rewrite (the one advance keeps even the sign of a zero the way the
//   first per-sample advance would). With the slice constants built once
//   per call, 807 instructions per oversampled sample of a held note
//   became 697 on SSE2 (bench/VoiceRenderBench.cpp).
// - What no one reads is not rewritten either: utilities whose inputs are
//   all "none" write their (constant) outputs at the call's first sample,
//   and the filters' 18 outputs, when no selector of the call reads them,
//   go into the sources at each slice's last sample only. Units of a kind
//   whose inputs are all "none" take zeros after one test for the kind.
//   All of it gives the same bits (the SSE2 path is checked against the
//   form that rewrites everything, and the renders of every factory patch
//   stayed the same on all three paths): with the second ring input below,
//   757 instructions per oversampled voice-sample of the default patch
//   became 628 on SSE2, 441 became 350 on the pairs
//   (bench/VoiceRenderBench.cpp).
// - The running state of the call (accumulators, ladder memories) lives in
//   registers for its slices and goes back to the voice's record at its
//   end; the ladder's record is one State per slot, turned into lanes here.
// - Selectors are taken from the parameter block once per call and limited
//   to the source range: the block set-up validated them, but a parameter
//   may change on another thread in between, and an index outside the
//   sources would read beyond the voice's record.
// - Table positions are clamped with NaN mapped to 0 before they become
//   indices, so no input, however broken, reads outside a table.
// - Divisions and square roots are estimates with one refinement step: the
//   filter's chain of saturators is the critical path of every sample, and
//   an exact square root and division cost about 25 cycles of latency each
//   where the refined estimates take about 12. A self-oscillating filter
//   still sounds within 0.7 cent of its nominal cutoff (tables measured
//   with the exact scalar core; SoundQualityTest).
// - Multiply-adds are written as madd / msub / nmadd, two rounded
//   operations on every path (the same bits as the plain expressions), and
//   in the ladder filters as fmadd / fmsub / fnmadd, which the AVX2 lanes
//   fuse: the ladder is where the latency is, and where a difference of one
//   rounding stays one (everything else of the sample comes out the same
//   on both paths; Velmora_SimdAvx2.h says why).
//
// Thread contract: audio thread, inside the engine's process function.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_OscSetup.h"

namespace {

inline int32_t sourceIndex(int32_t s) {
    return (s > 0 && s < kVelmoraSources) ? s : 0;
}

// The four slots' sources of one input, and whether all four are "none":
// source 0, which nothing writes, so that its read is four zeros without
// the four loads (most inputs of most patches are unconnected). (Reading
// one source or four neighbouring ones with a broadcast or one load
// instead of four loads measured more instructions, not fewer: the
// branches per read cost more than the loads they save.)
struct Selector {
    int32_t index[4];
    bool none;
    // Only the first two slots read a source (see read).
    bool low() const { return index[2] == 0 && index[3] == 0; }
};

inline void indices(Selector& out, const int32_t in[4]) {
    out.none = true;
    for (int32_t k = 0; k < 4; ++k) {
        out.index[k] = sourceIndex(in[k]);
        out.none = out.none && out.index[k] == 0;
    }
}

// Per-voice loads and stores of four floats: f(i) is voice i's address.
template <class V, class F>
inline V each(F f) {
    if constexpr (V::kVoices == 1) {
        return V::load(f(0));
    } else {
        return V::load2(f(0), f(1));
    }
}

template <class V, class F>
inline void storeEach(V x, F f) {
    if constexpr (V::kVoices == 1) {
        x.store(f(0));
    } else {
        x.store2(f(0), f(1));
    }
}

// One scalar per voice, broadcast to its four lanes.
template <class V, class F>
inline V eachScalar(F f) {
    if constexpr (V::kVoices == 1) {
        return V(f(0));
    } else {
        return V::broadcast2(f(0), f(1));
    }
}

// Four floats per voice from a strided field: f(i, k) is slot k's value
// of voice i.
template <class V, class F>
inline V eachSlot(F f) {
    float a[V::kVoices][4];
    for (int32_t i = 0; i < V::kVoices; ++i) {
        for (int32_t k = 0; k < 4; ++k) a[i][k] = f(i, k);
    }
    return each<V>([&](int32_t i) { return a[i]; });
}

// Low: the caller knows that the selector is "none" or low. The paired
// path then loads four values for its two voices instead of eight, and
// takes the third and fourth slots as zeros (source 0, which nothing
// writes, as the "none" case takes it). A patch of this product connects
// two oscillators, two mixers and one filter, so its selectors are low;
// the worst-case modulation reads about 17 of them per sample, which were
// the largest cost of its samples. The four-lane paths ignore Low.
template <class V, bool Low = false>
[[gnu::always_inline]] inline V read(float* const C[], const Selector& s) {
    if (s.none) return V(0.0f);
    if constexpr (V::kVoices == 1) {
        return V::gather(C[0], s.index);
    } else if constexpr (Low) {
        return V::gather2Low(C[0], C[1], s.index);
    } else {
        return V::gather2(C[0], C[1], s.index);
    }
}

template <class V>
inline typename V::Tables tablesOf(Velmora_OscSetup::CallState* const c[]) {
    if constexpr (V::kVoices == 1) {
        return typename V::Tables(c[0]->call.table);
    } else {
        return typename V::Tables(c[0]->call.table, c[1]->call.table);
    }
}

// A value that a step leaves where it is: zero, or smaller than half a unit
// in the last place, which rounding takes back at every advance. (A glide
// toward a row that holds still never lands on it: it halves its distance
// per slice down to such a step, and keeps it.)
inline bool leaves(float value, float step) {
    return value + step == value;
}

inline bool still(const Velmora_Ramp4& r) {
    return leaves(r.value[0], r.step[0]) && leaves(r.value[1], r.step[1]) &&
           leaves(r.value[2], r.step[2]) && leaves(r.value[3], r.step[3]);
}

// The sources the filters write: 12-15, 44-51, 60-65.
inline bool isFilterOutput(int32_t s) {
    return (s >= 12 && s <= 15) || (s >= 44 && s <= 51) || (s >= 60 && s <= 65);
}

// Everything of a slice that stays fixed over its samples. The selectors
// are the parameter block's (one patch for every voice); the constants are
// each voice's call's.
template <class V>
struct Slice {
    Selector pmSrc, fmSrc, pdSrc, volSrc, fractSrc;
    Selector lagIn;
    Selector in1A, in1B, inRM, ringSecond, in2A, in2B;
    Selector filterIn, filterInB, filterMod1, filterMod2, resSrc;
    int32_t outL, outLB, outR, outRB;
    int32_t shSource, shTrigger, quantiserSource, invSrc1, invSrc2, recSrc1, recSrc2;
    // Every input of a unit kind is "none" (zeros, the sum of two as well):
    // one test per sample for the kind instead of one per input (a patch
    // leaves most inputs unconnected; measured on the default patch: 23
    // instructions fewer per oversampled voice-sample on the four-lane
    // paths, 11 on the pairs).
    bool oscillatorInputsNone, mixerInputsNone, filterInputsNone;
    // The mixers' second ring input is "Current" in every slot (no ring
    // source): source 1, which holds 1 from the voice's preparation on and
    // which nothing writes (measured on the default patch: 11 instructions
    // fewer per oversampled voice-sample on SSE2, 7 on the pairs).
    bool ringSecondCurrent;
    // A selector of the call (or the sequencer's morph or a CV row) reads
    // one of the filters' 18 outputs.
    bool filterOutputsRead;
    // Every selector that the samples read through `read`, but the mixers'
    // second ring input, is "none" or low: the paired samples read them as
    // such.
    bool lowReads;
    // No utility reads a source but "none" (a trigger of none never fires):
    // their outputs are the same at every sample of the call.
    bool utilitiesStill;
    V baseIncrement, pmScale, pmLinear, pmRelative, fractC, fractA, fractM, phaseOffset;
    V pd[12], pdDelta[12];
    bool pdSame;  // PDWv2 "Same" (or equal records) in every slot of every voice
    V attack, release, resModDepth;

    Slice(const Velmora_OscParams& p, Velmora_OscSetup::CallState* const c[]) {
        const Velmora_OscCall& call = c[0]->call;
        indices(pmSrc, p.pmSource);
        indices(fmSrc, p.fmSource);
        indices(pdSrc, p.pdSource);
        indices(volSrc, p.volSource);
        int32_t fract[4];
        for (int32_t k = 0; k < 4; ++k) fract[k] = p.fractType[k] == 0 ? 0 : p.fractSource[k];
        indices(fractSrc, fract);
        indices(lagIn, p.lagInputs);
        indices(in1A, p.in1A);
        indices(in1B, p.in1B);
        indices(inRM, call.ringSource);
        indices(ringSecond, call.ringSecond);
        indices(in2A, p.in2A);
        indices(in2B, p.in2B);
        indices(filterIn, p.filterInput);
        indices(filterInB, p.filterInputB);
        // The third and fourth filter take their modulation once per call
        // (block set-up); their selectors name rows, not sources.
        const int32_t mod1[4] = {p.filterMod1[0], p.filterMod1[1], 0, 0};
        const int32_t mod2[4] = {p.filterMod2[0], p.filterMod2[1], 0, 0};
        const int32_t res[4] = {p.resSource[0], p.resSource[1], 0, 0};
        indices(filterMod1, mod1);
        indices(filterMod2, mod2);
        indices(resSrc, res);
        oscillatorInputsNone =
            pmSrc.none && fmSrc.none && pdSrc.none && volSrc.none && fractSrc.none;
        mixerInputsNone = in1A.none && in1B.none && in2A.none && in2B.none && inRM.none;
        filterInputsNone = filterIn.none && filterInB.none;
        ringSecondCurrent = true;
        for (const int32_t source : ringSecond.index)
            ringSecondCurrent = ringSecondCurrent && source == Velmora_Osc::kCurrent;
        outL = sourceIndex(p.outSrc1);
        outLB = sourceIndex(p.out1B);
        outR = sourceIndex(p.outSrc2);
        outRB = sourceIndex(p.out2B);
        shSource = sourceIndex(p.shSource);
        shTrigger = sourceIndex(p.shTrigger);
        quantiserSource = sourceIndex(p.quantiserSource);
        invSrc1 = sourceIndex(p.invSrc1);
        invSrc2 = sourceIndex(p.invSrc2);
        recSrc1 = sourceIndex(p.recSrc1);
        recSrc2 = sourceIndex(p.recSrc2);
        utilitiesStill = shTrigger == 0 && quantiserSource == 0 && invSrc1 == 0 && invSrc2 == 0 &&
                         recSrc1 == 0 && recSrc2 == 0;
        lowReads = true;
        if constexpr (V::kVoices == 2) {
            for (const Selector* x : {&pmSrc, &fmSrc, &pdSrc, &volSrc, &fractSrc, &lagIn, &in1A,
                                      &in1B, &inRM, &in2A, &in2B, &filterIn, &filterInB})
                lowReads = lowReads && x->low();
        }
        filterOutputsRead = false;
        const auto reads = [&](int32_t source) {
            filterOutputsRead = filterOutputsRead || isFilterOutput(source);
        };
        for (const Selector* x :
             {&pmSrc, &fmSrc, &pdSrc, &volSrc, &fractSrc, &lagIn, &in1A, &in1B, &inRM, &ringSecond,
              &in2A, &in2B, &filterIn, &filterInB, &filterMod1, &filterMod2, &resSrc}) {
            for (const int32_t source : x->index) reads(source);
        }
        for (const int32_t source : {outL, outLB, outR, outRB, shSource, shTrigger, quantiserSource,
                                     invSrc1, invSrc2, recSrc1, recSrc2, sourceIndex(p.morphSource),
                                     sourceIndex(p.cvSrc1), sourceIndex(p.cvSrc2)})
            reads(source);

        baseIncrement =
            each<V>([&](int32_t i) { return c[i]->call.baseIncrement; }) * (1.0f / float(call.F));
        pmScale = each<V>([&](int32_t i) { return c[i]->call.pmScale; });
        pmLinear = each<V>([&](int32_t i) { return c[i]->call.pmLinear; });
        pmRelative = each<V>([&](int32_t i) { return c[i]->call.pmRelative; });
        fractC = each<V>([&](int32_t i) { return c[i]->call.fractC; });
        fractA = each<V>([&](int32_t i) { return c[i]->call.fractA; });
        fractM = each<V>([&](int32_t i) { return c[i]->call.fractM; });
        phaseOffset = each<V>([&](int32_t i) { return c[i]->call.phaseOffset; });
        pdSame = true;
        for (int32_t f = 0; f < 12; ++f) {
            for (int32_t i = 0; i < V::kVoices; ++i) {
                for (int32_t k = 0; k < 4; ++k) pdSame = pdSame && c[i]->call.pdDelta[k][f] == 0.0f;
            }
            pd[f] = eachSlot<V>([&](int32_t i, int32_t k) { return c[i]->call.pd[k][f]; });
            pdDelta[f] =
                eachSlot<V>([&](int32_t i, int32_t k) { return c[i]->call.pdDelta[k][f]; });
        }
        attack = eachSlot<V>([&](int32_t i, int32_t k) { return c[i]->call.lagCoefficient[k][0]; });
        release =
            eachSlot<V>([&](int32_t i, int32_t k) { return c[i]->call.lagCoefficient[k][1]; });
        resModDepth = each<V>([&](int32_t i) { return c[i]->call.resModDepth; });
    }
};

// The ladder memories of the four slots (of each voice) as lanes.
template <class V>
struct Ladder4 {
    V s1, s2, s3, s4, t1, t2;
    V d;  // the fused form: t2 - h t1 for the coming sample

    // l[i]: voice i's four slots.
    explicit Ladder4(const Velmora_Ladder::State* const l[]) {
        s1 = eachSlot<V>([&](int32_t i, int32_t k) { return l[i][k].s1; });
        s2 = eachSlot<V>([&](int32_t i, int32_t k) { return l[i][k].s2; });
        s3 = eachSlot<V>([&](int32_t i, int32_t k) { return l[i][k].s3; });
        s4 = eachSlot<V>([&](int32_t i, int32_t k) { return l[i][k].s4; });
        t1 = eachSlot<V>([&](int32_t i, int32_t k) { return l[i][k].t1; });
        t2 = eachSlot<V>([&](int32_t i, int32_t k) { return l[i][k].t2; });
    }

    // Back into the first `count` voices' records.
    void save(Velmora_Ladder::State* const l[], int32_t count) const {
        float a[6][V::kVoices][4];
        const V* fields[6] = {&s1, &s2, &s3, &s4, &t1, &t2};
        for (int32_t f = 0; f < 6; ++f) storeEach(*fields[f], [&](int32_t i) { return a[f][i]; });
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t k = 0; k < 4; ++k)
                l[i][k] = {a[0][i][k], a[1][i][k], a[2][i][k], a[3][i][k], a[4][i][k], a[5][i][k]};
        }
    }
};

// The saturator's lift e = x (1 + x^2 (0.16489087 + 0.00985468 x^2)):
// fused, as x + x^3 (...), where x^3 and the bracket are computed side by
// side (12 cycles of latency instead of 16).
template <class V>
inline V lift(V x) {
    const V x2 = x * x;
    if constexpr (V::kFused) {
        return fmadd(x * x2, fmadd(x2, V(0.00985468f), V(0.16489087f)), x);
    } else {
        return x * madd(x2, madd(x2, V(0.00985468f), V(0.16489087f)), V(1.0f));
    }
}

// The engine's soft saturator over the lanes: e / sqrt(1 + e^2).
template <class V>
inline V saturate(V x) {
    const V e = lift(x);
    return mulRsqrt(e, madd(e, e, V(1.0f)));
}

// The saturator of the fused ladder as two factors, sat(x) = er nr: er = e
// times the estimate r of 1 / sqrt(1 + e^2), nr = 1.5 - (1 + e^2) r^2 / 2
// the Newton-Raphson factor. A stage multiplies its gain into er while nr
// is computed, and applies nr in the fused multiply-add that adds its
// memory.
template <class V>
struct SaturatorParts {
    V er, nr;
    explicit SaturatorParts(V x) {
        const V e = lift(x);
        const V a = fmadd(e, e, V(1.0f));
        const V r = rsqrtEstimate(a);
        er = e * r;
        nr = fnmadd(a * 0.5f, r * r, V(1.5f));
    }
};

// The filters' coefficient of the cutoffs from the calibrated curve
// (inlined whatever the compiler's estimate: out of line, as the compiler
// chose it for the two pairs' loop, the call cost every vector register
// live across it).
template <class V>
[[gnu::always_inline]] inline V curveCoefficient(const float* curve, V cutoff) {
    constexpr int32_t n = 4 * V::kVoices;
    const V u = clamp(cutoff, 0.0f, Velmora_FilterCalibration::kMaxCutoff) *
                (1.0f / Velmora_FilterCalibration::kStep);
    const V t = u - whole(u);
    const float* rows[n];
    if constexpr (V::kVoices == 2) {
        // The rows' distances in floats, shifted in the register: one
        // extract per row where the index took four instructions (u is
        // never negative, so they need no sign).
        uint32_t at[n];
        V::rowOffsets(u, at);
        for (int32_t k = 0; k < n; ++k) rows[k] = curve + at[k];
    } else {
        int32_t i[n];
        toIndices(u, i);
        for (int32_t k = 0; k < n; ++k) rows[k] = curve + 4 * i[k];
    }
    V c[4];
    V::loadColumns(rows, c);
    return madd(madd(msub(c[0], t, c[1]), t, c[2]), t, c[3]);
}

// The uncalibrated coefficient: tan of the half angle, by its series.
template <class V>
inline V formulaCoefficient(V cutoff, V scale) {
    const V w = exp2((cutoff - V(Velmora_Ladder::kReferencePitch)) * (1.0f / 12.0f)) * scale;
    const V y = min(w, V(Velmora_Ladder::kMaxHalfAngle)) * 0.5f;
    const V y2 = y * y;
    return y * madd(y2, madd(y2, V(0.13333334f), V(0.33333334f)), V(1.0f));
}

// The phase-distortion breakpoints of the active records for a PD value:
// b0, b1, b2, 1 / M and 1 / the slope.
template <class V>
struct Shape {
    V b0, b1, b2, invM, invS;
};

template <class V>
inline Shape<V> shapeOf(const V* f, Velmora_OscVoice* const v[], V dIn) {
    const V cc = 1.0f - clamp(madd(each<V>([&](int32_t i) { return v[i]->pdDepth.value; }), dIn,
                                   each<V>([&](int32_t i) { return v[i]->pdValue.value; })),
                              0.0f, 1.0f);
    const V M = nmadd(f[11], nmadd(cc, cc, V(1.0f)), V(1.0f));
    Shape<V> sh;
    sh.b0 = f[0] * M;
    sh.b1 = madd(f[1], M, f[2]);
    sh.b2 = madd(f[3], M, f[4]);
    sh.invM = rcp(M);
    sh.invS = rcp(madd(f[6], M, f[7]));
    return sh;
}

// What the ladders take from their cutoffs, resonances and input gains for
// one sample.
template <class V>
struct FilterCoefficients {
    V g, G, gG, k, feedback, A, z;
    // The fused ladder's folded constants: q = e3 gq + d hfb (e3 the
    // estimate before its factor G, d = t2 - h t1), the stages' gains
    // 4 gG, 3 gG, 2 gG with the next stage's input scale (1/3, 1/2) folded
    // in, and G / 3, G / 2 for the memories.
    V gq, hfb, gain1, gain1Next, gain2, gain2Next, gain3, G3, G2;
};

// The fused ladder's folded constants from g, G, gG and the feedback scale
// (h: each voice's high-pass coefficient in its lanes).
template <class V>
inline void foldLadderConstants(FilterCoefficients<V>& f, V h) {
    f.hfb = f.feedback * h;
    f.gq = f.G * f.hfb * h;
    f.gain1 = f.gG * 4.0f;
    f.gain1Next = f.gG * (4.0f / 3.0f);
    f.gain2 = f.gG * 3.0f;
    f.gain2Next = f.gG * 1.5f;
    f.gain3 = f.gG * 2.0f;
    f.G3 = f.G * (1.0f / 3.0f);
    f.G2 = f.G * 0.5f;
}

// The coefficients, inlined whatever the compiler's estimate: the paired
// path computes them so in the sample (out of line they went back through
// memory: the worst-case modulation took 796 instructions per oversampled
// voice-sample instead of 760), the four-lane paths through the plain form
// below, as the compiler chooses (forced in, their default patch took 18
// to 20 instructions more, the single AVX2 path's worst case 49 fewer).
template <class V>
[[gnu::always_inline]] inline FilterCoefficients<V> filterCoefficientsInline(
    const Velmora_OscParams& p, Velmora_OscVoice* const v[], const Slice<V>& s, float* const C[],
    bool calibrated, V h) {
    // The modulation and resonance selectors are low by construction (Slice).
    V cutoff = madd(each<V>([&](int32_t i) { return v[i]->filterMod2.value; }),
                    read<V, true>(C, s.filterMod2),
                    madd(each<V>([&](int32_t i) { return v[i]->filterMod1.value; }),
                         read<V, true>(C, s.filterMod1),
                         each<V>([&](int32_t i) { return v[i]->cutoff.value; })));
    if (p.filterLink == 1 || p.filterLink == 2) {
        float co[V::kVoices][4];
        storeEach(cutoff, [&](int32_t i) { return co[i]; });
        for (int32_t i = 0; i < V::kVoices; ++i) {
            const float c0 = co[i][0], c1 = co[i][1];
            if (p.filterLink == 1) {
                co[i][1] = c0 + c1;
            } else {
                co[i][0] = c0 - c1 * 0.5f;
                co[i][1] = c0 + c1 * 0.5f;
            }
        }
        cutoff = each<V>([&](int32_t i) { return co[i]; });
    }
    FilterCoefficients<V> f;
    f.g = calibrated ? curveCoefficient(p.curve, cutoff)
                     : formulaCoefficient(
                           cutoff, eachScalar<V>([&](int32_t i) { return v[i]->filterScale; }));
    f.G = rcp(f.g + 1.0f);
    f.gG = f.g * f.G;
    f.k = max(madd(read<V, true>(C, s.resSrc), s.resModDepth,
                   each<V>([&](int32_t i) { return v[i]->resonance.value; })),
              V(0.0f));
    const V gG2 = f.gG * f.gG;
    f.feedback = rcp(nmadd(f.k * 4.0f * gG2 * gG2, h * h, V(1.0f)));
    f.A = each<V>([&](int32_t i) { return v[i]->inputGain.value; });
    f.z = sqrt(rsqrt(f.A));
    if constexpr (V::kFused) foldLadderConstants(f, h);
    return f;
}

template <class V>
inline FilterCoefficients<V> filterCoefficients(const Velmora_OscParams& p,
                                                Velmora_OscVoice* const v[], const Slice<V>& s,
                                                float* const C[], bool calibrated, V h) {
    return filterCoefficientsInline(p, v, s, C, calibrated, h);
}

// One sample's stage outputs of the ladders and the input after the
// feedback.
template <class V>
struct LadderOut {
    V y1, y2, y3, y4, u;
};

// One sample of the ladders (Velmora_Ladder::tick, lane-wise) on input x,
// h each voice's high-pass coefficient in its lanes. The ladder's chain
// (the previous sample's last stage, the estimate, the feedback, four
// saturated stages, the last stage again) is the critical path of the
// whole sample: everything else of a sample overlaps it. Two forms of the
// same algebra:
// - plain lanes: the reference, operation for operation as it always was
//   (the same bits);
// - fused lanes: G, h and the feedback scale folded into one fused step
//   from the estimate to q; the stages' output scales (G, and the next
//   stage's 1/3, 1/2) folded into their fused steps; the saturators' two
//   factors applied in those steps (SaturatorParts); and the high-pass
//   memories' share of q, t2 - h t1, taken from the memories one sample
//   earlier: t2' - h t1' = (2h - 1) t2 - h t1, the last stage's output
//   cancelling exactly, so it leaves the chain. Measured alone: 173 cycles
//   of latency per sample where the reference form takes about 300
//   (bench/VoiceRenderBench.cpp, BM_LadderLanes). On the paired lanes the
//   same chain carries two voices.
template <class V>
inline LadderOut<V> ladderStep(Ladder4<V>& L, const FilterCoefficients<V>& fc, V x, V h) {
    const V g = fc.g, G = fc.G, gG = fc.gG, kRes = fc.k;
    LadderOut<V> o;
    if constexpr (V::kFused) {
        const V e3 = fmadd(fmadd(fmadd(fmadd(saturate(x), g, L.s1), gG, L.s2), gG, L.s3), gG, L.s4);
        const V q = fmadd(e3, fc.gq, L.d * fc.hfb);
        const V q2 = q * q;
        const V qs = fmadd(q * q2, fmadd(q2, V(0.00985468f), V(0.16489087f)), q);
        const V a = fmadd(qs, qs, V(1.0f));
        const V r = rsqrtEstimate(a);
        const V nr = fnmadd(a * 0.5f, r * r, V(1.5f));
        const V u4 = fnmadd(kRes * qs * r, nr, x * 0.25f);
        o.u = u4 * 4.0f;
        const SaturatorParts<V> p1(u4);
        o.y1 = fmadd(fc.gain1 * p1.er, p1.nr, L.s1 * G);
        const V in2 = fmadd(fc.gain1Next * p1.er, p1.nr, L.s1 * fc.G3);
        const SaturatorParts<V> p2(in2);
        o.y2 = fmadd(fc.gain2 * p2.er, p2.nr, L.s2 * G);
        const V in3 = fmadd(fc.gain2Next * p2.er, p2.nr, L.s2 * fc.G2);
        const SaturatorParts<V> p3(in3);
        o.y3 = fmadd(fc.gain3 * p3.er, p3.nr, L.s3 * G);
        const SaturatorParts<V> p4(o.y3);
        o.y4 = fmadd(gG * p4.er, p4.nr, L.s4 * G);
        // 2h - 1 as h 2 + (-1): the same rounding as the scalar form.
        L.d = fnmadd(h, L.t1, L.t2 * (h * 2.0f + (-1.0f)));
    } else {
        // g G once: one multiply less per stage on the sample's critical path.
        const V e = madd(madd(madd(madd(saturate(x), g, L.s1), gG, L.s2), gG, L.s3), gG, L.s4) * G;
        const V eh = (e - L.t1) * h;
        const V q = (eh + L.t2) * h * fc.feedback;
        const V q2 = q * q;
        const V qs = q * madd(q2, madd(q2, V(0.00985468f), V(0.16489087f)), V(1.0f));
        o.u = nmadd(kRes * 4.0f * qs, rsqrt(madd(qs, qs, V(1.0f))), x);
        o.y1 = madd(g * 4.0f, saturate(o.u * 0.25f), L.s1) * G;
        o.y2 = madd(g * 3.0f, saturate(o.y1 * (1.0f / 3.0f)), L.s2) * G;
        o.y3 = madd(g * 2.0f, saturate(o.y2 * 0.5f), L.s3) * G;
        o.y4 = madd(g, saturate(o.y3), L.s4) * G;
    }
    L.s1 = msub(o.y1, V(2.0f), L.s1);
    L.s2 = msub(o.y2, V(2.0f), L.s2);
    L.s3 = msub(o.y3, V(2.0f), L.s3);
    L.s4 = msub(o.y4, V(2.0f), L.s4);
    const V a1 = (o.y4 - L.t1) * h;
    L.t1 = msub(o.y4 - a1, V(2.0f), L.t1);
    const V a2 = nmadd(a1 - L.t2, h, a1);
    L.t2 = msub(a2, V(2.0f), L.t2);
    return o;
}

// The call's ramps split by whether they move: those whose step leaves them
// where they are at the call's start do so for the whole call, and are
// advanced once per slice; the others per sample. `everything` counts all
// as moving (the reference that rewrites every sample).
struct RampSplit {
    enum : int32_t { kPdValue = 1, kCutoff = 10, kResonance = 11, kInputGain = 12 };
    Velmora_Ramp4* moving[15];
    int32_t movingCount = 0;
    Velmora_Ramp4* standing[15];
    int32_t standingCount = 0;
    bool still[15];

    RampSplit() = default;
    RampSplit(Velmora_OscVoice& v, bool everything) {
        Velmora_Ramp4* all[15] = {&v.volume,    &v.pdValue,     &v.pmDepth,    &v.pdDepth,
                                  &v.vmDepth,   &v.fractAmount, &v.fractDepth, &v.fmDepth,
                                  &v.gain1,     &v.gain2,       &v.cutoff,     &v.resonance,
                                  &v.inputGain, &v.filterMod1,  &v.filterMod2};
        for (int32_t i = 0; i < 15; ++i) {
            still[i] = !everything && ::still(*all[i]);
            if (still[i]) {
                standing[standingCount++] = all[i];
            } else {
                moving[movingCount++] = all[i];
            }
        }
    }
};

// The same for the 16 gliding sources, whose steps change per slice.
// While one of a voice's glides moves, its sample advances all 16 with
// four-lane adds in the sources' own layout (32 to 43, 68 to 71): a glide
// that stands was advanced once for the slice by a step that leaves it
// where it is, and every further advance by that step does the same, to
// the sign of a zero. (One test and four adds where the default patch's
// gliding envelopes took a loop over the moving ones.)
struct GlideSplit {
    static constexpr int32_t kFirst = 32;   // sources 32 to 43: steps 0 to 11
    static constexpr int32_t kSecond = 68;  // sources 68 to 71: steps 12 to 15
    alignas(16) float step[16];
    int32_t movingCount = 0;

    GlideSplit() = default;
    GlideSplit(Velmora_OscVoice& v, bool everything) {
        for (int32_t i = 0; i < 16; ++i) {
            const int32_t n = Velmora_OscSetup::kGlideSources[i];
            step[n < kSecond ? n - kFirst : n - kSecond + 12] = v.glideStep[i];
            float& source = v.sources[n];
            if (!everything && leaves(source, v.glideStep[i])) {
                source += v.glideStep[i];  // once, for the slice
            } else {
                ++movingCount;
            }
        }
    }

    // One advance of every glide of a voice (C its sources).
    template <class H>
    void advance(float* C) const {
        for (int32_t q = 0; q < 3; ++q) {
            float* const x = C + kFirst + 4 * q;
            (H::load(x) + H::load(step + 4 * q)).store(x);
        }
        (H::load(C + kSecond) + H::load(step + 12)).store(C + kSecond);
    }
};
static_assert(Velmora_OscSetup::kGlideSources[0] == GlideSplit::kFirst &&
              Velmora_OscSetup::kGlideSources[11] == GlideSplit::kSecond);

// One call of the lane type's voices (one, or a pair): the set-up of their
// slices and their samples. `Count` voices play (a constant, so that the
// per-voice loops unroll); with 1 of a pair the second lanes are idle (a
// copy of the first voice). Skip: what does not
// move is written once (the path as it plays); without, every per-sample
// input is rewritten at every sample, as before the skipping: the
// reference it is tested against. The calls of a pair cover the same
// slices at the same oversampling and filter variant (the caller checks).
template <class V, bool Skip, int32_t Count = V::kVoices>
class VoiceRender {
public:
    static constexpr int32_t N = V::kVoices;
    static constexpr int32_t count = Count;
    static_assert(Count >= 1 && Count <= N);

    VoiceRender(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice* const voices[],
                Velmora_OscSetup::CallState* const calls[])
        : engine(engine),
          p(p),
          v(),
          c(),
          C(),
          s(p, calls),
          samples(16 * calls[0]->call.F),
          shift(calls[0]->call.F == 2 ? 1 : 2),
          noiseMask((1 << shift) - 1),
          steppedMask((4 << shift) - 1),
          storeFrom(!Skip || s.filterOutputsRead ? 0 : samples - 1),
          calibrated(calls[0]->call.calibrated),
          tables(tablesOf<V>(calls)),
          acc(each<V>([&](int32_t i) { return voices[i]->accumulator; })),
          increment(each<V>([&](int32_t i) { return voices[i]->lastIncrement; })),
          dcIn(dcLanes(voices[0]->dcIn, voices[second]->dcIn)),
          dcOut(dcLanes(voices[0]->dcOut, voices[second]->dcOut)),
          dcPole(V::Half::lanes(calls[0]->call.dcPole, calls[0]->call.dcPole,
                                calls[second]->call.dcPole, calls[second]->call.dcPole)),
          h(eachScalar<V>([&](int32_t i) { return voices[i]->highPass; })),
          L(ladders(voices)) {
        for (int32_t i = 0; i < N; ++i) {
            v[i] = voices[i];
            c[i] = calls[i];
            C[i] = voices[i]->sources;
        }
        for (int32_t i = 0; i < count; ++i) ramps[i] = RampSplit(*v[i], !Skip);
        if constexpr (V::kFused) L.d = fnmadd(h, L.t1, L.t2);
    }

    int32_t samplesPerSlice() const { return samples; }
    bool filterStill() const { return filterStatic; }
    bool lowReads() const { return s.lowReads; }

    // The slice's sequencer step and modulation rows, and what stays put
    // over its samples.
    void beginSlice(int32_t index) {
        slice = index;
        fractalOff = s.fractSrc.none;
        pdStatic = s.pdSame && s.pdSrc.none;
        filterStatic = s.filterMod1.none && s.filterMod2.none && s.resSrc.none;
        for (int32_t i = 0; i < count; ++i) {
            Velmora_OscVoice& vi = *v[i];
            Velmora_OscSetup::sequencerSlice(engine, p, vi, *c[i], slice);
            Velmora_OscSetup::modulationRows(p, vi, *c[i], slice);

            // Step 1 for what stays put over the slice: one advance by a
            // step that leaves each value where it is gives the bits the
            // per-sample advances would.
            const RampSplit& r = ramps[i];
            for (int32_t k = 0; k < r.standingCount; ++k) r.standing[k]->advance();
            glides[i] = GlideSplit(vi, !Skip);

            // The fractal factor 2^G is exactly 1 for the whole slice when
            // G stays 0: no fractal amount, no ramp towards one, no
            // modulation source.
            for (int32_t k = 0; k < 4; ++k) {
                fractalOff =
                    fractalOff && vi.fractAmount.value[k] == 0.0f && vi.fractAmount.step[k] == 0.0f;
            }
            // The phase-distortion breakpoints stay the same for the slice
            // when one record pair serves both halves and neither a ramp
            // nor a source moves the PD value.
            pdStatic = pdStatic && r.still[RampSplit::kPdValue];
            // The filters' coefficients stay as they are for the whole
            // slice when no ramp moves them and no source modulates them.
            filterStatic = filterStatic && r.still[RampSplit::kCutoff] &&
                           r.still[RampSplit::kResonance] && r.still[RampSplit::kInputGain];
        }
        if (pdStatic) shape0 = shapeOf(s.pd, v, V(0.0f));
        if (filterStatic) {
            if constexpr (N == 2) {
                coefficientsOfSlice();
            } else {
                fc = filterCoefficients(p, v, s, C, calibrated, h);
            }
        }
    }

    // Oversampled sample j of the slice. Inlined into the sample loop
    // whatever the compiler's estimate: out of line, the call's running
    // state (accumulators, ladder memories) would go through memory at
    // every sample (measured: 15 % more instructions on the paired path).
    // Still: 1 the slice holds the filters' coefficients still, 0 they
    // move, 2 ask filterStatic (the four-lane paths). Low: the call's
    // selectors are low (Slice::lowReads).
    template <int Still = 2, bool Low = false>
    [[gnu::always_inline]] void sample(int32_t j) {
        [[maybe_unused]] FilterCoefficients<V> sampleFc;
        V x;
        const FilterCoefficients<V>& f = front<Still, Low>(j, sampleFc, x);
        back(j, f, ladderStep(L, f, x, h));
    }

    // Sample j of this pair and of pair b (the same slice of the same
    // patch) in one pass: both up to their ladders, then the two ladders'
    // steps side by side, then the rest of each. The ladders' chain bounds
    // a pair's sample; two independent chains in flight take about the
    // time of one (bench/VoiceRenderBench.cpp).
    template <int Still, bool Low>
    [[gnu::always_inline]] void sampleWith(VoiceRender& b, int32_t j) {
        [[maybe_unused]] FilterCoefficients<V> sampleA, sampleB;
        V xa, xb;
        const FilterCoefficients<V>& fa = front<Still, Low>(j, sampleA, xa);
        const FilterCoefficients<V>& fb = b.template front<Still, Low>(j, sampleB, xb);
        const LadderOut<V> oa = ladderStep(L, fa, xa, h);
        const LadderOut<V> ob = ladderStep(b.L, fb, xb, b.h);
        back(j, fa, oa);
        b.back(j, fb, ob);
    }

    // A sample up to the ladders: steps 1 to 5, the mixers, and the
    // filters' coefficients (the slice's, or this sample's in sampleFc)
    // and input x. Then the ladders' step, then back.
    template <int Still, bool Low>
    [[gnu::always_inline]] const FilterCoefficients<V>& front(int32_t j,
                                                              FilterCoefficients<V>& sampleFc,
                                                              V& x) {
        const int32_t k = slice * samples + j;

        // 1. Ramps, noise, stepped rows and glides: noise changes per
        // base-rate sample, the stepped rows per control value.
        const bool noise = !Skip || (j & noiseMask) == 0;
        const bool stepped = !Skip || (j & steppedMask) == 0;
        for (int32_t i = 0; i < count; ++i) {
            float* const Ci = C[i];
            const Velmora_OscVoice& vi = *v[i];
            const RampSplit& r = ramps[i];
            for (int32_t m = 0; m < r.movingCount; ++m) r.moving[m]->advance();
            if (noise) {
                std::memcpy(Ci + 2, vi.noise[k >> shift], sizeof vi.noise[0]);
            }
            if (stepped) {
                const int32_t q = k >> (shift + 2);
                for (int32_t m = 0; m < 8; ++m)
                    Ci[Velmora_OscSetup::kSteppedSources[m]] = c[i]->stepped[m][q];
            }
            const GlideSplit& g = glides[i];
            if (g.movingCount > 0) g.template advance<typename V::Half>(Ci);
        }

        // 2. Lags.
        {
            const auto lags = [&](int32_t i) { return C[i] + 24; };
            const V y = each<V>(lags);
            const V x = read<V, Low>(C, s.lagIn);
            const V coef = select(lessThan(y, x), s.attack, s.release);
            storeEach(madd(y - x, coef, x), lags);
        }

        // 3, 4. Oscillators.
        {
            V pIn(0.0f), qIn(0.0f), dIn(0.0f), vIn(0.0f), rIn(0.0f);
            if (!s.oscillatorInputsNone) {
                pIn = read<V, Low>(C, s.pmSrc);
                qIn = read<V, Low>(C, s.fmSrc);
                dIn = read<V, Low>(C, s.pdSrc);
                vIn = read<V, Low>(C, s.volSrc);
                rIn = read<V, Low>(C, s.fractSrc);
            }

            const V pm = pIn * each<V>([&](int32_t i) { return v[i]->pmDepth.value; });
            // Without a modulation source the power of two is exactly 1.
            const V fm = s.fmSrc.none
                             ? V(1.0f)
                             : exp2(qIn * each<V>([&](int32_t i) { return v[i]->fmDepth.value; }));
            increment = s.baseIncrement * fm * madd(s.pmRelative, pm, V(1.0f));
            acc = madd(s.pmLinear, pm, acc + increment);
            const V phase = frac(madd(s.pmScale, pm, acc) + s.phaseOffset);

            const V G = max(madd(each<V>([&](int32_t i) { return v[i]->fractDepth.value; }), rIn,
                                 each<V>([&](int32_t i) { return v[i]->fractAmount.value; })),
                            V(0.0f));
            const V K = frac(fractalOff ? phase : exp2(G) * phase) * 2.0f;
            const V second = notLessThan(K, V(1.0f));
            const V N1 = K - onlyWhere(second, V(1.0f));
            // The active records' fields: PDWv1's, or in the second half
            // PDWv2's where the two differ.
            V mixed[12];
            const V* f = s.pd;
            if (!s.pdSame) {
                for (int32_t i = 0; i < 12; ++i)
                    mixed[i] = s.pd[i] + onlyWhere(second, s.pdDelta[i]);
                f = mixed;
            }

            const Shape<V> sh = pdStatic ? shape0 : shapeOf(f, v, dIn);
            const V w = select(
                lessThan(N1, sh.b0), N1 * f[5] * sh.invM,
                select(lessThan(N1, sh.b1), V(0.5f),
                       select(lessThan(N1, sh.b2), madd(N1 - sh.b1, sh.invS, V(0.5f)), V(0.0f))));

            const V position = min(max(frac(w) * 2048.0f, V(0.0f)), V(2048.0f));
            const V t = lerp(tables, position);

            const V windowF =
                min(madd(abs(nmadd(phase, s.fractA, V(1.0f))), s.fractM, s.fractC), V(1.0f));
            const V windowR = min(madd(abs(nmadd(f[8], N1, V(1.0f))), f[10], f[9]), V(1.0f));
            const V raw = msub(windowF * windowR, t + 1.0f, V(1.0f));
            const V level = max(madd(each<V>([&](int32_t i) { return v[i]->vmDepth.value; }), vIn,
                                     each<V>([&](int32_t i) { return v[i]->volume.value; })),
                                V(0.0f));
            storeEach(raw, [&](int32_t i) { return C[i] + 4; });
            storeEach(raw * level, [&](int32_t i) { return C[i] + 8; });
        }

        // 5. Utilities: sample-and-hold, quantiser, inverters, rectifiers;
        // with no source but "none" once per call, at its first sample (what
        // the later samples would write is the same).
        for (int32_t i = 0; i < count && (!Skip || !s.utilitiesStill || k == 0); ++i) {
            float* const Ci = C[i];
            Velmora_OscVoice& vi = *v[i];
            const float trigger = Ci[s.shTrigger];
            if (trigger > 0.0f && vi.shPrevious <= 0.0f) Ci[55] = Ci[s.shSource];
            vi.shPrevious = trigger;
            Ci[54] = floor(V(Ci[s.quantiserSource] * c[i]->call.quantiserSteps + 0.5f)).lane0() *
                     c[i]->call.quantiserStep;
            const float i1 = -Ci[s.invSrc1], i2 = -Ci[s.invSrc2];
            const float r1 = std::fabs(Ci[s.recSrc1]), r2 = std::fabs(Ci[s.recSrc2]);
            Ci[20] = i1;
            Ci[21] = i2;
            Ci[22] = r1;
            Ci[23] = r2;
        }

        // Mixers.
        {
            V a(0.0f), b(0.0f), ring(0.0f);
            if (!s.mixerInputsNone) {
                a = read<V, Low>(C, s.in1A) + read<V, Low>(C, s.in1B);
                b = read<V, Low>(C, s.in2A) + read<V, Low>(C, s.in2B);
                ring = read<V, Low>(C, s.inRM);
            }
            const V ring2 = s.ringSecondCurrent ? V(1.0f) : read<V>(C, s.ringSecond);
            const V g1 = each<V>([&](int32_t i) { return v[i]->gain1.value; });
            const V g2 = each<V>([&](int32_t i) { return v[i]->gain2.value; });
            const V out =
                madd(b, madd(g2 - V(1.0f), ring2, V(1.0f)), a * madd(1.0f - g1, ring, g1));
            storeEach(clamp(out, -10.0f, 10.0f), [&](int32_t i) { return C[i] + 16; });
        }

        // 6. Filters.
        {
            const V input = s.filterInputsNone
                                ? V(0.0f)
                                : read<V, Low>(C, s.filterIn) + read<V, Low>(C, s.filterInB);
            // The paired path knows which it plays (Still): the slice's
            // coefficients from memory, or this sample's in registers. With
            // one variable for both, the compiler moved all 16 vectors of
            // the slice's from one place on the stack to another at every
            // sample (callgrind, default patch: about 8 instructions per
            // oversampled voice-sample); with a pointer to either, the
            // moving ones went through memory on the ladders' chain
            // (worst case: the pairs 0.48 -> 0.51 of SSE2's time).
            const FilterCoefficients<V>* fcp = &fc;
            const bool still = Still == 2 ? filterStatic : Still == 1;
            if (!still) {
                if constexpr (N == 2) {
                    sampleFc = filterCoefficientsInline(p, v, s, C, calibrated, h);
                    movingG = sampleFc.g;
                    fcp = &sampleFc;
                } else {
                    fc = filterCoefficients(p, v, s, C, calibrated, h);
                }
            }
            const FilterCoefficients<V>& f = *fcp;

            // The ladders' input (Velmora_Ladder::tick, lane-wise).
            x = madd((f.k + 1.0f) * f.A, input,
                     eachScalar<V>([&](int32_t i) { return C[i][3] * 0.0001f; }));
            return f;
        }
    }

    // The rest of sample j after the ladders' step o: the filters' outputs
    // into the sources, and the outputs.
    [[gnu::always_inline]] void back(int32_t j, const FilterCoefficients<V>& f,
                                     const LadderOut<V>& o) {
        const int32_t k = slice * samples + j;
        // Into the sources: at every sample while a selector of the call
        // reads one of them; else at each slice's last sample, so that they
        // hold the last sample's values wherever they are read between
        // slices (the sequencer's morph), after the call (the CV rows) or
        // from the next call on. Computed only where stored: left to the
        // compiler, the split of the sample around the ladders cost SSE2's
        // default patch 39 instructions per oversampled voice-sample.
        // (The one comparison measured 2 instructions fewer per oversampled
        // voice-sample on the pairs and 6 more on SSE2's worst case, so
        // each keeps its own form.)
        const bool store =
            N == 2 ? j >= storeFrom : !Skip || s.filterOutputsRead || j == samples - 1;
        if (store) {
            const V kRes = f.k, z = f.z;
            const V y1 = o.y1, y2 = o.y2, y3 = o.y3, y4 = o.y4, u = o.u;

            const V lp24 = y4 * z;
            const V hp = (1.0f - kRes * 0.25f) * saturate((y1 - (u + y2) * 0.5f) * z);
            const V bp = (y1 - y2) * z;
            const V lp6 = y1 * z, lp12 = y2 * z, lp18 = y3 * z;
            if constexpr (count == 2) {
                // Both voices' 18 outputs as five runs of neighbouring
                // sources, shuffled in their registers: 12-15 (lp24 and hp
                // of slots 0, 1 interleaved), 44-47 (bp, lp6), 48-51
                // (lp12, lp18), 60-63 (lp24, hp of slots 2, 3), 64-65 (bp)
                // (36 single-lane stores took about 13 instructions per
                // oversampled voice-sample where every sample stores).
                const auto at = [&](int32_t n) { return [&, n](int32_t i) { return C[i] + n; }; };
                storeEach(V::unpackLow(lp24, hp), at(12));
                storeEach(V::lowPairs(bp, lp6), at(44));
                storeEach(V::lowPairs(lp12, lp18), at(48));
                storeEach(V::highPairs(lp24, hp), at(60));
                bp.storeHigh2(C[0] + 64, C[1] + 64);
            } else {
                for (int32_t i = 0; i < count; ++i) {
                    float* const Ci = C[i];
                    const auto lp24h = lp24.half(i);
                    storeLane<0>(Ci + 12, lp24h);
                    storeLane<1>(Ci + 14, lp24h);
                    storeLane<2>(Ci + 60, lp24h);
                    storeLane<3>(Ci + 61, lp24h);
                    const auto hph = hp.half(i);
                    storeLane<0>(Ci + 13, hph);
                    storeLane<1>(Ci + 15, hph);
                    storeLane<2>(Ci + 62, hph);
                    storeLane<3>(Ci + 63, hph);
                    const auto bph = bp.half(i);
                    storeLane<0>(Ci + 44, bph);
                    storeLane<1>(Ci + 45, bph);
                    storeLane<2>(Ci + 64, bph);
                    storeLane<3>(Ci + 65, bph);
                    const auto lp6h = lp6.half(i), lp12h = lp12.half(i), lp18h = lp18.half(i);
                    storeLane<0>(Ci + 46, lp6h);
                    storeLane<1>(Ci + 47, lp6h);
                    storeLane<0>(Ci + 48, lp12h);
                    storeLane<1>(Ci + 49, lp12h);
                    storeLane<0>(Ci + 50, lp18h);
                    storeLane<1>(Ci + 51, lp18h);
                }
            }
        }

        // 7. Outputs through the DC blockers: left and right of both
        // voices (or of the one, twice) in the four lanes of one register.
        {
            using H = typename V::Half;
            const float* const C0 = C[0];
            const float* const C1 = C[second];
            const H x = H::lanes(C0[s.outL] + C0[s.outLB], C0[s.outR] + C0[s.outRB],
                                 C1[s.outL] + C1[s.outLB], C1[s.outR] + C1[s.outRB]);
            const H y = (x - dcIn) + dcPole * dcOut;
            dcIn = x;
            dcOut = y;
            float* const o0 = v[0]->oversampled + 2 * k;
            storeLane<0>(o0, y);
            storeLane<1>(o0 + 1, y);
            if constexpr (count == 2) {
                float* const o1 = v[1]->oversampled + 2 * k;
                storeLane<2>(o1, y);
                storeLane<3>(o1 + 1, y);
            }
        }
    }

    // The running state back into the voices' records.
    void end() {
        storeEach(acc, [&](int32_t i) { return v[i]->accumulator; });
        storeEach(increment, [&](int32_t i) { return v[i]->lastIncrement; });
        float dc[2][4];
        dcIn.store(dc[0]);
        dcOut.store(dc[1]);
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t n = 0; n < 2; ++n) {
                v[i]->dcIn[n] = dc[0][2 * i + n];
                v[i]->dcOut[n] = dc[1][2 * i + n];
            }
        }
        Velmora_Ladder::State* ladder[N];
        for (int32_t i = 0; i < N; ++i) ladder[i] = v[i]->ladder;
        L.save(ladder, count);
        const V g = N == 2 && !filterStatic ? movingG : fc.g;
        for (int32_t i = 0; i < count; ++i)
            Velmora_FilterCalibration::recordCoefficient(g.half(i).lane0());
    }

private:
    // The paired filters' coefficients for a slice that holds them still:
    // out of line, so that the copy inlined into the sample is the only one
    // in the loops.
    // (Written in place: returned, the 16 vectors were copied into the
    // member once per slice.)
    [[gnu::noinline]] void coefficientsOfSlice() {
        fc = filterCoefficients(p, v, s, C, calibrated, h);
    }

    // The first voice's left and right in lanes 0, 1, the second's in 2, 3
    // (for one voice, a copy of the first).
    static typename V::Half dcLanes(const float a[2], const float b[2]) {
        return V::Half::lanes(a[0], a[1], b[0], b[1]);
    }

    static Ladder4<V> ladders(Velmora_OscVoice* const voices[]) {
        const Velmora_Ladder::State* l[N];
        for (int32_t i = 0; i < N; ++i) l[i] = voices[i]->ladder;
        return Ladder4<V>(l);
    }

    Velmora_Osc& engine;
    const Velmora_OscParams& p;
    Velmora_OscVoice* v[N];
    Velmora_OscSetup::CallState* c[N];
    float* C[N];
    const Slice<V> s;
    const int32_t samples;
    const int32_t shift;  // oversampled samples per base-rate sample: 1 << shift
    // Where noise and the stepped rows change (j & mask == 0), and the first
    // sample of a slice whose filter outputs go into the sources.
    const int32_t noiseMask, steppedMask, storeFrom;
    const bool calibrated;
    const typename V::Tables tables;
    RampSplit ramps[N];
    GlideSplit glides[N];
    int32_t slice = 0;
    bool fractalOff = false, pdStatic = false, filterStatic = false;
    Shape<V> shape0{};
    // Written before they are read (a slice that holds its coefficients
    // still computes fc at its start, one that moves them computes them
    // at every sample), so not cleared for each call.
    FilterCoefficients<V> fc;
    V movingG;  // the paired path's last g, while they move
    // The running state of the call.
    static constexpr int32_t second = count > 1 ? 1 : 0;  // the voice in lanes 2, 3
    V acc, increment;
    typename V::Half dcIn, dcOut;  // the DC blockers' previous input and output
    const typename V::Half dcPole;
    const V h;  // each voice's feedback high-pass coefficient
    Ladder4<V> L;
};

// One variant's sample loop over a slice, a function of its own: its body
// inlines a whole sample (the paired loop below, two), and with the four
// variants' loops in one function that function's optimisation and code
// generation, which grow faster than the function, made the AVX2 path the
// costliest unit of the build (about 100 s of CPU under the sanitizers,
// 56 s split). The call per slice is not measurable: the voice bench under
// callgrind counts the same instructions within 0.5 %.
template <int Still, bool Low, class V, bool Skip, int32_t Count>
[[gnu::noinline]] void samplesOf(VoiceRender<V, Skip, Count>& r, int32_t n) {
    for (int32_t j = 0; j < n; ++j) r.template sample<Still, Low>(j);
}

// The samples of the slice r has begun.
template <class V, bool Skip, int32_t Count>
void samplesOfSlice(VoiceRender<V, Skip, Count>& r) {
    const int32_t n = r.samplesPerSlice();
    if constexpr (V::kVoices == 2) {
        if (r.filterStill()) {
            if (r.lowReads()) {
                samplesOf<1, true>(r, n);
            } else {
                samplesOf<1, false>(r, n);
            }
        } else if (r.lowReads()) {
            samplesOf<0, true>(r, n);
        } else {
            samplesOf<0, false>(r, n);
        }
    } else {
        for (int32_t j = 0; j < n; ++j) r.sample(j);
    }
}

template <class V, bool Skip, int32_t Count = V::kVoices>
void renderVoices(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice* const v[],
                  Velmora_OscSetup::CallState* const c[]) {
    VoiceRender<V, Skip, Count> r(engine, p, v, c);
    for (int32_t slice = 0; slice < c[0]->call.slices; ++slice) {
        r.beginSlice(slice);
        samplesOfSlice(r);
    }
    r.end();
}

// Two pairs' calls of one patch over the same slices at the same
// oversampling and filter variant (the caller checks) in one sample loop,
// their ladders side by side (VoiceRender::sampleWith). A slice in which
// one pair holds its coefficients still and the other moves them, or whose
// reads differ, renders pair after pair: each pair's samples touch only
// its own voices, so the order between the pairs changes nothing.
// The paired variants' loops, out of line as samplesOf's.
template <int Still, bool Low, class V>
[[gnu::noinline]] void pairedSamplesOfSlice(VoiceRender<V, true, 2>& a, VoiceRender<V, true, 2>& b,
                                            int32_t n) {
    for (int32_t j = 0; j < n; ++j) a.template sampleWith<Still, Low>(b, j);
}

template <class V>
void renderTwoPairs(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice* const va[],
                    Velmora_OscSetup::CallState* const ca[], Velmora_OscVoice* const vb[],
                    Velmora_OscSetup::CallState* const cb[]) {
    VoiceRender<V, true, 2> a(engine, p, va, ca);
    VoiceRender<V, true, 2> b(engine, p, vb, cb);
    for (int32_t slice = 0; slice < ca[0]->call.slices; ++slice) {
        a.beginSlice(slice);
        b.beginSlice(slice);
        const int32_t n = a.samplesPerSlice();
        if (a.filterStill() != b.filterStill() || a.lowReads() != b.lowReads()) {
            samplesOfSlice(a);
            samplesOfSlice(b);
        } else if (a.filterStill()) {
            if (a.lowReads()) {
                pairedSamplesOfSlice<1, true>(a, b, n);
            } else {
                pairedSamplesOfSlice<1, false>(a, b, n);
            }
        } else if (a.lowReads()) {
            pairedSamplesOfSlice<0, true>(a, b, n);
        } else {
            pairedSamplesOfSlice<0, false>(a, b, n);
        }
    }
    a.end();
    b.end();
}

// One voice's call on four lanes.
template <class V, bool Skip = true>
void renderCallOn(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                  Velmora_OscSetup::CallState& c) {
    Velmora_OscVoice* const voices[1] = {&v};
    Velmora_OscSetup::CallState* const calls[1] = {&c};
    renderVoices<V, Skip>(engine, p, voices, calls);
}

// Two voices' calls (or one, b null: the second lanes idle) on the paired
// lanes.
template <class V>
void renderPairOn(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& va,
                  Velmora_OscSetup::CallState& ca, Velmora_OscVoice* vb,
                  Velmora_OscSetup::CallState* cb) {
    Velmora_OscVoice* const voices[2] = {&va, vb ? vb : &va};
    Velmora_OscSetup::CallState* const calls[2] = {&ca, cb ? cb : &ca};
    if (vb) {
        renderVoices<V, true, 2>(engine, p, voices, calls);
    } else {
        renderVoices<V, true, 1>(engine, p, voices, calls);
    }
}

}  // namespace
