#include "Instrument/Velmora_OscSetup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_OscSignalPath.h"
#include "ObjectLibrary/ZT_FastMath.h"
#include "ObjectLibrary/ZT_TapMaps.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_RoutingRecord.h"
#include "ZentrixFrame/ZT_SharedRandom.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace Velmora_OscSetup {

const float kPhaseDistortion[8][12] = {
    // f0    f1    f2   f3   f4   f5   f6    f7   f8   f9   f10  f12
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.99f},    // Saw
    {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.99f},     // Square
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.96f},     // Impulse
    {0.75f, 0.75f, 0.0f, 0.0f, 1.0f, 2.0f, -1.5f, 2.0f, 0.0f, 0.0f, 1.0f, 0.97f},  // 2Pulse
    {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.99f},     // HalfSaw
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.995f},    // Res I
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, 1.0f, -1.0f, 0.995f},   // Res II
    {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.995f},    // Res III
};

namespace {

// Built while the program loads, so that the audio thread never computes
// it (2,052 cosines) or waits for its construction.
struct CosineTable {
    float values[ZT_TapMaps::kStride];
    CosineTable() {
        for (int32_t n = 0; n < ZT_TapMaps::kStride; ++n) {
            values[n] =
                float(-std::cos(2.0 * std::numbers::pi * double(n) / double(ZT_TapMaps::kLength)));
        }
    }
};
const CosineTable g_cosine;

const float kZeroLane[ZT_LANE_ENTRIES] = {};

// A lane of the render record, or zeros for none (0) and numbers beyond
// the record's lanes.
const float* row(const ZT_RenderInfo* ri, int32_t number) {
    if (number <= 0 || number >= ri->blockRecordCount) return kZeroLane;
    return ri->lane(number);
}

// The 82 source selectors of the parameter block lie side by side, from
// the oscillators' PMSrc to SHTrg1 (items 9 to 14 of the block), so that
// the set-up validates and counts them in one run over 82 integers (a
// walk over the 17 columns and 14 single fields took about 8 instructions
// per oversampled voice-sample of the default patch, callgrind).
constexpr int32_t kSelectorCount = 82;
static_assert(offsetof(Velmora_OscParams, shTrigger) - offsetof(Velmora_OscParams, pmSource) ==
              sizeof(int32_t) * (kSelectorCount - 1));
static_assert(offsetof(Velmora_OscParams, filterMod1) - offsetof(Velmora_OscParams, pmSource) ==
              sizeof(int32_t) * 52);
static_assert(offsetof(Velmora_OscParams, resSource) - offsetof(Velmora_OscParams, pmSource) ==
              sizeof(int32_t) * 60);
// Whether each of the 82 counts toward its source's usage: all but the
// third and fourth filters' FMSrc1, FMSrc2 and ResSrc (52 + 2, 3; 56 + 2,
// 3; 60 + 2, 3), which name modulation rows.
constexpr auto kCountsForUsage = [] {
    std::array<uint8_t, kSelectorCount> t{};
    for (int32_t i = 0; i < kSelectorCount; ++i) t[size_t(i)] = 1;
    for (int32_t i : {54, 55, 58, 59, 62, 63}) t[size_t(i)] = 0;
    return t;
}();

// isAvailable as a table over the sources: one load per selector.
constexpr auto kAvailableSource = [] {
    std::array<uint8_t, kVelmoraSources> t{};
    for (int32_t n = 0; n < kVelmoraSources; ++n) t[size_t(n)] = isAvailable(n) ? 1 : 0;
    return t;
}();

// x modulo 8 in [0, 8), exact for any finite x.
double wrap8(double x) {
    // Already there (the running morph phase, nearly always): fmod would
    // return x itself, at the cost of a library call per slice and voice.
    if (x >= 0.0 && x < 8.0) return x;
    const double m = std::fmod(x, 8.0);
    return m < 0.0 ? m + 8.0 : m;
}

float fraction(double x) {
    return float(x - std::floor(x));
}

// The table an oscillator reads: the cosine, or the tap-map table whose
// harmonics stay below the oversampled Nyquist frequency at the slot's last
// increment (thresholds 0.75/2048 * 2^j, j = 0 .. 8).
const float* waveTable(const Velmora_OscParams& p, const Velmora_OscVoice& v, int32_t slot) {
    const int32_t choice = p.map[slot];
    if (choice <= 0 || choice > 2 || !p.tapMaps[choice - 1]) return cosineTable();
    int32_t k = 0;
    float threshold = 0.75f / 2048.0f;
    for (int32_t j = 0; j < 9; ++j, threshold *= 2.0f) {
        if (v.lastIncrement[slot] > threshold) ++k;
    }
    return p.tapMaps[choice - 1]->acquire() + k * ZT_TapMaps::kStride;
}

float oscillatorFrequency(const Velmora_OscParams& p, int32_t slot, float P, double tempo) {
    const float b = 110.0f * ZT_FastMath::fastExp2((P - 69.0f) * (1.0f / 12.0f));
    const float u = p.tune[slot];
    float f;
    switch (p.tuneMode[slot]) {
        case 1:
            f = b * std::max(1.0f, u + 1.0f);
            break;
        case 2:
            f = b / std::max(1.0f, u + 1.0f);
            break;
        case 3:
            f = std::max(0.0f, u);
            break;
        case 4:
            f = std::max(0.0f, float(double(u) * tempo / 480.0));
            break;
        default:
            f = 110.0f * ZT_FastMath::fastExp2((P + u - 69.0f) * (1.0f / 12.0f));
            break;
    }
    const float w = p.fine[slot];
    switch (p.fineType[slot]) {
        case 1:
            f += 0.1f * w;
            break;
        case 2:
            f += float(double(w) * tempo / 480.0);
            break;
        case 3:
            if (w >= 0.0f) {
                f *= w;
            } else if (w <= -1.0f) {
                f /= -w;
            }
            break;
        default:
            f *= ZT_FastMath::fastExp2(0.02f * w * (1.0f / 12.0f));
            break;
    }
    return f;
}

void setRamp(Velmora_Ramp4& r, const float target[4], bool fromReset, float perSample) {
    for (int32_t k = 0; k < 4; ++k) {
        if (fromReset) r.value[k] = target[k];
        r.step[k] = (target[k] - r.value[k]) * perSample;
    }
}

void resetVoice(const Velmora_OscParams& p, Velmora_OscVoice& v, const Velmora_Osc& engine,
                int32_t F, float rate) {
    for (int32_t s = 2; s < kVelmoraSources; ++s) v.sources[s] = 0.0f;
    v.sources[Velmora_Osc::kCurrent] = 1.0f;
    for (int32_t slot = 0; slot < 4; ++slot) {
        float phase = 0.0f;
        if (p.reset[slot] == 2) {
            phase = engine.freePhase(slot);
        } else if (p.reset[slot] == 0) {
            phase = ZT_SharedRandom::next();
            if (phase >= 1.0f) phase = 0.0f;
        }
        v.accumulator[slot] = phase;
        v.ladder[slot] = Velmora_Ladder::State{};
    }
    const float oversampled = float(F) * rate;
    v.filterScale = Velmora_Ladder::angleScale(oversampled);
    v.highPass = Velmora_Ladder::highPassCoefficient(p.filterHP, oversampled);
    v.decimator[0].reset();
    v.decimator[1].reset();
    v.dcIn[0] = v.dcIn[1] = v.dcOut[0] = v.dcOut[1] = 0.0f;
    v.shPrevious = 0.0f;
    // The lane gates are taken as off after a reset (a gate-on closed them
    // with messages already).
    for (uint8_t& g : v.laneGate) g = 0;
}

void setUpSequencer(const Velmora_OscParams& p, Velmora_OscVoice& v, CallState& c,
                    const ZT_RenderInfo* ri) {
    Sequencer& s = c.seq;
    s.lanes = 0;
    int32_t end = 0;
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t source = Velmora_Osc::kSeq4 + n;
        if (n < 3 && v.usage[source] == 0) continue;
        const int32_t j = s.lanes++;
        s.source[j] = source;
        s.offset[j] = end;
        s.length[j] = 4 * (n + 1) - end;
        s.rate[j] = 1.0 / double(std::max(1, p.seqMultiply[n]));
        end = 4 * (n + 1);
    }
    const double T = ri->invSampleRateD;
    const double tempo = ri->tempo > 0.0 ? ri->tempo : 0.0;
    const double divide = double(p.seqDivide);
    switch (p.seqTime) {
        case 1:
            s.clock = divide * 4.0 * T * tempo / 60.0;
            break;
        case 2:
            s.clock = divide * 16.0 * T;
            break;
        default:
            s.clock = divide * 64.0 * T * tempo / 60.0;
            break;
    }
    s.morphIncrement = double(p.seqMorphDepth) * tempo / 480.0 * 16.0 * T;
    s.morph = p.seqMorph;
    s.morphDepth = p.seqMorphDepth;

