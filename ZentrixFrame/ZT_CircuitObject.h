// ZT_CircuitObject: the audio object that contains other audio objects and
// runs them.
//
// Each child gets one routing record (ZT_RoutingRecord.h) in the circuit's
// state block: the child's blocks, its plain process function, its engine
// bus channels, its active bit and its bypass cross-fade. Per render slice
// the circuit applies the modulation routes that target it, runs its
// records in run order through runModule, gathers their modulation outputs
// and restores the modulated values. It publishes parameters of its own: an
// "Active %s" bypass switch for every child with ZT_TYPE_Bypassable,
// optional "Circuit Routing" selectors and an optional "Sync Trigger".
//
// The circuit's blocks in the engine arena:
//   data block   ZT_CircuitData (the current slice), then whatever a
//                subclass keeps behind it;
//   state block  ZT_CircuitState, the bypass pairs, the routing records and
//                the run order, rounded up to 16 bytes; a subclass's own
//                state follows at ZT_CircuitState::workArea.
//
// Limits: at most kMaxRouted routing records (the active list holds 64
// entries with its 0xFF terminator) and at most 8 routing parameters; a
// child or parameter beyond them is refused with a log line rather than
// written past the block.
//
// Thread contract:
//   main thread   configuration, the checked add, getProcessData (routing
//                 set-up), setRunCount, setModule, destruction;
//   audio thread  process, runModule, bypassFade, prepareRun;
//   either        parameterChanged for a bypass parameter runs on the thread
//                 that sets it and changes the record's active bit and fade
//                 fields without a lock; the fade start stamp lets the audio
//                 thread tell a request of the current unit from an older one.
#pragma once

#include <cstdint>
#include <vector>

#include "ZentrixFrame/ZT_AudioObject.h"

// The circuit's data block.
struct ZT_CircuitData {
    int32_t unitCount;  // of the current slice
    int32_t firstUnit;
    void* behind;  // the area right behind this block
};

// One bypass parameter: its value word (the parameter's storage) and the
// routing record it switches.
struct ZT_BypassPair {
    int32_t value;
    int32_t record;
};

// The head of the circuit's state block.
struct ZT_CircuitState {
    int32_t routedCount;
    int32_t runCount;  // entries of the run order in use
    ZT_RoutingRecord* records;
    int32_t* runOrder;
    int32_t circuitIndex;
    int32_t routingValues[8];    // values of the routing parameters
    int32_t bypassSetUp;         // bypass parameters set up
    uint8_t activeList[64];      // routing record indices, ended by 0xFF
    uint8_t busyList[64];        // parallel to activeList
    ZT_BypassPair* bypassPairs;  // none when there are none
    uint8_t* workArea;           // right behind the run order, 16-byte aligned
};

class ZT_CircuitObject : public ZT_AudioObject {
public:
    static constexpr int32_t kMaxRouted = 63;
    static constexpr int32_t kMaxRoutingParameters = 8;
    static constexpr int32_t kScratchBytes = 8192;
    static constexpr float kFadeSeconds = 0.1854f;

    ZT_CircuitObject(ZT_AudioMan* audioMan, const char* name, int32_t channelsAvailable);
    ~ZT_CircuitObject() override;

    // ---- ZT_AudioObject ----
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // Refuses a child that needs more channels than the circuit offers
    // ("CIRCUIT ERROR: ...") or more routing records than it holds; the
    // creator then still owns it.
    void add(ZT_Tree* child) override;
    int32_t getDataSize() override;
    int32_t getStateSize() override;
    void finishSetup() override;
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    // Routing set-up: the parameter table, the state header, one routing
    // record per child (or per channel group) and the run order.
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    // Index 0 is the circuit itself; any other index is the module index of
    // a routed child, active when its record is.
    bool isActive(int32_t childIndex) override;
    ZT_CircuitObject* asCircuit() override { return this; }

    // ---- configuration (before engage) ----
    virtual void setChannelSplit(bool on) { m_channelSplit = on; }
    virtual void setSyncTrigger(bool on);
    // Adds a "Circuit Routing" selector; answers its index among the routing
    // parameters, or -1 when all 8 are taken.
    virtual int32_t addRoutingParameter(int32_t valueCount, const char* longName,
                                        int32_t defaultValue);
    virtual void setRoutingValueNames(int32_t index, const ZT_ValueName* names);
    virtual int32_t getRoutingValue(int32_t index);
    // Run order: 0 empties it; at most the routed count.
    virtual void setRunCount(int32_t n);
    // Appends the record of the child with that exact full name to the run
    // order and sets its two channels.
    virtual void setModule(const char* fullName, int32_t inputChannel, int32_t outputChannel);
    virtual int32_t getChannelBase() const { return m_channelBase; }
    virtual void setChannelBase(int32_t base) { m_channelBase = base; }

