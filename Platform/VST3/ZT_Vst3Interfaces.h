// The VST3 interfaces as C-shaped structs: each is one pointer to a table of
// plain function pointers whose first argument is the object itself, in the
// documented slot order, with the interface's documented identifier beside
// it. That is exactly what a C++ abstract class with the same virtual
// functions compiles to on x86-64 Linux (Itanium ABI, `this` first, no
// destructor slots), so these structs talk to any host or plug-in built from
// the public interface, in both directions.
//
// Each struct also carries inline call helpers with the documented
// signatures (references where the interface takes them), so that code
// holding an interface pointer calls `stream->read(...)` and never indexes a
// table itself. Objects of ours that implement an interface do so through
// ZT_Vst3Bindings.h.
//
// Thread contract: as the individual interface documents it; the structs add
// nothing.
#pragma once

#include "Platform/VST3/ZT_Vst3Abi.h"

namespace ZT_Vst3 {

// Byte offset of table slot n, for the layout checks.
constexpr std::size_t slot(int n) {
    // With 8-byte pointers slot(3) is 24, the offset of the first entry after the three of
    // FUnknown.
    return static_cast<std::size_t>(n) * sizeof(void*);
}

// The root of the interfaces below. It must keep one data member and no virtual functions: a
// virtual function would make the compiler put its own table pointer into the object, and a second
// member would be read from memory that the other side never laid out. The derived structs
// therefore add only nested types, static members and inline helpers.
struct FUnknown {
    // These are slots 0 to 2. The later tables start with this struct, or with a table that starts
    // with it.
    struct Vtbl {
        // On success obj receives an interface pointer with a reference of its own, which the
        // caller has to release.
        tresult (*queryInterface)(void* self, const char8* iid, void** obj);
        uint32 (*addRef)(void* self);
        uint32 (*release)(void* self);
    };
    // Being static, it takes no room in the object. Each derived struct declares its own iid,
    // which hides this one; a new struct without one would quietly answer with the id of its base.
    static constexpr Uid iid = Uid::make(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    // The type is the FUnknown table whatever the real interface is, and table() views it as the
    // longer one. The pointer is to const because the table belongs to whoever made the object.
    const Vtbl* vtbl;

    // The parameter is named id because iid would hide the static member.
    tresult queryInterface(const char8* id, void** obj) {
        // The callee gets back the very address it handed out: the interfaces derive singly and
        // add no data, so converting this to void* does not shift it.
        return vtbl->queryInterface(this, id, obj);
    }
    uint32 addRef() { return vtbl->addRef(this); }
    // Unless the caller holds another reference, the object may be gone when this returns.
    uint32 release() { return vtbl->release(this); }

protected:
    // Views the table as V. This works because V holds the table of its base by value as its first
    // member, back to FUnknown::Vtbl, so both begin at the same address. The caller must hold a
    // pointer obtained for the interface V belongs to; with a shorter table the call would read
    // past its end.
    template <class V>
    const V& table() const {
        return *reinterpret_cast<const V*>(vtbl);
    }
};

// The common start of IComponent and IEditController, so code holding either can initialize and
// terminate it in the same way.
struct IPluginBase : FUnknown {
    struct Vtbl {
        // This has to stay first and be held by value: it fills slots 0 to 2 and so puts
        // initialize at slot 3. A pointer here would take one slot in place of three.
        FUnknown::Vtbl unknown;
        tresult (*initialize)(void* self, FUnknown* context);
        tresult (*terminate)(void* self);
    };
    static constexpr Uid iid = Uid::make(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

    // Vtbl means IPluginBase::Vtbl here even when the object is an IComponent. The call still
    // lands in slot 3, because the longer table begins with this one.
    tresult initialize(FUnknown* context) { return table<Vtbl>().initialize(this, context); }
    tresult terminate() { return table<Vtbl>().terminate(this); }
};

// ---------------------------------------------------------------------------
// Factory.

struct IPluginFactory : FUnknown {
    // The entries take slots 3 to 6, and the two later factory versions build on this table.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
        int32 (*countClasses)(void* self);
        // The record belongs to the caller and is filled in place; PluginFactory answers a null
        // one with kInvalidArgument.
        tresult (*getClassInfo)(void* self, int32 index, PClassInfo* info);
        // Both ids travel as FIDString but are raw identifier bytes that may contain zeros, so
        // string functions must not be used on them.
        tresult (*createInstance)(void* self, FIDString cid, FIDString iid, void** obj);
    };
    static constexpr Uid iid = Uid::make(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

    tresult getFactoryInfo(PFactoryInfo* info) { return table<Vtbl>().getFactoryInfo(this, info); }
    int32 countClasses() { return table<Vtbl>().countClasses(this); }
    tresult getClassInfo(int32 index, PClassInfo* info) {
        return table<Vtbl>().getClassInfo(this, index, info);
    }
    tresult createInstance(FIDString cid, FIDString id, void** obj) {
        return table<Vtbl>().createInstance(this, cid, id, obj);
    }
};

struct IPluginFactory2 : IPluginFactory {
    struct Vtbl {
        // Holding the whole earlier table gives slots 0 to 6, and getClassInfo2 follows at 7. A
        // caller that knows only IPluginFactory can use the same object.
        IPluginFactory::Vtbl base;
        tresult (*getClassInfo2)(void* self, int32 index, PClassInfo2* info);
    };
    static constexpr Uid iid = Uid::make(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

    tresult getClassInfo2(int32 index, PClassInfo2* info) {
        return table<Vtbl>().getClassInfo2(this, index, info);
    }
};

struct IPluginFactory3 : IPluginFactory2 {
    struct Vtbl {
        // The base now covers slots 0 to 7, so the two new entries take 8 and 9.
        IPluginFactory2::Vtbl base;
        tresult (*getClassInfoUnicode)(void* self, int32 index, PClassInfoW* info);
        // PluginFactory keeps the context it receives here and gives it out again through
        // hostContext.
        tresult (*setHostContext)(void* self, FUnknown* context);
    };
    static constexpr Uid iid = Uid::make(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) {
        return table<Vtbl>().getClassInfoUnicode(this, index, info);
    }
    tresult setHostContext(FUnknown* context) {
        return table<Vtbl>().setHostContext(this, context);
    }
};

// ---------------------------------------------------------------------------
// Streams, attributes, messages and connections.

struct IBStream : FUnknown {
    // The entries take slots 3 to 6. Since read and write have the same type, swapping them would
    // still compile, and their order here is what tells them apart.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*read)(void* self, void* buffer, int32 numBytes, int32* numBytesRead);
        tresult (*write)(void* self, void* buffer, int32 numBytes, int32* numBytesWritten);
        tresult (*seek)(void* self, int64 pos, int32 mode, int64* result);
        tresult (*tell)(void* self, int64* pos);
    };
    static constexpr Uid iid = Uid::make(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

    // A count left out reaches the stream as null, and the caller then learns only the result
    // code. To notice a short read, pass a counter and compare it: 16 bytes asked for and 12 read
    // is a short one.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) {
        return table<Vtbl>().read(this, buffer, numBytes, numBytesRead);
    }
    // The buffer is not const in the interface, so constant data needs a cast at the caller
    // although it is only being written out.
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) {
        return table<Vtbl>().write(this, buffer, numBytes, numBytesWritten);
    }
    // The meaning of pos depends on mode, and result, when given, receives the position reached.
    tresult seek(int64 pos, int32 mode, int64* result = nullptr) {
        return table<Vtbl>().seek(this, pos, mode, result);
    }
    tresult tell(int64* pos) { return table<Vtbl>().tell(this, pos); }
};

struct IAttributeList : FUnknown {
    using AttrID = const char8*;
    // The entries take slots 3 to 10, as a set and get pair for each of integer, float, string and
    // binary values.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*setInt)(void* self, AttrID id, int64 value);
        tresult (*getInt)(void* self, AttrID id, int64* value);
        tresult (*setFloat)(void* self, AttrID id, double value);
        tresult (*getFloat)(void* self, AttrID id, double* value);
        tresult (*setString)(void* self, AttrID id, const TChar* string);
        // The size is in bytes, not characters: a buffer of 128 two-byte TChars is passed as 256.
        tresult (*getString)(void* self, AttrID id, TChar* string, uint32 sizeInBytes);
        tresult (*setBinary)(void* self, AttrID id, const void* data, uint32 sizeInBytes);
        // The list answers with an address and does not fill a buffer of the caller's. The bytes
        // stay the list's property, so they must not be freed or kept beyond its life.
        tresult (*getBinary)(void* self, AttrID id, const void** data, uint32* sizeInBytes);
    };
    static constexpr Uid iid = Uid::make(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);

