// The component model of our Audio Unit stand-in, and the host's calls on it.
//
// No Audio Unit host exists on Linux, so this layer defines its own small
// component model with the platform's names and meanings; a host in this
// process (the test host, later a loader that opens plug-in modules) uses
// the calls at the end of this file exactly as a macOS host uses the
// platform's.
//
// A component is one unit class that can be opened: a description (type,
// subtype, manufacturer), a name, a version, and a way in, which is either
// - an entry point: OSStatus entry(ComponentParameters* params, void* storage),
//   the Component Manager style (the product's ZentrixAUEntry and ZentrixMDEntry), or
// - a factory: AudioComponentPlugInInterface* factory(const AudioComponentDescription*),
//   the AudioComponent style (ZentrixAUFactory and ZentrixMDFactory).
// Both are plain exported C functions of the plug-in. On macOS the system
// finds them through the bundle's description; here the host registers them
// with AudioComponentRegisterEntry or AudioComponentRegister. Components
// live until the process ends.
//
// A component instance (AudioComponentInstance, the same handle as
// AudioUnit) is a record the host side owns, made by
// AudioComponentInstanceNew and freed by AudioComponentInstanceDispose. It
// holds the component it came from, the instance storage (the unit object,
// set by the unit's open code through SetComponentInstanceStorage), the
// plug-in interface when the instance came from a factory, and a serial
// number that late notifications are checked against. The thread that makes
// an instance is its main thread: its property listeners run there (see
// AUBase::PropertyChanged).
//
// Every call on an instance is a selector with an argument record
// (ComponentParameters). Through an entry point the host calls
// entry(params, storage): open (-1) passes the instance in args.instance
// and NULL storage, and the entry constructs the unit and stores it; close
// (-2) destroys it; every other selector runs on the stored unit. Through a
// factory, the interface's Open constructs the unit, Close destroys it and
// frees the interface (also after a failed Open), and Lookup(selector)
// answers the method for a selector or NULL when the unit does not take it.
// Unlike the platform, where every selector's method has a C signature of
// its own, every method here has the one signature (self, params), self
// being the plug-in interface: the arguments are in the record. The fast
// dispatch functions (kAudioUnitProperty_FastDispatch) keep the platform's
// typed signatures; their first argument is the AudioUnit handle.
//
// Thread contract: registering components and making and disposing of
// instances belong to the main thread. AudioUnitRender, AudioUnitGetParameter,
// AudioUnitSetParameter and the MusicDevice calls may come from the audio
// thread and take no lock on their way to the unit. Other calls belong to
// the instance's main thread, as on the platform.
#pragma once

#include "Platform/AudioUnit/AudioUnitTypes.h"

// ---------------------------------------------------------------- selectors

enum : SInt16 {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,

    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,

    kMusicDeviceMIDIEventSelect = 257,
    kMusicDeviceSysExSelect = 258,
    kMusicDevicePrepareInstrumentSelect = 259,
    kMusicDeviceReleaseInstrumentSelect = 260,
    kMusicDeviceStartNoteSelect = 261,
    kMusicDeviceStopNoteSelect = 262,
};

typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit,
                                              AudioUnitPropertyID inID, AudioUnitScope inScope,
                                              AudioUnitElement inElement);

// One call: the selector and its arguments. A method answers through the
// result and the out pointers of its record; pointers the record marks as
// out may not be NULL unless said.
struct ComponentParameters {
    SInt16 what;
    union Args {
        AudioComponentInstance instance;  // open, close
        SInt16 selector;                  // can do: answers 1 or 0
        struct {
            AudioUnitPropertyID id;
            AudioUnitScope scope;
            AudioUnitElement element;
            UInt32* outDataSize;   // may be NULL
            Boolean* outWritable;  // may be NULL
        } propertyInfo;
        struct {
            AudioUnitPropertyID id;
            AudioUnitScope scope;
            AudioUnitElement element;
            void* outData;       // NULL: only *ioDataSize is answered
            UInt32* ioDataSize;  // in: room at outData; out: bytes written
        } getProperty;
        struct {
            AudioUnitPropertyID id;
            AudioUnitScope scope;
            AudioUnitElement element;
            const void* inData;
            UInt32 inDataSize;
        } setProperty;
        struct {
            AudioUnitParameterID id;
            AudioUnitScope scope;
            AudioUnitElement element;
            AudioUnitParameterValue* outValue;
        } getParameter;
        struct {
            AudioUnitParameterID id;
            AudioUnitScope scope;
            AudioUnitElement element;
            AudioUnitParameterValue value;
            UInt32 bufferOffsetInFrames;
        } setParameter;
        struct {
            AudioUnitScope scope;
            AudioUnitElement element;
        } reset;
        struct {
            AudioUnitPropertyID id;
            AudioUnitPropertyListenerProc proc;
            void* userData;  // not compared by kAudioUnitRemovePropertyListenerSelect
        } propertyListener;
        struct {
            AudioUnitRenderActionFlags* ioActionFlags;
            const AudioTimeStamp* inTimeStamp;
            UInt32 inOutputBusNumber;
            UInt32 inNumberFrames;
            AudioBufferList* ioData;
        } render;
        struct {
            UInt32 status;
            UInt32 data1;
            UInt32 data2;
            UInt32 offsetSampleFrame;
        } midiEvent;
        struct {
            const UInt8* data;
            UInt32 length;
        } sysEx;
        struct {
            MusicDeviceInstrumentID instrument;
        } instrument;  // prepare, release
        struct {
            MusicDeviceInstrumentID instrument;
            MusicDeviceGroupID group;
            NoteInstanceID* outNoteInstanceID;
            UInt32 offsetSampleFrame;
            const MusicDeviceNoteParams* params;
        } startNote;
        struct {
            MusicDeviceGroupID group;
            NoteInstanceID noteInstanceID;
            UInt32 offsetSampleFrame;
        } stopNote;
    } args;
};

