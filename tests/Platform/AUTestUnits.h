// Tiny units built on the Audio Unit stand-in's base classes, for the tests
// of the layer and its host: a sine instrument, a gain effect that also
// takes MIDI, and a unit whose constructor fails in a chosen way.
#pragma once

#include "Platform/AudioUnit/AUEntry.h"
#include "Platform/AudioUnit/AUMIDIEffectBase.h"
#include "Platform/AudioUnit/MusicDeviceBase.h"

#include <atomic>
#include <string>

namespace ZT_TestUnits {

// An instrument: eight voices of a sine (or square) wave at the MIDI key's
// pitch, scaled by velocity and the Gain parameter, on every channel of
// output bus 0.
class TestSine final : public ZT_AU::MusicDeviceBase {
public:
    enum : AudioUnitParameterID { kGain = 0, kWave = 1 };

    explicit TestSine(AudioComponentInstance instance);

    UInt32 Version() override { return 0x00010203; }
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& info) override;
    OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                      CFArrayRef* outStrings) override;
    OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID group, NoteInstanceID* outId,
                       UInt32 offset, const MusicDeviceNoteParams& params) override;
    OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID id, UInt32 offset) override;
    OSStatus Reset(AudioUnitScope, AudioUnitElement) override;
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                    UInt32 nFrames) override;
    // Adds "test-state" (data: the text the unit keeps) to the class info.
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef plist, bool fromDocument) override;
    UInt32 GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(AudioComponentDescription* out) override;
    bool SupportsTail() override { return true; }
    Float64 GetTailTime() override { return 0.25; }
    Float64 GetLatency() override { return 0.001; }

    int activeVoices() const;

    // What the host's call-backs answered during the last render.
    struct HostView {
        OSStatus beatStatus = -1, timeStatus = -1, transportStatus = -1;
        Float64 beat = -1, tempo = -1, downBeat = -1, cycleStart = -1, cycleEnd = -1;
        Float32 numerator = -1;
        UInt32 denominator = 0;
        Boolean playing = false, cycling = false;
    } seen;
    std::string customState = "none";
    bool lastRestoreFromDocument = false;

    // Set while a constructor runs; `overlapped` when two ever ran at once.
    static std::atomic<int> constructing;
    static std::atomic<bool> overlapped;

private:
    struct Voice {
        bool on = false;
        UInt32 key = 0;
        double phase = 0;
        float amplitude = 0;
    };
    Voice m_voices[8];
};

// An effect: output = input x Gain (a mono input feeds every output
// channel); it records the MIDI it receives.
class TestGain final : public ZT_AU::AUMIDIEffectBase {
public:
    enum : AudioUnitParameterID { kGain = 0 };

    explicit TestGain(AudioComponentInstance instance);

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& info) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                                AudioBufferList& out, UInt32 nFrames) override;
    OSStatus Reset(AudioUnitScope, AudioUnitElement) override {
        ++resets;
        return noErr;
    }

    OSStatus HandleNoteOn(UInt8 channel, UInt8 key, UInt8 velocity, UInt32 offset) override;
    OSStatus HandleNoteOff(UInt8 channel, UInt8 key, UInt8 velocity, UInt32 offset) override;
    OSStatus HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value,
                                 UInt32 offset) override;
    OSStatus HandlePitchWheel(UInt8 channel, UInt8 lsb, UInt8 msb, UInt32 offset) override;
    OSStatus HandleChannelPressure(UInt8 channel, UInt8 value, UInt32 offset) override;
    OSStatus HandlePolyPressure(UInt8 channel, UInt8 key, UInt8 value, UInt32 offset) override;
    OSStatus HandleProgramChange(UInt8 channel, UInt8 program) override;
    OSStatus HandleAllNotesOff(UInt8 channel) override;
    OSStatus HandleAllSoundOff(UInt8 channel) override;
    OSStatus HandleResetAllControllers(UInt8 channel) override;
    OSStatus HandleSysEx(const UInt8* data, UInt32 length) override;

    // The handler calls, as "name channel a b offset" lines.
    std::string midiLog;
    int resets = 0;
};

// An instrument with two output buses that renders both on the first call
// of a time stamp: bus 0 all 1, bus 1 all 2.
class TestTwoBus final : public ZT_AU::MusicDeviceBase {
public:
    explicit TestTwoBus(AudioComponentInstance instance) : MusicDeviceBase(instance, 0, 2) {}
    OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                       const MusicDeviceNoteParams&) override {
        return noErr;
    }
    OSStatus StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) override { return noErr; }
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                    UInt32 nFrames) override;
    int renders = 0;
};

// A unit whose constructor throws what `failure` says.
class TestFailing final : public ZT_AU::AUBase {
public:
    enum class Failure { kNone, kCAXException, kOSStatus, kOSErr, kBadAlloc, kOther };
    static Failure failure;
    explicit TestFailing(AudioComponentInstance instance);
};

constexpr AudioComponentDescription kSineDescription{kAudioUnitType_MusicDevice, FourCC("tSin"),
                                                     FourCC("ZtTs"), 0, 0};
constexpr AudioComponentDescription kGainDescription{kAudioUnitType_MusicEffect, FourCC("tGan"),
                                                     FourCC("ZtTs"), 0, 0};
constexpr AudioComponentDescription kTwoBusDescription{kAudioUnitType_MusicDevice, FourCC("t2Bs"),
                                                       FourCC("ZtTs"), 0, 0};
constexpr AudioComponentDescription kFailingDescription{kAudioUnitType_Effect, FourCC("tBad"),
                                                        FourCC("ZtTs"), 0, 0};

// The registered components, through the entry point or the factory.
AudioComponent sineComponent(bool viaFactory = false);
AudioComponent gainComponent(bool viaFactory = false);
AudioComponent failingComponent();
AudioComponent twoBusComponent();

// The unit object behind an open instance.
template <class T>
T& unitObject(AudioUnit unit) {
    return *dynamic_cast<T*>(static_cast<ZT_AU::ComponentBase*>(GetComponentInstanceStorage(unit)));
}

}  // namespace ZT_TestUnits

extern "C" {
OSStatus TestSineEntry(ComponentParameters* params, void* storage);
AudioComponentPlugInInterface* TestSineFactory(const AudioComponentDescription* description);
OSStatus TestGainEntry(ComponentParameters* params, void* storage);
AudioComponentPlugInInterface* TestGainFactory(const AudioComponentDescription* description);
OSStatus TestFailingEntry(ComponentParameters* params, void* storage);
OSStatus TestTwoBusEntry(ComponentParameters* params, void* storage);
}