    tresult setInt(AttrID id, int64 value) { return table<Vtbl>().setInt(this, id, value); }
    // The documented signature has a reference where the table has a pointer. Both are passed as
    // an address, so &value makes the same call; the other helpers with reference parameters rely
    // on this too.
    tresult getInt(AttrID id, int64& value) { return table<Vtbl>().getInt(this, id, &value); }
    tresult setFloat(AttrID id, double value) { return table<Vtbl>().setFloat(this, id, value); }
    tresult getFloat(AttrID id, double& value) { return table<Vtbl>().getFloat(this, id, &value); }
    tresult setString(AttrID id, const TChar* s) { return table<Vtbl>().setString(this, id, s); }
    tresult getString(AttrID id, TChar* s, uint32 sizeInBytes) {
        return table<Vtbl>().getString(this, id, s, sizeInBytes);
    }
    tresult setBinary(AttrID id, const void* data, uint32 size) {
        return table<Vtbl>().setBinary(this, id, data, size);
    }
    // Here data is a reference to a pointer, so &data has the type const void** that the slot
    // expects.
    tresult getBinary(AttrID id, const void*& data, uint32& size) {
        return table<Vtbl>().getBinary(this, id, &data, &size);
    }
};

struct IStreamAttributes : FUnknown {
    // This is a table of its own and not a continuation of IBStream's, so the holder of a stream
    // asks for it with queryInterface and must be ready for a refusal.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // No size is passed, so the buffer must have room for the full 128 characters.
        tresult (*getFileName)(void* self, TChar* name);  // String128
        IAttributeList* (*getAttributes)(void* self);
    };
    static constexpr Uid iid = Uid::make(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);

