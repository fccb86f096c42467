/*
 * Keeps the process's list of audio components, opens and closes instances of them, and turns the
 * flat C calls on a unit into messages. A component is registered with either a factory or an
 * entry procedure, and that choice decides how its instances are opened, called and closed. Each
 * call packs its arguments into a ComponentParameters block, which callInstance hands to the
 * method looked up in the plug-in interface or to the entry procedure. One mutex guards the
 * component list and the map of live instances, and it is not held while a component's own code
 * runs.
 */
#include "Platform/AudioUnit/AUComponent.h"

#include "Platform/ZT_ProcessLifetime.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Exactly one of factory and entry is set; the code that opens an instance branches on factory.
struct OpaqueAudioComponent {
    AudioComponentDescription description;
    ZT_CF::Ref<CFStringRef> name;
    UInt32 version;
    AudioComponentFactoryFunction factory;
    AudioComponentEntryProc entry;
};

// What an AudioComponentInstance points to. With a factory component plugIn is set and used for
// calls; with an entry procedure plugIn stays null and storage is passed along instead.
struct ComponentInstanceRecord {
    AudioComponent component = nullptr;
    void* storage = nullptr;
    AudioComponentPlugInInterface* plugIn = nullptr;
    UInt64 serial = 0;
};

namespace {

struct Registry {
    std::mutex mutex;
    // Held by pointer so that a record keeps its address when the vector grows, because callers
    // keep that address as their AudioComponent. Nothing here removes a component again.
    std::vector<std::unique_ptr<OpaqueAudioComponent>> components;
    // Maps each open instance to its serial. The pointer serves as a key only, so a stale one can
    // be looked up without being read.
    std::unordered_map<AudioComponentInstance, UInt64> live;
    // Starts at 1, which leaves 0 free as the serial of a null instance.
    std::atomic<UInt64> nextSerial{1};
};

// A host may close its instances after static destruction began.
Registry& registry() {
    static ZT_Platform::ProcessObject<Registry> r;
    return *r;
}

bool sameDescription(const AudioComponentDescription& a, const AudioComponentDescription& b) {
    return a.componentType == b.componentType && a.componentSubType == b.componentSubType &&
           a.componentManufacturer == b.componentManufacturer;
}

// A zero field in `want` matches anything: with only the type set, every component of that type is
// found, and with all three zero every component is.
bool matches(const AudioComponentDescription& have, const AudioComponentDescription& want) {
    return (want.componentType == 0 || want.componentType == have.componentType) &&
           (want.componentSubType == 0 || want.componentSubType == have.componentSubType) &&
           (want.componentManufacturer == 0 ||
            want.componentManufacturer == have.componentManufacturer);
}

AudioComponent add(const AudioComponentDescription* description, CFStringRef name, UInt32 version,
                   AudioComponentFactoryFunction factory, AudioComponentEntryProc entry) {
    if (!description || (!factory && !entry)) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering the same description with the same function again returns the existing
    // component, which keeps its first name and version. The same description with another
    // function becomes a component of its own.
    for (auto& c : r.components)
        if (sameDescription(c->description, *description) && c->factory == factory &&
            c->entry == entry)
            return c.get();
    auto c = std::make_unique<OpaqueAudioComponent>();
    c->description = *description;
    c->name = ZT_CF::Ref<CFStringRef>::retain(name);
    c->version = version;
    c->factory = factory;
    c->entry = entry;
    r.components.push_back(std::move(c));
    return r.components.back().get();
}

// The braces zero the whole block, so arguments that a call does not fill in are zero.
ComponentParameters call(SInt16 what) {
    ComponentParameters p{};
    p.what = what;
    return p;
}

}  // namespace

// The storage belongs to the component; for those with an entry procedure it comes back as the
// second argument of later calls.
void* GetComponentInstanceStorage(AudioComponentInstance instance) {
    return instance ? instance->storage : nullptr;
}

void SetComponentInstanceStorage(AudioComponentInstance instance, void* storage) {
    if (instance) instance->storage = storage;
}

AudioComponent AudioComponentRegister(const AudioComponentDescription* description,
                                      CFStringRef name, UInt32 version,
                                      AudioComponentFactoryFunction factory) {
    return factory ? add(description, name, version, factory, nullptr) : nullptr;
}

AudioComponent AudioComponentRegisterEntry(const AudioComponentDescription* description,
                                           CFStringRef name, UInt32 version,
                                           AudioComponentEntryProc entry) {
    return entry ? add(description, name, version, nullptr, entry) : nullptr;
}

