/*
 * Lets an editor work an Audio Unit through the platform's property, parameter and listener calls.
 * Initializing copies the unit's module and parameter tables and builds a cache for the published
 * parameters. Whether a parameter has a cache then decides its route in both directions: Audio
 * Unit parameter calls with one, a private property per parameter without. Once connected, changes
 * in the unit arrive at the listener procedures and go to extern_setParameter, while the editor's
 * own go out through view_setParameter. The tables must stand before the listeners are registered
 * and must outlive them. Preset and state transfers share a flag that keeps the editor from
 * answering its own preset change.
 */
#include "ZT_AudioUnit/ZT_AU_View_Interface.h"

#include "Platform/CoreFoundation/CoreFoundation.h"
#include "ZT_AudioUnit/ZT_AUProperties.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The byte counts the unit reports are divided by these sizes to get record counts, and the
// records are then read straight into arrays of the matching structs. Each number must therefore
// stay equal to the size of its struct on both sides of the property.
constexpr size_t kModuleRecordSize = 68;
constexpr size_t kParameterRecordSize = 224;
// Listener notifications at most this often (seconds), as the platform's.
constexpr Float32 kNotificationInterval = 0.1f;

// Short display label for a platform unit number. Null means no label here, and buildCache then
// leaves the unit name as it was; custom units never get this far, because buildCache takes their
// name from the parameter information.
const char* unitNameOf(AudioUnitParameterUnit unit) {
    switch (unit) {
        case 2:
            return "T/F";
        case 3:
        case 16:
            return "%";
        case 4:
            return "Secs";
        case 5:
            return "Samps";
        case 6:
        case 15:
            return "Degr.";
        case 8:
            return "Hz";
        case 9:
        case 20:
            return "Cents";
        case 10:
            return "S-T";
        case 11:
        case 12:
            return "MIDI";
        case 13:
            return "dB";
        case 14:
        case 17:
            return "Gain";
        case 18:
            return "L/R";
        case 19:
            return "Mtrs";
        case 21:
            return "8ve";
        case 22:
            return "BPM";
        case 23:
            return "Beats";
        case 24:
            return "msecs";
        case 25:
            return "Ratio";
        default:
            return nullptr;
    }
}

// Copies the text and leaves the reference with the caller, who still has to release it where it
// is owned. The buffer holds 255 bytes of UTF-8 and the terminator; a null string gives an empty
// result.
std::string utf8Of(CFStringRef s) {
    if (s == nullptr) return {};
    char text[256] = {};
    CFStringGetCString(s, text, sizeof text, kCFStringEncodingUTF8);
    return text;
}

}  // namespace

// The cache owns one reference to the array of value strings, handed to it in buildCache, and
// gives it back here.
ZT_AUParameterCache::~ZT_AUParameterCache() {
    if (valueStrings != nullptr) CFRelease(valueStrings);
}

// This extension is the fallback in presentPresetChanged when the file parameter does not belong
// to the present preset.
ZT_AU_View_Interface::ZT_AU_View_Interface(AudioUnit unit) : m_unit(unit) {
    m_presetExtension = "aupreset";
}

// The listeners go first: removing them looks up each parameter's cache to find the address and
// the route it was registered with. With the caches already cleared, published parameters would be
// taken for private ones and stay registered.
ZT_AU_View_Interface::~ZT_AU_View_Interface() {
    if (m_connected) removeNativeConnections();
    releaseParameterInfo();
}

// ---------------------------------------------------------------- tables

