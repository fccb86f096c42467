// ZT_AUUnit: the shared part of the music effect and the music device (see
// the header). Parameters, the private property protocol, the engine's
// callback, state, transport and the MIDI both classes treat alike.
#include "ZT_AudioUnit/ZT_AUUnit.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "Platform/CoreFoundation/CFNumber.h"
#include "Platform/ZT_HostTime.h"
#include "Platform/ZT_ProcessName.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

using namespace ZT_AU;
using ZT_CF::Ref;

namespace {

// The editor's view component: the Cocoa view of the product.
constexpr OSType kViewSubtype = FourCC("VrPm");
constexpr OSType kViewManufacturer = FourCC("VAvO");
// Seconds after construction within which a restored state counts as part
// of a session the host is loading rather than a preset the user chose:
// hosts restore a session's plug-ins right after opening them, a user
// cannot choose a preset that fast.
constexpr double kSessionRestoreWindow = 1.5;
// Names of parameter information: 51 characters and a NUL.
constexpr size_t kInfoNameLength = sizeof(AudioUnitParameterInfo::name) - 1;

// The host clock counts nanoseconds, so 1500000000 becomes 1.5 seconds.
double nowSeconds() {
    return double(ZT_Platform::hostTimeNow()) * 1e-9;
}

// The text of a fixed field, up to its first NUL or its end.
std::string fieldText(const char* field, size_t size) {
    // The length is bounded by the field's size because a name that fills the field to its last
    // byte has no NUL to stop at.
    return std::string(field, strnlen(field, size));
}

// Returns an empty Ref when the bytes are not valid UTF-8, so callers test the result before they
// use it. The caller's Ref owns the new string.
Ref<CFStringRef> makeFieldString(const char* field, size_t size) {
    return Ref<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(field),
                                                    CFIndex(strnlen(field, size)),
                                                    kCFStringEncodingUTF8, false));
}

// The size of a complex parameter's value block: its maximum as a whole
// number of bytes.
UInt32 complexSize(const ZT_parameter& r) {
    // Written as a negated comparison so that a NaN maximum also ends up as size 0, together with
    // zero and negative ones.
    if (!(r.maxValue > 0)) return 0;
    // A maximum of 512.0 gives 512 bytes. Limits from 2147483648 up (the int32 maximum rounded to
    // float) give 0, which keeps the conversion to an integer defined.
    return r.maxValue >= float(std::numeric_limits<int32_t>::max()) ? 0 : UInt32(r.maxValue);
}

// With a range of 0 to 1, a value of 1.3 becomes 1 and -0.2 becomes 0.
float clampToRecord(float value, const ZT_parameter& r) {
    if (value > r.maxValue) value = r.maxValue;
    if (value < r.minValue) value = r.minValue;
    return value;
}

