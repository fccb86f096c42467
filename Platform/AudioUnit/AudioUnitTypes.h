// The Audio Unit interface's numbers and records, for our own stand-in of
// the Audio Unit (version 2) plug-in interface on Linux: result codes,
// scopes, property ids, parameter units and flags, stream formats, buffer
// lists, time stamps, render flags and the records properties carry.
// Written from the interface's public documentation; the layouts are those
// of the platform on x86-64 (sizes noted where callers rely on them).
//
// Every record here is plain data; nothing here has behaviour.
#pragma once

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/MacTypes.h"

// ---------------------------------------------------------------- results

enum : OSStatus {
    noErr = 0,
    unimpErr = -4,
    fnfErr = -43,
    paramErr = -50,
    memFullErr = -108,
    kAudio_UnimplementedError = -4,
    kAudio_FileNotFoundError = -43,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,

    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847,

    // The component model's own: a call on a handle that is no open
    // instance, and a selector the unit does not take.
    badComponentInstance = OSStatus(0x80008001),
    badComponentSelector = OSStatus(0x80008002),
};

// ---------------------------------------------------------------- scopes, ids

typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;

enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
    kAudioUnitScope_Layer = 6,
    kAudioUnitScope_LayerItem = 7,
};

enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,               // CFPropertyListRef
    kAudioUnitProperty_MakeConnection = 1,          // AudioUnitConnection
    kAudioUnitProperty_SampleRate = 2,              // Float64
    kAudioUnitProperty_ParameterList = 3,           // AudioUnitParameterID[]
    kAudioUnitProperty_ParameterInfo = 4,           // AudioUnitParameterInfo, element = id
    kAudioUnitProperty_FastDispatch = 5,            // a function pointer, element = selector
    kAudioUnitProperty_CPULoad = 6,                 // Float32
    kAudioUnitProperty_StreamFormat = 8,            // AudioStreamBasicDescription
    kAudioUnitProperty_ElementCount = 11,           // UInt32
    kAudioUnitProperty_Latency = 12,                // Float64 seconds
    kAudioUnitProperty_SupportedNumChannels = 13,   // AUChannelInfo[]
    kAudioUnitProperty_MaximumFramesPerSlice = 14,  // UInt32
    kAudioUnitProperty_ParameterValueStrings = 16,  // CFArrayRef, element = id
    kAudioUnitProperty_GetUIComponentList = 18,     // AudioComponentDescription[]
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,           // Float64 seconds
    kAudioUnitProperty_BypassEffect = 21,       // UInt32
    kAudioUnitProperty_LastRenderError = 22,    // OSStatus
    kAudioUnitProperty_SetRenderCallback = 23,  // AURenderCallbackStruct
    kAudioUnitProperty_FactoryPresets = 24,     // CFArrayRef
    kAudioUnitProperty_RenderQuality = 26,      // UInt32
    kAudioUnitProperty_HostCallbacks = 27,      // HostCallbackInfo
    kAudioUnitProperty_CurrentPreset = 28,      // AUPreset, name not retained for the caller
    kAudioUnitProperty_InPlaceProcessing = 29,  // UInt32
    kAudioUnitProperty_ElementName = 30,        // CFStringRef
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_SupportedChannelLayoutTags = 32,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterIDName = 34,
    kAudioUnitProperty_ParameterClumpName = 35,  // AudioUnitParameterNameInfo
    kAudioUnitProperty_PresentPreset = 36,       // AUPreset, name retained for the caller
    kAudioUnitProperty_OfflineRender = 37,       // UInt32
    kAudioUnitProperty_ParameterValueFromString = 38,
    kAudioUnitProperty_IconLocation = 39,
    kAudioUnitProperty_PresentationLatency = 40,
    kAudioUnitProperty_DependentParameters = 45,
    kAudioUnitProperty_AUHostIdentifier = 46,
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,
    kAudioUnitProperty_MIDIOutputCallback = 48,
    kAudioUnitProperty_InputSamplesInOutput = 49,
    kAudioUnitProperty_ClassInfoFromDocument = 50,  // CFPropertyListRef
    kAudioUnitProperty_ShouldAllocateBuffer = 51,
    kAudioUnitProperty_NickName = 54,

    kMusicDeviceProperty_InstrumentCount = 1000,  // UInt32
    kMusicDeviceProperty_MIDIXMLNames = 1006,     // a document location
};

// ---------------------------------------------------------------- components

enum : OSType {
    kAudioUnitType_Output = FourCC("auou"),
    kAudioUnitType_MusicDevice = FourCC("aumu"),
    kAudioUnitType_MusicEffect = FourCC("aumf"),
    kAudioUnitType_FormatConverter = FourCC("aufc"),
    kAudioUnitType_Effect = FourCC("aufx"),
    kAudioUnitType_Mixer = FourCC("aumx"),
    kAudioUnitType_Generator = FourCC("augn"),
    kAudioUnitCarbonViewComponentType = FourCC("auvw"),
};

// 20 bytes.
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

// ---------------------------------------------------------------- audio data

typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

enum : AudioFormatID { kAudioFormatLinearPCM = FourCC("lpcm") };

enum : AudioFormatFlags {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
    // The Audio Unit canonical format: 32-bit float, one buffer per channel.
    kAudioFormatFlagsAudioUnitCanonical =
        kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved,
};

// 40 bytes. For non-interleaved formats the byte and channel fields
// describe one buffer (one channel); mChannelsPerFrame is the channel count.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// A variable-length record: mNumberBuffers buffers follow one another from
// mBuffers[0]. Whoever makes one allocates room for all of them
// (AUBufferList.h has a holder that does).
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

