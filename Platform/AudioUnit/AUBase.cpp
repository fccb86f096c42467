// AUBase: life cycle, elements, parameters, listeners, host call-backs,
// render and the selector dispatch. Properties are in AUBaseProperties.cpp,
// presets and the class-info dictionary in AUBaseState.cpp.
#include "Platform/AudioUnit/AUBase.h"

#include <algorithm>

namespace ZT_AU {

// Carries a host's calls into a unit: Dispatch maps each selector to a method, and the Fast*
// procedures pack their typed arguments into the same form, so both routes meet the same checks.
// Construction makes only the global element; CreateElements adds the buses and groups, and
// DoInitialize gives the buses their buffers, without which DoRender refuses to run. NeedsToRender
// remembers the last sample time, which lets several output buses share one Render. The listener
// list is guarded by a mutex, while the host's call-backs are read through an atomic pointer, so
// the render thread takes no lock for them.
AUBase::AUBase(AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
               UInt32 numGroupElements)
    : ComponentBase(instance),
      mInitNumInputEls(numInputElements),
      mInitNumOutputEls(numOutputElements),
      mInitNumGroupEls(numGroupElements),
      mPresetName(ZT_CF::Ref<CFStringRef>::retain(CFSTR("Untitled"))) {
    // The global element exists from the start, so that a unit's
    // constructor can seed its parameters before anything else.
    mGlobals.Initialize(this, kAudioUnitScope_Global, 1);
}

AUBase::~AUBase() = default;

// Elements made at this point can come from a unit's CreateElement override; a virtual call made
// inside the AUBase constructor would not reach the derived class.
void AUBase::PostConstructor() {
    CreateElements();
}

void AUBase::CreateElements() {
    // A unit may already have called this from its own constructor. The flag keeps the later call
    // from PostConstructor from initialising the scopes a second time over elements the unit has
    // set up.
    if (mElementsCreated) return;
    mInputs.Initialize(this, kAudioUnitScope_Input, mInitNumInputEls);
    mOutputs.Initialize(this, kAudioUnitScope_Output, mInitNumOutputEls);
    mGroups.Initialize(this, kAudioUnitScope_Group, mInitNumGroupEls);
    mElementsCreated = true;
}

// An override must keep to the types made here: an AUInputElement for the input scope and an
// AUOutputElement for the output scope. GetInput and GetOutput cast to them with static_cast,
// which checks nothing at run time.
std::unique_ptr<AUElement> AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement element) {
    switch (scope) {
        case kAudioUnitScope_Input:
            return std::make_unique<AUInputElement>(*this, scope, element);
        case kAudioUnitScope_Output:
            return std::make_unique<AUOutputElement>(*this, scope, element);
        default:
            return std::make_unique<AUElement>(*this, scope, element);
    }
}

// ---------------------------------------------------------------- elements

AUScope& AUBase::GetScope(AudioUnitScope scope) {
    switch (scope) {
        case kAudioUnitScope_Global:
            return mGlobals;
        case kAudioUnitScope_Input:
            return mInputs;
        case kAudioUnitScope_Output:
            return mOutputs;
        case kAudioUnitScope_Group:
            return mGroups;
        default:
            ComponentThrow(kAudioUnitErr_InvalidScope);
    }
}

// Scopes above Group are turned away before GetScope, which would throw for them. Callers such as
// GetParameter can then answer with a status of their own instead of an exception.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
    if (scope > kAudioUnitScope_Group) return nullptr;
    return GetScope(scope).GetElement(element);
}

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element) {
    // Only input and output elements have formats and buffers. The global and group scopes hold
    // plain AUElement objects, so they are refused before the lookup.
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
        ComponentThrow(kAudioUnitErr_InvalidScope);
    return GetScope(scope).GetIOElement(element);
}

AUInputElement* AUBase::GetInput(AudioUnitElement element) {
    return static_cast<AUInputElement*>(mInputs.GetElement(element));
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element) {
    return static_cast<AUOutputElement*>(mOutputs.GetElement(element));
}

// An existing bus is not enough: one that is present but inactive also counts as no input.
bool AUBase::HasInput(AudioUnitElement element) {
    AUInputElement* input = GetInput(element);
    return input && input->IsActive();
}

const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope,
                                                           AudioUnitElement element) {
    return GetIOElement(scope, element)->GetStreamFormat();
}