// A float truncated to an int32 when it is one's range; `fallback` for
// NaN, infinities and values beyond it (whose conversion is undefined).
int32_t truncatedOr(double v, int32_t fallback) {
    // The bounds are open and one step outside the int32 range, because truncation goes toward
    // zero: -2147483648.5 still becomes -2147483648, and 2147483647.9 becomes 2147483647. NaN
    // fails both comparisons and so takes the fallback.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return fallback;
    return int32_t(v);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

template <class Base>
ZT_AUUnit<Base>::~ZT_AUUnit() {
    closeEngine();
}

// Makes the engine, connects it to this unit, starts it, and then copies its published values into
// the global element. The order matters: the engine gets its callback, host name and preset reader
// before engage, and its values are read only after it. Throws when the factory is empty or gives
// nothing; in that case m_audioMan has not been touched.
template <class Base>
void ZT_AUUnit<Base>::openEngine(const char* pluginAPI, const ZT_EngineFactory& makeEngine) {
    ZT_AssertNotInRender();
    this->SetAFactoryPresetAsCurrent(AUPreset{0, CFSTR("initialize")});
    const AudioComponentDescription description = this->GetComponentDescription();
    std::unique_ptr<ZT_AudioMan> made;
    if (makeEngine) made = makeEngine(int32_t(description.componentSubType));
    if (!made) throw std::runtime_error("no engine");
    // Ownership moves from the unique_ptr to m_audioMan here. If a later step throws, the engine
    // is already where closeEngine looks for it.
    ZT_AudioMan* e = made.release();
    m_audioMan.store(e, std::memory_order_release);
    // The engine hands this pointer back as the user argument, and hostCallback casts it to the
    // same class.
    e->setHostCallback(&ZT_AUUnit::hostCallback, this);
    // The process name is read once per class and kept for every later
    // instance.
    static const std::string hostName = ZT_Platform::processName();
    // The string is static, so the text behind this pointer outlives each engine that is given it.
    e->setHostName(hostName.c_str());
    e->setPluginAPI(pluginAPI);
    e->setPresetReader(&ZT_PresetFileReader::instance());
    // A module state kept from before would describe another engine, so the first information
    // request has to produce a new one.
    m_moduleState.clear();
    m_moduleStateCached = false;
    e->engage();

    AUElement* globals = this->Globals();
    if (!globals) ComponentThrow(kAudioUnitErr_InvalidElement);
    const int32_t published = e->getNumParameters(true);
    // The global element keeps its own copy of the published values, which SetParameter updates
    // later. Filling it here makes both sides start from the same numbers.
    for (int32_t i = 0; i < published; ++i)
        globals->SetParameter(AudioUnitParameterID(i), e->getParameterValue(i, true));
}

// Starts the clock that secondsSinceConstruction reads and RestoreState compares with
// kSessionRestoreWindow. Until it has run, the age of the unit has no meaning.
template <class Base>
void ZT_AUUnit<Base>::markConstructed() {
    m_constructionTime = nowSeconds();
}

template <class Base>
double ZT_AUUnit<Base>::secondsSinceConstruction() const {
    return nowSeconds() - m_constructionTime;
}

// Takes the engine out of m_audioMan first and deletes it last. The exchange lets one caller alone
// receive the pointer, so a second call, such as the destructor's after an earlier close, finds
// null and returns.
template <class Base>
void ZT_AUUnit<Base>::closeEngine() {
    ZT_AssertNotInRender();
    ZT_AudioMan* e = m_audioMan.exchange(nullptr, std::memory_order_acq_rel);
    if (!e) return;
    // Preferences are written when the count stands at one, that is, with the last instance. It
    // has to happen while the engine still exists, since the engine does the saving.
    if (e->getInstanceCount() == 1) e->savePreferences();
    // The timer is stopped ahead of the delete so that it is no longer running when the engine is
    // destroyed.
    e->stopTimer();
    delete e;
}

template <class Base>
UInt32 ZT_AUUnit<Base>::Version() {
    ZT_AudioMan* e = engine();
    return e ? e->getProcessDescription()->Version : Base::Version();
}

// Copies the output's sample rate into the engine's render info as float, double and integer, each
// with the inverse it needs. At 48000 the integer field is 48000 and the inverse about 0.0000208.
// Without an engine nothing is written; without an output element it throws.
template <class Base>
void ZT_AUUnit<Base>::setSampleRateFields(bool floatInverseFromDouble) {
    AUOutputElement* output = this->GetOutput(0);
    if (!output) ComponentThrow(kAudioUnitErr_InvalidElement);
    ZT_AudioMan* e = engine();
    if (!e) return;
    const Float64 rate = output->GetStreamFormat().mSampleRate;
    ZT_RenderInfo* info = e->getRenderInfo();
    info->sampleRate = float(rate);
    // The flag selects where rounding happens: either the division is done in double and rounded
    // once, or the rate is rounded to float and then divided. The two can differ in the last bit,
    // so a change of the flag can change the engine's output slightly.
    info->invSampleRate = floatInverseFromDouble ? float(1.0 / rate) : 1.0f / float(rate);
    info->sampleRateD = rate;
    info->invSampleRateD = 1.0 / rate;
    // A rate outside the int32 range is stored as 0 instead of going through an undefined
    // conversion.
    info->intSampleRate = truncatedOr(float(rate), 0);
}

// The rate fields are refreshed and the notes released before the engine resets, so its reset runs
// with the current sample rate in the render info. Scope and element are ignored: the whole unit
// is reset in each case.
template <class Base>
OSStatus ZT_AUUnit<Base>::Reset(AudioUnitScope, AudioUnitElement) {
    setSampleRateFields();
    releaseNotes();
    if (ZT_AudioMan* e = engine()) e->reset();
    return noErr;
}

template <class Base>
Float64 ZT_AUUnit<Base>::GetLatency() {
    AUOutputElement* output = this->GetOutput(0);
    if (!output) ComponentThrow(kAudioUnitErr_InvalidElement);
    ZT_AudioMan* e = engine();
    if (!e) return 0;
    // The engine counts latency in samples while the host wants seconds: 480 samples at 48000 give
    // 0.01.
    const ZT_ProcessDescription* d = e->getProcessDescription();
    if constexpr (!kInstrument) {
        ZT_STD::printv("%s AU telling %s about %d samples latency",
                       fieldText(d->sub, sizeof d->sub).c_str(), e->getHostName(),
                       int32_t(d->latencySamples));
    }
    return Float64(d->latencySamples) / output->GetStreamFormat().mSampleRate;
}

// The last two fields are the flags and their mask, both left at 0. The caller provides room for
// one description.
template <class Base>
void ZT_AUUnit<Base>::GetUIComponentDescs(AudioComponentDescription* outDescriptions) {
    outDescriptions[0] = {kAudioUnitCarbonViewComponentType, kViewSubtype, kViewManufacturer, 0, 0};
}

// ---------------------------------------------------------------- engine callback

template <class Base>
void ZT_AUUnit<Base>::hostCallback(int32_t code, int32_t value, void* user) {
    if (user) static_cast<ZT_AUUnit*>(user)->onEngineCallback(code, value);
}

// Translates engine events into Audio Unit notifications. Codes it does not know are dropped, and
// so are events that arrive while there is no engine.
template <class Base>
void ZT_AUUnit<Base>::onEngineCallback(int32_t code, int32_t value) {
    ZT_AudioMan* e = engine();
    if (!e) return;
    switch (code) {
        case ZT_AudioMan::kHostParameterChanged: {  // audio thread inside render, or main thread
            const ZT_parameter* r = internalRecord(value);
            if (!r) return;
            // Automatable parameters have a published number that hosts know, so their change goes
            // out as a parameter change. The others have none and are announced as a property:
            // internal index 37 becomes property 200037, which an editor can listen to.
            if (r->flags & ZT_ParamFlag_Automatable) {
                AudioUnitParameter p{this->GetComponentInstance(),
                                     AudioUnitParameterID(r->publishedIndex),
                                     kAudioUnitScope_Global, 0};
                // AUParameterSet sets the value on this unit and notifies the parameter's
                // listeners, so the change comes back through SetParameter. The null listener
                // means that no listener is left out. The value is read by internal index, while
                // the address carries the published one.
                AUParameterSet(nullptr, nullptr, &p, e->getParameterValue(value, false), 0);
            } else {
                this->PropertyChanged(kZTProperty_ParameterValue + AudioUnitPropertyID(value),
                                      kAudioUnitScope_Global, 0);
            }
            return;
        }
        case ZT_AudioMan::kHostProgramNameChanged: {
            // The buffer starts zeroed and its last byte is set to NUL again after the call, so
            // the name ends inside the buffer even if the engine fills all 256 bytes.
            char name[256] = {};
            e->getPresetName(name, int32_t(sizeof name));
            name[sizeof name - 1] = 0;
            setPresentPresetName(name);
            return;
        }
        case ZT_AudioMan::kHostLatencyChanged:
            this->PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
            return;
        default:
            return;
    }
}

// Makes the name the unit's current preset. The number -1 marks it as a user preset, since factory
// presets count from 0 up. PresentPreset is announced only when the new preset was accepted, while
// CurrentPreset is announced each time.
template <class Base>
void ZT_AUUnit<Base>::setPresentPresetName(const char* name) {
    Ref<CFStringRef> string = ZT_CF::makeString(name);
    if (string && this->NewCustomPresetSet(AUPreset{-1, string.get()}) == noErr)
        this->PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    this->PropertyChanged(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0);
}

// ---------------------------------------------------------------- parameters

template <class Base>
ZT_parameter* ZT_AUUnit<Base>::internalRecord(int64_t index) const {
    ZT_AudioMan* e = engine();
    if (!e || index < 0 || index >= e->getNumParameters(false)) return nullptr;
    return e->getParamInfo(int32_t(index), false);
}

// Splits a host id into a numbering and an index, then looks up its record. Id 5 is published
// parameter 5; id 10005 is internal parameter 5. Both output arguments are set even when the
// result is null, because callers choose their log text and their next step by them.
template <class Base>
ZT_parameter* ZT_AUUnit<Base>::hostRecord(AudioUnitParameterID id, int32_t& index,
                                          bool& published) const {
    published = id < kZTInternalParameterBase;
    const int64_t i = published ? int64_t(id) : int64_t(id) - kZTInternalParameterBase;
    // An id too large for an int32 gives index -1 here. The count check below uses the 64-bit
    // value, so such an id is still refused as too large and does not wrap around to a small
    // index.
    index = truncatedOr(double(i), -1);
    ZT_AudioMan* e = engine();
    // Ids are checked against the counts here: the engine would log a call
    // stack for an unknown one, and these calls come from the audio thread.
    if (!e || i >= e->getNumParameters(published)) return nullptr;
    return e->getParamInfo(index, published);
}

// Published ids are simply 0 to n - 1. With a null list only the count is returned, which lets a
// host ask for the size first and pass an array on a second call. Without an engine the list is
// empty.
template <class Base>
OSStatus ZT_AUUnit<Base>::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList,
                                           UInt32& outNumParameters) {
    if (scope != kAudioUnitScope_Global)
        return Base::GetParameterList(scope, outList, outNumParameters);
    ZT_AudioMan* e = engine();
    const int32_t n = e ? e->getNumParameters(true) : 0;
    outNumParameters = UInt32(n);
    if (outList)
        for (int32_t i = 0; i < n; ++i) outList[i] = AudioUnitParameterID(i);
    return noErr;
}

