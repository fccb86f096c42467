/*
 * Generates low-frequency modulation for a synthesizer's voices, either as one selectable waveform
 * or as triangle, square, random and sine together, and sends gate messages as the cycles turn.
 * Note events reach gateEvent, which restarts a voice or requests song alignment that the next
 * processing call carries out. The process functions go through runCall to a compute method, which
 * advances the phase, shapes the wave and writes four values per slice into modulation lanes.
 * getProcessData must fill the state block before processing reads it. In extended single mode the
 * voices share voice 0's state and copy slices already computed.
 */
#include "ObjectLibrary/ZT_Lfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "ObjectLibrary/ZT_FastMath.h"
#include "ObjectLibrary/ZT_SharedSlices.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// The message argument carries the voice number, or -1 where the gate belongs to the LFO as a
// whole: without the extended set, and in single mode.
constexpr int32_t kGateOnMessage = 80;
constexpr int32_t kGateOffMessage = 81;
// A sync trigger within this many slices (960 frames) of a gate-on the LFO
// sent starts its voice with the gate high.
constexpr uint64_t kSyncGateWindow = 60;
// A single-mode trigger this close to the last gate-on repeats it.
constexpr uint64_t kSingleGateWindow = 7;
// With steps of at most 0.1 cycle, one subtraction is enough to wrap the phase, and stepping alone
// cannot skip a half cycle and miss a random draw in wave(). In the block-rate path the limit
// applies to the step of a whole call.
constexpr double kMaxIncrement = 0.1;  // cycles per value

// Sync value + 3 -> Hz (below 0) or cycles per quarter note.
const float kSyncRates[ZT_Lfo::kSyncValues] = {
    10.0f,       1.0f,        0.1f,        16.0f,       8.0f,        4.0f,       2.0f,
    1.0f,        0.5f,        0.25f,       16.0f / 3.f, 8.0f / 3.f,  4.0f / 3.f, 2.0f / 3.f,
    1.0f / 3.f,  6.0f,        3.0f,        1.5f,        0.75f,       0.375f,     1.0f / 8.f,
    1.0f / 12.f, 1.0f / 16.f, 1.0f / 20.f, 1.0f / 24.f, 1.0f / 28.f, 1.0f / 32.f};

// Runs parallel to kSyncRates: Sync 4 is index 7 in both, "1/4" and 1 cycle per quarter note. An
// entry added to one table needs its partner in the other.
const ZT_ValueName kSyncNames[ZT_Lfo::kSyncValues] = {
    "0.1s",    "1s",        "10s",      "1/64",     "1/32",     "1/16",     "1/8",
    "1/4",     "1/2",       "1/1",      "1/32 dot", "1/16 dot", "1/8 dot",  "1/4 dot",
    "1/2 dot", "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip", "1/1 trip", "2/1",
    "3/1",     "4/1",       "5/1",      "6/1",      "7/1",      "8/1"};
// The position in the list is the stored Trig value, so the order is tied to the trigger constants
// gateEvent switches on.
const ZT_ValueName kExtendedTriggers[4] = {"sync", "gate", "single", "random"};
const ZT_ValueName kFreeGateTriggers[2] = {"free", "gate"};
const ZT_ValueName kWaveNames[8] = {"sine",      "triangle",  "saw up",    "saw down",
                                    "sqr hi-lo", "sqr lo-hi", "rand hold", "rand glide"};
const ZT_ValueName kPolarNames[2] = {"bipolar", "positive"};

// A function-local static is initialised once, and threads arriving meanwhile wait, so the names
// are complete before they are read. The index is the Trig value itself: 0 is "off", 1 "each bar",
// 5 "5 bars".
const ZT_ValueName* barTriggers() {
    static ZT_ValueName names[33];
    static const bool built = [] {
        ZT_copyTextField(names[0], sizeof names[0], "off");
        ZT_copyTextField(names[1], sizeof names[1], "each bar");
        for (int i = 2; i <= 32; ++i) ZT_STD::snprintv(names[i], sizeof names[i], "%d bars", i);
        return true;
    }();
    (void)built;
    return names;
}

