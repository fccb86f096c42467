// The voice engine's per-sample signal path.
//
// Design rules:
// - Every unit kind with four slots (oscillators, mixers, filters, and the
//   four lag lanes) is one four-lane vector (Velmora_Simd.h): one pass of
//   the formulas computes all four slots, used or not.
// - Units run in a fixed order per oversampled sample (lags, oscillators,
//   utilities, mixers, filters, outputs); a unit sees this sample's value
//   of every source computed before it and the previous sample's of every
//   source after it. Each unit reads all four slots' inputs before it
//   writes any of its outputs, so slot 2 reading slot 1 sees the previous
//   sample, as it would in any order of slots.
// - The running state of the slice (accumulators, ladder memories) lives in
//   registers for the slice's 16 F samples and goes back to the voice's
//   record at its end; the ladder's record is one State per slot, turned
//   into lanes here.
// - Selectors are taken again from the parameter block at every slice and
//   limited to the source range: the block set-up validated them, but a
//   parameter may change on another thread in between, and an index outside
//   the sources would read beyond the voice's record.
// - Table positions are clamped with NaN mapped to 0 before they become
//   indices, so no input, however broken, reads outside a table.
// - Divisions and square roots are estimates with one refinement step
//   (Velmora_Simd.h): the filter's chain of saturators is the critical path
//   of every sample, and an exact square root and division cost about 25
//   cycles of latency each where the refined estimates take about 12. A
//   self-oscillating filter still sounds within 0.7 cent of its nominal
//   cutoff (tables measured with the exact scalar core; SoundQualityTest).
#include "Instrument/Velmora_OscSignalPath.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_Simd.h"
#include "ObjectLibrary/ZT_Polyphase.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace Velmora_OscSignalPath {

