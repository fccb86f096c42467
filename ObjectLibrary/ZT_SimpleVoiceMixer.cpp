/*
 * Turns per-voice control lanes into gains and mixes each voice's input into an output pair.
 * Settings made on the main thread reach rendering through the State block that getProcessData
 * fills, and gate events just mark the Voice block; process then works out pan, amplitude, fade
 * and start before it mixes. Gains, amplitude and ramp position stay in Voice from call to call,
 * so consecutive calls join without a step. AttackSmooth is asked of the object itself, because a
 * partner may decide it.
 */
#include "ObjectLibrary/ZT_SimpleVoiceMixer.h"

#include <algorithm>
#include <cmath>

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

const ZT_ValueName kOffOn[2] = {"off", "on"};

// Filled once, on first use, by the initialiser of `built`, which the language runs a single time
// even when threads race. All mixers share the table, and its order has to be that of the
// Parameter enum because getParameterInfo indexes it directly.
ZT_parameter* voiceMixerRecords() {
    static ZT_parameter t[ZT_SimpleVoiceMixer::kParameterCount];
    static const bool built = [] {
        auto knob = [](ZT_parameter& r, const char* s, const char* l, float lo, float hi, float d) {
            ZT_declareParameter(r, s, l, k_float, lo, hi, d, 0xF);
        };
        auto selector = [](ZT_parameter& r, const char* s, const char* l, uint32_t flags) {
            ZT_declareParameter(r, s, l, k_integer, 0, 0, 0, flags);
        };
        knob(t[0], "Pan", "Pan", -100, 100, 0);
        knob(t[1], "Vol", "Volume", 0, 100, 30);
        selector(t[2], "Gate", "Gate", 0x10110);
        selector(t[3], "VCA", "VCA", 0x500010);
        selector(t[4], "ModSrc", "Modulation", 0x10);
        knob(t[5], "ModDpt", "ModDepth", -100, 100, 0);
        selector(t[6], "PanSrc", "PanModulation", 0x10);
        knob(t[7], "PanDpt", "PanModDepth", -100, 100, 0);
        ZT_declareParameter(t[8], "AttS", "AttackSmooth", k_integer, 0, 1, 1, 0);
        return true;
    }();
    (void)built;
    return t;
}

}  // namespace

ZT_SimpleVoiceMixer::ZT_SimpleVoiceMixer(ZT_AudioMan* audioMan, const char* name,
                                         int32_t channelMode)
    : ZT_AudioObject(audioMan, name), m_channelMode(channelMode) {
    setParamCount(kParameterCount);
    setNumChannels(1);
    addTypeBits(ZT_TYPE_GateChain);
}

ZT_SimpleVoiceMixer::~ZT_SimpleVoiceMixer() = default;

ZT_SimpleVoiceMixer::Voice* ZT_SimpleVoiceMixer::voice(int32_t v) const {
    return static_cast<Voice*>(getInstanceBlock(v));
}

// The partner is not owned and has to outlive its use here. The index reaches rendering with the
// next getProcessData, while getAttackSmooth follows the pointer live.
void ZT_SimpleVoiceMixer::setPartner(int32_t partnerIndex, ZT_SimpleVoiceMixer* partner) {
    m_partnerIndex = partnerIndex;
    m_partner = partner;
}

ZT_SimpleVoiceMixer::State* ZT_SimpleVoiceMixer::getPartnerState() const {
    return m_partner ? m_partner->state() : nullptr;
}

// A partner without a state block yields 1, smoothing on; the mixer's own setting is no fallback.
int32_t ZT_SimpleVoiceMixer::getAttackSmooth() const {
    const State* s = m_partner ? m_partner->state() : state();
    return s ? s->attackSmooth : 1;
}

// ---------------------------------------------------------------- parameters

ZT_parameter* ZT_SimpleVoiceMixer::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &voiceMixerRecords()[index];
}

int32_t ZT_SimpleVoiceMixer::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index != kAttS) return 0;
    names = kOffOn;
    return 2;
}

void* ZT_SimpleVoiceMixer::getParameterAddress(int32_t index) {
    State* s = state();
    if (!s) return nullptr;
    switch (index) {
        case kPan:
            return &s->pan;
        case kVol:
            return &s->volume;
        case kGate:
            return &s->gateSource;
        case kVCA:
            return &s->ampSource;
        case kModSrc:
            return &s->modSource;
        case kModDpt:
            return &s->modDepth;
        case kPanSrc:
            return &s->panSource;
        case kPanDpt:
            return &s->panDepth;
        case kAttS:
            return &s->attackSmooth;
        default:
            return nullptr;
    }
}