void ZT_AU_View_Interface::initialize(ZT_ViewMan* viewMan) {
    // The early returns in this method leave before m_initialized is set, so a unit that does not
    // answer the basic requests never counts as initialized by this call.
    AudioComponentDescription description{};
    if (AudioComponentGetDescription(AudioComponentInstanceGetComponent(m_unit), &description) !=
        noErr)
        return;
    m_componentSubtype = description.componentSubType;

    // Asking for the information alone gives the size in bytes of the whole table, from which the
    // number of records follows.
    UInt32 size = 0;
    OSStatus s = AudioUnitGetPropertyInfo(m_unit, kZTProperty_ModuleInfos, kAudioUnitScope_Global,
                                          0, &size, nullptr);
    if (s != noErr) {
        ZT_STD::printv(
            "well... AudioUnitGetProperty( editAU, 100002, 0, 0, NULL, &numModules ) says %d\n",
            int(s));
        return;
    }
    // A reported size of 680 bytes, for example, means 680 / 68 = 10 modules.
    m_numModules = int32_t(size / kModuleRecordSize);
    if (m_numModules > 0) {
        if (m_modules)
            ZT_STD::printv(
                "Warning: Probably a double Initialize of ZT_AU_View_Interface ( "
                "ModuleInfo != nullptr )");
        m_modules = std::make_unique<ZT_parameterModuleInfo[]>(size_t(m_numModules));
        // The size from the information request is passed on unchanged, so the read may fill up to
        // that many bytes of the array just allocated.
        s = AudioUnitGetProperty(m_unit, kZTProperty_ModuleInfos, kAudioUnitScope_Global, 0,
                                 m_modules.get(), &size);
        if (s != noErr)
            ZT_STD::printv(
                "well... AudioUnitGetProperty( editAU, 100002, 0, 0, &ModuleInfo, &size ) says "
                "%d\n",
                int(s));
        // This changes the editor's copies only; the unit's own records keep their flags.
        for (int32_t i = 0; i < m_numModules; ++i) m_modules[i].moduleFlags |= 0x100;
    }

    // A pointer means something only inside the process it comes from. The unit's process id is
    // compared with ours before the engine's address is requested, so an address from another
    // process is never taken over.
    int64_t pid = 0;
    size = sizeof pid;
    if (AudioUnitGetProperty(m_unit, kZTProperty_ProcessID, kAudioUnitScope_Global, 0, &pid,
                             &size) == noErr &&
        pid == int64_t(getpid())) {
        size = sizeof m_audioManAddress;
        AudioUnitGetProperty(m_unit, kZTProperty_AudioMan, kAudioUnitScope_Global, 0,
                             &m_audioManAddress, &size);
        ZT_STD::printv("Fetched AudioMan sucessfully");
    } else {
        ZT_STD::printv("Failed to fetch ZT_AudioMan");
    }

    s = AudioUnitGetPropertyInfo(m_unit, kZTProperty_ParameterInfos, kAudioUnitScope_Global, 0,
                                 &size, nullptr);
    if (s != noErr) {
        ZT_STD::printv(
            "well... AudioUnitGetProperty( editAU, 100001, 0, 0, NULL, &numParams ) says %d\n",
            int(s));
        return;
    }
    // Same reckoning as for the modules: 2240 bytes would be 2240 / 224 = 10 parameters.
    m_parameterCount = int32_t(size / kParameterRecordSize);
    if (m_parameterCount > 0) {
        if (!m_paramInfo.empty())
            ZT_STD::printv(
                "Warning: Probably a double Initialize of ZT_AU_View_Interface ( "
                "ParamInfo != nullptr )");
        m_parameterCaches.clear();
        // One slot per internal parameter, empty at first. A slot that stays empty marks a
        // parameter reached through its private property, and the listener, read and write code
        // all rely on that.
        m_parameterCaches.resize(size_t(m_parameterCount));
        m_paramInfo.assign(size_t(m_parameterCount), ZT_parameter{});
        s = AudioUnitGetProperty(m_unit, kZTProperty_ParameterInfos, kAudioUnitScope_Global, 0,
                                 m_paramInfo.data(), &size);
        if (s != noErr)
            ZT_STD::printv(
                "well... AudioUnitGetProperty( editAU, 100001, 0, 0, &myAudioMan, &size ) says "
                "%d\n",
                int(s));
    }

    // At this point the module and parameter records are filled but this run's caches and
    // published table are not yet built, so during a first initialization base code can look up
    // internal parameters but gets null for published ones.
    ZT_View_Interface::initialize(viewMan);

    m_numPublished = 0;
    ZT_parameter* selector = nullptr;
    for (int32_t i = 0; i < m_parameterCount; ++i) {
        ZT_parameter& p = m_paramInfo[size_t(i)];
        // Complex parameters are blocks of bytes, not single floats, so they get no cache even
        // when they are flagged as automatable, and cannot become the selector.
        if (p.isComplex()) continue;
        if ((p.flags & ZT_ParamFlag_Automatable) != 0 && p.publishedIndex >= 0) {
            buildCache(i, p.publishedIndex);
            ++m_numPublished;
        }
        // Picks the integer modulation source with the widest range. A later candidate replaces
        // the present one when its range encloses it, equal ranges included: 0..20 takes over from
        // 0..10, but 5..30 does not take over from 0..20.
        if (p.type == k_integer && (p.flags & ZT_ParamFlag_ModSource) != 0 &&
            (selector == nullptr ||
             (p.minValue <= selector->minValue && p.maxValue >= selector->maxValue)))
            selector = &p;
    }
    if (m_numPublished > 0) {
        if (m_publishedToIndex)
            ZT_STD::printv(
                "Warning: Probably a double Initialize of ZT_AU_View_Interface ( "
                "automatableTable != nullptr )");
        m_publishedToIndex = std::make_unique<int32_t[]>(size_t(m_numPublished));
        // Entries without a record stay -1, which getParamInfo turns into null through its range
        // check.
        for (int32_t k = 0; k < m_numPublished; ++k) m_publishedToIndex[k] = -1;
        // A second pass is needed because the table's size is known only after the first has
        // counted. The conditions must match those of the first pass, and the upper bound keeps an
        // index beyond the count from writing outside the table.
        for (int32_t i = 0; i < m_parameterCount; ++i) {
            const ZT_parameter& p = m_paramInfo[size_t(i)];
            if (!p.isComplex() && (p.flags & ZT_ParamFlag_Automatable) != 0 &&
                p.publishedIndex >= 0 && p.publishedIndex < m_numPublished)
                m_publishedToIndex[p.publishedIndex] = i;
        }
    }
    if (selector != nullptr) createModulatorList(selector);
    // Set last, because presentPresetChanged turns notifications away until the tables and lists
    // are complete.
    m_initialized = true;
}

