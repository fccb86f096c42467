// AUBase: the standard properties and the buffer-size checks of property
// reads and writes.
#include "Platform/AudioUnit/AUBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ZT_AU {

namespace {

// The scopes whose elements carry a stream format. SetStreamFormatProperty uses it to refuse a
// format or sample rate set on the global scope or another one before an I/O element is looked up.
bool isIOScope(AudioUnitScope scope) {
    return scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output;
}

// Compares member by member rather than with memcmp, so mReserved has no say. The sample rate must
// match exactly: 44100 and 44100.5 count as a change.
bool sameFormat(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b) {
    return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID &&
           a.mFormatFlags == b.mFormatFlags && a.mBytesPerPacket == b.mBytesPerPacket &&
           a.mFramesPerPacket == b.mFramesPerPacket && a.mBytesPerFrame == b.mBytesPerFrame &&
           a.mChannelsPerFrame == b.mChannelsPerFrame && a.mBitsPerChannel == b.mBitsPerChannel;
}

// Hosts of older releases set only the first four call-backs.
constexpr UInt32 kMinimumHostCallbackSize = offsetof(HostCallbackInfo, transportStateProc2);

}  // namespace

// ---------------------------------------------------------------- the unit's own

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement element,
                                 UInt32& outDataSize, bool& outWritable) {
    // For this property the element is no bus number but a selector that names the call wanted,
    // and the scope is ignored. DispatchGetPropertyInfo ends up here for any id that its own
    // switches don't list.
    if (id == kAudioUnitProperty_FastDispatch &&
        (element == kAudioUnitGetParameterSelect || element == kAudioUnitSetParameterSelect ||
         element == kAudioUnitRenderSelect)) {
        // The value is one plain function pointer. GetProperty has to write exactly this much, so
        // the three Fast functions must remain static members: a pointer to a non-static member
        // can be larger than a void*.
        outDataSize = sizeof(void*);
        outWritable = false;
        return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement element,
                             void* outData) {
    // The selectors here and those in GetPropertyInfo must stay in step. A selector added only
    // here is never reached through DoGetProperty, because the size query refuses it first.
    if (id == kAudioUnitProperty_FastDispatch) {
        switch (element) {
            case kAudioUnitGetParameterSelect:
                WritePropertyValue(outData, &AUBase::FastGetParameter);
                return noErr;
            case kAudioUnitSetParameterSelect:
                WritePropertyValue(outData, &AUBase::FastSetParameter);
                return noErr;
            case kAudioUnitRenderSelect:
                WritePropertyValue(outData, &AUBase::FastRender);
                return noErr;
            default:
                // Answers a direct call only. On the way through DoGetProperty, GetPropertyInfo
                // above has already turned an unknown selector away with
                // kAudioUnitErr_InvalidProperty.
                return kAudioUnitErr_InvalidElement;
        }
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*,
                             UInt32) {
    // The fallback for ids that DispatchSetProperty doesn't handle. Fast dispatch comes here too,
    // in line with the outWritable = false that GetPropertyInfo gives for it.
    return kAudioUnitErr_InvalidProperty;
}

// Gives the smallest inDataSize that DoSetProperty lets through. It is normally the size a read
// would report, so that ReadPropertyValue, which is given no length, finds a whole value behind
// the pointer.
UInt32 AUBase::MinimumPropertyWriteSize(AudioUnitPropertyID id, AudioUnitScope scope,
                                        AudioUnitElement element) {
    // The one property that may be written short. The limit ends just before transportStateProc2,
    // so it covers hostUserData and three call-backs: 32 bytes with 8-byte pointers, against 40
    // for the full structure. SetHostCallbacks fills in the rest.
    if (id == kAudioUnitProperty_HostCallbacks) return kMinimumHostCallbackSize;
    UInt32 size = 0;
    bool writable = false;
    // The size query can throw as well as return an error. Either way the minimum becomes 0, which
    // every non-empty write meets, so DoSetProperty goes on to DispatchSetProperty and the caller
    // gets that method's error instead of a paramErr about the size.
    try {
        if (DispatchGetPropertyInfo(id, scope, element, size, writable) != noErr) return 0;
    } catch (...) {
        return 0;  // the write answers the same error itself
    }
    return size;
}

// ---------------------------------------------------------------- sized calls

OSStatus AUBase::DoGetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    // The size is needed in both directions: it brings in the capacity of the buffer and takes out
    // the bytes written.
    if (!ioDataSize) return paramErr;
    // The size query comes before everything else and doubles as the check of id, scope and
    // element. DispatchGetProperty leans on it: several of its cases, the global ones among them,
    // don't test the scope again.
    UInt32 size = 0;
    bool writable = false;
    OSStatus result = DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (result != noErr) return result;
    // A null buffer asks for the size alone. The incoming *ioDataSize isn't looked at then, so a
    // caller may pass it unset, allocate what comes back and call again.
    if (!outData) {
        *ioDataSize = size;
        return noErr;
    }
    // The caller's buffer must hold the whole value: a unit writes `size`
    // bytes, and a shorter buffer would be overrun.
    if (*ioDataSize < size) return paramErr;
    // outData is not purely output: the clump name case reads its request from the same buffer
    // before it writes the answer.
    result = DispatchGetProperty(id, scope, element, outData);
    // A buffer may be larger than needed. With 64 bytes offered for a Float64, the caller gets 8
    // back. After a failed read the caller's number stays as it was.
    if (result == noErr) *ioDataSize = size;
    return result;
}

OSStatus AUBase::DoSetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element, const void* inData, UInt32 inDataSize) {
    // No property can be cleared by passing null or a zero size; both stop here, before the id is
    // even looked at.
    if (!inData || inDataSize == 0) return paramErr;
    // Only a lower limit: extra bytes are accepted. The check also runs for read-only properties,
    // so a short write to one of them gives paramErr, and a long enough one gets
    // kAudioUnitErr_PropertyNotWritable from DispatchSetProperty.
    if (inDataSize < MinimumPropertyWriteSize(id, scope, element)) return paramErr;
    return DispatchSetProperty(id, scope, element, inData, inDataSize);
}

