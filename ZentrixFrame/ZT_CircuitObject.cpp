/*
 * Runs a set of child audio modules one after another on the engine bus, with a cross-fade when
 * one is bypassed, parameter modulation that lasts for one slice, and optional splitting of the
 * bus into channel groups. Configuration calls count routing records and parameters first; those
 * counts size the state block, so they must be settled before getProcessData lays the records out
 * in it. finishSetup then fills in process functions that were still missing. In render,
 * circuitProcess receives a slice of units, applies the modulation routes, runs the children in
 * run order through runModule and restores the routes. A bypass change edits flags and fade fields
 * in the records, and the next slice acts on them.
 */
#include "ZentrixFrame/ZT_CircuitObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

const ZT_ValueName kOffOn[2] = {"Off", "On"};

// The records of the circuit unit, built once at load and shared by every
// circuit: the bypass switch (copied per bypassable child) and the sync
// trigger.
ZT_parameter makeRecord(const char* shortName, const char* longName, uint32_t flags) {
    // The record is an integer switch from 0 to 1 with default 1, so a bypassable child is active
    // unless told otherwise.
    ZT_parameter record{};
    record.set(shortName, longName, k_integer, "", 0.0f, 1.0f, 1.0f);
    record.addFlags(flags);
    return record;
}

// The static is handed out by reference and serves as a template: getProcessData copies it before
// writing a child's id and names, because an edit here would show in every circuit.
ZT_parameter& activeRecord() {
    static ZT_parameter record =
        makeRecord("#short", "Active %s", ZT_ParamFlag_Notify | ZT_ParamFlag_Automatable);
    return record;
}

ZT_parameter& syncTriggerRecord() {
    static ZT_parameter record =
        makeRecord("CiTr", "Sync Trigger", ZT_ParamFlag_Hidden | ZT_ParamFlag_Automatable);
    return record;
}

// Rounds up to the next multiple of `to`, for values of 0 or more: align(20, 8) is 27 / 8 * 8 =
// 24, while align(24, 8) stays 24.
constexpr int32_t align(int32_t value, int32_t to) {
    return (value + to - 1) / to * to;
}

// The lane value at the end of the slice: 4 entries per unit.
inline int32_t lastLaneEntry(int32_t firstUnit, int32_t unitCount) {
    // Units 2 to 4 (firstUnit 2, unitCount 3) own entries 8 to 19, so the result is 5 * 4 - 1 =
    // 19. The slice must hold at least one unit, since an empty slice at unit 0 would give -1.
    return (firstUnit + unitCount) * 4 - 1;
}

}  // namespace

ZT_CircuitObject::ZT_CircuitObject(ZT_AudioMan* audioMan, const char* name,
                                   int32_t channelsAvailable)
    : ZT_AudioObject(audioMan, name), m_channelsAvailable(channelsAvailable) {
    m_typeMask |= ZT_TYPE_Circuit;
}

ZT_CircuitObject::~ZT_CircuitObject() = default;

// ---------------------------------------------------------------- configuration

void ZT_CircuitObject::add(ZT_Tree* node) {
    // Adding a child changes the counts that stateLayout turns into offsets, so it must not happen
    // while a render uses the blocks.
    ZT_AssertNotInRender();
    auto* child = dynamic_cast<ZT_AudioObject*>(node);
    if (!child) {
        ZT_AudioObject::add(node);  // logs the refusal
        return;
    }
    // The checks come before any count is touched, so a refused child leaves the circuit as it
    // was.
    if (child->getNumChannels() > m_channelsAvailable) {
        ZT_STD::printv("CIRCUIT ERROR: AudioObject %s needs more Channels than available! %d vs %d",
                       child->getName(), child->getNumChannels(), m_channelsAvailable);
        return;
    }
    // A child takes one routing record, but a channel-split child in a splitting circuit takes one
    // per channel group: with 8 channels available and a child of 2 channels that makes 4 records.
    // The max guards the division against a child that reports 0 channels.
    int32_t records = 1;
    if (child->hasTypeBits(ZT_TYPE_ChannelSplit) && m_channelSplit) {
        records = m_channelsAvailable / std::max(1, child->getNumChannels());
    }
    if (m_routedCount + records > kMaxRouted) {
        ZT_STD::printv("CIRCUIT ERROR: AudioObject %s does not fit the %d routing slots of %s",
                       child->getName(), kMaxRouted, m_fullName);
        return;
    }
    ZT_AudioObject::add(child);
    // The child needs one data block per record, because getProcessData asks it for
    // getDataBlock(part) with a different part for each group. The state block is shared by the
    // parts.
    if (child->hasTypeBits(ZT_TYPE_ChannelSplit) && m_channelSplit)
        child->setDataMultiplicity(records);
    m_routedCount += records;
    // The declared count sizes the bypass pairs in the state block and stays as it is, whereas
    // m_bypassCount is reset and counted again in getProcessData as pairs are bound to records.
    if (child->hasTypeBits(ZT_TYPE_Bypassable)) {
        ++m_paramCount;
        ++m_ownParamCount;
        ++m_bypassCount;
        ++m_bypassDeclared;
    }
}

