// ZT_AudioObject: the common base of every engine module and of the circuits
// that contain modules.
//
// It gives a module its name ("short: long", at most 31 characters; the
// short name at most 7), places it in the module tree, answers the integer
// messages by which engage numbers modules, modulation sources and circuits,
// declares the sizes of the module's two arena blocks and takes them from
// the single engine arena, exposes the module's parameters as ZT_parameter
// records with the addresses of their values, hands its circuit a plain
// per-slice process function (ZT_RoutingRecord.h), and decides whether the
// module is active.
//
// The two blocks, both sized in 16-byte steps so every block starts
// vector-aligned:
//   data block   the running data (phases, filter memories, envelope
//                states); replicated once per voice when an ancestor holds
//                several instances;
//   state block  the parameter values and settings the process function
//                reads; once per object.
// One arena holds every block in depth-first tree order: all state blocks
// first, then all data blocks (engage sums the sizes, the main loop circuit
// hands the cursors down with assignMemory).
//
// Children of an audio object are audio objects: add() and addSibling()
// refuse anything else, so the tree walks below may cast.
//
// Thread contract:
//   main thread   construction, add, the numbering messages, assignMemory,
//                 getProcessData, the parameter look-ups, destruction;
//   audio thread  process functions, the event chains, busy counts and the
//                 in-object list;
//   either        setParameter, randomize and parameterChanged run on the
//                 thread that sets the parameter (audio thread for automation,
//                 main thread for the editor and presets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_RoutingRecord.h"
#include "ZentrixFrame/ZT_Tree.h"
#include "ZentrixFrame/ZT_parameter.h"

class ZT_AudioMan;
class ZT_AudioObjectMethod;
class ZT_CircuitObject;
class ZT_VoicePairing;
struct ZT_RenderInfo;
union ZT_ScriptWord;

// A buffer that several modules share; created by the first getSharedMemory
// and released when the last module holding it is destroyed.
struct ZT_SharedMemoryRec {
    void* buffer;
    int32_t size;
    class ZT_AudioObject* owner;
    int32_t refCount;
};

// Modulation sources are numbered from 1 (0 = none), at most 46: two 32-bit
// usage words hold one bit per source.
constexpr int32_t ZT_MAX_MOD_SOURCES = 46;

class ZT_AudioObject : public ZT_Tree, public ZT_MidiEventChain, public ZT_GateEventChain {
public:
    // `name` is "short: long" (none gives "untitled"); the caller keeps it
    // within 31 characters. The object starts with type mask 0x2.
    ZT_AudioObject(ZT_AudioMan* audioMan, const char* name);
    // Releases the shared memory record, then the tree destructor deletes the
    // children and the following siblings. Every concrete class supplies
    // its own destructor.
    ~ZT_AudioObject() override = 0;

    // ---- ZT_Object / ZT_Tree ----
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getClassName() const override { return m_fullName; }
    // Appends an audio object behind this node's last child (logging, but
    // accepting, a short name that the tree already has) and passes this
    // node's module flags to the new subtree. Non-audio children are refused.
    void add(ZT_Tree* child) override;
    void addSibling(ZT_Tree* node) override;

    // ---- event chains ----
    // The MIDI and the gate chain's handlers share the name handleEvent and
    // differ in their last argument (a frame offset, the render record);
    // both stay visible here. A module overrides one and names the other
    // with `using ZT_AudioObject::handleEvent;`, so a call through its own
    // type picks by the arguments, as through a chain.
    using ZT_GateEventChain::handleEvent;
    using ZT_MidiEventChain::handleEvent;

    // ---- names ----
    virtual const char* getName() const { return m_fullName; }
    const char* getShortName() const { return m_shortName; }
    // The full name's text after its first colon (one blank skipped), or the
    // whole full name; at most 23 characters.
    void getLongName(char out[24]) const;
    // With t = the text's length and s = the short name's: t == s compares
    // the first t - 1 characters, otherwise the first t (so a shorter text
    // matches a short name that begins with it). An empty text matches.
    virtual bool matchesShortName(const char* text) const;

    // ---- blocks ----
    virtual void trace(const char* label) {}
    virtual int32_t getDataSize() = 0;   // bytes of one data block
    virtual int32_t getStateSize() = 0;  // bytes of the state block
    virtual int32_t getTotalLatency();
    virtual bool isParameterCopyWanted() { return true; }
    virtual void finishSetup() {}
    virtual void setPropagatedValue(uint32_t value);
    virtual uint32_t getPropagatedValue() const { return m_propagatedValue; }
    virtual void instancesReplicated() {}
    virtual void* getSharedMemory(int32_t size);
    virtual void setSharedMemory(ZT_SharedMemoryRec* record);
    ZT_SharedMemoryRec* getSharedMemoryRec() const { return m_sharedMemory; }