// ---------------------------------------------------------------- information

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, UInt32& outDataSize,
                                         bool& outWritable) {
    // Sets both outputs together and yields noErr, so each case can return it directly. The error
    // returns in this method leave the two outputs untouched.
    auto answer = [&](UInt32 size, bool writable) {
        outDataSize = size;
        outWritable = writable;
        return noErr;
    };
    const bool global = scope == kAudioUnitScope_Global;
    // This first switch holds the properties that have scope rules of their own. Those that belong
    // to the global scope alone fall through to the two switches below.
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_ClassInfoFromDocument:
            if (!global) return kAudioUnitErr_InvalidScope;
            return answer(sizeof(CFPropertyListRef), true);
        case kAudioUnitProperty_MakeConnection:
        case kAudioUnitProperty_SetRenderCallback:
            // The scope is tested before the element, so a wrong scope is reported as such even
            // when the element number is wrong too. DispatchSetProperty keeps the same order.
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            if (!GetInput(element)) return kAudioUnitErr_InvalidElement;
            return answer(id == kAudioUnitProperty_MakeConnection ? sizeof(AudioUnitConnection)
                                                                  : sizeof(AURenderCallbackStruct),
                          true);
        case kAudioUnitProperty_SampleRate:
            // The element returned is not needed; the call is made for its lookup of scope and
            // element before a size is promised. The same goes for the stream format below and for
            // GetScope in the element count case.
            GetIOElement(scope, element);
            return answer(sizeof(Float64), true);
        case kAudioUnitProperty_StreamFormat:
            GetIOElement(scope, element);
            // Whether it can be written depends on the state of the unit: StreamFormatWritable
            // says no once the unit is initialized. The sample rate above always reports true,
            // though its write passes the same test in SetStreamFormatProperty.
            return answer(sizeof(AudioStreamBasicDescription),
                          StreamFormatWritable(scope, element));
        case kAudioUnitProperty_ParameterList: {
            UInt32 count = 0;
            // With a null list the call only counts. Twelve parameters give 12 * 4 = 48 bytes, and
            // a scope with none gives a size of 0 with noErr.
            OSStatus result = GetParameterList(scope, nullptr, count);
            if (result != noErr) return result;
            return answer(count * UInt32(sizeof(AudioUnitParameterID)), false);
        }
        case kAudioUnitProperty_ParameterInfo:
            // The element is a parameter id here. It isn't checked at this point, so an unknown id
            // still gets a size and fails only at the read, in GetParameterInfo.
            return answer(sizeof(AudioUnitParameterInfo), false);
        case kAudioUnitProperty_ParameterValueStrings: {
            // A null destination asks whether the parameter has value strings without fetching
            // them. An error here also ends DoGetProperty early, so the read isn't tried.
            OSStatus result = GetParameterValueStrings(scope, element, nullptr);
            if (result != noErr) return result;
            return answer(sizeof(CFArrayRef), false);
        }
        case kAudioUnitProperty_ParameterClumpName:
            return answer(sizeof(AudioUnitParameterNameInfo), false);
        case kAudioUnitProperty_ElementCount:
            GetScope(scope);
            return answer(sizeof(UInt32), BusCountWritable(scope));
        case kAudioUnitProperty_ElementName:
            if (!GetElement(scope, element)) return kAudioUnitErr_InvalidElement;
            return answer(sizeof(CFStringRef), true);
        default:
            break;
    }
    // Global properties.
    switch (id) {
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_MaximumFramesPerSlice:
        case kAudioUnitProperty_GetUIComponentList:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_LastRenderError:
        case kAudioUnitProperty_FactoryPresets:
        case kAudioUnitProperty_HostCallbacks:
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset:
            if (!global) return kAudioUnitErr_InvalidScope;
            break;
        default:
            return GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }
    switch (id) {
        case kAudioUnitProperty_Latency:
            return answer(sizeof(Float64), false);
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* info = nullptr;
            UInt32 count = SupportedNumChannels(&info);
            // Without a channel table the property counts as unsupported, which differs from an
            // empty list: the caller gets an error, not a size of 0. The custom view list below
            // follows the same rule.
            if (count == 0 || !info) return kAudioUnitErr_InvalidProperty;
            return answer(count * UInt32(sizeof(AUChannelInfo)), false);
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            return answer(sizeof(UInt32), true);
        case kAudioUnitProperty_GetUIComponentList: {
            UInt32 count = GetNumCustomUIComponents();
            if (count == 0) return kAudioUnitErr_InvalidProperty;
            return answer(count * UInt32(sizeof(AudioComponentDescription)), false);
        }
        case kAudioUnitProperty_TailTime:
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            return answer(sizeof(Float64), false);
        case kAudioUnitProperty_LastRenderError:
            return answer(sizeof(OSStatus), false);
        case kAudioUnitProperty_FactoryPresets: {
            // Called with null only to learn whether there are presets. The value is a single
            // array reference, so the size doesn't grow with their number.
            OSStatus result = GetPresets(nullptr);
            if (result != noErr) return result;
            return answer(sizeof(CFArrayRef), false);
        }
        case kAudioUnitProperty_HostCallbacks:
            // Reports the full structure, which is what a read writes. The smaller size allowed
            // for a write is known only to MinimumPropertyWriteSize.
            return answer(sizeof(HostCallbackInfo), true);
        // Only the two preset ids can arrive here, because the gate above stops everything that
        // this switch doesn't name. An id added to the gate without its own case would wrongly get
        // the size of an AUPreset.
        default:  // the presets
            return answer(sizeof(AUPreset), true);
    }
}