    if (!c.call.fromReset) return;
    const double quarterPerSlice = T * 16.0 * tempo / 60.0;
    if (p.seqGate == 2) {
        v.morphPhase = 0.0;
        for (double& phase : v.lanePhase) phase = 0.0;
    } else if (p.seqGate == 1) {
        for (int32_t j = 0; j < s.lanes; ++j) {
            double phase = 0.0;
            if (quarterPerSlice > 0.0) {
                const double steps = s.rate[j] * s.clock * ri->currentQuarter / quarterPerSlice;
                phase = double(fraction(steps / s.length[j])) * s.length[j];
            }
            v.lanePhase[j] = std::isfinite(phase) ? phase : 0.0;
        }
        v.morphPhase = 0.0;
    }
    for (int32_t j = 0; j < 4; ++j) {
        v.lastStep[j] = -1;
        v.laneValue[j] = 0.0f;
    }
}

// 6, 7. Selectors of sources this product does not compute become 0;
// the usage counts (the third and fourth filters' modulation selectors
// name rows, not sources, and do not count).
void countSourceUsage(Velmora_OscParams& p, Velmora_OscVoice& v) {
    std::memset(v.usage, 0, sizeof v.usage);
    int32_t* const selectors = p.pmSource;
    for (int32_t i = 0; i < kSelectorCount; ++i) {
        uint32_t s = uint32_t(selectors[i]);
        if (s >= uint32_t(kVelmoraSources) || !kAvailableSource[s]) selectors[i] = int32_t(s = 0);
        v.usage[s] = uint8_t(v.usage[s] + kCountsForUsage[size_t(i)]);
    }
}