namespace {

using Velmora_Simd::V4;
using namespace Velmora_Simd;

// The engine's soft saturator over four lanes.
inline V4 saturate(V4 x) {
    const V4 x2 = x * x;
    const V4 e = x * (x2 * (x2 * 0.00985468f + 0.16489087f) + 1.0f);
    return e * rsqrt(e * e + 1.0f);
}

inline int32_t sourceIndex(int32_t s) {
    return (s > 0 && s < kVelmoraSources) ? s : 0;
}

// The four slots' sources of one input, and whether all four are "none":
// source 0, which nothing writes, so that its read is four zeros without
// the four loads (most inputs of most patches are unconnected).
struct Selector {
    int32_t index[4];
    bool none;
};

inline void indices(Selector& out, const int32_t in[4]) {
    out.none = true;
    for (int32_t k = 0; k < 4; ++k) {
        out.index[k] = sourceIndex(in[k]);
        out.none = out.none && out.index[k] == 0;
    }
}

inline V4 read(const float* C, const Selector& s) {
    return s.none ? V4(0.0f) : gather(C, s.index);
}

// Everything of a slice that stays fixed over its samples.
struct Slice {
    Selector pmSrc, fmSrc, pdSrc, volSrc, fractSrc;
    Selector lagIn;
    Selector in1A, in1B, inRM, ringSecond, in2A, in2B;
    Selector filterIn, filterInB, filterMod1, filterMod2, resSrc;
    int32_t outL, outLB, outR, outRB;
    int32_t shSource, shTrigger, quantiserSource, invSrc1, invSrc2, recSrc1, recSrc2;
    const float* table[4];
    V4 baseIncrement, pmScale, pmLinear, pmRelative, fractC, fractA, fractM, phaseOffset;
    V4 pd[12], pdDelta[12];
    bool pdSame;  // PDWv2 "Same" (or equal records) in every slot
    V4 attack, release, resModDepth;
};

void buildSlice(Slice& s, const Velmora_OscParams& p, const Velmora_OscSetup::CallState& c) {
    const Velmora_OscCall& call = c.call;
    indices(s.pmSrc, p.pmSource);
    indices(s.fmSrc, p.fmSource);
    indices(s.pdSrc, p.pdSource);
    indices(s.volSrc, p.volSource);
    int32_t fract[4];
    for (int32_t k = 0; k < 4; ++k) fract[k] = p.fractType[k] == 0 ? 0 : p.fractSource[k];
    indices(s.fractSrc, fract);
    indices(s.lagIn, p.lagInputs);
    indices(s.in1A, p.in1A);
    indices(s.in1B, p.in1B);
    indices(s.inRM, call.ringSource);
    indices(s.ringSecond, call.ringSecond);
    indices(s.in2A, p.in2A);
    indices(s.in2B, p.in2B);
    indices(s.filterIn, p.filterInput);
    indices(s.filterInB, p.filterInputB);
    // The third and fourth filter take their modulation once per call
    // (block set-up); their selectors name rows, not sources.
    const int32_t mod1[4] = {p.filterMod1[0], p.filterMod1[1], 0, 0};
    const int32_t mod2[4] = {p.filterMod2[0], p.filterMod2[1], 0, 0};
    const int32_t res[4] = {p.resSource[0], p.resSource[1], 0, 0};
    indices(s.filterMod1, mod1);
    indices(s.filterMod2, mod2);
    indices(s.resSrc, res);
    s.outL = sourceIndex(p.outSrc1);
    s.outLB = sourceIndex(p.out1B);
    s.outR = sourceIndex(p.outSrc2);
    s.outRB = sourceIndex(p.out2B);
    s.shSource = sourceIndex(p.shSource);
    s.shTrigger = sourceIndex(p.shTrigger);
    s.quantiserSource = sourceIndex(p.quantiserSource);
    s.invSrc1 = sourceIndex(p.invSrc1);
    s.invSrc2 = sourceIndex(p.invSrc2);
    s.recSrc1 = sourceIndex(p.recSrc1);
    s.recSrc2 = sourceIndex(p.recSrc2);
    for (int32_t k = 0; k < 4; ++k) s.table[k] = call.table[k];

    s.baseIncrement = V4::load(call.baseIncrement) * (1.0f / float(call.F));
    s.pmScale = V4::load(call.pmScale);
    s.pmLinear = V4::load(call.pmLinear);
    s.pmRelative = V4::load(call.pmRelative);
    s.fractC = V4::load(call.fractC);
    s.fractA = V4::load(call.fractA);
    s.fractM = V4::load(call.fractM);
    s.phaseOffset = V4::load(call.phaseOffset);
    s.pdSame = true;
    for (int32_t i = 0; i < 12; ++i) {
        for (int32_t k = 0; k < 4; ++k) s.pdSame = s.pdSame && call.pdDelta[k][i] == 0.0f;
        s.pd[i] = V4::lanes(call.pd[0][i], call.pd[1][i], call.pd[2][i], call.pd[3][i]);
        s.pdDelta[i] = V4::lanes(call.pdDelta[0][i], call.pdDelta[1][i], call.pdDelta[2][i],
                                 call.pdDelta[3][i]);
    }
    s.attack = V4::lanes(call.lagCoefficient[0][0], call.lagCoefficient[1][0],
                         call.lagCoefficient[2][0], call.lagCoefficient[3][0]);
    s.release = V4::lanes(call.lagCoefficient[0][1], call.lagCoefficient[1][1],
                          call.lagCoefficient[2][1], call.lagCoefficient[3][1]);
    s.resModDepth = V4::load(call.resModDepth);
}

// The ladder memories of the four slots as lanes.
struct Ladder4 {
    V4 s1, s2, s3, s4, t1, t2;

    explicit Ladder4(const Velmora_Ladder::State* l)
        : s1(V4::lanes(l[0].s1, l[1].s1, l[2].s1, l[3].s1)),
          s2(V4::lanes(l[0].s2, l[1].s2, l[2].s2, l[3].s2)),
          s3(V4::lanes(l[0].s3, l[1].s3, l[2].s3, l[3].s3)),
          s4(V4::lanes(l[0].s4, l[1].s4, l[2].s4, l[3].s4)),
          t1(V4::lanes(l[0].t1, l[1].t1, l[2].t1, l[3].t1)),
          t2(V4::lanes(l[0].t2, l[1].t2, l[2].t2, l[3].t2)) {}

