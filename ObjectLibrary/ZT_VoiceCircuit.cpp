// The voice circuit's structure: parameters, voice counts and modes,
// messages, gate synchronisation, preparation and routing set-up.
//
// Design rules of the circuit (all four files):
// - Everything the audio thread touches lives in the circuit's data and
//   state blocks in the engine arena or in fixed members; nothing on the
//   event or render path allocates, locks or waits.
// - Voice records change only on the audio thread. Parameter hooks that
//   run elsewhere (the editor, patch loading) leave a request that the
//   audio thread carries out at its next entry.
// - Log lines on the audio thread are written only for states that should
//   not occur, never for ordinary playing.
#include "ObjectLibrary/ZT_VoiceCircuit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// Positions 0 to 5 of Voices, in step with the first six counts of kAlternativeVoiceCounts.
const ZT_ValueName kVoiceNames[6] = {"2", "3", "4", "5", "6", "8"};
const ZT_ValueName kCircuitModeNames[4] = {"poly", "mono", "legato", "duo"};
const ZT_ValueName kGlideModeNames[2] = {"time", "rate"};
const ZT_ValueName kPriorityNames[3] = {"last", "lowest", "highest"};

// Voice counts of `Voices` with the alternative list.
constexpr int32_t kAlternativeVoiceCounts[8] = {2, 3, 4, 5, 6, 8, 12, 16};

struct SourceDescriptor {
    const char* name;
    int32_t kind;
};
// The order is the source index, by which getModSourceInfo looks the entries up.
const SourceDescriptor kSources[ZT_VoiceCircuit::kOwnSources] = {
    {"Gate", 0x00410002},      {"Velocity", 0x00030000},   {"Pressure", 0x00040002},
    {"KeyFollow", 0x00020001}, {"KeyFollow2", 0x00000001}, {"Alternate", 0x00000001},
    {"Random", 0x000a0002},    {"StackVoice", 0x00000001}};

// Built once from ZT_KeyTuning's own ranges, so the texts shown for PB and PBD follow them.
const ZT_ValueName* bendNames() {
    static ZT_ValueName names[ZT_KeyTuning::kBendRanges];
    static const bool built = [] {
        for (int32_t i = 0; i < ZT_KeyTuning::kBendRanges; ++i) {
            std::snprintf(names[i], sizeof names[i], "%d", int(ZT_KeyTuning::bendRange(i)));
        }
        return true;
    }();
    (void)built;
    return names;
}