// Copies the part of the information that comes straight from the record. The name is cut to 51
// bytes, and the shorter of the two limits keeps both the read and the write inside their fields.
template <class Base>
void ZT_AUUnit<Base>::fillParameterInfo(const ZT_parameter& r, AudioUnitParameterInfo& info) {
    const size_t length = std::min(strnlen(r.longName, sizeof r.longName), kInfoNameLength);
    std::memcpy(info.name, r.longName, length);
    info.name[length] = 0;
    // Clump 0 is refused by CopyClumpName, so modules are numbered from 1: module 0 is clump 1.
    // CopyClumpName takes the 1 off again, and the two must change together.
    info.clumpID = UInt32(r.moduleIndex + 1);
    info.minValue = r.minValue;
    info.maxValue = r.maxValue;
    info.defaultValue = r.defaultValue;
}

template <class Base>
OSStatus ZT_AUUnit<Base>::GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                                   CFArrayRef* outStrings) {
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
    if (!outStrings) return noErr;  // the host asks whether there are strings at all
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidProperty;
    // The effect asks published numbers only; the instrument also takes
    // internal ids.
    bool published = true;
    // For the instrument, id 10003 becomes internal index 3. For the effect it stays published
    // number 10003 and has to pass the check against the published count.
    int64_t index = id;
    if (kInstrument && id >= kZTInternalParameterBase) {
        published = false;
        index = int64_t(id) - kZTInternalParameterBase;
    }
    const ZT_ValueName* names = nullptr;
    // The index is compared with the count while it is still 64 bits wide, so the cast to int32
    // loses nothing and the engine is asked about existing parameters only.
    const int32_t count = index < e->getNumParameters(published)
                              ? e->getParameterValueStrings(int32_t(index), names, published)
                              : 0;
    if (count <= 0 || !names) return kAudioUnitErr_InvalidProperty;
    // These callbacks make the array retain what is appended, so each string's own Ref can release
    // it at the end of its turn. The finished array is released from its Ref into outStrings and
    // then belongs to the caller.
    Ref<CFMutableArrayRef> strings(CFArrayCreateMutable(nullptr, count, &kCFTypeArrayCallBacks));
    for (int32_t i = 0; i < count; ++i) {
        Ref<CFStringRef> s = makeFieldString(names[i], sizeof(ZT_ValueName));
        if (!s) {
            ZT_STD::printv("vr_CF_Releaseing NULL in %s %d", __FILE__, __LINE__);
            continue;
        }
        CFArrayAppendValue(strings.get(), s.get());
    }
    *outStrings = strings.release();
    return noErr;
}