// ---------------------------------------------------------------- reading

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, void* outData) {
    // Relies on DoGetProperty having sized the value and measured the buffer: no case here knows
    // the capacity of outData. Each case must write no more than DispatchGetPropertyInfo announced
    // for the same id.
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_ClassInfoFromDocument: {
            CFPropertyListRef state = nullptr;
            OSStatus result = SaveState(&state);
            // Only the reference is written, and it is neither retained nor released here. On an
            // error the caller's buffer stays untouched.
            if (result == noErr) WritePropertyValue(outData, state);
            return result;
        }
        case kAudioUnitProperty_MakeConnection: {
            AUInputElement* input = GetInput(element);
            if (!input) return kAudioUnitErr_InvalidElement;
            WritePropertyValue(outData, input->GetConnection());
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback:
            // DispatchGetPropertyInfo still gives a size for this id, since the check of writes
            // needs one; the refusal to read therefore has to be made here.
            return kAudioUnitErr_InvalidProperty;  // write-only
        case kAudioUnitProperty_SampleRate:
            WritePropertyValue(outData, GetStreamFormat(scope, element).mSampleRate);
            return noErr;
        case kAudioUnitProperty_StreamFormat:
            WritePropertyValue(outData, GetStreamFormat(scope, element));
            return noErr;
        case kAudioUnitProperty_ParameterList: {
            UInt32 count = 0;
            // Counts again to size the vector, and the second call then fills it. The list goes
            // through the vector so that the copy can be limited to the entries that were really
            // allocated, whatever count the filling call leaves behind. With no parameters,
            // nothing is copied.
            GetParameterList(scope, nullptr, count);
            std::vector<AudioUnitParameterID> ids(count);
            OSStatus result = GetParameterList(scope, ids.data(), count);
            if (result == noErr)
                std::memcpy(outData, ids.data(),
                            std::min<size_t>(count, ids.size()) * sizeof(UInt32));
            return result;
        }
        case kAudioUnitProperty_ParameterInfo: {
            AudioUnitParameterInfo info{};
            OSStatus result = GetParameterInfo(scope, element, info);
            if (result == noErr) WritePropertyValue(outData, info);
            return result;
        }
        case kAudioUnitProperty_ParameterValueStrings: {
            CFArrayRef strings = nullptr;
            OSStatus result = GetParameterValueStrings(scope, element, &strings);
            if (result == noErr) WritePropertyValue(outData, strings);
            return result;
        }
        case kAudioUnitProperty_ParameterClumpName: {
            // The buffer arrives with inID and inDesiredLength filled in by the caller. outName is
            // cleared first so that a stale pointer from the caller never reaches CopyClumpName,
            // and the whole structure is written back only on success.
            auto request = ReadPropertyValue<AudioUnitParameterNameInfo>(outData);
            request.outName = nullptr;
            OSStatus result = CopyClumpName(scope, UInt32(request.inID),
                                            UInt32(request.inDesiredLength), &request.outName);
            if (result == noErr) WritePropertyValue(outData, request);
            return result;
        }
        case kAudioUnitProperty_ElementCount:
            WritePropertyValue(outData, GetScope(scope).GetNumberOfElements());
            return noErr;
        case kAudioUnitProperty_ElementName: {
            AUElement* e = GetElement(scope, element);
            if (!e) return kAudioUnitErr_InvalidElement;
            // An element without a name is no bad request: the size query succeeds for it, and the
            // read then says that the value isn't set.
            if (!e->HasName()) return kAudioUnitErr_PropertyNotInUse;
            // The extra retain gives the reader a reference of its own, to be released by the
            // reader. The string then outlives a later SetName on the element.
            WritePropertyValue(outData, static_cast<CFStringRef>(CFRetain(e->GetName())));
            return noErr;
        }
        case kAudioUnitProperty_Latency:
            WritePropertyValue(outData, GetLatency());
            return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* info = nullptr;
            // The table is asked for afresh, so SupportedNumChannels must give the same count as
            // it did for the size query; the buffer was measured against that one. Two entries of
            // two SInt16 each make 8 bytes.
            UInt32 count = SupportedNumChannels(&info);
            if (info) std::memcpy(outData, info, count * sizeof(AUChannelInfo));
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            WritePropertyValue(outData, mMaxFramesPerSlice);
            return noErr;
        case kAudioUnitProperty_GetUIComponentList: {
            // The vector is sized by GetNumCustomUIComponents, and GetUIComponentDescs gets only a
            // pointer, so it has to fill exactly that many entries.
            std::vector<AudioComponentDescription> descs(GetNumCustomUIComponents());
            GetUIComponentDescs(descs.data());
            std::memcpy(outData, descs.data(), descs.size() * sizeof(AudioComponentDescription));
            return noErr;
        }
        case kAudioUnitProperty_TailTime:
            WritePropertyValue(outData, GetTailTime());
            return noErr;
        // exchange reads and resets in one atomic step. With a separate load and store, an error
        // recorded between the two would be wiped out unseen.
        case kAudioUnitProperty_LastRenderError:
            // Reading the error clears it, as on the platform.
            WritePropertyValue(outData, mLastRenderError.exchange(noErr));
            return noErr;
        case kAudioUnitProperty_FactoryPresets: {
            CFArrayRef presets = nullptr;
            OSStatus result = GetPresets(&presets);
            if (result == noErr) WritePropertyValue(outData, presets);
            return result;
        }
        case kAudioUnitProperty_HostCallbacks: {
            // The acquire pairs with the release store in SetHostCallbacks, so a pointer seen here
            // leads to a fully copied record. Before the first write the pointer is null and the
            // reader gets an all-zero structure.
            const HostCallbackInfo* h = mHostCallbacks.load(std::memory_order_acquire);
            WritePropertyValue(outData, h ? *h : HostCallbackInfo{});
            return noErr;
        }
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset: {
            // The present preset hands a name over; the older property lends
            // it (valid while the preset stays, as on the platform).
            AUPreset preset = CopyCurrentPreset();
            // CopyCurrentPreset gives a counted name. This drops the count for the older property,
            // while the present preset passes it on to the reader, who has to release it. The name
            // must not be null, as CFRelease doesn't accept that.
            if (id == kAudioUnitProperty_CurrentPreset) CFRelease(preset.presetName);
            WritePropertyValue(outData, preset);
            return noErr;
        }
        default:
            // Ids that the base doesn't know go to the overridable-style fallback with the buffer
            // already measured against the size from GetPropertyInfo.
            return GetProperty(id, scope, element, outData);
    }
}