// One table serves every voice circuit, so it must not be changed for a single one: setModeNames
// copies the Mode record before giving it another maximum. Each entry is placed by its enum index,
// so the order of the calls below does not matter.
ZT_parameter* ownRecords() {
    static ZT_parameter r[ZT_VoiceCircuit::kOwnParameters];
    static const bool built = [] {
        using VC = ZT_VoiceCircuit;
        auto set = [](int32_t i, const char* s, const char* l, int32_t type, float minimum,
                      float maximum, float def, uint32_t flags) {
            ZT_declareParameter(r[i], s, l, type, minimum, maximum, def, flags);
        };
        set(VC::kVoices, "Voices", "Voices", k_integer, 0, 5, 5, 0x84);
        set(VC::kVoicing, "Voicing", "Voice Stack", k_integer, 1, 8, 1, 0x84);
        set(VC::kMode, "Mode", "Mode", k_integer, 0, 3, 0, 0x84);
        set(VC::kPortaM, "PortaM", "GlideMode", k_integer, 0, 1, 0, 0xa4);
        set(VC::kPorta, "Porta", "Glide", k_float, 0, 100, 0, 0xf);
        set(VC::kPorta2, "Porta2", "Glide2", k_float, -100, 100, 0, 0xf);
        set(VC::kPRange, "PRange", "GlideRange", k_float, 0, 100, 100, 0xf);
        set(VC::kPB, "PB", "PitchBend Up", k_integer, 0, 26, 2, 0x84);
        set(VC::kPBD, "PBD", "PitchBend Down", k_integer, 0, 26, 2, 0x84);
        set(VC::kDrft, "Drft", "Drift", k_integer, 0, 1, 1, 0);
        set(VC::kMTunS, "MTunS", "TuningMode", k_integer, 0, 1, 0, 0);
        set(VC::kMTunN, "MTunN", "Tuning", k_complexText, 0, 64, 0, 0x8000080);
        set(VC::kMTunT, "MTunT", "TuningTable", k_complexBinary, 0, 512, 1, 0x80);
        set(VC::kTrsp, "Trsp", "Transpose", k_integer, -24, 24, -12, 0x4);
        set(VC::kFTun, "FTun", "FineTuneCents", k_float, -100, 100, 0, 0x4);
        // Vc1 to Vc8 take eight consecutive indices from kVc1, a run getParameterAddress relies
        // on.
        for (int32_t i = 0; i < 8; ++i) {
            char s[16], l[32];
            std::snprintf(s, sizeof s, "Vc%d", int(i + 1));
            std::snprintf(l, sizeof l, "Voice%d", int(i + 1));
            set(VC::kVc1 + i, s, l, k_float, -24, 24, 0, 0);
        }
        set(VC::kPrior, "Prior", "Note Priority", k_integer, 0, 2, 0, 0x80);
        set(VC::kMuCore, "MuCore", "MultiCore", k_integer, 0, 1, 0, 0x8080);
        set(VC::kContEn, "ContEn", "ContinuousEnv", k_integer, 0, 1, 0, 0);
        set(VC::kRNote, "RNote", "InternalNote", k_integer, 0, 127, 0, 0x100);
        set(VC::kRVel, "RVel", "InternalVel", k_integer, 0, 127, 0, 0x180);
        set(VC::kKeyP, "KeyP", "KeyPressed", k_complexBinary, 0, 16, 1, 0x400);
        set(VC::kRMW, "rMW", "Internal ModWheel", k_float, 0, 100, 0, 0x180);
        set(VC::kMMW, "mMW", "ModWheel Meter", k_meter, 0, 100, 0, 0);
        set(VC::kRPW, "rPW", "Internal PitchWheel", k_float, -100, 100, 0, 0x180);
        set(VC::kMPW, "mPW", "PitchWheel Meter", k_meter, -100, 100, 0, 0);
        set(VC::kQtzKeys, "QtzKeys", "Quantize Key Bits", k_integer, 0, 4095, 0, 0x4);
        // Published after everything the first releases published.
        r[VC::kQtzKeys].revision = 8200;
        return true;
    }();
    (void)built;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- object

ZT_VoiceCircuit::ZT_VoiceCircuit(ZT_AudioMan* audioMan, const char* name, int32_t channels,
                                 ZT_MTSMaster& master)
    : ZT_CircuitObject(audioMan, name, channels), m_microtuning(master) {
    ZT_AssertNotInRender();
    m_numChannels = channels;
    m_typeMask |= ZT_TYPE_Circuit | ZT_TYPE_MidiChain | ZT_TYPE_GateChain;
    setChildInstanceCount(ZT_VOICES);
    // The render path writes the eight own lanes: they always exist.
    useStandardConfiguration();
}

ZT_VoiceCircuit::~ZT_VoiceCircuit() = default;

// Sets the totals outright and does not add to them, so a repeated call gives the right result.
// The returned number is also the index at which the circuit's parameters begin; the accessors
// below subtract it.
int32_t ZT_VoiceCircuit::useStandardConfiguration() {
    // The own parameters come first; the circuit's bypass switches (one per
    // bypassable child) follow them.
    m_paramCount = kOwnParameters + m_ownParamCount;
    m_modSourceCount = kOwnSources;
    m_blockRecordCount = kOwnSources;
    return kOwnParameters;
}

// The own data follows the base class's ZT_CircuitData in the same block, at the next multiple of
// 16: a base of 40 bytes would put it at 48. Null until the block exists, so callers test it.
ZT_VoiceCircuitData* ZT_VoiceCircuit::data() const {
    if (!m_dataBlock) return nullptr;
    return reinterpret_cast<ZT_VoiceCircuitData*>(m_dataBlock +
                                                  ZT_roundUp16(int64_t(sizeof(ZT_CircuitData))));
}

// The own parameters sit in the work area of the circuit's state; null while either is missing.
ZT_VoiceCircuitParams* ZT_VoiceCircuit::params() const {
    ZT_CircuitState* state = getState();
    return state && state->workArea ? reinterpret_cast<ZT_VoiceCircuitParams*>(state->workArea)
                                    : nullptr;
}

// Has to use the same rounding as data(), or the own part would run past the end of the block.
int32_t ZT_VoiceCircuit::getDataSize() {
    return int32_t(ZT_roundUp16(int64_t(sizeof(ZT_CircuitData))) + sizeof(ZT_VoiceCircuitData));
}

int32_t ZT_VoiceCircuit::getStateSize() {
    // The circuit's state size ends at its work area, where the own
    // parameter block goes.
    return ZT_CircuitObject::getStateSize() + int32_t(sizeof(ZT_VoiceCircuitParams));
}

// ---------------------------------------------------------------- parameters

void ZT_VoiceCircuit::setModeNames(const ZT_ValueName* names, int32_t count) {
    ZT_AssertNotInRender();
    // A null list or a count of 0 brings back the built-in names, and a count above kMaxModeNames
    // is cut. The texts are copied, so the caller's array need not stay alive.
    m_modeNameCount = names ? std::clamp(count, 0, int32_t(kMaxModeNames)) : 0;
    for (int32_t i = 0; i < m_modeNameCount; ++i) {
        ZT_copyTextField(m_modeNames[i], sizeof m_modeNames[i], names[i]);
    }
    // Works on a copy because other circuits use the shared record too. Five names give a maximum
    // of 4.
    m_modeRecord = ownRecords()[kMode];
    if (m_modeNameCount > 0) m_modeRecord.maxValue = float(m_modeNameCount - 1);
}

void ZT_VoiceCircuit::setGlideVariation(const float* table, int32_t count) {
    ZT_AssertNotInRender();
    // Factors beyond ZT_VOICES are ignored, and a null table switches the variation off. prepare()
    // passes the table on to the parameter block.
    m_glideVariationCount = table ? std::clamp(count, 0, ZT_VOICES) : 0;
    for (int32_t v = 0; v < m_glideVariationCount; ++v) {
        // A factor that is no number would stop the voice's glide for good.
        m_glideVariation[v] = std::isfinite(table[v]) ? table[v] : 1.0f;
    }
}

// Without custom names the position picks the mode, and 7 or -1 are pulled to 2 or 0. With custom
// names the text decides, so a list may hold the modes in any order.
int32_t ZT_VoiceCircuit::internalModeOf(int32_t mode) const {
    if (m_modeNameCount == 0) {
        // Mode 3 ("duo") is the internal duo mode; the others map unchanged.
        return mode == 3 ? kDuo : std::clamp(mode, 0, 2);
    }
    static const struct {
        const char* name;
        int32_t mode;
    } kInternal[] = {{"Poly", kPoly},
                     {"poly", kPoly},
                     {"mono", kMono},
                     {"legato", kLegato},
                     {"arpeggiator", kArpeggiator},
                     {"duo", kDuo},
                     {"unison", kUnison},
                     {"poly2", kPoly2}};
    // A mode beyond the list takes the last name. The comparison is case-sensitive and stops at
    // the field size; a name found in no entry plays as kPoly.
    const char* name = m_modeNames[std::clamp(mode, 0, m_modeNameCount - 1)];
    for (const auto& entry : kInternal) {
        if (std::strncmp(name, entry.name, sizeof(ZT_ValueName)) == 0) return entry.mode;
    }
    return kPoly;
}

ZT_parameter* ZT_VoiceCircuit::getParameterInfo(int32_t index) {
    // Index kOwnParameters is the circuit's parameter 0. The custom Mode record has to be tested
    // before the shared table, which would answer the built-in maximum.
    if (index < 0 || index >= m_paramCount) return nullptr;
    if (index == kMode && m_modeNameCount > 0) return &m_modeRecord;
    if (index < kOwnParameters) return &ownRecords()[index];
    return ZT_CircuitObject::getParameterInfo(index - kOwnParameters);
}

int32_t ZT_VoiceCircuit::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    switch (index) {
        case kVoices:
            names = kVoiceNames;
            return 6;
        case kMode:
            if (m_modeNameCount > 0) {
                names = m_modeNames;
                return m_modeNameCount;
            }
            names = kCircuitModeNames;
            return 4;
        case kPortaM:
            names = kGlideModeNames;
            return 2;
        case kPB:
        case kPBD:
            names = bendNames();
            return ZT_KeyTuning::kBendRanges;
        case kPrior:
            names = kPriorityNames;
            return 3;
        default:
            break;
    }
    if (index < kOwnParameters) return 0;
    return ZT_CircuitObject::getValueStrings(index - kOwnParameters, names);
}

