/*
 * Publishes the voice engine's own parameters, prepares its shared block and voices for rendering,
 * and tracks the gates of four lanes per voice. Parameter addresses lead straight into the block
 * that the render set-up also fills with tap maps and fixed rows. getProcessFunction calibrates
 * the filters for the sample rate and chooses the routine, while prepare and getProcessData mark
 * the voices for a reset. A start event runs from handleEvent through receiveGate to setLaneGate,
 * which reports lane changes by message.
 */
#include "Instrument/Velmora_Osc.h"

#include <algorithm>
#include <cstring>

#include "Instrument/Velmora_FilterCalibration.h"
#include "ObjectLibrary/ZT_TapMaps.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SharedRandom.h"

std::atomic<int32_t> Velmora_Osc::s_live{0};

namespace {

// The 75 internal sources; the 76th entry stands behind the count.
const ZT_ValueName kSourceNames[kVelmoraSources + 1] = {
    "none",          "Current",       "Pink",       "White",      "Osc1 raw wave", "Osc2 raw wave",
    "Osc3 raw wave", "Osc4 raw wave", "Osc1",       "Osc2",       "Osc3",          "Osc4",
    "Lowpass1",      "Highpass1",     "Lowpass2",   "Highpass2",  "Multiple1",     "Multiple2",
    "Multiple3",     "Multiple4",     "Inverter1",  "Inverter2",  "Rectifier1",    "Rectifier2",
    "Lag1A",         "Lag1B",         "Lag2A",      "Lag2B",      "Seq4",          "Seq8",
    "Seq12",         "Seq16",         "ADSR1",      "ADSR2",      "ADSR3",         "ADSR4",
    "ModWheel",      "PitchWheel",    "Velocity",   "Key1",       "Pressure",      "Breath",
    "Gate",          "XPress",        "BP1",        "BP2",        "LP6_1",         "LP6_2",
    "LP12_1",        "LP12_2",        "LP18_1",     "LP18_2",     "LFO1 Tri",      "LFO2 Tri",
    "Quantiser1",    "S&H1",          "LFO1 Sqr",   "LFO2 Sqr",   "LFO1 Rnd",      "LFO2 Rnd",
    "Filter3 LP",    "Filter4 LP",    "Filter3 HP", "Filter4 HP", "Filter3 BP",    "Filter4 BP",
    "Map1",          "Map2",          "Ramp1",      "Ramp2",      "Key2",          "n/a",
    "Random",        "Alternate",     "StackIndex", "n/a"};
// Stored with the lists; no parameter reports "Good", "High" or "TapMap2".
const ZT_ValueName kLinkNames[3] = {"Cutoff", "Offset", "Spread"};
const ZT_ValueName kMapNames[3] = {"Cosine", "TapMap1", "TapMap2"};

// Returns the one table that all engines share, filled on the first call. A source parameter's
// value is an index into kSourceNames, which is why OutputSource1, with default 8, starts on
// "Osc1".
ZT_parameter* oscRecords() {
    static ZT_parameter t[Velmora_Osc::kParameterCount];
    static const bool built = [] {
        auto rec = [](int i, const char* s, const char* l, int32_t type, float lo, float hi,
                      float d,
                      uint32_t flags) { ZT_declareParameter(t[i], s, l, type, lo, hi, d, flags); };
        rec(0, "KeySrc", "key source", k_integer, 0, 0, 0, 0x20110);
        rec(1, "VtoS", "Vibrato Src", k_integer, 0, 0, 0, 0x800110);
        rec(2, "VtoD", "Vibrato", k_float, 0, 100, 0, 0xF);
        rec(3, "VSrc", "VelocitySource", k_integer, 0, 0, 0, 0x30110);
        rec(4, "Qtz1", "Quantiser1", k_float, 1, 50, 1, 0xF);
        rec(5, "Qtz1S", "Quantiser1Src", k_integer, 0, 74, 0, 0x4);
        rec(6, "OutSrc1", "OutputSource1", k_integer, 0, 74, 8, 0x4);
        rec(7, "OutSrc2", "OutputSource2", k_integer, 0, 74, 0, 0x4);
        rec(8, "CVSrc1", "CVSource1", k_integer, 0, 74, 0, 0x4);
        rec(9, "CVSrc2", "CVSource2", k_integer, 0, 74, 0, 0x4);
        rec(10, "FiltLk", "FilterLink", k_integer, 0, 2, 0, 0x4);
        rec(11, "FiltSat", "FilterSat", k_integer, 0, 3, 3, 0x20);
        rec(12, "Qly", "Quality", k_integer, 0, 0, 0, 0x20);
        rec(13, "InvSrc1", "InverterSource1", k_integer, 0, 74, 0, 0);
        rec(14, "InvSrc2", "InverterSource2", k_integer, 0, 74, 0, 0);
        rec(15, "RecSrc1", "RectifierSource1", k_integer, 0, 74, 0, 0);
        rec(16, "RecSrc2", "RectifierSource2", k_integer, 0, 74, 0, 0);
        rec(17, "FiltHP", "FilterHP", k_integer, 0, 2, 2, 0);
        rec(18, "FiltPr", "FilterPreShape", k_integer, 0, 1, 0, 0x80);
        rec(19, "FTTmp", "TempFilterTune", k_float, 0, 100, 100, 0);
        rec(20, "SHSrc1", "Sample&Hold Src1", k_integer, 0, 74, 0, 0);
        rec(21, "SHTrg1", "Sample&Hold Trg1", k_integer, 0, 74, 0, 0);
        rec(22, "WSeq", "WireSequence", k_complexText, 0, 2048, 0, 0x8000000);
        rec(23, "Map1", "TapTheMap1", k_integer, 0, 1, 0, 0x4);
        rec(24, "Map2", "TapTheMap2", k_integer, 0, 1, 0, 0x4);
        rec(25, "Map3", "TapTheMap3", k_integer, 0, 0, 0, 0);
        rec(26, "Map4", "TapTheMap4", k_integer, 0, 0, 0, 0);
        rec(27, "MM1Src", "ModMap1 source", k_integer, 0, 0, 0, 0);
        rec(28, "MM2Src", "ModMap2 source", k_integer, 0, 0, 0, 0);
        rec(29, "Rp1Src", "Ramp1 source", k_integer, 0, 0, 0, 0);
        rec(30, "Rp2Src", "Ramp2 source", k_integer, 0, 0, 0, 0);
        rec(31, "Out1B", "OutputSource1B", k_integer, 0, 74, 0, 0x4);
        rec(32, "Out2B", "OutputSource2B", k_integer, 0, 74, 0, 0x4);
        rec(33, "RandSrc", "Random source", k_integer, 0, 0, 0, 0);
        rec(34, "AltSrc", "Alternate source", k_integer, 0, 0, 0, 0);
        rec(35, "StkSrc", "Stack source", k_integer, 0, 0, 0, 0x110);
        rec(36, "Cmap", "WireColorMap", k_complexText, 0, 2048, 0, 0x8000000);
        return true;
    }();
    (void)built;
    return t;
}

// True for the parameters that choose among the internal sources, whose records run from 0 to 74,
// the index of the last reported name. The two ranges rely on the enum order, so an unrelated
// parameter inserted between their ends would be given source names too.
bool listsSources(int32_t index) {
    return (index >= Velmora_Osc::kQtz1S && index <= Velmora_Osc::kCVSrc2) ||
           (index >= Velmora_Osc::kInvSrc1 && index <= Velmora_Osc::kRecSrc2) ||
           index == Velmora_Osc::kSHSrc1 || index == Velmora_Osc::kSHTrg1 ||
           index == Velmora_Osc::kOut1B || index == Velmora_Osc::kOut2B;
}

}  // namespace

