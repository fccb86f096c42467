// The two ways into a unit class (see AUComponent.h): its entry point and
// its factory. A plug-in exports them as plain C functions, e.g.
//
//   extern "C" __attribute__((visibility("default")))
//   OSStatus ZentrixAUEntry(ComponentParameters* params, void* storage) {
//       return ZT_AU::ComponentEntry<ZentrixAU>(params, storage);
//   }
//   extern "C" __attribute__((visibility("default")))
//   AudioComponentPlugInInterface* ZentrixAUFactory(const AudioComponentDescription* d) {
//       return ZT_AU::ComponentFactory<ZentrixAU>(d);
//   }
//
// T is constructed as T(AudioComponentInstance) under the process-wide open
// mutex (ComponentBase::InstanceOpenMutex). The selectors a class takes are
// AUBase's, plus 257 and 258 for AUMIDIBase classes and 259 to 262 for
// MusicDeviceBase classes; CanDo and the factory's Lookup answer from that.
// A call on an entry point without an open unit answers -50.
//
// Thread contract: see AUComponent.h.
#pragma once

#include "Platform/AudioUnit/AUBase.h"
#include "Platform/AudioUnit/AUMIDIBase.h"
#include "Platform/AudioUnit/MusicDeviceBase.h"

#include <new>
#include <type_traits>

namespace ZT_AU {

// Whether a unit class takes `selector`.
template <class T>
bool TakesSelector(SInt16 selector) {
    switch (selector) {
        case kComponentVersionSelect:
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitAddPropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        case kAudioUnitRenderSelect:
            return true;
        case kMusicDeviceMIDIEventSelect:
        case kMusicDeviceSysExSelect:
            return std::is_base_of_v<AUMIDIBase, T>;
        case kMusicDevicePrepareInstrumentSelect:
        case kMusicDeviceReleaseInstrumentSelect:
        case kMusicDeviceStartNoteSelect:
        case kMusicDeviceStopNoteSelect:
            return std::is_base_of_v<MusicDeviceBase, T>;
        default:
            return false;
    }
}

template <class T>
ComponentBase* MakeComponent(AudioComponentInstance instance) {
    return new T(instance);
}

// The entry point of a unit class.
template <class T>
OSStatus ComponentEntry(ComponentParameters* params, void* storage) {
    if (!params) return paramErr;
    switch (params->what) {
        case kComponentOpenSelect:
            return OpenComponent(params->args.instance, &MakeComponent<T>);
        case kComponentCloseSelect:
            return CloseComponent(params->args.instance);
        case kComponentCanDoSelect:
            return TakesSelector<T>(params->args.selector) ? 1 : 0;
        default:
            if (!storage) return paramErr;
            if (!TakesSelector<T>(params->what)) return badComponentSelector;
            return static_cast<ComponentBase*>(storage)->DispatchCall(*params);
    }
}

// The factory of a unit class: each call makes one plug-in interface, which
// opens one unit and is freed by its Close.
template <class T>
class ComponentPlugIn {
public:
    static AudioComponentPlugInInterface* Make(const AudioComponentDescription*) {
        auto* plugIn = new (std::nothrow) ComponentPlugIn;
        return plugIn ? &plugIn->mInterface : nullptr;
    }

private:
    ComponentPlugIn() = default;

    static ComponentPlugIn* of(void* self) {
        // The interface is the first member, so its address is the object's.
        return reinterpret_cast<ComponentPlugIn*>(self);
    }
    static OSStatus Open(void* self, AudioComponentInstance instance) {
        OSStatus result = OpenComponent(instance, &MakeComponent<T>);
        if (result == noErr) of(self)->mInstance = instance;
        return result;
    }
    static OSStatus Close(void* self) {
        ComponentPlugIn* plugIn = of(self);
        OSStatus result = plugIn->mInstance ? CloseComponent(plugIn->mInstance) : noErr;
        delete plugIn;
        return result;
    }
    static AudioComponentMethod Lookup(SInt16 selector) {
        return TakesSelector<T>(selector) ? &Method : nullptr;
    }
    static OSStatus Method(void* self, ComponentParameters* params) {
        if (!params) return paramErr;
        return ComponentBase::DispatchCall(of(self)->mInstance, *params);
    }

    AudioComponentPlugInInterface mInterface{&Open, &Close, &Lookup, nullptr};
    AudioComponentInstance mInstance = nullptr;
};

template <class T>
AudioComponentPlugInInterface* ComponentFactory(const AudioComponentDescription* description) {
    return ComponentPlugIn<T>::Make(description);
}

}  // namespace ZT_AU