// Walks the components in the order they were registered. Pass null to start and then the previous
// result to go on; null comes back at the end, and also when `after` is not registered.
AudioComponent AudioComponentFindNext(AudioComponent after,
                                      const AudioComponentDescription* description) {
    if (!description) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.components.begin();
    if (after) {
        it = std::find_if(r.components.begin(), r.components.end(),
                          [&](auto& c) { return c.get() == after; });
        if (it == r.components.end()) return nullptr;
        // Steps past `after` itself, otherwise the same component would be found again and again.
        ++it;
    }
    for (; it != r.components.end(); ++it)
        if (matches((*it)->description, *description)) return it->get();
    return nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent component,
                                      AudioComponentDescription* outDescription) {
    if (!component || !outDescription) return paramErr;
    *outDescription = component->description;
    return noErr;
}

OSStatus AudioComponentCopyName(AudioComponent component, CFStringRef* outName) {
    // On success the caller owns a reference to the name and has to release it.
    if (!component || !outName) return paramErr;
    *outName = static_cast<CFStringRef>(CFRetain(component->name.get()));
    return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* outVersion) {
    if (!component || !outVersion) return paramErr;
    *outVersion = component->version;
    return noErr;
}

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance) {
    if (!component || !outInstance) return paramErr;
    *outInstance = nullptr;
    Registry& r = registry();
    auto record = std::make_unique<ComponentInstanceRecord>();
    record->component = component;
    // The serial is taken before opening, so the component can already read it through
    // instanceSerial while it opens.
    record->serial = r.nextSerial.fetch_add(1);
    if (component->factory) {
        AudioComponentPlugInInterface* plugIn = component->factory(&component->description);
        if (!plugIn) return kAudioUnitErr_FailedInitialization;
        record->plugIn = plugIn;
        // The plug-in receives the record's address as its instance handle. That address stays the
        // same when the record is released to the caller below.
        OSStatus status = plugIn->Open(plugIn, record.get());
        if (status != noErr) {
            plugIn->Close(plugIn);  // frees the interface
            return status;
        }
    } else {
        // Storage does not exist yet, so null is passed; the entry procedure can attach its own
        // through SetComponentInstanceStorage on the instance in the arguments. If it fails, no
        // close call follows, so it has to clean up after itself.
        ComponentParameters p = call(kComponentOpenSelect);
        p.args.instance = record.get();
        OSStatus status = component->entry(&p, nullptr);
        if (status != noErr) return status;
    }
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // The instance counts as live only after a successful open; until then isLiveInstance is
        // false for it.
        r.live.emplace(record.get(), record->serial);
    }
    *outInstance = record.release();
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) {
    if (!instance) return paramErr;
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Erasing is both the check and the claim: when two threads dispose of the same instance,
        // one gets through and the other gets badComponentInstance. An unknown pointer is refused
        // here before it is read.
        if (r.live.erase(instance) == 0) return badComponentInstance;
    }
    // The record is freed when this function returns, after the component's close has run, so the
    // component can still use its instance handle while closing. It is freed whatever status the
    // close returns.
    std::unique_ptr<ComponentInstanceRecord> record(instance);
    if (record->plugIn) return record->plugIn->Close(record->plugIn);
    ComponentParameters p = call(kComponentCloseSelect);
    p.args.instance = instance;
    return record->component->entry(&p, record->storage);
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance) {
    return instance ? instance->component : nullptr;
}

Boolean AudioComponentInstanceCanDo(AudioComponentInstance instance, SInt16 selector) {
    if (!instance) return false;
    if (instance->plugIn) return instance->plugIn->Lookup(selector) != nullptr;
    ComponentParameters p = call(kComponentCanDoSelect);
    p.args.selector = selector;
    // Only an answer of exactly 1 means yes; an error code is not zero either and must not be
    // taken for one.
    return instance->component->entry(&p, instance->storage) == 1;
}

namespace ZT_AU {

// Reads the record, so it must be called while the instance is open; keep the result for
// isLiveInstance later.
UInt64 instanceSerial(AudioComponentInstance instance) {
    return instance ? instance->serial : 0;
}

// Compares the serial as well as the pointer because a new instance may get the address of a
// closed one. If serial 5 was closed and serial 9 now sits at that address, asking with 5 gives
// false. The answer holds for the moment of the call, since the lock is gone on return.
bool isLiveInstance(AudioComponentInstance instance, UInt64 serial) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.live.find(instance);
    return found != r.live.end() && found->second == serial;
}

// The common path of all the calls below. It does not consult the live map, so a pointer that is
// not null must belong to an open instance.
OSStatus callInstance(AudioComponentInstance instance, ComponentParameters& params) {
    if (!instance) return paramErr;
    if (instance->plugIn) {
        AudioComponentMethod method = instance->plugIn->Lookup(params.what);
        // A plug-in reports an unsupported call by having no method for it; an entry procedure
        // sees every selector and answers for itself.
        if (!method) return badComponentSelector;
        return method(instance->plugIn, &params);
    }
    return instance->component->entry(&params, instance->storage);
}

}  // namespace ZT_AU

