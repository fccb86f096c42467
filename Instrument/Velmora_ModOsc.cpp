/*
 * Describes one oscillator slot to the host and repairs the phase-modulation depth of older
 * patches. The declaration records and name lists are static and shared by all slots; the slot
 * number matters when getParameterAddress and receiveMessage pick a column of the engine's block.
 * Apart from the label, no value is stored in the module, so without a block the addresses are
 * null and the patch repair does nothing.
 */
#include "Instrument/Velmora_ModOsc.h"

#include <cmath>

#include "Instrument/Velmora_Osc.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"

std::atomic<int32_t> Velmora_ModOsc::s_live{0};

namespace {

// Each list holds one name more than it reports: "Clocked" (TuneModus 4)
// and "Multiply" (FineTuneType 3) are reachable by value only.
const ZT_ValueName kTuneModes[5] = {"Semitone", "Overtone", "Undertone", "Hertz", "Clocked"};
const ZT_ValueName kFineTypes[4] = {"Cents", "5 Hertz", "Beats", "Multiply"};
const ZT_ValueName kResets[3] = {"random", "gate", "catch"};
const ZT_ValueName kPmResolutions[7] = {"PM fine",  "PM medium", "PM coarse", "lin 100Hz",
                                        "lin 1kHz", "rel fine",  "rel coarse"};
const ZT_ValueName kFmResolutions[3] = {"Cents", "5 Semi", "50 Semi"};
const ZT_ValueName kPdWaves2[9] = {"Same",    "Saw",   "Square", "Impulse", "2Pulse",
                                   "HalfSaw", "Res I", "Res II", "Res III"};
const ZT_ValueName kFractalTypes[4] = {"off", "Saw", "Tri", "Max"};

// The five modulation-source parameters. Both getParameterInfo and getValueStrings ask here, so a
// new source parameter must be added to this test to get the source names and the selector flag
// passed to scratch.
constexpr bool isSelector(int32_t i) {
    return i == Velmora_ModOsc::kPMSrc || i == Velmora_ModOsc::kFMSrc ||
           i == Velmora_ModOsc::kVMSc || i == Velmora_ModOsc::kPDSrc || i == Velmora_ModOsc::kFSrc;
}

ZT_parameter* modOscRecords() {
    static ZT_parameter t[Velmora_ModOsc::kParameterCount];
    // Initialising this static runs the declarations once, on the first call, and the language
    // makes concurrent first callers wait until the table is filled. The first argument of rec is
    // the parameter index, so the rows must keep the order of the Parameter enum.
    static const bool built = [] {
        auto rec = [](int i, const char* s, const char* l, int32_t type, float lo, float hi,
                      float d,
                      uint32_t flags) { ZT_declareParameter(t[i], s, l, type, lo, hi, d, flags); };
        rec(0, "TMode", "TuneModus", k_integer, 0, 4, 0, 0);
        rec(1, "Tune", "Tune", k_float, 0, 24, 0, 0xF);
        rec(2, "FineTy", "FineTuneType", k_integer, 0, 3, 0, 0);
        rec(3, "Fine", "FineTune", k_float, -50, 50, 0, 0xF);
        rec(4, "Phase", "Phase", k_float, 0, 100, 0, 0xF);
        rec(5, "Reset", "PhaseReset", k_integer, 0, 2, 1, 0);
        rec(6, "PMSrc", "PhaseModSrc", k_integer, 0, 0, 0, 0x4);
        rec(7, "PMDpt", "PhaseModDepth", k_float, -100, 100, 0, 0xF);
        rec(8, "PMRes", "PhaseModRes", k_integer, 0, 6, 2, 0x4);
        rec(9, "FMSrc", "FreqModSrc", k_integer, 0, 0, 0, 0x4);
        rec(10, "FMDpt", "FreqModDepth", k_float, -50, 50, 0, 0xF);
        rec(11, "FMRes", "FreqModRes", k_integer, 0, 2, 2, 0x4);
        rec(12, "Vol", "Volume", k_float, 0, 100, 50, 0xF);
        rec(13, "VMSc", "VolumeModSrc", k_integer, 0, 0, 0, 0x4);
        rec(14, "VMDpt", "VolumeModDepth", k_float, -100, 100, 0, 0xF);
        rec(15, "PDWv1", "PDWave1", k_integer, 0, 7, 0, 0);
        rec(16, "PDWv2", "PDWave2", k_integer, 0, 8, 0, 0);
        rec(17, "PDVal", "PDValue", k_float, 0, 100, 0, 0xF);
        rec(18, "PDSrc", "PDModSrc", k_integer, 0, 0, 0, 0x4);
        rec(19, "PDDpt", "PDModDepth", k_float, -100, 100, 0, 0xF);
        rec(20, "FType", "FractalType", k_integer, 0, 3, 0, 0);
        rec(21, "FVal", "FractalValue", k_float, 0, 5, 0, 0xF);
        rec(22, "FSrc", "FractalModSrc", k_integer, 0, 0, 0, 0x4);
        rec(23, "FDpt", "FractalModDepth", k_float, -5, 5, 0, 0xF);
        rec(24, "Label", "Label", k_complexText, 0, 32, 0, 0x8000000);
        return true;
    }();
    (void)built;
    return t;
}

}  // namespace

