/*
 * Runs the circuit at the main output, publishes a few parameters ahead of the general circuit's
 * own, and turns wheel and controller events into smoothed modulation lanes. An event only stores
 * a new target in the data block; the next slice moves the current value towards it and writes one
 * value per lane entry, before the routes are applied and the modules run. Two process variants
 * share that start of a slice and differ in the smoothing and in how the modules are run. The
 * process functions are static and see only the routing and render records, so getProcessData must
 * first have put the number of the first lane into the state's work area.
 */
#include "ZentrixFrame/ZT_MainLoopCircuit.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// Distance below which a smoothed controller snaps to its target: the float
// with bits 0x38800200, about 6.1e-5 (one step of a 14-bit controller is
// 1.2e-4, so the snap never hides a real change).
const float kSnap = std::bit_cast<float>(0x38800200u);

// The table is shared by all instances and filled once, on the first call; the initialisation of
// the local static makes concurrent first calls wait for it.
ZT_parameter* ownRecords() {
    static ZT_parameter records[ZT_MainLoopCircuit::kOwnParameters]{};
    static const bool built = [] {
        records[0].set("CcOp", "Output", k_float, "", 0.0f, 200.0f, 100.0f);
        records[0].addFlags(ZT_ParamFlag_Fine | ZT_ParamFlag_Smoothed | ZT_ParamFlag_Automatable);
        records[1].set("RnDm", "Random", k_float, "", 0.0f, 100.0f, 10.0f);
        records[1].addFlags(ZT_ParamFlag_ReadOnly | ZT_ParamFlag_Smoothed | ZT_ParamFlag_Fine);
        records[2].set("RnDmB", "Randomize", k_integer, "", 0.0f, 1.0f, 0.0f);
        records[2].addFlags(ZT_ParamFlag_PresetSuffix | ZT_ParamFlag_ReadOnly |
                            ZT_ParamFlag_Notify);
        return true;
    }();
    (void)built;
    return records;
}

struct SourceName {
    const char* name;
    int32_t kind;
};
// The order is the controller index j: handleControllerEvent picks the same positions for its
// event types, and beginSlice gives entry j the lane first + j. Reordering one without the other
// would publish a controller under a wrong name.
const SourceName kSources[ZT_MainLoopCircuit::kControllers] = {
    {"ModWhl", 0x00060002}, {"PitchW", 0x00050003}, {"CtrlA", 0x00070002}, {"CtrlB", 0x00070002}};

// True when moving from `current` by `delta` ends beyond `target`, seen from
// the direction in which the target lies (`d` = target - the old current).
bool passes(double current, double delta, double target, double d) {
    // Landing exactly on the target does not count as passing; such a ramp is written out and the
    // next slice finds a distance of 0.
    return d > 0 ? current + delta > target : current + delta < target;
}

// The controllers lie directly behind ZT_CircuitData in the data block. getDataSize reserves them
// and getControllers uses the same offset, so the three have to change together.
ZT_MainLoopControllers* controllersOf(ZT_RoutingRecord* own) {
    return reinterpret_cast<ZT_MainLoopControllers*>(static_cast<uint8_t*>(own->dataBlock) +
                                                     sizeof(ZT_CircuitData));
}

// A rate of 0 or less gives 0, which makes the mode-2 step 0 and holds the controller instead of
// dividing by zero.
double inverseSampleRate(const ZT_RenderInfo* info) {
    return info->sampleRateD > 0.0 ? 1.0 / info->sampleRateD : 0.0;
}

// The mode-2 step: fast for small moves, slower near full-range jumps.
double smoothStep(const ZT_RenderInfo* info, double d) {
    // The step is per lane entry and grows faster than the distance. At 48000 Hz a distance of 0.1
    // gives q = 0.475 and a step of about 0.00011; a distance of 0.5 gives q = 0.275 and about
    // 0.00165.
    const double q = (1.05 - std::fabs(d)) * 0.5;
    return 12.0 * inverseSampleRate(info) * d / (q * q);
}

void fill(float* lane, int32_t from, int32_t to, float value) {
    for (int32_t e = from; e < to; ++e) lane[e] = value;
}