using ZT_AU::callInstance;

// This function and those below share one shape: build a zeroed block for the selector, fill in
// its arguments, send it. The block lives on the stack, so a component must not keep its address
// after returning.
OSStatus AudioUnitInitialize(AudioUnit unit) {
    ComponentParameters p = call(kAudioUnitInitializeSelect);
    return callInstance(unit, p);
}

OSStatus AudioUnitUninitialize(AudioUnit unit) {
    ComponentParameters p = call(kAudioUnitUninitializeSelect);
    return callInstance(unit, p);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    ComponentParameters p = call(kAudioUnitResetSelect);
    // The braces fill the members by position, here and below, so the order of the values must
    // follow the declarations in the argument structs.
    p.args.reset = {scope, element};
    return callInstance(unit, p);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize,
                                  Boolean* outWritable) {
    ComponentParameters p = call(kAudioUnitGetPropertyInfoSelect);
    // The out pointers are handed on unchecked; the component writes through them and has to deal
    // with null ones.
    p.args.propertyInfo = {id, scope, element, outDataSize, outWritable};
    return callInstance(unit, p);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    ComponentParameters p = call(kAudioUnitGetPropertySelect);
    p.args.getProperty = {id, scope, element, outData, ioDataSize};
    return callInstance(unit, p);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize) {
    ComponentParameters p = call(kAudioUnitSetPropertySelect);
    p.args.setProperty = {id, scope, element, inData, inDataSize};
    return callInstance(unit, p);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* userData) {
    ComponentParameters p = call(kAudioUnitAddPropertyListenerSelect);
    p.args.propertyListener = {id, proc, userData};
    return callInstance(unit, p);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc,
                                                     void* userData) {
    ComponentParameters p = call(kAudioUnitRemovePropertyListenerWithUserDataSelect);
    // Uses the same arguments as adding a listener; only the selector differs.
    p.args.propertyListener = {id, proc, userData};
    return callInstance(unit, p);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
    ComponentParameters p = call(kAudioUnitGetParameterSelect);
    p.args.getParameter = {id, scope, element, outValue};
    return callInstance(unit, p);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value,
                               UInt32 bufferOffsetInFrames) {
    ComponentParameters p = call(kAudioUnitSetParameterSelect);
    p.args.setParameter = {id, scope, element, value, bufferOffsetInFrames};
    return callInstance(unit, p);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData) {
    ComponentParameters p = call(kAudioUnitRenderSelect);
    // This layer takes no lock and allocates nothing on the way to the component, which matters
    // because render calls come from the audio thread.
    p.args.render = {ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames, ioData};
    return callInstance(unit, p);
}

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame) {
    ComponentParameters p = call(kMusicDeviceMIDIEventSelect);
    p.args.midiEvent = {status, data1, data2, offsetSampleFrame};
    return callInstance(unit, p);
}

OSStatus MusicDeviceSysEx(AudioUnit unit, const UInt8* data, UInt32 length) {
    ComponentParameters p = call(kMusicDeviceSysExSelect);
    // Only the pointer is passed on, so the bytes need to stay valid until the call returns.
    p.args.sysEx = {data, length};
    return callInstance(unit, p);
}

OSStatus MusicDevicePrepareInstrument(AudioUnit unit, MusicDeviceInstrumentID instrument) {
    ComponentParameters p = call(kMusicDevicePrepareInstrumentSelect);
    p.args.instrument = {instrument};
    return callInstance(unit, p);
}

OSStatus MusicDeviceReleaseInstrument(AudioUnit unit, MusicDeviceInstrumentID instrument) {
    ComponentParameters p = call(kMusicDeviceReleaseInstrumentSelect);
    p.args.instrument = {instrument};
    return callInstance(unit, p);
}

OSStatus MusicDeviceStartNote(AudioUnit unit, MusicDeviceInstrumentID instrument,
                              MusicDeviceGroupID group, NoteInstanceID* outNoteInstanceID,
                              UInt32 offsetSampleFrame, const MusicDeviceNoteParams* params) {
    ComponentParameters p = call(kMusicDeviceStartNoteSelect);
    // The component writes the new note's id through outNoteInstanceID; MusicDeviceStopNote takes
    // such an id to name the note to end.
    p.args.startNote = {instrument, group, outNoteInstanceID, offsetSampleFrame, params};
    return callInstance(unit, p);
}

OSStatus MusicDeviceStopNote(AudioUnit unit, MusicDeviceGroupID group,
                             NoteInstanceID noteInstanceID, UInt32 offsetSampleFrame) {
    ComponentParameters p = call(kMusicDeviceStopNoteSelect);
    p.args.stopNote = {group, noteInstanceID, offsetSampleFrame};
    return callInstance(unit, p);
}