// 9. Noise for the call's host-rate samples: the shared generator's
// state and the pink filter in locals for the loop (through the record
// every value took a load and a store of each, the compiler unable to
// tell the noise rows from the filter's fields).
void fillCallNoise(Velmora_OscVoice& v, int32_t count) {
    uint32_t white = Velmora_Noise::g_whiteState.load(std::memory_order_relaxed);
    Velmora_Noise::Pink pink = v.pink;
    for (int32_t i = 0; i < ZT_UNIT_FRAMES * count; ++i) {
        const float w = Velmora_Noise::whiteStep(white);
        v.noise[i][0] = pink.next(w);
        v.noise[i][1] = w;
    }
    v.pink = pink;
    Velmora_Noise::g_whiteState.store(white, std::memory_order_relaxed);
}

// The rows stepped at control rate, and the gliding rows' values at
// each slice's end.
void copyControlRows(const Velmora_OscParams& p, CallState& c, const ZT_RenderInfo* ri,
                     int32_t first, int32_t count) {
    const int32_t steppedRows[8] = {p.vibratoRow,     p.vibratoRow + 1, p.vibratoRow + 2,
                                    p.vibratoRow + 4, p.vibratoRow + 5, p.vibratoRow + 6,
                                    p.map1Row,        p.map2Row};
    for (int32_t i = 0; i < 8; ++i) {
        std::memcpy(c.stepped[i], row(ri, steppedRows[i]) + 4 * first,
                    sizeof(float) * 4 * size_t(count));
    }
    const int32_t glidingRows[15] = {
        p.envelopeRow,   p.envelopeRow + 1, p.envelopeRow + 2, p.envelopeRow + 3, p.modWheelRow,
        p.pitchWheelRow, p.keyRow,          p.velocityRow + 1, p.breathRow,       p.gateRow,
        p.expressionRow, p.ramp1Row,        p.ramp2Row,        p.keyRow + 1,      0};
    const float* gliding[15];
    for (int32_t i = 0; i < 15; ++i) gliding[i] = row(ri, glidingRows[i]);
    for (int32_t slice = 0; slice < count; ++slice) {
        const int32_t at = 4 * (first + slice) + 3;
        for (int32_t i = 0; i < 15; ++i) c.rowTarget[slice][i] = gliding[i][at];
    }
}

