/*
 * Turns a voice's key, another source's level or a running note count into one of N step values
 * and smooths it into a modulation lane. The same steps also become ten wave tables. Parameter and
 * audio code copy steps and N into atomics, then bump a change counter. A worker thread, or a
 * caller of flushTapMaps, builds from those copies and publishes through ZT_TapMaps. gateEvent
 * must come before a voice's blocks, since it sets the key, note count and start flag that
 * processBlock reads. allocateTapMaps must have run before tables can be built.
 */
#include "ObjectLibrary/ModMapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/ZT_RealFFT.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SharedRandom.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

const ZT_ValueName kModeNames[4] = {"Key", "Map Smooth", "Map Quantise", "Increment"};

// Filled once, on the first call, and shared by all mappers. The entries stand in the order of the
// Parameter enum, because getParameterInfo indexes them with it.
ZT_parameter* records() {
    static ZT_parameter t[ZT_ModMapper::kParameterCount];
    static const bool built = [] {
        ZT_declareParameter(t[0], "Mode", "Mode", k_integer, 0, 3, 3, 0);
        ZT_declareParameter(t[1], "MSrc", "MSrc", k_integer, 0, 0, 0, ZT_ParamFlag_ModSource);
        ZT_declareParameter(t[2], "Stps", "Steps", 2308, 0, 512, 1, ZT_ParamFlag_Notify);
        ZT_declareParameter(t[3], "Run", "Running", k_meter, 0, 127, 0, 0);
        ZT_declareParameter(t[4], "Num", "Number", k_integer, 0, 17, 17, ZT_ParamFlag_Notify);
        return true;
    }();
    (void)built;
    return t;
}

// An index outside the table takes the nearest entry, so -3 reads entry 0.
int32_t stepCount(int32_t numberIndex) {
    return ZT_ModMapper::kStepCountTable[std::clamp(numberIndex, 0, ZT_ModMapper::kStepCounts - 1)];
}

}  // namespace

ZT_ModMapper::ZT_ModMapper(ZT_AudioMan* audioMan, const char* name)
    : ZT_AudioObject(audioMan, name) {
    setParamCount(kParameterCount);
    setNumChannels(0);
    setModSourceCount(1);
    setBlockRecordCount(1);
    addTypeBits(ZT_TYPE_ModSourceGated | ZT_TYPE_GateChain);
    for (auto& s : m_buildSteps) s.store(0.0f, std::memory_order_relaxed);
    // 2.0 lies outside the clamped range -1..1, so the first parameterChanged for the steps finds
    // a difference and requests a build.
    std::fill(std::begin(m_lastSteps), std::end(m_lastSteps), 2.0f);
}

ZT_ModMapper::~ZT_ModMapper() {
    if (m_worker.joinable()) {
        // The flag is set before the post, so the worker sees it when it wakes. The join waits out
        // a build in progress, which still uses the tables and the FFT set-up.
        m_stop.store(true, std::memory_order_release);
        m_wake.release();
        m_worker.join();
    }
}

ZT_ModMapper::Voice* ZT_ModMapper::voice(int32_t v) const {
    return static_cast<Voice*>(getInstanceBlock(v));
}

// ---------------------------------------------------------------- tables

void ZT_ModMapper::allocateTapMaps() {
    ZT_AssertNotInRender();
    // Also the way out after a failed FFT set-up: the maps exist by then, so a second call neither
    // retries nor starts a worker.
    if (m_tapMaps) return;
    m_tapMaps = std::make_unique<ZT_TapMaps>();
    m_fft = ZT_Platform::RealFFT::create(11);
    if (!m_fft) {
        ZT_STD::printv("ALERT! ZT_ModMapper: no FFT set-up, the tap maps stay silent");
        return;
    }
    // Started last, because the worker reads m_tapMaps and m_fft without a lock.
    m_worker = std::thread([this] { workerLoop(); });
}

void ZT_ModMapper::workerLoop() {
    for (;;) {
        // Several posts may stand for one build. The surplus wakes find the counter already built
        // and go back to waiting.
        m_wake.acquire();
        if (m_stop.load(std::memory_order_acquire)) return;
        buildPending();
    }
}

void ZT_ModMapper::requestBuild() {
    // The relaxed stores of steps and N must come before this bump: its release pairs with the
    // acquire load in buildPending, which makes them visible there. Without a worker the change
    // stays counted until a later buildPending takes it up.
    m_changeCount.fetch_add(1, std::memory_order_acq_rel);
    if (m_worker.joinable()) m_wake.release();
}

void ZT_ModMapper::flushTapMaps() {
    buildPending();
}