void ZT_CircuitObject::setSyncTrigger(bool on) {
    // Without this early return a repeated call with the same value would shift the parameter
    // counts a second time.
    if (on == m_syncTrigger) return;
    m_syncTrigger = on;
    const int32_t delta = on ? 1 : -1;
    m_paramCount += delta;
    m_ownParamCount += delta;
}

// Answers the index of the new parameter, or -1 when the circuit is full. Routing parameters come
// first in the parameter table, so this index is also the parameter index that the other methods
// expect.
int32_t ZT_CircuitObject::addRoutingParameter(int32_t valueCount, const char* longName,
                                              int32_t defaultValue) {
    const int32_t n = int32_t(m_routingParams.size());
    if (n >= kMaxRoutingParameters) {
        ZT_STD::printv("CIRCUIT ERROR: %s has no room for a routing parameter beyond %d",
                       m_fullName, kMaxRoutingParameters);
        return -1;
    }
    char shortName[16];
    char defaultLong[64];
    // The first parameter has no number in its name and later ones count from 2, so the sequence
    // is CrcR, CrcR2, CrcR3.
    if (n == 0) {
        ZT_STD::snprintv(shortName, sizeof shortName, "CrcR");
        ZT_STD::snprintv(defaultLong, sizeof defaultLong, "Circuit Routing ");
    } else {
        ZT_STD::snprintv(shortName, sizeof shortName, "CrcR%d", n + 1);
        ZT_STD::snprintv(defaultLong, sizeof defaultLong, "Circuit Routing %d", n + 1);
    }
    RoutingParameter p{valueCount, nullptr, {}};
    // Values run from 0 to valueCount - 1, so 3 values give the range 0 to 2. A null or empty long
    // name falls back to the numbered default.
    p.record.set(shortName, (longName && *longName) ? longName : defaultLong, k_integer, "", 0.0f,
                 float(valueCount - 1), float(defaultValue));
    p.record.addFlags(ZT_ParamFlag_Notify | ZT_ParamFlag_Automatable);
    m_routingParams.push_back(p);
    ++m_paramCount;
    ++m_ownParamCount;
    return n;
}

// Only the pointer is kept, so the array must outlive the circuit and hold valueCount entries, the
// number getValueStrings reports for it. An index out of range is ignored.
void ZT_CircuitObject::setRoutingValueNames(int32_t index, const ZT_ValueName* names) {
    if (index >= 0 && index < int32_t(m_routingParams.size())) m_routingParams[index].names = names;
}

int32_t ZT_CircuitObject::getRoutingValue(int32_t index) {
    ZT_CircuitState* state = getState();
    // The limit is the size of the value array, not the number of registered parameters; a slot
    // nobody registered reads the 0 left by the clearing in getProcessData.
    if (!state || index < 0 || index >= kMaxRoutingParameters) return 0;
    return state->routingValues[index];
}

// Shortens or restores the part of the run order that is executed. getProcessData leaves the order
// full, so a caller that wants its own order first sets the count to 0 and then appends with
// setModule.
void ZT_CircuitObject::setRunCount(int32_t n) {
    ZT_CircuitState* state = getState();
    if (!state) return;
    state->runCount = std::clamp(n, 0, state->routedCount);
}

void ZT_CircuitObject::setModule(const char* fullName, int32_t inputChannel,
                                 int32_t outputChannel) {
    ZT_AssertNotInRender();
    ZT_CircuitState* state = getState();
    ZT_AudioObject* child = nullptr;
    for (ZT_AudioObject* c = firstChildObject(); c; c = c->nextSiblingObject()) {
        if (std::strcmp(c->getName(), fullName) == 0) {
            child = c;
            break;
        }
    }
    // findRecord answers the first record of a module, so for a channel-split child this addresses
    // only its first channel group.
    ZT_RoutingRecord* record = child && state ? findRecord(child) : nullptr;
    if (!record) {
        ZT_STD::printv("ZT_CircuitObject::setModule( '%s' ) failed\n", fullName);
        return;
    }
    // The run order has one place per routing record.
    if (state->runCount >= state->routedCount) {
        ZT_STD::printv("ZT_CircuitObject::setModule( '%s' ) failed: run order of %s is full\n",
                       fullName, m_fullName);
        return;
    }
    // The pointer difference turns the record into its index, which is what the run order stores.
    // Appending never looks for duplicates: a module named twice runs twice, with both runs
    // sharing one record and so the channels given last.
    state->runOrder[state->runCount++] = int32_t(record - state->records);
    // These are final bus channels: unlike in getProcessData, m_channelBase is not added. They are
    // stored in 8 bits and must lie within 0 to 255.
    record->inputChannel = uint8_t(inputChannel);
    record->outputChannel = uint8_t(outputChannel);
}