// Two numbers name the same parameter here: index is its place in the internal table and in the
// caches, published is the id the Audio Unit calls use.
void ZT_AU_View_Interface::buildCache(int32_t index, int32_t published) {
    auto cache = std::make_unique<ZT_AUParameterCache>();
    // This address is used again for registering, removing, setting and gestures, so it has to
    // stay the same as long as the cache is registered with a listener.
    cache->address = {m_unit, AudioUnitParameterID(published), kAudioUnitScope_Global, 0};
    UInt32 size = sizeof cache->info;
    // For this property the element argument carries the parameter id. If the call fails the
    // information is zeroed, but the cache is still stored, so the parameter keeps its route
    // through the Audio Unit parameter calls.
    if (AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                             AudioUnitElement(published), &cache->info, &size) != noErr)
        cache->info = {};
    // The string object is preferred to the fixed character array. Its text is copied, the
    // reference is released only when the flag says the caller owns it, and the pointer is cleared
    // because the cache may outlive the string.
    if (cache->info.cfNameString != nullptr) {
        cache->name = utf8Of(cache->info.cfNameString);
        if ((cache->info.flags & kAudioUnitParameterFlag_CFNameRelease) != 0)
            CFRelease(cache->info.cfNameString);
        cache->info.cfNameString = nullptr;
    } else {
        // The character array need not be terminated when it is full, so the length is bounded by
        // the array's size.
        cache->name.assign(cache->info.name, strnlen(cache->info.name, sizeof cache->info.name));
    }
    const AudioUnitParameterUnit unit = cache->info.unit;
    // For an indexed parameter the number of steps comes from the list of value strings when the
    // unit has one, otherwise from the range.
    if (unit == kAudioUnitParameterUnit_Indexed) {
        CFArrayRef strings = nullptr;
        size = sizeof strings;
        if (AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterValueStrings,
                                 kAudioUnitScope_Global, AudioUnitElement(published), &strings,
                                 &size) == noErr &&
            strings != nullptr && CFArrayGetCount(strings) > 0) {
            // The reference passes to the cache here and is released by its destructor, so it must
            // not be released in this branch.
            cache->valueStrings = strings;
            cache->indexedCount = int16_t(CFArrayGetCount(strings));
        } else {
            // An empty array is still a reference we own, and the cache does not take it.
            if (strings != nullptr) CFRelease(strings);
            // Both ends of the range count as steps: 0 to 7 gives 7 - 0 + 1 = 8.
            cache->indexedCount = int16_t(cache->info.maxValue - cache->info.minValue + 1);
        }
    } else if (unit == kAudioUnitParameterUnit_MIDINoteNumber ||
               unit == kAudioUnitParameterUnit_MIDIController) {
        // Notes and controllers are stepped as well but take their count from the range alone: 0
        // to 127 gives 128.
        cache->indexedCount = int16_t(cache->info.maxValue - cache->info.minValue + 1);
    }
    if (unit == kAudioUnitParameterUnit_CustomUnit) {
        cache->unitName = utf8Of(cache->info.unitName);
    } else if (const char* name = unitNameOf(unit)) {
        cache->unitName = name;
    }
    // Storing the cache is what makes the parameter count as published for the rest of the class.
    m_parameterCaches[size_t(index)] = std::move(cache);
}

// Null stands both for an index outside the table and for a parameter without a cache. Callers
// that choose a route on it check the index beforehand or loop within the table.
const ZT_AUParameterCache* ZT_AU_View_Interface::parameterCache(int32_t index) const {
    return index >= 0 && size_t(index) < m_parameterCaches.size()
               ? m_parameterCaches[size_t(index)].get()
               : nullptr;
}

void ZT_AU_View_Interface::releaseParameterInfo() {
    // Clearing the caches runs their destructors, which release the value strings. Pointers from
    // getParamInfo and parameterCache are invalid afterwards.
    m_parameterCaches.clear();
    m_paramInfo.clear();
    m_publishedToIndex.reset();
    m_complexBuffer.clear();
    m_complexBuffer.shrink_to_fit();
}

// Accepts either index space. A published index is first translated: if the table holds 17 at
// place 2, published 2 gives the record of internal parameter 17. Null comes back for an index out
// of range and for a published index no record claimed. The pointer lasts until the table is
// rebuilt or released.
ZT_parameter* ZT_AU_View_Interface::getParamInfo(int32_t index, bool published) {
    if (!m_initialized && m_paramInfo.empty()) return nullptr;
    if (published) {
        if (!m_publishedToIndex || index < 0 || index >= m_numPublished) return nullptr;
        index = m_publishedToIndex[index];
    }
    return index >= 0 && index < m_parameterCount ? &m_paramInfo[size_t(index)] : nullptr;
}