// The static records of one configuration, built once per process.
const ZT_parameter* staticRecords(bool extended, bool multi) {
    // Indexed by extended, then by multi. The tables are shared by the LFOs of the process, so
    // getParameterInfo copies a record before adapting it.
    static ZT_parameter tables[2][2][ZT_Lfo::kParameterCount];
    static const bool built = [] {
        for (int e = 0; e < 2; ++e) {
            for (int m = 0; m < 2; ++m) {
                ZT_parameter* t = tables[e][m];
                auto rec = [](ZT_parameter& r, const char* s, const char* l, int32_t type, float lo,
                              float hi, float d, uint32_t flags, uint32_t order) {
                    ZT_declareParameter(r, s, l, type, lo, hi, d, flags);
                    r.revision = order;  // the published-order key
                };
                rec(t[0], "Sync", "Sync", k_integer, -3, 23, 2, 0x4, 0);
                // Slot 1 has two meanings: a trigger mode from 0 to 3, or, for the basic
                // single-wave LFO, the number of bars between restarts that barRestart counts up
                // to.
                if (e) {
                    rec(t[1], "Trig", "Restart", k_integer, 0, 3, 1, 0x4, m ? 0 : 3500);
                } else if (m) {
                    rec(t[1], "Trig", "Restart", k_integer, 0, 3, 1, 0x4, 0);
                } else {
                    rec(t[1], "Trig", "Restart", k_integer, 0, 32, 0, 0, 0);
                }
                // Slot 2 is a float symmetry or an integer waveform. getParameterAddress makes the
                // same choice, and the two must stay matched or a value would be stored with the
                // wrong type.
                if (m) {
                    rec(t[2], "Sym", "Symmetry", k_float, 0, 100, 50, 0xF, 0);
                } else {
                    rec(t[2], "Wave", "Waveform", k_integer, 0, 7, 1, 0x24, 3500);
                }
                rec(t[3], "Phse", "Phase", k_float, 0, 100, 0, 0xF, (e && !m) ? 3500 : 0);
                rec(t[4], "VMet", "ValueMeter", k_meter, -1, 1, 0, 0, 0);
                if (m) {
                    rec(t[5], "Polar", "Polarity", k_integer, 0, 1, 0, 0, 0);
                } else {
                    rec(t[5], "Polar", "Polarity", k_integer, 0, 1, 0, 0x4, 3500);
                }
                rec(t[6], "Swing", "Swing", k_float, 0, 100, 0, 0xF, 8800);
                // Entries 7 to 12 stay undeclared in the basic tables, so a basic LFO has to keep
                // the smaller parameter count the constructor sets.
                if (!e) continue;
                const uint32_t x = m ? 0 : 3500;
                rec(t[7], "Dly", "Delay", k_float, 0, 100, 0, 0xF, 0);
                rec(t[8], "DMS1", "DepthMod Src1", k_integer, 0, 0, 0, m ? 0x60014 : 0x60010, 9000);
                rec(t[9], "DMD1", "DepthMod Dpt1", k_float, 0, 100, 100, 0xF, x);
                rec(t[10], "Rate", "Rate", k_float, -5, 5, 0, 0xF, x);
                rec(t[11], "FMS1", "FreqMod Src1", k_integer, 0, 0, 0, 0x14, m ? 0 : 11238);
                rec(t[12], "FMD1", "FreqMod Dpt", k_float, -5, 5, 0, 0xF, x);
            }
        }
        return true;
    }();
    (void)built;
    return tables[extended ? 1 : 0][multi ? 1 : 0];
}

// Rounding down rather than towards zero keeps the result from going negative: -0.25 gives 0.75.
double fraction(double x) {
    return x - std::floor(x);
}

}  // namespace

// ---------------------------------------------------------------- construction

ZT_Lfo::ZT_Lfo(ZT_AudioMan* audioMan, const char* name, bool extended, bool multiOutput)
    : ZT_AudioObject(audioMan, name), m_extended(extended), m_multiOutput(multiOutput) {
    setParamCount(extended ? kParameterCount : kBasicParameterCount);
    setNumChannels(0);
    setModSourceCount(4);
    setBlockRecordCount(4);
    addTypeBits(ZT_TYPE_ModSourceGated | ZT_TYPE_GateChain);
    m_typeMask &= ~uint32_t(ZT_TYPE_Bypassable);
    setForceActive(true);
}

ZT_Lfo::~ZT_Lfo() = default;

// The first character is skipped unless the name is empty, so a name that merely starts with 1
// does not count, while "LFO1" does.
bool ZT_Lfo::isFirstLfo() const {
    return std::strchr(getName() + (getName()[0] ? 1 : 0), '1') != nullptr;
}

// prepare, sendGate and gateEvent take a null result as a voice to skip.
ZT_Lfo::Voice* ZT_Lfo::voice(int32_t v) const {
    return static_cast<Voice*>(getInstanceBlock(v));
}

// Values outside the list are held at its ends: -9 reads as -3, and 40 as 23.
float ZT_Lfo::syncRate(int32_t sync) {
    return kSyncRates[std::clamp(sync, -3, 23) + 3];
}

float ZT_Lfo::randomUnit() {
    return m_audioMan->nextRandom();
}

bool ZT_Lfo::runsAsSingleVoice() {
    const Params* p = params();
    return p && p->trig == kSingleTrigger;
}

// ---------------------------------------------------------------- parameters

ZT_parameter* ZT_Lfo::getParameterInfo(int32_t index) {
    if (index < 0 || index >= getParamCount()) return nullptr;
    // The copy lets defaults depend on the instance without touching the shared table. The
    // returned pointer refers to this one member, so the next call overwrites what an earlier one
    // returned.
    m_record = staticRecords(m_extended, m_multiOutput)[index];
    const bool first = isFirstLfo();
    // Sync 2 is "1/16" and 6 is "1/1", so the first LFO starts out faster than the others.
    if (index == kSync) m_record.defaultValue = first ? 2.0f : 6.0f;
    if (index == kDMD1) m_record.defaultValue = first ? 100.0f : 0.0f;
    if (index == kTrig && m_freeGate) {
        m_record.minValue = 0.0f;
        m_record.maxValue = 1.0f;
        m_record.defaultValue = 0.0f;
    }
    return &m_record;
}

int32_t ZT_Lfo::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    switch (index) {
        case kSync:
            names = kSyncNames;
            return kSyncValues;
        case kTrig:
            // Tested before m_extended because free/gate mode replaces either trigger list. The
            // two names match the range 0 to 1 that getParameterInfo sets in this mode.
            if (m_freeGate) {
                names = kFreeGateTriggers;
                return 2;
            }
            if (m_extended) {
                names = kExtendedTriggers;
                return 4;
            }
            names = barTriggers();
            return 33;
        case kWave:
            // With four outputs this slot holds the symmetry, a float without value names.
            if (m_multiOutput) return 0;
            names = kWaveNames;
            return 8;
        case kPolar:
            names = kPolarNames;
            return 2;
        default:
            return 0;
    }
}