// Keeps the tap map as a plain pointer that the destructor does not delete, so the caller must
// keep it alive. Only the first of the two maps is set here; setTapMaps supplies both.
Velmora_Osc::Velmora_Osc(ZT_AudioMan* audioMan, const char* name, const ZT_TapMaps* tapMaps)
    : ZT_AudioObject(audioMan, name) {
    setParamCount(kParameterCount);
    setNumChannels(2);
    setModSourceCount(2);
    setBlockRecordCount(2);
    addTypeBits(ZT_TYPE_GateChain);
    m_tapMaps[0] = tapMaps;
    // The call takes no instance, so the tuning reset is not tied to this engine's own data.
    Velmora_FilterCalibration::resetTuningTable();
    ++s_live;
}

Velmora_Osc::~Velmora_Osc() {
    --s_live;
}

// Stores the pointers only; the parameter block sees the new maps at the next prepare.
void Velmora_Osc::setTapMaps(const ZT_TapMaps* first, const ZT_TapMaps* second) {
    m_tapMaps[0] = first;
    m_tapMaps[1] = second;
}

// May give null, so the callers in this class test the result before using it.
Velmora_OscVoice* Velmora_Osc::voice(int32_t v) const {
    return static_cast<Velmora_OscVoice*>(getInstanceBlock(v));
}

const ZT_ValueName* Velmora_Osc::getChoiceNames() {
    return kSourceNames;
}

// ---------------------------------------------------------------- parameters

ZT_parameter* Velmora_Osc::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &oscRecords()[index];
}