void ZT_ModMapper::buildPending() {
    ZT_AssertNotInRender();  // never inside render
    if (!m_tapMaps || !m_fft) return;
    std::lock_guard<std::mutex> lock(m_buildMutex);
    for (;;) {
        const uint32_t count = m_changeCount.load(std::memory_order_acquire);
        // Compares counts, not values. With 4 built and 7 counted, one build covers all three
        // changes. If an eighth arrives meanwhile, the loop starts over with 8.
        if (count == m_builtCount) return;
        float steps[kMaxSteps];
        for (int32_t i = 0; i < kMaxSteps; ++i) {
            steps[i] = m_buildSteps[i].load(std::memory_order_relaxed);
        }
        // m_buildN is 0 until a step count is stored, so an earlier build uses two steps.
        const int32_t n = std::clamp(m_buildN.load(std::memory_order_relaxed), 2, kMaxSteps);
        buildTables(steps, n, *m_fft, m_tapMaps->back());
        // A change during the build: build again rather than publish tables
        // of values that are gone.
        if (m_changeCount.load(std::memory_order_acquire) != count) continue;
        m_builtCount = count;
        m_tapMaps->publish();
    }
}

void ZT_ModMapper::buildTables(const float* steps, int32_t n, ZT_Platform::RealFFT& fft,
                               float* out) {
    constexpr int32_t L = ZT_TapMaps::kLength;
    constexpr int32_t S = ZT_TapMaps::kStride;
    float* t0 = out;
    // Table 0: each step 2048 / n samples long, the position accumulated in
    // single precision.
    const float inc = float(n) * 0.00048828125f;
    // With n = 16 the increment is 1/128, so a step fills 128 samples. With n = 3 it fills about
    // 682.7, and the step edges fall on whole samples unevenly.
    float p = 0.0f;
    float peak = 0.0f;
    for (int32_t i = 0; i < L; ++i) {
        // Keeps the index on the last step should the rounded sum reach n.
        const int32_t k = std::min(int32_t(p), n - 1);
        t0[i] = steps[k];
        peak = std::max(peak, std::fabs(t0[i]));
        p += inc;
    }
    // Repeats the first four samples after the end, so a read running past sample 2047 continues
    // the cycle without wrapping its index.
    for (int32_t i = 0; i < 4; ++i) t0[L + i] = t0[i];

    // One forward transform; each band-limited table from a copy of the
    // spectrum with DC and the bins above its limit cleared (the Nyquist
    // term, kept in im[0], stays), scaled back to table 0's peak.
    float re[L / 2], im[L / 2], bandRe[L / 2], bandIm[L / 2];
    fft.forward(t0, re, im);
    for (int32_t k = 1; k < ZT_TapMaps::kTables; ++k) {
        // Table 1 keeps bins up to 512, table 9 up to 2.
        const int32_t limit = 1 << (10 - k);
        std::memcpy(bandRe, re, sizeof re);
        std::memcpy(bandIm, im, sizeof im);
        bandRe[0] = 0.0f;
        for (int32_t b = limit + 1; b < L / 2; ++b) bandRe[b] = bandIm[b] = 0.0f;
        float* tk = out + k * S;
        fft.inverse(bandRe, bandIm, tk);
        float q = 0.0f;
        for (int32_t i = 0; i < L; ++i) q = std::max(q, std::fabs(tk[i]));
        if (q != 0.0f) {
            // A peak of 0.8 against a band-limited 0.5 gives a scale of 1.6. A table of zeros
            // skips this, as it would divide by zero.
            const float scale = peak / q;
            for (int32_t i = 0; i < L; ++i) tk[i] *= scale;
        }
        for (int32_t i = 0; i < 4; ++i) tk[L + i] = tk[i];
    }
}

// ---------------------------------------------------------------- parameters

ZT_parameter* ZT_ModMapper::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &records()[index];
}

int32_t ZT_ModMapper::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index == kMode) {
        names = kModeNames;
        return 4;
    }
    if (index == kNum) {
        names = ZT_StepCounts::kNames;
        return kStepCounts;
    }
    return 0;
}

void* ZT_ModMapper::getParameterAddress(int32_t index) {
    State* s = state();
    // Answered before the state check, since this value lives in the object and not in the state
    // block.
    if (index == kRun) return &m_displayValue;
    if (!s) return nullptr;
    switch (index) {
        case kMode:
            return &s->mode;
        case kMSrc:
            return &s->source;
        case kStps:
            return s->steps;
        case kNum:
            return &s->number;
        default:
            return nullptr;
    }
}

