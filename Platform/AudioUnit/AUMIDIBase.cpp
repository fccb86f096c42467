/*
 * Turns raw MIDI calls into handler calls and answers the MIDI-related properties for the unit
 * this part is mixed into. A selector call enters at DispatchMIDI, which checks that the unit is
 * initialised; MIDIEvent then splits the raw words and HandleMIDIEvent picks the virtual handler.
 * FastMIDIEvent wraps its arguments as a selector call again instead of calling MIDIEvent itself.
 * The two Delegate methods answer kAudioUnitErr_InvalidProperty for what they do not know, which
 * callers can take as leave to ask elsewhere.
 */
#include "Platform/AudioUnit/AUMIDIBase.h"

namespace ZT_AU {

OSStatus AUMIDIBase::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2,
                               UInt32 offsetSampleFrame) {
    // For example, status 0x93 with data 60 and 0 becomes kind 0x90, channel 3, and ends in
    // HandleNoteOff(3, 60, 0, offset).
    return HandleMIDIEvent(UInt8(status & 0xF0), UInt8(status & 0x0F), UInt8(data1 & 0x7F),
                           UInt8(data2 & 0x7F), offsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const UInt8* data, UInt32 length) {
    // NULL with length 0 passes, so a HandleSysEx override can receive a NULL pointer.
    if (!data && length > 0) return paramErr;
    return HandleSysEx(data, length);
}

OSStatus AUMIDIBase::HandleMIDIEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2,
                                     UInt32 offsetSampleFrame) {
    switch (status) {
        case 0x80:
            return HandleNoteOff(channel, data1, data2, offsetSampleFrame);
        case 0x90:
            if (data2 == 0) return HandleNoteOff(channel, data1, 0, offsetSampleFrame);
            return HandleNoteOn(channel, data1, data2, offsetSampleFrame);
        case 0xA0:
            return HandlePolyPressure(channel, data1, data2, offsetSampleFrame);
        case 0xB0:
            // The three channel-mode handlers get only the channel: the controller value and the
            // frame offset are dropped. Other mode numbers, such as 122 or 124, arrive as ordinary
            // control changes.
            switch (data1) {
                case 120:
                    return HandleAllSoundOff(channel);
                case 121:
                    return HandleResetAllControllers(channel);
                case 123:
                    return HandleAllNotesOff(channel);
                default:
                    return HandleControlChange(channel, data1, data2, offsetSampleFrame);
            }
        case 0xC0:
            return HandleProgramChange(channel, data1);
        case 0xD0:
            return HandleChannelPressure(channel, data1, offsetSampleFrame);
        case 0xE0:
            return HandlePitchWheel(channel, data1, data2, offsetSampleFrame);
        // Reached by system messages (0xF0) and by a status below 0x80; both count as success.
        default:
            return noErr;
    }
}

OSStatus AUMIDIBase::CopyMIDINames(AudioUnitScope scope, AudioUnitElement element,
                                   CFTypeRef* outDocument) {
    // Scope is tested before element, so a request wrong in both answers -10866.
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    if (element != 0) return kAudioUnitErr_InvalidElement;
    return GetMIDINameDocument(outDocument);
}

OSStatus AUMIDIBase::DelegateGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, UInt32& outDataSize,
                                             bool& outWritable) {
    // The element carries the selector here, and the scope is not looked at. DelegateGetProperty
    // must accept the same combinations, so that size and value agree.
    if (id == kAudioUnitProperty_FastDispatch && element == kMusicDeviceMIDIEventSelect) {
        outDataSize = sizeof(void*);
        outWritable = false;
        return noErr;
    }
    if (id == kMusicDeviceProperty_MIDIXMLNames) {
        CFTypeRef document = nullptr;
        OSStatus result = CopyMIDINames(scope, element, &document);
        CFRelease(document);
        if (result != noErr) return result;
        outDataSize = sizeof(CFTypeRef);
        outWritable = false;
        return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUMIDIBase::DelegateGetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, void* outData) {
    if (id == kAudioUnitProperty_FastDispatch && element == kMusicDeviceMIDIEventSelect) {
        WritePropertyValue(outData, &AUMIDIBase::FastMIDIEvent);
        return noErr;
    }
    if (id == kMusicDeviceProperty_MIDIXMLNames) {
        CFTypeRef document = nullptr;
        OSStatus result = CopyMIDINames(scope, element, &document);
        // The new reference passes to the caller with the value, so it is not released here. On
        // failure outData stays untouched.
        if (result == noErr) WritePropertyValue(outData, document);
        return result;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUMIDIBase::DispatchMIDI(ComponentParameters& params, bool& handled) {
    // Set before the initialisation test, so that a MIDI call on an uninitialised unit is refused
    // here and not passed on as an unknown selector.
    handled = params.what == kMusicDeviceMIDIEventSelect || params.what == kMusicDeviceSysExSelect;
    if (!handled) return noErr;
    if (!mAUBaseInstance.IsInitialized()) return kAudioUnitErr_Uninitialized;
    auto& a = params.args;
    if (params.what == kMusicDeviceMIDIEventSelect)
        return MIDIEvent(a.midiEvent.status, a.midiEvent.data1, a.midiEvent.data2,
                         a.midiEvent.offsetSampleFrame);
    return SysEx(a.sysEx.data, a.sysEx.length);
}

OSStatus AUMIDIBase::FastMIDIEvent(void* self, UInt32 status, UInt32 data1, UInt32 data2,
                                   UInt32 offsetSampleFrame) {
    // self is the AudioUnit handle, not an AUMIDIBase pointer, so it must go through DispatchCall
    // and cannot be cast to this class.
    ComponentParameters p{};
    p.what = kMusicDeviceMIDIEventSelect;
    p.args.midiEvent = {status, data1, data2, offsetSampleFrame};
    return ComponentBase::DispatchCall(self, p);
}

}  // namespace ZT_AU