void* ZT_VoiceCircuit::getParameterAddress(int32_t index) {
    if (index >= kOwnParameters)
        return ZT_CircuitObject::getParameterAddress(index - kOwnParameters);
    // Wheels and meters are members and not part of the parameter block, so they have an address
    // even while params() is null.
    switch (index) {
        case kRMW:
            return &m_internalModWheel;
        case kMMW:
            return &m_meterModWheel;
        case kRPW:
            return &m_internalPitchWheel;
        case kMPW:
            return &m_meterPitchWheel;
        default:
            break;
    }
    ZT_VoiceCircuitParams* p = params();
    if (!p || index < 0) return nullptr;
    // The distance from kVc1 is the stack position: Vc3 is stackOffsets[2].
    if (index >= kVc1 && index < kVc1 + 8) return &p->stackOffsets[index - kVc1];
    switch (index) {
        case kVoices:
            return &p->voices;
        case kVoicing:
            return &p->voicing;
        case kMode:
            return &p->mode;
        case kPortaM:
            return &p->portaMode;
        case kPorta:
            return &p->porta;
        case kPorta2:
            return &p->porta2;
        case kPRange:
            return &p->portaRange;
        case kPB:
            return &p->bendUp;
        case kPBD:
            return &p->bendDown;
        case kDrft:
            return &p->drift;
        case kMTunS:
            return &p->tuningMode;
        case kMTunN:
            return p->tuningName;
        case kMTunT:
            return p->tuningTable;
        case kTrsp:
            return &p->transpose;
        case kFTun:
            return &p->fineTune;
        case kPrior:
            return &p->priority;
        case kMuCore:
            return &p->multiCore;
        case kContEn:
            return &p->continuousEnv;
        case kRNote:
            return &p->internalNote;
        case kRVel:
            return &p->internalVelocity;
        case kKeyP:
            return p->keyPressed;
        case kQtzKeys:
            return &p->quantizeKeys;
        default:
            return nullptr;
    }
}