ZT_RoutingRecord* ZT_CircuitObject::findRecord(const ZT_AudioObject* module) const {
    ZT_CircuitState* state = getState();
    if (!state) return nullptr;
    for (int32_t i = 0; i < state->routedCount; ++i) {
        if (state->records[i].module == module) return &state->records[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------- blocks

int32_t ZT_CircuitObject::getDataSize() {
    return int32_t(sizeof(ZT_CircuitData));
}

// Computes byte offsets into the state block in the order header, bypass pairs, records, run
// order. getStateSize and getProcessData both rely on it, so the child counts must not change
// between asking for the size and filling the block.
ZT_CircuitObject::StateLayout ZT_CircuitObject::stateLayout() const {
    StateLayout l{};
    l.pairs = align(int32_t(sizeof(ZT_CircuitState)), 8);
    l.records = align(l.pairs + m_bypassDeclared * int32_t(sizeof(ZT_BypassPair)),
                      int32_t(alignof(ZT_RoutingRecord)));
    // No extra alignment is needed here: the record array ends on a multiple of the record's own
    // alignment, which is at least that of a pointer and so enough for an int32_t.
    l.runOrder = l.records + m_routedCount * int32_t(sizeof(ZT_RoutingRecord));
    l.workArea = align(l.runOrder + m_routedCount * int32_t(sizeof(int32_t)), 16);
    return l;
}

int32_t ZT_CircuitObject::getStateSize() {
    return stateLayout().workArea;
}

// Fills the parameter table and then the state and data blocks, whose memory must already be
// assigned. Without a state block it answers null, though the table has been rebuilt by then.
// Calling it again starts over: run order, fades and parameter values are all reset.
void* ZT_CircuitObject::getProcessData(ZT_RenderInfo* renderContext) {
    ZT_AssertNotInRender();
    const int32_t routing = int32_t(m_routingParams.size());

    // 1. The parameter table: routing parameters, bypass switches, sync trigger.
    m_paramTable.clear();
    // The order pushed here (routing, bypass, sync trigger) is the one that getParameterAddress,
    // getValueStrings and parameterChanged assume when they subtract the routing count from an
    // index.
    for (const RoutingParameter& p : m_routingParams) m_paramTable.push_back(p.record);
    for (int32_t k = 0; k < m_bypassDeclared; ++k) {
        ZT_parameter record = activeRecord();
        record.ParamID = routing + k;
        m_paramTable.push_back(record);
    }
    if (m_syncTrigger) m_paramTable.push_back(syncTriggerRecord());

    // 2. The state header and the data block.
    m_renderContext = renderContext;
    const StateLayout l = stateLayout();
    ZT_CircuitState* state = getState();
    if (!state) return nullptr;
    // Clearing the whole block zeroes the routing values too, so parameter values have to be
    // delivered after this call, not before it.
    std::memset(m_stateBlock, 0, size_t(l.workArea));
    state->routedCount = m_routedCount;
    state->runCount = m_routedCount;
    state->records = reinterpret_cast<ZT_RoutingRecord*>(m_stateBlock + l.records);
    state->runOrder = reinterpret_cast<int32_t*>(m_stateBlock + l.runOrder);
    // The run order starts as the identity, so children run in the order they were added until
    // setRunCount and setModule change it.
    for (int32_t i = 0; i < m_routedCount; ++i) state->runOrder[i] = i;
    state->circuitIndex = m_circuitIndex;
    // 0xFF ends the active list, so this marks it as empty until prepareRun fills it.
    state->activeList[0] = 0xFF;
    state->bypassPairs =
        m_bypassDeclared > 0 ? reinterpret_cast<ZT_BypassPair*>(m_stateBlock + l.pairs) : nullptr;
    state->workArea = m_stateBlock + l.workArea;
    if (m_dataBlock) {
        reinterpret_cast<ZT_CircuitData*>(m_dataBlock)->behind =
            m_dataBlock + sizeof(ZT_CircuitData);
    }
    m_bypassCount = 0;

    // A process function may still be null at this point if the child has not chosen one yet;
    // finishSetup asks again. The record starts active with no fade running, as the memset leaves
    // fadeRunning at 0.
    auto setUpRecord = [&](ZT_RoutingRecord& r, ZT_AudioObject* child, int32_t part) {
        std::memset(&r, 0, sizeof r);
        r.module = child;
        r.process = child->getProcessFunction(renderContext);
        r.dataBlock = child->getDataBlock(part);
        r.stateBlock = child->getStateBlock();
        r.flags = ZT_ROUTE_Active | ZT_ROUTE_SetUp;
        r.setUp = 1;
        r.fadeTime = kFadeSeconds;
    };

    if (!m_channelSplit) {
        // 3. One record per child, in child order.
        int32_t i = 0;
        for (ZT_AudioObject* child = firstChildObject(); child && i < m_routedCount;
             child = child->nextSiblingObject(), ++i) {
            ZT_RoutingRecord& r = state->records[i];
            setUpRecord(r, child, 0);
            r.inputChannel = uint8_t(m_channelBase + child->getInputChannelOffset());
            r.outputChannel = uint8_t(m_channelBase + child->getOutputChannelOffset());
            if (child->hasTypeBits(ZT_TYPE_Bypassable) && state->bypassPairs &&
                m_bypassCount < m_bypassDeclared) {
                const int32_t k = m_bypassCount;
                // k counts the bypassable children and i all children, so the pair has to remember
                // the record. The pair value starts at 0 although the record is active: a later 1
                // changes nothing, while a delivered 0 starts a fade to bypass.
                state->bypassPairs[k] = ZT_BypassPair{0, i};
                ZT_parameter& record = m_paramTable[size_t(routing + k)];
                // Replaces the provisional id from step 1 with the record index. If child 0 cannot
                // be bypassed and child 1 can, then k is 0 and the id is 1.
                record.ParamID = i;
                record.indexInModule = uint32_t(i);
                char shortName[8] = "#";
                const char* name = child->getName();
                // Copies up to 6 characters and stops at a colon, so a child named "Filter:2"
                // gives "#Filter". With the leading # and the terminator that fills the 8 bytes
                // exactly.
                for (int32_t c = 0; c < 6 && name[c] && name[c] != ':'; ++c) {
                    shortName[c + 1] = name[c];
                    shortName[c + 2] = 0;
                }
                // The template name has to be wiped first, since memcpy brings no terminator:
                // "#EQ" written over "#short" would otherwise leave "#EQort".
                std::memset(record.shortName, 0, sizeof record.shortName);
                std::memcpy(record.shortName, shortName, std::strlen(shortName));
                ZT_STD::snprintv(record.longName, sizeof record.longName, "Active %s", shortName);
                ++m_bypassCount;
            }
        }
    } else {
        // 4. Records cover the channels in groups of each child's channels.
        ZT_AudioObject* child = firstChildObject();
        // A child that does not split covers all available channels with a single record; a
        // splitting one advances by its own width. This must match the record count that add
        // reserved.
        auto groupWidth = [&](ZT_AudioObject* c) {
            return c->hasTypeBits(ZT_TYPE_ChannelSplit) ? std::max(1, c->getNumChannels())
                                                        : m_channelsAvailable;
        };
        int32_t e = child ? groupWidth(child) : 0;
        int32_t s = 0, p = 0, j = 0;
        for (; j < m_routedCount && child; ++j) {
            ZT_RoutingRecord& r = state->records[j];
            setUpRecord(r, child, p);
            r.inputChannel = r.outputChannel = uint8_t(s);
            // With 8 channels and a 2-channel child the records start at channels 0, 2, 4 and 6
            // with parts 0 to 3; then s reaches 8 and the walk moves on to the next child with
            // channel and part back at 0.
            s += e;
            if (s < m_channelsAvailable) {
                ++p;
            } else {
                child = child->nextSiblingObject();
                s = 0;
                p = 0;
                if (child) e = groupWidth(child);
            }
        }
        if (j < m_routedCount) {
            ZT_STD::printv("ERROR: %d CircuitModules set up, %d expected\n", int(j),
                           int(m_routedCount));
        }
    }

    // 5.
    state->bypassSetUp = m_bypassCount;
    return m_stateBlock;
}

// Second pass for children whose process function was not known during getProcessData. Functions
// already set are kept, and getProcessData must have run first because it stores the render
// context used here.
void ZT_CircuitObject::finishSetup() {
    ZT_CircuitState* state = getState();
    if (!state) return;
    for (int32_t i = 0; i < state->routedCount; ++i) {
        ZT_RoutingRecord& r = state->records[i];
        if (!r.process && r.module) r.process = r.module->getProcessFunction(m_renderContext);
    }
}

// ---------------------------------------------------------------- parameters

ZT_parameter* ZT_CircuitObject::getParameterInfo(int32_t index) {
    if (index < 0) return nullptr;
    if (!m_paramTable.empty()) {
        return index < int32_t(m_paramTable.size()) ? &m_paramTable[size_t(index)] : nullptr;
    }
    // Before the table exists the shared templates answer instead. There is no upper bound in this
    // phase, so the caller must keep the index below the parameter count.
    const int32_t routing = int32_t(m_routingParams.size());
    if (index < routing) return &m_routingParams[size_t(index)].record;
    if (m_syncTrigger && index - routing >= m_bypassCount) return &syncTriggerRecord();
    return &activeRecord();
}

// Answers the number of names, or 0 when the parameter has none, in which case `names` is left
// untouched.
int32_t ZT_CircuitObject::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    const int32_t routing = int32_t(m_routingParams.size());
    if (index >= 0 && index < routing) {
        const RoutingParameter& p = m_routingParams[size_t(index)];
        if (!p.names) return 0;
        names = p.names;
        return p.valueCount;
    }
    if (index - routing >= 0 && index - routing < m_bypassCount) {
        names = kOffOn;
        return 2;
    }
    return 0;
}

void* ZT_CircuitObject::getParameterAddress(int32_t index) {
    ZT_CircuitState* state = getState();
    if (!state || index < 0) return nullptr;
    const int32_t routing = int32_t(m_routingParams.size());
    if (index < routing) return &state->routingValues[index];
    const int32_t k = index - routing;
    // The sync trigger has a record but no storage in the state block, so it has no address.
    if (m_syncTrigger && k >= m_bypassCount) return nullptr;
    if (!state->bypassPairs || k >= m_bypassDeclared) return nullptr;
    return &state->bypassPairs[k].value;
}

// Can answer null when there is neither a render context nor an audio manager; changeBypass then
// stamps the fade with unit 0.
ZT_RenderInfo* ZT_CircuitObject::renderRecord() const {
    if (m_renderContext) return m_renderContext;
    return m_audioMan ? m_audioMan->getRenderInfo() : nullptr;
}

// The active flag flips at once while the sound follows through the fade. fadeValue is the share
// of unprocessed input: 0 is fully processed, 1 fully bypassed. Because runModule and prepareRun
// also look at fadeRunning, a module that was just switched off keeps running until its fade ends.
void ZT_CircuitObject::changeBypass(ZT_RoutingRecord* r, int32_t active, bool withPrepare) {
    const ZT_RenderInfo* info = renderRecord();
    r->flags = active ? (r->flags | ZT_ROUTE_Active) : (r->flags & ~ZT_ROUTE_Active);
    // A running fade that still sits at the end the module leaves (0 when
    // activating, 1 when bypassing) never got going: it simply stops.
    const float leftEnd = active ? 0.0f : 1.0f;
    if (r->fadeRunning && r->fadeValue == leftEnd) {
        r->fadeRunning = 0;
    } else {
        r->fadeStart = info ? info->unitCounter : 0;
        // A new fade starts at the end being left behind, 0 for bypassing and 1 for activating. A
        // fade already under way, say at 0.4, keeps its value and only turns round, which avoids a
        // jump in the sound.
        if (!r->fadeRunning) {
            r->fadeValue = 1.0f - leftEnd;
            r->fadeRunning = 1;
        }
    }
    r->fadeDirection = active ? 0 : 1;
    // Linked modules come here without this call; bypassFade prepares them when it finds an
    // activating fade still at 1.
    if (active && withPrepare && r->module) r->module->prepare();
}

// The new value is read from the state block and not from `value`, so it must have been written
// through getParameterAddress before this call.
void ZT_CircuitObject::parameterChanged(int32_t& index, float& value, float& sampleRate) {
    const int32_t routing = int32_t(m_routingParams.size());
    if (index >= 0 && index < routing) {
        if (m_audioMan) m_audioMan->routingChanged(this, getRoutingValue(index));
        return;
    }
    ZT_CircuitState* state = getState();
    const int32_t k = index - routing;
    if (state && state->bypassPairs && k >= 0 && k < m_bypassCount) {
        const ZT_BypassPair& pair = state->bypassPairs[k];
        ZT_RoutingRecord* record = &state->records[pair.record];
        const int32_t active = pair.value != 0 ? 1 : 0;
        // The comparison works because ZT_ROUTE_Active is the lowest bit: the masked flag has to
        // equal 1, not merely be non-zero.
        if (active == (record->flags & ZT_ROUTE_Active)) return;
        changeBypass(record, active, true);
        ZT_AudioObject* const* linked = nullptr;
        // Linked modules follow the switch of this one, but only those with a record in this
        // circuit. Their own links are not followed, so modules that link to each other cause no
        // endless loop.
        const int32_t n = record->module ? record->module->getLinkedModules(linked) : 0;
        for (int32_t i = 0; i < n && linked; ++i) {
            if (ZT_RoutingRecord* other = findRecord(linked[i])) changeBypass(other, active, false);
        }
        return;
    }
    // With the sync trigger on, an index behind the bypass switches is expected and passes
    // silently.
    if (!m_syncTrigger) {
        ZT_STD::printv("ALERT: ZT_CircuitObject got bypass info for non-existing Module\n");
    }
}

// ---------------------------------------------------------------- messages

void ZT_CircuitObject::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_Message_ProcessFunctionChanged) {
        if (ZT_CircuitState* state = getState()) {
            for (int32_t i = 0; i < state->routedCount; ++i) {
                ZT_RoutingRecord& r = state->records[i];
                // Null data refreshes every record. Otherwise the state block picks the records,
                // which catches all parts of a channel-split child since they share one state.
                if (r.module && (!data || r.stateBlock == data)) {
                    r.process = r.module->getProcessFunction(m_renderContext);
                }
            }
        }
    } else if (id == ZT_Message_AttachCircuit) {
        m_attached = sender;
    }
    ZT_AudioObject::receiveMessage(sender, id, argument, data);
}

