// The parameter manager's own parameters as a module: which record each
// local index answers, where each is stored, their value names, their
// reactions to changes, and the core module's 48 parameters.
//
// The core parameters are windows onto fields elsewhere (the render record,
// the audio manager's meters, the manager's own fields): setting one writes
// the field, and the field's own writers change the value the parameter
// shows.
#include <algorithm>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ParaManStorage.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

struct CoreDefinition {
    const char* shortName;
    const char* longName;
    int32_t type;
    float minimum, maximum, defaultValue;
    uint32_t flags;
};

// In core-index order; names are exact texts (patch texts, scripts and hosts
// address the parameters by them).
const CoreDefinition kCore[ZT_ParaMan::kCoreParameters] = {
    {"SBase", "SwingBase", k_integer, 0, 23, 4, 0},
    {"Swing", "Swing", k_float, 0, 100, 0, 0x3},
    {"SLite", "Swing Light", k_meter, 0, 1, 0, 0},
    {"STrig", "SwingTrigger", k_integer, 0, 1, 1, 0x1000000},
    {"SelMod", "SelectModule", k_integer, 0, 1000, 0, 0x1000100},
    {"PForm", "PatchFormat", k_integer, 0, 2, 1, 0x21000100},
    {"PComp", "PatchCompression", k_integer, 0, 1, 0, 0x21000100},
    {"PName", "PatchNamed", k_integer, 0, 1, 1, 0x1000100},
    {"PFold", "PatchFolder", k_complexText, 0, 256, 0, 0x8000000},
    {"PFile", "PatchFileName", k_complexText, 0, 64, 0, 0x8000080},
    {"GFile", "GUI FileName", k_complexText, 0, 64, 0, 0x28008000},
    {"GScale", "GUI Scale", k_integer, -3, 10, 0, 0x21008000},
    {"MetaA", "MetaA", k_complexText, 0, 128, 0, 0x100},
    {"MetaD", "MetaD", k_complexText, 0, 512, 0, 0x100},
    {"MetaH", "MetaH", k_complexText, 0, 512, 0, 0x100},
    {"ChLay", "Channel Layout", k_integer, 0, 8, 0, 0x1008000},
    {"SurrO", "Surround Options", k_integer, 0, 2, 1, 0x1008000},
    {"Levels", "Levels", k_complexBinary, 0, 16, 1, 0x400},
    {"MidiLed", "Midi Activity", k_meter, 0, 1, 0, 0},
    {"ChanMet", "ChanMet", k_meter, 0, 9, 0, 0},
    {"Rev", "Revision", k_integer, 12001, 12001, 12001, 0},
    {"LED", "LED Colour", k_float, 0, 1, 0, 0x1000001},
    {"PAGE", "PAGE", k_integer, 0, 128, 0, 0x1008080},
    {"MidiL", "MIDI Learn", k_integer, 0, 7, 1, 0x1000100},
    {"MidiT", "MIDI Type", k_integer, 0, 3, 2, 0x1000100},
    {"MidiC", "MIDI Learn Cmd", k_complex, 0, 8, 1, 0x1001180},
    {"PagesOn", "Display PAGES", k_integer, 0, 1, 0, 0x1008000},
    {"Slice", "Slice", k_complex, 0, 4, 0, 0x8008000},
    {"UI_op", "GUI opens", k_integer, 0, 100, 0, 0x1009000},
    {"inVU", "input VU", k_meter, -100, 6, 0, 0},
    {"inPeak", "input Peak", k_meter, -100, 6, 0, 0},
    {"outVU", "output VU", k_meter, -100, 6, 0, 0},
    {"outPeak", "output Peak", k_meter, -100, 6, 0, 0},
    {"MidiA", "Midi A param", k_complexText, 0, 256, 0, 0},
    {"MidiP", "Midi P param", k_complexText, 0, 128, 0, 0},
    {"updCplx", "update complex", k_complex, 0, 4, 0, 0x100},
    {"CPU", "CPU Load", k_meter, 0, 100, 0, 0},
    {"MetaCat", "MetaCatebories", k_complexText, 0, 512, 0, 0x100},
    {"MetaF", "MetaFeatures", k_complexText, 0, 512, 0, 0x100},
    {"MetaCha", "MetaCharacter", k_complexText, 0, 512, 0, 0x100},
    {"0Instnc", "Do Not Save Instance", k_integer, 0, 1, 0, 0x1000100},
    {"outDtd", "outDated", k_meter, 0, 1, 0, 0},
    {"DFold", "Display Folder", k_complexText, 0, 256, 0, 0x8000000},
    {"API", "Plugin API", k_integer, 0, 0, 0, 0x100},
    {"Arch", "Architecture", k_integer, 0, 0, 0, 0x100},
    {"CtrlA", "Control A", k_integer, 0, 128, 2, 0x1008080},
    {"CtrlB", "Control B", k_integer, 0, 128, 11, 0x1008080},
    {"MetaB", "MetaBank", k_complexText, 0, 128, 0, 0x100},
};

