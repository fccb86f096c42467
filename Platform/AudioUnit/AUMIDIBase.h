// AUMIDIBase: the MIDI part of a unit, mixed into a unit class next to its
// AUBase (AUMIDIEffectBase, MusicDeviceBase). It takes the host's MIDI
// events and system-exclusive messages (selectors 257 and 258, refused with
// -10867 before Initialize) and dispatches them to one virtual handler per
// kind of message; the handlers do nothing by default.
//
// Dispatch of MIDIEvent (status, data1, data2, frame offset): the channel
// is the low status nibble; data bytes are taken as 7-bit values (higher
// bits dropped), so handlers never see key numbers or values above 127.
//   0x80 note off; 0x90 note on (velocity 0: note off); 0xA0 poly pressure;
//   0xB0 control change: 120 all sound off, 121 reset all controllers,
//        123 all notes off, others HandleControlChange;
//   0xC0 program change; 0xD0 channel pressure; 0xE0 pitch wheel (data1 is
//   the low 7 bits, data2 the high 7 bits); other statuses are ignored.
//
// Properties it answers for its unit: kAudioUnitProperty_FastDispatch for
// selector 257 (FastMIDIEvent), and kMusicDeviceProperty_MIDIXMLNames
// (-10866 outside the global scope, -10877 for elements but 0, otherwise
// whatever GetMIDINameDocument answers: -10879 by default).
//
// Thread contract: the handlers run on the thread the host delivers MIDI on
// (often the audio thread, just before a render): they must not allocate,
// lock or wait.
#pragma once

#include "Platform/AudioUnit/AUBase.h"

namespace ZT_AU {

class AUMIDIBase {
public:
    explicit AUMIDIBase(AUBase* unit) : mAUBaseInstance(*unit) {}
    virtual ~AUMIDIBase() = default;
    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;

    // Dispatches one event as described in the file comment.
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame);
    OSStatus SysEx(const UInt8* data, UInt32 length);

    virtual OSStatus HandleMIDIEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                                     UInt32 offsetSampleFrame);
    virtual OSStatus HandleNoteOn(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                                  UInt32 offsetSampleFrame) {
        return noErr;
    }
    virtual OSStatus HandleNoteOff(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                                   UInt32 offsetSampleFrame) {
        return noErr;
    }
    virtual OSStatus HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value,
                                         UInt32 offsetSampleFrame) {
        return noErr;
    }
    virtual OSStatus HandlePitchWheel(UInt8 channel, UInt8 lsb, UInt8 msb,
                                      UInt32 offsetSampleFrame) {
        return noErr;
    }
    virtual OSStatus HandleChannelPressure(UInt8 channel, UInt8 value, UInt32 offsetSampleFrame) {
        return noErr;
    }
    virtual OSStatus HandleProgramChange(UInt8 channel, UInt8 program) { return noErr; }
    virtual OSStatus HandlePolyPressure(UInt8 channel, UInt8 key, UInt8 value,
                                        UInt32 offsetSampleFrame) {
        return noErr;
    }
    virtual OSStatus HandleResetAllControllers(UInt8 channel) { return noErr; }
    virtual OSStatus HandleAllNotesOff(UInt8 channel) { return noErr; }
    virtual OSStatus HandleAllSoundOff(UInt8 channel) { return noErr; }
    virtual OSStatus HandleSysEx(const UInt8* data, UInt32 length) { return noErr; }

    // The MIDI name document; *outDocument receives a new reference. Default -10879.
    virtual OSStatus GetMIDINameDocument(CFTypeRef* outDocument) {
        return kAudioUnitErr_InvalidProperty;
    }

    // Typed fast-dispatch procedure for selector 257; self is the AudioUnit.
    static OSStatus FastMIDIEvent(void* self, UInt32 status, UInt32 data1, UInt32 data2,
                                  UInt32 offsetSampleFrame);

protected:
    // The MIDI properties of the file comment; -10879 for others.
    OSStatus DelegateGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, UInt32& outDataSize,
                                     bool& outWritable);
    OSStatus DelegateGetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* outData);
    // Selectors 257 and 258; `handled` false for others.
    OSStatus DispatchMIDI(ComponentParameters& params, bool& handled);

private:
    OSStatus CopyMIDINames(AudioUnitScope scope, AudioUnitElement element, CFTypeRef* outDocument);
    AUBase& mAUBaseInstance;
};

}  // namespace ZT_AU