void* ZT_Lfo::getParameterAddress(int32_t index) {
    // The meter lives in the module, not in the state block, so it is answered before the check
    // for a missing block.
    if (index == kVMet) return &m_valueMeter;
    Params* p = params();
    if (!p || index < 0 || index >= getParamCount()) return nullptr;
    switch (index) {
        case kSync:
            return &p->sync;
        case kTrig:
            return &p->trig;
        case kWave:
            return m_multiOutput ? static_cast<void*>(&p->sym) : &p->wave;
        case kPhse:
            return &p->phase;
        case kPolar:
            return &p->polar;
        case kSwing:
            return &p->swing;
        case kDly:
            return &p->delay;
        case kDMS1:
            return &p->depthSource;
        case kDMD1:
            return &p->depthAmount;
        case kRate:
            return &p->rate;
        case kFMS1:
            return &p->fmSource;
        case kFMD1:
            return &p->fmAmount;
        default:
            return nullptr;
    }
}

void ZT_Lfo::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    if (m_multiOutput) {
        // Entry k names the lane firstSource + k, so the order must follow the output indices
        // computeMulti writes with. The mask keeps the lookup inside the table: index 5 reads
        // entry 1.
        static const char* const kFormats[4] = {"%s Tri", "%s Sqr", "%s Rnd", "%s Sine"};
        char name[48];
        ZT_STD::snprintv(name, sizeof name, kFormats[index & 3], getShortName());
        ZT_copyTextField(entry->name, sizeof entry->name, name);
    } else {
        ZT_AudioObject::getModSourceInfo(index, entry);
    }
    entry->kind = (m_extended && index == 0) ? 0x8A0003 : 0xA0003;
    entry->defined = 1;
}

void* ZT_Lfo::getProcessData(ZT_RenderInfo* renderContext) {
    m_renderInfo = renderContext;
    if (Params* p = params()) {
        // Processing reads these copies, so a change to one of the members takes effect there
        // after the next call of this method.
        p->firstSource = getFirstBlockRecord();
        p->extended = m_extended;
        p->multiOutput = m_multiOutput;
        p->depthCurve = m_depthCurve;
        p->fadeTimeScale = m_fadeTimeScale;
        p->delayTimeScale = m_delayTimeScale;
        p->fadeCurve = int32_t(m_fadeCurve);
    }
    return m_stateBlock;
}

ZT_ProcessFunction ZT_Lfo::getProcessFunction(ZT_RenderInfo*) {
    // The four-output LFO has a single routine, so its test comes first and the process mode
    // matters just for the single waveform. Modes other than 1 and 2 run at block rate.
    if (m_multiOutput) return &ZT_Lfo::processMulti;
    if (m_freeGate) ZT_STD::assertFailed(__FILE__, __LINE__, "NOT IMPLEMENTED IN THIS LFO PROC");
    if (m_processMode == 2) return &ZT_Lfo::processVector;
    if (m_processMode == 1) return &ZT_Lfo::processPerValue;
    return &ZT_Lfo::processBlockRate;
}

void ZT_Lfo::prepare() {
    for (int32_t i = 0; i < m_instanceCount; ++i) {
        Voice* v = voice(i);
        if (!v) continue;
        v->phase = 0.0;
        v->barCounter = 0;
        v->random[0] = random();
        v->random[1] = random();
        v->lastGate = 0;
    }
    const ZT_RenderInfo* ri = m_audioMan ? m_audioMan->getRenderInfo() : nullptr;
    // Without a positive sample rate 44100 stands in, which keeps the division below defined. At
    // 48000 Hz the smoothing coefficient comes to about 0.0105.
    const double rate = ri && ri->sampleRateD > 0.0 ? ri->sampleRateD : 44100.0;
    m_smoothing = float(2.0 * std::sin(80.0 * std::numbers::pi / rate));
}

void ZT_Lfo::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    // Arms the restart that gateEvent performs in single mode; the first note to arrive there uses
    // it up. This message and the one for all voices off end here and are not passed to the base
    // class.
    if (id == ZT_Message_FirstVoiceOn) {
        m_firstNote = 1;
        return;
    }
    if (id == ZT_Message_AllVoicesOff) return;
    ZT_AudioObject::receiveMessage(sender, id, argument, data);
}

// ---------------------------------------------------------------- rate

double ZT_Lfo::increment(const Params& p, const ZT_RenderInfo* ri, int32_t last,
                         double valuesPerStep, bool withFM) const {
    // The result is in cycles per step, and valuesPerStep counts sample frames: 4 for one value,
    // 16 n for a block-rate call. Sync 2 at 120 BPM gives 4 * 120 / 60 = 8 Hz, which at 48000 Hz
    // and 4 frames is about 0.00067 cycles.
    double f = syncRate(p.sync);
    // Negative Sync values are already in Hz and ignore the tempo. A synced LFO without a tempo
    // gets a rate of 0 and stands still.
    if (p.sync >= 0) f = ri->tempo > 0.0 ? f * ri->tempo / 60.0 : 0.0;
    // Rate and frequency modulation add up in octaves: Rate 1 plus an amount of 2 times a lane
    // value of 0.5 makes 2, four times the speed. The lane is read at one index, so the rate is
    // constant through a call.
    float m = p.rate;
    if (withFM && p.fmSource != 0) m += p.fmAmount * ri->lane(p.fmSource)[last];
    const double inc = f * valuesPerStep * ri->invSampleRateD * double(ZT_FastMath::fastExp2(m));
    return std::clamp(inc, 0.0, kMaxIncrement);
}

