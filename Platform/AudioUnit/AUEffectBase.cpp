/*
 * Carries each block of an effect from its input bus to its output bus. Render pulls the input,
 * decides whether the output borrows the input's buffers, then either passes the sound through or
 * hands both lists to ProcessBufferLists, which a subclass can override. Initialize refuses
 * channel counts the unit does not support. The property methods handle the bypass and in-place
 * switches, which Render reads afresh for each block, and leave the rest to AUBase.
 */
#include "Platform/AudioUnit/AUEffectBase.h"

#include <algorithm>
#include <cstring>

namespace ZT_AU {

namespace {

// One side of a channel pair: -1 takes any count; another negative value
// -n takes up to n channels; a count takes exactly itself.
bool sideAllows(SInt32 allowed, SInt32 count) {
    if (allowed == -1) return true;
    if (allowed < 0) return count <= -allowed;
    return count == allowed;
}

}  // namespace

// One fitting entry is enough. With {1, 2} and {-1, 2}, 5 in and 2 out fails the first entry and
// passes the second.
bool ChannelConfigurationAllowed(const AUChannelInfo* configs, UInt32 count, SInt32 in,
                                 SInt32 out) {
    if (!configs || count == 0) return in == out && out != 0;
    for (UInt32 i = 0; i < count; ++i) {
        const SInt32 ci = configs[i].inChannels, co = configs[i].outChannels;
        // Tested before the single sides, because sideAllows takes each -1 alone and would let 1
        // in with 2 out pass.
        if (ci == -1 && co == -1) {
            if (in == out) return true;  // any count, the same on both sides
        } else if ((ci == -1 && co == -2) || (ci == -2 && co == -1)) {
            // Here -2 is no limit: {-1, -2} allows 1 in and 6 out, where sideAllows would stop at
            // 2 outputs.
            return true;  // any counts
        } else if (sideAllows(ci, in) && sideAllows(co, out)) {
            return true;
        }
    }
    return false;
}

AUEffectBase::AUEffectBase(AudioComponentInstance instance, bool processesInPlace)
    : AUBase(instance, 1, 1), mProcessesInPlace(processesInPlace) {}

OSStatus AUEffectBase::Initialize() {
    AUInputElement* input = GetInput(0);
    AUOutputElement* output = GetOutput(0);
    if (!input || !output) return kAudioUnitErr_InvalidElement;
    const AUChannelInfo* configs = nullptr;
    UInt32 count = SupportedNumChannels(&configs);
    if (!ChannelConfigurationAllowed(configs, count, SInt32(input->NumberChannels()),
                                     SInt32(output->NumberChannels())))
        return kAudioUnitErr_FormatNotSupported;
    return noErr;
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioTimeStamp& timeStamp, UInt32 nFrames) {
    if (!HasInput(0)) return kAudioUnitErr_NoConnection;
    AUInputElement* input = GetInput(0);
    AUOutputElement* output = GetOutput(0);
    if (!output) ComponentThrow(kAudioUnitErr_InvalidElement);
    // The pull comes before the input list is read, because it sets the list up and the source may
    // swap its pointers. The source also gets the flags and may change them.
    OSStatus result = input->PullInput(ioActionFlags, timeStamp, 0, nFrames);
    if (result != noErr) return result;

    AudioBufferList& in = input->GetBufferList();
    // Decided once per block, since another thread may change the switch meanwhile.
    const bool inPlace = ProcessesInPlace() && input->NumberChannels() == output->NumberChannels();
    if (inPlace) output->SetBufferList(in);
    AudioBufferList& out = output->GetBufferList();

    if (ShouldBypassEffect()) {
        if (!inPlace) {
            // Channels the input lacks stay silent.
            for (UInt32 i = 0; i < out.mNumberBuffers; ++i) {
                AudioBuffer& b = BufferAt(out, i);
                if (b.mData) std::memset(b.mData, 0, b.mDataByteSize);
            }
            // Copies only buffers both lists have, so the clearing has to come first: with 1 in
            // and 2 out, buffer 0 gets the input and buffer 1 keeps its zeros.
            input->CopyBufferContentsTo(out);
        }
        return noErr;
    }
    result = ProcessBufferLists(ioActionFlags, in, out, nFrames);
    // The flag may come from the source as well as from ProcessBufferLists. An override that still
    // sounds after its input fell silent has to clear it, or separate output buffers are zeroed
    // here.
    if (result == noErr && (ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) && !inPlace) {
        for (UInt32 i = 0; i < out.mNumberBuffers; ++i) {
            AudioBuffer& b = BufferAt(out, i);
            if (b.mData) std::memset(b.mData, 0, b.mDataByteSize);
        }
    }
    return result;
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags&,
                                          const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32) {
    for (UInt32 i = 0; i < outBuffer.mNumberBuffers && i < inBuffer.mNumberBuffers; ++i) {
        const AudioBuffer& s = BufferAt(inBuffer, i);
        AudioBuffer& d = BufferAt(outBuffer, i);
        if (s.mData && d.mData && s.mData != d.mData)
            std::memmove(d.mData, s.mData, std::min(s.mDataByteSize, d.mDataByteSize));
    }
    return noErr;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                       AudioUnitElement element, UInt32& outDataSize,
                                       bool& outWritable) {
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing)) {
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                   AudioUnitElement element, void* outData) {
    if (scope == kAudioUnitScope_Global) {
        if (id == kAudioUnitProperty_BypassEffect) {
            // Reports the stored switch, not ShouldBypassEffect, so a subclass that bypasses for
            // other reasons does not show it here.
            WritePropertyValue(outData, UInt32(IsBypassEffect() ? 1 : 0));
            return noErr;
        }
        if (id == kAudioUnitProperty_InPlaceProcessing) {
            WritePropertyValue(outData, UInt32(ProcessesInPlace() ? 1 : 0));
            return noErr;
        }
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                   AudioUnitElement element, const void* inData,
                                   UInt32 inDataSize) {
    if (scope == kAudioUnitScope_Global) {
        if (id == kAudioUnitProperty_BypassEffect) {
            if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            const bool bypass = ReadPropertyValue<UInt32>(inData) != 0;
            // Writing the current state again ends here, so a repeated 0 does not reset a running
            // effect.
            if (bypass == IsBypassEffect()) return noErr;
            // Leaving bypass: the effect's state is stale by now.
            if (!bypass && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
            // Stored after the reset, so that Render still bypasses while the stale state is being
            // cleared.
            SetBypassEffect(bypass);
            return noErr;
        }
        if (id == kAudioUnitProperty_InPlaceProcessing) {
            SetProcessesInPlace(ReadPropertyValue<UInt32>(inData) != 0);
            return noErr;
        }
    }
    return AUBase::SetProperty(id, scope, element, inData, inDataSize);
}

UInt32 AUEffectBase::MinimumPropertyWriteSize(AudioUnitPropertyID id, AudioUnitScope scope,
                                              AudioUnitElement element) {
    // A minimum of 0 lets a 2-byte write get as far as SetProperty, which then picks the error
    // code.
    if (id == kAudioUnitProperty_BypassEffect) return 0;
    return AUBase::MinimumPropertyWriteSize(id, scope, element);
}

}  // namespace ZT_AU
