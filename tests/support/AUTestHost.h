// An in-process Audio Unit host for tests, over our stand-in's host calls
// (Platform/AudioUnit/AUComponent.h and AUListeners.h).
//
// It does towards a unit what a macOS host does: registers and opens a
// component through its entry point or factory, negotiates stream formats
// and the block size, initialises, feeds input buses from stored signals
// through render call-backs, answers the beat-and-tempo, musical-time and
// transport call-backs from a HostTransport record, sends MIDI, renders
// (into its own buffers, or asking the unit for its buffers), sets
// parameters through AUParameterSet so that listeners hear them, reads and
// writes properties with exactly sized buffers, and saves and restores the
// class info. Every call answers the unit's result, so tests can check
// refusals too. ListenerLog and PropertyLog record what listeners hear.
//
// Usage:
//   AudioComponent c = ZT_Test::AUTestHost::registerEntry(desc, "Name", MyEntry);
//   ZT_Test::AUTestHost host(c);
//   ASSERT_EQ(host.openStatus(), noErr);
//   host.configure(48000, 0, 2, 512);         // rate, input and output channels, block
//   host.initialize();
//   host.midi(0x90, 60, 100);
//   host.render(256);                          // host.output(0), host.output(1)
//   ZT_CF::Ref<CFPropertyListRef> state = host.classInfo();
//
// Thread contract: one test thread drives a host; the unit sees that thread
// as its main thread and as the render thread unless a test renders from
// another one.
#pragma once

#include "Platform/AudioUnit/AUBufferList.h"
#include "Platform/AudioUnit/AUComponent.h"
#include "Platform/AudioUnit/AUListeners.h"
#include "Platform/CoreFoundation/CoreFoundation.h"

#include <string>
#include <thread>
#include <vector>

namespace ZT_Test {

// What the host's call-backs answer; an offer flag cleared leaves that
// call-back out of the HostCallbackInfo the host installs.
struct HostTransport {
    bool offerBeatAndTempo = true;
    bool offerMusicalTime = true;
    bool offerTransportState = true;
    Float64 beat = 0;
    Float64 tempo = 120;
    Float32 numerator = 4;
    UInt32 denominator = 4;
    Float64 measureDownBeat = 0;
    bool playing = false;
    bool changed = false;
    Float64 samplePosition = 0;
    bool cycling = false;
    Float64 cycleStart = 0;
    Float64 cycleEnd = 0;
};

class AUTestHost {
public:
    // Registers a unit class once per process (again: the same component).
    static AudioComponent registerEntry(const AudioComponentDescription& description,
                                        const char* name, AudioComponentEntryProc entry);
    static AudioComponent registerFactory(const AudioComponentDescription& description,
                                          const char* name, AudioComponentFactoryFunction factory);

    explicit AUTestHost(AudioComponent component);
    ~AUTestHost();
    AUTestHost(const AUTestHost&) = delete;
    AUTestHost& operator=(const AUTestHost&) = delete;

    OSStatus openStatus() const { return m_openStatus; }
    AudioUnit unit() const { return m_unit; }

    // ---- formats and life cycle
    // The canonical float format at `sampleRate` with `channels` channels.
    OSStatus setFormat(AudioUnitScope scope, AudioUnitElement bus, Float64 sampleRate,
                       UInt32 channels);
    AudioStreamBasicDescription format(AudioUnitScope scope, AudioUnitElement bus);
    OSStatus setMaxFrames(UInt32 frames);
    // Sample rate and channel counts of input bus 0 (when inChannels > 0)
    // and output bus 0, and the block size; the first refusal is answered.
    OSStatus configure(Float64 sampleRate, UInt32 inChannels, UInt32 outChannels, UInt32 maxFrames);
    OSStatus initialize() { return AudioUnitInitialize(m_unit); }
    OSStatus uninitialize() { return AudioUnitUninitialize(m_unit); }
    OSStatus reset() { return AudioUnitReset(m_unit, kAudioUnitScope_Global, 0); }

    // ---- input and transport
    // Feeds input bus `bus` from `channels` (one signal per channel, played
    // from the render time stamp's sample time, silence past the end)
    // through a render call-back.
    OSStatus feedInput(UInt32 bus, std::vector<std::vector<float>> channels);
    // Installs the transport call-backs (after changing the offer flags, again).
    OSStatus installHostCallbacks();
    HostTransport& transport() { return m_transport; }