    tresult getFileName(TChar* name) { return table<Vtbl>().getFileName(this, name); }
    // The stream keeps ownership: no reference is added for the caller.
    IAttributeList* getAttributes() { return table<Vtbl>().getAttributes(this); }
};

struct IMessage : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The text belongs to the message; copy it if it has to outlive the message or a later
        // setMessageID.
        FIDString (*getMessageID)(void* self);
        // With no result code, a failure to store the id cannot be reported.
        void (*setMessageID)(void* self, FIDString id);
        IAttributeList* (*getAttributes)(void* self);
    };
    static constexpr Uid iid = Uid::make(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

    FIDString getMessageID() { return table<Vtbl>().getMessageID(this); }
    void setMessageID(FIDString id) { table<Vtbl>().setMessageID(this, id); }
    // The message keeps ownership: no reference is added for the caller.
    IAttributeList* getAttributes() { return table<Vtbl>().getAttributes(this); }
};

struct IConnectionPoint : FUnknown {
    // The entries take slots 3 to 5. As connect and disconnect have the same type, only their
    // order separates them.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*connect)(void* self, IConnectionPoint* other);
        tresult (*disconnect)(void* self, IConnectionPoint* other);
        // The message is lent for the call; a receiver that wants to keep it must add a reference.
        tresult (*notify)(void* self, IMessage* message);
    };
    static constexpr Uid iid = Uid::make(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

    tresult connect(IConnectionPoint* other) { return table<Vtbl>().connect(this, other); }
    tresult disconnect(IConnectionPoint* other) { return table<Vtbl>().disconnect(this, other); }
    tresult notify(IMessage* message) { return table<Vtbl>().notify(this, message); }
};

// ---------------------------------------------------------------------------
// Host side.

struct IHostApplication : FUnknown {
    // Two entries, at slots 3 and 4, for which the plug-in is the caller and the host the
    // implementer.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*getName)(void* self, TChar* name);  // String128
        // The shape matches createInstance of the factory, but this one sits at slot 4, not 6, and
        // makes host objects such as messages for the plug-in.
        tresult (*createInstance)(void* self, const char8* cid, const char8* iid, void** obj);
    };
    static constexpr Uid iid = Uid::make(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

    tresult getName(TChar* name) { return table<Vtbl>().getName(this, name); }
    tresult createInstance(const char8* cid, const char8* id, void** obj) {
        return table<Vtbl>().createInstance(this, cid, id, obj);
    }
};

// The plug-in's way back to the host: EditController holds one of these and forwards its four edit
// and restart methods to the four entries.
struct IComponentHandler : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*beginEdit)(void* self, ParamID id);
        tresult (*performEdit)(void* self, ParamID id, ParamValue valueNormalized);
        tresult (*endEdit)(void* self, ParamID id);
        // The flags are bits that can be combined, so several kinds of change fit in one call.
        tresult (*restartComponent)(void* self, int32 flags);
    };
    static constexpr Uid iid = Uid::make(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

    tresult beginEdit(ParamID id) { return table<Vtbl>().beginEdit(this, id); }
    tresult performEdit(ParamID id, ParamValue v) { return table<Vtbl>().performEdit(this, id, v); }
    tresult endEdit(ParamID id) { return table<Vtbl>().endEdit(this, id); }
    tresult restartComponent(int32 flags) { return table<Vtbl>().restartComponent(this, flags); }
};

// ---------------------------------------------------------------------------
// Processing.

struct IParamValueQueue : FUnknown {
    // One queue holds the changes of one parameter within a block, as points of sample offset and
    // value.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        ParamID (*getParameterId)(void* self);
        int32 (*getPointCount)(void* self);
        // The index runs from 0 to getPointCount() - 1, and both results come back through
        // pointers.
        tresult (*getPoint)(void* self, int32 index, int32* sampleOffset, ParamValue* value);
        tresult (*addPoint)(void* self, int32 sampleOffset, ParamValue value, int32* index);
    };
    static constexpr Uid iid = Uid::make(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

    ParamID getParameterId() { return table<Vtbl>().getParameterId(this); }
    int32 getPointCount() { return table<Vtbl>().getPointCount(this); }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
        return table<Vtbl>().getPoint(this, index, &sampleOffset, &value);
    }
    // The queue writes index to tell where the new point was placed; the caller's value in it is
    // not a request for a position.
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) {
        return table<Vtbl>().addPoint(this, sampleOffset, value, &index);
    }
};