void ZT_ModMapper::parameterChanged(int32_t& index, float& value, float&) {
    State* s = state();
    if (index == kNum) {
        const int32_t number = int32_t(value);
        // Compares table indices, not step counts. An unchanged index costs no build.
        if (number != m_lastNum) {
            m_lastNum = number;
            m_buildN.store(stepCount(number), std::memory_order_relaxed);
            requestBuild();
        }
        return;
    }
    if (index != kStps || !s) return;
    bool changed = false;
    for (int32_t i = 0; i < kMaxSteps; ++i) {
        float v = s->steps[i];
        // NaN is tested first because std::clamp would pass it through, and a stored NaN would
        // differ from itself at each later comparison.
        v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
        s->steps[i] = v;
        if (v != m_lastSteps[i]) changed = true;
        m_lastSteps[i] = v;
        // All 128 steps are copied, not just the first N, so a larger N finds its steps ready.
        m_buildSteps[i].store(v, std::memory_order_relaxed);
    }
    if (changed) requestBuild();
}

void ZT_ModMapper::randomizeSteps() {
    State* s = state();
    if (!s) return;
    for (int32_t i = 0; i < kMaxSteps; ++i) {
        s->steps[i] = 2.0f * ZT_SharedRandom::next() - 1.0f;
        m_lastSteps[i] = 2.0f;  // the next parameterChanged sees a change
        m_buildSteps[i].store(s->steps[i], std::memory_order_relaxed);
    }
    // The tables follow the steps in force, random ones included.
    requestBuild();
}

bool ZT_ModMapper::resetComplexParameter(int32_t index) {
    if (index != kStps) return false;
    randomizeSteps();
    return true;
}

// ---------------------------------------------------------------- set-up

void ZT_ModMapper::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    ZT_AudioObject::getModSourceInfo(index, entry);
    entry->kind |= 0x3;
}

void* ZT_ModMapper::getProcessData(ZT_RenderInfo* renderContext) {
    State* s = state();
    if (!s) return m_stateBlock;
    const int32_t own = getFirstModSource();
    s->ownSource = own;
    if (renderContext && own > 0) {
        s->useWord = &renderContext->usedSourceWords[own < 24 ? 0 : 1];
        // Source 5 uses bit 4 of word 0; source 24 uses bit 0 of word 1.
        s->useBit = own < 24 ? 1u << (own - 1) : 1u << (own - 24);
    }
    // Overwrites the steps on each call that has a state, so a patch's steps must be loaded after
    // it.
    randomizeSteps();
    return m_stateBlock;
}

ZT_ProcessFunction ZT_ModMapper::getProcessFunction(ZT_RenderInfo*) {
    return &ZT_ModMapper::processBlock;
}

void ZT_ModMapper::prepare() {
    State* s = state();
    if (!s) return;
    s->tapMaps = m_tapMaps.get();
    m_currentN = stepCount(s->number);
    m_buildN.store(m_currentN, std::memory_order_relaxed);
    // One below N, so the first note counts up to N, which kIncrement reduces to step 0.
    m_noteCounter = m_currentN - 1;
    requestBuild();  // the tables follow the step count in force
}

// ---------------------------------------------------------------- voices

void ZT_ModMapper::handleEvent(int32_t voice, int32_t type, float value, float pitch,
                               ZT_RenderInfo* renderInfo) {
    gateEvent(voice, type, value, pitch, renderInfo);
}

void ZT_ModMapper::gateEvent(int32_t voiceNumber, int32_t type, float, float pitch,
                             ZT_RenderInfo* ri) {
    if (type != 1) return;
    Voice* v = voice(voiceNumber);
    if (!v) return;
    // Rounds to the nearest key: 59.7 gives 60.
    v->key = int32_t(pitch + 0.5f);
    bool restart = false;
    if (ri) {
        const bool playing = ri->hostPlaying > 0;
        // True just at the change from stopped to playing, so the note count starts again at step
        // 0 with the first note after the host starts.
        restart = playing && !m_hostPlaying;
        m_hostPlaying = playing;
    }
    v->noteStart = 1;
    // The audio thread is the only one that touches the counter: no lock.
    const int64_t now = ri ? ri->unitCounter * ZT_UNIT_FRAMES : 0;
    if (restart && now != m_restartTime) {
        m_restartTime = now;
        m_noteCounter = 0;
    } else {
        ++m_noteCounter;
    }
    // The voice keeps its own copy, so a held note stays on its step while later notes move the
    // shared counter on.
    v->noteCount = m_noteCounter;
    m_followedVoice = voiceNumber;
}