// The values the call's ramps reach at its last sample.
struct RampTargets {
    float volume[4], pdValue[4], pmDepth[4], pdDepth[4], vmDepth[4], fract[4], fractDepth[4],
        fmDepth[4];
    float g1[4], g2[4];
    float cutoff[4], resonance[4], inputGain[4], mod1[4], mod2[4];
};

// 11. Oscillators.
void setUpOscillators(Velmora_OscParams& p, const Velmora_OscVoice& v, Velmora_OscCall& call,
                      const ZT_RenderInfo* ri, int32_t first, RampTargets& t) {
    const float rate = ri->sampleRate;
    const float F = float(call.F);
    const float* keyA = row(ri, p.keyRow);
    const float* keyB = row(ri, p.keyRow + 1);
    const float vibrato = row(ri, p.vibratoRow)[4 * first];
    static constexpr float kFmRange[3] = {1.0f / 600.0f, 1.0f / 120.0f, 1.0f / 12.0f};
    static constexpr float kPmScale[8] = {0.03f, 0.3f, 3.0f, 0, 0, 0, 0, 0};
    static constexpr float kPmLinear[8] = {0, 0, 0, 100.0f, 1000.0f, 0, 0, 0};
    static constexpr float kPmRelative[8] = {0, 0, 0, 0, 0, 0.5f, 5.0f, 10.0f};
    static constexpr float kFractal[4][3] = {{0, 0, 1}, {0, 1, 1}, {1, 2, -1}, {0, 1, 2}};
    for (int32_t k = 0; k < 4; ++k) {
        call.table[k] = waveTable(p, v, k);
        const float key = (k & 1) ? keyB[4 * first] : keyA[4 * first];
        const float P = 64.0f * key + 64.0f + 2.0f * (p.vibratoDepth * 0.005f) * vibrato;
        if (k == 0) Velmora_FilterCalibration::recordPitch(P);
        const float f = oscillatorFrequency(p, k, P, ri->tempo);
        call.baseIncrement[k] = std::min(std::max(f, 0.0f), rate * 0.5f) / rate;
        if (!(call.baseIncrement[k] >= 0.0f)) call.baseIncrement[k] = 0.0f;  // NaN
        if (p.fmRes[k] > 2 || p.fmRes[k] < 0) p.fmRes[k] = 0;
        if (p.pmRes[k] > 7 || p.pmRes[k] < 0) p.pmRes[k] = 0;
        const int32_t pm = p.pmRes[k];
        call.pmScale[k] = kPmScale[pm];
        call.pmLinear[k] = kPmLinear[pm] * 4.0f / (F * rate);
        call.pmRelative[k] = kPmRelative[pm];
        const int32_t type = std::clamp(p.fractType[k], 0, 3);
        call.fractC[k] = kFractal[type][0];
        call.fractA[k] = kFractal[type][1];
        call.fractM[k] = kFractal[type][2];
        t.fract[k] = type != 0 ? p.fractValue[k] : 0.0f;
        const int32_t w1 = std::clamp(p.pdWave1[k], 0, 7);
        const int32_t w2 = p.pdWave2[k] <= 0 ? w1 : std::min(p.pdWave2[k] - 1, 7);
        for (int32_t i = 0; i < 12; ++i) {
            call.pd[k][i] = kPhaseDistortion[w1][i];
            call.pdDelta[k][i] = kPhaseDistortion[w2][i] - kPhaseDistortion[w1][i];
        }
        t.volume[k] = std::clamp(p.volume[k], 0.0f, 100.0f) * 0.01f;
        t.pdValue[k] = p.pdValue[k] * 0.01f;
        t.pmDepth[k] = p.pmDepth[k] * 0.01f;
        t.pdDepth[k] = p.pdDepth[k] * 0.01f;
        t.vmDepth[k] = p.vmDepth[k] * 0.01f;
        t.fractDepth[k] = p.fractDepth[k];
        t.fmDepth[k] = p.fmDepth[k] * kFmRange[p.fmRes[k]];
        call.phaseOffset[k] = p.phase[k] * 0.01f;
    }
}