double ZT_Lfo::alignedCycles(const ZT_RenderInfo* ri, double inc, double valuesPerStep) const {
    // Cycles since the song start: quarters times cycles per quarter. With
    // no tempo there is no quarter to count by: the cycle starts anew.
    const double quarterSteps = valuesPerStep * ri->invSampleRateD * ri->tempo / 60.0;
    if (!(ri->tempo > 0.0) || !(quarterSteps > 0.0)) return 0.0;
    // Dividing by quarters per step cancels sample rate and tempo and leaves cycles per quarter,
    // with Rate, modulation and the limit on inc included. At 4 cycles per quarter, quarter 2.3
    // gives 9.2 cycles, of which the callers keep the fraction 0.2.
    return ri->currentQuarter * inc / quarterSteps;
}

void ZT_Lfo::barRestart(const Params& p, Voice& v, const ZT_RenderInfo* ri) const {
    // In free/gate mode a Trig of 1 means "gate", not one bar, so it must not count bars here.
    // Otherwise Trig 4 lets three bar ends pass and restarts the phase on the fourth.
    const int32_t trig = m_freeGate ? 0 : p.trig;
    if (m_extended || trig == 0 || !ri->barEndReached) return;
    if (++v.barCounter >= trig) {
        v.phase = 0.0;
        v.barCounter = 0;
    }
}

float ZT_Lfo::levelFactor(const Params& p, const ZT_RenderInfo* ri, int32_t last) const {
    // Crossfades between a constant 1 and the source: amount 60 with a source value of 0.5 gives
    // 0.4 + 0.3 = 0.7. Without a source d is 0 and 1 minus the amount remains.
    const float d = p.depthSource != 0 ? ri->lane(p.depthSource)[last] : 0.0f;
    return (1.0f - p.depthAmount * 0.01f) + d * p.depthAmount * 0.01f;
}

// The fade-in after a trigger, for one value (perValue = the number of
// values it stands for): a wait of delay time scale x Delay seconds (in
// slices), then a rise to 1 over 4 a^3 seconds plus one sample period,
// a = fade time scale x Delay. The rise per value does not depend on how
// many slices a call covers.
float ZT_Lfo::fadeShape(const Params& p, Voice& v, const ZT_RenderInfo* ri, float perValue,
                        bool cubeTime) {
    // Once the level has reached 1 it stays there until a trigger sets it back to 0. The caller
    // must add its slices to slicesSinceTrigger beforehand, since the wait is measured against
    // that count.
    if (v.fadeLevel < 1.0f) {
        const double rate = ri->sampleRateD;
        const int64_t wait =
            int64_t(std::floor(double(p.delayTimeScale) * rate * double(p.delay) * 0.01 * 0.0625));
        // With a time scale of 1, Delay 50 and 48000 Hz the wait is 48000 * 0.5 / 16 = 1500
        // slices.
        if (int64_t(v.slicesSinceTrigger) < wait) {
            v.fadeLevel = 0.0f;
        } else {
            const double a = double(p.fadeTimeScale) * double(p.delay) * 0.01;
            const double time = cubeTime ? 4.0 * a * a * a : 4.0 * a;
            // The extra sample period keeps the division defined at Delay 0: the step is then 4,
            // so the level is full from the first value. With a = 0.5 and cubed time the rise
            // takes 0.5 s, about 6000 values of 4 frames.
            const double step = 4.0 / ((time + ri->invSampleRateD) * rate);
            v.fadeLevel = float(std::min(1.0, double(v.fadeLevel) + step * perValue));
        }
    }
    // Curve 1 squares the level, so half way up gives 0.25. Other curve numbers switch the fade
    // off altogether, the initial wait included.
    switch (p.depthCurve) {
        case 0:
            return v.fadeLevel;
        case 1:
            return v.fadeLevel * v.fadeLevel;
        default:
            return 1.0f;
    }
}

// ---------------------------------------------------------------- gates

void ZT_Lfo::sendGate(bool high, int32_t voiceNumber, bool force) {
    const Params* p = params();
    if (!p) return;
    const bool single = p->trig == kSingleTrigger;
    Voice* v = voice(single ? 0 : voiceNumber);
    if (!v) return;
    // An unforced call sends changes only, so the processing code can report its gate after each
    // call without repeating messages. Triggers force the message, because a new note needs its
    // gate even if the level was high already.
    if (uint8_t(high) == v->lastGate && !force) return;
    const int32_t target = (!m_extended || single) ? -1 : voiceNumber;
    if (high) {
        // Forced gates do not move the time stamp, so the windows in gateEvent are not measured
        // from the gates that triggers send themselves.
        if (!force && m_renderInfo) {
            m_lastGateOn = m_renderInfo->unitCounter;
            m_gateOnSent = true;
        }
        sendMessage(0, kGateOnMessage, target, nullptr);
    } else {
        sendMessage(0, kGateOffMessage, target, nullptr);
    }
    v->lastGate = uint8_t(high);
}

void ZT_Lfo::restart(Voice& v) {
    // A latchedSym of -1 means no symmetry is held. slicesSinceTrigger at 0 is also how
    // computeSingle recognises the first call after a trigger.
    v.phase = 0.0;
    v.lastOutput = v.smoothVelocity = v.smoothPosition = 0.0f;
    v.latchedSym = -1.0f;
    v.random[0] = random();
    v.random[1] = random();
    v.halfCycle = 0;
    v.fadeLevel = 0.0f;
    v.slicesSinceTrigger = 0;
}

