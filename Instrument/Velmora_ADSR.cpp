/*
 * Computes an envelope for each voice and writes it, four values per slice, into a modulation
 * lane. Key events and messages from a trigger module do not render anything: they change the
 * voice records and the pending flag, and processBlock picks these up on the audio thread and
 * hands the record to run. getProcessData must have stored the envelope's own lane number before
 * processBlock uses it, and prepare must mark the records fresh before the first note. The trigger
 * mode decides who starts a stage: the key itself, the first key of a phrase on voice 0's record,
 * or a module's gate combined with a held key.
 */
#include "Instrument/Velmora_ADSR.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ObjectLibrary/ZT_FastMath.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// -ln(10^8): a stage's time constant is T' * 0.01 * rate / ln(10^8) values.
constexpr double kLn1e8 = 18.420680743952364;
// Gate-on messages with a velocity above 0 but below this go to the base class instead of opening
// a gate; exactly 0 has its own meaning, "keep the key's velocity".
constexpr float kMinVelocity = 1.0f / 127.0f;

const ZT_ValueName kDefaultTriggers[2] = {"Gate", "Single"};

// The static records, built once (thread-safe) and shared by every
// envelope.
ZT_parameter* adsrRecords() {
    static ZT_parameter t[Velmora_ADSR::kParameterCount];
    static const bool built = [] {
        auto knob = [](ZT_parameter& r, const char* s, const char* l, float lo, float hi, float d,
                       uint32_t flags) { ZT_declareParameter(r, s, l, k_float, lo, hi, d, flags); };
        knob(t[0], "Atk", "Attack", 0, 100, 1, 0xF);
        knob(t[1], "Dec", "Decay", 0, 100, 50, 0xF);
        knob(t[2], "Sus", "Sustain", 0, 100, 100, 0xF);
        knob(t[3], "FR", "Fall-Rise", -100, 100, 0, 0xF);
        knob(t[4], "Rel", "Release", 0, 100, 20, 0xF);
        knob(t[5], "Vel", "Velocity", 0, 100, 0, 0xF);
        ZT_declareParameter(t[6], "VSrc", "VelocitySource", k_integer, 0, 0, 0, 0x30110);
        knob(t[7], "RMod", "RateMod", -100, 100, 0, 0xF);
        ZT_declareParameter(t[8], "RMSrc", "RateModSource", k_integer, 0, 0, 0, 0x14);
        t[8].selectorOptions |= 8;  // may select the envelope itself
        knob(t[9], "LMod", "LevelMod", -100, 100, 0, 0xF);
        ZT_declareParameter(t[10], "LMSrc", "LevelModSource", k_integer, 0, 0, 0, 0x14);
        ZT_declareParameter(t[11], "CRate", "ConstantRate", k_integer, 0, 1, 0, 0x4);
        ZT_declareParameter(t[12], "Snappy", "SnappyMode", k_integer, 0, 1, 0, 0x4);
        knob(t[13], "FRRng", "FallRiseRange", 0, 100, 100, 0xF);
        ZT_declareParameter(t[14], "Label", "Label", k_complexText, 0, 32, 0, 0x8000000);
        knob(t[15], "Attr", "Attract", 0, 100, 0, 0xB);
        knob(t[16], "Lag", "Lag", 0, 100, 0, 0xB);
        ZT_declareParameter(t[17], "Trig", "Trigger", k_integer, 0, 1, 0, 0x84);
        return true;
    }();
    (void)built;
    return t;
}

}  // namespace

Velmora_ADSR::Velmora_ADSR(ZT_AudioMan* audioMan, const char* name)
    : ZT_AudioObject(audioMan, name) {
    // "ADSR n" with the last digit of the module's name.
    int digit = 0;
    // Each digit overwrites the one before, so "Env 12" gives 2, and a name without digits gives
    // 0.
    for (const char* c = getName(); *c; ++c) {
        if (*c >= '0' && *c <= '9') digit = *c - '0';
    }
    ZT_STD::snprintv(m_label, sizeof m_label, "ADSR %d", digit);
    setParamCount(kParameterCount);
    setNumChannels(0);
    setModSourceCount(1);
    setBlockRecordCount(1);
    addTypeBits(ZT_TYPE_GateChain | ZT_TYPE_ModSourceGated);
}

