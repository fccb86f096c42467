/*
 * Routes note, instrument and property requests to the virtual methods that a unit overrides.
 * Dispatch offers a call to the MIDI base first, then to its own selectors, then to AUBase;
 * property queries try the instrument's own properties, then the MIDI base, then AUBase. The fast
 * procedures pack their arguments into a ComponentParameters record and enter through
 * DispatchCall, so they meet the same checks and exception handling as ordinary calls.
 */
#include "Platform/AudioUnit/MusicDeviceBase.h"

namespace ZT_AU {

OSStatus MusicDeviceBase::HandleNoteOn(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                                       UInt32 offsetSampleFrame) {
    MusicDeviceNoteParams params{};
    // Two arguments count here, pitch and velocity. Both are passed on unscaled: key 60 at
    // velocity 100 gives mPitch 60 and mVelocity 100.
    params.argCount = 2;
    params.mPitch = noteNumber;
    params.mVelocity = velocity;
    // The id that StartNote writes is dropped on return. HandleNoteOff passes the key number in
    // its place, so a unit has to recognise a MIDI note by its key.
    NoteInstanceID id = 0;
    return StartNote(kMusicNoteEvent_UseGroupInstrument, channel, &id, offsetSampleFrame, params);
}

OSStatus MusicDeviceBase::HandleNoteOff(UInt8 channel, UInt8 noteNumber, UInt8,
                                        UInt32 offsetSampleFrame) {
    // The release velocity goes no further, as StopNote has no parameter for it.
    return StopNote(channel, noteNumber, offsetSampleFrame);
}

OSStatus MusicDeviceBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                          AudioUnitElement element, UInt32& outDataSize,
                                          bool& outWritable) {
    if (id == kMusicDeviceProperty_InstrumentCount) {
        // A wrong scope is answered here and not passed on, so the base classes are never asked
        // about this property.
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = false;
        return noErr;
    }
    // The element carries the selector whose procedure is wanted. Other selectors fall through to
    // the base classes. Keep this test in step with the two in GetProperty, or the announced size
    // and the data will disagree.
    if (id == kAudioUnitProperty_FastDispatch &&
        (element == kMusicDeviceStartNoteSelect || element == kMusicDeviceStopNoteSelect)) {
        outDataSize = sizeof(void*);
        outWritable = false;
        return noErr;
    }
    OSStatus result = DelegateGetPropertyInfo(id, scope, element, outDataSize, outWritable);
    // Only kAudioUnitErr_InvalidProperty means that the MIDI base does not know the property.
    // Success or any other error is final and ends the search before AUBase.
    if (result != kAudioUnitErr_InvalidProperty) return result;
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus MusicDeviceBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, void* outData) {
    if (id == kMusicDeviceProperty_InstrumentCount) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        UInt32 count = 0;
        OSStatus result = GetInstrumentCount(count);
        // On failure outData is left untouched and the unit's own error is returned.
        if (result == noErr) WritePropertyValue(outData, count);
        return result;
    }
    if (id == kAudioUnitProperty_FastDispatch && element == kMusicDeviceStartNoteSelect) {
        // Hands out the address of a static function, which is why the size reported for it is
        // that of one pointer.
        WritePropertyValue(outData, &MusicDeviceBase::FastStartNote);
        return noErr;
    }
    if (id == kAudioUnitProperty_FastDispatch && element == kMusicDeviceStopNoteSelect) {
        WritePropertyValue(outData, &MusicDeviceBase::FastStopNote);
        return noErr;
    }
    OSStatus result = DelegateGetProperty(id, scope, element, outData);
    if (result != kAudioUnitErr_InvalidProperty) return result;
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus MusicDeviceBase::Dispatch(ComponentParameters& params) {
    bool handled = false;
    OSStatus result = DispatchMIDI(params, handled);
    // The flag, not the result, tells whether the call was a MIDI one: a MIDI call that failed
    // must return its error here and not go on to the switch.
    if (handled) return result;
    auto& a = params.args;
    switch (params.what) {
        case kMusicDevicePrepareInstrumentSelect:
            return PrepareInstrument(a.instrument.instrument);
        case kMusicDeviceReleaseInstrumentSelect:
            return ReleaseInstrument(a.instrument.instrument);
        case kMusicDeviceStartNoteSelect:
            // Tested before the pointers, so an uninitialized unit answers
            // kAudioUnitErr_Uninitialized even when these are null. Stopping a note has no such
            // condition.
            if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
            if (!a.startNote.outNoteInstanceID || !a.startNote.params) return paramErr;
            return StartNote(a.startNote.instrument, a.startNote.group,
                             a.startNote.outNoteInstanceID, a.startNote.offsetSampleFrame,
                             *a.startNote.params);
        case kMusicDeviceStopNoteSelect:
            return StopNote(a.stopNote.group, a.stopNote.noteInstanceID,
                            a.stopNote.offsetSampleFrame);
        default:
            return AUBase::Dispatch(params);
    }
}

OSStatus MusicDeviceBase::FastStartNote(void* self, MusicDeviceInstrumentID instrument,
                                        MusicDeviceGroupID group, NoteInstanceID* outNoteInstanceID,
                                        UInt32 offsetSampleFrame,
                                        const MusicDeviceNoteParams* params) {
    ComponentParameters p{};
    p.what = kMusicDeviceStartNoteSelect;
    // The values are filled in by position, so their order must match the fields of the startNote
    // record.
    p.args.startNote = {instrument, group, outNoteInstanceID, offsetSampleFrame, params};
    // Looks up the unit from the instance in self. Null pointers need no test here, since Dispatch
    // answers paramErr for them.
    return DispatchCall(self, p);
}

OSStatus MusicDeviceBase::FastStopNote(void* self, MusicDeviceGroupID group,
                                       NoteInstanceID noteInstanceID, UInt32 offsetSampleFrame) {
    ComponentParameters p{};
    p.what = kMusicDeviceStopNoteSelect;
    p.args.stopNote = {group, noteInstanceID, offsetSampleFrame};
    return DispatchCall(self, p);
}

}  // namespace ZT_AU
