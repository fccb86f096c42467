// AUEffectBase: a unit with one input and one output bus that processes
// the input into the output (the platform's effect base class, without its
// per-channel kernels, which no unit of ours uses).
//
// Render pulls input bus 0 and calls ProcessBufferLists with the input and
// output lists. When the unit processes in place and both buses have the
// same channel count, the output list points at the input's buffers. While
// bypassed, the input is copied to the output instead.
//
// Initialize checks the channel counts of input and output bus 0 against
// SupportedNumChannels (with its wild cards, see AUChannelInfo) or, when the
// unit publishes no list, requires equal non-zero counts; a mismatch is
// -10868.
//
// Properties: kAudioUnitProperty_BypassEffect (a UInt32; writes of fewer
// than 4 bytes answer -10851; switching bypass off while initialised resets
// the unit first) and kAudioUnitProperty_InPlaceProcessing (a UInt32).
//
// Thread contract as AUBase; the bypass and in-place flags are atomic and
// read by the render thread.
#pragma once

#include "Platform/AudioUnit/AUBase.h"

namespace ZT_AU {

class AUEffectBase : public AUBase {
public:
    explicit AUEffectBase(AudioComponentInstance instance, bool processesInPlace = true);

    OSStatus Initialize() override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                    UInt32 nFrames) override;
    // Processes one block; the default copies the input to the output.
    virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                        const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                        UInt32 nFrames);

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
    // Bypass writes check their size themselves (-10851).
    UInt32 MinimumPropertyWriteSize(AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element) override;

    bool ProcessesInPlace() const { return mProcessesInPlace.load(std::memory_order_relaxed); }
    void SetProcessesInPlace(bool inPlace) {
        mProcessesInPlace.store(inPlace, std::memory_order_relaxed);
    }
    bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
    virtual void SetBypassEffect(bool bypass) {
        mBypassEffect.store(bypass, std::memory_order_relaxed);
    }
    virtual bool ShouldBypassEffect() { return IsBypassEffect(); }

private:
    std::atomic<bool> mProcessesInPlace;
    std::atomic<bool> mBypassEffect{false};
};

// Whether `in` and `out` channel counts are allowed by `configs` (count
// entries), with the wild cards of AUChannelInfo; with no list, the counts
// must be equal and not 0.
bool ChannelConfigurationAllowed(const AUChannelInfo* configs, UInt32 count, SInt32 in, SInt32 out);

}  // namespace ZT_AU
