// AUMIDIEffectBase: an effect that also takes MIDI (AUEffectBase with
// AUMIDIBase). Property and selector handling tries the MIDI part first,
// then the effect.
#pragma once

#include "Platform/AudioUnit/AUEffectBase.h"
#include "Platform/AudioUnit/AUMIDIBase.h"

namespace ZT_AU {

// Joins the two bases by overriding the three entry points both have a say in. The MIDI part holds
// a reference to the AUBase inside this same object, so neither outlives the other.
class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase {
public:
    explicit AUMIDIEffectBase(AudioComponentInstance instance, bool processesInPlace = false)
        : AUEffectBase(instance, processesInPlace), AUMIDIBase(this) {}

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override {
        OSStatus result = DelegateGetPropertyInfo(id, scope, element, outDataSize, outWritable);
        // Only -10879 moves on to the effect. Another error is final: asking for the MIDI names on
        // the input scope answers -10866 without reaching AUEffectBase.
        if (result != kAudioUnitErr_InvalidProperty) return result;
        return AUEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }

    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override {
        OSStatus result = DelegateGetProperty(id, scope, element, outData);
        if (result != kAudioUnitErr_InvalidProperty) return result;
        return AUEffectBase::GetProperty(id, scope, element, outData);
    }

protected:
    OSStatus Dispatch(ComponentParameters& params) override {
        bool handled = false;
        OSStatus result = DispatchMIDI(params, handled);
        // The choice rests on handled, not on result, since DispatchMIDI answers noErr for
        // selectors it leaves alone.
        return handled ? result : AUEffectBase::Dispatch(params);
    }
};

}  // namespace ZT_AU