Velmora_ADSR::~Velmora_ADSR() = default;

// Keeps the pointer, not a copy, so the caller's array must outlive the envelope. The texts matter
// as well as their order: parameterChanged compares them to choose the trigger mode.
void Velmora_ADSR::setTriggerSources(const ZT_ValueName* names, int32_t count) {
    // An empty list is no list: the envelope keeps "Gate" and "Single".
    m_triggerList = count > 0 ? names : nullptr;
    m_triggerCount = count > 0 ? count : 0;
}

Velmora_ADSR::Voice* Velmora_ADSR::voice(int32_t v) const {
    return static_cast<Voice*>(getInstanceBlock(v));
}

// ---------------------------------------------------------------- parameters

ZT_parameter* Velmora_ADSR::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    ZT_parameter* r = &adsrRecords()[index];
    // The maximum is the last valid index: a list of five names gives 4.
    if (index == kTrig && m_triggerList) r->maxValue = float(m_triggerCount - 1);
    return r;
}

// Returns the number of names and points the caller at them; for any parameter but the trigger it
// returns 0 and leaves the caller's pointer as it was.
int32_t Velmora_ADSR::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index != kTrig) return 0;
    if (m_triggerList) {
        names = m_triggerList;
        return m_triggerCount;
    }
    names = kDefaultTriggers;
    return 2;
}

// The label lives in the object rather than in the state block, so its address is available even
// while there is no block; the other parameters give null then.
void* Velmora_ADSR::getParameterAddress(int32_t index) {
    Params* p = params();
    if (index == kLabel) return m_label;
    if (!p || index < 0 || index > kTrig) return nullptr;
    // Atk to LMSrc are the block's first eleven fields; the own-buffer field
    // follows them, so the rest is named one by one.
    float* fields = reinterpret_cast<float*>(p);
    if (index < kCRate) return fields + index;
    switch (index) {
        case kCRate:
            return &p->constantRate;
        case kSnappy:
            return &p->snappy;
        case kFRRng:
            return &p->fallRiseRange;
        case kAttr:
            return &p->attract;
        case kLag:
            return &p->lag;
        default:
            return &p->trigger;
    }
}

// Turns the chosen list entry into a trigger mode, a sending module and a lane bit, which
// gateEvent, receiveMessage and processBlock then rely on. An entry that matches no fixed text and
// no module name keeps the old mode but leaves no sender, so gate messages are passed to the base
// class.
void Velmora_ADSR::parameterChanged(int32_t& index, float& value, float& sampleRate) {
    if (index != kTrig || !m_triggerList) return;
    // Gates opened by the previous trigger module are closed first, since that module's gate-off
    // would no longer be accepted once the sender changes.
    for (int32_t v = 0; v < m_instanceCount; ++v) {
        if (Voice* r = voice(v)) r->externalGate = 0;
    }
    int32_t entry = int32_t(value);
    // A value outside the list is pulled to its ends: with four entries, 7 becomes 3 and -1
    // becomes 0.
    entry = std::clamp(entry, 0, m_triggerCount - 1);
    const char* text = m_triggerList[entry];
    m_triggerModule = nullptr;
    Params* p = params();
    int32_t mode = p ? p->triggerMode : 0;
    if (!std::strcmp(text, "Gate") || !std::strcmp(text, "Keys")) {
        mode = kGateMode;
    } else if (!std::strcmp(text, "Single")) {
        mode = kSingleMode;
    } else if (!std::strcmp(text, "Loop")) {
        mode = kLoopMode;
    } else if (!std::strcmp(text, "Pattern L") || !std::strcmp(text, "Pattern R")) {
        mode = kLaneMode;
        // Lanes are bits, 1 and 2, because receiveMessage tests them against the sender's lane
        // mask; the character read here is the one that differs between the two names.
        m_triggerLane = text[8] == 'L' ? 1 : 2;
        m_triggerModule = m_audioMan->findModule("Pattern Gate");
    } else if (!std::strcmp(text, "ModSeq1") || !std::strcmp(text, "ModSeq2")) {
        mode = kLaneMode;
        m_triggerLane = text[6] == '1' ? 1 : 2;
        m_triggerModule = m_audioMan->findModule("Pulsemire");
        if (!m_triggerModule) m_triggerModule = m_audioMan->findModule("VelmoraCM");
    } else if (ZT_AudioObject* module = m_audioMan->findModule(text)) {
        m_triggerModule = module;
        mode = kModuleMode;
    }
    if (p) p->triggerMode = mode;
}