// The second argument is ignored, so the index is always an internal one. Without a value, as when
// disconnected, the result is 0.
float ZT_AU_View_Interface::getParameterValue(int32_t index, bool) {
    const void* v = getParameterValue(index);
    float f = 0.0f;
    if (v != nullptr) std::memcpy(&f, v, sizeof f);
    return f;
}

// ---------------------------------------------------------------- connections

void ZT_AU_View_Interface::buildNativeConnections() {
    // The two listener objects deliver their callbacks on the run loop of the thread that calls
    // this method, in the default mode. That thread has to keep running its loop or no parameter
    // change arrives.
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    OSStatus s =
        AUEventListenerCreate(&eventListenerProc, this, loop, kCFRunLoopDefaultMode,
                              kNotificationInterval, kNotificationInterval, &m_eventListener);
    if (s != noErr)
        ZT_STD::printv(
            "ZT_AU_View_Interface::buildNativeConnections - AUEventListenerCreate failed with "
            "error code %d\n",
            int(s));
    if ((s = AudioUnitAddPropertyListener(m_unit, kAudioUnitProperty_PresentPreset,
                                          &propertyListenProc, this)) != noErr)
        ZT_STD::printv(
            "ZT_AU_View_Interface::buildNativeConnections - AudioUnitAddPropertyListener %d, "
            "Property kAudioUnitProperty_PresentPreset\n",
            int(s));
    if ((s = AudioUnitAddPropertyListener(m_unit, kZTProperty_MidiLearnController,
                                          &propertyListenProc, this)) != noErr)
        ZT_STD::printv(
            "ZT_AU_View_Interface::buildNativeConnections - AudioUnitAddPropertyListener %d, "
            "Property %d (MidiLearnController)\n",
            int(s), int(kZTProperty_MidiLearnController));
    // Kept apart from s, which the loop below overwrites for each parameter.
    const OSStatus created =
        AUListenerCreate(&parameterListenerProc, this, loop, kCFRunLoopDefaultMode,
                         kNotificationInterval, &m_parameterListener);
    if (created != noErr)
        ZT_STD::printv(
            "ZT_AU_View_Interface::buildNativeConnections - AUListenerCreate %d, Property "
            "kCFRunLoopDefaultMode\n",
            int(created));
    // Each parameter is registered by exactly one route: with the parameter listener when it has a
    // cache, otherwise as a listener on its private property. The cache's address also serves as
    // the listener object, and the same pointer is passed again when setting and removing.
    for (int32_t i = 0; i < m_parameterCount; ++i) {
        if (const ZT_AUParameterCache* cache = parameterCache(i)) {
            if ((s = AUListenerAddParameter(m_parameterListener,
                                            const_cast<ZT_AUParameterCache*>(cache),
                                            &cache->address)) != noErr)
                ZT_STD::printv(
                    "ZT_AU_View_Interface::buildNativeConnections - AUListenerAddParameter %d "
                    "paramID: %d AU: %d\n",
                    int(s), int(cache->address.mParameterID), 0);
        } else if (AudioUnitAddPropertyListener(m_unit,
                                                kZTProperty_ParameterValue + AudioUnitPropertyID(i),
                                                &propertyListenProc, this) != noErr ||
                   created != noErr) {
            ZT_STD::printv(
                "ZT_AU_View_Interface::buildNativeConnections - AudioUnitAddPropertyListener err: "
                "%d paramID: %d\n",
                int(created), int(i));
        }
    }
    // The callbacks do nothing until this tag is in place, so notifications that arrive during
    // registration are dropped.
    m_interfaceTag = kInterfaceTag;
    m_connected = true;
}

void ZT_AU_View_Interface::removeNativeConnections() {
    // Cleared before anything is removed, so a callback that still comes in during the removal
    // finds the wrong tag and returns.
    m_interfaceTag = 0;
    OSStatus s = noErr;
    if (m_eventListener != nullptr && (s = AUListenerDispose(m_eventListener)) != noErr)
        ZT_STD::printv(
            "ZT_AU_View_Interface::~ZT_AU_View_Interface() AUListenerDispose error: %d\n", int(s));
    m_eventListener = nullptr;
    if ((s = AudioUnitRemovePropertyListenerWithUserData(m_unit, kAudioUnitProperty_PresentPreset,
                                                         &propertyListenProc, this)) != noErr)
        ZT_STD::printv(
            "AudioUnitRemovePropertyListenerWithUserData error %d "
            "(kAudioUnitProperty_PresentPreset)\n",
            int(s));
    if ((s = AudioUnitRemovePropertyListenerWithUserData(m_unit, kZTProperty_MidiLearnController,
                                                         &propertyListenProc, this)) != noErr)
        ZT_STD::printv(
            "AudioUnitRemovePropertyListenerWithUserData error %d (propertyID:%d "
            "(MidiLearnController))\n",
            int(s), int(kZTProperty_MidiLearnController));
    // Mirrors the loop in buildNativeConnections. Caches and parameter count must be the same as
    // then, because the route, object and address have to match the registration to be removed.
    for (int32_t i = 0; i < m_parameterCount; ++i) {
        if (const ZT_AUParameterCache* cache = parameterCache(i)) {
            if (m_parameterListener != nullptr &&
                (s = AUListenerRemoveParameter(m_parameterListener,
                                               const_cast<ZT_AUParameterCache*>(cache),
                                               &cache->address)) != noErr)
                ZT_STD::printv("AUListenerRemoveParameter error %d (paramID: %d)\n", int(s),
                               int(cache->address.mParameterID));
        } else if ((s = AudioUnitRemovePropertyListenerWithUserData(
                        m_unit, kZTProperty_ParameterValue + AudioUnitPropertyID(i),
                        &propertyListenProc, this)) != noErr) {
            ZT_STD::printv("AudioUnitRemovePropertyListenerWithUserData error %d (paramID: %d)\n",
                           int(s), int(i));
        }
    }
    // Disposed of only now, since the loop above still needs it to remove the parameters one by
    // one.
    if (m_parameterListener != nullptr && (s = AUListenerDispose(m_parameterListener)) != noErr)
        ZT_STD::printv("AUListenerDispose error %d\n", int(s));
    m_parameterListener = nullptr;
    m_connected = false;
}