// Starts a slice: the circuit's data block takes the slice, and the
// controllers are smoothed by `smooth` (lane, target, current, step), which
// answers false when it wrote nothing.
template <class Smooth>
ZT_CircuitState* beginSlice(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* own,
                            ZT_RenderInfo* info, Smooth smooth) {
    auto* data = static_cast<ZT_CircuitData*>(own->dataBlock);
    auto* state = static_cast<ZT_CircuitState*>(own->stateBlock);
    data->unitCount = unitCount;
    data->firstUnit = firstUnit;
    ZT_MainLoopControllers* c = controllersOf(own);
    const int32_t first = reinterpret_cast<ZT_MainLoopState*>(state->workArea)->firstBlockRecord;
    for (int32_t j = 0; j < ZT_MainLoopCircuit::kControllers; ++j) {
        const int32_t k = first + j;
        // With first = 5, controller 2 uses lane 7. An index outside the render record's range is
        // passed over, and that controller keeps its current value and step.
        if (k <= 0 || k >= info->blockRecordCount) continue;
        float current = c->current[j];
        float step = c->step[j];
        // The functor works on local copies, so an answer of false leaves the stored current
        // value, the step and the render record as they were.
        if (!smooth(info->lane(k), c->target[j], current, step)) continue;
        c->current[j] = current;
        c->step[j] = step;
        info->currentValues[k] = current;
    }
    return state;
}

// The slice's lane entries of one controller.
struct SliceEntries {
    // Each unit has 4 lane entries, and `to` is exclusive: firstUnit 2 with unitCount 3 covers
    // entries 8 to 19, 12 in all.
    const ZT_RenderInfo* info;
    int32_t from, to, entries;
    SliceEntries(const ZT_RenderInfo* i, int32_t firstUnit, int32_t unitCount)
        : info(i), from(4 * firstUnit), to(4 * (firstUnit + unitCount)), entries(to - from) {}
};

// The chunk variant: the render record's smoothing mode, snapping to the
// target once within kSnap of it.
struct ChunkSmoothing : SliceEntries {
    using SliceEntries::SliceEntries;
    bool operator()(float* lane, float T, float& C, float& S) const {
        const float d = T - C;
        if (d == 0.0f || std::fabs(d) < kSnap) {
            C = T;
            S = 0.0f;
            fill(lane, from, to, T);
            return true;
        }
        if (info->controllerSmoothing == 2) {
            const float s = float(smoothStep(info, d));
            // The distance shrinks during a move and the computed step with it, so the larger
            // earlier step is kept; otherwise the ramp would slow down towards its end. This
            // relies on handleControllerEvent clearing the step at each new target, since a kept
            // step could point the wrong way.
            if (std::fabs(S) < std::fabs(s)) S = s;
            // The test looks at the whole slice: from 0.9 to 1.0 with a step of 0.02 and 8 entries
            // the ramp would end at 1.06, so all 8 entries take the target at once.
            if (passes(C, double(S) * entries, T, d)) {
                C = T;
                S = 0.0f;
                fill(lane, from, to, T);
                return true;
            }
        } else if (info->controllerSmoothing == 1) {
            // Each slice covers 30% of what is left, so a distance of 1 becomes 0.7, then 0.49.
            // Only the snap ends such a move, after about 28 slices.
            S = float(0.3 * double(d) / entries);
        } else {
            // Any other mode reaches the target within this one slice: a distance of 0.5 over 8
            // entries is 0.0625 per entry.
            S = d / float(entries);
        }
        // A step of 0 holds the value, but the lane is still written so that it has no stale
        // entries for this slice.
        if (S == 0.0f) {
            fill(lane, from, to, C);
            return true;
        }
        for (int32_t e = from; e < to; ++e) lane[e] = (C += S);
        // Adding a rounded step many times can end slightly beside the target; closing the gap
        // here saves the next slice a tiny leftover move.
        if (std::fabs(T - C) < kSnap) {
            C = T;
            S = 0.0f;
        }
        return true;
    }
};

// The plain variant: mode-2 steps only, computed once per move and kept
// until the slice in which the ramp would pass the target; no snapping; a
// controller at its target writes nothing.
struct PlainSmoothing : SliceEntries {
    using SliceEntries::SliceEntries;
    bool operator()(float* lane, float T, float& C, float& S) const {
        const float d = T - C;
        if (d == 0.0f) return false;
        // A step of 0 marks a new move. The step is then left alone, so the ramp is linear across
        // slices although the distance shrinks.
        if (S == 0.0f) S = float(smoothStep(info, d));
        if (passes(C, double(S) * entries, T, d)) {
            C = T;
            S = 0.0f;
            fill(lane, from, to, T);
        } else {
            for (int32_t e = from; e < to; ++e) lane[e] = (C += S);
        }
        return true;
    }
};

}  // namespace