const ZT_ValueName kSwingBaseNames[24] = {
    "1/64",     "1/32",    "1/16",    "1/8",     "1/4",       "1/2",      "1/1",      "1/32 dot",
    "1/16 dot", "1/8 dot", "1/4 dot", "1/2 dot", "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip",
    "1/1 trip", "2/1",     "3/1",     "4/1",     "5/1",       "6/1",      "7/1",      "8/1"};
// The table has a fourth entry, "nksf", that "PForm" does not offer.
const ZT_ValueName kPatchFormatNames[4] = {"native", "vpt", "vpt extended", "nksf"};
const ZT_ValueName kCompressionNames[2] = {"all modules", "active only"};
const ZT_ValueName kChannelLayoutNames[9] = {"auto/surround", "multichannel",    "stereo 1+2",
                                             "stereo 3+4",    "stereo 5+6",      "stereo 7+8",
                                             "mono",          "stereo-surround", "mono-surround"};
const ZT_ValueName kSurroundNames[3] = {"all channels", "no lfe", "dry c + lfe"};
// "GScale" -3 to 10: the editor's sizes, 70 % to 200 % in steps of 10 (the
// editor's scale table); 0 is 100 %, which the editor also takes for "not
// chosen yet" and then asks its preferences.
const ZT_ValueName kGuiScaleNames[14] = {"70 %",  "80 %",  "90 %",  "100 %", "110 %",
                                         "120 %", "130 %", "140 %", "150 %", "160 %",
                                         "170 %", "180 %", "190 %", "200 %"};

// The texts of the seven meta buffers and their least capacities.
constexpr int32_t kMetaCore[ZT_ParaMan::kMetaTexts] = {
    ZT_ParaMan::kMetaA, ZT_ParaMan::kMetaD,   ZT_ParaMan::kMetaH, ZT_ParaMan::kMetaCat,
    ZT_ParaMan::kMetaF, ZT_ParaMan::kMetaCha, ZT_ParaMan::kMetaB};
constexpr int32_t kMetaLeast[ZT_ParaMan::kMetaTexts] = {128, 512, 512, 512, 512, 512, 128};
// Each meta buffer carries this many bytes beyond its capacity.
constexpr int32_t kMetaSpare = 16;

// Level code of a peak: 0 negative, 1 below -60 dB, else 2 to 15.
uint8_t levelCode(float peak) {
    if (peak < 0.0f) return 0;
    const float x = std::min(peak, 1.0f);
    if (x < 0.001f) return 1;
    return uint8_t(int32_t(x * 13.0f) + 2);
}

}  // namespace

// ---------------------------------------------------------------- records

ZT_parameter* ZT_ParaMan::getParameterInfo(int32_t index) {
    const int32_t metaEnd = m_axes + 3 * m_axes * m_targetsPerAxis;
    if (index < 0) return nullptr;
    if (index < metaEnd + 2) return xyRecord(index);
    if (index < coreBase()) return matrixRecord(index);
    const int32_t core = index - coreBase();
    if (core < kCoreParameters) return coreRecord(core, index);
    return nullptr;
}

ZT_parameter* ZT_ParaMan::coreRecord(int32_t core, int32_t localIndex) {
    const CoreDefinition& d = kCore[core];
    ZT_parameter& r = m_scratch;
    r.set(d.shortName, d.longName, d.type, "", d.minimum, d.maximum, d.defaultValue);
    r.flags = d.flags;
    r.ParamID = localIndex;
    r.indexInModule = uint32_t(localIndex);
    if (core == kChLay && std::strcmp(m_audioMan->getHostName(), "Live") == 0) r.defaultValue = 2;
    if ((core == kChLay || core == kSurrO) &&
        m_audioMan->getProcessDescription()->channelsPerBus <= 2) {
        r.maxValue = 0;
        r.defaultValue = 0;
    }
    return &r;
}

