// The delay's block: up-sample by 2 (one allpass pair per polyphase
// branch), run the line at the doubled rate, decimate by 2.
//
// Design rules:
// - Everything that depends only on parameters, tempo and rate (the taps'
//   targets with the wow's three sines, the filter coefficients and their
//   powers of two) is computed once per call; the per-sample loop is
//   multiply-adds, two ring reads per tap and one write.
// - The tap lengths glide linearly from where they were to the new targets
//   over the call, so tempo, length and wow changes bend the echoes' pitch
//   instead of clicking.
// - A tap length is limited to 1 .. 262,143 samples whatever the tempo,
//   sample rate or parameter value (a NaN target becomes 1), so a read never
//   leaves the ring.
#include "Instrument/Tova_Delay.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "ObjectLibrary/ZT_FastMath.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

const ZT_parameter* records() {
    static ZT_parameter t[Tova_Delay::kParameterCount];
    static const bool built = [] {
        struct Row {
            const char* shortName;
            const char* longName;
            float minimum, maximum, defaultValue;
        };
        static const Row kRows[Tova_Delay::kParameterCount] = {
            {"LDel", "Left Delay", 1, 16, 2},  {"CDel", "Center Delay", 1, 16, 4},
            {"RDel", "Right Delay", 1, 16, 4}, {"SVol", "Side Vol", 0, 100, 20},
            {"CVol", "Center Vol", 0, 100, 0}, {"FeedB", "Feedback", 0, 100, 25},
            {"HP", "HP", 0, 100, 0},           {"LP", "LP", 0, 100, 100},
            {"Dry", "Dry", 0, 100, 100},       {"Wow", "Wow", 0, 100, 50},
            {"Difus", "Diffuse", 0, 100, 0},
        };
        for (int32_t i = 0; i < Tova_Delay::kParameterCount; ++i) {
            const Row& r = kRows[i];
            ZT_declareParameter(t[i], r.shortName, r.longName, k_float, r.minimum, r.maximum,
                                r.defaultValue, 0xF);
        }
        t[Tova_Delay::kDifus].revision = 1700;  // the published-order key
        return true;
    }();
    (void)built;
    return t;
}

// The up-sampler's allpass coefficients: lanes 0, 1 (first frame of each
// output pair) and lanes 2, 3 (second frame).
const float kUpFirst[4] = {0.12073212f, 0.12073212f, 0.39036217f, 0.39036217f};
const float kUpSecond[4] = {0.66320205f, 0.66320205f, 0.8907868f, 0.8907868f};

float limitLength(float d) {
    if (!(d >= 1.0f)) return 1.0f;  // NaN too
    return std::min(d, Tova_Delay::kMaxLength);
}

// A tap of length d: the samples d + 1 and d + 2 behind the write index,
// weighted 1 - frac(d) and frac(d).
inline float readTap(const float* line, int32_t write, float d) {
    const int32_t whole = int32_t(d);
    const float f = d - float(whole);
    const float a = line[(write - whole - 1) & Tova_Delay::kRingMask];
    const float b = line[(write - whole - 2) & Tova_Delay::kRingMask];
    return a + (b - a) * f;
}

}  // namespace

Tova_Delay::Tova_Delay(ZT_AudioMan* audioMan, const char* name) : ZT_AudioObject(audioMan, name) {
    setParamCount(kParameterCount);
    setNumChannels(2);
    m_typeMask |= ZT_TYPE_Bypassable;
}

Tova_Delay::~Tova_Delay() = default;  // the ring record is a member; the block is the base's

ZT_parameter* Tova_Delay::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return const_cast<ZT_parameter*>(&records()[index]);
}

void* Tova_Delay::getParameterAddress(int32_t index) {
    if (index < 0 || index >= kParameterCount || !m_stateBlock) return nullptr;
    return reinterpret_cast<float*>(m_stateBlock) + index;
}

ZT_ProcessFunction Tova_Delay::getProcessFunction(ZT_RenderInfo*) {
    return &Tova_Delay::processBlock;
}

void* Tova_Delay::getProcessData(ZT_RenderInfo*) {
    if (Data* d = data()) {
        d->shared = getSharedMemory(kSharedBytes);
        d->ring = &m_ring;
    }
    return m_stateBlock;
}

void Tova_Delay::prepare() {
    Data* d = data();
    if (!d) return;
    if (!m_ringCreated && d->shared) {
        m_ring = Ring{};
        m_ring.base = static_cast<float*>(d->shared);
        std::memset(m_ring.base, 0, sizeof(float) * kRingSize);
        m_ringCreated = true;
    }
    d->ring = &m_ring;
    d->reset = 1;
}