    void save(Velmora_Ladder::State* l) const {
        float a[6][4];
        s1.store(a[0]);
        s2.store(a[1]);
        s3.store(a[2]);
        s4.store(a[3]);
        t1.store(a[4]);
        t2.store(a[5]);
        for (int32_t k = 0; k < 4; ++k)
            l[k] = {a[0][k], a[1][k], a[2][k], a[3][k], a[4][k], a[5][k]};
    }
};

// The filters' coefficient of four cutoffs from the calibrated curve.
inline V4 curveCoefficient(const float* curve, V4 cutoff) {
    const V4 u = clamp(cutoff, 0.0f, Velmora_FilterCalibration::kMaxCutoff) *
                 (1.0f / Velmora_FilterCalibration::kStep);
    int32_t i[4];
    toIndices(u, i);
    const V4 t = u - V4(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(i))));
    __m128 a = _mm_loadu_ps(curve + 4 * i[0]);
    __m128 b = _mm_loadu_ps(curve + 4 * i[1]);
    __m128 f = _mm_loadu_ps(curve + 4 * i[2]);
    __m128 d = _mm_loadu_ps(curve + 4 * i[3]);
    _MM_TRANSPOSE4_PS(a, b, f, d);
    return ((V4(a) * t - V4(b)) * t + V4(f)) * t + V4(d);
}

// The uncalibrated coefficient: tan of the half angle, by its series.
inline V4 formulaCoefficient(V4 cutoff, float scale) {
    const V4 w = exp2((cutoff - V4(Velmora_Ladder::kReferencePitch)) * (1.0f / 12.0f)) * scale;
    const V4 y = min(w, V4(Velmora_Ladder::kMaxHalfAngle)) * 0.5f;
    const V4 y2 = y * y;
    return y * (y2 * (y2 * 0.13333334f + 0.33333334f) + 1.0f);
}

// The phase-distortion breakpoints of the active records for a PD value:
// b0, b1, b2, 1 / M and 1 / the slope.
struct Shape {
    V4 b0, b1, b2, invM, invS;
};

inline Shape shapeOf(const V4* f, const Velmora_OscVoice& v, V4 dIn) {
    const V4 cc =
        1.0f - clamp(V4::load(v.pdValue.value) + V4::load(v.pdDepth.value) * dIn, 0.0f, 1.0f);
    const V4 M = 1.0f - f[11] * (1.0f - cc * cc);
    Shape sh;
    sh.b0 = f[0] * M;
    sh.b1 = f[1] * M + f[2];
    sh.b2 = f[3] * M + f[4];
    sh.invM = rcp(M);
    sh.invS = rcp(f[6] * M + f[7]);
    return sh;
}

// What the four ladders take from their cutoffs, resonances and input
// gains for one sample.
struct FilterCoefficients {
    V4 g, G, gG, k, feedback, A, z;
};

FilterCoefficients filterCoefficients(const Velmora_OscParams& p, const Velmora_OscVoice& v,
                                      const Slice& s, const float* C, bool calibrated, float h) {
    V4 cutoff = V4::load(v.cutoff.value) + V4::load(v.filterMod1.value) * read(C, s.filterMod1) +
                V4::load(v.filterMod2.value) * read(C, s.filterMod2);
    if (p.filterLink == 1 || p.filterLink == 2) {
        float co[4];
        cutoff.store(co);
        const float c0 = co[0], c1 = co[1];
        if (p.filterLink == 1) {
            co[1] = c0 + c1;
        } else {
            co[0] = c0 - c1 * 0.5f;
            co[1] = c0 + c1 * 0.5f;
        }
        cutoff = V4::load(co);
    }
    FilterCoefficients f;
    f.g =
        calibrated ? curveCoefficient(p.curve, cutoff) : formulaCoefficient(cutoff, v.filterScale);
    f.G = rcp(f.g + 1.0f);
    f.gG = f.g * f.G;
    f.k = max(V4::load(v.resonance.value) + read(C, s.resSrc) * s.resModDepth, V4(0.0f));
    const V4 gG2 = f.gG * f.gG;
    f.feedback = rcp(1.0f - f.k * 4.0f * gG2 * gG2 * (h * h));
    f.A = V4::load(v.inputGain.value);
    f.z = V4(_mm_sqrt_ps(rsqrt(f.A).v));
    return f;
}