void* ZT_ParaMan::coreAddress(int32_t core) {
    ZT_RenderInfo* info = m_renderInfo;
    ZT_EngineMeters& meters = m_audioMan->getEngineMeters();
    switch (core) {
        case kSBase:
            return info ? &info->swingDivision : nullptr;
        case kSwing:
            return info ? &info->swingAmount : nullptr;
        case kSLite:
            return info ? &info->swingLight : nullptr;
        case kSTrig:
            return info ? &info->swingTrigger : nullptr;
        case kSelMod:
            return &m_core.selectedModule;
        case kPForm:
            return &m_core.patchFormat;
        case kPComp:
            return &m_core.patchCompression;
        case kPName:
            return &m_core.patchNamed;
        case kPFold:
            return m_core.patchFolder;
        case kPFile:
            return m_core.patchFile;
        case kGFile:
            return m_core.guiFile;
        case kGScale:
            return &m_core.guiScale;
        case kMetaA:
            return m_metaTexts[kTextA];
        case kMetaD:
            return m_metaTexts[kTextD];
        case kMetaH:
            return m_metaTexts[kTextH];
        case kChLay:
            return info ? &info->channelLayout : nullptr;
        case kSurrO:
            return info ? &info->surroundOptions : nullptr;
        case kMidiLed:
            return &meters.midiActivity;
        case kChanMet:
            return &meters.channelMeterCode;
        case kLED:
            return &m_core.led;
        case kPAGE:
            return &m_core.page;
        case kMidiL:
            return &m_core.midiLearnMode;
        case kMidiT:
            return &m_core.midiLearnType;
        case kMidiC:
            return m_core.midiCommand;
        case kPagesOn:
            return &m_core.pagesOn;
        // The low 32 bits of the unit counter (little-endian).
        case kSlice:
            return info ? &info->unitCounter : nullptr;
        case kUI_op:
            return &m_core.guiOpens;
        case kInVU:
            return &meters.inputRMSLevel;
        case kInPeak:
            return &meters.inputPeakLevel;
        case kOutVU:
            return &meters.outputRMSLevel;
        case kOutPeak:
            return &meters.outputPeakLevel;
        case kMidiA:
            return m_core.midiAssignText;
        case kMidiP:
            return m_core.midiProgramText;
        case kCPU:
            return &m_cpuLoad;
        case kMetaCat:
            return m_metaTexts[kTextCat];
        case kMetaF:
            return m_metaTexts[kTextF];
        case kMetaCha:
            return m_metaTexts[kTextCha];
        case k0Instnc:
            return &m_core.doNotSaveInstance;
        case kOutDtd:
            return &m_core.outDated;
        case kDFold:
            return m_core.displayFolder;
        case kCtrlA:
            return &m_core.controllerA;
        case kCtrlB:
            return &m_core.controllerB;
        case kMetaB:
            return m_metaTexts[kTextB];
        default:
            return nullptr;  // Levels, Rev, updCplx, API, Arch
    }
}

void* ZT_ParaMan::getParameterAddress(int32_t index) {
    const int32_t metaEnd = m_axes + 3 * m_axes * m_targetsPerAxis;
    if (index < 0) return nullptr;
    if (index < m_axes) return &m_axisValues[index];
    if (index < metaEnd) {
        const int32_t k = (index - m_axes) / 3;
        const int32_t member = (index - m_axes) % 3;
        if (!m_table || member == 0) return nullptr;  // the target has no storage
        return member == 1 ? &m_table->meta[k].up : &m_table->meta[k].down;
    }
    if (index < metaEnd + 2) {
        return m_renderInfo ? &m_renderInfo->usedSourceWords[index - metaEnd] : nullptr;
    }
    if (index < coreBase()) return matrixAddress(index);
    const int32_t core = index - coreBase();
    return core < kCoreParameters ? coreAddress(core) : nullptr;
}

const uint8_t* ZT_ParaMan::levelBytes() {
    const ZT_EngineMeters& meters = m_audioMan->getEngineMeters();
    for (int32_t c = 0; c < 16; ++c) {
        m_levels[c] =
            uint8_t(levelCode(meters.inputPeaks[c]) << 4 | levelCode(meters.outputPeaks[c]));
    }
    return m_levels;
}

void* ZT_ParaMan::getParameterData(int32_t index) {
    const int32_t core = index - coreBase();
    if (core == kLevels) return const_cast<uint8_t*>(levelBytes());
    if (core == kUpdCplx) {
        m_ringAnswer = 0;
        for (int32_t& slot : m_complexRing) {
            if (slot != 0) {
                m_ringAnswer = slot;
                slot = 0;
                break;
            }
        }
        return &m_ringAnswer;
    }
    ZT_STD::printv("ZT_ParaMan::getParameterData ( int id ) wrong id!!!|n");
    return nullptr;
}

// ---------------------------------------------------------------- value names