// Valid clumps run from 1 to the number of modules, with clump 1 standing for module 0. The
// returned string belongs to the caller.
template <class Base>
OSStatus ZT_AUUnit<Base>::CopyClumpName(AudioUnitScope, UInt32 clumpID, UInt32 desiredNameLength,
                                        CFStringRef* outClumpName) {
    ZT_AudioMan* e = engine();
    if (!e || clumpID == 0 || clumpID > UInt32(e->getNumModules()))
        return kAudioUnitErr_InvalidProperty;
    const ZT_parameterModuleInfo* m = e->getModuleInfo(int32_t(clumpID - 1));
    if (!m) return kAudioUnitErr_InvalidProperty;
    const size_t longLength = strnlen(m->longName, sizeof m->longName);
    // A host short of room gets the module's short name (the first of its
    // names when it has several).
    const bool useShort = desiredNameLength != 0 && desiredNameLength < longLength;
    Ref<CFStringRef> name = useShort ? makeFieldString(m->shortName, sizeof m->shortName)
                                     : makeFieldString(m->longName, sizeof m->longName);
    if (!name) return kAudioUnitErr_InvalidProperty;
    *outClumpName = name.release();
    return noErr;
}

// Reads from the engine for the global scope and leaves the other scopes and elements to the base
// class. An unknown id is logged and answered with 0, still with noErr.
template <class Base>
OSStatus ZT_AUUnit<Base>::GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                       AudioUnitElement element,
                                       AudioUnitParameterValue& outValue) {
    ZT_AudioMan* e = engine();
    if (scope != kAudioUnitScope_Global || element != 0 || !e) {
        Base::GetParameter(id, scope, element, outValue);
        return noErr;
    }
    int32_t index = -1;
    bool published = true;
    const ZT_parameter* r = hostRecord(id, index, published);
    if (!r) {
        ZT_STD::printv(published ? "Ouch! ZentrixMD::GetParameter 2 (automatable)"
                                 : "Ouch! ZentrixMD::GetParameter 1");
        outValue = 0;
        return noErr;
    }
    // The engine's value is held to the record's range, so a host does not see a number outside
    // the limits it was told in the parameter information.
    outValue = clampToRecord(e->getParameterValue(index, published), *r);
    return noErr;
}

// Sends a global value to the engine and, for published ids, also to the base class. Calls without
// an engine or for another scope go to the base class alone. The engine receives no frame offset,
// so it is not told where in the block the change belongs.
template <class Base>
OSStatus ZT_AUUnit<Base>::SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                       AudioUnitElement element, AudioUnitParameterValue value,
                                       UInt32 bufferOffsetInFrames) {
    ZT_AudioMan* e = engine();
    if (!e) {
        ZT_STD::printv(kInstrument
                           ? "ALERT: AU MD revceives parameter change after AU is destroyed"
                           : "ALERT: AU MF revceives parameter change after AU is destroyed");
        Base::SetParameter(id, scope, element, value, bufferOffsetInFrames);
        return noErr;
    }
    if (scope != kAudioUnitScope_Global || element != 0) {
        Base::SetParameter(id, scope, element, value, bufferOffsetInFrames);
        return noErr;
    }
    int32_t index = -1;
    bool published = true;
    const ZT_parameter* r = hostRecord(id, index, published);
    // An internal id that is known goes to the engine only. It gets no entry in the global
    // element, which openEngine filled with published numbers alone.
    if (!published) {
        if (r) {
            e->setParameterValue(index, false, clampToRecord(value, *r));
        } else {
            ZT_STD::printv("Ouch! ZentrixMD::SetParameter 1");
            Base::SetParameter(id, scope, element, value, bufferOffsetInFrames);
        }
        return noErr;
    }
    if (r) {
        // The limited value is kept in the variable, so the engine and the base class below
        // receive the same number.
        value = clampToRecord(value, *r);
    } else {
        ZT_STD::printv("Ouch! ZentrixMD::SetParameter 2 (automatable)");
    }
    e->setParameterValue(index, true, value);
    // Stores the value in the global element as well, which keeps the copy that openEngine made in
    // step with the engine.
    Base::SetParameter(id, scope, element, value, bufferOffsetInFrames);
    return noErr;
}

// ---------------------------------------------------------------- properties

template <class Base>
bool ZT_AUUnit<Base>::isPrivateProperty(AudioUnitPropertyID id) {
    // Two ranges count as private: 100000 to 100007 and 200000 to 399999. An id between them, such
    // as 150000, goes to the base class.
    return (id >= kZTProperty_AudioMan && id <= kZTProperty_ProcessID) ||
           (id >= kZTProperty_ParameterValue && id < kZTProperty_RangeEnd);
}