// ---------------------------------------------------------------- set-up

void Velmora_ADSR::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    ZT_AudioObject::getModSourceInfo(index, entry);
    entry->kind = m_extendedTrigger ? 0x590000 : 0x90000;
    entry->defined = 1;
}

void* Velmora_ADSR::getProcessData(ZT_RenderInfo* renderContext) {
    // The lane number serves twice: processBlock writes its output there, and modValue compares it
    // with a modulation source to notice that the envelope modulates itself.
    if (Params* p = params()) p->ownBuffer = getFirstBlockRecord();
    return m_stateBlock;
}

ZT_ProcessFunction Velmora_ADSR::getProcessFunction(ZT_RenderInfo*) {
    return &Velmora_ADSR::processBlock;
}

// Makes the next type 3 event of each voice a full start rather than a retrigger from old values,
// and discards the output shared in Single mode so that no voice copies a chunk from before the
// reset.
void Velmora_ADSR::prepare() {
    for (int32_t v = 0; v < m_instanceCount; ++v) {
        if (Voice* r = voice(v)) r->freshStart = 1;
    }
    m_sharedChunk = -1;
    m_sharedValid = 0;
}

// ---------------------------------------------------------------- messages

void Velmora_ADSR::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    Params* p = params();
    switch (id) {
        // These two messages arm Single mode: 1 lets the next note start the shared envelope, 2
        // lets a key-off release it. gateEvent sets the flag back to 0 when a note uses it.
        case ZT_Message_FirstVoiceOn:
            if (p) p->singlePending = 1;
            return;
        case ZT_Message_AllVoicesOff:
            if (p) p->singlePending = 2;
            return;
        case 80:
        case 81:
            break;
        default:
            ZT_AudioObject::receiveMessage(sender, id, argument, data);
            return;
    }
    const auto* mask = static_cast<const int32_t*>(data);
    // A gate counts if it comes from the chosen module and, when a lane mask is sent, if the mask
    // contains this envelope's lane; a message without a mask passes the lane test.
    if (!p || sender == nullptr || sender != m_triggerModule ||
        (mask && (*mask & m_triggerLane) == 0)) {
        ZT_AudioObject::receiveMessage(sender, id, argument, data);
        return;
    }
    const int32_t voiceNumber = argument;
    // Gate off clears the flag and nothing else; processBlock sees the change and begins the
    // release. Voice number -1 addresses all voices.
    if (id == 81) {
        for (int32_t v = 0; v < m_instanceCount; ++v) {
            if (voiceNumber != -1 && v != voiceNumber) continue;
            if (Voice* r = voice(v)) r->externalGate = 0;
        }
        return;
    }
    // Gate on: the velocity the sender gives for the voice and lane.
    float velocity = 0.0f;
    // The module is asked first for a general velocity in percent, 80 becoming 0.8, then for one
    // by voice and lane, which is used unscaled. Without a mask or an answer the velocity stays 0.
    if (mask) {
        auto* module = static_cast<ZT_AudioObject*>(m_triggerModule);
        float value = 0.0f;
        if (module->lookupByText("Velocity", &value)) {
            velocity = value * 0.01f;
        } else {
            char text[48];
            ZT_STD::snprintv(text, sizeof text, "GateOn V:%d|M:%d", voiceNumber, m_triggerLane);
            if (module->lookupByText(text, &value)) velocity = value;
        }
    }
    if (velocity > 0.0f && velocity < kMinVelocity) {
        ZT_AudioObject::receiveMessage(sender, id, argument, data);
        return;
    }
    for (int32_t v = 0; v < m_instanceCount; ++v) {
        if (voiceNumber != -1 && v != voiceNumber) continue;
        Voice* r = voice(v);
        if (!r) continue;
        r->externalGate = 1;
        r->externalVelocity = velocity;
        if (velocity != 0.0f) r->velocity = velocity;
    }
}