void ZT_Lfo::resetShared(Voice& v) {
    // Used by runCall for the block of voice 0. Clearing lastGate makes the next high gate count
    // as a change in sendGate.
    v.phase = 0.0;
    v.lastOutput = v.smoothVelocity = v.smoothPosition = 0.0f;
    v.random[0] = random();
    v.random[1] = random();
    v.random[2] = random();
    v.halfCycle = 0;
    v.fadeLevel = 0.0f;
    v.slicesSinceTrigger = 0;
    v.lastGate = 0;
}

void ZT_Lfo::handleEvent(int32_t voiceNumber, int32_t type, float value, float pitch,
                         ZT_RenderInfo* renderInfo) {
    gateEvent(voiceNumber, type, value, pitch, renderInfo);
}

void ZT_Lfo::gateEvent(int32_t voiceNumber, int32_t type, float, float, ZT_RenderInfo* ri) {
    if (type != 1 && type != 3) return;
    Params* p = params();
    Voice* v = voice(voiceNumber);
    if (!p || !v) return;
    if (ri) m_renderInfo = ri;
    // Both are percentages. After a restart the phase is 0, so the cycle begins at the Phase
    // offset, and the gate starts high if that lies before the symmetry point: Phase 25 with
    // symmetry 50 does.
    const bool phaseBeforeSym = p->phase < p->sym;
    if (m_freeGate) {
        // In "free" mode notes leave the running phase alone.
        if (p->trig != kGateTrigger) return;
        restart(*v);
        sendGate(phaseBeforeSym, voiceNumber, true);
        return;
    }
    if (!m_extended) return;
    const uint64_t now = m_renderInfo ? uint64_t(m_renderInfo->unitCounter) : 0;
    // Slices since the last gate-on the LFO sent (it lies in the past).
    const uint64_t sinceGateOn = now - uint64_t(m_lastGateOn);
    switch (p->trig) {
        case kSyncTrigger: {
            // The phase is not set here: the next compute call takes the request, sets the phase
            // from the song position with the modulated rate, and clears the flag.
            v->alignRequest = 1;
            v->random[0] = random();
            v->random[1] = random();
            v->halfCycle = 0;
            double q = 0.0;
            if (m_renderInfo) {
                // Predicts the position just for the gate decision. Frequency modulation is left
                // out, so no modulation lane is read at event time.
                const double inc = increment(*p, m_renderInfo, 0, 4.0, false);
                q = fraction(p->phase * 0.01 + alignedCycles(m_renderInfo, inc, 4.0));
            }
            v->latchedSym = -1.0f;
            const bool high =
                (m_gateOnSent && sinceGateOn < kSyncGateWindow) || q < double(p->sym) * 0.01;
            // An aligned fraction of 0.2 with Phase 25 gives q = 0.45, which is below a symmetry
            // of 50 and so sends a high gate. m_gateOnSent guards the window, since before the
            // first recorded gate-on the time stamp marks no event.
            sendGate(high, voiceNumber, true);
            v->fadeLevel = 0.0f;
            v->slicesSinceTrigger = 0;
            break;
        }
        case kSingleTrigger:
            // Later notes join the running LFO without restarting it. If its last recorded gate-on
            // is at most 7 slices old, it is sent again so that the new note gets it too.
            if (!m_firstNote) {
                if (m_gateOnSent && sinceGateOn <= kSingleGateWindow) {
                    sendGate(true, voiceNumber, true);
                }
                break;
            }
            m_firstNote = 0;
            // Hands the restart of the shared state to runCall, which performs it when this voice
            // is next processed. The restart below reaches the voice's own block.
            m_ownerVoice = voiceNumber;
            restart(*v);
            sendGate(phaseBeforeSym, voiceNumber, true);
            break;
        case kGateTrigger:
            restart(*v);
            sendGate(phaseBeforeSym, voiceNumber, true);
            break;
        default:  // random
            restart(*v);
            sendGate(phaseBeforeSym, voiceNumber, true);
            // Has to follow restart(), which sets the phase to 0.
            v->phase = randomUnit();
            break;
    }
}

// ---------------------------------------------------------------- processing

template <class Compute>
void ZT_Lfo::runCall(ZT_RoutingRecord* record, ZT_RenderInfo* ri, int32_t first, int32_t count,
                     int32_t outputs, Compute&& compute) {
    ZT_AssertAudioThread();
    m_renderInfo = ri;
    const Params& p = *static_cast<const Params*>(record->stateBlock);
    const int32_t voiceNumber = record->instance;
    // Outside extended single mode a voice computes with its own block and nothing is shared.
    if (!(p.extended && p.trig == kSingleTrigger)) {
        compute(*static_cast<Voice*>(record->dataBlock), first, count, false);
        return;
    }
    // Voice 0's block holds the shared state whichever voice is being processed, so it is used
    // even if voice 0 itself is silent.
    Voice& shared = *voice(0);
    auto computeShared = [&](int32_t s, int32_t n, bool reset) {
        compute(shared, s, n, reset);
        // The cache keeps 16 values per output, 4 for each slice: output 1, slice 2 starts at 16 +
        // 8 = 24. The copy comes after compute because that writes to the lanes of the calling
        // voice.
        for (int32_t k = 0; k < outputs; ++k) {
            std::memcpy(shared.cache + 16 * k + 4 * s, ri->lane(p.firstSource + k) + 4 * s,
                        sizeof(float) * 4 * size_t(n));
        }
    };
    if (voiceNumber == m_ownerVoice) {
        // The first voice after all were idle restarts the shared LFO, even
        // where another voice computed already.
        m_ownerVoice = -1;
        resetShared(shared);
        computeShared(first, count, true);
        // Marks from an earlier block would pass old values off as current, so they are dropped
        // first. The slices just computed are then marked as bits: first 1 and count 2 give binary
        // 110.
        if (m_shared.chunk != ri->unitCounter) m_shared = {ri->unitCounter, 0};
        m_shared.valid |= ((1u << count) - 1u) << first;
        return;
    }
    // The first callback serves slices from the cache, the second computes those not there yet.
    // The shared phase thus advances once for a slice, however many voices ask for it.
    m_shared.visit(
        ri->unitCounter, first, count,
        [&](int32_t s, int32_t n) {
            for (int32_t k = 0; k < outputs; ++k) {
                std::memcpy(ri->lane(p.firstSource + k) + 4 * s, shared.cache + 16 * k + 4 * s,
                            sizeof(float) * 4 * size_t(n));
            }
        },
        [&](int32_t s, int32_t n) { computeShared(s, n, false); });
}