int32_t ZT_ParaMan::getValueStrings(int32_t id, const ZT_ValueName*& names) {
    names = nullptr;
    const ZT_parameter* r = getRecord(id);
    if (!r) return 0;
    if ((r->flags & ZT_ParamFlag_ModSource) && r->maxValue <= float(m_counts.sources)) {
        // The source entries are 32 bytes each, their first 24 the names.
        const ZT_ModSourceInfo* list =
            (r->flags & ZT_ParamFlag_SubsetSource) ? m_subsetSources : m_sources;
        names = reinterpret_cast<const ZT_ValueName*>(list);
        return int32_t(r->maxValue) + 1;
    }
    if (r->type != k_integer) return 0;
    if (r->moduleIndex != m_moduleIndex) {
        ZT_AudioObject* module = moduleAt(r->moduleIndex);
        return module ? module->getValueStrings(int32_t(r->indexInModule), names) : 0;
    }
    switch (int32_t(r->indexInModule) - coreBase()) {
        case kSBase:
            names = kSwingBaseNames;
            return 24;
        case kPForm:
            names = kPatchFormatNames;
            return 3;
        case kPComp:
            names = kCompressionNames;
            return 2;
        case kGScale:
            names = kGuiScaleNames;
            return 14;
        case kChLay:
            names = kChannelLayoutNames;
            return 9;
        case kSurrO:
            names = kSurroundNames;
            return 3;
        case kMidiL:
            names = ZT_MidiAssignModeNames;
            return 8;
        case kAPI:
            names = &m_apiName;
            return 1;
        case kArch:
            names = &m_archName;
            return 1;
        case kCtrlA:
        case kCtrlB:
            names = m_controllerNames;
            return m_controllerCount;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- changes

void ZT_ParaMan::parameterChanged(int32_t& index, float& value, float& sampleRate) {
    const int32_t metaEnd = m_axes + 3 * m_axes * m_targetsPerAxis;
    if (index >= m_axes && index < metaEnd) {
        const int32_t k = (index - m_axes) / 3;
        const int32_t member = (index - m_axes) % 3;
        const int32_t axis = k / std::max(m_targetsPerAxis, 1);
        const int32_t slot = k % std::max(m_targetsPerAxis, 1);
        if (member == 0) {
            int32_t target = int32_t(value);
            if (target != -1) {
                const ZT_parameter* r = getRecord(target);
                if (target < 3 * m_axes * m_targetsPerAxis || !r || r->type != k_float) {
                    target = -1;
                }
            }
            value = float(target);
            setMetaTarget(axis, slot, target);
        } else if (m_table) {
            setMetaTarget(axis, slot, m_table->meta[k].target);
        }
        return;
    }
    if (index >= matrixBase() && index < coreBase()) {
        matrixChanged(index, value);
        return;
    }
    switch (index - coreBase()) {
        case kPFile:
            if (!m_reading) m_audioMan->callHostCallback(ZT_AudioMan::kHostProgramNameChanged, 0);
            break;
        case kCtrlA:
        case kCtrlB:
            m_audioMan->callHostCallback(ZT_AudioMan::kHostMidiAssignmentsChanged, 0);
            break;
        case kMidiC: {
            // The editor's MIDI-learn command block: {argument, command}.
            const int32_t argument = m_core.midiCommand[0];
            switch (m_core.midiCommand[1]) {
                case 0:
                    m_audioMan->deleteMidiAssignments(argument);
                    break;
                case 1:
                    m_audioMan->startMidiLearn(argument);
                    break;
                case 3:
                    m_audioMan->addMidiLearn(argument);
                    break;
                case 4:
                    m_audioMan->clearMidiAssignments();
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;  // every other core parameter has no reaction
    }
}

void ZT_ParaMan::applyControllerDefaults() {
    for (int32_t core : {kCtrlA, kCtrlB}) {
        ZT_parameter* r = getRecord(coreId(core));
        if (!r) continue;
        r->maxValue = float(std::max(m_controllerCount - 1, 0));
        int32_t preferred = 0;
        const char* preference = core == kCtrlA ? "Control A Default" : "Control B Default";
        if (m_audioMan->getPreferenceIndex(preference, &preferred)) {
            r->defaultValue = float(preferred);
            queueParameterChange(coreId(core), true, float(preferred), 44100.0f);
        }
    }
}

// ---------------------------------------------------------------- texts

void ZT_ParaMan::reserveMetaTexts(const int32_t sizes[kMetaTexts]) {
    ZT_AssertNotInRender();
    for (int32_t i = 0; i < kMetaTexts; ++i) {
        const int32_t wanted = std::max(sizes[i], kMetaLeast[i]);
        char*& text = m_metaTexts[i];
        // MetaB is made once and never grown.
        if (text && (i == kTextB || m_metaCapacity[i] >= wanted)) continue;
        ZT_TRACKED_FREE_IF_ANY(text);
        text = static_cast<char*>(ZT_TRACKED_ALLOC(size_t(wanted + kMetaSpare)));
        std::memset(text, 0, size_t(wanted + kMetaSpare));
        m_metaCapacity[i] = wanted;
        // A grown buffer keeps its parameter's storage current.
        if (m_table && m_records) setValueAddress(coreId(kMetaCore[i]), text);
    }
}

void ZT_ParaMan::resetPatchName() {
    ZT_copyTextField(m_core.patchFile, sizeof m_core.patchFile, "initialize.vpt");
    m_loadedRevision = kInitialLoadedRevision;
}