inline bool still(const Velmora_Ramp4& r) {
    return r.step[0] == 0.0f && r.step[1] == 0.0f && r.step[2] == 0.0f && r.step[3] == 0.0f;
}

inline void scatter(float* C, V4 x, int32_t a, int32_t b, int32_t c, int32_t d) {
    float t[4];
    x.store(t);
    C[a] = t[0];
    C[b] = t[1];
    if (c >= 0) C[c] = t[2];
    if (d >= 0) C[d] = t[3];
}

inline float floorScalar(float x) {
    return floor(V4(x)).lane0();
}

}  // namespace

void renderSlice(const Velmora_OscParams& p, Velmora_OscVoice& v,
                 const Velmora_OscSetup::CallState& c, int32_t slice, ZT_RenderInfo*) {
    Slice s;
    buildSlice(s, p, c);
    const Velmora_OscCall& call = c.call;
    float* const C = v.sources;
    const int32_t samples = 16 * call.F;
    const float quantiserSteps = p.quantiserSteps;
    const float quantiserStep = call.quantiserStep;
    const float h = v.highPass;
    const float dcPole = call.dcPole;
    const bool calibrated = call.calibrated;

    // The fractal factor 2^G is exactly 1 for the whole slice when G stays
    // 0: no fractal amount, no ramp towards one, no modulation source.
    bool fractalOff = s.fractSrc.none;
    for (int32_t k = 0; k < 4; ++k) {
        fractalOff = fractalOff && v.fractAmount.value[k] == 0.0f && v.fractAmount.step[k] == 0.0f;
    }

    // The phase-distortion breakpoints stay the same for the slice when one
    // record pair serves both halves and neither a ramp nor a source moves
    // the PD value.
    const bool pdStatic = s.pdSame && still(v.pdValue) && s.pdSrc.none;
    const Shape shape0 = pdStatic ? shapeOf(s.pd, v, V4(0.0f)) : Shape{};

    // The filters' coefficients stay as they are for the whole slice when
    // no ramp moves them and no source modulates them: computed once.
    const bool filterStatic = still(v.cutoff) && still(v.resonance) && still(v.inputGain) &&
                              s.filterMod1.none && s.filterMod2.none && s.resSrc.none;
    FilterCoefficients fc{};
    if (filterStatic) fc = filterCoefficients(p, v, s, C, calibrated, h);

    V4 acc = V4::load(v.accumulator);
    V4 increment = V4::load(v.lastIncrement);
    Ladder4 L(v.ladder);

    for (int32_t j = 0; j < samples; ++j) {
        const int32_t k = slice * samples + j;
        Velmora_OscSetup::advanceSample(v, c, k);

        // 2. Lags.
        {
            const V4 y = V4::load(C + 24);
            const V4 x = read(C, s.lagIn);
            const V4 coef = select(lessThan(y, x), s.attack, s.release);
            (x + (y - x) * coef).store(C + 24);
        }

        // 3, 4. Oscillators.
        {
            const V4 pIn = read(C, s.pmSrc);
            const V4 qIn = read(C, s.fmSrc);
            const V4 dIn = read(C, s.pdSrc);
            const V4 vIn = read(C, s.volSrc);
            const V4 rIn = read(C, s.fractSrc);

            const V4 pm = pIn * V4::load(v.pmDepth.value);
            // Without a modulation source the power of two is exactly 1.
            const V4 fm = s.fmSrc.none ? V4(1.0f) : exp2(qIn * V4::load(v.fmDepth.value));
            increment = s.baseIncrement * fm * (s.pmRelative * pm + 1.0f);
            acc = acc + increment + s.pmLinear * pm;
            const V4 phase = frac(s.pmScale * pm + acc + s.phaseOffset);

            const V4 G =
                max(V4::load(v.fractAmount.value) + V4::load(v.fractDepth.value) * rIn, V4(0.0f));
            const V4 K = frac(fractalOff ? phase : exp2(G) * phase) * 2.0f;
            const V4 second = notLessThan(K, V4(1.0f));
            const V4 N = K - onlyWhere(second, V4(1.0f));
            V4 f[12];
            for (int32_t i = 0; i < 12; ++i)
                f[i] = s.pdSame ? s.pd[i] : s.pd[i] + onlyWhere(second, s.pdDelta[i]);

            const Shape sh = pdStatic ? shape0 : shapeOf(f, v, dIn);
            const V4 w =
                select(lessThan(N, sh.b0), N * f[5] * sh.invM,
                       select(lessThan(N, sh.b1), V4(0.5f),
                              select(lessThan(N, sh.b2), (N - sh.b1) * sh.invS + 0.5f, V4(0.0f))));

            const V4 position = min(max(frac(w) * 2048.0f, V4(0.0f)), V4(2048.0f));
            int32_t i[4];
            toIndices(position, i);
            const V4 fr = position -
                          V4(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(i))));
            const V4 t0 =
                V4::lanes(s.table[0][i[0]], s.table[1][i[1]], s.table[2][i[2]], s.table[3][i[3]]);
            const V4 t1 = V4::lanes(s.table[0][i[0] + 1], s.table[1][i[1] + 1],
                                    s.table[2][i[2] + 1], s.table[3][i[3] + 1]);
            const V4 t = t0 + (t1 - t0) * fr;

            const V4 windowF = min(abs(1.0f - phase * s.fractA) * s.fractM + s.fractC, V4(1.0f));
            const V4 windowR = min(abs(1.0f - f[8] * N) * f[10] + f[9], V4(1.0f));
            const V4 raw = windowF * windowR * (t + 1.0f) - V4(1.0f);
            const V4 level =
                max(V4::load(v.volume.value) + V4::load(v.vmDepth.value) * vIn, V4(0.0f));
            raw.store(C + 4);
            (raw * level).store(C + 8);
        }

        // 5. Utilities: sample-and-hold, quantiser, inverters, rectifiers.
        {
            const float trigger = C[s.shTrigger];
            if (trigger > 0.0f && v.shPrevious <= 0.0f) C[55] = C[s.shSource];
            v.shPrevious = trigger;
            C[54] = floorScalar(C[s.quantiserSource] * quantiserSteps + 0.5f) * quantiserStep;
            const float i1 = -C[s.invSrc1], i2 = -C[s.invSrc2];
            const float r1 = std::fabs(C[s.recSrc1]), r2 = std::fabs(C[s.recSrc2]);
            C[20] = i1;
            C[21] = i2;
            C[22] = r1;
            C[23] = r2;
        }

        // Mixers.
        {
            const V4 a = read(C, s.in1A) + read(C, s.in1B);
            const V4 b = read(C, s.in2A) + read(C, s.in2B);
            const V4 ring = read(C, s.inRM);
            const V4 ring2 = read(C, s.ringSecond);
            const V4 g1 = V4::load(v.gain1.value);
            const V4 g2 = V4::load(v.gain2.value);
            const V4 out = b * ((g2 - V4(1.0f)) * ring2 + 1.0f) + a * ((1.0f - g1) * ring + g1);
            clamp(out, -10.0f, 10.0f).store(C + 16);
        }

        // 6. Filters.
        {
            const V4 input = read(C, s.filterIn) + read(C, s.filterInB);
            if (!filterStatic) fc = filterCoefficients(p, v, s, C, calibrated, h);
            const V4 g = fc.g, G = fc.G, gG = fc.gG, kRes = fc.k, A = fc.A, z = fc.z;

            // One sample of the four ladders (Velmora_Ladder::tick, lane-wise).
            const V4 x = V4(C[3] * 0.0001f) + (kRes + 1.0f) * A * input;
            // g G once: one multiply less per stage on the sample's critical path.
            const V4 e = ((((saturate(x) * g + L.s1) * gG + L.s2) * gG + L.s3) * gG + L.s4) * G;
            const V4 eh = (e - L.t1) * h;
            const V4 q = (eh + L.t2) * h * fc.feedback;
            const V4 q2 = q * q;
            const V4 qs = q * (q2 * (q2 * 0.00985468f + 0.16489087f) + 1.0f);
            const V4 u = x - kRes * 4.0f * qs * rsqrt(qs * qs + 1.0f);
            const V4 y1 = (g * 4.0f * saturate(u * 0.25f) + L.s1) * G;
            const V4 y2 = (g * 3.0f * saturate(y1 * (1.0f / 3.0f)) + L.s2) * G;
            const V4 y3 = (g * 2.0f * saturate(y2 * 0.5f) + L.s3) * G;
            const V4 y4 = (g * saturate(y3) + L.s4) * G;
            L.s1 = y1 * 2.0f - L.s1;
            L.s2 = y2 * 2.0f - L.s2;
            L.s3 = y3 * 2.0f - L.s3;
            L.s4 = y4 * 2.0f - L.s4;
            const V4 a1 = (y4 - L.t1) * h;
            L.t1 = (y4 - a1) * 2.0f - L.t1;
            const V4 a2 = a1 - (a1 - L.t2) * h;
            L.t2 = a2 * 2.0f - L.t2;

            scatter(C, y4 * z, 12, 14, 60, 61);
            scatter(C, (1.0f - kRes * 0.25f) * saturate((y1 - (u + y2) * 0.5f) * z), 13, 15, 62,
                    63);
            scatter(C, (y1 - y2) * z, 44, 45, 64, 65);
            scatter(C, y1 * z, 46, 47, -1, -1);
            scatter(C, y2 * z, 48, 49, -1, -1);
            scatter(C, y3 * z, 50, 51, -1, -1);
        }

        // 7. Outputs through the DC blockers.
        {
            const float l = C[s.outL] + C[s.outLB];
            const float r = C[s.outR] + C[s.outRB];
            const float yl = l - v.dcIn[0] + dcPole * v.dcOut[0];
            const float yr = r - v.dcIn[1] + dcPole * v.dcOut[1];
            v.dcIn[0] = l;
            v.dcIn[1] = r;
            v.dcOut[0] = yl;
            v.dcOut[1] = yr;
            v.oversampled[2 * k] = yl;
            v.oversampled[2 * k + 1] = yr;
        }
    }

    acc.store(v.accumulator);
    increment.store(v.lastIncrement);
    L.save(v.ladder);
    Velmora_FilterCalibration::recordCoefficient(fc.g.lane0());
}