// ---------------------------------------------------------------- writing

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, const void* inData,
                                     UInt32 inDataSize) {
    const bool global = scope == kAudioUnitScope_Global;
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_ClassInfoFromDocument: {
            if (!global) return kAudioUnitErr_InvalidScope;
            // The two ids share one path and differ only in the flag that tells RestoreState
            // whether the state comes from a document.
            OSStatus result = RestoreState(ReadPropertyValue<CFPropertyListRef>(inData),
                                           id == kAudioUnitProperty_ClassInfoFromDocument);
            if (result == noErr) {
                // Every parameter may have changed: tell the parameter listeners.
                AudioUnitParameter any{GetComponentInstance(), kAUParameterListener_AnyParameter,
                                       kAudioUnitScope_Global, 0};
                AUParameterListenerNotify(nullptr, nullptr, &any);
            }
            return result;
        }
        case kAudioUnitProperty_MakeConnection: {
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            AUInputElement* input = GetInput(element);
            if (!input) return kAudioUnitErr_InvalidElement;
            // Read only after scope and element have passed: with a wrong one,
            // MinimumPropertyWriteSize returns 0 and the buffer may be shorter than the structure.
            auto connection = ReadPropertyValue<AudioUnitConnection>(inData);
            if (connection.sourceAudioUnit == GetComponentInstance()) return paramErr;  // a loop
            input->SetConnection(connection);
            PropertyChanged(id, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback: {
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            AUInputElement* input = GetInput(element);
            if (!input) return kAudioUnitErr_InvalidElement;
            auto callback = ReadPropertyValue<AURenderCallbackStruct>(inData);
            // Function and context are passed on as a pair. The change is announced after the
            // input has taken them, so a listener that reacts at once meets the new state.
            input->SetInputCallback(callback.inputProc, callback.inputProcRefCon);
            PropertyChanged(id, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_SampleRate: {
            // A rate is set by changing one field of the present format and sending the whole
            // through the stream format path. Going from 44100 to 48000 thus meets the same checks
            // as a full format, and a rate of 0 is refused by ValidFormat.
            AudioStreamBasicDescription format = GetStreamFormat(scope, element);
            format.mSampleRate = ReadPropertyValue<Float64>(inData);
            return SetStreamFormatProperty(scope, element, format);
        }
        case kAudioUnitProperty_StreamFormat:
            return SetStreamFormatProperty(scope, element,
                                           ReadPropertyValue<AudioStreamBasicDescription>(inData));
        case kAudioUnitProperty_ElementCount: {
            GetScope(scope);
            if (!BusCountWritable(scope)) return kAudioUnitErr_PropertyNotWritable;
            auto count = ReadPropertyValue<UInt32>(inData);
            // The limit is tested before SetBusCount, so an absurd number from the host never gets
            // as far as creating elements. kAUMaxBusCount itself is still allowed.
            if (count > kAUMaxBusCount) return kAudioUnitErr_InvalidPropertyValue;
            OSStatus result = SetBusCount(scope, count);
            // The count belongs to the scope as a whole, so the change is reported for element 0.
            if (result == noErr) PropertyChanged(id, scope, 0);
            return result;
        }
        case kAudioUnitProperty_ElementName: {
            AUElement* e = GetElement(scope, element);
            if (!e) return kAudioUnitErr_InvalidElement;
            // The value is read as a general CFTypeRef and then cast to a string, because a host
            // can hand over any kind of object. A cast that gives null ends the write before the
            // element's name is touched.
            auto name = ZT_CF::cast<CFStringRef>(ReadPropertyValue<CFTypeRef>(inData));
            if (!name) return kAudioUnitErr_InvalidPropertyValue;
            e->SetName(name);
            PropertyChanged(id, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            if (!global) return kAudioUnitErr_InvalidScope;
            return SetMaxFramesPerSlice(ReadPropertyValue<UInt32>(inData));
        case kAudioUnitProperty_HostCallbacks:
            if (!global) return kAudioUnitErr_InvalidScope;
            // The size goes along because this structure may legitimately come in short; the other
            // cases in this switch read a value of fixed size.
            return SetHostCallbacks(inData, inDataSize);
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset: {
            if (!global) return kAudioUnitErr_InvalidScope;
            auto preset = ReadPropertyValue<AUPreset>(inData);
            OSStatus result =
                preset.presetNumber >= 0 ? NewFactoryPresetSet(preset) : NewCustomPresetSet(preset);
            if (result == noErr) {
                // Both ids show the same preset, so listeners of either one are told, whichever id
                // the write used.
                PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
                PropertyChanged(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0);
            }
            return result;
        }
        // Known but read-only ids are listed so that the caller learns that the property exists.
        // Left to the default they would go to SetProperty, which answers
        // kAudioUnitErr_InvalidProperty.
        case kAudioUnitProperty_ParameterList:
        case kAudioUnitProperty_ParameterInfo:
        case kAudioUnitProperty_ParameterValueStrings:
        case kAudioUnitProperty_ParameterClumpName:
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_GetUIComponentList:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_LastRenderError:
        case kAudioUnitProperty_FactoryPresets:
            return kAudioUnitErr_PropertyNotWritable;
        default:
            return SetProperty(id, scope, element, inData, inDataSize);
    }
}

// The common end of sample rate and stream format writes. The tests go from scope to element to
// format to state, and only a real change reaches ChangeStreamFormat.
OSStatus AUBase::SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement element,
                                         const AudioStreamBasicDescription& format) {
    if (!isIOScope(scope)) return kAudioUnitErr_InvalidScope;
    AUIOElement* io = GetIOElement(scope, element);
    // Validity comes before the comparison, so an unsupported format is refused in any state of
    // the unit and gives kAudioUnitErr_FormatNotSupported, not the error for a locked format.
    if (!ValidFormat(scope, element, format)) return kAudioUnitErr_FormatNotSupported;
    const AudioStreamBasicDescription old = io->GetStreamFormat();
    // Must stay ahead of the writable test: a host that sends the current format again to an
    // initialized unit gets noErr. Nothing is stored and no listener is called.
    if (sameFormat(old, format)) return noErr;
    if (!StreamFormatWritable(scope, element)) return kAudioUnitErr_PropertyNotWritable;
    return ChangeStreamFormat(scope, element, old, format);
}

// Builds a new record for each write and swaps the pointer instead of changing the record in use.
// A thread that loaded the old pointer can go on reading it, since earlier records are kept in
// mHostCallbackRecords and not freed here.
OSStatus AUBase::SetHostCallbacks(const void* inData, UInt32 inDataSize) {
    auto record = std::make_unique<HostCallbackInfo>();
    // make_unique zeroes the record first, so a 32-byte write from an older host leaves
    // transportStateProc2 null. The min cuts a longer structure down to the part known here.
    std::memcpy(record.get(), inData, std::min<size_t>(inDataSize, sizeof(HostCallbackInfo)));
    // The release makes the copied contents visible to any thread that loads the pointer with
    // acquire. It therefore has to follow the memcpy.
    mHostCallbacks.store(record.get(), std::memory_order_release);
    mHostCallbackRecords.push_back(std::move(record));
    PropertyChanged(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0);
    return noErr;
}

// ---------------------------------------------------------------- formats

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const AudioStreamBasicDescription& f) {
    // These flags must all be set, and other flags don't matter, except that big-endian is ruled
    // out below. Non-interleaved means that the byte counts describe one channel: stereo at 48000
    // has 4 bytes per frame and per packet, while interleaved stereo with 8 is refused.
    constexpr AudioFormatFlags kMustHave =
        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kMustHave) == kMustHave &&
           !(f.mFormatFlags & kAudioFormatFlagIsBigEndian) && f.mBitsPerChannel == 32 &&
           f.mFramesPerPacket == 1 && f.mBytesPerFrame == sizeof(Float32) &&
           f.mBytesPerPacket == sizeof(Float32) && f.mChannelsPerFrame >= 1 &&
           f.mChannelsPerFrame <= kAUMaxChannelsPerBus && std::isfinite(f.mSampleRate) &&
           f.mSampleRate > 0;
}

bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) {
    // Formats are fixed while the unit is initialized; a host has to uninitialize it before it can
    // change one. Scope and element make no difference here.
    return !IsInitialized();
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&,
                                    const AudioStreamBasicDescription& newFormat) {
    // The old format is passed in but not used here. Listeners are told only if the element
    // accepts the new one, and they hear of the stream format even when the write was to the
    // sample rate.
    OSStatus result = GetIOElement(scope, element)->SetStreamFormat(newFormat);
    if (result == noErr) PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
    return result;
}

}  // namespace ZT_AU