// 12. Mixers.
void setUpMixers(const Velmora_OscParams& p, Velmora_OscCall& call, RampTargets& t) {
    for (int32_t k = 0; k < 4; ++k) {
        call.ringSource[k] = p.inRM[k];
        call.ringSecond[k] = p.inRM[k] != 0 ? p.inRM[k] : Velmora_Osc::kCurrent;
        t.g1[k] = p.gain12[k] * 0.01f;
        t.g2[k] = p.gain34[k] * 0.01f;
        if (p.inRM[k] != 0) {
            t.g1[k] = 1.0f - t.g1[k];
            t.g2[k] = 1.0f - t.g2[k];
        }
    }
}

// 13. Lags: 99 % of a step in t x 10 ms, t = 2^time - 1.
void setUpLags(const Velmora_OscParams& p, Velmora_OscCall& call, float rate) {
    const float F = float(call.F);
    for (int32_t lane = 0; lane < 4; ++lane) {
        const int32_t lag = lane / 2;
        for (int32_t i = 0; i < 2; ++i) {
            const float t = ZT_FastMath::fastExp2(p.lagTimes[2 * lag + i]) - 1.0f;
            call.lagCoefficient[lane][i] =
                t > 0.0f ? float(std::exp(-4.605170185988091 / (double(t) * 0.01 * rate * F)))
                         : 0.0f;
        }
    }
}

// 14. Filters.
void setUpFilters(const Velmora_OscParams& p, Velmora_OscCall& call, const ZT_RenderInfo* ri,
                  int32_t first, bool calibrated, RampTargets& t) {
    const float* keyA = row(ri, p.keyRow);
    const float* keyB = row(ri, p.keyRow + 1);
    for (int32_t f = 0; f < 4; ++f) {
        const float key = (f & 1) ? keyB[4 * first] : keyA[4 * first];
        float c0 = (key + 1.0f) * p.keyFollow[f] * 0.64f + p.cutoff[f];
        if (!calibrated) c0 = Velmora_FilterCalibration::tuneCutoff(c0);
        if (f == 0) Velmora_FilterCalibration::recordCutoff(c0);
        if (f >= 2) {
            c0 += p.filterModDepth1[f] * row(ri, p.filterMod1[f])[4 * first] +
                  p.filterModDepth2[f] * row(ri, p.filterMod2[f])[4 * first];
        }
        t.cutoff[f] = c0;
        t.resonance[f] = p.resonance[f] * 0.02f;
        call.resModDepth[f] = f < 2 ? p.resModDepth[f] * 0.02f : 0.0f;
        t.mod1[f] = f < 2 ? p.filterModDepth1[f] : 0.0f;
        t.mod2[f] = f < 2 ? p.filterModDepth2[f] : 0.0f;
        t.inputGain[f] = ZT_FastMath::fastExp2(0.082812495f * p.filterInputGain[f]);
    }
}