// The counts announce the circuit's own parameters, modulation sources and one block record, that
// is one lane, per controller. kSources and the index shifts below depend on them.
ZT_MainLoopCircuit::ZT_MainLoopCircuit(ZT_AudioMan* audioMan, int32_t busChannels)
    : ZT_CircuitObject(audioMan, "main: Main Output", busChannels) {
    m_numChannels = busChannels;
    m_paramCount = kOwnParameters;
    m_modSourceCount = kControllers;
    m_blockRecordCount = kControllers;
    m_typeMask |= ZT_TYPE_MidiChain | ZT_TYPE_Circuit;
}

ZT_MainLoopCircuit::~ZT_MainLoopCircuit() = default;

void ZT_MainLoopCircuit::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    // The notice is passed on with its data but another argument; the base class still receives
    // the original message.
    if (id == ZT_Message_MainLoopNotice && argument == 1) {
        sendMessage(ZT_TYPE_AudioMan, ZT_Message_MainLoopNotice, 69, data);
    }
    ZT_CircuitObject::receiveMessage(sender, id, argument, data);
}

int32_t ZT_MainLoopCircuit::getDataSize() {
    return ZT_CircuitObject::getDataSize() + int32_t(sizeof(ZT_MainLoopControllers));
}

int32_t ZT_MainLoopCircuit::getStateSize() {
    // The circuit's state size ends at its work area, where the own area goes.
    return ZT_CircuitObject::getStateSize() + int32_t(sizeof(ZT_MainLoopState));
}

ZT_MainLoopControllers* ZT_MainLoopCircuit::getControllers() const {
    if (!m_dataBlock) return nullptr;
    return reinterpret_cast<ZT_MainLoopControllers*>(m_dataBlock + sizeof(ZT_CircuitData));
}

ZT_MainLoopState* ZT_MainLoopCircuit::getOwnState() const {
    ZT_CircuitState* state = getState();
    return state && state->workArea ? reinterpret_cast<ZT_MainLoopState*>(state->workArea)
                                    : nullptr;
}

// Own parameters come first and the general circuit's follow, shifted by kOwnParameters. Every
// method taking a parameter index must apply the same shift.
ZT_parameter* ZT_MainLoopCircuit::getParameterInfo(int32_t index) {
    if (index >= 0 && index < kOwnParameters) return &ownRecords()[index];
    return ZT_CircuitObject::getParameterInfo(index - kOwnParameters);
}

int32_t ZT_MainLoopCircuit::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index < kOwnParameters) return 0;
    return ZT_CircuitObject::getValueStrings(index - kOwnParameters, names);
}

// The output level is a member and always has an address; the two random parameters live in the
// state's work area, so callers must expect null while there is no state.
void* ZT_MainLoopCircuit::getParameterAddress(int32_t index) {
    if (index == 0) return &m_outputLevel;
    if (index == 1 || index == 2) {
        ZT_MainLoopState* own = getOwnState();
        if (!own) return nullptr;
        return index == 1 ? static_cast<void*>(&own->randomAmount)
                          : static_cast<void*>(&own->randomize);
    }
    return ZT_CircuitObject::getParameterAddress(index - kOwnParameters);
}

void ZT_MainLoopCircuit::parameterChanged(int32_t& index, float& value, float& sampleRate) {
    if (index == 2) {
        // Only a nonzero value starts randomising, so setting the parameter back to 0 does
        // nothing. Without a state the amount is 0.
        if (value != 0.0f) {
            ZT_STD::printv("randomizing...\n");
            ZT_MainLoopState* own = getOwnState();
            randomizeAll(own ? own->randomAmount : 0.0f);
        }
        return;
    }
    if (index < kOwnParameters) return;
    // The base class takes the index by reference; the local copy keeps the shifted number out of
    // the caller's variable.
    int32_t circuitIndex = index - kOwnParameters;
    ZT_CircuitObject::parameterChanged(circuitIndex, value, sampleRate);
}

ZT_ProcessFunction ZT_MainLoopCircuit::getProcessFunction(ZT_RenderInfo* renderContext) {
    return m_processVariant == 0 ? &ZT_MainLoopCircuit::processPlain
                                 : &ZT_MainLoopCircuit::processChunk;
}

