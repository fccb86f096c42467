// MusicDeviceBase: an instrument (AUBase with AUMIDIBase). MIDI note-on and
// note-off become StartNote and StopNote, which units implement; the host
// may also call those directly (selectors 261 and 262).
//
// Selectors it takes besides AUBase's: 257 and 258 (MIDI, see AUMIDIBase),
// 259 and 260 (prepare and release an instrument), 261 start note (-10867
// before Initialize, -50 without both the note-instance pointer and the
// note parameters), 262 stop note.
//
// Properties it answers: kMusicDeviceProperty_InstrumentCount (global
// scope, a read-only UInt32 from GetInstrumentCount) and
// kAudioUnitProperty_FastDispatch for selectors 261 and 262, then those of
// AUMIDIBase and AUBase.
//
// Thread contract: as AUBase; StartNote and StopNote run where the host
// sends notes (often the audio thread): they must not allocate, lock or wait.
#pragma once

#include "Platform/AudioUnit/AUMIDIBase.h"

namespace ZT_AU {

class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    MusicDeviceBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs,
                    UInt32 numGroups = 0)
        : AUBase(instance, numInputs, numOutputs, numGroups), AUMIDIBase(this) {}

    // Starts a note; *outNoteInstanceID receives the id StopNote will name.
    virtual OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                               NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                               const MusicDeviceNoteParams& params) = 0;
    virtual OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID noteInstanceID,
                              UInt32 offsetSampleFrame) = 0;
    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID instrument) { return noErr; }
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID instrument) { return noErr; }
    virtual OSStatus GetInstrumentCount(UInt32& outInstrumentCount) const {
        outInstrumentCount = 0;
        return noErr;
    }

    // Note on: StartNote for the group of the channel with pitch and velocity.
    OSStatus HandleNoteOn(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                          UInt32 offsetSampleFrame) override;
    // Note off: StopNote of the note instance the key number names.
    OSStatus HandleNoteOff(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                           UInt32 offsetSampleFrame) override;

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;

    // Typed fast-dispatch procedures for selectors 261 and 262; self is the AudioUnit.
    static OSStatus FastStartNote(void* self, MusicDeviceInstrumentID instrument,
                                  MusicDeviceGroupID group, NoteInstanceID* outNoteInstanceID,
                                  UInt32 offsetSampleFrame, const MusicDeviceNoteParams* params);
    static OSStatus FastStopNote(void* self, MusicDeviceGroupID group,
                                 NoteInstanceID noteInstanceID, UInt32 offsetSampleFrame);

protected:
    OSStatus Dispatch(ComponentParameters& params) override;
};

}  // namespace ZT_AU