    // ---- audio thread ----
    // Rebuilds the active list: every record in run order that is active or
    // fading and has a process function; child circuits refresh theirs.
    virtual void prepareRun(ZT_RoutingRecord* ownRecord, ZT_RenderInfo* renderInfo);
    virtual ZT_AudioObject* runInObjects(ZT_AudioObject* module, void* stateBlock, int32_t instance,
                                         ZT_RenderInfo* renderInfo);
    virtual void finishInObjects(ZT_AudioObject* module, ZT_AudioObject* firstInObject,
                                 ZT_RenderInfo* renderInfo) {}
    // A circuit inside a voice circuit hears of every voice the voice
    // circuit renders: before the voice's modules run (its modulation values
    // not yet written for the call; `lastValue` the index of the call's last
    // modulation value), answering whether it wants the after-call, and
    // after they have run. `record` is this circuit's own routing record.
    // The base wants nothing.
    virtual bool beforeVoiceRender(ZT_RoutingRecord* record, int32_t lastValue,
                                   ZT_RenderInfo* renderInfo) {
        return false;
    }
    virtual void afterVoiceRender(ZT_RoutingRecord* record, ZT_RenderInfo* renderInfo) {}

    // The circuit's process function (first unit, unit count of the slice).
    static void circuitProcess(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* ownRecord,
                               ZT_RenderInfo* renderInfo);
    // Applies the circuit's routes, runs every record of the run order
    // through runModule (each tagged with the circuit's slice tag), restores
    // the routes.
    static void runInOrder(ZT_CircuitObject* circuit, ZT_CircuitState* state, int32_t firstUnit,
                           int32_t unitCount, uint8_t sliceTag, ZT_RenderInfo* renderInfo);
    // Runs one routed module for a slice: state copy for busy modules, bypass
    // fade or process function, modulation outputs.
    static void runModule(ZT_CircuitObject* circuit, int32_t firstUnit, int32_t unitCount,
                          ZT_RoutingRecord* record, ZT_RenderInfo* renderInfo);
    // Runs a module whose record has a fade running and cross-fades its
    // output with its unprocessed input.
    static void bypassFade(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                           ZT_RenderInfo* renderInfo);

    // The current value of each of `module`'s own sources: its lane entry
    // `at`; a lane still at -5 is logged under `reporter`'s name and reads 0.
    static void gatherSources(const ZT_AudioObject* reporter, const ZT_AudioObject* module,
                              int32_t at, ZT_RenderInfo* renderInfo);

    // Modulation routes that target this circuit, applied before its modules
    // run and restored after.
    static void applyRoutes(const ZT_CircuitState* state, int32_t firstUnit, int32_t unitCount,
                            ZT_RenderInfo* renderInfo);
    static void restoreRoutes(const ZT_CircuitState* state, ZT_RenderInfo* renderInfo);

    // ---- inspection ----
    ZT_CircuitState* getState() const { return reinterpret_cast<ZT_CircuitState*>(m_stateBlock); }
    int32_t getRoutedCount() const { return m_routedCount; }
    int32_t getChannelsAvailable() const { return m_channelsAvailable; }
    int32_t getBypassCount() const { return m_bypassCount; }
    int32_t getRoutingParameterCount() const { return int32_t(m_routingParams.size()); }
    int32_t getOwnParameterCount() const { return m_ownParamCount; }
    ZT_Object* getAttachedObject() const { return m_attached; }
    ZT_RoutingRecord* findRecord(const ZT_AudioObject* module) const;

protected:
    struct RoutingParameter {
        int32_t valueCount;
        const ZT_ValueName* names;
        ZT_parameter record;
    };

    // Byte offsets inside the state block (also its size).
    struct StateLayout {
        int32_t pairs, records, runOrder, workArea;
    };
    StateLayout stateLayout() const;
    // Switches a record's active bit and starts, turns or stops its fade.
    void changeBypass(ZT_RoutingRecord* record, int32_t active, bool withPrepare);
    ZT_RenderInfo* renderRecord() const;

    int32_t m_routedCount = 0;
    int32_t m_channelsAvailable;
    int32_t m_bypassCount = 0;     // bypass parameters (recounted by the set-up)
    int32_t m_bypassDeclared = 0;  // children with ZT_TYPE_Bypassable (sizes the pairs)
    int32_t m_ownParamCount = 0;
    std::vector<RoutingParameter> m_routingParams;
    int32_t m_channelBase = 0;
    std::vector<ZT_parameter> m_paramTable;
    bool m_channelSplit = false;
    ZT_RenderInfo* m_renderContext = nullptr;
    ZT_Object* m_attached = nullptr;
    bool m_syncTrigger = false;
    // A module's state block is copied here while in-objects of a busy module
    // run (runModule), so that they work on a copy for one call.
    alignas(16) uint8_t m_scratch[kScratchBytes];
};