// Returns the number of names to show. When the result is 0, names is left as the caller passed
// it.
int32_t Velmora_Osc::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (listsSources(index)) {
        names = kSourceNames;
        return kVelmoraSources;
    }
    if (index == kFiltLk) {
        names = kLinkNames;
        return 3;
    }
    if (index >= kMap1 && index <= kMap4) {
        names = kMapNames;
        return 2;
    }
    return 0;
}

// The two text parameters live in the object and are answered even without a parameter block; the
// rest need the block. There is no separate range check, since an unknown index falls through to
// the default and gives null.
void* Velmora_Osc::getParameterAddress(int32_t index) {
    if (index == kWSeq) return m_wireSequence;
    if (index == kCmap) return m_colourMap;
    Velmora_OscParams* p = params();
    if (!p) return nullptr;
    switch (index) {
        case kKeySrc:
            return &p->keyRow;
        case kVtoS:
            return &p->vibratoRow;
        case kVtoD:
            return &p->vibratoDepth;
        case kVSrc:
            return &p->velocityRow;
        case kQtz1:
            return &p->quantiserSteps;
        case kQtz1S:
            return &p->quantiserSource;
        case kOutSrc1:
            return &p->outSrc1;
        case kOutSrc2:
            return &p->outSrc2;
        case kCVSrc1:
            return &p->cvSrc1;
        case kCVSrc2:
            return &p->cvSrc2;
        case kFiltLk:
            return &p->filterLink;
        case kFiltSat:
            return &p->filterSat;
        case kQly:
            return &p->quality;
        case kInvSrc1:
            return &p->invSrc1;
        case kInvSrc2:
            return &p->invSrc2;
        case kRecSrc1:
            return &p->recSrc1;
        case kRecSrc2:
            return &p->recSrc2;
        case kFiltHP:
            return &p->filterHP;
        case kFiltPr:
            return &p->filterPreShape;
        case kFTTmp:
            return &p->tempFilterTune;
        case kSHSrc1:
            return &p->shSource;
        case kSHTrg1:
            return &p->shTrigger;
        case kMap1:
        case kMap2:
        case kMap3:
        case kMap4:
            // The four map parameters must stay consecutive in the enum, as the distance from
            // kMap1 is the array element: kMap3 gives map[2].
            return &p->map[index - kMap1];
        case kMM1Src:
            return &p->map1Row;
        case kMM2Src:
            return &p->map2Row;
        case kRp1Src:
            return &p->ramp1Row;
        case kRp2Src:
            return &p->ramp2Row;
        case kOut1B:
            return &p->out1B;
        case kOut2B:
            return &p->out2B;
        case kRandSrc:
            return &p->randomRow;
        case kAltSrc:
            return &p->alternateRow;
        case kStkSrc:
            return &p->stackRow;
        default:
            return nullptr;
    }
}

// Only the pre-shape parameter needs work beyond the stored value; index and both values pass
// through unchanged.
void Velmora_Osc::parameterChanged(int32_t& index, float&, float&) {
    if (index == kFiltPr) Velmora_FilterCalibration::applyTuningHook();
}

// ---------------------------------------------------------------- set-up

void Velmora_Osc::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    // The base class fills the entry first, so the name, kind and defined flag set below win.
    // Index 0 is shown as "CV1", index 1 as "CV2".
    ZT_AudioObject::getModSourceInfo(index, entry);
    ZT_STD::snprintv(entry->name, sizeof entry->name, "CV%d", index + 1);
    entry->kind = 3;
    entry->defined = 1;
}

bool Velmora_Osc::calibrate(float rate) {
    return Velmora_FilterCalibration::calibrate(params(), rate);
}

ZT_ProcessFunction Velmora_Osc::getProcessFunction(ZT_RenderInfo* renderContext) {
    const float rate = renderContext ? renderContext->sampleRate : 0.0f;
    Velmora_OscParams* p = params();
    // Written as a negated comparison so that a NaN rate is caught as well as a missing render
    // context, which counts as rate 0. The block is then marked uncalibrated and the function for
    // that state is returned.
    if (!(rate >= 1.0f)) {
        if (p) p->uncalibrated = 1;
        return processFunction(false, Velmora_VectorPaths::active());
    }
    // A usable rate below kMinRate is calibrated as kMinRate. Calibration comes before the flag is
    // cleared and the function handed out, so the coefficients are set up first.
    calibrate(std::max(rate, Velmora_FilterCalibration::kMinRate));
    if (p) p->uncalibrated = 0;
    return processFunction(true, Velmora_VectorPaths::active());
}