void ZT_VoiceCircuit::parameterChanged(int32_t& index, float& value, float& sampleRate) {
    if (index >= kOwnParameters) {
        // The index is a reference; a local copy keeps the shifted number from getting back to the
        // caller.
        int32_t circuitIndex = index - kOwnParameters;
        ZT_CircuitObject::parameterChanged(circuitIndex, value, sampleRate);
        return;
    }
    ZT_VoiceCircuitParams* p = params();
    switch (index) {
        case kVoices:
        case kVoicing:
        case kMode:
        case kPrior:
            // Carried out by the audio thread (applyVoiceSetup), which
            // compares the values with the ones it works with.
            m_setupRequest.store(true, std::memory_order_release);
            break;
        case kRVel:
            // The editor's keyboard: a note on channel 0 that 0 releases.
            if (p && m_audioMan) {
                // Takes the RNote value stored at this moment, so RNote has to be set before RVel.
                m_audioMan->addMidiEvent(0, 0, 0, float(p->internalNote),
                                         float(p->internalVelocity));
            }
            break;
        case kRMW:
            // The range 0..100 becomes 0..1, so 75 is sent as 0.75. Like the keyboard note it goes
            // in as an event, and no voice data is written from this thread.
            if (m_audioMan) m_audioMan->addMidiEvent(3, 0, 0, 1.0f, m_internalModWheel * 0.01f);
            break;
        case kRPW:
            if (m_audioMan) m_audioMan->addMidiEvent(2, 0, 0, 0.0f, m_internalPitchWheel * 0.01f);
            break;
        default:
            break;
    }
}

void ZT_VoiceCircuit::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    if (index < 0 || index >= kOwnSources) {
        ZT_CircuitObject::getModSourceInfo(index, entry);
        return;
    }
    ZT_copyTextField(entry->name, sizeof entry->name, kSources[index].name);
    entry->kind = kSources[index].kind;
    entry->defined = 1;
}