// ---------------------------------------------------------------- activity

bool ZT_CircuitObject::isActive(int32_t childIndex) {
    // A circuit inside an inactive parent counts as inactive whatever its own records say, and the
    // question climbs through all the circuits above. Child index 0 asks about the circuit itself.
    if (parentObject() && !parentObject()->isActive(m_moduleIndex)) return false;
    if (childIndex == 0) return true;
    ZT_CircuitState* state = getState();
    if (!state) return false;
    // Only the executed part of the run order is searched, so a child dropped from it through
    // setRunCount counts as inactive even if its flag is set.
    for (int32_t i = 0; i < state->runCount; ++i) {
        const ZT_RoutingRecord& r = state->records[state->runOrder[i]];
        if (r.module && r.module->getModuleIndex() == childIndex) return r.isActive();
    }
    return false;
}

void ZT_CircuitObject::prepareRun(ZT_RoutingRecord* ownRecord, ZT_RenderInfo* renderInfo) {
    ZT_CircuitState* state = getState();
    if (!state) return;
    int32_t k = 0;
    for (int32_t i = 0; i < state->runCount && k < kMaxRouted; ++i) {
        const int32_t index = state->runOrder[i];
        ZT_RoutingRecord& r = state->records[index];
        // A bypassed module that is still fading must be listed, because it has to be processed
        // until the fade is over.
        if (!(r.isActive() || r.fadeRunning) || !r.process) continue;
        ZT_CircuitObject* childCircuit = r.module->asCircuit();
        state->activeList[k] = uint8_t(index);
        // Nested circuits are entered as not busy here; the recursive call makes them build lists
        // of their own.
        state->busyList[k] = (!childCircuit && r.module->isBusy()) ? 1 : 0;
        if (childCircuit) childCircuit->prepareRun(&r, renderInfo);
        ++k;
    }
    // The terminator can land at position kMaxRouted, so the list needs one entry more than the
    // number of records.
    state->activeList[k] = 0xFF;
}