void Velmora_Osc::prepare() {
    for (int32_t v = 0; v < m_instanceCount; ++v) {
        if (Velmora_OscVoice* r = voice(v)) {
            r->reset = 1;
            // The "Current" source is a constant 1.0, which lets a modulation depth act as a fixed
            // offset.
            r->sources[kCurrent] = 1.0f;
        }
    }
    Velmora_OscParams* p = params();
    if (p) {
        p->tapMaps[0] = m_tapMaps[0];
        p->tapMaps[1] = m_tapMaps[1];
    }
    for (float& phase : m_freePhase) {
        phase = ZT_SharedRandom::next();
        // A draw of exactly 1.0 becomes 0, which keeps the start phases below one full cycle.
        if (phase >= 1.0f) phase = 0.0f;
    }
    const ZT_RenderInfo* ri = m_audioMan ? m_audioMan->getRenderInfo() : nullptr;
    // Here a rate at or below kMinRate is skipped rather than raised, unlike in
    // getProcessFunction. The message goes out only after a successful calibration, telling
    // listeners that the process function has to be fetched again.
    if (ri && ri->sampleRate > Velmora_FilterCalibration::kMinRate && calibrate(ri->sampleRate)) {
        sendMessage(0, ZT_Message_ProcessFunctionChanged, 0, p);
    }
}

// Fills in the block's row numbers and hands out the state block. Each call also marks every
// existing voice for a reset.
void* Velmora_Osc::getProcessData(ZT_RenderInfo*) {
    Velmora_OscParams* p = params();
    if (p) {
        // The rows this module set fixes: the first envelope, the
        // controllers of the main loop and the voice circuit's gate.
        p->cvRow = getFirstBlockRecord();
        p->envelopeRow = 13;
        p->modWheelRow = 1;
        p->pitchWheelRow = 2;
        // Pressure is taken from the row after velocity, as velocityRow stands at this call:
        // velocityRow 6 gives pressureRow 7.
        p->pressureRow = p->velocityRow + 1;
        p->breathRow = 3;
        p->expressionRow = 4;
        p->gateRow = 5;
    }
    for (int32_t v = 0; v < m_instanceCount; ++v) {
        if (Velmora_OscVoice* r = voice(v)) r->reset = 1;
    }
    return m_stateBlock;
}

// ---------------------------------------------------------------- gates and lanes

void Velmora_Osc::handleEvent(int32_t voiceNumber, int32_t type, float, float, ZT_RenderInfo*) {
    if (type == 1) receiveGate(voiceNumber, 1);
}

// Handles the start of a gate only; any other state returns early and leaves lanes and voice
// alone. The lanes are closed first, so listeners hear of lanes still open from the previous note
// before the voice is marked for its reset.
void Velmora_Osc::receiveGate(int32_t voiceNumber, int32_t state) {
    if (state != 1) return;
    Velmora_OscVoice* r = voice(voiceNumber);
    if (!r) return;
    for (int32_t lane = 0; lane < 4; ++lane) setLaneGate(0, voiceNumber, lane);
    r->reset = 1;
}

void Velmora_Osc::setLaneGate(int32_t state, int32_t voiceNumber, int32_t lane) {
    Velmora_OscVoice* r = voice(voiceNumber);
    if (!r || lane < 0 || lane > 3) return;
    // Messages are sent on changes only; repeating the current state is silent, so closing four
    // lanes of which one is open sends one message.
    if (r->laneGate[lane] == uint8_t(state)) return;
    int32_t mask = 1 << lane;
    // The exclusive or picks the message number: state 0 sends 0x51 and state 1 sends 0x50. The
    // lane travels as a single bit, lane 2 as mask 4. The mask is a local variable, so a receiver
    // must not keep its address after the call.
    sendMessage(0, 0x51 ^ state, voiceNumber, &mask);
    // Stored after sending, so a receiver that looks at laneGate during the message still finds
    // the old state.
    r->laneGate[lane] = uint8_t(state);
}

// Answers a text query for a lane's current value: "GateOn V:3|M:4" reads lane 2 of voice 3. Both
// numbers must parse. On any failure it returns false and leaves value untouched.
bool Velmora_Osc::lookupByText(const char* text, float* value) {
    if (!text || std::strncmp(text, "GateOn", 6) != 0) return false;
    int32_t voiceNumber = -1, mask = 0;
    if (::SScanf(text, "GateOn V:%d|M:%d", &voiceNumber, &mask) != 2) return false;
    int32_t lane;
    switch (mask) {
        case 1:
            lane = 0;
            break;
        case 2:
            lane = 1;
            break;
        case 4:
            lane = 2;
            break;
        // Masks 1, 2, 4 and 8 are the single lane bits that setLaneGate sends; 3 is accepted as a
        // second way to name lane 3. Other combinations are refused.
        case 3:
        case 8:
            lane = 3;
            break;
        default:
            return false;
    }
    const Velmora_OscVoice* r = voice(voiceNumber);
    if (!r) return false;
    // A null value pointer is allowed and turns the call into a test of whether the lane exists.
    if (value) *value = r->laneValue[lane];
    return true;
}