// Receives the present preset, the MIDI learn controller and the values of parameters without a
// cache. The user pointer is the interface itself, and the tag check lets calls through only while
// the connection stands.
void ZT_AU_View_Interface::propertyListenProc(void* self, AudioUnit, AudioUnitPropertyID id,
                                              AudioUnitScope scope, AudioUnitElement element) {
    auto* door = static_cast<ZT_AU_View_Interface*>(self);
    if (door == nullptr || door->m_interfaceTag != kInterfaceTag) return;
    if (scope != kAudioUnitScope_Global || element != 0) return;
    if (id == kZTProperty_MidiLearnController) {
        int32_t controller = 0;
        UInt32 size = sizeof controller;
        if (AudioUnitGetProperty(door->m_unit, id, scope, element, &controller, &size) != noErr)
            controller = 0;
        door->resetMidiLearnSelection();
        return;
    }
    if (id == kAudioUnitProperty_PresentPreset) {
        door->presentPresetChanged();
        return;
    }
    // The parameter's index is its distance from the start of the range: start + 5 is internal
    // parameter 5. The upper bound matters because another group of properties begins there.
    if (id >= kZTProperty_ParameterValue && id < kZTProperty_ParameterRecord) {
        const int32_t i = int32_t(id - kZTProperty_ParameterValue);
        if (door->getParamInfo(i, false) == nullptr) {
            ZT_STD::printv("WTF? - ZT_AUPropertyListenProc for non-existing Param %d", i);
            return;
        }
        // The notification carries no value, so it is read back from the unit. The pointer refers
        // to a buffer of this object and has to be used before the next read.
        if (void* value = door->getParameterValue(i)) door->extern_setParameter(i, value, false);
    }
}

// Receives the parameters registered with a cache. Unlike a property notification it brings the
// new value along, so nothing is read back from the unit.
void ZT_AU_View_Interface::parameterListenerProc(void* self, void*,
                                                 const AudioUnitParameter* parameter,
                                                 AudioUnitParameterValue value) {
    auto* door = static_cast<ZT_AU_View_Interface*>(self);
    if (door == nullptr) {
        ZT_STD::printv("dead end call - NULL!\n");
        return;
    }
    if (door->m_interfaceTag != kInterfaceTag) {
        ZT_STD::printv("dead end call!\n");
        return;
    }
    // Ids below the base are published indices, those from the base on are internal ones: with a
    // base of 10000, id 42 is published parameter 42 and id 10042 is internal parameter 42. The
    // flag has to travel with the index, as the same number means different parameters in the two
    // spaces.
    const bool published = parameter->mParameterID < kZTInternalParameterBase;
    const int32_t index = int32_t(published ? parameter->mParameterID
                                            : parameter->mParameterID - kZTInternalParameterBase);
    const ZT_parameter* record = door->getParamInfo(index, published);
    if (record == nullptr) {
        ZT_STD::printv("WTF? - ZT_AUParameterListenerProc for non-existing Param %d", index);
        return;
    }
    if (record->isComplex())
        ZT_STD::printv("WTF? - ZT_AUParameterListenerProc for k_complex Param %d", index);
    door->extern_setParameter(index, &value, published);
}

void ZT_AU_View_Interface::eventListenerProc(void* self, void*, const AudioUnitEvent* event, UInt64,
                                             AudioUnitParameterValue value) {
    ZT_STD::printv("enter ZT_AUEventListenerProc\n");
    auto* door = static_cast<ZT_AU_View_Interface*>(self);
    if (door != nullptr && door->m_interfaceTag == kInterfaceTag && event != nullptr) {
        // Translates the id into index and index space just as parameterListenerProc does.
        if (event->mEventType == kAudioUnitEvent_ParameterValueChange) {
            const AudioUnitParameterID id = event->mArgument.mParameter.mParameterID;
            const bool published = id < kZTInternalParameterBase;
            door->extern_setParameter(int32_t(published ? id : id - kZTInternalParameterBase),
                                      &value, published);
        } else if (event->mEventType == kAudioUnitEvent_PropertyChange) {
            const AudioUnitPropertyID id = event->mArgument.mProperty.mPropertyID;
            if (id >= kZTProperty_ParameterValue && id < kZTProperty_ParameterRecord) {
                // Read into a local variable and not through getParameterValue, which would
                // overwrite the shared value slot.
                float v = 0.0f;
                UInt32 size = sizeof v;
                AudioUnitGetProperty(door->m_unit, id, kAudioUnitScope_Global, 0, &v, &size);
                door->extern_setParameter(int32_t(id - kZTProperty_ParameterValue), &v, false);
            }
        }
    }
    ZT_STD::printv("leave ZT_AUEventListenerProc\n");
}

