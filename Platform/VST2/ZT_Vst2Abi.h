// The VST 2.4 binary interface: the C-shaped records and numbers that a
// host and a plug-in module exchange. Declared here from the publicly
// documented interface (numeric values and layouts), for x86-64 Linux;
// the static_asserts at the end pin every size and offset a host reads.
//
// Nothing here has behaviour. Plug-in code does not use these records
// directly: it derives from ZT_VST2::AudioEffectX (ZT_Vst2AudioEffectX.h),
// which owns the AEffect and translates opcodes into virtual calls. The
// in-tree host (Host/ZT_Vst2HostedEffect.h) is the other user.
//
// Thread contract: plain data; whoever holds a record says who may touch it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZT_VST2 {

using int16 = std::int16_t;
using int32 = std::int32_t;
using intptr = std::intptr_t;

// Four-character codes ('VstP', unique ids): the first character in the
// most significant byte.
constexpr int32 fourCC(char a, char b, char c, char d) {
    return int32((std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
                 (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d)));
}

constexpr int32 kEffectMagic = fourCC('V', 's', 't', 'P');
// The version a 2.4 plug-in answers to effGetVstVersion and a 2.4 host to
// audioMasterVersion.
constexpr int32 kVstVersion = 2400;

struct AEffect;

// The host's one function: every plug-in-to-host request goes through it.
using audioMasterCallback = intptr (*)(AEffect* effect, int32 opcode, int32 index, intptr value,
                                       void* ptr, float opt);
using AEffectDispatcherProc = intptr (*)(AEffect* effect, int32 opcode, int32 index, intptr value,
                                         void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    int32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          int32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32 index);