    // ---- parameters ----
    // The module's static record for local index 0 .. paramCount - 1.
    virtual ZT_parameter* getParameterInfo(int32_t index) { return nullptr; }
    // Count of the 32-byte value names of an enumerated parameter.
    virtual int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) { return 0; }
    // Where the module reads the value: int32 for types 0 and 5, float for
    // type 1, the first byte of the block for complex types.
    virtual void* getParameterAddress(int32_t index) { return nullptr; }
    // The value at the parameter's address: int32 converted for integer and
    // target parameters, float otherwise; 0 without an address.
    virtual float getParameterValue(int32_t index);
    virtual void* getParameterData(int32_t index) { return nullptr; }
    // Called after a change of a parameter flagged ZT_ParamFlag_Notify (or
    // without storage); a type-5 hook may change the value it is given.
    virtual void parameterChanged(int32_t& index, float& value, float& sampleRate) {}
    virtual void setParameterComplex(int32_t index, const char* data, int32_t size) {}
    virtual bool resetComplexParameter(int32_t index) { return false; }
    // Sets and reads one of the module's own parameters through the audio
    // manager (first parameter id + index); with notify the host is told.
    virtual void setParameter(int32_t index, float value, bool notify);
    virtual float getParameter(int32_t index);
    virtual int32_t getFirstParameterID() const { return m_firstParameterID; }
    virtual void setFirstParameterID(int32_t id) { m_firstParameterID = id; }

    // ---- script hooks (Script/ZT_ScriptObjects.h) ----
    // A patch script reaches a module's methods and the inner values of its
    // complex parameters only through these; the base offers none. The
    // path conventions and argument layouts are the module's own. Main
    // thread (the thread that reads the patch text).
    //
    // A method accessor for "Module.<segments>(...)": `segments` are the
    // path's segments behind the module's name, `count` of them (32 bytes
    // each); `moduleIndex` is this module's index. The accessor's
    // signature says what the call takes and answers; none when the module
    // has no such method.
    virtual std::unique_ptr<ZT_AudioObjectMethod> createScriptMethod(const char (*segments)[32],
                                                                     int32_t count,
                                                                     int32_t moduleIndex);
    // Complex parameter `index` (local) read or written by a path: `segments`
    // is the whole path, the module's name first, `count` segments. True
    // when the module understood the path.
    virtual bool setComplexByPath(int32_t index, const char (*segments)[32], int32_t count,
                                  float value) {
        return false;
    }
    virtual bool getComplexByPath(int32_t index, const char (*segments)[32], int32_t count,
                                  float& value) {
        return false;
    }
    // A method named by the whole path (module, complex parameter `index`,
    // method, ...) called with three argument words.
    virtual bool callScriptMethod(int32_t index, const char (*segments)[32], int32_t count,
                                  const ZT_ScriptWord* arguments) {
        return false;
    }

    // ---- processing ----
    // The plain function the circuit calls per slice; the base answers
    // defaultProcess, which reaches process() through one virtual call.
    virtual ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext);
    virtual void process(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                         ZT_RenderInfo* renderInfo) {}
    static void defaultProcess(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                               ZT_RenderInfo* renderInfo);
    virtual bool getModeFlag() { return false; }
    virtual bool hasModSources() { return m_modSourceCount > 0; }
    // Under a voice circuit: whether the module runs for a voice that is
    // rendered only to keep its modulation values going (the current voice
    // while it is silent). Modules with modulation outputs do.
    virtual bool runsInModulationPass() { return m_modSourceCount > 0; }
    // Sample-rate or set-up change.
    virtual void prepare() {}
    // Base rule: the long name (with " <index>" when the module has two or
    // more sources), kind 0x000A0000, defined 1.
    virtual void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry);
    virtual int32_t getChoiceCount() { return 0; }
    virtual const ZT_ValueName* getChoiceNames() { return nullptr; }
    virtual void setModuleFlags(int32_t flags, bool toChildren, bool toSiblings);
    virtual int32_t getModuleFlags() const { return m_moduleFlags; }
    virtual void changeBusyCount(bool up) { m_busyCount += up ? 1 : -1; }
    // Busy count not 0 or, for an object that is no circuit, any child busy.
    virtual bool isBusy();
    virtual bool isProcessable() { return true; }
    virtual ZT_AudioObject* addInObject(ZT_AudioObject* object, int64_t blockStamp);
    virtual ZT_AudioObject* getFirstInObject() const { return m_firstInObject; }
    virtual ZT_AudioObject* getLastInObject() const { return m_lastInObject; }
    virtual void printDiagnostics();
    virtual void setTestValue(float* value) { m_testValue = value; }
    virtual void checkTestValue(const char* label);
    virtual void randomize(float amount);
    virtual int32_t getLinkedModules(ZT_AudioObject* const*& modules) { return 0; }
    // Appends every member with ZT_TYPE_MidiChain (ZT_TYPE_GateChain) of this
    // node, its subtree and its following siblings behind `tail`, depth
    // first; answers the new tail.
    virtual ZT_MidiEventChain* linkMidiChain(ZT_MidiEventChain* tail);
    virtual ZT_GateEventChain* linkGateChain(ZT_GateEventChain* tail);

    // ---- arena ----
    // Gives this object, its subtree and its following siblings their blocks
    // from the cursors (depth first), replicating per-instance data, and
    // lets each write its settings (getProcessData) once its children and
    // following siblings have their blocks.
    virtual void assignMemory(uint8_t*& dataCursor, uint8_t*& stateCursor,
                              ZT_RenderInfo* renderContext);
    // Writes the object's fixed settings into its blocks; answers the state
    // block. Circuits build their routing here.
    virtual void* getProcessData(ZT_RenderInfo* renderContext) { return m_stateBlock; }
    virtual void finishSetupAll();
    virtual void replicateInstances(int32_t count, int32_t stride);
    // Own parameters; with the subtree also those of the first child's and
    // the next sibling's subtrees.
    virtual int32_t countParameters(bool withSubtree);
    // Tree index: a running index over this object's own parameters, then
    // those of its children and their subtrees, then its following siblings'.
    virtual bool copyParameterInfo(int32_t treeIndex, ZT_parameter* out);
    virtual ZT_parameter* getParameterInfoInTree(int32_t treeIndex);
    virtual void* getParameterAddressInTree(int32_t treeIndex);
    // Data block of channel group `part` (circuits that split channels give
    // a module several copies of its data block).
    virtual void* getDataBlock(int32_t part) const;
    virtual void* getStateBlock() const { return m_stateBlock; }
    // The data block of one instance (a voice under a voice circuit): the
    // first one plus `instance` strides; none outside 0 .. instance count - 1
    // or before the arena is assigned.
    void* getInstanceBlock(int32_t instance) const {
        if (!m_dataBlock || instance < 0 || instance >= m_instanceCount) return nullptr;
        return m_dataBlock + int64_t(instance) * (m_instanceCount > 1 ? m_instanceStride : 0);
    }
    virtual void prepareAll();
    virtual void randomizeAll(float amount);
    virtual int32_t getModuleIndex() const { return m_moduleIndex; }

    // ---- activity ----
    virtual bool isSelfActive() { return isActive(m_moduleIndex); }
    // Forced active, else inactive when the parent reports this object
    // inactive, else isModSourceUsed.
    virtual bool isActive(int32_t childIndex);
    virtual void setForceActive(bool on);
    // False only for a ZT_TYPE_ModSourceGated object (not forced active)
    // none of whose sources is in the render record's used-source mask.
    virtual bool isModSourceUsed(const ZT_RenderInfo* renderInfo);

    // ---- text messages and look-ups ----
    virtual void receiveInterCom(const char* subject, const char* body) {}
    virtual bool lookupByText(const char* text, float* value) { return false; }
    virtual int32_t getNumChannels() const { return m_numChannels; }
    virtual void setChannelOffsets(int32_t input, int32_t output);
    virtual int32_t getInputChannelOffset() const { return m_inputChannelOffset; }
    virtual int32_t getOutputChannelOffset() const { return m_outputChannelOffset; }
    virtual void setSideChainBuffer(int32_t sideChain, float* const* buffers, int32_t channels);

    // The circuit behind this object, or none (type bit 0x4 and this answer
    // always agree).
    virtual ZT_CircuitObject* asCircuit() { return nullptr; }

    // The voice pairing of this module for the call `record` (its process
    // function) would make, or none: the voice circuit then renders that
    // call through it in pairs of voices (ZT_VoicePairing.h). Audio thread.
    virtual ZT_VoicePairing* pairingFor(const ZT_RoutingRecord&) { return nullptr; }

    // ---- tree walks over audio objects ----
    static int64_t sumDataSizes(ZT_AudioObject* object);
    static int64_t sumStateSizes(ZT_AudioObject* object);
    static ZT_AudioObject* findByShortName(ZT_AudioObject* object, const char* shortName);
    static ZT_AudioObject* findByFullName(ZT_AudioObject* object, const char* fullName);
    static ZT_AudioObject* findByIndex(ZT_AudioObject* object, int32_t moduleIndex);

    ZT_AudioObject* firstChildObject() const { return static_cast<ZT_AudioObject*>(m_firstChild); }
    ZT_AudioObject* nextSiblingObject() const {
        return static_cast<ZT_AudioObject*>(m_nextSibling);
    }
    ZT_AudioObject* parentObject() const { return static_cast<ZT_AudioObject*>(m_parent); }

    // ---- counts a module constructor (or its creator) sets ----
    ZT_AudioMan* getAudioMan() const { return m_audioMan; }
    int32_t getParamCount() const { return m_paramCount; }
    void setParamCount(int32_t n) { m_paramCount = n; }
    void setNumChannels(int32_t n) { m_numChannels = n; }
    int32_t getModSourceCount() const { return m_modSourceCount; }
    void setModSourceCount(int32_t n) { m_modSourceCount = n; }
    int32_t getFirstModSource() const { return m_firstModSource; }
    int32_t getBlockRecordCount() const { return m_blockRecordCount; }
    void setBlockRecordCount(int32_t n) { m_blockRecordCount = n; }
    int32_t getFirstBlockRecord() const { return m_firstBlockRecord; }
    int32_t getChildInstanceCount() const { return m_childInstanceCount; }
    void setChildInstanceCount(int32_t n) { m_childInstanceCount = n; }
    int32_t getDataMultiplicity() const { return m_dataMultiplicity; }
    void setDataMultiplicity(int32_t n) { m_dataMultiplicity = n; }
    int32_t getInstanceStride() const { return m_instanceStride; }
    int32_t getInstanceCount() const { return m_instanceCount; }
    int32_t getLatency() const { return m_latency; }
    void setLatency(int32_t samples) { m_latency = samples; }
    int32_t getCircuitIndex() const { return m_circuitIndex; }
    int32_t getBusyCount() const { return m_busyCount; }
    int32_t getDataWords() const { return m_dataWords; }
    int32_t getStateWords() const { return m_stateWords; }
    const uint32_t* getModUsage() const { return m_modUsage; }
    const int32_t* getTable() const { return m_table; }
    uint8_t getAliasFlag() const { return m_aliasFlag; }