ZT_AudioObject* ZT_CircuitObject::runInObjects(ZT_AudioObject* module, void* stateBlock,
                                               int32_t instance, ZT_RenderInfo* renderInfo) {
    if (!renderInfo) renderInfo = m_renderContext;
    if (!module->isBusy() || module->asCircuit()) return nullptr;
    const auto* data = static_cast<const ZT_CircuitData*>(getDataBlock(0));
    if (data && data->unitCount == 0) {
        ZT_STD::printv("%s has inObject %s with 0 chunks", m_fullName, module->getName());
    }
    // No module of this product registers in-objects; the list is empty.
    return module->getFirstInObject();
}

// ---------------------------------------------------------------- processing

ZT_ProcessFunction ZT_CircuitObject::getProcessFunction(ZT_RenderInfo* renderContext) {
    // A circuit is processed like any other module, which is what lets circuits nest. The function
    // is static and finds its object through the routing record.
    return &ZT_CircuitObject::circuitProcess;
}

void ZT_CircuitObject::applyRoutes(const ZT_CircuitState* state, int32_t firstUnit,
                                   int32_t unitCount, ZT_RenderInfo* info) {
    const int32_t ci = state->circuitIndex;
    if (!info->routes || info->routeCount <= 0 || ci < 0 || ci >= info->circuitCount) return;
    const int32_t at = lastLaneEntry(firstUnit, unitCount);
    const int32_t count = info->circuitApplyCounts[ci];
    // The table is flat with routeCount entries per circuit: with 10 routes, the entries of
    // circuit 2 start at 20.
    const int32_t* entries = info->circuitApplyEntries + ci * info->routeCount;
    for (int32_t e = 0; e < count; ++e) {
        ZT_ModRoute& route = info->routes[entries[e]];
        if (!route.target || route.source < 0 || route.source >= info->blockRecordCount) continue;
        const float x = *route.target;
        // When two routes share a target, the second saves a value that already includes the
        // first. restoreRoutes therefore undoes them backwards.
        route.saved = x;
        const float s = info->lane(route.source)[at];
        float u = 0.0f, w = 0.0f;
        // Without a via source u stays 0 and the factor below is 1, so the route acts at full
        // depth. Index 0 means no via source.
        if (route.viaSource > 0 && route.viaSource < info->blockRecordCount) {
            u = route.viaAmount * 0.01f;
            w = info->lane(route.viaSource)[at];
        }
        // The via source scales only its share u of the depth. With x = 0.5, depth * scale = 0.2,
        // viaAmount 50, w = 0.4 and s = 1, the factor is 0.5 * 0.4 + 0.5 = 0.7 and v becomes 0.64.
        float v = x + route.depth * route.scale * (u * w + (1.0f - u)) * s;
        if (v > route.maximum) v = route.maximum;
        if (v < route.minimum) v = route.minimum;
        *route.target = v;
        // Kept after clamping, so that restoreRoutes can tell whether somebody else has changed
        // the target since.
        route.written = v;
        route.applied = 1;
    }
}