void ZT_SimpleVoiceMixer::parameterChanged(int32_t& index, float& value, float&) {
    State* s = state();
    if (!s) return;
    // Rounds to the nearest integer with halves going up, so 2.5 gives 3 where a plain cast would
    // give 2.
    const int32_t rounded = int32_t(std::floor(value + 0.5f));
    if (index == kGate) s->gateSource = rounded;
    if (index == kVCA) s->ampSource = rounded;
    if (index == kModSrc) s->modSource = rounded;
}

// ---------------------------------------------------------------- set-up

ZT_ProcessFunction ZT_SimpleVoiceMixer::getProcessFunction(ZT_RenderInfo*) {
    return m_channelMode == 2 ? &ZT_SimpleVoiceMixer::processStereo
                              : &ZT_SimpleVoiceMixer::processMono;
}

void ZT_SimpleVoiceMixer::prepare() {
    // Each voice counts as new at its next process call, so no gain or fade from before survives.
    for (int32_t v = 0; v < m_instanceCount; ++v) {
        if (Voice* r = voice(v)) {
            r->start = 1;
            r->fadeCount = 0;
        }
    }
}

void* ZT_SimpleVoiceMixer::getProcessData(ZT_RenderInfo*) {
    if (Voice* r = voice(0)) r->start = 1;
    if (State* s = state()) {
        // process takes these three from the state block, so a later change to the members waits
        // for the next call of this method.
        s->outputSlot = m_outputSlot;
        s->partnerIndex = m_partnerIndex;
        s->panDepthAsPan = m_panDepthAsPan ? 1 : 0;
    }
    return m_stateBlock;
}

void ZT_SimpleVoiceMixer::handleEvent(int32_t voice, int32_t type, float value, float pitch,
                                      ZT_RenderInfo* renderInfo) {
    gateEvent(voice, type, value, pitch, renderInfo);
}

void ZT_SimpleVoiceMixer::gateEvent(int32_t voiceNumber, int32_t type, float, float,
                                    ZT_RenderInfo*) {
    Voice* v = voice(voiceNumber);
    if (!v) return;
    if (type == 1) {
        v->start = 1;
        v->fadeCount = 0;
    } else if (type == 2) {
        // Arms the fade; process carries it out. The start value is 1, whatever an earlier fade
        // left.
        v->fadeCount = kFadeSlices;
        v->fadeGain = 1.0f;
    }
}

// ---------------------------------------------------------------- processing