void finishCall(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                const Velmora_OscSetup::CallState& c, ZT_RenderInfo* ri) {
    const Velmora_OscCall& call = c.call;
    const int32_t frames = ZT_UNIT_FRAMES * call.slices;
    if (call.F == 4) {
        ZT_Polyphase::decimate4x(call.left, call.right, v.oversampled, frames, v.decimator[0],
                                 v.decimator[1]);
    } else {
        ZT_Polyphase::decimate2x(call.left, call.right, v.oversampled, frames, v.decimator[0]);
    }

    // CV rows: from the previous call's targets to this call's, reached at
    // the call's last value.
    const float* C = v.sources;
    const float target[2] = {C[sourceIndex(p.cvSrc1)], C[sourceIndex(p.cvSrc2)]};
    const int32_t n = 4 * call.slices;
    for (int32_t i = 0; i < 2; ++i) {
        const float from = call.fromReset ? target[i] : v.cvPrevious[i];
        v.cvPrevious[i] = target[i];
        const int32_t number = p.cvRow + i;
        if (number <= 0 || number >= ri->blockRecordCount) continue;
        float* lane = ri->lane(number) + 4 * call.firstSlice;
        const float step = (target[i] - from) / float(n);
        for (int32_t j = 0; j < n - 1; ++j) lane[j] = from + step * float(j + 1);
        lane[n - 1] = target[i];
    }

    // Accumulators back into [0, 1); the engine's free-running phases take
    // this voice's, for a voice that starts in the "catch" mode.
    const V4 acc = frac(V4::load(v.accumulator));
    acc.store(v.accumulator);
    float phase[4];
    frac(acc + V4::load(call.phaseOffset)).store(phase);
    for (int32_t k = 0; k < 4; ++k) engine.setFreePhase(k, phase[k]);
}

}  // namespace Velmora_OscSignalPath