// ---------------------------------------------------------------- key gates

void Velmora_ADSR::handleEvent(int32_t voice, int32_t type, float value, float pitch,
                               ZT_RenderInfo* renderInfo) {
    gateEvent(voice, type, value, pitch, renderInfo);
}

// Resets the record for a new note. The external gate is left alone and its last seen state
// cleared, so a module gate that is already open looks like a new edge to processBlock and starts
// the attack.
void Velmora_ADSR::clearRecord(Voice& v, float velocity) {
    v.velocity = velocity;
    v.refreshFactor = 1;
    v.stage = kOff;
    v.level = 0.0;
    v.output = 0.0f;
    v.gate = 1;
    v.externalState = 0;
}

// Skips stages whose knob is 0 and starts at the level where the skipped ones would have ended.
// With attack 0, decay 0 and sustain 70 the record begins in sustain at level 70, output 0.7; with
// fall-rise also 0 or below, sustain 0 leaves it off.
void Velmora_ADSR::startRecord(Voice& v, float velocity) {
    const Params& p = *params();
    clearRecord(v, velocity);
    if (p.attack > 0.0f) {
        v.stage = kAttack;
    } else if (p.decay > 0.0f) {
        v.stage = kDecay;
        v.level = 100.0f;
        v.output = 1.0f;
    } else if (p.sustain > 0.0f || p.fallRise > 0.0f) {
        v.stage = kSustain;
        v.level = p.sustain;
        v.output = p.sustain * 0.01f;
    }
}

void Velmora_ADSR::retrigger(Voice& v, float velocity) {
    const Params& p = *params();
    v.gate = 1;
    const float amount = p.velocity * 0.01f;
    // Output is level times the velocity factor. At full velocity amount, output 0.5 and new
    // velocity 0.8 give level 62.5, and 62.5 * 0.8 * 0.01 is 0.5 again. The floor of 0.001
    // prevents a division by zero at velocity 0.
    if (p.velocity > 0.0f && velocity != v.velocity) {
        // Rescaled so that the output goes on without a jump.
        v.level = double(v.output) * 100.0 / std::max(0.001f, velocity * amount + (1.0f - amount));
    }
    if (p.attack > 0.0f) {
        // Rescaling to a softer velocity can lift the level above 100: output 0.9 at velocity 0.5
        // gives 180. Such a note must fall, so it goes straight to decay.
        v.stage = v.level > 100.0 ? kDecay : kAttack;
    } else {
        v.level = 100.0;
        if (p.decay > 0.0f) {
            v.stage = kDecay;
        } else if (p.sustain > 0.0f || p.fallRise > 0.0f) {
            v.stage = kSustain;
            v.level = p.sustain;
        } else {
            v.stage = kOff;
        }
    }
    v.velocity = velocity;
}

// Type 0 is a key-off, type 1 a new note and type 3 a note that takes over a sounding voice. In
// Single mode all of them act on voice 0's record, whichever voice they came for.
void Velmora_ADSR::gateEvent(int32_t voiceNumber, int32_t type, float velocity, float,
                             ZT_RenderInfo*) {
    Params* p = params();
    if (!p) return;
    const int32_t mode = p->triggerMode;
    Voice* own = voice(voiceNumber);
    if (!own) return;
    Voice& v = mode == kSingleMode ? *voice(0) : *own;

    // With a module as trigger the key merely permits the envelope: a key-on clears the record and
    // sets its gate, and the stages are started in processBlock when the module's gate is open
    // too.
    if (mode == kModuleMode || mode == kLaneMode) {
        if (type == 0) {
            v.gate = 0;
        } else if (type == 1) {
            clearRecord(v, velocity);
        } else if (type == 3) {
            ZT_STD::printv("ALERT: we don't handle continuous stealing with external triggers");
        }
        return;
    }
    if (type == 0) {
        // Releasing one key of several must not end the shared envelope; it waits until all voices
        // are off.
        if (mode == kSingleMode && p->singlePending != 2) return;
        v.gate = 0;
        // An envelope that is already off stays off; setting release unconditionally would revive
        // it.
        if (v.stage <= kRelease) v.stage = kRelease;
        return;
    }
    const bool fresh = type == 3 && v.freshStart;
    if (type == 1 || fresh) {
        if (mode == kSingleMode) {
            // The first note uses up the pending flag, so further notes of the same phrase leave
            // the shared envelope running.
            if (p->singlePending == 0) return;
            p->singlePending = 0;
        }
        if (fresh) {
            v.freshStart = 0;
            v.output = 0.0f;
        }
        startRecord(v, velocity);
    } else if (type == 3) {
        if (mode == kSingleMode) {
            if (p->singlePending == 0) return;
            p->singlePending = 0;
        }
        retrigger(v, velocity);
    }
}