void ZT_Lfo::processMulti(int32_t first, int32_t count, ZT_RoutingRecord* record,
                          ZT_RenderInfo* ri) {
    auto* self = static_cast<ZT_Lfo*>(record->module);
    // Must return before computing: with first and count at 0 the index of the last value would be
    // -1.
    if (count <= 0) {
        ZT_STD::printv("TriggerHigh = -1");
        return;
    }
    const Params& p = *static_cast<const Params*>(record->stateBlock);
    const int32_t voiceNumber = record->instance;
    self->runCall(record, ri, first, count, 4, [&](Voice& v, int32_t s, int32_t n, bool) {
        self->computeMulti(p, v, voiceNumber, s, n, ri);
    });
}

void ZT_Lfo::computeMulti(const Params& p, Voice& v, int32_t voiceNumber, int32_t s, int32_t n,
                          ZT_RenderInfo* ri) {
    barRestart(p, v, ri);
    // Lane index of the call's last value, where the modulation inputs are read: slice 1 with 2
    // slices gives 11.
    const int32_t last = 4 * (s + n) - 1;
    const double inc = increment(p, ri, last, 4.0, true);
    if (v.alignRequest) {
        v.alignRequest = 0;
        v.phase = double(float(fraction(alignedCycles(ri, inc, 4.0))));
    }
    v.slicesSinceTrigger += uint32_t(n);
    // Swing 50 makes the split 1.25, so the first cycle of a pair takes 62.5 % of its time. Pair
    // position 1.0 is then x = 0.8 in the first cycle, and 1.5 is x = 0.25 / 0.75 = 0.33 in the
    // second.
    const double S = 1.0 + double(p.swing) * 0.005;
    // Negative latches mean nothing is held. The split is latched on entering the second cycle and
    // the symmetry on entering the falling part; until then a call starts from the current
    // parameters.
    double split = v.swingSplit > 0.0 ? v.swingSplit : S;
    float sigma = v.latchedSym >= 0.0f ? v.latchedSym : p.sym * 0.01f;
    const double offset = double(p.phase) * 0.01;
    const float A = m_squareStartsHigh ? 1.0f : -1.0f;
    const float factor = p.extended ? levelFactor(p, ri, last) : 1.0f;
    float* lanes[4];
    for (int32_t k = 0; k < 4; ++k) lanes[k] = ri->lane(p.firstSource + k) + 4 * s;
    bool gate = false;
    for (int32_t i = 0; i < 4 * n; ++i) {
        // The phase runs over a pair of cycles; the swing split (1 to 1.5)
        // divides the pair, and is held (latched) until the pair ends so
        // that a change of Swing never jumps inside a cycle.
        v.phase += inc;
        // The offset makes the position pass 2 earlier than the phase does. With Phase up to 100
        // the wrapped position stays within the first cycle until the phase wraps too, so the
        // released split is not latched again in between.
        double pos = v.phase + offset;
        if (pos > 2.0) {
            v.swingSplit = -1.0;
            split = S;
        }
        if (v.phase > 2.0) {
            v.phase -= 2.0;
            // Two cycles begin in each pair and each moves the queue up by one place, so two fresh
            // values are needed to refill it.
            v.random[2] = random();
            v.random[3] = random();
            pos = offset + v.phase;
        }
        if (pos > 2.0) pos -= 2.0;
        double x;
        if (pos < split) {
            x = pos / split;
        } else {
            x = (pos - split) / (2.0 - split);
            if (!(v.swingSplit > 0.0)) v.swingSplit = split;
        }
        if (x <= v.previousPosition) {
            // A new cycle: the random values move on, the symmetry is taken
            // afresh (it is held through a cycle, like the split).
            v.random[0] = v.random[1];
            v.random[1] = v.random[2];
            v.random[2] = v.random[3];
            v.latchedSym = -1.0f;
            sigma = p.sym * 0.01f;
        }
        v.previousPosition = x;

        // Parabolic sine with the 0.225 correction (0.1 % of full scale).
        const float xf = float(x);
        // The parabola runs from 0 through -1 and +1 back to 0, hence the minus sign on output: x
        // = 0.25 gives t = -0.25 and y = -1, so the sine is 1.
        const float t = xf - 0.5f;
        float y = (8.0f - 16.0f * std::fabs(t)) * t;
        y = (std::fabs(y) * y - y) * 0.225f + y;
        float o[4];
        o[kSine] = -y;
        // Compared in double: x just below 1 would round to 1.0f and end a
        // symmetry-100 cycle early.
        if (x < double(sigma)) {
            // x is not negative, so reaching this branch means sigma is above 0 and the divisions
            // are defined. With sigma 0.25 the triangle passes 0 at x = 0.125.
            o[kTriangle] = 2.0f * xf / sigma - 1.0f;
            o[kSquare] = A;
            o[kRandom] = v.random[0] + (v.random[1] - v.random[0]) * xf / sigma;
            gate = true;
        } else {
            // At symmetry 100 only the cycle's very end (x = 1, the pair's
            // position exactly 2) comes here: the ramp's top, not 0 / 0.
            const float fall = 1.0f - sigma;
            o[kTriangle] = fall > 0.0f ? 1.0f - 2.0f * (xf - sigma) / fall : 1.0f;
            o[kSquare] = -A;
            o[kRandom] = v.random[1];
            gate = false;
            if (v.latchedSym < 0.0f) v.latchedSym = sigma;
        }
        // Maps -1, 0 and 1 to 0, 0.5 and 1. It comes before the level, so a faded positive wave
        // shrinks towards 0 rather than 0.5.
        if (p.polar == 1) {
            for (float& value : o) value = (value + 1.0f) * 0.5f;
        }
        m_valueMeter = o[kTriangle];
        const float level = p.extended ? factor * fadeShape(p, v, ri, 1.0f, true) : 1.0f;
        for (int32_t k = 0; k < 4; ++k) {
            v.outputs[k] = o[k];
            lanes[k][i] = o[k] * level;
        }
    }
    // Reports the state at the last value, so a call sends at most one gate message even if the
    // square switched several times within it.
    sendGate(gate, voiceNumber, false);
}