Velmora_ModOsc::Velmora_ModOsc(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine,
                               int32_t slot)
    : Velmora_ParamModule(audioMan, name, engine, slot, "OSC %d") {
    setParamCount(kParameterCount);
    ++s_live;
}

Velmora_ModOsc::~Velmora_ModOsc() {
    --s_live;
}

ZT_parameter* Velmora_ModOsc::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return scratch(modOscRecords()[index], index, isSelector(index));
}

// Returns the number of names and points names at the list; for a parameter without a list it
// returns 0 and leaves names untouched.
int32_t Velmora_ModOsc::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (isSelector(index)) return sourceNames(names);
    switch (index) {
        case kTMode:
            names = kTuneModes;
            return 4;
        case kFineTy:
            names = kFineTypes;
            return 3;
        case kReset:
            names = kResets;
            return 3;
        case kPMRes:
            names = kPmResolutions;
            return 7;
        case kFMRes:
            names = kFmResolutions;
            return 3;
        case kPDWv1:
            // The first wave has no "Same" entry, so its list starts one name later. The same wave
            // therefore has different values in the two parameters: "Saw" is 0 in PDWave1 and 1 in
            // PDWave2.
            names = kPdWaves2 + 1;
            return 8;
        case kPDWv2:
            names = kPdWaves2;
            return 9;
        case kFType:
            names = kFractalTypes;
            return 4;
        default:
            return 0;
    }
}

void* Velmora_ModOsc::getParameterAddress(int32_t index) {
    if (index == kLabel) return m_label;
    Velmora_OscParams* p = block();
    if (!p || index < 0 || index >= kLabel) return nullptr;
    // Keeps the column within 0 to 3 whatever the slot number; slot 5 would use column 1.
    const int32_t k = m_index & 3;
    // One address per parameter below kLabel, in enum order, because index picks the entry
    // directly. An enum entry added before kLabel without its address here still compiles, and the
    // unfilled end of the array then yields null.
    void* columns[kLabel] = {
        &p->tuneMode[k],  &p->tune[k],       &p->fineType[k],    &p->fine[k],      &p->phase[k],
        &p->reset[k],     &p->pmSource[k],   &p->pmDepth[k],     &p->pmRes[k],     &p->fmSource[k],
        &p->fmDepth[k],   &p->fmRes[k],      &p->volume[k],      &p->volSource[k], &p->vmDepth[k],
        &p->pdWave1[k],   &p->pdWave2[k],    &p->pdValue[k],     &p->pdSource[k],  &p->pdDepth[k],
        &p->fractType[k], &p->fractValue[k], &p->fractSource[k], &p->fractDepth[k]};
    return columns[index];
}

void Velmora_ModOsc::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    // The base class handles every message first, including those that the tests below drop.
    ZT_AudioObject::receiveMessage(sender, id, argument, data);
    // Revision 0 and revisions from 2403 on leave the depth alone.
    if (id != ZT_Message_StateRead || argument < 1 || argument > 2402) return;
    Velmora_OscParams* p = block();
    if (!p) return;
    const int32_t k = m_index & 3;
    const int32_t resolution = p->pmRes[k];
    // Values 3 and 4 are "lin 100Hz" and "lin 1kHz" in kPmResolutions. Both this value and the
    // quality are read from the block, so they must already hold the patch's values when the
    // message arrives. A stored depth of 40 becomes 20, and another such message would halve it
    // again to 10.
    if ((resolution != 3 && resolution != 4) || p->quality > 0) return;
    const float depth = p->pmDepth[k] * 0.5f;
    setParameter(kPMDpt, depth, true);
    ZT_STD::printv("Velmora_ModOsc::receiveMessage setting PhaseModDepth to %f", double(depth));
}