// ---------------------------------------------------------------- processing

Velmora_ADSR::StageSetup Velmora_ADSR::setupStage(const Params& p, int32_t stage) const {
    // The defaults put the end limits at 0 and 100; a stage overrides what differs. Targets lie
    // beyond the limits, because an exponential approach would otherwise take far too long to
    // arrive.
    StageSetup s{0.0f, 0.0f, 0.0f, 100.0f};
    switch (stage) {
        case kAttack:
            s.knob = p.attack;
            // Aiming at 115 lets the curve cross 100 while still rising clearly; run clamps it
            // there.
            s.target = 115.0f;
            break;
        case kDecay:
            s.knob = p.decay;
            s.lower = p.sustain;
            // At constant rate the target ignores the sustain level, so the slope is the same for
            // every sustain. Otherwise it lies just below: sustain 60 with attract 0 aims at 59,
            // against -1 at constant rate. A larger attract lowers the target and steepens the
            // fall.
            s.target = p.constantRate ? -1.0f - p.attract : p.sustain - 1.0f - p.attract;
            break;
        case kSustain: {
            const float r = p.fallRise;
            if (r > 0.0f) {
                // The range scales the way from sustain to 100: sustain 60 and range 50 give
                // target 80 and an end limit of 79.
                s.target = p.fallRiseRange < 100.0f
                               ? p.sustain + (100.0f - p.sustain) * p.fallRiseRange * 0.01f
                               : 100.0f;
                s.upper = s.target - 1.0f;
                // The two formulas meet at 90 for a fall-rise of 10. Below that the knob value
                // climbs towards 300, so small settings drift very slowly instead of jumping from
                // no movement to a noticeable one.
                s.knob = r < 10.0f ? 300.0f - 2.1f * r * r : 100.0f - r;
            } else if (r < 0.0f) {
                s.target = p.fallRiseRange < 100.0f
                               ? p.sustain + (-1.0f - p.sustain) * p.fallRiseRange * 0.01f
                               : -1.0f;
                s.lower = s.target + 1.0f;
                s.knob = r > -10.0f ? 300.0f - 2.1f * r * r : 100.0f + r;
            } else {
                // With no fall-rise the level glides to the sustain value in decay's time, so
                // turning the sustain knob during a held note makes no step.
                s.knob = p.decay;
                s.target = p.sustain;
            }
            break;
        }
        default:  // release
            s.knob = p.release;
            s.target = -1.0f - p.attract;
            break;
    }
    return s;
}

float Velmora_ADSR::modValue(const Params& p, int32_t source, float own, const float* lane) const {
    // The envelope's own lane does not yet hold the slice being computed, so self-modulation takes
    // the latest output instead.
    return source == p.ownBuffer ? own : *lane;
}