void Tova_Delay::processBlock(int32_t first, int32_t count, ZT_RoutingRecord* record,
                              ZT_RenderInfo* ri) {
    ZT_AssertAudioThread();
    if (count <= 0) return;
    auto& d = *static_cast<Data*>(record->dataBlock);
    const float* P = static_cast<const float*>(record->stateBlock);
    Ring* ring = d.ring;
    if (!ring || !ring->base) return;  // prepare has not run: the signal passes untouched
    const int32_t frames = ZT_UNIT_FRAMES * count;
    const int32_t doubled = 2 * frames;
    const float* inL = ri->busChannel(record->inputChannel) + ZT_UNIT_FRAMES * first;
    const float* inR = ri->busChannel(record->inputChannel + 1) + ZT_UNIT_FRAMES * first;
    float* outL = ri->busChannel(record->outputChannel) + ZT_UNIT_FRAMES * first;
    float* outR = ri->busChannel(record->outputChannel + 1) + ZT_UNIT_FRAMES * first;

    // 1.
    if (d.reset) {
        std::memset(d.upIn, 0, sizeof d.upIn);
        std::memset(d.upMid, 0, sizeof d.upMid);
        std::memset(d.upOut, 0, sizeof d.upOut);
        d.decimator.reset();
    }

    // 2. Up-sample: (L, R, L, R) through one allpass pair per branch; lanes
    // 0, 1 and 2, 3 are two frames at the doubled rate.
    {
        const __m128 a1 = _mm_loadu_ps(kUpFirst), a2 = _mm_loadu_ps(kUpSecond);
        __m128 xPrev = _mm_loadu_ps(d.upIn), mid = _mm_loadu_ps(d.upMid),
               out = _mm_loadu_ps(d.upOut);
        for (int32_t i = 0; i < frames; ++i) {
            const __m128 x = _mm_setr_ps(inL[i], inR[i], inL[i], inR[i]);
            const __m128 y1 = _mm_add_ps(_mm_mul_ps(a1, _mm_sub_ps(x, mid)), xPrev);
            const __m128 y2 = _mm_add_ps(_mm_mul_ps(a2, _mm_sub_ps(y1, out)), mid);
            xPrev = x;
            mid = y1;
            out = y2;
            _mm_storeu_ps(d.work + 4 * i, y2);
        }
        _mm_storeu_ps(d.upIn, xPrev);
        _mm_storeu_ps(d.upMid, mid);
        _mm_storeu_ps(d.upOut, out);
    }

    // 3. A sixteenth note in doubled-rate samples.
    const float rate = ri->sampleRate;
    const float period = ri->invSampleRate;
    const double tempo = ri->tempo;
    const float m = float(double(rate) * 60.0 / (2.0 * tempo));

    // 4. Wow: 1.4 Hz (Wow 0) to 1.6 Hz (Wow 100).
    const float w = P[kWow] * 0.005f;
    float phase = d.wowPhase + (0.2f * w + 0.7f) * float(doubled) * period;
    if (phase >= 1.0f) phase -= 1.0f;
    if (!(phase >= 0.0f && phase < 1.0f)) phase = 0.0f;
    d.wowPhase = phase;
    const double angle = 2.0 * std::numbers::pi * double(phase);
    float target[3] = {
        float(std::sin(angle)) * 150.0f * w + P[kLDel] * m,
        float(std::sin(angle + 2.0 * std::numbers::pi * 0.33)) * 115.0f * w + P[kCDel] * m,
        float(std::sin(angle + 2.0 * std::numbers::pi * 0.66)) * 150.0f * w + P[kRDel] * m,
    };
    for (float& t : target) t = limitLength(t);

    // 5.
    float* const line = ring->base;
    if (d.reset) {
        d.reset = 0;
        std::memset(line, 0, sizeof(float) * kRingSize);
        ring->write = 0;
        d.lowPass = d.highPassIn = d.highPassOut = 0.0f;
        for (int32_t i = 0; i < 3; ++i) d.length[i] = target[i];
    }

    // 6. Filters of the line input.
    const float l = P[kLP] * 0.01f, hp = P[kHP] * 0.01f;
    const float fLow = 110.0f * ZT_FastMath::fastExp2((70.0f * l + 80.0f - 69.0f) * (1.0f / 12.0f));
    const double omega =
        std::min(std::numbers::pi, 2.0 * std::numbers::pi * double(fLow) * double(period));
    const double q = 2.0 - std::cos(omega);
    const float pole = float(q - std::sqrt(q * q - 1.0));
    const float lowCoef = l > 0.75f ? (1.0f - l) * 4.0f * pole : pole;
    const float oneMinusH = 1.0f - hp;
    const float fHigh = std::clamp(
        110.0f * ZT_FastMath::fastExp2(((1.0f - oneMinusH * oneMinusH) * 110.0f - 69.0f) / 12.0f),
        10.0f, 8000.0f);
    const float K = 2.0f * rate;
    const float wh = 2.0f * float(std::numbers::pi) * fHigh;
    const float highGain = K / (wh + K);
    const float highPole = (K - wh) / (wh + K);

    // 7. The line at the doubled rate.
    const float side = P[kSVol] * 0.01f;
    const float centre = 0.7071f * P[kCVol] * 0.01f;
    const float feedback = P[kFeedB] * 0.01f;
    const float dry = P[kDry] * 0.01f;
    float step[3];
    for (int32_t i = 0; i < 3; ++i) step[i] = (target[i] - d.length[i]) / float(doubled);
    float dl = d.length[0], dc = d.length[1], dr = d.length[2];
    float lp = d.lowPass, hpIn = d.highPassIn, hpOut = d.highPassOut;
    int32_t write = ring->write & kRingMask;
    float* frame = d.work;
    for (int32_t k = 0; k < doubled; ++k, frame += 2) {
        dl = limitLength(dl + step[0]);
        dc = limitLength(dc + step[1]);
        dr = limitLength(dr + step[2]);
        const float tl = readTap(line, write, dl);
        const float tc = readTap(line, write, dc);
        const float tr = readTap(line, write, dr);
        const float c = tc * centre;
        const float xL = frame[0], xR = frame[1];
        frame[0] = dry * xL + tl * side + c;
        frame[1] = dry * xR + tr * side + c;
        const float u = tc * feedback + (xL + xR) * 0.7071f;
        lp = (lp - u) * lowCoef + u;
        hpOut = hpOut * highPole + highGain * (lp - hpIn);
        hpIn = lp;
        line[write] = hpOut;
        write = (write + 1) & kRingMask;
    }
    d.length[0] = dl;
    d.length[1] = dc;
    d.length[2] = dr;
    d.lowPass = lp;
    d.highPassIn = hpIn;
    d.highPassOut = hpOut;
    ring->write = write;

    // 8.
    ZT_Polyphase::decimate2x(outL, outR, d.work, frames, d.decimator);
}
