// AUBase: the present preset and the class-info dictionary.
//
// The "data" entry keeps the parameter values of every element that has
// any, as the platform lays them out: per element, big-endian, the scope,
// the element number and the parameter count (32 bits each), then per
// parameter its id (32 bits) and value (32-bit float bits).
#include "Platform/AudioUnit/AUBase.h"

#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFNumber.h"

#include <bit>
#include <cmath>
#include <optional>
#include <string>

namespace ZT_AU {

namespace {

using ZT_CF::Ref;

// Writes the most significant byte first by shifting, so the layout does not depend on the
// machine's own byte order. For 0x00000102 the bytes pushed are 00, 00, 01, 02.
void appendBE32(std::vector<UInt8>& out, UInt32 v) {
    out.push_back(UInt8(v >> 24));
    out.push_back(UInt8(v >> 16));
    out.push_back(UInt8(v >> 8));
    out.push_back(UInt8(v));
}

// Has no bounds check: the caller must know that at + 4 lies within the vector, as
// RestoreParameterData makes sure before each read. Every byte is widened to UInt32 before the
// shift, since a plain UInt8 would be promoted to a signed int.
UInt32 readBE32(const std::vector<UInt8>& in, size_t at) {
    return (UInt32(in[at]) << 24) | (UInt32(in[at + 1]) << 16) | (UInt32(in[at + 2]) << 8) |
           UInt32(in[at + 3]);
}

// The value behind v must have exactly the C type that `type` names. The dictionaries passed here
// retain their values, so the number lives on after the local Ref lets go of it.
void setNumber(CFMutableDictionaryRef dict, CFStringRef key, CFNumberType type, const void* v) {
    Ref<CFNumberRef> number(CFNumberCreate(nullptr, type, v));
    CFDictionarySetValue(dict, key, number.get());
}

// A four-character code as the dictionary holds it: hosts write it signed
// (what the platform's code does) or, now and then, unsigned.
bool codeMatches(CFTypeRef value, OSType code) {
    // Reading into 64 bits keeps the signed and the unsigned spelling apart from any value that
    // merely shares the low 32 bits.
    SInt64 v = 0;
    auto number = ZT_CF::cast<CFNumberRef>(value);
    if (!number || number->isFloat() || !CFNumberGetValue(number, kCFNumberSInt64Type, &v))
        return false;
    // The two tests differ only for codes with the top bit set: 0x80000001 is accepted as
    // -2147483647 and as 2147483649. For other codes both sides give the same number.
    return v == SInt64(SInt32(code)) || v == SInt64(code);
}

// True when the key is absent or its value has the right type, so false means present but of the
// wrong type.
bool isOptional(CFDictionaryRef dict, CFStringRef key, CFTypeID type) {
    CFTypeRef v = CFDictionaryGetValue(dict, key);
    return !v || CFGetTypeID(v) == type;
}

}  // namespace

// ---------------------------------------------------------------- presets

OSStatus AUBase::GetPresets(CFArrayRef*) const {
    // The base class has no factory presets; the out pointer is left untouched.
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::NewFactoryPresetSet(const AUPreset&) {
    return kAudioUnitErr_InvalidProperty;
}

// Custom and factory presets are stored the same way; only the number in the preset tells them
// apart.
OSStatus AUBase::NewCustomPresetSet(const AUPreset& preset) {
    return SetAFactoryPresetAsCurrent(preset);
}

OSStatus AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset) {
    auto name = ZT_CF::cast<CFStringRef>(preset.presetName);
    if (!name) return kAudioUnitErr_InvalidPropertyValue;
    // The reference is taken before the lock and before any change, so the member never holds a
    // name that the caller could release under it.
    Ref<CFStringRef> kept = Ref<CFStringRef>::retain(name);
    {
        // Number and name change under one lock, so CopyCurrentPreset cannot pair the new number
        // with the old name.
        std::lock_guard<std::mutex> lock(mPresetMutex);
        mPresetNumber = preset.presetNumber;
        std::swap(mPresetName, kept);
    }
    return noErr;  // the old name is released here, outside the lock
}

// The caller owns one reference to the returned name and must release it, as SaveState does. The
// retain has to happen under the lock: otherwise a preset change on another thread could free the
// name between reading and retaining it.
AUPreset AUBase::CopyCurrentPreset() const {
    std::lock_guard<std::mutex> lock(mPresetMutex);
    CFRetain(mPresetName.get());
    return AUPreset{mPresetNumber, mPresetName.get()};
}

// ---------------------------------------------------------------- saving

OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
    // outData is written only at the very end, when the dictionary is complete, and the caller
    // then owns the dictionary.
    if (!outData) return paramErr;
    const AudioComponentDescription desc = GetComponentDescription();
    Ref<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));

    // Version 0 is the one value that RestoreState accepts when the key is present. The codes are
    // stored signed, which is one of the two forms codeMatches takes.
    SInt32 version = 0, type = SInt32(desc.componentType), subtype = SInt32(desc.componentSubType),
           manufacturer = SInt32(desc.componentManufacturer);
    setNumber(dict.get(), CFSTR("version"), kCFNumberSInt32Type, &version);
    setNumber(dict.get(), CFSTR("type"), kCFNumberSInt32Type, &type);
    setNumber(dict.get(), CFSTR("subtype"), kCFNumberSInt32Type, &subtype);
    setNumber(dict.get(), CFSTR("manufacturer"), kCFNumberSInt32Type, &manufacturer);

    std::vector<UInt8> bytes;
    for (AudioUnitScope s = kAudioUnitScope_Global; s <= kAudioUnitScope_Group; ++s) {
        AUScope& scope = GetScope(s);
        for (UInt32 i = 0; i < scope.GetNumberOfElements(); ++i) {
            AUElement* e = scope.GetElement(i);
            UInt32 count = e->GetNumberOfParameters();
            // An element without parameters leaves no record at all, so the reader must rely on
            // the scope and element numbers in each record, not on its position.
            if (count == 0) continue;
            std::vector<AudioUnitParameterID> ids(count);
            e->GetParameterList(ids.data());
            // One record takes 12 bytes of header and 8 per parameter: an element with two
            // parameters adds 12 + 2 * 8 = 28 bytes.
            appendBE32(bytes, s);
            appendBE32(bytes, i);
            appendBE32(bytes, count);
            for (AudioUnitParameterID id : ids) {
                appendBE32(bytes, id);
                appendBE32(bytes, std::bit_cast<UInt32>(e->GetParameter(id)));
            }
        }
    }
    // A unit without parameters still gets a "data" entry, with zero bytes; RestoreParameterData
    // reads that as nothing to change.
    Ref<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
    CFDictionarySetValue(dict.get(), CFSTR("data"), data.get());
    AUPreset preset = CopyCurrentPreset();
    CFDictionarySetValue(dict.get(), CFSTR("name"), preset.presetName);
    // The dictionary holds its own reference by now, so the one from CopyCurrentPreset is given
    // back.
    CFRelease(preset.presetName);

    // Render quality and CPU load only when the unit answers them.
    UInt32 size = 0;
    bool writable = false;
    UInt32 quality = 0;
    Float32 load = 0;
    // The size is compared before the value is fetched because DispatchGetProperty is not told how
    // much room there is; a larger value would be written past the local variable.
    if (DispatchGetPropertyInfo(kAudioUnitProperty_RenderQuality, kAudioUnitScope_Global, 0, size,
                                writable) == noErr &&
        size == sizeof quality &&
        DispatchGetProperty(kAudioUnitProperty_RenderQuality, kAudioUnitScope_Global, 0,
                            &quality) == noErr) {
        SInt32 q = SInt32(quality);
        setNumber(dict.get(), CFSTR("render-quality"), kCFNumberSInt32Type, &q);
    }
    if (DispatchGetPropertyInfo(kAudioUnitProperty_CPULoad, kAudioUnitScope_Global, 0, size,
                                writable) == noErr &&
        size == sizeof load &&
        DispatchGetProperty(kAudioUnitProperty_CPULoad, kAudioUnitScope_Global, 0, &load) == noErr)
        setNumber(dict.get(), CFSTR("cpu-load"), kCFNumberFloat32Type, &load);

    // Names are grouped by scope, with the scope number as decimal text for the key, so the global
    // scope is found under "0". RestoreElementNames builds its keys the same way.
    Ref<CFMutableDictionaryRef> names(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (AudioUnitScope s = kAudioUnitScope_Global; s <= kAudioUnitScope_Group; ++s) {
        Ref<CFDictionaryRef> scopeNames = GetScope(s).CopyElementNames();
        if (scopeNames)
            CFDictionarySetValue(names.get(), ZT_CF::makeString(std::to_string(s)).get(),
                                 scopeNames.get());
    }
    // Without any names the entry is left out, which RestoreState accepts.
    if (CFDictionaryGetCount(names.get()) > 0)
        CFDictionarySetValue(dict.get(), CFSTR("element-name"), names.get());

    *outData = dict.release();
    return noErr;
}

