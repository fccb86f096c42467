// AUBase: the base class of every unit of our Audio Unit stand-in. It
// dispatches the host's calls, keeps the scopes and elements (the global
// element's parameter store, the buses with their stream formats and
// buffers), the present preset, the property listeners and the host's
// call-backs, answers the standard properties, and reads and writes the
// class-info dictionary. Units override the virtual operations below, as
// with the platform's base class of the same name.
//
// Properties. A property call first asks DispatchGetPropertyInfo, which
// answers the standard properties this class keeps and hands every other id
// to the virtual GetPropertyInfo; reads and writes go the same way
// (DispatchGetProperty / GetProperty, DispatchSetProperty / SetProperty).
// The dispatch keeps: class info (0, and 50 on writes: SaveState and
// RestoreState), connection (1), render call-back (23), sample rate (2) and
// stream format (8: ValidFormat, StreamFormatWritable, ChangeStreamFormat),
// parameter list, information and value strings (3, 4, 16: the virtuals of
// the same names), element count (11), latency (12), channel list (13),
// block size (14), view list (18), tail time (20), last render error (22),
// factory presets (24: GetPresets), host call-backs (27), current and present
// preset (28, 36: NewFactoryPresetSet, NewCustomPresetSet), element name
// (30) and clump name (35: CopyClumpName). Units change those through the
// virtuals named; every other id, fast dispatch (5) and bypass (21) among
// them, is theirs in GetPropertyInfo, GetProperty and SetProperty.
// Buffer sizes are checked here, once for every property:
// - a read whose buffer is smaller than the size GetPropertyInfo answers
//   gets -50 and nothing is written (the platform's base class copied a
//   truncated value instead); a read with a NULL buffer answers the size;
// - a write shorter than MinimumPropertyWriteSize gets -50 before the unit
//   sees it. That size is what GetPropertyInfo answers, so a unit that
//   answers information for its own properties gets the check for free. A
//   unit overrides MinimumPropertyWriteSize to answer 0 where the data of a
//   write may be of any size, where it checks the size itself, and for any
//   property whose information request has side effects (the check must not
//   trigger them).
// Values in property buffers need not be aligned: read and write them with
// ReadPropertyValue and WritePropertyValue.
//
// Parameters. GetParameter and SetParameter default to the element's store
// (AUElement.h); units that keep parameters elsewhere override them and may
// still keep a copy in Globals().
//
// Thread contract:
// - Main thread (the one that opened the instance): construction,
//   Initialize, Cleanup, Reset, properties, listeners, presets and state.
//   The present preset may also change on the thread MIDI arrives on (a
//   program change); it is guarded by a short lock of its own.
// - Render thread: Render/RenderBus (through DoRender), GetParameter and
//   SetParameter of existing parameters, the CallHost* call-backs and
//   PropertyChanged. Nothing on the render path allocates, locks or waits,
//   once Initialize has sized the buffers; errors there are thrown as
//   OSStatus (see ComponentBase.h) and answered as the render's result.
// - PropertyChanged from any thread: on the main thread the listeners are
//   called at once; from any other thread (the render thread, a MIDI
//   thread) the change is queued and the listeners are called on the main
//   thread by AUListenerDispatchPending.
// - No lock separates a render from the main thread's calls; hosts do not
//   change formats or buffers while rendering.
#pragma once

#include "Platform/AudioUnit/AUListeners.h"
#include "Platform/AudioUnit/AUScope.h"
#include "Platform/AudioUnit/ComponentBase.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFDictionary.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ZT_AU {

// Frames per render call until the host says otherwise.
inline constexpr UInt32 kAUDefaultMaxFramesPerSlice = 1156;
// The largest block a host may ask for (kAudioUnitProperty_MaximumFramesPerSlice).
// Hosts use up to 8,192; the limit keeps a broken host from sizing
// gigabytes of bus buffers.
inline constexpr UInt32 kAUMaxFramesPerSliceLimit = 65536;
// The most channels a bus format and the most buses a scope may have
// through properties, for the same reason.
inline constexpr UInt32 kAUMaxChannelsPerBus = 1024;
inline constexpr UInt32 kAUMaxBusCount = 1024;

template <class T>
T ReadPropertyValue(const void* inData) {
    T value;
    std::memcpy(&value, inData, sizeof value);
    return value;
}

template <class T>
void WritePropertyValue(void* outData, const T& value) {
    std::memcpy(outData, &value, sizeof value);
}

class AUBase : public ComponentBase {
public:
    AUBase(AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0);
    ~AUBase() override;

    // ---------------------------------------------------------------- life cycle