// Renders the given slices from one record and stores its state for the next call. The parameters
// are read anew in each call, since the stage constants are not kept between calls.
void Velmora_ADSR::run(Voice& v, const Params& p, float velocity, int32_t first, int32_t count,
                       float* out, ZT_RenderInfo* ri) {
    // 5. Level factor, in units of 0.01.
    const float G = p.levelModSource != 0 ? p.levelModDepth * 0.01f : 0.0f;
    const float amount = p.velocity * 0.01f;
    const float J = velocity * amount + (1.0f - amount);
    const float* levelLane = p.levelModSource != 0 ? ri->lane(p.levelModSource) : nullptr;
    // Source value 1 leaves the velocity factor as it is and 0 takes the full depth away: at depth
    // 40 and velocity factor 1 the result runs from 0.6 to 1. The lane's fourth value is read
    // because the factor's ramp ends there.
    auto factorOf = [&](int32_t slice, float own) {
        const float m =
            levelLane ? modValue(p, p.levelModSource, own, levelLane + 4 * slice + 3) : 0.0f;
        return (m * G + J - G) * 0.01f;
    };
    // A new note begins directly at its own factor; gliding from the previous note's factor would
    // colour its first slice.
    float factor = v.refreshFactor ? factorOf(first, v.output) : v.levelFactor;

    // 6. Rate modulation, in octaves per unit of the source.
    const float D = p.rateModSource != 0 ? p.rateModDepth * 0.05f : 0.0f;
    const float* rateLane = p.rateModSource != 0 ? ri->lane(p.rateModSource) : nullptr;

    const double rate = ri->sampleRateD;
    double level = v.level;
    float output = v.output;
    int32_t stage = v.stage;
    int32_t setupFor = -1;
    StageSetup s{};
    for (int32_t slice = first; slice < first + count; ++slice) {
        // 7. Stage constants at a stage change; the step coefficient every
        // slice (the rate modulation moves).
        if (stage != setupFor) {
            s = setupStage(p, stage);
            setupFor = stage;
        }
        const float k = s.knob * 0.01f;
        // The cube gives fine control at short times. Knob 50 gives T = 250, that is 2.5 seconds
        // for the distance to the target to shrink by 10^8; knob 100 gives 20 seconds.
        float T = 2000.0f * k * k * k;
        if (rateLane) {
            const float r = modValue(p, p.rateModSource, output, rateLane + 4 * slice);
            T *= ZT_FastMath::fastExp2(D * r);
        }
        // Multiplies the time by 3 at output 0 but by 3/16 at output 1, so the curve moves quickly
        // near the top and slowly near the bottom.
        if (p.snappy) T *= 3.0f * ZT_FastMath::fastExp2(-4.0f * output);
        // A time of 0 gives coefficient 0, which puts the level on its target in one value and
        // avoids dividing by zero.
        const double a = T > 0.0f ? std::exp(-kLn1e8 / (double(T) * 0.01 * rate)) : 0.0;

        // 8. Four values.
        const float target = factorOf(slice, output);
        const float factorStep = (target - factor) * 0.25f;
        // Decay and release are exempt: decay starts at exactly 100 and would end at once, and a
        // retriggered level above 100 has to fall smoothly rather than be cut.
        const bool upperLimit = stage == kAttack || stage == kSustain;
        for (int32_t j = 0; j < 4; ++j) {
            level = (level - s.target) * a + s.target;
            if (level < 0.0) level = 0.0;
            if (upperLimit && level > 100.0) level = 100.0;
            factor += factorStep;
            output = factor * float(level);
            out[4 * slice + j] = output;
        }
        // Setting the exact end value keeps rounding errors of the four steps from adding up.
        factor = target;

        // 9. The stage's end.
        if (level <= s.lower || (upperLimit && level >= s.upper)) {
            // Loop runs attack, decay, sustain if there is a fall-rise, and release, then starts
            // again while the gate is held. A key-off leads through release to off.
            if (p.triggerMode == kLoopMode) {
                switch (stage) {
                    case kAttack:
                        stage = kDecay;
                        break;
                    case kDecay:
                        stage = p.fallRise != 0.0f ? kSustain : kRelease;
                        break;
                    case kSustain:
                        stage = kRelease;
                        break;
                    default:
                        stage = v.gate ? kAttack : kOff;
                        break;
                }
            } else if (stage == kAttack) {
                stage = kDecay;
            } else if (stage == kDecay) {
                // Sustain has no successor here: outside Loop it holds, even at level 0, until a
                // gate-off moves it to release.
                stage = kSustain;
            } else if (stage == kRelease) {
                stage = kOff;
            }
            if (stage == kOff && slice + 1 < first + count) {
                // The envelope ended early: the rest of the run is silent
                // and the record keeps its values.
                v.stage = kOff;
                std::fill(out + 4 * (slice + 1), out + 4 * (first + count), 0.0f);
                return;
            }
        }
    }
    // 10.
    v.stage = stage;
    v.level = level;
    v.output = output;
    v.levelFactor = factor;
    v.refreshFactor = 0;
}