void ZT_CircuitObject::restoreRoutes(const ZT_CircuitState* state, ZT_RenderInfo* info) {
    const int32_t ci = state->circuitIndex;
    if (!info->routes || info->routeCount <= 0 || ci < 0 || ci >= info->circuitCount) return;
    const int32_t count = info->circuitRestoreCounts[ci];
    const int32_t* entries = info->circuitRestoreEntries + ci * info->routeCount;
    // Backwards matters for shared targets. If A takes 0.3 to 0.5 and B takes it to 0.6, undoing B
    // gives 0.5, which matches what A wrote, and A then gives 0.3. Going forwards, A would find
    // 0.6 and leave it alone. Both lists must hold the routes in the same order for this.
    for (int32_t e = count - 1; e >= 0; --e) {
        ZT_ModRoute& route = info->routes[entries[e]];
        // A target that no longer holds the written value was changed during the slice, and the
        // newer value wins over the saved one.
        if (route.applied && route.target && *route.target == route.written) {
            *route.target = route.saved;
        }
        route.applied = 0;
    }
}

void ZT_CircuitObject::circuitProcess(int32_t firstUnit, int32_t unitCount,
                                      ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    ZT_AssertAudioThread();
    auto* circuit = static_cast<ZT_CircuitObject*>(ownRecord->module);
    auto* data = static_cast<ZT_CircuitData*>(ownRecord->dataBlock);
    auto* state = static_cast<ZT_CircuitState*>(ownRecord->stateBlock);
    // The slice is stored before the children run because runInObjects reads unitCount from this
    // data block.
    data->unitCount = unitCount;
    data->firstUnit = firstUnit;
    runInOrder(circuit, state, firstUnit, unitCount, ownRecord->sliceTag, info);
}