OSStatus AUBase::SetBusCount(AudioUnitScope scope, UInt32 count) {
    // Buffers are handed out once, to the buses that exist when DoInitialize runs. Changing the
    // count afterwards would leave new buses without any, so the unit must be uninitialised first.
    if (IsInitialized()) return kAudioUnitErr_Initialized;
    // The global scope is left out because it keeps exactly the one element made in the
    // constructor, which Globals() relies on.
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output &&
        scope != kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    GetScope(scope).SetNumberOfElements(count);
    return noErr;
}

// ---------------------------------------------------------------- life cycle

void AUBase::ReallocateBuffers() {
    // Also runs when the block size changes on a unit that already has buffers, so AllocateBuffer
    // must cope with a bus that was sized before.
    for (AUScope* scope : {&mInputs, &mOutputs})
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
            scope->GetIOElement(i)->AllocateBuffer(mMaxFramesPerSlice);
}

// Reached after a failed Initialize and from each DoCleanup, even on a unit that was never
// initialised. DeallocateBuffer therefore has to accept a bus that holds no buffer.
void AUBase::DeallocateBuffers() {
    for (AUScope* scope : {&mInputs, &mOutputs})
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
            scope->GetIOElement(i)->DeallocateBuffer();
}

OSStatus AUBase::DoInitialize() {
    // A repeated call succeeds without running Initialize again or touching the buffers.
    if (mInitialized) return noErr;
    // Buffers first: Initialize may already look at them.
    mHasBegunInitializing = true;
    ReallocateBuffers();
    OSStatus result = Initialize();
    if (result != noErr) {
        // A failed Initialize is undone completely, so the host can try again from the same state
        // as before. Cleanup is not called in this case; the unit has to release whatever its
        // Initialize had acquired.
        mHasBegunInitializing = false;
        DeallocateBuffers();
        return result;
    }
    mInitialized = true;
    // Forgets the sample time of any earlier session; otherwise a first block that starts at the
    // same time would be taken for one already rendered.
    mHasRendered = false;
    return noErr;
}

// Cleanup runs first, while the buffers still exist and IsInitialized still answers true. It is
// skipped for a unit that is not initialised, but the flags and buffers are cleared either way.
void AUBase::DoCleanup() {
    if (mInitialized) Cleanup();
    mInitialized = false;
    mHasBegunInitializing = false;
    DeallocateBuffers();
}

OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element) {
    // After a reset the host may render the same sample time again, and that block must be
    // computed anew rather than skipped by NeedsToRender.
    mHasRendered = false;
    return Reset(scope, element);
}

OSStatus AUBase::SetMaxFramesPerSlice(UInt32 frames) {
    if (frames == 0 || frames > kAUMaxFramesPerSliceLimit)
        return kAudioUnitErr_InvalidPropertyValue;
    // Setting the present value again neither reallocates nor calls the listeners.
    if (frames == mMaxFramesPerSlice) return noErr;
    mMaxFramesPerSlice = frames;
    // The flag is already set while Initialize runs, so a unit that changes the block size from
    // there gets its buffers resized too. Before that there is nothing to resize: DoInitialize
    // will use the new value.
    if (mHasBegunInitializing) ReallocateBuffers();
    PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
    return noErr;
}

// ---------------------------------------------------------------- parameters

OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList,
                                  UInt32& outNumParameters) {
    // Answers the list of one element, not the union of all. With elements of 3, 5 and 5
    // parameters, the strict comparison below picks the second and the count is 5. A scope without
    // elements answers 0 and noErr; an unknown scope leaves through the exception from GetScope.
    AUScope& s = GetScope(scope);
    AUElement* most = nullptr;
    for (UInt32 i = 0; i < s.GetNumberOfElements(); ++i) {
        AUElement* e = s.GetElement(i);
        if (!most || e->GetNumberOfParameters() > most->GetNumberOfParameters()) most = e;
    }
    outNumParameters = most ? most->GetNumberOfParameters() : 0;
    if (most && outList) most->GetParameterList(outList);
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::CopyClumpName(AudioUnitScope, UInt32, UInt32, CFStringRef*) {
    return kAudioUnitErr_InvalidProperty;
}

namespace {

// The error for a parameter call whose element is missing.
OSStatus missingElement(AudioUnitScope scope) {
    // Scope 4 and above answer kAudioUnitErr_InvalidScope; a bus number that does not exist in the
    // input scope answers kAudioUnitErr_InvalidElement.
    return scope > kAudioUnitScope_Group ? kAudioUnitErr_InvalidScope
                                         : kAudioUnitErr_InvalidElement;
}

}  // namespace

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                              AudioUnitElement element, AudioUnitParameterValue& outValue) {
    AUElement* e = GetElement(scope, element);
    return e ? e->GetParameter(id, outValue) : missingElement(scope);
}

OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                              AudioUnitElement element, AudioUnitParameterValue value, UInt32) {
    // The unnamed last argument is the frame offset within the block. This default ignores it, so
    // a unit that wants changes to fall on a given frame must override the method.
    AUElement* e = GetElement(scope, element);
    return e ? e->SetParameter(id, value) : missingElement(scope);
}

// ---------------------------------------------------------------- listeners

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope,
                             AudioUnitElement element) {
    const bool here = IsMainThread();
    if (here) DeliverPropertyChanged(id, scope, element);
    // Posted from either kind of thread. The last argument is true only when the listeners were
    // not called above, which keeps the main thread's direct delivery apart from a change that
    // still has to be delivered there.
    postPropertyChange(GetComponentInstance(), id, scope, element, !here);
}

UInt32 AUBase::DeliverPropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element) {
    // A copy, so that listeners may add or remove listeners while called.
    std::vector<PropertyListener> calls;
    {
        // Held only while copying. std::mutex is not recursive, so a listener that called
        // AddPropertyListener under this lock would block itself. Listeners added during a
        // delivery are first called at the next change.
        std::lock_guard<std::mutex> lock(mListenerMutex);
        for (const PropertyListener& l : mPropertyListeners)
            if (l.id == id) calls.push_back(l);
    }
    for (const PropertyListener& l : calls)
        l.proc(l.userData, GetComponentInstance(), id, scope, element);
    return UInt32(calls.size());
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                     void* userData) {
    // Refusing a null procedure here lets DeliverPropertyChanged call its entries without a check.
    // Duplicates are kept: the same procedure and user data added twice are called twice per
    // change.
    if (!proc) return paramErr;
    std::lock_guard<std::mutex> lock(mListenerMutex);
    mPropertyListeners.push_back({id, proc, userData});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                        void* userData, bool matchUserData) {
    std::lock_guard<std::mutex> lock(mListenerMutex);
    auto& v = mPropertyListeners;
    // Takes out all matching entries, duplicates included. Finding none is not an error.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const PropertyListener& l) {
                               return l.id == id && l.proc == proc &&
                                      (!matchUserData || l.userData == userData);
                           }),
            v.end());
    return noErr;
}

// ---------------------------------------------------------------- host call-backs