void Velmora_ADSR::processBlock(int32_t first, int32_t count, ZT_RoutingRecord* record,
                                ZT_RenderInfo* ri) {
    ZT_AssertAudioThread();
    auto* self = static_cast<Velmora_ADSR*>(record->module);
    const Params& p = *static_cast<const Params*>(record->stateBlock);
    Voice& own = *static_cast<Voice*>(record->dataBlock);
    float* out = ri->lane(p.ownBuffer);
    const int32_t mode = p.triggerMode;

    // 1. Gates of a module: the key must be held (extended trigger).
    float velocity = own.velocity;
    if (mode == kModuleMode || mode == kLaneMode) {
        // Both the module's gate and the key must be on, so letting go of the key releases the
        // envelope even if the module's gate stays open.
        const int32_t gate = (own.externalGate && own.gate) ? 1 : 0;
        // Acting on changes alone means a repeated gate-on during an open gate does not restart
        // the attack. A new attack rises from the current level.
        if (gate != own.externalState) {
            if (gate) {
                own.stage = kAttack;
            } else if (own.stage <= kRelease) {
                own.stage = kRelease;
            }
            own.externalState = gate;
        }
        if (own.externalVelocity != 0.0f) velocity = own.externalVelocity;
    }

    // 2. Single: the first voice of a chunk computes each slice on voice 0's
    // record, the others copy.
    Voice* v = &own;
    if (mode == kSingleMode) {
        v = self->voice(0);
        velocity = v->velocity;
        // A new chunk makes the stored slices obsolete; the mask then records which ones have been
        // computed again.
        if (self->m_sharedChunk != ri->unitCounter) {
            self->m_sharedChunk = ri->unitCounter;
            self->m_sharedValid = 0;
        }
        // One bit per slice: first 2 and count 4 give binary 111100. The shift requires count
        // below 32. Copying when all bits are present keeps later voices from advancing voice 0's
        // record a second time.
        const uint32_t wanted = ((1u << count) - 1u) << first;
        if ((self->m_sharedValid & wanted) == wanted) {
            std::memcpy(out + 4 * first, self->m_sharedOutput + 4 * first,
                        sizeof(float) * 4 * size_t(count));
            // The shared record's state tells whether the voice goes on.
            if (v->stage > kRelease) record->flags |= ZT_ROUTE_VoiceFinished;
            return;
        }
    }

    // 3, 4.
    ri->setSourceActive(p.ownBuffer, true);
    if (v->stage > kRelease) {
        // While the key is held the source stays active with zeros, ready for the module's next
        // gate.
        if (!((mode == kModuleMode || mode == kLaneMode) && v->gate)) {
            ri->setSourceActive(p.ownBuffer, false);
        }
        std::fill(out + 4 * first, out + 4 * (first + count), 0.0f);
    } else {
        self->run(*v, p, velocity, first, count, out, ri);
    }
    // An envelope that waits for its module's next gate while the key is
    // held has not ended its voice.
    const bool waiting = (mode == kModuleMode || mode == kLaneMode) && v->gate;
    // Tested again after run, because the envelope may have ended within this very call.
    if (v->stage > kRelease && !waiting) record->flags |= ZT_ROUTE_VoiceFinished;

    if (mode == kSingleMode) {
        std::memcpy(self->m_sharedOutput + 4 * first, out + 4 * first,
                    sizeof(float) * 4 * size_t(count));
        // Marked after the copy, so the bits stand for slices whose values are already in the
        // shared buffer.
        self->m_sharedValid |= ((1u << count) - 1u) << first;
    }
}