void ZT_MainLoopCircuit::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    // Unlike parameter indexes, an index outside the own sources goes to the base class unshifted.
    if (index < 0 || index >= kControllers) {
        ZT_CircuitObject::getModSourceInfo(index, entry);
        return;
    }
    ZT_copyTextField(entry->name, sizeof entry->name, kSources[index].name);
    entry->kind = kSources[index].kind;
    entry->defined = 1;
}

void* ZT_MainLoopCircuit::getProcessData(ZT_RenderInfo* renderContext) {
    void* state = ZT_CircuitObject::getProcessData(renderContext);
    // beginSlice reads this number from the work area, as it has no access to the object's member.
    // It has to be stored again whenever m_firstBlockRecord changes.
    if (ZT_MainLoopState* own = getOwnState()) own->firstBlockRecord = m_firstBlockRecord;
    return state;
}

void ZT_MainLoopCircuit::handleEvent(int32_t type, int32_t id, float value, float value2,
                                     int32_t frameOffset) {
    handleControllerEvent(type, id, value, value2, frameOffset);
}

// Only value2 is used, as the new target; frameOffset is ignored, so the move begins with the next
// slice processed. Other event types, and events before the data block exists, are dropped.
void ZT_MainLoopCircuit::handleControllerEvent(int32_t type, int32_t id, float value, float value2,
                                               int32_t frameOffset) {
    int32_t j;
    switch (type) {
        case 3:
            j = 0;
            break;  // modulation wheel
        case 2:
            j = 1;
            break;  // pitch wheel
        case 16:
            j = 2;
            break;  // controller A
        case 17:
            j = 3;
            break;  // controller B
        default:
            return;
    }
    ZT_MainLoopControllers* c = getControllers();
    if (!c) return;
    c->target[j] = value2;
    // Clearing the step makes both smoothing variants compute a fresh one for the new distance and
    // direction.
    c->step[j] = 0.0f;
}

void ZT_MainLoopCircuit::processChunk(int32_t firstUnit, int32_t unitCount,
                                      ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    ZT_AssertAudioThread();
    auto* circuit = static_cast<ZT_MainLoopCircuit*>(ownRecord->module);
    const uint8_t tag = ownRecord->sliceTag;
    // The last entry this slice's smoothing writes: 19 for firstUnit 2 and unitCount 3.
    const int32_t lastEntry = 4 * (firstUnit + unitCount) - 1;

    // Controller smoothing in the render record's mode, one value per lane
    // entry (4 frames).
    ZT_CircuitState* state = beginSlice(firstUnit, unitCount, ownRecord, info,
                                        ChunkSmoothing{info, firstUnit, unitCount});

    applyRoutes(state, firstUnit, unitCount, info);
    // The list holds record indexes and ends at 0xFF or after 64 places. busyList goes by the
    // place in the list, not by the record index.
    for (int32_t i = 0; i < 64 && state->activeList[i] != 0xFF; ++i) {
        ZT_RoutingRecord* record = &state->records[state->activeList[i]];
        record->sliceTag = tag;
        if (state->busyList[i]) {
            runModule(circuit, firstUnit, unitCount, record, info);
            continue;
        }
        // A running fade takes precedence over the module's own process function. The sources are
        // gathered in either case, even when the module is inactive and nothing was processed.
        if (record->fadeRunning) {
            bypassFade(firstUnit, unitCount, record, info);
        } else if (record->isActive() && record->process) {
            record->process(firstUnit, unitCount, record, info);
        }
        gatherSources(circuit, record->module, lastEntry, info);
    }
    // Must follow the last module, since the modules run between applyRoutes and this call.
    restoreRoutes(state, info);
}

void ZT_MainLoopCircuit::processPlain(int32_t firstUnit, int32_t unitCount,
                                      ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    ZT_AssertAudioThread();
    auto* circuit = static_cast<ZT_MainLoopCircuit*>(ownRecord->module);
    circuit->trace("in");
    const uint8_t tag = ownRecord->sliceTag;

    ZT_CircuitState* state = beginSlice(firstUnit, unitCount, ownRecord, info,
                                        PlainSmoothing{info, firstUnit, unitCount});
    // Here the order and the running of the modules are left to runInOrder, which gets the slice
    // tag as an argument instead of having it set in a loop here.
    runInOrder(circuit, state, firstUnit, unitCount, tag, info);
    circuit->trace("out");
}
