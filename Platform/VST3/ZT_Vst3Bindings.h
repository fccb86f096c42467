// The function tables through which our own objects implement the VST3
// interfaces. For an owner class T, table<I, T> (one variable template per
// interface below) holds plain functions that find the T behind a Face<I>
// and call T's member of the documented name with the documented C++
// signature (references where the interface has them). So the classes above
// this layer (AudioEffect, EditController, MemoryStream ...) are ordinary C++
// classes with virtual functions and never see a table or a self pointer.
//
// The only checking done here is what a C++ reference cannot express: an
// out-argument the caller passed as null answers kInvalidArgument rather than
// crashing (a C++ implementation of the interface would dereference it).
//
// Thread contract: as the interface being called.
#pragma once

#include "Platform/VST3/ZT_Vst3Object.h"

namespace ZT_Vst3::Bind {

template <class T, class I>
T& self(void* s) {
    return *static_cast<T*>(static_cast<Face<I>*>(static_cast<I*>(s))->owner);
}

template <class T, class I>
constexpr FUnknown::Vtbl unknown() {
    // Lambdas without captures convert to plain function pointers. They fill the table by
    // position, so their order must be that of the interface's functions: swapping two with the
    // same signature, such as addRef and release, would still compile and would call the wrong
    // one.
    return {
        [](void* s, const char8* iid, void** obj) {
            return self<T, I>(s).queryInterface(iid, obj);
        },
        [](void* s) { return self<T, I>(s).addRef(); },
        [](void* s) { return self<T, I>(s).release(); },
    };
}

template <class T, class I>
constexpr IPluginBase::Vtbl pluginBase() {
    return {
        unknown<T, I>(),
        [](void* s, FUnknown* context) { return self<T, I>(s).initialize(context); },
        [](void* s) { return self<T, I>(s).terminate(); },
    };
}

// ---------------------------------------------------------------------------

template <class T, class I = IPluginFactory3>
constexpr IPluginFactory::Vtbl pluginFactory() {
    return {
        unknown<T, I>(),
        [](void* s, PFactoryInfo* info) { return self<T, I>(s).getFactoryInfo(info); },
        [](void* s) { return self<T, I>(s).countClasses(); },
        [](void* s, int32 i, PClassInfo* info) { return self<T, I>(s).getClassInfo(i, info); },
        [](void* s, FIDString cid, FIDString iid, void** obj) {
            return self<T, I>(s).createInstance(cid, iid, obj);
        },
    };
}

// The nested braces follow the interface inheritance: the IPluginFactory entries first, then
// getClassInfo2, then the two functions of IPluginFactory3. A host that knows only an older
// interface therefore finds its functions at the same places at the front of this table.
template <class T>
inline constexpr IPluginFactory3::Vtbl kPluginFactory3 = {
    {
        pluginFactory<T>(),
        [](void* s, int32 i, PClassInfo2* info) {
            return self<T, IPluginFactory3>(s).getClassInfo2(i, info);
        },
    },
    [](void* s, int32 i, PClassInfoW* info) {
        return self<T, IPluginFactory3>(s).getClassInfoUnicode(i, info);
    },
    [](void* s, FUnknown* context) { return self<T, IPluginFactory3>(s).setHostContext(context); },
};

// As with the other tables, this is a constant with static storage, so a Face can point to it for
// the life of the program. Using it for a T that lacks one of the named members fails to compile.
// The count and position results may be null in read, write and seek, and T receives them as
// pointers to test itself.
template <class T>
inline constexpr IBStream::Vtbl kBStream = {
    unknown<T, IBStream>(),
    [](void* s, void* b, int32 n, int32* r) { return self<T, IBStream>(s).read(b, n, r); },
    [](void* s, void* b, int32 n, int32* w) { return self<T, IBStream>(s).write(b, n, w); },
    [](void* s, int64 pos, int32 mode, int64* r) {
        return self<T, IBStream>(s).seek(pos, mode, r);
    },
    [](void* s, int64* pos) { return self<T, IBStream>(s).tell(pos); },
};

// Both members deal in pointers, so nothing is tested here; T decides what a null name buffer
// means.
template <class T>
inline constexpr IStreamAttributes::Vtbl kStreamAttributes = {
    unknown<T, IStreamAttributes>(),
    [](void* s, TChar* name) { return self<T, IStreamAttributes>(s).getFileName(name); },
    [](void* s) { return self<T, IStreamAttributes>(s).getAttributes(); },
};

// Getters that take a reference in C++ are guarded against a null result pointer. The ids, strings
// and data pointers of the other calls reach T untested.
template <class T>
inline constexpr IAttributeList::Vtbl kAttributeList = {
    unknown<T, IAttributeList>(),
    [](void* s, IAttributeList::AttrID id, int64 v) {
        return self<T, IAttributeList>(s).setInt(id, v);
    },
    [](void* s, IAttributeList::AttrID id, int64* v) {
        // The conditional evaluates *v only when v is not null, so no reference is ever formed
        // from a null pointer. The guarded entries below work the same way.
        return v ? self<T, IAttributeList>(s).getInt(id, *v) : kInvalidArgument;
    },
    [](void* s, IAttributeList::AttrID id, double v) {
        return self<T, IAttributeList>(s).setFloat(id, v);
    },
    [](void* s, IAttributeList::AttrID id, double* v) {
        return v ? self<T, IAttributeList>(s).getFloat(id, *v) : kInvalidArgument;
    },
    [](void* s, IAttributeList::AttrID id, const TChar* str) {
        return self<T, IAttributeList>(s).setString(id, str);
    },
    [](void* s, IAttributeList::AttrID id, TChar* str, uint32 size) {
        return self<T, IAttributeList>(s).getString(id, str, size);
    },
    [](void* s, IAttributeList::AttrID id, const void* d, uint32 size) {
        return self<T, IAttributeList>(s).setBinary(id, d, size);
    },
    [](void* s, IAttributeList::AttrID id, const void** d, uint32* size) {
        // Both results are required, as a pointer without its size is of no use. *d refers to the
        // caller's own pointer variable, so T sets that pointer rather than filling a buffer.
        return d && size ? self<T, IAttributeList>(s).getBinary(id, *d, *size) : kInvalidArgument;
    },
};

// setMessageID has no result in the interface, so its lambda returns nothing, and a failure inside
// T cannot be reported to the caller.
template <class T>
inline constexpr IMessage::Vtbl kMessage = {
    unknown<T, IMessage>(),
    [](void* s) { return self<T, IMessage>(s).getMessageID(); },
    [](void* s, FIDString id) { self<T, IMessage>(s).setMessageID(id); },
    [](void* s) { return self<T, IMessage>(s).getAttributes(); },
};

// self yields a T&, and the call through it is an ordinary virtual call, so the table made for
// ComponentBase still runs the notify that a derived class overrides. Null pointers pass through
// because the members answer them: connect and notify return kInvalidArgument, disconnect returns
// kResultFalse.
template <class T>
inline constexpr IConnectionPoint::Vtbl kConnectionPoint = {
    unknown<T, IConnectionPoint>(),
    [](void* s, IConnectionPoint* o) { return self<T, IConnectionPoint>(s).connect(o); },
    [](void* s, IConnectionPoint* o) { return self<T, IConnectionPoint>(s).disconnect(o); },
    [](void* s, IMessage* m) { return self<T, IConnectionPoint>(s).notify(m); },
};

// createInstance passes obj on untested, so T must deal with a null obj itself. A caller should
// look at both the result and the object, as ComponentBase::allocateMessage does.
template <class T>
inline constexpr IHostApplication::Vtbl kHostApplication = {
    unknown<T, IHostApplication>(),
    [](void* s, TChar* name) { return self<T, IHostApplication>(s).getName(name); },
    [](void* s, const char8* cid, const char8* iid, void** obj) {
        return self<T, IHostApplication>(s).createInstance(cid, iid, obj);
    },
};

template <class T>
inline constexpr ITimerHandler::Vtbl kTimerHandler = {
    unknown<T, ITimerHandler>(),
    [](void* s) { self<T, ITimerHandler>(s).onTimer(); },
};

template <class T>
inline constexpr IEventHandler::Vtbl kEventHandler = {
    unknown<T, IEventHandler>(),
    [](void* s, int fd) { self<T, IEventHandler>(s).onFDIsSet(fd); },
};

// Handlers are passed on as interface pointers, null included. The same pointer serves to register
// and to unregister, so T can identify an entry by its address.
template <class T>
inline constexpr IRunLoop::Vtbl kRunLoop = {
    unknown<T, IRunLoop>(),
    [](void* s, IEventHandler* h, int fd) {
        return self<T, IRunLoop>(s).registerEventHandler(h, fd);
    },
    [](void* s, IEventHandler* h) { return self<T, IRunLoop>(s).unregisterEventHandler(h); },
    [](void* s, ITimerHandler* h, uint64 ms) { return self<T, IRunLoop>(s).registerTimer(h, ms); },
    [](void* s, ITimerHandler* h) { return self<T, IRunLoop>(s).unregisterTimer(h); },
};

// All arguments are plain values, so there is nothing to guard; unknown ids and unexpected flags
// are for T to answer.
template <class T>
inline constexpr IComponentHandler::Vtbl kComponentHandler = {
    unknown<T, IComponentHandler>(),
    [](void* s, ParamID id) { return self<T, IComponentHandler>(s).beginEdit(id); },
    [](void* s, ParamID id, ParamValue v) {
        return self<T, IComponentHandler>(s).performEdit(id, v);
    },
    [](void* s, ParamID id) { return self<T, IComponentHandler>(s).endEdit(id); },
    [](void* s, int32 flags) { return self<T, IComponentHandler>(s).restartComponent(flags); },
};

// Reading a point needs both results, while adding one can do without its index, so the two calls
// treat null differently.
template <class T>
inline constexpr IParamValueQueue::Vtbl kParamValueQueue = {
    unknown<T, IParamValueQueue>(),
    [](void* s) { return self<T, IParamValueQueue>(s).getParameterId(); },
    [](void* s) { return self<T, IParamValueQueue>(s).getPointCount(); },
    [](void* s, int32 i, int32* offset, ParamValue* v) {
        return offset && v ? self<T, IParamValueQueue>(s).getPoint(i, *offset, *v)
                           : kInvalidArgument;
    },
    [](void* s, int32 offset, ParamValue v, int32* i) {
        // A caller that does not want the index may pass null: addPoint(64, 0.5, nullptr) still
        // adds the point, and T writes the index into this local. Being local to the call, it is
        // not shared between threads.
        int32 ignored = 0;
        // Both branches are int32 variables, so the conditional yields the variable itself and T's
        // reference binds to the caller's index. With differing types it would yield a temporary,
        // and the caller would never see the index.
        return self<T, IParamValueQueue>(s).addPoint(offset, v, i ? *i : ignored);
    },
};

// addParameterData names its return type because it returns nullptr on one path and a queue
// pointer on the other, from which the compiler could not deduce a single type.
template <class T>
inline constexpr IParameterChanges::Vtbl kParameterChanges = {
    unknown<T, IParameterChanges>(),
    [](void* s) { return self<T, IParameterChanges>(s).getParameterCount(); },
    [](void* s, int32 i) { return self<T, IParameterChanges>(s).getParameterData(i); },
    [](void* s, const ParamID* id, int32* index) -> IParamValueQueue* {
        // The result is a pointer, not a tresult, so a missing id is answered with null instead of
        // kInvalidArgument. The id is required, whereas a null index only means the caller does
        // not need it.
        if (id == nullptr) return nullptr;
        int32 ignored = 0;
        return self<T, IParameterChanges>(s).addParameterData(*id, index ? *index : ignored);
    },
};

// The list index is not checked here; only the Event pointer is, since T takes the event by
// reference in both directions.
template <class T>
inline constexpr IEventList::Vtbl kEventList = {
    unknown<T, IEventList>(),
    [](void* s) { return self<T, IEventList>(s).getEventCount(); },
    [](void* s, int32 i, Event* e) {
        return e ? self<T, IEventList>(s).getEvent(i, *e) : kInvalidArgument;
    },
    [](void* s, Event* e) { return e ? self<T, IEventList>(s).addEvent(*e) : kInvalidArgument; },
};

// Opens with the IPluginBase entries because IComponent extends that interface. A null stream in
// setState or getState goes through to T, and so does a bus index that does not exist, which
// getBusInfo and activateBus have to answer themselves.
template <class T>
inline constexpr IComponent::Vtbl kComponent = {
    pluginBase<T, IComponent>(),
    [](void* s, char8* cid) {
        return cid ? self<T, IComponent>(s).getControllerClassId(cid) : kInvalidArgument;
    },
    [](void* s, IoMode mode) { return self<T, IComponent>(s).setIoMode(mode); },
    [](void* s, MediaType t, BusDirection d) { return self<T, IComponent>(s).getBusCount(t, d); },
    [](void* s, MediaType t, BusDirection d, int32 i, BusInfo* info) {
        return info ? self<T, IComponent>(s).getBusInfo(t, d, i, *info) : kInvalidArgument;
    },
    [](void* s, RoutingInfo* in, RoutingInfo* out) {
        // Both structures are required, even though the first describes the input side of the
        // question, because T takes each by reference.
        return in && out ? self<T, IComponent>(s).getRoutingInfo(*in, *out) : kInvalidArgument;
    },
    [](void* s, MediaType t, BusDirection d, int32 i, TBool state) {
        return self<T, IComponent>(s).activateBus(t, d, i, state);
    },
    [](void* s, TBool state) { return self<T, IComponent>(s).setActive(state); },
    [](void* s, IBStream* st) { return self<T, IComponent>(s).setState(st); },
    [](void* s, IBStream* st) { return self<T, IComponent>(s).getState(st); },
};

// Latency and tail are returned as plain numbers, so those two calls have no way to report an
// error.
template <class T>
inline constexpr IAudioProcessor::Vtbl kAudioProcessor = {
    unknown<T, IAudioProcessor>(),
    [](void* s, SpeakerArrangement* in, int32 nIn, SpeakerArrangement* out, int32 nOut) {
        // The arrays pass untested with their counts, since a side without buses may come as null
        // with a count of 0. T must go by the counts before reading an element.
        return self<T, IAudioProcessor>(s).setBusArrangements(in, nIn, out, nOut);
    },
    [](void* s, BusDirection d, int32 i, SpeakerArrangement* arr) {
        return arr ? self<T, IAudioProcessor>(s).getBusArrangement(d, i, *arr) : kInvalidArgument;
    },
    [](void* s, int32 size) { return self<T, IAudioProcessor>(s).canProcessSampleSize(size); },
    [](void* s) { return self<T, IAudioProcessor>(s).getLatencySamples(); },
    [](void* s, ProcessSetup* setup) {
        return setup ? self<T, IAudioProcessor>(s).setupProcessing(*setup) : kInvalidArgument;
    },
    [](void* s, TBool state) { return self<T, IAudioProcessor>(s).setProcessing(state); },
    [](void* s, ProcessData* data) {
        // Runs on the audio thread for each block; the null test is the only work added before T's
        // process.
        return data ? self<T, IAudioProcessor>(s).process(*data) : kInvalidArgument;
    },
    [](void* s) { return self<T, IAudioProcessor>(s).getTailSamples(); },
};

template <class T>
inline constexpr IProcessContextRequirements::Vtbl kProcessContextRequirements = {
    unknown<T, IProcessContextRequirements>(),
    [](void* s) { return self<T, IProcessContextRequirements>(s).getProcessContextRequirements(); },
};

// setState and getState are called with the same names and parameters as in kComponent, so when
// one class T serves both tables, one pair of members answers for both interfaces.
// setComponentState is separate: it hands the controller the component's state.
template <class T>
inline constexpr IEditController::Vtbl kEditController = {
    pluginBase<T, IEditController>(),
    [](void* s, IBStream* st) { return self<T, IEditController>(s).setComponentState(st); },
    [](void* s, IBStream* st) { return self<T, IEditController>(s).setState(st); },
    [](void* s, IBStream* st) { return self<T, IEditController>(s).getState(st); },
    [](void* s) { return self<T, IEditController>(s).getParameterCount(); },
    [](void* s, int32 i, ParameterInfo* info) {
        return info ? self<T, IEditController>(s).getParameterInfo(i, *info) : kInvalidArgument;
    },
    [](void* s, ParamID id, ParamValue v, TChar* str) {
        return str ? self<T, IEditController>(s).getParamStringByValue(id, v, str)
                   : kInvalidArgument;
    },
    [](void* s, ParamID id, TChar* str, ParamValue* v) {
        // The text is input here but is tested along with the result, so T can read str without a
        // check of its own.
        return str && v ? self<T, IEditController>(s).getParamValueByString(id, str, *v)
                        : kInvalidArgument;
    },
    [](void* s, ParamID id, ParamValue v) {
        return self<T, IEditController>(s).normalizedParamToPlain(id, v);
    },
    [](void* s, ParamID id, ParamValue p) {
        return self<T, IEditController>(s).plainParamToNormalized(id, p);
    },
    [](void* s, ParamID id) { return self<T, IEditController>(s).getParamNormalized(id); },
    [](void* s, ParamID id, ParamValue v) {
        return self<T, IEditController>(s).setParamNormalized(id, v);
    },
    [](void* s, IComponentHandler* h) {
        // Null is let through, as a host may pass it to take its handler back.
        return self<T, IEditController>(s).setComponentHandler(h);
    },
    [](void* s, FIDString name) { return self<T, IEditController>(s).createView(name); },
};

// Whether a controller is mapped is told by T's result; the id is meaningful only when that result
// is kResultOk.
template <class T>
inline constexpr IMidiMapping::Vtbl kMidiMapping = {
    unknown<T, IMidiMapping>(),
    [](void* s, int32 bus, int16 channel, CtrlNumber number, ParamID* id) {
        return id ? self<T, IMidiMapping>(s).getMidiControllerAssignment(bus, channel, number, *id)
                  : kInvalidArgument;
    },
};

// Name and value buffers are tested although T takes them as pointers, so T may write to them
// directly. The attribute name in getProgramInfo and the stream in setUnitProgramData are not
// tested.
template <class T>
inline constexpr IUnitInfo::Vtbl kUnitInfo = {
    unknown<T, IUnitInfo>(),
    [](void* s) { return self<T, IUnitInfo>(s).getUnitCount(); },
    [](void* s, int32 i, UnitInfo* info) {
        return info ? self<T, IUnitInfo>(s).getUnitInfo(i, *info) : kInvalidArgument;
    },
    [](void* s) { return self<T, IUnitInfo>(s).getProgramListCount(); },
    [](void* s, int32 i, ProgramListInfo* info) {
        return info ? self<T, IUnitInfo>(s).getProgramListInfo(i, *info) : kInvalidArgument;
    },
    [](void* s, ProgramListID list, int32 i, TChar* name) {
        return name ? self<T, IUnitInfo>(s).getProgramName(list, i, name) : kInvalidArgument;
    },
    [](void* s, ProgramListID list, int32 i, CString attr, TChar* value) {
        return value ? self<T, IUnitInfo>(s).getProgramInfo(list, i, attr, value)
                     : kInvalidArgument;
    },
    [](void* s, ProgramListID list, int32 i) {
        return self<T, IUnitInfo>(s).hasProgramPitchNames(list, i);
    },
    [](void* s, ProgramListID list, int32 i, int16 pitch, TChar* name) {
        return name ? self<T, IUnitInfo>(s).getProgramPitchName(list, i, pitch, name)
                    : kInvalidArgument;
    },
    [](void* s) { return self<T, IUnitInfo>(s).getSelectedUnit(); },
    [](void* s, UnitID id) { return self<T, IUnitInfo>(s).selectUnit(id); },
    [](void* s, MediaType t, BusDirection d, int32 bus, int32 ch, UnitID* id) {
        return id ? self<T, IUnitInfo>(s).getUnitByBus(t, d, bus, ch, *id) : kInvalidArgument;
    },
    [](void* s, int32 listOrUnit, int32 i, IBStream* data) {
        // The first number may be a program list id or a unit id; it is passed on unchanged, and T
        // has to tell which one it is.
        return self<T, IUnitInfo>(s).setUnitProgramData(listOrUnit, i, data);
    },
};

// The three calls that take a rectangle are guarded here, although T receives a pointer. The
// parent window, the type strings and the frame are not; a null frame is passed on so that a host
// can withdraw it.
template <class T>
inline constexpr IPlugView::Vtbl kPlugView = {
    unknown<T, IPlugView>(),
    [](void* s, FIDString type) { return self<T, IPlugView>(s).isPlatformTypeSupported(type); },
    [](void* s, void* parent, FIDString type) {
        return self<T, IPlugView>(s).attached(parent, type);
    },
    [](void* s) { return self<T, IPlugView>(s).removed(); },
    [](void* s, float d) { return self<T, IPlugView>(s).onWheel(d); },
    [](void* s, char16 key, int16 code, int16 mods) {
        return self<T, IPlugView>(s).onKeyDown(key, code, mods);
    },
    [](void* s, char16 key, int16 code, int16 mods) {
        return self<T, IPlugView>(s).onKeyUp(key, code, mods);
    },
    [](void* s, ViewRect* r) { return r ? self<T, IPlugView>(s).getSize(r) : kInvalidArgument; },
    [](void* s, ViewRect* r) { return r ? self<T, IPlugView>(s).onSize(r) : kInvalidArgument; },
    [](void* s, TBool state) { return self<T, IPlugView>(s).onFocus(state); },
    [](void* s, IPlugFrame* f) { return self<T, IPlugView>(s).setFrame(f); },
    [](void* s) { return self<T, IPlugView>(s).canResize(); },
    [](void* s, ViewRect* r) {
        return r ? self<T, IPlugView>(s).checkSizeConstraint(r) : kInvalidArgument;
    },
};

// Only the rectangle is tested, so T must itself check that view is one it knows.
template <class T>
inline constexpr IPlugFrame::Vtbl kPlugFrame = {
    unknown<T, IPlugFrame>(),
    [](void* s, IPlugView* view, ViewRect* r) {
        return r ? self<T, IPlugFrame>(s).resizeView(view, r) : kInvalidArgument;
    },
};

// The factor arrives by value and unchecked; rejecting zero or negative scales is up to T.
template <class T>
inline constexpr IPlugViewContentScaleSupport::Vtbl kPlugViewContentScaleSupport = {
    unknown<T, IPlugViewContentScaleSupport>(),
    [](void* s, float factor) {
        return self<T, IPlugViewContentScaleSupport>(s).setContentScaleFactor(factor);
    },
};

}  // namespace ZT_Vst3::Bind