    // ---- MIDI and render
    OSStatus midi(UInt8 status, UInt8 data1, UInt8 data2, UInt32 offsetSampleFrame = 0) {
        return MusicDeviceMIDIEvent(m_unit, status, data1, data2, offsetSampleFrame);
    }
    // Renders `frames` frames of output buses 0..buses-1 for one time stamp,
    // then moves the time on. With hostBuffers the unit writes into the
    // host's buffers; otherwise the host passes NULL data and copies from
    // the buffers the unit hands back. Answers the first error.
    OSStatus render(UInt32 frames, UInt32 buses = 1, bool hostBuffers = true);
    // Samples of the last render of a bus's channel.
    const std::vector<float>& output(UInt32 channel, UInt32 bus = 0) const;
    Float64 sampleTime() const { return m_sampleTime; }
    AudioUnitRenderActionFlags lastRenderFlags() const { return m_lastFlags; }

    // ---- parameters (global scope, element 0)
    // AUParameterSet: the unit takes the value and the listeners hear it,
    // except the sender.
    OSStatus setParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                          AUParameterListenerRef sender = nullptr, void* senderObject = nullptr);
    AudioUnitParameterValue parameter(AudioUnitParameterID id, OSStatus* status = nullptr);

    // ---- properties, with a buffer of exactly sizeof(T)
    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& out) {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(m_unit, id, scope, element, &out, &size);
    }
    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                 const T& value) {
        return AudioUnitSetProperty(m_unit, id, scope, element, &value, sizeof(T));
    }

    // ---- class info
    ZT_CF::Ref<CFPropertyListRef> classInfo(OSStatus* status = nullptr);
    OSStatus restoreClassInfo(CFPropertyListRef plist, bool fromDocument = false);
    // The bytes of an ".aupreset" file: the class info with "name" set to
    // `name`, as an XML property list. Empty when the unit has no class info.
    std::string presetFile(const std::string& name);

private:
    static OSStatus inputProc(void* refCon, AudioUnitRenderActionFlags* flags,
                              const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                              AudioBufferList* data);
    static OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo);
    static OSStatus musicalTime(void* user, UInt32* offsetToNextBeat, Float32* numerator,
                                UInt32* denominator, Float64* downBeat);
    static OSStatus transportState(void* user, Boolean* playing, Boolean* changed,
                                   Float64* samplePosition, Boolean* cycling, Float64* cycleStart,
                                   Float64* cycleEnd);

    AudioUnit m_unit = nullptr;
    OSStatus m_openStatus = noErr;
    HostTransport m_transport;
    Float64 m_sampleTime = 0;
    AudioUnitRenderActionFlags m_lastFlags = 0;
    std::vector<std::vector<std::vector<float>>> m_inputs;   // per bus, per channel
    std::vector<std::vector<std::vector<float>>> m_outputs;  // per bus, per channel
    std::vector<std::vector<float>> m_scratch;               // for units that allocate no input
    ZT_AU::AudioBufferListHolder m_list;
};

// Records the notifications one event listener receives; pump() delivers
// what is queued (AUListenerDispatchPending) and answers the calls made.
class ListenerLog {
public:
    struct Entry {
        AudioUnitEventType type;
        UInt32 id;  // parameter or property id
        AudioUnitParameterValue value;
        void* object;
    };

    ListenerLog();
    ~ListenerLog();
    AUEventListenerRef listener() const { return m_listener; }

    OSStatus watchParameter(AudioUnit unit, AudioUnitParameterID id, void* object = nullptr);
    OSStatus watchGestures(AudioUnit unit, AudioUnitParameterID id, void* object = nullptr);
    OSStatus watchProperty(AudioUnit unit, AudioUnitPropertyID id,
                           AudioUnitScope scope = kAudioUnitScope_Global,
                           AudioUnitElement element = 0);
    UInt32 pump() { return AUListenerDispatchPending(); }

    std::vector<Entry> entries;

private:
    static void proc(void* self, void* object, const AudioUnitEvent* event, UInt64,
                     AudioUnitParameterValue value);
    AUEventListenerRef m_listener = nullptr;
};

// Records the calls of one property listener added with
// AudioUnitAddPropertyListener, with the thread each came on.
class PropertyLog {
public:
    struct Entry {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        std::thread::id thread;
    };

    PropertyLog(AudioUnit unit, std::vector<AudioUnitPropertyID> ids);
    ~PropertyLog();
    size_t count(AudioUnitPropertyID id) const;

    std::vector<Entry> entries;

private:
    static void proc(void* self, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element);
    AudioUnit m_unit;
    std::vector<AudioUnitPropertyID> m_ids;
};

}  // namespace ZT_Test