template <int Channels>
void ZT_SimpleVoiceMixer::process(int32_t first, int32_t count, ZT_RoutingRecord* record,
                                  ZT_RenderInfo* ri) {
    ZT_AssertAudioThread();
    auto* self = static_cast<ZT_SimpleVoiceMixer*>(record->module);
    const State& s = *static_cast<const State*>(record->stateBlock);
    Voice& v = *static_cast<Voice*>(record->dataBlock);
    // Each unit has four control values of four frames. Voice::faded holds 16 values, so count
    // must not exceed 4; it must also be above 0, as the gain steps divide by it.
    const int32_t values = 4 * count;
    const int32_t base = 4 * first;

    // 1. The pan position from the call's first control value.
    float x;
    if (s.panDepthAsPan && s.panSource == 0) {
        x = s.panDepth;
    } else {
        const float source = s.panSource > 0 ? ri->lane(s.panSource)[base] : 0.0f;
        // With pan 0, depth 40 and a source value of 0.5, x is 20 and p below is 0.6. At volume 30
        // that gives left 0.3 * sqrt(0.4) = 0.190 and right 0.3 * sqrt(0.6) = 0.232.
        x = source * s.panDepth + s.pan;
    }
    // The two limits keep p within 0..1; outside it one of the square roots would be NaN and
    // spread into the bus.
    if (!(x >= -100.0f)) x = -100.0f;  // NaN too
    if (x > 100.0f) x = 100.0f;
    const float p = x * 0.005f + 0.5f;
    const float level = s.volume * 0.01f;
    const float leftTarget = level * std::sqrt(1.0f - p);
    const float rightTarget = level * std::sqrt(p);

    // 2. Amplitude and modulation.
    int32_t ampSource = 0;
    if (ri->subsetMap && s.ampSource >= 0 && s.ampSource < ri->subsetCount) {
        ampSource = ri->subsetMap[s.ampSource];
    }
    // No amplitude source means silence, whereas no modulation source means a factor of 1.
    const float* amp = ampSource > 0 ? ri->lane(ampSource) + base : nullptr;
    const float* mod = s.modSource > 0 ? ri->lane(s.modSource) + base : nullptr;
    const float d = s.modDepth * 0.01f;

    // 4. A quick stop fades the amplitude source along G^2.
    float* a = v.faded;
    for (int32_t k = 0; k < values; ++k) a[k] = amp ? amp[k] : 0.0f;
    if (v.fadeCount != 0) {
        // The count runs on below 0 and keeps the voice silent until its
        // next start; one that landed on 0 would end the fade and bring the
        // stopped voice back at full level.
        v.fadeCount -= count;
        if (v.fadeCount == 0) v.fadeCount = -1;
        const float from = v.fadeGain;
        // With count 2 the first call takes fadeGain from 1 to 26/28 = 0.929, and its last value
        // is scaled by the square, 0.862. The next call goes on from there.
        const float to = std::max(0.0f, from - float(count) / float(kFadeSlices));
        for (int32_t k = 0; k < values; ++k) {
            const float G = from + (to - from) * float(k + 1) / float(values);
            a[k] *= G * G;
        }
        v.fadeGain = to;
    }
    // At depth -100 a source value of 0.5 halves the amplitude: 0.5 * -1 + 1 = 0.5.
    auto target = [&](int32_t k) { return ((mod ? mod[k] : 0.0f) * d + 1.0f) * a[k]; };

    // 3, 5. A new voice: at once, or from silence with the attack ramp.
    float gainStep[2];
    if (v.start) {
        v.leftGain = v.rightGain = v.amplitude = 0.0f;
        if (Channels == 1) v.fadeCount = 0;
        v.attack = 0.0f;
        // Without smoothing the glides begin at their targets, so the first frame is already at
        // full level. This has to come after the fade step, because target reads the faded copy.
        if (self->getAttackSmooth() == 0) {
            v.leftGain = leftTarget;
            v.rightGain = rightTarget;
            v.amplitude = target(0);
            v.attack = 1.0f;
        }
    }
    const float frames = float(count * ZT_UNIT_FRAMES);
    // One step per frame, so the gains arrive at their targets on the last frame of the call.
    gainStep[0] = (leftTarget - v.leftGain) / frames;
    gainStep[1] = (rightTarget - v.rightGain) / frames;

    // 6. Mixing.
    const int32_t in = record->inputChannel + s.partnerIndex;
    float* inL = ri->busChannel(in) + ZT_UNIT_FRAMES * first;
    float* inR = Channels == 2 ? ri->busChannel(in + 1) + ZT_UNIT_FRAMES * first : inL;
    const int32_t out = record->outputChannel + s.outputSlot;
    float* outL = ri->busChannel(out) + ZT_UNIT_FRAMES * first;
    float* outR = ri->busChannel(out + 1) + ZT_UNIT_FRAMES * first;
    float gl = v.leftGain, gr = v.rightGain, amplitude = v.amplitude, attack = v.attack;
    for (int32_t k = 0; k < values; ++k) {
        // A quarter of the distance per frame reaches the next control value after four frames.
        const float increment = (target(k) - amplitude) * 0.25f;
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t f = 4 * k + j;
            gl += gainStep[0];
            gr += gainStep[1];
            amplitude += increment;
            float g = amplitude;
            if (attack < 1.0f) {
                // The first frame gets 1/64 and the 64th gets 1. The ramp scales g and not
                // amplitude, so the amplitude kept for the next call follows its source
                // undisturbed.
                attack = std::min(1.0f, attack + 1.0f / 64.0f);
                g *= attack;
            }
            if (Channels == 1) {
                const float sample = g * inL[f];
                outL[f] += gl * sample;
                outR[f] += gr * sample;
                inL[f] = 0.0f;
            } else {
                outL[f] += gl * g * inL[f];
                outR[f] += gr * g * inR[f];
                inL[f] = inR[f] = 0.0f;
            }
        }
    }
    // Stores the exact targets and not gl and gr, so rounding in the steps does not build up over
    // many calls.
    v.leftGain = leftTarget;
    v.rightGain = rightTarget;
    v.amplitude = amplitude;
    v.attack = attack;
    v.start = 0;

    // A voice an envelope reported finished goes on while it is heard.
    if (std::fabs(amplitude) * std::max(gl, gr) > kAudible)
        record->flags &= ~ZT_ROUTE_VoiceFinished;
}

void ZT_SimpleVoiceMixer::processMono(int32_t first, int32_t count, ZT_RoutingRecord* record,
                                      ZT_RenderInfo* ri) {
    process<1>(first, count, record, ri);
}

void ZT_SimpleVoiceMixer::processStereo(int32_t first, int32_t count, ZT_RoutingRecord* record,
                                        ZT_RenderInfo* ri) {
    process<2>(first, count, record, ri);
}