OSStatus AUBase::CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo) const {
    // The pointer is loaded once, so the test and the call use the same record even if the main
    // thread publishes a new one in between. Acquire order makes the record's fields visible
    // together with the pointer, provided it was stored with release order.
    const HostCallbackInfo* h = mHostCallbacks.load(std::memory_order_acquire);
    if (!h || !h->beatAndTempoProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return h->beatAndTempoProc(h->hostUserData, outCurrentBeat, outCurrentTempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(UInt32* outDeltaSampleOffsetToNextBeat,
                                             Float32* outTimeSig_Numerator,
                                             UInt32* outTimeSig_Denominator,
                                             Float64* outCurrentMeasureDownBeat) const {
    const HostCallbackInfo* h = mHostCallbacks.load(std::memory_order_acquire);
    if (!h || !h->musicalTimeLocationProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return h->musicalTimeLocationProc(h->hostUserData, outDeltaSampleOffsetToNextBeat,
                                      outTimeSig_Numerator, outTimeSig_Denominator,
                                      outCurrentMeasureDownBeat);
}

OSStatus AUBase::CallHostTransportState(Boolean* outIsPlaying, Boolean* outTransportStateChanged,
                                        Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                        Float64* outCycleStartBeat,
                                        Float64* outCycleEndBeat) const {
    const HostCallbackInfo* h = mHostCallbacks.load(std::memory_order_acquire);
    // The older form is preferred when the host offers both.
    if (h && h->transportStateProc)
        return h->transportStateProc(h->hostUserData, outIsPlaying, outTransportStateChanged,
                                     outCurrentSampleInTimeLine, outIsCycling, outCycleStartBeat,
                                     outCycleEndBeat);
    // A host that offers only the newer form answers the same, plus recording.
    if (h && h->transportStateProc2)
        return h->transportStateProc2(h->hostUserData, outIsPlaying, nullptr,
                                      outTransportStateChanged, outCurrentSampleInTimeLine,
                                      outIsCycling, outCycleStartBeat, outCycleEndBeat);
    return kAudioUnitErr_CannotDoInCurrentContext;
}

// ---------------------------------------------------------------- render

bool AUBase::NeedsToRender(const AudioTimeStamp& timeStamp) {
    // The flag is needed beside the time because mLastRenderSampleTime starts at 0, which is also
    // a usual first sample time. When a host pulls two buses at sample time 512, the first call
    // answers true and the second false. Asking changes the answer, so call it once per bus
    // request.
    bool needs = !mHasRendered || timeStamp.mSampleTime != mLastRenderSampleTime;
    mHasRendered = true;
    mLastRenderSampleTime = timeStamp.mSampleTime;
    return needs;
}

OSStatus AUBase::RenderBus(AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& timeStamp, UInt32, UInt32 nFrames) {
    // The bus number is ignored: the first bus asked for fills them all, and later ones find their
    // samples in their own buffers. A unit that renders its buses separately must override this.
    if (NeedsToRender(timeStamp)) return Render(ioActionFlags, timeStamp, nFrames);
    return noErr;
}

// The unit always renders into its own bus memory (or whatever a render
// step pointed the bus at, such as an effect's input when it works in
// place); the samples then go to the host's buffers, or the host gets
// pointers to them when it passed none. The copy is a few kilobytes per
// block and keeps every render step free of the question whose memory it
// writes, including the buses a multi-bus unit renders on its first call.
OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags,
                          const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 nFrames,
                          AudioBufferList& ioData) {
    if (!mInitialized) return kAudioUnitErr_Uninitialized;
    // The buffers hold mMaxFramesPerSlice frames, so a longer block would run past their end.
    if (nFrames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
    AUOutputElement* output = GetOutput(bus);
    if (!output) return kAudioUnitErr_InvalidElement;

    const AudioStreamBasicDescription& format = output->GetStreamFormat();
    const UInt32 buffers = BuffersOfFormat(format);
    // With 32-bit float, non-interleaved, a frame takes 4 bytes per buffer, so 512 frames need
    // 2048 bytes in each. The frame check above also bounds this product.
    const UInt32 bytes = nFrames * format.mBytesPerFrame;
    if (ioData.mNumberBuffers != buffers) return paramErr;
    // The first buffer decides for the whole list whether the host brought memory; the count is
    // tested first so that an empty list is not read. The loop then refuses a mixed list.
    const bool hostBuffers = buffers > 0 && BufferAt(ioData, 0).mData != nullptr;
    for (UInt32 i = 0; i < buffers; ++i) {
        const AudioBuffer& b = BufferAt(ioData, i);
        if ((b.mData != nullptr) != hostBuffers) return paramErr;  // all or none
        if (hostBuffers && b.mDataByteSize < bytes) return paramErr;
    }

    output->PrepareBuffer(nFrames);
    OSStatus result = RenderBus(ioActionFlags, timeStamp, bus, nFrames);
    // The host's buffer list has not been changed up to here, so a failed render leaves its
    // pointers and sizes as they came.
    if (result != noErr) return result;

    // Fetched after RenderBus, since a render step may have pointed the bus at other memory.
    AudioBufferList& rendered = output->GetBufferList();
    if (hostBuffers) {
        // The host may offer more room than the block needs; the size is lowered to what was
        // really rendered, such as from 4096 to 2048 bytes.
        for (UInt32 i = 0; i < buffers; ++i) BufferAt(ioData, i).mDataByteSize = bytes;
        output->CopyBufferContentsTo(ioData);
    } else {
        output->CopyBufferListTo(ioData);
        // Bounded by the smaller count, so that neither list is indexed past its end if a render
        // step left the bus with a different number of buffers.
        for (UInt32 i = 0; i < std::min(buffers, rendered.mNumberBuffers); ++i)
            BufferAt(ioData, i).mDataByteSize = bytes;
    }
    return noErr;
}

// ---------------------------------------------------------------- dispatch

OSStatus AUBase::Dispatch(ComponentParameters& params) {
    auto& a = params.args;
    switch (params.what) {
        case kAudioUnitInitializeSelect:
            return DoInitialize();
        case kAudioUnitUninitializeSelect:
            DoCleanup();
            return noErr;
        case kAudioUnitResetSelect:
            return DoReset(a.reset.scope, a.reset.element);
        case kAudioUnitGetPropertyInfoSelect: {
            // Collected in locals because the host may pass NULL for either answer, and so that
            // nothing is written to its variables when the request fails.
            UInt32 size = 0;
            bool writable = false;
            OSStatus result = DispatchGetPropertyInfo(a.propertyInfo.id, a.propertyInfo.scope,
                                                      a.propertyInfo.element, size, writable);
            if (result == noErr) {
                if (a.propertyInfo.outDataSize) *a.propertyInfo.outDataSize = size;
                if (a.propertyInfo.outWritable) *a.propertyInfo.outWritable = writable;
            }
            return result;
        }
        case kAudioUnitGetPropertySelect:
            return DoGetProperty(a.getProperty.id, a.getProperty.scope, a.getProperty.element,
                                 a.getProperty.outData, a.getProperty.ioDataSize);
        case kAudioUnitSetPropertySelect:
            return DoSetProperty(a.setProperty.id, a.setProperty.scope, a.setProperty.element,
                                 a.setProperty.inData, a.setProperty.inDataSize);
        case kAudioUnitGetParameterSelect:
            // GetParameter takes a reference, so the pointer has to be checked before it is
            // dereferenced.
            if (!a.getParameter.outValue) return paramErr;
            return GetParameter(a.getParameter.id, a.getParameter.scope, a.getParameter.element,
                                *a.getParameter.outValue);
        case kAudioUnitSetParameterSelect:
            return SetParameter(a.setParameter.id, a.setParameter.scope, a.setParameter.element,
                                a.setParameter.value, a.setParameter.bufferOffsetInFrames);
        case kAudioUnitAddPropertyListenerSelect:
            return AddPropertyListener(a.propertyListener.id, a.propertyListener.proc,
                                       a.propertyListener.userData);
        case kAudioUnitRemovePropertyListenerSelect:
            // This older selector matches by procedure alone: one call removes the procedure for
            // this property under whatever user data it was registered.
            return RemovePropertyListener(a.propertyListener.id, a.propertyListener.proc, nullptr,
                                          false);
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
            return RemovePropertyListener(a.propertyListener.id, a.propertyListener.proc,
                                          a.propertyListener.userData, true);
        case kAudioUnitRenderSelect: {
            auto& r = a.render;
            if (!r.ioActionFlags || !r.inTimeStamp || !r.ioData) return paramErr;
            OSStatus result;
            // Caught here rather than left to the caller, so that a thrown error is recorded and
            // announced just like a returned one.
            try {
                result = DoRender(*r.ioActionFlags, *r.inTimeStamp, r.inOutputBusNumber,
                                  r.inNumberFrames, *r.ioData);
            } catch (...) {
                result = ResultOfCurrentException();
            }
            if (result != noErr) {
                // Stored before the announcement, because on the main thread the listeners run
                // inside PropertyChanged and may ask for the error at once.
                mLastRenderError.store(result, std::memory_order_relaxed);
                PropertyChanged(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0);
            }
            return result;
        }
        default:
            return ComponentBase::Dispatch(params);
    }
}

// Going through DispatchCall rather than calling GetParameter directly keeps the null check in
// Dispatch and any Dispatch override of the unit in force.
OSStatus AUBase::FastGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue* outValue) {
    ComponentParameters p{};
    p.what = kAudioUnitGetParameterSelect;
    p.args.getParameter = {id, scope, element, outValue};
    return DispatchCall(self, p);
}

OSStatus AUBase::FastSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue value,
                                  UInt32 bufferOffsetInFrames) {
    ComponentParameters p{};
    p.what = kAudioUnitSetParameterSelect;
    p.args.setParameter = {id, scope, element, value, bufferOffsetInFrames};
    return DispatchCall(self, p);
}

OSStatus AUBase::FastRender(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                            const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                            UInt32 inNumberFrames, AudioBufferList* ioData) {
    ComponentParameters p{};
    p.what = kAudioUnitRenderSelect;
    // The pointers are passed on unchecked; the render case in Dispatch tests them before use, and
    // also records a failure as the last render error.
    p.args.render = {ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames, ioData};
    return DispatchCall(self, p);
}

}  // namespace ZT_AU