// ---------------------------------------------------------------- single waveform

void ZT_Lfo::broadcastGate(const Params& p, Voice& v, bool high, int32_t voiceNumber) {
    // Sends without comparing against lastGate, unlike sendGate, so the callers have to detect the
    // edges themselves. Its gate-ons do move the time stamp gateEvent measures from.
    const int32_t target = (!m_extended || p.trig == kSingleTrigger) ? -1 : voiceNumber;
    if (high) {
        m_lastGateOn = m_renderInfo ? m_renderInfo->unitCounter : 0;
        m_gateOnSent = true;
    }
    sendMessage(0, high ? kGateOnMessage : kGateOffMessage, target, nullptr);
    v.lastGate = uint8_t(high);
}

template <int Mode>
float ZT_Lfo::wave(const Params& p, Voice& v, double x) {
    switch (p.wave) {
        case 0:
            // Mode 2 replaces std::sin with the corrected parabola: at x = 0.1 it gives 0.5882
            // where the sine is 0.5878.
            if constexpr (Mode == 2) {
                const float t = float(x) - 0.5f;
                float y = (8.0f - 16.0f * std::fabs(t)) * t;
                return -((std::fabs(y) * y - y) * 0.225f + y);
            } else {
                return float(std::sin(2.0 * std::numbers::pi * x));
            }
        case 1:
            return float(1.0 - 4.0 * std::fabs(x - 0.5));
        case 2:
            return float(2.0 * x - 1.0);
        case 3:
            return float(1.0 - 2.0 * x);
        case 4:
            if constexpr (Mode == 2) return 0.5 - x >= 0.0 ? 1.0f : -1.0f;
            return x <= 0.5 ? 1.0f : -1.0f;
        case 5:
            // At exactly x = 0.5 this mode is already high, while the comparison below is still
            // low. The falling square has no such difference.
            if constexpr (Mode == 2) return x - 0.5 >= 0.0 ? 1.0f : -1.0f;
            return x <= 0.5 ? -1.0f : 1.0f;
        default: {
            // Two random values per cycle, one at each half.
            const int32_t half = x > 0.5 ? 1 : 0;
            // random[0] is the value being left and random[1] the one ahead. On a change of half
            // the target becomes the start, so the glide joins up without a jump.
            if (half != v.halfCycle) {
                v.random[0] = v.random[1];
                v.random[1] = random();
                v.halfCycle = half;
            }
            if (p.wave == 6) return v.random[0];
            const double h = half ? 0.5 : 0.0;
            // Doubling the distance from the start of the half makes the glide span it exactly: x
            // = 0.75 gives 2 * 0.25 = 0.5, midway between the two values.
            return float(v.random[0] + (v.random[1] - v.random[0]) * 2.0 * (x - h));
        }
    }
}