void ZT_CircuitObject::runInOrder(ZT_CircuitObject* circuit, ZT_CircuitState* state,
                                  int32_t firstUnit, int32_t unitCount, uint8_t sliceTag,
                                  ZT_RenderInfo* info) {
    // Routes are applied once per slice, before the first child, and undone after the last, so the
    // modulated values exist only while the children run.
    applyRoutes(state, firstUnit, unitCount, info);
    for (int32_t i = 0; i < state->runCount; ++i) {
        ZT_RoutingRecord* record = &state->records[state->runOrder[i]];
        record->sliceTag = sliceTag;
        runModule(circuit, firstUnit, unitCount, record, info);
    }
    restoreRoutes(state, info);
}

void ZT_CircuitObject::runModule(ZT_CircuitObject* circuit, int32_t firstUnit, int32_t unitCount,
                                 ZT_RoutingRecord* record, ZT_RenderInfo* info) {
    ZT_AudioObject* module = record->module;
    const bool wantCopy = module->isParameterCopyWanted();
    // The record may point at the scratch copy during this call; the original pointer is put back
    // at the end and must be on every path.
    void* own = record->stateBlock;
    bool copied = false;
    ZT_AudioObject* inObject = nullptr;

    if (record->isActive() && module->isBusy()) {
        if (!module->asCircuit() && wantCopy) {
            const int32_t size = module->getStateSize();
            if (size > kScratchBytes) {
                // Too large to copy: the in-objects work on the state itself.
                ZT_STD::printv(
                    "ALERT! ZT_CircuitObject::runModule param size of %s larger than sizeof "
                    "tmpParams: %d",
                    module->getName(), size);
                inObject = circuit->runInObjects(module, own, record->instance, info);
            } else {
                if (size > 0 && own) std::memcpy(circuit->m_scratch, own, size_t(size));
                // The module now processes the scratch copy, so whatever it or its in-objects
                // write to the state through the record is dropped after the slice. The buffer
                // belongs to the circuit and is reused by the next module, so nothing may keep a
                // pointer into it.
                record->stateBlock = circuit->m_scratch;
                copied = true;
                circuit->runInObjects(module, circuit->m_scratch, record->instance, info);
            }
        } else {
            inObject = circuit->runInObjects(module, own, record->instance, info);
        }
    }

    // A running fade takes precedence over the active flag, and bypassFade calls the process
    // function itself. A bypassed module without a fade is not processed at all.
    if (record->fadeRunning) {
        bypassFade(firstUnit, unitCount, record, info);
    } else if (record->isActive() && record->process) {
        record->process(firstUnit, unitCount, record, info);
    }

    // Modulation outputs: the value at the end of the slice of each lane.
    const int32_t at = lastLaneEntry(firstUnit, unitCount);
    // Such a module publishes the lanes of all block records, without the check for unwritten
    // lanes that gatherSources makes.
    if (module->hasTypeBits(ZT_TYPE_GatherAllSources)) {
        for (int32_t k = 0; k < info->blockRecordCount; ++k) {
            info->currentValues[k] = info->lane(k)[at];
        }
    } else {
        gatherSources(module, module, at, info);
    }

    // After a copy there is nothing to finish, since the in-objects worked on the scratch and the
    // original state was never touched.
    if (!copied && inObject) circuit->finishInObjects(module, inObject, info);
    record->stateBlock = own;
}