// ---------------------------------------------------------------- voice counts

int32_t ZT_VoiceCircuit::getVoiceCount() const {
    // Reads the cached position and not the parameter, so the count holds steady until
    // applyVoiceSetup takes a new one. In the plain list position 0 gives 2 voices, 1 gives 4, and
    // 2 or more give 8; the alternative list gives 12 at position 6. The -1 stored before the
    // first set-up is clamped and gives 2.
    const ZT_VoiceCircuitData* d = data();
    const int32_t voices = d ? d->cachedVoices : 0;
    if (m_alternativeVoiceList) return kAlternativeVoiceCounts[std::clamp(voices, 0, 7)];
    return 8 >> std::clamp(2 - voices, 0, 2);
}

int32_t ZT_VoiceCircuit::getEffectiveVoiceCount() const {
    return std::clamp(getVoiceCount(), 2, ZT_VOICES);
}

namespace {
// Before the first set-up cachedVoicing is -1; the floor of 1 keeps the divisions below valid.
int32_t voicingOf(const ZT_VoiceCircuitData* d) {
    return d ? std::max(d->cachedVoicing, 1) : 1;
}
}  // namespace

// Limited by the voices in use: 2 voices with a Voicing of 8 make a stack of 2.
int32_t ZT_VoiceCircuit::getStackSize() const {
    return std::min(getEffectiveVoiceCount(), voicingOf(data()));
}

// Whole stacks that fit: 8 voices at Voicing 3 make 2 clusters and leave 2 voices over. A Voicing
// above the voice count still gives 1.
int32_t ZT_VoiceCircuit::getVoiceClusters() const {
    return std::max(getEffectiveVoiceCount() / voicingOf(data()), 1);
}

// Counts the stacks that fit into all ZT_VOICES voices, which can be more than the Voices setting
// allows; with ContEn on, the selected count is the limit.
int32_t ZT_VoiceCircuit::getMaxVoiceClusters() const {
    const ZT_VoiceCircuitParams* p = params();
    if (p && p->continuousEnv) return getVoiceClusters();
    const int32_t voicing = voicingOf(data());
    const int32_t k = ZT_VOICES / voicing;
    if (k < 1) {
        ZT_STD::printv("ALERT: ZT_VoiceCircuit::getMaxVoiceClusters() k < 1 - %d / %d", ZT_VOICES,
                       voicing);
    }
    return k;
}

// kArpeggiator is in neither this group nor isPolyMode's, so false here does not mean poly.
// Without data the circuit counts as poly.
bool ZT_VoiceCircuit::isMonoMode() const {
    const ZT_VoiceCircuitData* d = data();
    const int32_t m = d ? d->internalMode : kPoly;
    return m == kMono || m == kLegato || m == kDuo;
}

bool ZT_VoiceCircuit::isPolyMode() const {
    const ZT_VoiceCircuitData* d = data();
    const int32_t m = d ? d->internalMode : kPoly;
    return m == kPoly || m == kUnison || m == kPoly2;
}

// ---------------------------------------------------------------- pitch

ZT_KeyTuning::Settings ZT_VoiceCircuit::tuningSettings() const {
    // Collected afresh on each call, so a changed parameter acts on the next pitch. The table is a
    // pointer into the parameter block, so the settings must not outlive that block.
    ZT_KeyTuning::Settings s;
    if (const ZT_VoiceCircuitParams* p = params()) {
        s.transpose = p->transpose;
        s.scaleMask = p->quantizeKeys;
        s.useTable = p->tuningMode == 1;
        s.table = p->tuningTable;
        s.drift = p->drift != 0;
    }
    s.microtuning = &m_microtuning;
    return s;
}

float ZT_VoiceCircuit::tunedPitch(float key, int32_t voice, int32_t channel) const {
    return ZT_KeyTuning::storedPitch(tuningSettings(), key, voice, channel);
}