template <int Mode>
void ZT_Lfo::computeSingle(const Params& p, Voice& v, int32_t voiceNumber, int32_t s, int32_t n,
                           bool sharedReset, ZT_RenderInfo* ri) {
    barRestart(p, v, ri);
    const int32_t last = 4 * (s + n) - 1;
    const double inc = increment(p, ri, last, 4.0, true);
    // Read before the count grows: 0 marks the first call after a restart, which may need a
    // gate-on without any wrap.
    const uint32_t slicesBefore = v.slicesSinceTrigger;
    bool aligned = false;
    if (v.alignRequest) {
        v.alignRequest = 0;
        v.phase = double(float(fraction(alignedCycles(ri, inc, 4.0))));
        aligned = true;
    }
    v.slicesSinceTrigger += uint32_t(n);
    const double offset = double(p.phase) * 0.01;
    // Taken after the alignment, so that the jump to the song position is not mistaken for the end
    // of a cycle.
    const double startPosition = fraction(v.phase + offset);
    const float factor = p.extended ? levelFactor(p, ri, last) : 1.0f;
    const bool cube = p.fadeCurve == 0;
    float* lane = ri->lane(p.firstSource) + 4 * s;
    for (int32_t i = 0; i < 4 * n; ++i) {
        v.phase += inc;
        if (v.phase >= 1.0) v.phase -= 1.0;
        float value = wave<Mode>(p, v, fraction(v.phase + offset));
        if (p.polar == 1) value = (value + 1.0f) * 0.5f;
        if (p.extended) value *= factor * fadeShape(p, v, ri, 1.0f, cube);
        lane[i] = value;
    }
    m_valueMeter = lane[4 * n - 1];

    const double end = fraction(v.phase + offset);
    // A trigger sets the phase without a wrap, so the start of its cycle needs a gate-on of its
    // own. In sync mode this applies only if the aligned phase lies within 16 values of the cycle
    // start; otherwise the LFO has joined a cycle already under way.
    const bool justStarted = (p.trig == kGateTrigger && (slicesBefore == 0 || aligned)) ||
                             (p.trig == kSingleTrigger && slicesBefore == 0) || sharedReset ||
                             (aligned && v.phase < 16.0 * inc);
    // A position that went down, such as 0.98 to 0.01, has begun a new cycle. The limit of 0.5
    // keeps a start in the second half from raising a gate that belongs to the first.
    if (end < startPosition || (end <= 0.5 && justStarted)) broadcastGate(p, v, true, voiceNumber);
    // Compares with the end of the previous call, so a crossing on the boundary between calls is
    // found as well: 0.48 then 0.53 lowers the gate.
    if (v.previousPosition < 0.5 && end >= 0.5) broadcastGate(p, v, false, voiceNumber);
    v.previousPosition = end;
}

void ZT_Lfo::computeBlockRate(const Params& p, Voice& v, int32_t voiceNumber, int32_t s, int32_t n,
                              ZT_RenderInfo* ri) {
    barRestart(p, v, ri);
    const int32_t last = 4 * (s + n) - 1;
    // The phase moves once for the whole call, by its length in frames: 64 for 4 slices.
    const double step = 16.0 * n;
    const double inc = increment(p, ri, last, step, true);
    bool aligned = false;
    if (v.alignRequest) {
        v.alignRequest = 0;
        v.phase = double(float(fraction(alignedCycles(ri, inc, step))));
        aligned = true;
    }
    v.slicesSinceTrigger += uint32_t(n);
    const double old = v.phase;
    v.phase += inc;
    if (v.phase >= 1.0) v.phase -= 1.0;
    float value = wave<1>(p, v, fraction(v.phase + double(p.phase) * 0.01));
    if (p.polar == 1) value = (value + 1.0f) * 0.5f;
    if (p.extended) {
        // The fade is evaluated once here, so it advances by the number of values the call covers
        // and rises as fast as in the per-value paths.
        value *= levelFactor(p, ri, last) * fadeShape(p, v, ri, float(4 * n), true);
    }
    // A linear ramp to the new value over the call, through the two-stage
    // smoother (about 40 Hz).
    const float from = aligned ? value : v.lastOutput;
    const float c = m_smoothing;
    float* lane = ri->lane(p.firstSource) + 4 * s;
    const int32_t values = 4 * n;
    for (int32_t i = 0; i < values; ++i) {
        // Counting from i + 1 makes the ramp reach the new value at the last step, where the next
        // call's ramp begins. After an alignment both ends are equal, so the smoother alone
        // softens the jump.
        const float r = from + float(i + 1) * (value - from) / float(values);
        // Position and velocity carry over between calls and keep the output continuous; restart()
        // clears both, so a triggered voice rises from 0.
        v.smoothPosition += c * v.smoothVelocity;
        v.smoothVelocity += ((r - v.smoothPosition) - v.smoothVelocity) * c;
        lane[i] = v.smoothPosition;
    }
    v.lastOutput = value;
    m_valueMeter = v.smoothPosition;
    // The step is never negative, so a lower phase can only come from the wrap.
    if (v.phase < old) broadcastGate(p, v, true, voiceNumber);
}

template <int Mode>
void ZT_Lfo::processSingle(int32_t first, int32_t count, ZT_RoutingRecord* record,
                           ZT_RenderInfo* ri) {
    if (count <= 0) return;
    auto* self = static_cast<ZT_Lfo*>(record->module);
    const Params& p = *static_cast<const Params*>(record->stateBlock);
    const int32_t voiceNumber = record->instance;
    self->runCall(record, ri, first, count, 1, [&](Voice& v, int32_t s, int32_t n, bool reset) {
        if constexpr (Mode == 0) {
            self->computeBlockRate(p, v, voiceNumber, s, n, ri);
        } else {
            self->computeSingle<Mode>(p, v, voiceNumber, s, n, reset, ri);
        }
    });
}

void ZT_Lfo::processPerValue(int32_t first, int32_t count, ZT_RoutingRecord* record,
                             ZT_RenderInfo* ri) {
    processSingle<1>(first, count, record, ri);
}

void ZT_Lfo::processVector(int32_t first, int32_t count, ZT_RoutingRecord* record,
                           ZT_RenderInfo* ri) {
    processSingle<2>(first, count, record, ri);
}

void ZT_Lfo::processBlockRate(int32_t first, int32_t count, ZT_RoutingRecord* record,
                              ZT_RenderInfo* ri) {
    // Mode 0 evaluates the wave once per call, whereas modes 1 and 2 evaluate each value and so
    // also follow steps within the call.
    processSingle<0>(first, count, record, ri);
}