struct IParameterChanges : FUnknown {
    // This holds one queue per changed parameter. The count is therefore of queues in this block,
    // not of the parameters the plug-in has.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        int32 (*getParameterCount)(void* self);
        // There is no result code here, so null is the sign of failure and has to be tested before
        // the queue is used. No reference is added for the caller.
        IParamValueQueue* (*getParameterData)(void* self, int32 index);
        IParamValueQueue* (*addParameterData)(void* self, const ParamID* id, int32* index);
    };
    static constexpr Uid iid = Uid::make(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

    int32 getParameterCount() { return table<Vtbl>().getParameterCount(this); }
    IParamValueQueue* getParameterData(int32 index) {
        return table<Vtbl>().getParameterData(this, index);
    }
    // The slot takes the address of the id, which works for a temporary argument too, since it
    // lives until the call has returned.
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) {
        return table<Vtbl>().addParameterData(this, &id, &index);
    }
};

struct IEventList : FUnknown {
    // EventList sits behind a table of this shape, with the entries at slots 3 to 5.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        int32 (*getEventCount)(void* self);
        tresult (*getEvent)(void* self, int32 index, Event* e);
        tresult (*addEvent)(void* self, Event* e);
    };
    static constexpr Uid iid = Uid::make(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

    int32 getEventCount() { return table<Vtbl>().getEventCount(this); }
    // The caller supplies the event to be filled; EventList copies into it and leaves it untouched
    // when the index is out of range.
    tresult getEvent(int32 index, Event& e) { return table<Vtbl>().getEvent(this, index, &e); }
    // The reference is not const, so a temporary cannot be passed. EventList copies the event and
    // does not change the caller's.
    tresult addEvent(Event& e) { return table<Vtbl>().addEvent(this, &e); }
};

// ---------------------------------------------------------------------------
// Component and processor.

struct IComponent : IPluginBase {
    // IPluginBase fills slots 0 to 4, so the new entries start at 5 and end with getState at 13.
    struct Vtbl {
        IPluginBase::Vtbl base;
        // The caller provides the 16 bytes for the id, and the component writes them.
        tresult (*getControllerClassId)(void* self, char8* classId);
        tresult (*setIoMode)(void* self, IoMode mode);
        int32 (*getBusCount)(void* self, MediaType type, BusDirection dir);
        tresult (*getBusInfo)(void* self, MediaType type, BusDirection dir, int32 index,
                              BusInfo* bus);
        // The first record describes the side asked about and the second receives the answer, so
        // their order matters although the types are equal.
        tresult (*getRoutingInfo)(void* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
        tresult (*activateBus)(void* self, MediaType type, BusDirection dir, int32 index,
                               TBool state);
        tresult (*setActive)(void* self, TBool state);
        // The same type as getState below: with the two swapped, a load would call the save
        // function, and the code would still compile.
        tresult (*setState)(void* self, IBStream* state);
        tresult (*getState)(void* self, IBStream* state);
    };
    static constexpr Uid iid = Uid::make(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

    tresult getControllerClassId(char8* classId) {
        return table<Vtbl>().getControllerClassId(this, classId);
    }
    tresult setIoMode(IoMode mode) { return table<Vtbl>().setIoMode(this, mode); }
    int32 getBusCount(MediaType type, BusDirection dir) {
        return table<Vtbl>().getBusCount(this, type, dir);
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
        return table<Vtbl>().getBusInfo(this, type, dir, index, &bus);
    }
    tresult getRoutingInfo(RoutingInfo& in, RoutingInfo& out) {
        return table<Vtbl>().getRoutingInfo(this, &in, &out);
    }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
        return table<Vtbl>().activateBus(this, type, dir, index, state);
    }
    tresult setActive(TBool state) { return table<Vtbl>().setActive(this, state); }
    tresult setState(IBStream* state) { return table<Vtbl>().setState(this, state); }
    tresult getState(IBStream* state) { return table<Vtbl>().getState(this, state); }
};

// This derives from FUnknown and not from IPluginBase, even though one object often offers it
// beside IComponent. Initialize and terminate are therefore reached through the component's
// pointer.
struct IAudioProcessor : FUnknown {
    // The entries take slots 3 to 10.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The arrays arrive as bare pointers, so numIns and numOuts are the callee's only measure
        // of their length.
        tresult (*setBusArrangements)(void* self, SpeakerArrangement* inputs, int32 numIns,
                                      SpeakerArrangement* outputs, int32 numOuts);
        tresult (*getBusArrangement)(void* self, BusDirection dir, int32 index,
                                     SpeakerArrangement* arr);
        tresult (*canProcessSampleSize)(void* self, int32 symbolicSampleSize);
        // The number of samples is itself the return value, so it must not be checked as a result
        // code.
        uint32 (*getLatencySamples)(void* self);
        tresult (*setupProcessing)(void* self, ProcessSetup* setup);
        tresult (*setProcessing)(void* self, TBool state);
        tresult (*process)(void* self, ProcessData* data);
        uint32 (*getTailSamples)(void* self);
    };
    static constexpr Uid iid = Uid::make(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                               SpeakerArrangement* outputs, int32 numOuts) {
        return table<Vtbl>().setBusArrangements(this, inputs, numIns, outputs, numOuts);
    }
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
        return table<Vtbl>().getBusArrangement(this, dir, index, &arr);
    }
    tresult canProcessSampleSize(int32 size) {
        return table<Vtbl>().canProcessSampleSize(this, size);
    }
    uint32 getLatencySamples() { return table<Vtbl>().getLatencySamples(this); }
    tresult setupProcessing(ProcessSetup& setup) {
        return table<Vtbl>().setupProcessing(this, &setup);
    }
    tresult setProcessing(TBool state) { return table<Vtbl>().setProcessing(this, state); }
    // This runs once per block on the audio thread; the helper adds no more than a table load and
    // an indirect call.
    tresult process(ProcessData& data) { return table<Vtbl>().process(this, &data); }
    uint32 getTailSamples() { return table<Vtbl>().getTailSamples(this); }
};