template <class Base>
OSStatus ZT_AUUnit<Base>::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                          AudioUnitElement element, UInt32& outDataSize,
                                          bool& outWritable) {
    // Private ids are answered without a look at scope or element; GetProperty is the one that
    // checks the scope, and only for the effect.
    if (isPrivateProperty(id)) return privatePropertyInfo(id, outDataSize, outWritable);
    // Outside the global scope, the element argument of this property carries a selector: it names
    // the function whose address the host wants. The answer is one pointer. The effect offers the
    // MIDI event function only, the instrument the two note functions as well. GetProperty must
    // accept the same selectors.
    if (id == kAudioUnitProperty_FastDispatch && scope != kAudioUnitScope_Global) {
        const bool known = element == kMusicDeviceMIDIEventSelect ||
                           (kInstrument && (element == kMusicDeviceStartNoteSelect ||
                                            element == kMusicDeviceStopNoteSelect));
        if (!known) return kAudioUnitErr_InvalidElement;
        outDataSize = sizeof(void*);
        outWritable = false;
        return noErr;
    }
    if (id == kAudioUnitProperty_CocoaUI) {
        outDataSize = 16;  // the bundle's location and the view factory's class name
        outWritable = false;
        return noErr;
    }
    return Base::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

template <class Base>
OSStatus ZT_AUUnit<Base>::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, void* outData) {
    if (isPrivateProperty(id)) {
        if (!kInstrument && scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
        return readPrivateProperty(id, outData);
    }
    if (id == kAudioUnitProperty_FastDispatch && scope != kAudioUnitScope_Global) {
        switch (element) {
            case kMusicDeviceMIDIEventSelect:
                // The host gets a plain function address and can then call it without going
                // through the component's dispatch for each event.
                WritePropertyValue(outData, &AUMIDIBase::FastMIDIEvent);
                return noErr;
            case kMusicDeviceStartNoteSelect:
                // Leaving the switch leads to the invalid-element answer below, the same one that
                // GetPropertyInfo gives the effect for this selector.
                if (!kInstrument) break;
                WritePropertyValue(outData, &MusicDeviceBase::FastStartNote);
                return noErr;
            case kMusicDeviceStopNoteSelect:
                if (!kInstrument) break;
                WritePropertyValue(outData, &MusicDeviceBase::FastStopNote);
                return noErr;
            default:
                break;
        }
        return kAudioUnitErr_InvalidElement;
    }
    // The editor's view lives in the plug-in's bundle, which a unit opened
    // by this stand-in does not have: the editor cannot be found.
    if (id == kAudioUnitProperty_CocoaUI) return fnfErr;
    return Base::GetProperty(id, scope, element, outData);
}

// Handles private properties and the offline switch here and leaves the rest to the base class.
template <class Base>
OSStatus ZT_AUUnit<Base>::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, const void* inData,
                                      UInt32 inDataSize) {
    if (isPrivateProperty(id)) return writePrivateProperty(id, inData, inDataSize);
    if (id == kAudioUnitProperty_OfflineRender) {
        ZT_STD::printv("AU OFFLINE");
        // The platform's check cannot cover it: the property has no
        // information request.
        if (inDataSize < sizeof(UInt32)) return paramErr;
        const auto offline = ReadPropertyValue<UInt32>(inData);
        ZT_AudioMan* e = engine();
        if (offline == 0) {
            if (e) e->setRenderMode(0);
        } else {
            ZT_STD::printv("is %d", int32_t(offline));
            if (e) e->setRenderMode(1);
        }
        return noErr;
    }
    return Base::SetProperty(id, scope, element, inData, inDataSize);
}

template <class Base>
UInt32 ZT_AUUnit<Base>::MinimumPropertyWriteSize(AudioUnitPropertyID id, AudioUnitScope scope,
                                                 AudioUnitElement element) {
    // The length of a module state varies and need not match the size last reported, so no minimum
    // is set for it. For the offline switch SetProperty compares the size itself.
    if (id == kZTProperty_ModuleState || id == kAudioUnitProperty_OfflineRender) return 0;
    return Base::MinimumPropertyWriteSize(id, scope, element);
}

// Reports the sizes that callers use to prepare their buffers. Each size must equal what
// readPrivateProperty writes for the same id, so a change in one needs the same change in the
// other. Properties are read-only unless their case says otherwise.
template <class Base>
OSStatus ZT_AUUnit<Base>::privatePropertyInfo(AudioUnitPropertyID id, UInt32& outDataSize,
                                              bool& outWritable) {
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidProperty;
    outWritable = false;
    switch (id) {
        case kZTProperty_AudioMan:
        case kZTProperty_ProcessID:
            outDataSize = 8;
            return noErr;
        case kZTProperty_ParameterInfos:
            // With 300 parameters of 224 bytes each this is 67200 bytes.
            outDataSize = UInt32(e->getNumParameters(false)) * UInt32(sizeof(ZT_parameter));
            return noErr;
        case kZTProperty_ModuleInfos:
            outDataSize = UInt32(e->getNumModules()) * UInt32(sizeof(ZT_parameterModuleInfo));
            return noErr;
        case kZTProperty_ValueText:
            outDataSize = sizeof(ZT_AUValueTextRequest);
            return noErr;
        case kZTProperty_ProcessDescription:
            outDataSize = sizeof(ZT_ProcessDescription);
            return noErr;
        case kZTProperty_MidiLearnController:
            return kAudioUnitErr_InvalidProperty;
        case kZTProperty_ModuleState:
            // The information request produces the state; a second one
            // before the read answers the same (the editor asks the size,
            // then reads).
            if (!m_moduleStateCached) {
                int32_t length = 1000;
                const char* state = e->getStateInfo(&length, 0, nullptr);
                if (state && length > 0)
                    m_moduleState.assign(state, state + length);
                else
                    m_moduleState.clear();
                m_moduleStateCached = true;
            }
            outDataSize = UInt32(m_moduleState.size());
            outWritable = true;
            return noErr;
        default:
            break;
    }
    // The ids left over here come from the two ranges above 200000. Below 300000 the id names a
    // value, from 300000 on a record; 200012 is the value of internal parameter 12 and 300012 its
    // record.
    if (id < kZTProperty_ParameterRecord) {
        const ZT_parameter* r = internalRecord(int64_t(id) - kZTProperty_ParameterValue);
        if (!r) return kAudioUnitErr_InvalidProperty;
        // A simple parameter is one float of 4 bytes. A complex one is a block whose length comes
        // from its maximum, and the read uses the same function for it.
        outDataSize = r->isComplex() ? complexSize(*r) : UInt32(sizeof(float));
        outWritable = true;
        return noErr;
    }
    if (!internalRecord(int64_t(id) - kZTProperty_ParameterRecord))
        return kAudioUnitErr_InvalidProperty;
    outDataSize = sizeof(ZT_parameter);
    return noErr;
}