protected:
    // Fills this object's module record.
    void writeModuleInfo(ZT_parameterModuleInfo* record) const;
    void assignModSources(int32_t* counter);

    int32_t m_latency = 0;
    int64_t m_inObjectStamp = 0xFFFFFFFF;
    ZT_AudioObject* m_firstInObject = nullptr;
    ZT_AudioObject* m_lastInObject = nullptr;
    float* m_testValue = nullptr;
    ZT_AudioMan* m_audioMan;
    char m_fullName[32] = {};
    char m_shortName[32] = {};
    uint8_t m_aliasFlag = 0;
    int32_t m_dataWords = 0;
    int32_t m_stateWords = 0;
    int32_t m_childInstanceCount = 1;
    int32_t m_instanceStride = 0;
    int32_t m_instanceCount = 1;
    int32_t m_paramCount = 0;
    int32_t m_numChannels = 1;
    int32_t m_inputChannelOffset = 0;
    int32_t m_outputChannelOffset = 0;
    int32_t m_dataMultiplicity = 1;
    int32_t m_modSourceCount = 0;
    int32_t m_firstModSource = 0;
    int32_t m_blockRecordCount = 0;
    int32_t m_firstBlockRecord = 0;
    uint32_t m_modUsage[2] = {};
    int32_t m_firstParameterID = 0;
    int32_t m_moduleIndex = 0;
    int32_t m_moduleFlags = -1;
    int32_t m_circuitIndex = -1;
    int32_t m_busyCount = 0;
    uint32_t m_propagatedValue = 0;
    uint8_t* m_dataBlock = nullptr;
    uint8_t* m_stateBlock = nullptr;
    ZT_SharedMemoryRec* m_sharedMemory = nullptr;
    int32_t m_table[32] = {};
};

// Rounds a block size up to the next multiple of 16 bytes.
constexpr int64_t ZT_roundUp16(int64_t bytes) {
    return (bytes + 15) & ~int64_t(15);
}