// ---------------------------------------------------------------- restoring

CFDictionaryRef AUBase::ClassInfoDictionary(CFPropertyListRef plist) const {
    // The result is borrowed from plist, not retained, and is valid only as long as plist is. Null
    // means the state is not for this unit: it is no dictionary, it has a "part" entry, or one of
    // the three codes differs.
    auto dict = ZT_CF::cast<CFDictionaryRef>(plist);
    if (!dict || CFDictionaryContainsKey(dict, CFSTR("part"))) return nullptr;
    const AudioComponentDescription desc = GetComponentDescription();
    if (!codeMatches(CFDictionaryGetValue(dict, CFSTR("type")), desc.componentType) ||
        !codeMatches(CFDictionaryGetValue(dict, CFSTR("subtype")), desc.componentSubType) ||
        !codeMatches(CFDictionaryGetValue(dict, CFSTR("manufacturer")), desc.componentManufacturer))
        return nullptr;
    return dict;
}

void AUBase::RestoreElementNames(CFDictionaryRef elementNames) {
    if (!elementNames) return;
    // Scopes that have no entry, or one that is no dictionary, keep their names.
    for (AudioUnitScope s = kAudioUnitScope_Global; s <= kAudioUnitScope_Group; ++s) {
        auto names = ZT_CF::cast<CFDictionaryRef>(
            CFDictionaryGetValue(elementNames, ZT_CF::makeString(std::to_string(s)).get()));
        if (names) GetScope(s).RestoreElementNames(names);
    }
}