struct IProcessContextRequirements : FUnknown {
    // The query has an interface of its own. As a further slot of IAudioProcessor it would be read
    // past the end of tables built without it.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        uint32 (*getProcessContextRequirements)(void* self);
    };
    static constexpr Uid iid = Uid::make(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

    uint32 getProcessContextRequirements() {
        return table<Vtbl>().getProcessContextRequirements(this);
    }
};

// ---------------------------------------------------------------------------
// Editor side.

struct IPlugFrame;

// Each of the view and the frame names the other in its table, so IPlugFrame is declared ahead;
// pointers need no more than that.
struct IPlugView : FUnknown {
    // The entries take slots 3 to 14.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*isPlatformTypeSupported)(void* self, FIDString type);
        // The parent is an untyped window handle, and the type string says how to read it.
        tresult (*attached)(void* self, void* parent, FIDString type);
        tresult (*removed)(void* self);
        tresult (*onWheel)(void* self, float distance);
        tresult (*onKeyDown)(void* self, char16 key, int16 keyCode, int16 modifiers);
        tresult (*onKeyUp)(void* self, char16 key, int16 keyCode, int16 modifiers);
        // The same type as onSize below, with the data going the other way: here the view fills
        // the rectangle, there it receives one.
        tresult (*getSize)(void* self, ViewRect* size);
        tresult (*onSize)(void* self, ViewRect* newSize);
        tresult (*onFocus)(void* self, TBool state);
        tresult (*setFrame)(void* self, IPlugFrame* frame);
        tresult (*canResize)(void* self);
        tresult (*checkSizeConstraint)(void* self, ViewRect* rect);
    };
    static constexpr Uid iid = Uid::make(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

    // The answer is a result code and must be compared with kResultOk. Tested as a bool, the
    // success value 0 would read as no.
    tresult isPlatformTypeSupported(FIDString type) {
        return table<Vtbl>().isPlatformTypeSupported(this, type);
    }
    tresult attached(void* parent, FIDString type) {
        return table<Vtbl>().attached(this, parent, type);
    }
    tresult removed() { return table<Vtbl>().removed(this); }
    tresult onWheel(float distance) { return table<Vtbl>().onWheel(this, distance); }
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
        return table<Vtbl>().onKeyDown(this, key, keyCode, modifiers);
    }
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
        return table<Vtbl>().onKeyUp(this, key, keyCode, modifiers);
    }
    // The editor calls take their rectangles as pointers and not as references, so the helper
    // passes a null on as it is.
    tresult getSize(ViewRect* size) { return table<Vtbl>().getSize(this, size); }
    tresult onSize(ViewRect* newSize) { return table<Vtbl>().onSize(this, newSize); }
    tresult onFocus(TBool state) { return table<Vtbl>().onFocus(this, state); }
    tresult setFrame(IPlugFrame* frame) { return table<Vtbl>().setFrame(this, frame); }
    // This too is a yes or no given as a result code, to be compared with kResultOk.
    tresult canResize() { return table<Vtbl>().canResize(this); }
    // The rectangle goes both ways: the view may change the proposed size to one it accepts, so
    // read it again after the call.
    tresult checkSizeConstraint(ViewRect* rect) {
        return table<Vtbl>().checkSizeConstraint(this, rect);
    }
};

struct IPlugFrame : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The view asks for a size here and takes it on when the host calls its onSize, which may
        // happen before this call returns.
        tresult (*resizeView)(void* self, IPlugView* view, ViewRect* newSize);
    };
    static constexpr Uid iid = Uid::make(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

    tresult resizeView(IPlugView* view, ViewRect* newSize) {
        return table<Vtbl>().resizeView(this, view, newSize);
    }
};

// The host tells the view how many device pixels make one of its pixels
// (a HiDPI screen): the view scales its content and asks for the new size.
struct IPlugViewContentScaleSupport : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The factor is a ratio: 1.5 turns a view 400 pixels wide into 600 device pixels.
        tresult (*setContentScaleFactor)(void* self, float factor);
    };
    static constexpr Uid iid = Uid::make(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

    tresult setContentScaleFactor(float factor) {
        return table<Vtbl>().setContentScaleFactor(this, factor);
    }
};