void ZT_ModMapper::processBlock(int32_t first, int32_t count, ZT_RoutingRecord* record,
                                ZT_RenderInfo* ri) {
    ZT_AssertAudioThread();
    auto* self = static_cast<ZT_ModMapper*>(record->module);
    const State& s = *static_cast<const State*>(record->stateBlock);
    Voice& v = *static_cast<Voice*>(record->dataBlock);

    // 1. A new step count rebuilds the tables (on the worker).
    const int32_t N = stepCount(s.number);
    // Stands before the test for consumers, because the tap maps are read apart from this output
    // and must follow N even when nobody uses it.
    if (N != self->m_currentN) {
        self->m_currentN = N;
        self->m_buildN.store(N, std::memory_order_relaxed);
        self->requestBuild();
    }
    // No consumer reads the output: nothing to do.
    if (!s.useWord || (*s.useWord & s.useBit) == 0) return;

    // The displayed voice: the followed one, or any voice once the followed
    // one has not been rendered for more than 16 frames.
    const int64_t now = (ri->unitCounter + first) * ZT_UNIT_FRAMES;
    bool show = false;
    if (record->instance == self->m_followedVoice) {
        self->m_followedTime = now;
        show = true;
    } else if (std::llabs(self->m_followedTime - now) > 16) {
        // With the followed voice last seen at frame 1000, a block at 1012 leaves it followed and
        // one at 1020 takes over. The absolute difference also covers a time that jumped back.
        self->m_followedVoice = record->instance;
        self->m_followedTime = now;
        show = true;
    }

    // The smoothing follows the sample rate.
    if (ri->sampleRateD != self->m_smoothingRate && ri->sampleRateD > 0.0) {
        self->m_smoothingRate = ri->sampleRateD;
        // About 0.261 at 48 kHz. One coefficient serves all voices.
        self->m_smoothing = float(2.0 * std::sin(6283.1854820251465 / ri->sampleRateD));
    }

    // A unit is four samples: first = 3 and count = 2 cover samples 12 to 19.
    float* out = ri->lane(s.ownSource) + 4 * first;
    const int32_t n = 4 * count;
    const float* in = s.source > 0 ? ri->lane(s.source) + 4 * first : nullptr;
    const uint32_t bipolarBit = s.source <= 22 ? (ri->sourceFlagWords[0] >> s.source) & 1u
                                               : (ri->sourceFlagWords[1] >> (s.source - 23)) & 1u;
    // Scales the level to a step position. With N = 16, a bipolar source maps -1, 0 and 1 to 0, 8
    // and 16; a unipolar one maps 0..1 to 0..16.
    const float g = bipolarBit ? float(N) * 0.5f : float(N);
    const float h = bipolarBit ? float(N) * 0.5f : 0.0f;
    // The mask keeps the key non-negative before the remainder. Key 60 with N = 16 takes step 12.
    const int32_t K = (v.key & 127) % N;
    int32_t shown = -1;
    switch (s.mode) {
        case kKey:
            std::fill(out, out + n, s.steps[K]);
            shown = K;
            break;
        case kMapSmooth:
            for (int32_t i = 0; i < n; ++i) {
                const float x = (in ? in[i] : 0.0f) * g + h;
                // Compared before the conversion: a source far out of range
                // (or not a number) must not reach int32_t().
                if (!(x >= 0.0f)) {
                    out[i] = s.steps[0];
                    shown = 0;
                } else if (x >= float(N)) {
                    out[i] = s.steps[N - 1];
                    shown = N - 1;
                } else {
                    const int32_t t = int32_t(x);
                    const int32_t u = t + 1 == N ? t : t + 1;
                    // x = 3.25 mixes three quarters of step 3 with one quarter of step 4. Within
                    // the last step both ends are the same, so it holds flat and does not glide
                    // back to step 0.
                    out[i] = s.steps[t] + (s.steps[u] - s.steps[t]) * (x - float(t));
                    shown = t;
                }
            }
            break;
        case kMapQuantise:
            for (int32_t i = 0; i < n; ++i) {
                const float x = (in ? in[i] : 0.0f) * g + h;
                const int32_t idx = !(x >= 0.0f) ? 0 : x >= float(N) ? N - 1 : int32_t(x);
                out[i] = s.steps[idx];
                shown = idx;
            }
            break;
        case kIncrement: {
            // The second remainder brings a negative count into range: -1 with N = 16 gives 15.
            const int32_t idx = ((v.noteCount % N) + N) % N;
            std::fill(out, out + n, s.steps[idx]);
            shown = idx;
            break;
        }
        default:
            v.noteStart = 0;
            return;
    }
    if (show) self->m_displayValue = float(shown);

    // Smoothing; a new voice starts at its first value.
    const float e = self->m_smoothing;
    float band = v.band, low = v.low;
    if (v.noteStart) {
        // Otherwise the note would glide from the value this voice last held. The start flag
        // outlives blocks skipped for want of a consumer, so this happens in the first block that
        // is rendered.
        low = out[0];
        band = 0.0f;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float x = out[i];
        // Uses the band of the previous sample, and the band below then uses the new low, so the
        // order matters. From rest with e = 0.26 and x = 1, the output runs 0, then 0.0676.
        low += e * band;
        out[i] = low;
        band += e * (x - low - band);
    }
    v.band = band;
    v.low = low;
    v.noteStart = 0;
}