// ---------------------------------------------------------------- values

void ZT_AU_View_Interface::view_setParameter(int32_t index, void* value) {
    // Nothing is sent before the listeners are in place, since the route for published parameters
    // needs the parameter listener as sender.
    if (!m_connected || value == nullptr) return;
    const ZT_parameter* p = getParamInfo(index, false);
    if (p == nullptr) return;
    const AudioUnitPropertyID property = kZTProperty_ParameterValue + AudioUnitPropertyID(index);
    OSStatus s = noErr;
    // For a complex parameter maxValue is not a limit but the size of its data in bytes, so value
    // must point to at least that many.
    if (p->isComplex()) {
        if ((s = AudioUnitSetProperty(m_unit, property, kAudioUnitScope_Global, 0, value,
                                      UInt32(p->maxValue))) != noErr)
            ZT_STD::printv("setting complex param err: %d\n", int(s));
    } else if (const ZT_AUParameterCache* cache = parameterCache(index)) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // The host and every other listener hear it; this editor does not.
        if ((s = AUParameterSet(m_parameterListener, const_cast<ZT_AUParameterCache*>(cache),
                                &cache->address, v, 0)) != noErr)
            ZT_STD::printv("got an error: %d\n", int(s));
    } else if ((s = AudioUnitSetProperty(m_unit, property, kAudioUnitScope_Global, 0, value,
                                         sizeof(float))) != noErr) {
        ZT_STD::printv("setting private param err: %d\n", int(s));
    }
    // The base class is told in all three cases, even when the unit refused the value and the
    // error was only logged.
    ZT_View_Interface::view_setParameter(index, value);
}

// The index is an internal one. The result points into this object, either to the value slot or to
// the complex buffer, and is overwritten by the next call; callers that need it longer must copy
// it.
void* ZT_AU_View_Interface::getParameterValue(int32_t index) {
    if (!m_connected) {
        ZT_STD::printv("ALERT! ZT_AU_View_Interface::getParameterValue() but AU is disconnected");
        return nullptr;
    }
    const ZT_parameter* p = getParamInfo(index, false);
    if (p == nullptr) return nullptr;
    const AudioUnitPropertyID property = kZTProperty_ParameterValue + AudioUnitPropertyID(index);
    if (p->isComplex()) {
        // The byte size comes from maxValue: 256.0 asks for 256 bytes. Anything below 1 becomes 0,
        // which also keeps a negative number from being converted to a huge size.
        const size_t size = p->maxValue >= 1.0f ? size_t(p->maxValue) : 0;
        // The buffer is shared by all complex parameters and only grows here. Growing may move it,
        // which invalidates pointers handed out earlier.
        if (m_complexBuffer.size() < size) m_complexBuffer.resize(size);
        // The whole buffer is cleared, not just the part asked for, so a short or failed answer
        // leaves zeros and not the bytes of the parameter read before.
        std::fill(m_complexBuffer.begin(), m_complexBuffer.end(), 0);
        UInt32 room = UInt32(size);
        AudioUnitGetProperty(m_unit, property, kAudioUnitScope_Global, 0, m_complexBuffer.data(),
                             &room);
        return m_complexBuffer.data();
    }
    // Reset first, so that a failed read gives 0 and not the value of another parameter.
    m_valueSlot = 0.0f;
    if (const ZT_AUParameterCache* cache = parameterCache(index)) {
        AudioUnitGetParameter(m_unit, cache->address.mParameterID, kAudioUnitScope_Global, 0,
                              &m_valueSlot);
    } else {
        UInt32 size = sizeof m_valueSlot;
        AudioUnitGetProperty(m_unit, property, kAudioUnitScope_Global, 0, &m_valueSlot, &size);
    }
    return &m_valueSlot;
}