    // Creates the elements (CreateElements).
    void PostConstructor() override;
    // Creates the input, output and group elements of the counts given to
    // the constructor, once. A unit that needs its elements in its own
    // constructor calls it there.
    void CreateElements();
    // Makes one element; the default makes AUInputElement, AUOutputElement
    // and AUElement for the other scopes.
    virtual std::unique_ptr<AUElement> CreateElement(AudioUnitScope scope,
                                                     AudioUnitElement element);

    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) { return noErr; }
    bool IsInitialized() const { return mInitialized; }
    // True from the start of a successful Initialize until Cleanup: the
    // buffers exist.
    bool HasBegunInitializing() const { return mHasBegunInitializing; }

    // ---------------------------------------------------------------- properties

    // The unit's own properties (every id the dispatch below does not keep).
    // Defaults: kAudioUnitProperty_FastDispatch for the get-parameter,
    // set-parameter and render selectors; -10879 for anything else.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, UInt32& outDataSize,
                                     bool& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, const void* inData, UInt32 inDataSize);
    // See the file comment. Default: the size DispatchGetPropertyInfo
    // answers, 0 when it fails (SetProperty then answers for itself).
    virtual UInt32 MinimumPropertyWriteSize(AudioUnitPropertyID id, AudioUnitScope scope,
                                            AudioUnitElement element);

    // The standard properties, then the unit's own.
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, UInt32& outDataSize,
                                     bool& outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* outData);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, const void* inData, UInt32 inDataSize);

    // Announces a change to the property listeners (see the thread contract).
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                 void* userData);
    // Removes every listener of `id` with `proc` (and `userData` when matchUserData).
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                    void* userData, bool matchUserData);
    UInt32 DeliverPropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element) override;

    // ---------------------------------------------------------------- parameters

    // Ids of a scope; outList NULL asks only for the count. Default: the
    // parameters of the scope's element that has the most.
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList,
                                      UInt32& outNumParameters);
    // outInfo comes zeroed. Default -10878.
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& outInfo);
    // outStrings NULL asks whether there are strings. Default -10879.
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                              CFArrayRef* outStrings);
    // Default -10879.
    virtual OSStatus CopyClumpName(AudioUnitScope scope, UInt32 clumpID, UInt32 desiredNameLength,
                                   CFStringRef* outClumpName);
    // Defaults: the element's store; -10877 for a missing element, -10878
    // for a missing parameter.
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue value,
                                  UInt32 bufferOffsetInFrames);
    virtual bool CanScheduleParameters() const { return false; }

    // ---------------------------------------------------------------- presets and state

    // The class-info dictionary: "version" 0, "type", "subtype",
    // "manufacturer", "data" (the parameter values of every element, in the
    // platform's big-endian layout), "name" (the present preset), and, when
    // the unit answers them, "render-quality", "cpu-load" and
    // "element-name". *outData receives a new dictionary.
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    // Restores a class-info dictionary (fromDocument: it came through
    // kAudioUnitProperty_ClassInfoFromDocument). Outside input: anything
    // but a dictionary of this unit's component, version 0, without a
    // "part" key and with well-formed entries answers -10851 and changes
    // nothing.
    virtual OSStatus RestoreState(CFPropertyListRef plist, bool fromDocument);
    // Factory presets; outData NULL asks whether there are any. Default -10879.
    virtual OSStatus GetPresets(CFArrayRef* outData) const;
    // Choosing a factory preset. Default -10879.
    virtual OSStatus NewFactoryPresetSet(const AUPreset& newFactoryPreset);
    // Choosing a custom preset: keeps it as the present preset. -10851
    // without a name string.
    virtual OSStatus NewCustomPresetSet(const AUPreset& newCustomPreset);
    // Makes `preset` the present one without asking the unit.
    OSStatus SetAFactoryPresetAsCurrent(const AUPreset& preset);
    // The present preset, {-1, "Untitled"} at first, with a name the caller
    // releases. Presets may change on the thread MIDI program changes come
    // on while the main thread reads them: both take a short lock, so that
    // no reader gets a name that is being released.
    AUPreset CopyCurrentPreset() const;

    // The checks of RestoreState's first step, for units that restore state
    // their own way: `plist` as a dictionary with "version" 0 and this
    // unit's type, subtype and manufacturer, and without "part"; NULL when
    // any check fails.
    CFDictionaryRef ClassInfoDictionary(CFPropertyListRef plist) const;
    // Names elements from a class-info "element-name" entry (per scope
    // number, per element number, a name); entries that do not fit are skipped.
    void RestoreElementNames(CFDictionaryRef elementNames);

    // ---------------------------------------------------------------- formats and buses

    // Whether a bus may take `format`. Default: linear PCM, 32-bit native
    // float, packed, non-interleaved, 1 to kAUMaxChannelsPerBus channels, a
    // finite sample rate above 0.
    virtual bool ValidFormat(AudioUnitScope scope, AudioUnitElement element,
                             const AudioStreamBasicDescription& format);
    // Default: while the unit is not initialised.
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    // Applies a format a host set (already valid and different from the
    // old one) and announces it. Default: the bus takes it.
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& oldFormat,
                                        const AudioStreamBasicDescription& newFormat);
    // Throws -10877 for a missing bus.
    const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope scope,
                                                       AudioUnitElement element);
    // Allowed channel pairs (see AUChannelInfo); 0 and no list: any.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) { return 0; }
    // Whether hosts may set kAudioUnitProperty_ElementCount of a scope. Default false.
    virtual bool BusCountWritable(AudioUnitScope scope) { return false; }
    // Sets the element count of the input, output or group scope: -10849
    // once initialised, -10866 for other scopes.
    OSStatus SetBusCount(AudioUnitScope scope, UInt32 count);

    // ---------------------------------------------------------------- timing and views

    // Seconds.
    virtual Float64 GetLatency() { return 0; }
    virtual Float64 GetTailTime() { return 0; }
    virtual bool SupportsTail() { return false; }
    // Custom views (kAudioUnitProperty_GetUIComponentList).
    virtual UInt32 GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(AudioComponentDescription* outDescriptions) {}

    // ---------------------------------------------------------------- render

    // Renders every output bus for one time stamp. Default: nothing.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags,
                            const AudioTimeStamp& timeStamp, UInt32 nFrames) {
        return noErr;
    }
    // Renders one output bus. Default: Render, once per time stamp (the
    // first bus asked for renders them all).
    virtual OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags,
                               const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 nFrames);
    // True the first time it sees a time stamp's sample time.
    bool NeedsToRender(const AudioTimeStamp& timeStamp);
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    // 1..kAUMaxFramesPerSliceLimit, else -10851; reallocates buffers when
    // they exist. Main thread.
    OSStatus SetMaxFramesPerSlice(UInt32 frames);

    // ---------------------------------------------------------------- host call-backs

    // The host's answers; -10863 when the host offers no such call-back.
    // Render thread.
    OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo) const;
    OSStatus CallHostMusicalTimeLocation(UInt32* outDeltaSampleOffsetToNextBeat,
                                         Float32* outTimeSig_Numerator,
                                         UInt32* outTimeSig_Denominator,
                                         Float64* outCurrentMeasureDownBeat) const;
    OSStatus CallHostTransportState(Boolean* outIsPlaying, Boolean* outTransportStateChanged,
                                    Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                    Float64* outCycleStartBeat, Float64* outCycleEndBeat) const;

    // ---------------------------------------------------------------- elements

    // Throws -10866 for a scope the unit does not have.
    AUScope& GetScope(AudioUnitScope scope);
    AUScope& Inputs() { return mInputs; }
    AUScope& Outputs() { return mOutputs; }
    AUScope& Groups() { return mGroups; }
    // The global element (always there).
    AUElement* Globals() const { return mGlobals.GetElement(0); }
    // NULL when missing.
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    // Throws -10877 when missing.
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element);
    // NULL when missing.
    AUInputElement* GetInput(AudioUnitElement element);
    AUOutputElement* GetOutput(AudioUnitElement element);
    // Whether input bus `element` exists and has a source.
    bool HasInput(AudioUnitElement element);

    // ---------------------------------------------------------------- fast dispatch

    // The typed procedures kAudioUnitProperty_FastDispatch hands out; self
    // is the AudioUnit.
    static OSStatus FastGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                     AudioUnitElement element, AudioUnitParameterValue* outValue);
    static OSStatus FastSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                     AudioUnitElement element, AudioUnitParameterValue value,
                                     UInt32 bufferOffsetInFrames);
    static OSStatus FastRender(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                               const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                               UInt32 inNumberFrames, AudioBufferList* ioData);