// Answers an interval and not a pitch: how far key plus offset lies from the key once both are
// tuned. In an uneven tuning an offset of 12 need not come out as 12. A voice out of range gives
// 0.
float ZT_VoiceCircuit::getKeyPitch(float offset, int32_t voice, int32_t whichKey) {
    const ZT_VoiceCircuitData* d = data();
    if (!d || voice < 0 || voice >= ZT_VOICES) return 0.0f;
    const voiceData& vd = d->voices[voice];
    const float key = float(whichKey ? vd.keyB : vd.keyA);
    return tunedPitch(key + offset, voice, -1) - tunedPitch(key, voice, -1);
}

// ---------------------------------------------------------------- set-up

void ZT_VoiceCircuit::sendGate(int32_t voice, int32_t type, float value, float pitch) {
    ZT_RenderInfo* info = m_audioMan ? m_audioMan->getRenderInfo() : nullptr;
    if (info && info->gateChain) info->gateChain->handleAndForward(voice, type, value, pitch, info);
}

void ZT_VoiceCircuit::applyVoiceSetup() {
    // The exchange takes and clears the request in one step, so a change made after it sets the
    // flag again for the next entry. If the blocks are missing the request is lost, but
    // getProcessData stores a new one once it has filled them.
    if (!m_setupRequest.exchange(false, std::memory_order_acq_rel)) return;
    ZT_VoiceCircuitData* d = data();
    ZT_VoiceCircuitParams* p = params();
    if (!d || !p) return;
    // A request with unchanged values ends here, so setting the same value again does not cut
    // sounding voices.
    if (p->voices == d->cachedVoices && p->voicing == d->cachedVoicing &&
        p->mode == d->cachedMode && p->priority == d->cachedPrior) {
        return;
    }
    d->cachedVoices = p->voices;
    d->cachedVoicing = p->voicing;
    d->cachedMode = p->mode;
    d->cachedPrior = p->priority;
    d->internalMode = internalModeOf(p->mode);
    p->internalMode = d->internalMode;
    // Raised before it is cached again, because the modulo in the loop below divides by it.
    if (p->voicing < 1) p->voicing = 1;
    d->cachedVoicing = p->voicing;
    // Has to come after the cached values, which getVoiceClusters reads.
    d->clusters = getVoiceClusters();
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        voiceData& vd = d->voices[v];
        vd.gate = 0;
        // With Voicing 3, voices 0 to 7 get 0, 1, 2, 0, 1, 2, 0, 1.
        vd.stackIndex = v % d->cachedVoicing;
        vd.follower = 0;
        // Sent before resetVoices sets `playing` to silent, after which this test would find no
        // open gate to stop.
        if (vd.playing == voiceData::gateOn) sendGate(v, kGateStop, 0.0f, 0.0f);
    }
    std::memset(d->heldPerKey, 0, sizeof d->heldPerKey);
    updateKeyMask();
    resetVoices();
}

void ZT_VoiceCircuit::prepare() {
    ZT_VoiceCircuitData* d = data();
    if (!d) return;
    if (m_audioMan && m_audioMan->isResetInProgress()) {
        for (voiceData& vd : d->voices) vd.restart = 1;
    }
    if (ZT_VoiceCircuitParams* p = params()) {
        // The block gets a pointer to this object's table and not a copy.
        p->glideVariation = m_glideVariationCount > 0 ? m_glideVariation : nullptr;
        p->glideVariationCount = m_glideVariationCount;
    }
    resetVoices();
}

bool ZT_VoiceCircuit::beforeVoiceRender(ZT_RoutingRecord* record, int32_t lastValue,
                                        ZT_RenderInfo* renderInfo) {
    // Each child circuit is asked, even after one has answered true, since |= does not stop early
    // as || would.
    bool after = false;
    for (ZT_AudioObject* child = firstChildObject(); child; child = child->nextSiblingObject()) {
        if (ZT_CircuitObject* circuit = child->asCircuit()) {
            // A child without a routing record of its own is given this circuit's.
            ZT_RoutingRecord* own = findRecord(child);
            after |= circuit->beforeVoiceRender(own ? own : record, lastValue, renderInfo);
        }
    }
    return after;
}

void ZT_VoiceCircuit::afterVoiceRender(ZT_RoutingRecord* record, ZT_RenderInfo* renderInfo) {
    for (ZT_AudioObject* child = firstChildObject(); child; child = child->nextSiblingObject()) {
        if (ZT_CircuitObject* circuit = child->asCircuit()) {
            ZT_RoutingRecord* own = findRecord(child);
            circuit->afterVoiceRender(own ? own : record, renderInfo);
        }
    }
}