OSStatus AUBase::RestoreParameterData(CFDataRef data) {
    struct Change {
        AUElement* element;
        AudioUnitParameterID id;
        AudioUnitParameterValue value;
    };
    // Read everything before changing anything: a record that runs past
    // the end, or a value that is no number, refuses the whole state.
    const std::vector<UInt8>& b = data->bytes();
    std::vector<Change> changes;
    size_t pos = 0;
    while (pos < b.size()) {
        // pos never passes b.size(), so this subtraction cannot wrap around.
        if (b.size() - pos < 12) return kAudioUnitErr_InvalidPropertyValue;
        const UInt32 scope = readBE32(b, pos), element = readBE32(b, pos + 4),
                     count = readBE32(b, pos + 8);
        pos += 12;
        // The room is divided instead of multiplying the count, because count * 8 can wrap in 32
        // bits: 0x20000000 * 8 gives 0 and would pass. With 16 bytes left, a count of 2 is
        // accepted and 3 is refused.
        if (count > (b.size() - pos) / 8) return kAudioUnitErr_InvalidPropertyValue;
        // The element may be null; its values are still read and checked so that pos reaches the
        // next record.
        AUElement* e = GetElement(scope, element);
        for (UInt32 i = 0; i < count; ++i, pos += 8) {
            const AudioUnitParameterID id = readBE32(b, pos);
            const auto value = std::bit_cast<AudioUnitParameterValue>(readBE32(b, pos + 4));
            if (!std::isfinite(value)) return kAudioUnitErr_InvalidPropertyValue;
            // Parameters the unit does not have (any more) are passed over.
            if (e && e->HasParameter(id)) changes.push_back({e, id, value});
        }
    }
    // Nothing can refuse the state from here on. The changes run in stored order, so for a
    // parameter listed twice the later value is set last.
    for (const Change& c : changes) c.element->SetParameter(c.id, c.value);
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef plist, bool) {
    CFDictionaryRef dict = ClassInfoDictionary(plist);
    if (!dict) return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef version = CFDictionaryGetValue(dict, CFSTR("version"));
    // A missing version is accepted; a present one must be a number that converts to 0.
    SInt32 v = -1;
    if (version &&
        (!ZT_CF::cast<CFNumberRef>(version) ||
         !CFNumberGetValue(ZT_CF::cast<CFNumberRef>(version), kCFNumberSInt32Type, &v) || v != 0))
        return kAudioUnitErr_InvalidPropertyValue;
    // All types are checked before the first change, so a wrong entry near the end cannot leave
    // the unit half restored.
    if (!isOptional(dict, CFSTR("data"), CFDataGetTypeID()) ||
        !isOptional(dict, CFSTR("name"), CFStringGetTypeID()) ||
        !isOptional(dict, CFSTR("render-quality"), CFNumberGetTypeID()) ||
        !isOptional(dict, CFSTR("cpu-load"), CFNumberGetTypeID()) ||
        !isOptional(dict, CFSTR("element-name"), CFDictionaryGetTypeID()))
        return kAudioUnitErr_InvalidPropertyValue;

    // The parameter data goes first because it is the last step that can refuse the state; on
    // failure the preset, quality, load and names are still untouched.
    if (auto data = ZT_CF::cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("data")))) {
        OSStatus result = RestoreParameterData(data);
        if (result != noErr) return result;
    }
    // Negative preset numbers stand for user presets by platform convention. Listeners of
    // PresentPreset hear of it only when the preset was taken, those of CurrentPreset in either
    // case.
    if (auto name = ZT_CF::cast<CFStringRef>(CFDictionaryGetValue(dict, CFSTR("name")))) {
        if (NewCustomPresetSet(AUPreset{-1, name}) == noErr)
            PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
        PropertyChanged(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0);
    }
    // A unit that refuses the quality does not fail the restore; it just sends no notification.
    // The CPU load below is handled alike.
    if (auto quality =
            ZT_CF::cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("render-quality")))) {
        UInt32 q = 0;
        CFNumberGetValue(quality, kCFNumberSInt32Type, &q);
        if (DoSetProperty(kAudioUnitProperty_RenderQuality, kAudioUnitScope_Global, 0, &q,
                          sizeof q) == noErr)
            PropertyChanged(kAudioUnitProperty_RenderQuality, kAudioUnitScope_Global, 0);
    }
    if (auto load = ZT_CF::cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("cpu-load")))) {
        Float32 l = 0;
        CFNumberGetValue(load, kCFNumberFloat32Type, &l);
        if (DoSetProperty(kAudioUnitProperty_CPULoad, kAudioUnitScope_Global, 0, &l, sizeof l) ==
            noErr)
            PropertyChanged(kAudioUnitProperty_CPULoad, kAudioUnitScope_Global, 0);
    }
    RestoreElementNames(
        ZT_CF::cast<CFDictionaryRef>(CFDictionaryGetValue(dict, CFSTR("element-name"))));
    return noErr;
}

}  // namespace ZT_AU