// ---------------------------------------------------------------------------
// The host's run loop on Linux (Steinberg::Linux): timers and file
// descriptors served on the host's main thread. Hosts offer it from the
// plug-in frame, some also from the host context.

struct ITimerHandler : FUnknown {
    // HostRunLoopTimer implements this, with its face as the object that the run loop calls.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The handler receives nothing but itself, so one object registered for two timers could
        // not tell which of them fired.
        void (*onTimer)(void* self);
    };
    static constexpr Uid iid = Uid::make(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

    void onTimer() { table<Vtbl>().onTimer(this); }
};

struct IEventHandler : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The descriptor is passed along, so one handler can serve several of them.
        void (*onFDIsSet)(void* self, int fd);
    };
    static constexpr Uid iid = Uid::make(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

    void onFDIsSet(int fd) { table<Vtbl>().onFDIsSet(this, fd); }
};

struct IRunLoop : FUnknown {
    // The entries take slots 3 to 6, in two pairs of register and unregister.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*registerEventHandler)(void* self, IEventHandler* handler, int fd);
        tresult (*unregisterEventHandler)(void* self, IEventHandler* handler);
        // The time is an interval: the handler is called again and again until unregisterTimer.
        tresult (*registerTimer)(void* self, ITimerHandler* handler, uint64 milliseconds);
        // The handler's address identifies the timer, so it must be the pointer given to
        // registerTimer. HostRunLoopTimer passes &m_face both times.
        tresult (*unregisterTimer)(void* self, ITimerHandler* handler);
    };
    static constexpr Uid iid = Uid::make(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

    tresult registerEventHandler(IEventHandler* handler, int fd) {
        return table<Vtbl>().registerEventHandler(this, handler, fd);
    }
    tresult unregisterEventHandler(IEventHandler* handler) {
        return table<Vtbl>().unregisterEventHandler(this, handler);
    }
    tresult registerTimer(ITimerHandler* handler, uint64 milliseconds) {
        return table<Vtbl>().registerTimer(this, handler, milliseconds);
    }
    tresult unregisterTimer(ITimerHandler* handler) {
        return table<Vtbl>().unregisterTimer(this, handler);
    }
};

// ---------------------------------------------------------------------------
// Controller.

struct IEditController : IPluginBase {
    // After the five slots of IPluginBase come thirteen entries, at slots 5 to 17.
    struct Vtbl {
        IPluginBase::Vtbl base;
        // This and the next two entries have one type, so their order alone decides which state
        // call is made.
        tresult (*setComponentState)(void* self, IBStream* state);
        tresult (*setState)(void* self, IBStream* state);
        tresult (*getState)(void* self, IBStream* state);
        int32 (*getParameterCount)(void* self);
        tresult (*getParameterInfo)(void* self, int32 paramIndex, ParameterInfo* info);
        // The value is normalized, and the text buffer needs room for 128 characters because no
        // size goes with it.
        tresult (*getParamStringByValue)(void* self, ParamID id, ParamValue valueNormalized,
                                         TChar* string);  // String128
        tresult (*getParamValueByString)(void* self, ParamID id, TChar* string,
                                         ParamValue* valueNormalized);
        // The value comes back directly, which leaves no way to report an unknown id;
        // EditController returns its argument in that case.
        ParamValue (*normalizedParamToPlain)(void* self, ParamID id, ParamValue valueNormalized);
        ParamValue (*plainParamToNormalized)(void* self, ParamID id, ParamValue plainValue);
        ParamValue (*getParamNormalized)(void* self, ParamID id);
        tresult (*setParamNormalized)(void* self, ParamID id, ParamValue value);
        // EditController accepts null here, which lets go of the handler it holds.
        tresult (*setComponentHandler)(void* self, IComponentHandler* handler);
        // The caller owns the returned reference and releases it; null means that there is no
        // view.
        IPlugView* (*createView)(void* self, FIDString name);
    };
    static constexpr Uid iid = Uid::make(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

    tresult setComponentState(IBStream* s) { return table<Vtbl>().setComponentState(this, s); }
    tresult setState(IBStream* s) { return table<Vtbl>().setState(this, s); }
    tresult getState(IBStream* s) { return table<Vtbl>().getState(this, s); }
    int32 getParameterCount() { return table<Vtbl>().getParameterCount(this); }
    tresult getParameterInfo(int32 index, ParameterInfo& info) {
        return table<Vtbl>().getParameterInfo(this, index, &info);
    }
    tresult getParamStringByValue(ParamID id, ParamValue v, TChar* string) {
        return table<Vtbl>().getParamStringByValue(this, id, v, string);
    }
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& v) {
        return table<Vtbl>().getParamValueByString(this, id, string, &v);
    }
    ParamValue normalizedParamToPlain(ParamID id, ParamValue v) {
        return table<Vtbl>().normalizedParamToPlain(this, id, v);
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue p) {
        return table<Vtbl>().plainParamToNormalized(this, id, p);
    }
    ParamValue getParamNormalized(ParamID id) { return table<Vtbl>().getParamNormalized(this, id); }
    tresult setParamNormalized(ParamID id, ParamValue v) {
        return table<Vtbl>().setParamNormalized(this, id, v);
    }
    tresult setComponentHandler(IComponentHandler* h) {
        return table<Vtbl>().setComponentHandler(this, h);
    }
    IPlugView* createView(FIDString name) { return table<Vtbl>().createView(this, name); }
};