protected:
    OSStatus Dispatch(ComponentParameters& params) override;

    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    // Checks the host's buffers, prepares the output bus, renders it and
    // hands the samples over (see AUBase.cpp).
    OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                      UInt32 bus, UInt32 nFrames, AudioBufferList& ioData);
    // The property calls with the buffer-size checks of the file comment.
    OSStatus DoGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           void* outData, UInt32* ioDataSize);
    OSStatus DoSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           const void* inData, UInt32 inDataSize);
    // Sizes every bus's buffers for GetMaxFramesPerSlice frames.
    void ReallocateBuffers();

private:
    OSStatus SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement element,
                                     const AudioStreamBasicDescription& format);
    OSStatus SetHostCallbacks(const void* inData, UInt32 inDataSize);
    OSStatus RestoreParameterData(CFDataRef data);
    void DeallocateBuffers();

    struct PropertyListener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };

    AUScope mGlobals;
    AUScope mInputs;
    AUScope mOutputs;
    AUScope mGroups;
    UInt32 mInitNumInputEls;
    UInt32 mInitNumOutputEls;
    UInt32 mInitNumGroupEls;
    bool mElementsCreated = false;
    bool mInitialized = false;
    bool mHasBegunInitializing = false;
    UInt32 mMaxFramesPerSlice = kAUDefaultMaxFramesPerSlice;

    Float64 mLastRenderSampleTime = 0;
    bool mHasRendered = false;
    std::atomic<OSStatus> mLastRenderError{noErr};

    mutable std::mutex mPresetMutex;
    SInt32 mPresetNumber = -1;
    ZT_CF::Ref<CFStringRef> mPresetName;

    // Host call-backs: each set makes a new immutable record that the
    // render thread reads through one atomic pointer; old records stay
    // until the unit goes, so a render never reads a freed one.
    std::atomic<const HostCallbackInfo*> mHostCallbacks{nullptr};
    std::vector<std::unique_ptr<HostCallbackInfo>> mHostCallbackRecords;

    std::mutex mListenerMutex;
    std::vector<PropertyListener> mPropertyListeners;
};

}  // namespace ZT_AU