void ZT_VoiceCircuit::resetVoices() {
    // Silences each voice but leaves its keys and pitches and the channels' last pitches alone, so
    // a later glide can still start from them. prepare() and applyVoiceSetup both end here.
    ZT_VoiceCircuitData* d = data();
    ZT_VoiceCircuitParams* p = params();
    if (!d) return;
    d->alternate = 1.0f;
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        voiceData& vd = d->voices[v];
        vd.playing = voiceData::silent;
        vd.pending.velocity = 0;
        vd.slicesTillNextEvent = ZT_NO_EVENT;
        vd.gate = 0;
        vd.index = v;
        vd.serial = 0;
        vd.state = voiceData::idle;
        vd.follower = 0;
        vd.wasFading = 0;
        vd.releasePending = 0;
        vd.fadeCountdown = kNoFade;
    }
    std::memset(d->ring, 0, sizeof d->ring);
    d->ringNewest = 0;
    d->startedVoice = -1;
    sendMessage(0, ZT_Message_VoicesReset, 0, nullptr);
    // Cleared without an AllVoicesOff message, as listeners have just been sent VoicesReset. The
    // next gate start finds 0 and can send FirstVoiceOn again.
    d->gateSync = 0;
    d->gateMask = 0;
    // The wheels and controllers are the main loop's four sources.
    if (p && p->controllerSource == 0) {
        // A controllerSource of 0 stands for not looked up yet. The result is kept over later
        // resets, including the 1 used when there is no main loop or its first record is not above
        // 0.
        const ZT_MainLoopCircuit* main = m_audioMan ? m_audioMan->getMainLoop() : nullptr;
        const int32_t first = main ? main->getFirstBlockRecord() : 0;
        p->controllerSource = first > 0 ? first : 1;
    }
}

void* ZT_VoiceCircuit::getProcessData(ZT_RenderInfo* renderContext) {
    void* state = ZT_CircuitObject::getProcessData(renderContext);
    ZT_VoiceCircuitData* d = data();
    ZT_VoiceCircuitParams* p = params();
    if (!d || !p) return state;
    // Clears just the own data; the ZT_CircuitData in front of it belongs to the base class. The
    // loops then set the fields where 0 would be misread, such as voice 0 for no voice.
    std::memset(d, 0, sizeof *d);
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        voiceData& vd = d->voices[v];
        vd.index = v;
        vd.state = voiceData::idle;
        vd.slicesTillNextEvent = 0x7fffffff;
        vd.keyA = vd.keyB = 69;
        vd.pitchA = vd.pitchB = 69.0f;
        vd.fadeCountdown = 0;
    }
    for (int32_t c = 0; c < ZT_MIDI_CHANNELS; ++c) {
        // The first note of a channel glides from A 440 at most.
        d->lastPitchA[c] = d->lastPitchB[c] = 69.0f;
        d->lastVoice[c] = -1;
        d->monoVoice[c] = -1;
    }
    d->startedVoice = -1;
    d->alternate = 1.0f;
    // Unlike every parameter value the voice set-up is taken over by the
    // audio thread; -1 makes the first look at the parameters take them.
    d->cachedVoices = d->cachedVoicing = d->cachedMode = d->cachedPrior = -1;
    // Needed along with the -1 values, because applyVoiceSetup compares them only when a request
    // is waiting.
    m_setupRequest.store(true, std::memory_order_release);
    // Starts as the identity, key 60 to pitch 60, until a tuning table is loaded.
    for (int32_t k = 0; k < ZT_KEYS; ++k) p->tuningTable[k] = float(k);
    p->voiceCount = ZT_VOICES;
    p->firstModSource = m_firstModSource;
    ZT_AudioObject* child = firstChildObject();
    p->childDataSize = child ? child->getInstanceStride() : 0;
    m_hasChildCircuits = false;
    for (ZT_AudioObject* c = child; c; c = c->nextSiblingObject()) {
        m_hasChildCircuits |= c->asCircuit() != nullptr;
    }
    return state;
}

// ---------------------------------------------------------------- messages