void ZT_CircuitObject::gatherSources(const ZT_AudioObject* reporter, const ZT_AudioObject* module,
                                     int32_t at, ZT_RenderInfo* info) {
    const int32_t first = module->getFirstModSource();
    for (int32_t i = 0; i < module->getModSourceCount(); ++i) {
        const int32_t k = first + i;
        // Source index 0 is not a usable source, and indexes past the block records have no lane
        // to read.
        if (k <= 0 || k >= info->blockRecordCount) continue;
        float v = info->lane(k)[at];
        // A lane that still holds the -5 fill was not written by its owner.
        if (v == -5.0f) {
            ZT_STD::printv("ALERT! ModSource value <-> buffer section mismatch %s %d",
                           reporter->getName(), k);
            v = 0.0f;
        }
        info->currentValues[k] = v;
    }
}

void ZT_CircuitObject::bypassFade(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                                  ZT_RenderInfo* info) {
    ZT_AudioObject* module = record->module;
    double c = record->fadeValue;
    const int32_t d = record->fadeDirection;
    const int32_t g = unitCount * ZT_UNIT_FRAMES;
    const int32_t first = firstUnit * ZT_UNIT_FRAMES;
    // A module cannot cross-fade more channels than the dry area holds.
    const int32_t channels = std::min(module->getNumChannels(), info->dryChannels);

    // The module comes back from full bypass, so it is prepared before its first processing.
    if (d == 0 && c >= 1.0) module->prepare();
    // A fade that sits at an end and was asked for before this unit starts
    // from its target end.
    if ((c <= 0.0 || c >= 1.0) && record->fadeStart < info->unitCounter) c = d == 1 ? 1.0 : 0.0;

    for (int32_t i = 0; i < channels; ++i) {
        // The input has to be saved before processing, because the module may overwrite it on the
        // bus; it is the dry side of the mix below.
        std::memcpy(info->dryChannel(i) + first, info->busChannel(record->inputChannel + i) + first,
                    sizeof(float) * size_t(g));
    }
    if (record->process) record->process(firstUnit, unitCount, record, info);

    // The fade length in whole frames: 48000 Hz with a fadeTime of 0.125 gives 6000. The lower
    // limit of 1 keeps the step finite when the time is 0.
    const double fadeFrames =
        std::max(1.0, std::floor(double(info->intSampleRate) * double(record->fadeTime)));
    const double m = (d == 0 ? -1.0 : 1.0) / fadeFrames;
    // The value the fade would reach at the end of this slice, which may lie outside 0 to 1; the
    // branches below use that to see whether the fade ends within the slice.
    const double o = c + g * m;
    const bool moves = (d == 1 && c < 1.0) || (d == 0 && c > 0.0);

    int32_t crossFrames = 0;  // frames that cross-fade
    bool restDry = false;     // the frames after them are the unprocessed input
    if (!moves) {
        // Resting at an end: bypassed gives the unprocessed input, active
        // keeps the processed output.
        restDry = c >= 1.0;
    } else if (o > 1.0) {
        // With 1024 fade frames, c = 0.984375 and a slice of 64 frames, o is 1.046875: 16 frames
        // cross-fade and the other 48 are pure input.
        crossFrames = std::min(g, int32_t(std::floor((1.0 - c) / m)));
        restDry = true;
    } else if (o < 0.0) {
        // The fade to active ends inside the slice; the frames after it simply keep the processed
        // output.
        crossFrames = std::min(g, int32_t(std::floor(c / -m)));
    } else {
        crossFrames = g;
    }

    for (int32_t i = 0; i < channels; ++i) {
        float* out = info->busChannel(record->outputChannel + i) + first;
        const float* dry = info->dryChannel(i) + first;
        // Starting again from c gives all channels the same curve. x is the share of the dry
        // signal.
        double x = c;
        for (int32_t j = 0; j < crossFrames; ++j, x += m) {
            out[j] = float((1.0 - x) * double(out[j]) + x * double(dry[j]));
        }
        if (restDry) {
            std::memcpy(out + crossFrames, dry + crossFrames,
                        sizeof(float) * size_t(g - crossFrames));
        }
    }

    // Carries the position to the next slice, so one fade can span many of them.
    record->fadeValue = float(std::clamp(o, 0.0, 1.0));
    // Reaching an end exactly also finishes the fade; from the next slice on, the active flag
    // alone decides whether the module runs.
    if (o <= 0.0 || o >= 1.0) record->fadeRunning = 0;
}