void ZT_AU_View_Interface::getParameterValue(int32_t index, void* value, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    if (!m_connected) {
        ZT_STD::printv(
            "ALERT! ZT_AU_View_Interface::getParameterValue( int inParamID, float* "
            "inValue, char* outString ) but AU is disconnected");
        return;
    }
    // Without a given value the current one is shown. If that cannot be had either, for example
    // because the index is unknown, the text becomes "void".
    if (value == nullptr) value = getParameterValue(index);
    if (value == nullptr) {
        std::snprintf(text, size, "void");
        return;
    }
    const ZT_parameter* p = getParamInfo(index, false);
    float v = 0.0f;
    // The data of a complex parameter is not a float, so it is left alone here and passed on as a
    // pointer.
    if (p == nullptr || !p->isComplex()) std::memcpy(&v, value, sizeof v);
    // The text of integer parameters comes from the unit. The request travels both ways in one
    // buffer: index and value go in, and the text comes back in the same struct. Other types are
    // formatted by the base class.
    if (p != nullptr && p->type == k_integer) {
        ZT_AUValueTextRequest request{};
        request.index = index;
        request.value = v;
        UInt32 room = sizeof request;
        const OSStatus s = AudioUnitGetProperty(m_unit, kZTProperty_ValueText,
                                                kAudioUnitScope_Global, 0, &request, &room);
        if (s == noErr)
            std::snprintf(text, size, "%.*s", int(sizeof request.text), request.text);
        else
            std::snprintf(text, size, "err %d", int(s));
        return;
    }
    ZT_View_Interface::getParameterValue(index, value, text, size);
}

void ZT_AU_View_Interface::setParameterGesture(int32_t index, bool begin) {
    if (!m_connected) return;
    // Gestures exist for parameters with a cache only, as the event needs an Audio Unit parameter
    // address. They tell the host when the user takes hold of a control and lets go, which it uses
    // when recording automation.
    const ZT_AUParameterCache* cache = parameterCache(index);
    if (cache == nullptr) return;
    AudioUnitEvent event{};
    event.mEventType = begin ? kAudioUnitEvent_BeginParameterChangeGesture
                             : kAudioUnitEvent_EndParameterChangeGesture;
    event.mArgument.mParameter = cache->address;
    const OSStatus s = AUEventListenerNotify(m_eventListener, this, &event);
    if (s != noErr)
        ZT_STD::printv("setParameterGesture couldn't send... %d param: %d\n", int(s),
                       int(cache->address.mParameterID));
}

void ZT_AU_View_Interface::getProcessDescription(ZT_ProcessDescription* description) {
    if (!m_connected) {
        ZT_STD::printv(
            "ALERT! ZT_AU_View_Interface::getProcessDescription() but AU is disconnected");
        return;
    }
    UInt32 size = sizeof *description;
    if (AudioUnitGetProperty(m_unit, kZTProperty_ProcessDescription, kAudioUnitScope_Global, 0,
                             description, &size) != noErr)
        ZT_STD::printv("unable to retrieve plugin info...");
}

// ---------------------------------------------------------------- presets and states

void ZT_AU_View_Interface::nativePresetChanged(const char* name) {
    // Has to be set before the property is written, because the notification may already come back
    // during that call. presentPresetChanged clears it and skips one update.
    m_presetChangeFromEditor = true;
    // A negative preset number marks a user preset, which is identified by its name and not by a
    // place in the factory list.
    AUPreset preset{
        -1, CFStringCreateWithCString(nullptr, name != nullptr ? name : "", kCFStringEncodingUTF8)};
    AudioUnitSetProperty(m_unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                         &preset, sizeof preset);
    if (preset.presetName != nullptr) CFRelease(preset.presetName);
}

void ZT_AU_View_Interface::presentPresetChanged() {
    if (!m_initialized) {
        ZT_STD::printv("ZT_AU_View_Interface::presentPresetChanged: I am not initialized!");
        return;
    }
    if (!m_connected) return;
    AUPreset preset{};
    UInt32 size = sizeof preset;
    if (AudioUnitGetProperty(m_unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                             &preset, &size) != noErr)
        return;
    // The text is copied before the reference is released. The release comes ahead of the flag
    // check below so that the early return does not leak the string.
    const std::string name = utf8Of(preset.presetName);
    if (preset.presetName != nullptr) CFRelease(preset.presetName);
    // The flag swallows a single notification; the next one is treated as a change from outside
    // the editor.
    if (m_presetChangeFromEditor) {
        m_presetChangeFromEditor = false;
        return;
    }
    // The unit reports only a name, so the extension is taken from the PFile parameter if that
    // file belongs to this preset. With "Warm Pad.fxp" and the name "Warm Pad" it becomes "fxp";
    // with any other name the default stays.
    std::string extension = m_presetExtension;
    if (ZT_parameter* file = findParameter("PCore", "PFile")) {
        const auto* text = static_cast<const char*>(getParameterValue(file->ParamID));
        const std::string path = text != nullptr ? std::string(text, strnlen(text, 255)) : "";
        // Five characters are the least for a one-letter name with a dot and a three-letter
        // extension, as in "a.fxp". Anything shorter keeps the default.
        if (path.size() >= 5) {
            // The last dot counts, so "Pad.v2.fxp" splits into "Pad.v2" and "fxp". Without a dot
            // the whole path is compared with the name and the extension is empty on a match.
            const size_t dot = path.rfind('.');
            extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
            if (name != (dot == std::string::npos ? path : path.substr(0, dot)))
                extension = m_presetExtension;
        }
    }
    if (ModulePresetList* list = findModulePresetList("Presets"))
        ZT_PresetLists::setPendingSelection(list, name.c_str(), extension.c_str());
}