void ZT_VoiceCircuit::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                     void* msgData) {
    ZT_CircuitObject::receiveMessage(sender, id, argument, msgData);
    ZT_VoiceCircuitData* d = data();
    switch (id) {
        case ZT_Message_FirstVoiceOn:
            // While another object holds the gate, updateGateSync sends nothing. The sender test
            // keeps the circuit's own message from blocking it in the same way.
            if (d && sender != this) d->gateHeldElsewhere = 1;
            break;
        case ZT_Message_AllVoicesOff:
            if (d && sender != this) d->gateHeldElsewhere = 0;
            break;
        case ZT_Message_StateRead: {
            if (argument < 1 || !m_audioMan) break;
            // Patches before revision 2406 stored the fine tune halved.
            if (argument <= 2405) {
                const ZT_parameter* r =
                    m_audioMan->getParamInfo(getFirstParameterID() + kFTun, false);
                // A locked fine tune is left as it is; otherwise a stored 12 becomes 24.
                if (r && !(r->flags & ZT_ParamFlag_Locked)) {
                    setParameter(kFTun, getParameter(kFTun) * 2.0f, true);
                }
            }
            // A loaded patch never leaves fewer voices than one stack needs.
            const int32_t voicing = std::max(int32_t(getParameter(kVoicing)), 1);
            const int32_t start = int32_t(getParameter(kVoices));
            int32_t voices = start;
            auto count = [this](int32_t v) {
                return m_alternativeVoiceList ? kAlternativeVoiceCounts[std::clamp(v, 0, 7)]
                                              : 8 >> std::clamp(2 - v, 0, 2);
            };
            auto stackSize = [&](int32_t v) {
                return std::min(std::clamp(count(v), 2, ZT_VOICES), voicing);
            };
            while (count(voices) < stackSize(voices) && voices < 5) ++voices;
            if (voices != start) setParameter(kVoices, float(voices), true);
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- gate synchronisation

void ZT_VoiceCircuit::handleEvent(int32_t type, int32_t id, float value, float value2,
                                  int32_t frameOffset) {
    putEvent(type, id, frameOffset, -1, value, value2);
}

void ZT_VoiceCircuit::handleEvent(int32_t voice, int32_t type, float value, float pitch,
                                  ZT_RenderInfo* renderInfo) {
    gateEvent(voice, type);
}

// Keeps one bit per voice in gateMask. An index outside 0..31 is refused, as shifting a 32-bit
// value that far is undefined. Start and continue set the bit, and any other type clears it.
void ZT_VoiceCircuit::gateEvent(int32_t voice, int32_t type) {
    ZT_VoiceCircuitData* d = data();
    if (!d || voice < 0 || voice >= 32) return;
    const uint32_t bit = 1u << voice;
    if (type == kGateStart || type == kGateContinue) {
        d->gateMask |= bit;
        updateGateSync(true);
    } else {
        d->gateMask &= ~bit;
        updateGateSync(false);
    }
}

// Sends one FirstVoiceOn when the first gate opens and one AllVoicesOff when the last has closed,
// with gateSync remembering which came last. With two keys held, the first release finds the other
// voice and returns; the second sends the message.
void ZT_VoiceCircuit::updateGateSync(bool on) {
    ZT_VoiceCircuitData* d = data();
    if (!d || d->gateHeldElsewhere) return;
    if (on) {
        if (d->gateSync == 0) {
            sendMessage(0, ZT_Message_FirstVoiceOn, 0, nullptr);
            d->gateSync = 1;
        }
        return;
    }
    // A voice holds the gate only while it plays with a velocity above 0, so one that is merely
    // dying away does not delay the message.
    for (const voiceData& vd : d->voices) {
        if (vd.playing != voiceData::silent && vd.pending.velocity > 0) return;
    }
    if (d->gateSync == 1) {
        sendMessage(0, ZT_Message_AllVoicesOff, 0, nullptr);
        d->gateSync = 0;
    }
}

ZT_ProcessFunction ZT_VoiceCircuit::getProcessFunction(ZT_RenderInfo* renderContext) {
    // The same function whatever the mode or voice count, so a new voice set-up needs no other
    // function pointer.
    return &ZT_VoiceCircuit::renderVoices;
}