// 15. The ramps reach their targets at the call's last sample (a reset
// starts them there).
void startRamps(Velmora_OscVoice& v, const RampTargets& t, bool reset, float perSample) {
    setRamp(v.volume, t.volume, reset, perSample);
    setRamp(v.pdValue, t.pdValue, reset, perSample);
    setRamp(v.pmDepth, t.pmDepth, reset, perSample);
    setRamp(v.pdDepth, t.pdDepth, reset, perSample);
    setRamp(v.vmDepth, t.vmDepth, reset, perSample);
    setRamp(v.fractAmount, t.fract, reset, perSample);
    setRamp(v.fractDepth, t.fractDepth, reset, perSample);
    setRamp(v.fmDepth, t.fmDepth, reset, perSample);
    setRamp(v.gain1, t.g1, reset, perSample);
    setRamp(v.gain2, t.g2, reset, perSample);
    setRamp(v.cutoff, t.cutoff, reset, perSample);
    setRamp(v.resonance, t.resonance, reset, perSample);
    setRamp(v.inputGain, t.inputGain, reset, perSample);
    setRamp(v.filterMod1, t.mod1, reset, perSample);
    setRamp(v.filterMod2, t.mod2, reset, perSample);
}

}  // namespace

const float* cosineTable() {
    return g_cosine.values;
}

void setUpCall(Velmora_Osc& engine, Velmora_OscParams& p, Velmora_OscVoice& v, CallState& c,
               int32_t first, int32_t count, ZT_RoutingRecord* record, ZT_RenderInfo* ri,
               bool calibrated) {
    Velmora_OscCall& call = c.call;
    const float rate = ri->sampleRate;
    // 1, 2.
    call.F = p.quality != 0 ? 4 : 2;
    if (calibrated &&
        (std::fabs(rate - p.calibratedRate) > 1.0f || p.quality != p.calibratedQuality)) {
        engine.calibrate(rate);
    }
    call.firstSlice = first;
    call.slices = count;
    call.voice = record->instance;
    call.sampleRate = rate;
    call.calibrated = calibrated;
    call.halfBandStaged = false;
    const float F = float(call.F);
    // 3.
    call.quantiserSteps = p.quantiserSteps;
    call.quantiserStep = 1.0f / p.quantiserSteps;
    call.dcPole = 1.0f - 126.0f / (F * rate);
    // 4.
    call.fromReset = v.reset != 0;
    if (call.fromReset) resetVoice(p, v, engine, call.F, rate);
    // 5.
    call.left = ri->busChannel(record->outputChannel) + ZT_UNIT_FRAMES * first;
    call.right = ri->busChannel(record->outputChannel + 1) + ZT_UNIT_FRAMES * first;

    countSourceUsage(p, v);

    // 8. The call's per-voice inputs.
    const int32_t last = 4 * (first + count) - 1;
    v.sources[Velmora_Osc::kRandom] = row(ri, p.randomRow)[last];
    v.sources[Velmora_Osc::kAlternate] = row(ri, p.alternateRow)[last];
    v.sources[Velmora_Osc::kStackIndex] = row(ri, p.stackRow)[last];
    c.velocity = row(ri, p.velocityRow)[4 * first + 3];

    fillCallNoise(v, count);

    // 10.
    setUpSequencer(p, v, c, ri);

    copyControlRows(p, c, ri, first, count);
    RampTargets targets;
    setUpOscillators(p, v, call, ri, first, targets);
    setUpMixers(p, call, targets);
    setUpLags(p, call, rate);
    setUpFilters(p, call, ri, first, calibrated, targets);
    const float perSample = 1.0f / (16.0f * float(count)) / F;
    startRamps(v, targets, call.fromReset, perSample);
}