// Writes the answer straight into the caller's buffer, which must have the size that
// privatePropertyInfo reports for the id. There is no size argument to check against.
template <class Base>
OSStatus ZT_AUUnit<Base>::readPrivateProperty(AudioUnitPropertyID id, void* outData) {
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidProperty;
    switch (id) {
        case kZTProperty_AudioMan:
            WritePropertyValue(outData, static_cast<void*>(e));
            return noErr;
        case kZTProperty_ParameterInfos: {
            auto* out = static_cast<char*>(outData);
            const int32_t n = e->getNumParameters(false);
            // The output moves on by one record per index even when the engine has none for it.
            // The gap is filled with zeros, so record i stays at byte 224 * i.
            for (int32_t i = 0; i < n; ++i, out += sizeof(ZT_parameter)) {
                const ZT_parameter* r = e->getParamInfo(i, false);
                if (r)
                    std::memcpy(out, r, sizeof(ZT_parameter));
                else
                    std::memset(out, 0, sizeof(ZT_parameter));
            }
            return noErr;
        }
        case kZTProperty_ModuleInfos: {
            const int32_t n = e->getNumModules();
            // The modules are copied in one piece, starting from the record of module 0, so the
            // engine's module records have to lie next to each other in memory.
            const ZT_parameterModuleInfo* table = e->getModuleInfo(0);
            if (n > 0 && table)
                std::memcpy(outData, table, size_t(n) * sizeof(ZT_parameterModuleInfo));
            return noErr;
        }
        case kZTProperty_ValueText: {
            // This property carries data both ways: the request is copied out of the buffer,
            // answered, and written back whole, with the index and value unchanged.
            auto request = ReadPropertyValue<ZT_AUValueTextRequest>(outData);
            answerValueText(request);
            WritePropertyValue(outData, request);
            return noErr;
        }
        case kZTProperty_ProcessDescription:
            std::memcpy(outData, e->getProcessDescription(), sizeof(ZT_ProcessDescription));
            return noErr;
        case kZTProperty_MidiLearnController:
            return kAudioUnitErr_InvalidProperty;
        case kZTProperty_ModuleState:
            // Clearing the flag makes the next information request fetch a new state. The bytes
            // themselves stay in m_moduleState, so this read delivers exactly the size announced
            // before, even if the engine has changed in the meantime.
            m_moduleStateCached = false;
            if (!m_moduleState.empty())
                std::memcpy(outData, m_moduleState.data(), m_moduleState.size());
            return noErr;
        case kZTProperty_ProcessID:
            // The process id is widened to 64 bits to fill the 8 bytes announced for it.
            WritePropertyValue(outData, SInt64(getpid()));
            return noErr;
        default:
            break;
    }
    // As in the information request, ids below 300000 are values and the rest are records.
    if (id < kZTProperty_ParameterRecord) {
        const int64_t i = int64_t(id) - kZTProperty_ParameterValue;
        const ZT_parameter* r = internalRecord(i);
        if (!r) return kAudioUnitErr_InvalidProperty;
        if (r->isComplex()) {
            if (const void* block = e->getParameterValueComplex(int32_t(i)))
                std::memcpy(outData, block, complexSize(*r));
        } else {
            WritePropertyValue(outData, e->getParameterValue(int32_t(i), false));
        }
        return noErr;
    }
    // The record itself, as the information request announces it (an
    // address would mean nothing to an editor in another process).
    const ZT_parameter* r = internalRecord(int64_t(id) - kZTProperty_ParameterRecord);
    if (!r) return kAudioUnitErr_InvalidProperty;
    std::memcpy(outData, r, sizeof(ZT_parameter));
    return noErr;
}

// Turns a value into display text, for integer parameters only. First it looks for a name in the
// parameter's list, and failing that it prints the number.
template <class Base>
void ZT_AUUnit<Base>::answerValueText(ZT_AUValueTextRequest& request) {
    ZT_AudioMan* e = engine();
    const ZT_parameter* r = internalRecord(request.index);
    if (!e || !r || r->type != k_integer) return;  // the request stays as it came
    const ZT_ValueName* names = nullptr;
    const int32_t count = e->getParameterValueStrings(request.index, names, false);
    // The list starts at the minimum: with a minimum of 1, value 3 gives position 2, the third
    // name. A value below the minimum by a whole step, or a NaN, gives a negative position and so
    // no name.
    const int32_t position = truncatedOr(double(request.value) - double(r->minValue), -1);
    if (count > 0 && names && position >= 0 && position < count) {
        ZT_STD::copyName(request.text, names[position]);
        return;
    }
    // Without a name for the value (no list, or a value outside it) the
    // number itself is the text.
    const int32_t number = truncatedOr(request.value, std::numeric_limits<int32_t>::min());
    // The smallest int32 serves as the mark for a value that cannot be converted, so such a value
    // leaves the text as it came. Otherwise 12.0 is written as "12".
    if (number == std::numeric_limits<int32_t>::min()) return;
    ZT_STD::snprintv(request.text, sizeof request.text, "%d", number);
}

// Writes a module state or a parameter value into the engine. Values are addressed by internal
// index, so parameters without a published number can be set this way too.
template <class Base>
OSStatus ZT_AUUnit<Base>::writePrivateProperty(AudioUnitPropertyID id, const void* inData,
                                               UInt32 inDataSize) {
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidProperty;
    if (id == kZTProperty_ModuleState) {
        e->setStateInfo(static_cast<const char*>(inData), int32_t(inDataSize), 0);
        return noErr;
    }
    if (id < kZTProperty_ParameterValue || id >= kZTProperty_ParameterRecord)
        return kAudioUnitErr_InvalidProperty;  // read-only
    const int64_t i = int64_t(id) - kZTProperty_ParameterValue;
    const ZT_parameter* r = internalRecord(i);
    if (!r) return kAudioUnitErr_InvalidProperty;
    // A complex block goes to the engine as raw bytes, while a single float is first held to the
    // record's range: 1.7 for a range of 0 to 1 arrives as 1.
    if (r->isComplex()) {
        // The platform saw to it that the data holds the whole block.
        e->setParameterValueComplex(int32_t(i), static_cast<const char*>(inData), 0);
    } else {
        e->setParameterValue(int32_t(i), false,
                             clampToRecord(ReadPropertyValue<float>(inData), *r));
    }
    return noErr;
}