typedef OSStatus (*AudioComponentEntryProc)(ComponentParameters* params, void* storage);

typedef OSStatus (*AudioComponentMethod)(void* self, ComponentParameters* params);

struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance instance);
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(
    const AudioComponentDescription* description);

// The typed fast-dispatch functions (kAudioUnitProperty_FastDispatch with the
// selector as element); self is the AudioUnit.
typedef OSStatus (*AudioUnitGetParameterProc)(void* self, AudioUnitParameterID id,
                                              AudioUnitScope scope, AudioUnitElement element,
                                              AudioUnitParameterValue* outValue);
typedef OSStatus (*AudioUnitSetParameterProc)(void* self, AudioUnitParameterID id,
                                              AudioUnitScope scope, AudioUnitElement element,
                                              AudioUnitParameterValue value,
                                              UInt32 bufferOffsetInFrames);
typedef OSStatus (*AudioUnitRenderProc)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                        UInt32 inNumberFrames, AudioBufferList* ioData);
typedef OSStatus (*MusicDeviceMIDIEventProc)(void* self, UInt32 status, UInt32 data1, UInt32 data2,
                                             UInt32 offsetSampleFrame);
typedef OSStatus (*MusicDeviceStartNoteProc)(void* self, MusicDeviceInstrumentID instrument,
                                             MusicDeviceGroupID group,
                                             NoteInstanceID* outNoteInstanceID,
                                             UInt32 offsetSampleFrame,
                                             const MusicDeviceNoteParams* params);
typedef OSStatus (*MusicDeviceStopNoteProc)(void* self, MusicDeviceGroupID group,
                                            NoteInstanceID noteInstanceID,
                                            UInt32 offsetSampleFrame);

// ---------------------------------------------------------------- plug-in side

// The unit object of an instance (NULL before open and for NULL).
void* GetComponentInstanceStorage(AudioComponentInstance instance);
void SetComponentInstanceStorage(AudioComponentInstance instance, void* storage);

// ---------------------------------------------------------------- host side

typedef struct OpaqueAudioComponent* AudioComponent;

// Registers a component; registering the same description with the same
// way in again answers the component already registered. NULL for NULL
// arguments.
AudioComponent AudioComponentRegister(const AudioComponentDescription* description,
                                      CFStringRef name, UInt32 version,
                                      AudioComponentFactoryFunction factory);
AudioComponent AudioComponentRegisterEntry(const AudioComponentDescription* description,
                                           CFStringRef name, UInt32 version,
                                           AudioComponentEntryProc entry);
// The next registered component after `after` (NULL: the first) that matches
// `description`, whose zero type, subtype and manufacturer match anything.
AudioComponent AudioComponentFindNext(AudioComponent after,
                                      const AudioComponentDescription* description);
OSStatus AudioComponentGetDescription(AudioComponent component,
                                      AudioComponentDescription* outDescription);
OSStatus AudioComponentCopyName(AudioComponent component, CFStringRef* outName);
OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* outVersion);

// Opens an instance. On failure *outInstance is NULL and the unit's code is
// answered: the unit's own error, -108 when memory ran out, -1 for other
// failures of its constructor; -10875 when a factory makes no interface.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance);
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);
Boolean AudioComponentInstanceCanDo(AudioComponentInstance instance, SInt16 selector);

OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize,
                                  Boolean* outWritable);
// *ioDataSize: in, the room at outData; out, the bytes written. A buffer
// smaller than the property answers -50 and writes nothing; outData NULL
// answers only the size.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize);
// A write shorter than the property answers -50.
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* userData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc,
                                                     void* userData);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value,
                               UInt32 bufferOffsetInFrames);
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData);

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame);
OSStatus MusicDeviceSysEx(AudioUnit unit, const UInt8* data, UInt32 length);
OSStatus MusicDevicePrepareInstrument(AudioUnit unit, MusicDeviceInstrumentID instrument);
OSStatus MusicDeviceReleaseInstrument(AudioUnit unit, MusicDeviceInstrumentID instrument);
OSStatus MusicDeviceStartNote(AudioUnit unit, MusicDeviceInstrumentID instrument,
                              MusicDeviceGroupID group, NoteInstanceID* outNoteInstanceID,
                              UInt32 offsetSampleFrame, const MusicDeviceNoteParams* params);
OSStatus MusicDeviceStopNote(AudioUnit unit, MusicDeviceGroupID group,
                             NoteInstanceID noteInstanceID, UInt32 offsetSampleFrame);

namespace ZT_AU {

// The instance's serial number (0 for NULL); no two instances of a process
// share one, so a late notification can tell a disposed unit from a new one
// at the same address.
UInt64 instanceSerial(AudioComponentInstance instance);
// Whether `instance` is open with this serial number. Main thread.
bool isLiveInstance(AudioComponentInstance instance, UInt64 serial);
// Runs one call on an instance through its entry point or plug-in interface.
OSStatus callInstance(AudioComponentInstance instance, ComponentParameters& params);

}  // namespace ZT_AU