// ---------------------------------------------------------------- per slice

void sequencerSlice(Velmora_Osc& engine, const Velmora_OscParams& p, Velmora_OscVoice& v,
                    CallState& c, int32_t slice) {
    Sequencer& s = c.seq;
    // The morph position: from the source, or a running phase in [0, 8).
    double position;
    if (p.morphSource != 0) {
        v.morphPhase = 0.0;
        position = double(s.morphDepth) * v.sources[p.morphSource] + s.morph;
    } else {
        const double phase = wrap8(v.morphPhase + s.morphIncrement);
        v.morphPhase = std::isfinite(phase) ? phase : 0.0;
        position = v.morphPhase + s.morph;
    }
    const double x = 32.0 + position;
    const double whole = std::floor(x);
    // wrap8, not an integer conversion: a position far out of range (a
    // large morph source) must not overflow one.
    // (A whole number within 64 bits is its own remainder mod 8 in two's
    // complement, which is what wrap8 gives, without the library call.)
    s.snapshot = std::fabs(whole) < 9007199254740992.0 ? int32_t(int64_t(whole) & 7)
                 : std::isfinite(whole)                ? int32_t(wrap8(whole)) & 7
                                                       : 0;
    s.blend = std::isfinite(whole) ? float(x - whole) : 0.0f;
    const float* V = engine.display() + Velmora_Osc::kDisplaySnapshots;
    const float* A = V + 16 * s.snapshot;
    const float* B = V + 16 * ((s.snapshot + 1) & 7);

    for (int32_t j = 0; j < s.lanes; ++j) {
        const double L = double(s.length[j]);
        double phase = v.lanePhase[j] + s.rate[j] * s.clock;
        if (!std::isfinite(phase) || phase < 0.0) phase = 0.0;
        // One subtraction is the usual case; a clock of many lengths per
        // slice (an absurd host tempo) must not loop for ever.
        if (phase >= L) phase -= L;
        if (phase >= L) phase = std::fmod(phase, L);
        v.lanePhase[j] = phase;
        const int32_t n =
            std::clamp(int32_t(phase) + s.offset[j], s.offset[j], s.offset[j] + s.length[j] - 1);
        const float value = (A[n] + (B[n] - A[n]) * s.blend) * 0.01f;
        if (n != v.lastStep[j]) {
            engine.setLaneGate(value > 0.0f ? 1 : 0, c.call.voice, j);
        }
        v.sources[s.source[j]] = value;
        v.laneValue[j] = value;
        v.lastStep[j] = n;
    }
    (void)slice;
}

void modulationRows(const Velmora_OscParams&, Velmora_OscVoice& v, const CallState& c,
                    int32_t slice) {
    // The rows' values at the slice's end (taken by the set-up), and the
    // call's velocity.
    for (int32_t i = 0; i < 16; ++i) {
        const float target = i == 15 ? c.velocity : c.rowTarget[slice][i];
        float& source = v.sources[kGlideSources[i]];
        if (c.call.fromReset) {
            source = target;
            v.glideStep[i] = 0.0f;
        } else {
            v.glideStep[i] = (target - source) * (1.0f / 64.0f);
        }
    }
}