// ---------------------------------------------------------------- state

template <class Base>
OSStatus ZT_AUUnit<Base>::SaveState(CFPropertyListRef* outData) {
    ZT_AssertNotInRender();
    if (!outData) return paramErr;
    CFPropertyListRef made = nullptr;
    Base::SaveState(&made);
    // From here the Ref releases the base class's dictionary when the function ends, whichever way
    // it is left.
    Ref<CFPropertyListRef> platform(made);
    Ref<CFMutableDictionaryRef> state(
        CFDictionaryCreateMutableCopy(nullptr, 0, ZT_CF::cast<CFDictionaryRef>(platform.get())));
    if (ZT_AudioMan* e = engine()) {
        int32_t length = 0;
        const char* text = e->getStateInfo(&length, 1, nullptr);
        if (text && length > 0) {
            Ref<CFDataRef> data(
                CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text), CFIndex(length)));
            CFDictionarySetValue(state.get(), CFSTR("ZT_STATE"), data.get());
        }
    }
    *outData = state.release();
    return noErr;
}

// Restores in a fixed order: engine state, preset name, the two numbers, element names. The state
// has to come before the name, because the instrument may ask the engine for the name that the
// state brought with it.
template <class Base>
OSStatus ZT_AUUnit<Base>::RestoreState(CFPropertyListRef plist, bool fromDocument) {
    ZT_AssertNotInRender();
    ZT_STD::printv(kInstrument ? "ZentrixMD::RestoreState %s" : "Zentrix::RestoreState %s",
                   fromDocument ? "from Document" : "from Preset");
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidPropertyValue;
    // The age is measured once, so the session test and the message at the end use the same
    // moment. A restore after 0.4 seconds counts as a session, one after 3 seconds as a chosen
    // preset.
    const double age = secondsSinceConstruction();
    const bool session = age < kSessionRestoreWindow;
    if (session) e->getProcessDescription()->stored = 1;

    // Everything is checked before anything changes: a dictionary from a
    // file or document that is not ours, or whose entries have the wrong
    // types, changes nothing.
    CFDictionaryRef dict = this->ClassInfoDictionary(plist);
    if (!dict) return kAudioUnitErr_InvalidPropertyValue;
    auto entry = [&](const char* key) {
        return CFDictionaryGetValue(dict, ZT_CF::constantString(key));
    };
    auto typed = [&](const char* key, CFTypeID type) {
        // A missing entry passes, since each one is optional; only an entry of the wrong type
        // makes the whole dictionary fail. Values are looked up without taking ownership, so the
        // dictionary has to stay alive while they are used.
        CFTypeRef v = entry(key);
        return !v || CFGetTypeID(v) == type;
    };
    if (!typed("ZT_STATE", CFDataGetTypeID()) || !typed("ZT_IMPORT_ID", CFNumberGetTypeID()) ||
        !typed("name", CFStringGetTypeID()) || !typed("render-quality", CFNumberGetTypeID()) ||
        !typed("cpu-load", CFNumberGetTypeID()) || !typed("element-name", CFDictionaryGetTypeID()))
        return kAudioUnitErr_InvalidPropertyValue;

    // A dictionary without this entry leaves the engine's sound as it is, but its name and other
    // entries still take effect.
    if (auto text = ZT_CF::cast<CFDataRef>(entry("ZT_STATE"))) {
        const auto* bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(text));
        const auto length =
            int32_t(std::min<CFIndex>(CFDataGetLength(text), std::numeric_limits<int32_t>::max()));
        // A state marked as imported is announced to the engine, which no
        // longer tells imports apart, and read like any other: skipping it
        // would lose the sound the dictionary holds.
        if (kInstrument && entry("ZT_IMPORT_ID")) e->importStateInfo();
        // The last argument tells the engine whether the state belongs to a session being loaded
        // (1) or to a preset (0).
        e->setStateInfo(bytes, length, session ? 1 : 0);
    }
    if (auto name = ZT_CF::cast<CFStringRef>(entry("name"))) {
        setPresentPresetName(ZT_CF::toStdString(name).c_str());
    } else if (kInstrument) {
        char engineName[255] = {};
        e->getPresetName(engineName, int32_t(sizeof engineName));
        engineName[sizeof engineName - 1] = 0;
        setPresentPresetName(engineName);
    }
    // Render quality and CPU load are offered to the unit's own setters,
    // which take neither.
    if (auto quality = ZT_CF::cast<CFNumberRef>(entry("render-quality"))) {
        UInt32 q = 0;
        CFNumberGetValue(quality, kCFNumberSInt32Type, &q);
        // Going through the dispatch gives the value the same checks as a write from the host. The
        // change is announced only if the write succeeded.
        if (this->DispatchSetProperty(kAudioUnitProperty_RenderQuality, kAudioUnitScope_Global, 0,
                                      &q, sizeof q) == noErr)
            this->PropertyChanged(kAudioUnitProperty_RenderQuality, kAudioUnitScope_Global, 0);
    }
    if (auto load = ZT_CF::cast<CFNumberRef>(entry("cpu-load"))) {
        Float32 l = 0;
        CFNumberGetValue(load, kCFNumberFloat32Type, &l);
        if (this->DispatchSetProperty(kAudioUnitProperty_CPULoad, kAudioUnitScope_Global, 0, &l,
                                      sizeof l) == noErr)
            this->PropertyChanged(kAudioUnitProperty_CPULoad, kAudioUnitScope_Global, 0);
    }
    this->RestoreElementNames(ZT_CF::cast<CFDictionaryRef>(entry("element-name")));
    // Only the instrument's engine gets this message. The age is cut to whole seconds, so 1.4 is
    // sent as 1.
    if constexpr (kInstrument) e->sendMessage(0, 79, truncatedOr(age, 0), nullptr);
    return noErr;
}