// Points the SelMod parameter at a module before its state is transferred, or sets it back to 0
// when select is false. The result says whether the name belongs to a list of the right kind, not
// whether the selection worked, so the callers run the second, resetting call even after a module
// was not found.
bool ZT_AU_View_Interface::selectModule(const char* moduleName, bool select, bool log) {
    ModulePresetList* list =
        moduleName != nullptr && moduleName[0] != 0 ? findModulePresetList(moduleName) : nullptr;
    if (list == nullptr || ZT_PresetLists::kind(list) != 2) return false;
    ZT_parameter* selMod = findParameter("PCore", "SelMod");
    if (selMod == nullptr) {
        if (log) ZT_STD::printv("findParameter ( PCore, SelMod ) FAILED");
        return true;
    }
    float index = 0.0f;
    if (select) {
        const ZT_parameterModuleInfo* module = findModuleByLongName(moduleName);
        if (module == nullptr) {
            if (log) ZT_STD::printv("getStateInfo Module not found: %s", moduleName);
            return true;
        }
        index = float(module->moduleIndex);
        if (log) ZT_STD::printv("setting ModuleSelect %f - %s\n", double(index), moduleName);
    }
    // Goes out like any edit in the editor, and therefore has no effect while the unit is
    // disconnected.
    view_setParameter(selMod->ParamID, &index);
    return true;
}

std::vector<uint8_t> ZT_AU_View_Interface::getStateInfo(const char* moduleName) {
    // The selection must come before the size request, because the unit already produces the state
    // when it is asked for the size.
    const bool moduleList = selectModule(moduleName, true, true);
    std::vector<uint8_t> bytes;
    UInt32 size = 0;
    // Size request and read belong together: the unit keeps the state from the first call until
    // the second fetches it. Nothing that asks for another state should come between them.
    if (AudioUnitGetPropertyInfo(m_unit, kZTProperty_ModuleState, kAudioUnitScope_Global, 0, &size,
                                 nullptr) == noErr &&
        size > 0) {
        bytes.assign(size, 0);
        if (AudioUnitGetProperty(m_unit, kZTProperty_ModuleState, kAudioUnitScope_Global, 0,
                                 bytes.data(), &size) == noErr)
            bytes.resize(size);
        else
            bytes.clear();
    }
    if (moduleList) selectModule(moduleName, false, false);
    return bytes;
}

void ZT_AU_View_Interface::setStateInfo(const void* data, int32_t size, const char* moduleName,
                                        int32_t) {
    // A size of 0 is let through to the unit; only a null pointer or a negative size stops here.
    if (data == nullptr || size < 0) return;
    // Loading a state can make the unit announce a new preset name. The flag is set beforehand so
    // that this echo does not change the selection in the preset list.
    m_presetChangeFromEditor = true;
    const bool moduleList = selectModule(moduleName, true, false);
    AudioUnitSetProperty(m_unit, kZTProperty_ModuleState, kAudioUnitScope_Global, 0, data,
                         UInt32(size));
    // Sets the selection back to 0, so that later state calls are not still aimed at this module.
    if (moduleList) selectModule(moduleName, false, false);
}

std::vector<uint8_t> ZT_AU_View_Interface::createNativePreset() {
    const std::string name = ZT_PresetLists::currentPresetName(findModulePresetList("Presets"));
    return createNativePreset(name.c_str());
}

std::vector<uint8_t> ZT_AU_View_Interface::createNativePreset(const char* presetName) {
    // The unit hands over a reference that belongs to the caller, which is why it is released as
    // soon as the copy is made.
    CFPropertyListRef classInfo = nullptr;
    UInt32 size = sizeof classInfo;
    if (AudioUnitGetProperty(m_unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                             &classInfo, &size) != noErr ||
        classInfo == nullptr)
        return {};
    // The name is entered in a mutable copy, so the dictionary received from the unit is not
    // changed. The copy is shallow; the state data inside is shared and not duplicated.
    CFMutableDictionaryRef copy =
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(classInfo));
    CFRelease(classInfo);
    if (copy == nullptr) return {};
    CFStringRef name = CFStringCreateWithCString(nullptr, presetName != nullptr ? presetName : "",
                                                 kCFStringEncodingUTF8);
    if (name != nullptr) {
        // The dictionary retains the string, so our own reference can be released right away. It
        // replaces whatever name the unit had entered.
        CFDictionarySetValue(copy, CFSTR("name"), name);
        CFRelease(name);
    }
    // Writes the dictionary as an XML property list, the form in which preset files of Audio Units
    // are stored.
    CFDataRef data =
        CFPropertyListCreateData(nullptr, copy, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(copy);
    std::vector<uint8_t> bytes;
    if (data != nullptr) {
        const UInt8* p = CFDataGetBytePtr(data);
        // The bytes belong to the data object and have to be copied before it is released. If no
        // data could be made, the result is an empty vector.
        bytes.assign(p, p + CFDataGetLength(data));
        CFRelease(data);
    }
    return bytes;
}