void updateDisplay(Velmora_Osc& engine, const Velmora_OscVoice& v, const CallState& c,
                   const ZT_RenderInfo* ri) {
    engine.displayCounter() = ri->unitCounter + c.call.firstSlice;
    const Sequencer& s = c.seq;
    float* display = engine.display();
    const float* A = display + Velmora_Osc::kDisplaySnapshots + 16 * s.snapshot;
    const float* B = display + Velmora_Osc::kDisplaySnapshots + 16 * ((s.snapshot + 1) & 7);
    for (int32_t m = 0; m < 16; ++m) {
        display[Velmora_Osc::kDisplayValues + m] = (A[m] + (B[m] - A[m]) * s.blend) * 0.01f;
        float mark = 0.0f;
        for (int32_t j = 0; j < s.lanes; ++j) {
            if (v.lastStep[j] == m) mark = 1.0f;
        }
        display[Velmora_Osc::kDisplayMarks + m] = mark;
    }
    *engine.displayPosition() = float(s.snapshot) + s.blend;
}

}  // namespace Velmora_OscSetup

// ---------------------------------------------------------------- the process functions

bool Velmora_Osc::plays(int32_t first, int32_t count) {
    // The voice circuit's calls stay within one chunk of 4 slices (the
    // modulation lanes hold 4 slices' values).
    return count > 0 && first >= 0 && first + count <= ZT_CHUNK_UNITS;
}

template <bool Calibrated, Velmora_VectorPath Path>
void Velmora_Osc::process(int32_t first, int32_t count, ZT_RoutingRecord* record,
                          ZT_RenderInfo* ri) {
    ZT_AssertAudioThread();
    if (!plays(first, count)) return;
    auto& engine = *static_cast<Velmora_Osc*>(record->module);
    auto& p = *static_cast<Velmora_OscParams*>(record->stateBlock);
    auto& v = *static_cast<Velmora_OscVoice*>(record->dataBlock);
    Velmora_OscSetup::CallState c;
    Velmora_OscSetup::setUpCall(engine, p, v, c, first, count, record, ri, Calibrated);
    if constexpr (Path == Velmora_VectorPath::kAvx2Pairs) {
        // Alone: the second voice's lanes idle.
        Velmora_OscSignalPath::renderAvx2Pair(engine, p, v, c, nullptr, nullptr);
    } else if constexpr (Path == Velmora_VectorPath::kAvx2) {
        Velmora_OscSignalPath::renderAvx2(engine, p, v, c);
    } else if constexpr (Path == Velmora_VectorPath::kSse2EverySample) {
        Velmora_OscSignalPath::renderSse2EverySample(engine, p, v, c);
    } else {
        Velmora_OscSignalPath::renderSse2(engine, p, v, c);
    }
    Velmora_OscSignalPath::endCall(engine, p, v, c, record->instance, ri);
}

ZT_ProcessFunction Velmora_Osc::processFunction(bool calibrated, Velmora_VectorPath path) {
    switch (path) {
        case Velmora_VectorPath::kAvx2Pairs:
            return calibrated ? &process<true, Velmora_VectorPath::kAvx2Pairs>
                              : &process<false, Velmora_VectorPath::kAvx2Pairs>;
        case Velmora_VectorPath::kAvx2:
            return calibrated ? &process<true, Velmora_VectorPath::kAvx2>
                              : &process<false, Velmora_VectorPath::kAvx2>;
        case Velmora_VectorPath::kSse2EverySample:
            return calibrated ? &process<true, Velmora_VectorPath::kSse2EverySample>
                              : &process<false, Velmora_VectorPath::kSse2EverySample>;
        default:
            return calibrated ? &process<true, Velmora_VectorPath::kSse2>
                              : &process<false, Velmora_VectorPath::kSse2>;
    }
}

ZT_VoicePairing* Velmora_Osc::pairingFor(const ZT_RoutingRecord& record) {
    const bool pairs = record.process == processFunction(true, Velmora_VectorPath::kAvx2Pairs) ||
                       record.process == processFunction(false, Velmora_VectorPath::kAvx2Pairs);
    return pairs ? &m_pairs : nullptr;
}