// The record a module's entry point hands the host; the host calls the
// plug-in only through its function pointers.
struct AEffect {
    int32 magic;  // kEffectMagic
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // accumulating process, deprecated since 2.4
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32 numPrograms;
    int32 numParams;
    int32 numInputs;
    int32 numOutputs;
    int32 flags;  // EffectFlags
    intptr resvd1;
    intptr resvd2;
    int32 initialDelay;   // latency in samples
    int32 realQualities;  // deprecated
    int32 offQualities;   // deprecated
    float ioRatio;        // deprecated
    void* object;         // the plug-in's own object
    void* user;           // free for the host
    int32 uniqueID;
    int32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// AEffect::flags.
enum EffectFlags : int32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host-to-plug-in requests (AEffect::dispatcher). Arguments as the
// comments say; "text" outputs are buffers the host owns.
enum EffectOpcode : int32 {
    effOpen = 0,
    effClose = 1,            // the plug-in frees itself
    effSetProgram = 2,       // value: program number
    effGetProgram = 3,       // answer: program number
    effSetProgramName = 4,   // ptr: text
    effGetProgramName = 5,   // ptr: text out
    effGetParamLabel = 6,    // index, ptr: text out (unit)
    effGetParamDisplay = 7,  // index, ptr: text out (value)
    effGetParamName = 8,     // index, ptr: text out
    effGetVu = 9,            // deprecated
    effSetSampleRate = 10,   // opt: rate
    effSetBlockSize = 11,    // value: maximum frames per block
    effMainsChanged = 12,    // value: 0 suspend, 1 resume
    effEditGetRect = 13,     // ptr: ERect** out
    effEditOpen = 14,        // ptr: parent window (an X11 Window id on Linux)
    effEditClose = 15,
    effEditDraw = 16,   // deprecated
    effEditMouse = 17,  // deprecated
    effEditKey = 18,    // deprecated
    effEditIdle = 19,
    effEditTop = 20,                  // deprecated
    effEditSleep = 21,                // deprecated
    effIdentify = 22,                 // deprecated; answer 'NvEf'
    effGetChunk = 23,                 // index: 1 program, 0 bank; ptr: void** out; answer: size
    effSetChunk = 24,                 // index: 1 program, 0 bank; value: size; ptr: data
    effProcessEvents = 25,            // ptr: VstEvents*
    effCanBeAutomated = 26,           // index
    effString2Parameter = 27,         // index, ptr: text
    effGetNumProgramCategories = 28,  // deprecated
    effGetProgramNameIndexed = 29,    // index: program, value: category, ptr: text out
    effCopyProgram = 30,              // deprecated
    effConnectInput = 31,             // deprecated
    effConnectOutput = 32,            // deprecated
    effGetInputProperties = 33,       // index, ptr: VstPinProperties* out
    effGetOutputProperties = 34,      // index, ptr: VstPinProperties* out
    effGetPlugCategory = 35,          // answer: VstPlugCategory
    effGetCurrentPosition = 36,       // deprecated
    effGetDestinationBuffer = 37,     // deprecated
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,      // value: VstSpeakerArrangement* input, ptr: output
    effSetBlockSizeAndSampleRate = 43,  // deprecated
    effSetBypass = 44,                  // value: on/off
    effGetEffectName = 45,              // ptr: text out
    effGetErrorText = 46,               // deprecated
    effGetVendorString = 47,            // ptr: text out
    effGetProductString = 48,           // ptr: text out
    effGetVendorVersion = 49,
    effVendorSpecific = 50,  // index, value, ptr, opt: the vendor's
    effCanDo = 51,           // ptr: text; answer 1 yes, -1 no, 0 don't know
    effGetTailSize = 52,
    effIdle = 53,                    // deprecated
    effGetIcon = 54,                 // deprecated
    effSetViewPosition = 55,         // deprecated
    effGetParameterProperties = 56,  // index, ptr: VstParameterProperties* out
    effKeysRequired = 57,            // deprecated
    effGetVstVersion = 58,
    effEditKeyDown = 59,  // index: character, value: VstVirtualKey, opt: VstModifierKey
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,  // value: mode
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,  // value: VstSpeakerArrangement** input out, ptr: output out
    effShellGetNextPlugin = 70,     // ptr: text out; answer: unique id
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,  // value
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,  // value: VstProcessPrecision
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Plug-in-to-host requests (audioMasterCallback).
enum HostOpcode : int32 {
    audioMasterAutomate = 0,   // index: parameter, opt: normalised value
    audioMasterVersion = 1,    // answer: host's VST version (2400), 0 for none
    audioMasterCurrentId = 2,  // answer: unique id of the shell plug-in being loaded
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,   // deprecated
    audioMasterWantMidi = 6,       // value: filter; deprecated, yet what wantEvents sends
    audioMasterGetTime = 7,        // value: VstTimeInfoFlags wanted; answer: VstTimeInfo*
    audioMasterProcessEvents = 8,  // ptr: VstEvents* to the host
    audioMasterSetTime = 9,        // deprecated
    audioMasterTempoAt = 10,       // deprecated
    audioMasterGetNumAutomatableParameters = 11,  // deprecated
    audioMasterGetParameterQuantization = 12,     // deprecated
    audioMasterIOChanged = 13,                    // numInputs, numOutputs or initialDelay changed
    audioMasterNeedIdle = 14,                     // deprecated
    audioMasterSizeWindow = 15,                   // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,          // deprecated
    audioMasterGetNextPlug = 21,              // deprecated
    audioMasterWillReplaceOrAccumulate = 22,  // deprecated
    audioMasterGetCurrentProcessLevel = 23,   // answer: VstProcessLevels
    audioMasterGetAutomationState = 24,       // answer: VstAutomationStates
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,          // deprecated
    audioMasterGetOutputSpeakerArrangement = 31,  // deprecated
    audioMasterGetVendorString = 32,              // ptr: text out
    audioMasterGetProductString = 33,             // ptr: text out
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,  // index, value, ptr, opt: the vendor's
    audioMasterSetIcon = 36,         // deprecated
    audioMasterCanDo = 37,           // ptr: text; answer 1 yes, -1 no, 0 don't know
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,   // deprecated
    audioMasterCloseWindow = 40,  // deprecated
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,  // index: parameter
    audioMasterEndEdit = 44,    // index: parameter
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,                    // deprecated
    audioMasterGetChunkFile = 48,                // deprecated
    audioMasterGetInputSpeakerArrangement = 49,  // deprecated
};

enum VstPlugCategory : int32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

enum VstProcessLevels : int32 {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

enum VstAutomationStates : int32 {
    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4,
};

enum VstProcessPrecision : int32 {
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

// Text sizes the interface documents, terminator included. Hosts commonly
// pass larger buffers; AudioEffectX says what it writes.
enum VstStringConstants : int32 {
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100,
};

// ---- Events -------------------------------------------------------------

enum VstEventTypes : int32 {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The common head of every event; cast by type.
struct VstEvent {
    int32 type;
    int32 byteSize;     // of the whole event as the host fills it
    int32 deltaFrames;  // offset into the next processed block
    int32 flags;
    char data[16];
};

enum VstMidiEventFlags : int32 {
    kVstMidiEventIsRealtime = 1 << 0,
};

struct VstMidiEvent {
    int32 type;  // kVstMidiType
    int32 byteSize;
    int32 deltaFrames;
    int32 flags;  // VstMidiEventFlags
    int32 noteLength;
    int32 noteOffset;
    char midiData[4];  // status and up to two data bytes; [3] zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent {
    int32 type;  // kVstSysExType
    int32 byteSize;
    int32 deltaFrames;
    int32 flags;
    int32 dumpBytes;
    intptr resvd1;
    char* sysexDump;
    intptr resvd2;
};

// A block's events. `events` really holds numEvents pointers: hosts
// allocate the record with room for as many as they send. Read it through
// ZT_VST2::EventRange (ZT_Vst2Events.h), which walks the pointers without
// indexing past the declared two.
struct VstEvents {
    int32 numEvents;
    intptr reserved;
    VstEvent* events[2];
};

// ---- Transport ----------------------------------------------------------

enum VstTimeInfoFlags : int32 {
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

struct VstTimeInfo {
    double samplePos;          // always valid
    double sampleRate;         // always valid
    double nanoSeconds;        // kVstNanosValid
    double ppqPos;             // quarter notes; kVstPpqPosValid
    double tempo;              // beats per minute; kVstTempoValid
    double barStartPos;        // quarter notes; kVstBarsValid
    double cycleStartPos;      // quarter notes; kVstCyclePosValid
    double cycleEndPos;        // quarter notes; kVstCyclePosValid
    int32 timeSigNumerator;    // kVstTimeSigValid
    int32 timeSigDenominator;  // kVstTimeSigValid
    int32 smpteOffset;
    int32 smpteFrameRate;
    int32 samplesToNextClock;  // kVstClockValid
    int32 flags;               // VstTimeInfoFlags
};

// ---- Editor -------------------------------------------------------------

struct ERect {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};

enum VstVirtualKey : int32 {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS,
};

enum VstModifierKey : int32 {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,  // Control on Linux and Windows
    MODIFIER_CONTROL = 1 << 3,  // the Macintosh control key
};

// What effEditKeyDown/effEditKeyUp carry, rebuilt from index, value and opt.
struct VstKeyCode {
    int32 character;
    unsigned char virt;      // VstVirtualKey
    unsigned char modifier;  // VstModifierKey mask
};

// ---- Parameters ---------------------------------------------------------

enum VstParameterFlags : int32 {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    int32 flags;  // VstParameterFlags
    int32 minInteger;
    int32 maxInteger;
    int32 stepInteger;
    int32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    int16 displayIndex;
    int16 category;
    int16 numParametersInCategory;
    int16 reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

// ---- Buses and speakers -------------------------------------------------

enum VstPinPropertiesFlags : int32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,  // the first of a stereo pair
    kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32 flags;            // VstPinPropertiesFlags
    int32 arrangementType;  // VstSpeakerArrangementType
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstSpeakerArrangementType : int32 {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,
    kSpeakerArrStereoSurround,
    kSpeakerArrStereoCenter,
    kSpeakerArrStereoSide,
    kSpeakerArrStereoCLfe,
    kSpeakerArr30Cine,
    kSpeakerArr30Music,
    kSpeakerArr31Cine,
    kSpeakerArr31Music,
    kSpeakerArr40Cine,
    kSpeakerArr40Music,
    kSpeakerArr41Cine,
    kSpeakerArr41Music,
    kSpeakerArr50,
    kSpeakerArr51,
    kSpeakerArr60Cine,
    kSpeakerArr60Music,
    kSpeakerArr61Cine,
    kSpeakerArr61Music,
    kSpeakerArr70Cine,
    kSpeakerArr70Music,
    kSpeakerArr71Cine,
    kSpeakerArr71Music,
    kSpeakerArr80Cine,
    kSpeakerArr80Music,
    kSpeakerArr81Cine,
    kSpeakerArr81Music,
    kSpeakerArr102,
    kNumSpeakerArr,
};

enum VstSpeakerType : int32 {
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL,
    kSpeakerR,
    kSpeakerC,
    kSpeakerLfe,
    kSpeakerLs,
    kSpeakerRs,
    kSpeakerLc,
    kSpeakerRc,
    kSpeakerS,
    kSpeakerCs = kSpeakerS,
    kSpeakerSl,
    kSpeakerSr,
    kSpeakerTm,
    kSpeakerTfl,
    kSpeakerTfc,
    kSpeakerTfr,
    kSpeakerTrl,
    kSpeakerTrc,
    kSpeakerTrr,
    kSpeakerLfe2,
};

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    int32 type;  // VstSpeakerType
    char future[28];
};

// An arrangement of numChannels speakers. `speakers` declares eight; an
// arrangement of more channels is allocated larger (ZT_VST2::
// SpeakerArrangement owns one and reads the speakers through a pointer).
struct VstSpeakerArrangement {
    int32 type;  // VstSpeakerArrangementType
    int32 numChannels;
    VstSpeakerProperties speakers[8];
};

// ---- Layout checks (x86-64 Linux, the only target) ----------------------

static_assert(sizeof(void*) == 8, "the layouts below are the 64-bit ones");
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);

static_assert(sizeof(VstEvent) == 32);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstEvents) == 32);

static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstTimeInfo) == 88);

static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstKeyCode) == 8);

static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(VstParameterProperties) == 152);

static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(VstPinProperties) == 128);

static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112);

}  // namespace ZT_VST2