// Despite its name this does not extend IEditController: its entries start again at slot 3, where
// the other table has initialize. A pointer must come from queryInterface and never from a cast.
struct IEditController2 : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        tresult (*setKnobMode)(void* self, KnobMode mode);
        // A nonzero onlyCheck asks whether help exists without opening it.
        tresult (*openHelp)(void* self, TBool onlyCheck);
        tresult (*openAboutBox)(void* self, TBool onlyCheck);
    };
    static constexpr Uid iid = Uid::make(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);

    tresult setKnobMode(KnobMode mode) { return table<Vtbl>().setKnobMode(this, mode); }
    tresult openHelp(TBool onlyCheck) { return table<Vtbl>().openHelp(this, onlyCheck); }
    tresult openAboutBox(TBool onlyCheck) { return table<Vtbl>().openAboutBox(this, onlyCheck); }
};

struct IMidiMapping : FUnknown {
    struct Vtbl {
        FUnknown::Vtbl unknown;
        // The id means something only when the result is kResultOk; the default in EditController
        // returns kResultFalse and does not write it.
        tresult (*getMidiControllerAssignment)(void* self, int32 busIndex, int16 channel,
                                               CtrlNumber midiControllerNumber, ParamID* id);
    };
    static constexpr Uid iid = Uid::make(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

    tresult getMidiControllerAssignment(int32 bus, int16 channel, CtrlNumber number, ParamID& id) {
        return table<Vtbl>().getMidiControllerAssignment(this, bus, channel, number, &id);
    }
};

// The calls mix two kinds of key. A unitIndex or listIndex is a position counted from 0, while a
// listId or unitId is the id stored in a record, so the two are not interchangeable.
struct IUnitInfo : FUnknown {
    // The entries take slots 3 to 14.
    struct Vtbl {
        FUnknown::Vtbl unknown;
        int32 (*getUnitCount)(void* self);
        tresult (*getUnitInfo)(void* self, int32 unitIndex, UnitInfo* info);
        int32 (*getProgramListCount)(void* self);
        tresult (*getProgramListInfo)(void* self, int32 listIndex, ProgramListInfo* info);
        tresult (*getProgramName)(void* self, ProgramListID listId, int32 programIndex,
                                  TChar* name);  // String128
        // The attribute is named by a string, and its value is written as text into the caller's
        // buffer of 128 characters.
        tresult (*getProgramInfo)(void* self, ProgramListID listId, int32 programIndex,
                                  CString attributeId, TChar* attributeValue);  // String128
        tresult (*hasProgramPitchNames)(void* self, ProgramListID listId, int32 programIndex);
        tresult (*getProgramPitchName)(void* self, ProgramListID listId, int32 programIndex,
                                       int16 midiPitch, TChar* name);  // String128
        // The id is returned directly, while selectUnit, next in the table, can refuse an unknown
        // one.
        UnitID (*getSelectedUnit)(void* self);
        tresult (*selectUnit)(void* self, UnitID unitId);
        tresult (*getUnitByBus)(void* self, MediaType type, BusDirection dir, int32 busIndex,
                                int32 channel, UnitID* unitId);
        // One number stands for either a program list or a unit, so the callee has to know from
        // its own ids which is meant.
        tresult (*setUnitProgramData)(void* self, int32 listOrUnitId, int32 programIndex,
                                      IBStream* data);
    };
    static constexpr Uid iid = Uid::make(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

    int32 getUnitCount() { return table<Vtbl>().getUnitCount(this); }
    tresult getUnitInfo(int32 index, UnitInfo& info) {
        return table<Vtbl>().getUnitInfo(this, index, &info);
    }
    int32 getProgramListCount() { return table<Vtbl>().getProgramListCount(this); }
    tresult getProgramListInfo(int32 index, ProgramListInfo& info) {
        return table<Vtbl>().getProgramListInfo(this, index, &info);
    }
    tresult getProgramName(ProgramListID listId, int32 index, TChar* name) {
        return table<Vtbl>().getProgramName(this, listId, index, name);
    }
    tresult getProgramInfo(ProgramListID listId, int32 index, CString attr, TChar* value) {
        return table<Vtbl>().getProgramInfo(this, listId, index, attr, value);
    }
    tresult hasProgramPitchNames(ProgramListID listId, int32 index) {
        return table<Vtbl>().hasProgramPitchNames(this, listId, index);
    }
    tresult getProgramPitchName(ProgramListID listId, int32 index, int16 pitch, TChar* name) {
        return table<Vtbl>().getProgramPitchName(this, listId, index, pitch, name);
    }
    UnitID getSelectedUnit() { return table<Vtbl>().getSelectedUnit(this); }
    tresult selectUnit(UnitID id) { return table<Vtbl>().selectUnit(this, id); }
    // The unit's id is an output and is to be read only after kResultOk; EditController answers
    // kResultFalse and leaves it as it was.
    tresult getUnitByBus(MediaType type, BusDirection dir, int32 bus, int32 channel, UnitID& id) {
        return table<Vtbl>().getUnitByBus(this, type, dir, bus, channel, &id);
    }
    tresult setUnitProgramData(int32 listOrUnitId, int32 index, IBStream* data) {
        return table<Vtbl>().setUnitProgramData(this, listOrUnitId, index, data);
    }
};

// ---------------------------------------------------------------------------
// Slot checks: every interface's tables have the documented number of slots
// and each operation sits where the documented order puts it.

static_assert(sizeof(FUnknown) == sizeof(void*));
// Checking the size catches an entry added or lost anywhere: three pointers make 24 bytes.
static_assert(sizeof(FUnknown::Vtbl) == slot(3));
static_assert(sizeof(IPluginBase::Vtbl) == slot(5));
// Checking the last entry covers the number of those before it, since the pointers are of one size
// and lie without gaps. One more entry ahead of createInstance would move it to slot 7 and stop
// the build.
static_assert(offsetof(IPluginFactory::Vtbl, createInstance) == slot(6));
static_assert(offsetof(IPluginFactory2::Vtbl, getClassInfo2) == slot(7));
// This also confirms the nesting: seven slots of the first version, one of the second, and then 8
// and 9 here.
static_assert(offsetof(IPluginFactory3::Vtbl, setHostContext) == slot(9));
static_assert(offsetof(IBStream::Vtbl, tell) == slot(6));
// Three FUnknown slots and eight entries make eleven, so the last one has index 10.
static_assert(offsetof(IAttributeList::Vtbl, getBinary) == slot(10));
static_assert(offsetof(IStreamAttributes::Vtbl, getAttributes) == slot(4));
static_assert(offsetof(IMessage::Vtbl, getAttributes) == slot(5));
static_assert(offsetof(IConnectionPoint::Vtbl, notify) == slot(5));
static_assert(offsetof(IHostApplication::Vtbl, createInstance) == slot(4));
static_assert(offsetof(IComponentHandler::Vtbl, restartComponent) == slot(6));
static_assert(offsetof(IParamValueQueue::Vtbl, addPoint) == slot(6));
static_assert(offsetof(IParameterChanges::Vtbl, addParameterData) == slot(5));
static_assert(offsetof(IEventList::Vtbl, addEvent) == slot(5));
// Slot 5 and not 3 shows that the table starts with IPluginBase and not with FUnknown alone.
static_assert(offsetof(IComponent::Vtbl, getControllerClassId) == slot(5));
// A check in the middle catches an entry moved across this point, which would leave the first and
// last ones in place.
static_assert(offsetof(IComponent::Vtbl, setActive) == slot(11));
static_assert(offsetof(IComponent::Vtbl, getState) == slot(13));
static_assert(offsetof(IAudioProcessor::Vtbl, setBusArrangements) == slot(3));
static_assert(offsetof(IAudioProcessor::Vtbl, process) == slot(9));
static_assert(offsetof(IAudioProcessor::Vtbl, getTailSamples) == slot(10));
static_assert(offsetof(IProcessContextRequirements::Vtbl, getProcessContextRequirements) ==
              slot(3));
// The four entries from isPlatformTypeSupported to onWheel take slots 3 to 6, so the key calls
// start at 7.
static_assert(offsetof(IPlugView::Vtbl, onKeyDown) == slot(7));
static_assert(offsetof(IPlugView::Vtbl, checkSizeConstraint) == slot(14));
static_assert(offsetof(IPlugFrame::Vtbl, resizeView) == slot(3));
static_assert(offsetof(IPlugViewContentScaleSupport::Vtbl, setContentScaleFactor) == slot(3));
static_assert(offsetof(ITimerHandler::Vtbl, onTimer) == slot(3));
static_assert(offsetof(IEventHandler::Vtbl, onFDIsSet) == slot(3));
static_assert(offsetof(IRunLoop::Vtbl, unregisterTimer) == slot(6));
static_assert(offsetof(IEditController::Vtbl, setComponentState) == slot(5));
// The five slots of IPluginBase, three state calls and two parameter calls come before this one,
// which makes 10.
static_assert(offsetof(IEditController::Vtbl, getParamStringByValue) == slot(10));
static_assert(offsetof(IEditController::Vtbl, createView) == slot(17));
static_assert(offsetof(IEditController2::Vtbl, openAboutBox) == slot(5));
static_assert(offsetof(IMidiMapping::Vtbl, getMidiControllerAssignment) == slot(3));
// The eight unit and program queries take slots 3 to 10, so the selection calls begin at 11.
static_assert(offsetof(IUnitInfo::Vtbl, getSelectedUnit) == slot(11));
static_assert(offsetof(IUnitInfo::Vtbl, setUnitProgramData) == slot(14));

}  // namespace ZT_Vst3