// 24 bytes.
struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

enum : UInt32 {
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
};

// 64 bytes.
struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};

enum : AudioUnitRenderActionFlags {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioOfflineUnitRenderAction_Preflight = 1u << 5,
    kAudioOfflineUnitRenderAction_Render = 1u << 6,
    kAudioOfflineUnitRenderAction_Complete = 1u << 7,
    kAudioUnitRenderAction_PostRenderError = 1u << 8,
    kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9,
};

// ---------------------------------------------------------------- property records

typedef struct ComponentInstanceRecord* AudioComponentInstance;
typedef AudioComponentInstance AudioUnit;

// Supplies input for one bus (kAudioUnitProperty_SetRenderCallback).
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);

struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

// Feeds an input bus from another unit's output bus (kAudioUnitProperty_MakeConnection).
struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
};

// One allowed pair of channel counts (kAudioUnitProperty_SupportedNumChannels):
// -1 on both sides means any count as long as both are equal; -1 on one side
// means any count there; -1 with -2 means any counts on both sides.
struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

// 16 bytes.
struct AUPreset {
    SInt32 presetNumber;
    CFStringRef presetName;
};

typedef UInt32 AudioUnitParameterUnit;
enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_SampleFrames = 5,
    kAudioUnitParameterUnit_Phase = 6,
    kAudioUnitParameterUnit_Rate = 7,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Cents = 9,
    kAudioUnitParameterUnit_RelativeSemiTones = 10,
    kAudioUnitParameterUnit_MIDINoteNumber = 11,
    kAudioUnitParameterUnit_MIDIController = 12,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_LinearGain = 14,
    kAudioUnitParameterUnit_Degrees = 15,
    kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
    kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
    kAudioUnitParameterUnit_Pan = 18,
    kAudioUnitParameterUnit_Meters = 19,
    kAudioUnitParameterUnit_AbsoluteCents = 20,
    kAudioUnitParameterUnit_Octaves = 21,
    kAudioUnitParameterUnit_BPM = 22,
    kAudioUnitParameterUnit_Beats = 23,
    kAudioUnitParameterUnit_Milliseconds = 24,
    kAudioUnitParameterUnit_Ratio = 25,
    kAudioUnitParameterUnit_CustomUnit = 26,
};

typedef UInt32 AudioUnitParameterOptions;
enum : AudioUnitParameterOptions {
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_OmitFromPresets = 1u << 13,
    kAudioUnitParameterFlag_PlotHistory = 1u << 14,
    kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
    kAudioUnitParameterFlag_DisplaySquareRoot = 1u << 16,
    kAudioUnitParameterFlag_DisplaySquared = 2u << 16,
    kAudioUnitParameterFlag_DisplayCubed = 3u << 16,
    kAudioUnitParameterFlag_DisplayCubeRoot = 4u << 16,
    kAudioUnitParameterFlag_DisplayExponential = 5u << 16,
    kAudioUnitParameterFlag_HasClump = 1u << 20,
    kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
    kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_NonRealTime = 1u << 24,
    kAudioUnitParameterFlag_CanRamp = 1u << 25,
    kAudioUnitParameterFlag_ExpertMode = 1u << 26,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// 104 bytes. cfNameString and unitName are handed to the caller, who
// releases cfNameString when kAudioUnitParameterFlag_CFNameRelease is set.
struct AudioUnitParameterInfo {
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

enum : UInt32 { kAudioUnitClumpID_System = 0 };
enum : SInt32 { kAudioUnitParameterName_Full = -1 };

// 16 bytes; asks for the name of a clump (inID) in at most inDesiredLength
// characters; outName is handed to the caller.
struct AudioUnitParameterNameInfo {
    SInt32 inID;
    SInt32 inDesiredLength;
    CFStringRef outName;
};

// Host call-backs (kAudioUnitProperty_HostCallbacks). Any output pointer may
// be NULL: the host fills only what it is asked.
typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* inHostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void* inHostUserData,
                                                        UInt32* outDeltaSampleOffsetToNextBeat,
                                                        Float32* outTimeSig_Numerator,
                                                        UInt32* outTimeSig_Denominator,
                                                        Float64* outCurrentMeasureDownBeat);
typedef OSStatus (*HostCallback_GetTransportState)(void* inHostUserData, Boolean* outIsPlaying,
                                                   Boolean* outTransportStateChanged,
                                                   Float64* outCurrentSampleInTimeLine,
                                                   Boolean* outIsCycling,
                                                   Float64* outCycleStartBeat,
                                                   Float64* outCycleEndBeat);
typedef OSStatus (*HostCallback_GetTransportState2)(
    void* inHostUserData, Boolean* outIsPlaying, Boolean* outIsRecording,
    Boolean* outTransportStateChanged, Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
    Float64* outCycleStartBeat, Float64* outCycleEndBeat);

// 40 bytes; hosts of older releases set only the first 32 (no transportStateProc2).
struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
    HostCallback_GetTransportState2 transportStateProc2;
};

// ---------------------------------------------------------------- music devices

typedef UInt32 MusicDeviceInstrumentID;
typedef UInt32 MusicDeviceGroupID;
typedef UInt32 NoteInstanceID;

enum : MusicDeviceInstrumentID { kMusicNoteEvent_UseGroupInstrument = 0xFFFFFFFF };

struct NoteParamsControlValue {
    AudioUnitParameterID mID;
    AudioUnitParameterValue mValue;
};

// argCount counts pitch and velocity (2) plus the controls that follow.
struct MusicDeviceNoteParams {
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
    NoteParamsControlValue mControls[1];
};