// ---------------------------------------------------------------- per block

template <class Base>
void ZT_AUUnit<Base>::setTransport(ZT_RenderInfo* info, UInt32 frames, bool withLoop) {
    Float64 beat = 0, tempo = 120, downBeat = 0, samplePosition = 0, cycleStart = 0, cycleEnd = 0;
    Float32 numerator = 4;
    UInt32 denominator = 4;
    Boolean playing = false, changed = false, cycling = false;
    this->CallHostTransportState(&playing, &changed, &samplePosition, &cycling, &cycleStart,
                                 &cycleEnd);
    this->CallHostBeatAndTempo(&beat, &tempo);
    this->CallHostMusicalTimeLocation(nullptr, &numerator, &denominator, &downBeat);

    // A denominator of 0 would make the bar infinitely long; it counts as
    // no time signature (0), which setCurrentQuarter replaces by 4/4.
    const float quarters = denominator ? std::fabs(numerator * 4.0f / float(denominator)) : 0.0f;
    info->quartersPerBar = std::isfinite(quarters) ? quarters : 0.0f;
    info->frameCount = int32_t(frames);
    // A host that stands still may report tempo 0; the engine's tempo-synced
    // modules divide by it. The other formats take 120 then as well.
    info->tempo = std::isfinite(tempo) && tempo > 0 ? tempo : 120.0;
    // The bar length must be stored before this call, because setCurrentQuarter works with it.
    setCurrentQuarter(info, playing, beat, downBeat);
    info->barStart = downBeat;
    // Without the flag the three loop fields are not written and keep the values they had.
    if (withLoop) {
        info->cycleStart = cycleStart;
        info->cycleEnd = cycleEnd;
        info->cycleOn = cycling ? 1 : 0;
    }
}

// ---------------------------------------------------------------- MIDI

template <class Base>
NoteInstanceID ZT_AUUnit<Base>::startNote(MusicDeviceGroupID group, Float32 pitch, Float32 velocity,
                                          UInt32 offset) {
    if (ZT_AudioMan* e = engine())
        e->addMidiEvent(ZT_MidiEvent_Note, int32_t(group & 15), eventOffset(offset), pitch,
                        velocity);
    return NoteInstanceID(truncatedOr(pitch, -1));
}

// Ends a note by sending a note event with velocity 0. The id that startNote returned serves as
// the pitch, cut to its low eight bits.
template <class Base>
void ZT_AUUnit<Base>::stopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offset) {
    if (ZT_AudioMan* e = engine())
        e->addMidiEvent(ZT_MidiEvent_Note, int32_t(group & 15), eventOffset(offset),
                        float(note & 255), 0.0f);
}

// Joins the two 7-bit halves into 0 to 16383 and shifts the middle to 0. The bytes msb 64 and lsb
// 0 give 0, both at 0 give -1, and both at 127 give 8191 / 8192, just below 1.
template <class Base>
OSStatus ZT_AUUnit<Base>::HandlePitchWheel(UInt8 channel, UInt8 lsb, UInt8 msb, UInt32 offset) {
    if (ZT_AudioMan* e = engine())
        e->addMidiEvent(ZT_MidiEvent_PitchBend, channel, eventOffset(offset), 0.0f,
                        float(msb * 128 + lsb - 8192) / 8192.0f);
    return noErr;
}

// Pressure reaches the engine as 0..1 from both classes (the engine's
// pressure event is a fraction, like its controller values).
template <class Base>
OSStatus ZT_AUUnit<Base>::HandleChannelPressure(UInt8 channel, UInt8 value, UInt32 offset) {
    if (ZT_AudioMan* e = engine())
        e->addMidiEvent(ZT_MidiEvent_Pressure, channel, eventOffset(offset), -1.0f,
                        float(value) / 127.0f);
    return noErr;
}

template <class Base>
OSStatus ZT_AUUnit<Base>::HandlePolyPressure(UInt8 channel, UInt8 key, UInt8 value, UInt32 offset) {
    if (ZT_AudioMan* e = engine())
        e->addMidiEvent(ZT_MidiEvent_Pressure, channel, eventOffset(offset), float(key),
                        float(value) / 127.0f);
    return noErr;
}

// Lets the engine choose the program and, on success, shows the name that the engine wrote.
// Otherwise the preset name stays and only a change of the current preset is announced. The
// channel is not used.
template <class Base>
OSStatus ZT_AUUnit<Base>::HandleProgramChange(UInt8, UInt8 program) {
    ZT_AudioMan* e = engine();
    if (!e) return noErr;
    char name[64] = {};
    if (e->setMidiProgram(program, name)) {
        // The last byte is set to NUL so that the name ends inside its 64 bytes even if the engine
        // fills them all.
        name[sizeof name - 1] = 0;
        setPresentPresetName(name);
    } else {
        this->PropertyChanged(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0);
    }
    return noErr;
}

// The member functions are defined in this source file, so both versions of the template have to
// be instantiated here for other sources to link against them. A further base class would need its
// own line.
template class ZT_AUUnit<AUMIDIEffectBase>;
template class ZT_AUUnit<MusicDeviceBase>;
