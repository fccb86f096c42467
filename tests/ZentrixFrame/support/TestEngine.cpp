/*
 * Gives tests an engine they can drive by hand. The audio manager logs what it is asked, then
 * answers from its own parameter table or passes the call to the base class. The fake module logs
 * its calls and renders a plain gain. The fixture ties them together: engage has to run first,
 * because it fills the pointers that the render and parameter calls dereference. A slice then goes
 * through the main record's process function into the module circuit, and the unit counter moves
 * on.
 */
#include "tests/ZentrixFrame/support/TestEngine.h"

#include <cstring>

#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Test {

// ---------------------------------------------------------------- TestAudioMan

TestAudioMan::~TestAudioMan() {
    // Modules that never joined the tree (no engage) are still the test's.
    if (getEngageState() == kConstructed) {
        // Once engaged, the module tree destroys these same pointers, so deleting them in any
        // later state would free them twice.
        for (ZT_AudioObject* module : productModules) delete module;
    }
}

void TestAudioMan::createModules() {
    // The vector keeps its pointers after this loop although the tree now owns the modules, which
    // is why the destructor looks at the engage state.
    for (ZT_AudioObject* module : productModules) createMainLoop(module);
}

void TestAudioMan::configureProduct() {
    // Counted before the callback runs, so the callback already sees its own call included. An
    // empty std::function would throw when called, hence the test.
    ++configureCalls;
    if (configure) configure();
}

ZT_parameter makeRecord(const char* shortName, const char* longName, int32_t type, float minimum,
                        float maximum, float defaultValue, uint32_t flags, uint32_t revision) {
    ZT_parameter r{};
    r.set(shortName, longName, type, "", minimum, maximum, defaultValue);
    // Flags are added to whatever set left in the record, and the revision is written last.
    r.addFlags(flags);
    r.revision = revision;
    return r;
}

int32_t TestAudioMan::addParameter(int32_t moduleIndex, int32_t indexInModule,
                                   const ZT_parameter& record, float value) {
    params.push_back({moduleIndex, indexInModule, record, value});
    // The id is the position in the table, so the first entry gets 0. That first entry also
    // switches the four parameter operations below from the base class to the table.
    return int32_t(params.size()) - 1;
}

int32_t TestAudioMan::findParameterIndex(int32_t moduleIndex, int32_t indexInModule) {
    if (params.empty()) return ZT_AudioMan::findParameterIndex(moduleIndex, indexInModule);
    // With a table in place there is no fallback to the base class: an unregistered pair gives -1.
    // If a pair was added twice, the earlier entry wins.
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].moduleIndex == moduleIndex && params[i].indexInModule == indexInModule) {
            return int32_t(i);
        }
    }
    return -1;
}

ZT_parameter* TestAudioMan::getParamInfo(int32_t index, bool published) {
    if (params.empty()) return ZT_AudioMan::getParamInfo(index, published);
    // The pointer leads into the vector itself, so a later addParameter can invalidate it.
    return index >= 0 && index < int32_t(params.size()) ? &params[size_t(index)].record : nullptr;
}

float TestAudioMan::getParameterValue(int32_t index, bool published) {
    if (params.empty()) return ZT_AudioMan::getParameterValue(index, published);
    return index >= 0 && index < int32_t(params.size()) ? params[size_t(index)].value : 0.0f;
}

void TestAudioMan::setParameterValue(int32_t index, bool published, float value) {
    // Logged before the range check, so the log also holds sets with an index the table does not
    // have. The table keeps a single value per entry and ignores the published flag.
    sets.push_back({index, published, value});
    if (params.empty()) {
        ZT_AudioMan::setParameterValue(index, published, value);
    } else if (index >= 0 && index < int32_t(params.size())) {
        params[size_t(index)].value = value;
    }
}

void TestAudioMan::callHostCallback(int32_t code, int32_t value) {
    hostCallbacks.emplace_back(code, value);
    ZT_AudioMan::callHostCallback(code, value);
}

void TestAudioMan::routingChanged(ZT_CircuitObject* circuit, int32_t value) {
    // Unlike callHostCallback, this does not go on to the base class; the log entry is the whole
    // effect. The same holds for the notices and preference messages below.
    routingChanges.emplace_back(circuit, value);
}

void TestAudioMan::mainLoopNotice(int32_t argument, void* data) {
    notices.push_back(argument);
}

void TestAudioMan::deliverToPreferences(const char* subject, const char* body) {
    // Both texts are copied into strings, so the log does not depend on the caller's buffers.
    // Neither pointer may be null.
    preferenceMessages.push_back({subject, body});
}

void TestAudioMan::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_Message_InterCom) {
        // The cast gives null for a null sender or one of another type, so such a message is
        // passed on without a log entry.
        if (auto* ic = dynamic_cast<ZT_InterComObject*>(sender)) {
            interComSubjects.push_back(ic->getCurrentSubject());
        }
    }
    ZT_AudioMan::receiveMessage(sender, id, argument, data);
}

// ---------------------------------------------------------------- FakeModule

FakeModule::FakeModule(ZT_AudioMan* audioMan, const char* name, int32_t inDataSize,
                       int32_t inStateSize)
    : ZT_AudioObject(audioMan, name), dataSize(inDataSize), stateSize(inStateSize) {}

FakeModule::~FakeModule() = default;

ZT_parameter* FakeModule::getParameterInfo(int32_t index) {
    return index >= 0 && index < int32_t(records.size()) ? &records[size_t(index)] : nullptr;
}

void* FakeModule::getParameterAddress(int32_t index) {
    // The addresses lead straight into the state block. A test may choose a state size smaller
    // than State, and then no index has an address, not even the first.
    if (!m_stateBlock || stateSize < int32_t(sizeof(State))) return nullptr;
    switch (index) {
        case 0:
            return &state()->gain;
        case 1:
            return &state()->value;
        case 2:
            return &state()->choice;
        default:
            return nullptr;
    }
}

ZT_ProcessFunction FakeModule::getProcessFunction(ZT_RenderInfo* renderContext) {
    return &FakeModule::processFn;
}

void FakeModule::processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                           ZT_RenderInfo* info) {
    // The function is static, so the module comes from the record. The cast is unchecked: the
    // record must belong to a FakeModule.
    auto* self = static_cast<FakeModule*>(record->module);
    self->calls.push_back(
        {firstUnit, unitCount, record->stateBlock, record->dataBlock, record->sliceTag});
    // The gain comes from the record's state block rather than the module's own pointer, so the
    // record decides which state is heard. A state too small for State plays at unity gain.
    const float gain = self->stateSize >= int32_t(sizeof(State))
                           ? static_cast<const State*>(record->stateBlock)->gain
                           : 1.0f;
    // Buses are indexed by absolute frame, not from the slice's start: units 2 to 4 (first 2,
    // count 3) cover frames 2 * ZT_UNIT_FRAMES up to, but not including, 5 * ZT_UNIT_FRAMES.
    const int32_t from = firstUnit * ZT_UNIT_FRAMES, to = from + unitCount * ZT_UNIT_FRAMES;
    for (int32_t c = 0; c < self->getNumChannels(); ++c) {
        const float* in = info->busChannel(record->inputChannel + c);
        float* out = info->busChannel(record->outputChannel + c);
        for (int32_t j = from; j < to; ++j) out[j] = in[j] * gain;
    }
    for (int32_t i = 0; i < self->getModSourceCount(); ++i) {
        float* lane = info->lane(self->getFirstModSource() + i);
        // A lane holds four values per unit, so first unit 2 with count 2 fills entries 8 to 15
        // and leaves the others alone.
        for (int32_t e = 4 * firstUnit; e < 4 * (firstUnit + unitCount); ++e) {
            lane[e] = self->laneValue;
        }
    }
}

void FakeModule::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    messages.push_back(id);
    ZT_AudioObject::receiveMessage(sender, id, argument, data);
}

void FakeModule::receiveInterCom(const char* subject, const char* body) {
    texts.emplace_back(subject, body);
}

int32_t FakeModule::getLinkedModules(ZT_AudioObject* const*& modules) {
    // The caller gets the vector's own storage, valid until the test changes the list. For an
    // empty list the count is 0 and the pointer must not be read.
    modules = linked.data();
    return int32_t(linked.size());
}

void FakeModule::handleEvent(int32_t type, int32_t id, float value, float value2,
                             int32_t frameOffset) {
    midiTypes.push_back(type);
}

// ---------------------------------------------------------------- TestEngine

TestEngine::TestEngine(int32_t busChannels) : audioMan(busChannels) {
    // The run loop is declared before the audio manager, so it already exists here and is
    // destroyed after it.
    audioMan.setRunLoop(&runLoop);
}

TestEngine::~TestEngine() = default;  // the audio manager destroys the module tree

void TestEngine::engage(double sampleRate) {
    // Everything read below is a snapshot taken after this call. Modules added later do not update
    // the stored counters and sums.
    audioMan.engage();
    mainLoop = audioMan.getMainLoop();
    core = audioMan.getParaMan();
    interCom = *audioMan.getInterComLocation();
    info = audioMan.getRenderInfo();
    moduleInfos = audioMan.getModuleInfo(0);
    moduleTable = info->modules;
    blockRecordCounter = info->blockRecordCount;
    modSourceCounter = info->modSourceCount;
    circuitCounter = audioMan.getCircuitCount();
    stateSum = audioMan.getStateSum();
    dataSum = audioMan.getDataSum();
    arena = audioMan.getArena();
    arenaSize = audioMan.getArenaSize();
    stateStart = audioMan.getStateRegion();
    dataStart = audioMan.getDataRegion();

    // The same rate is kept as float, double and integer plus two inverses; change them together
    // or readers of different fields will disagree. The integer form drops any fraction.
    info->sampleRate = float(sampleRate);
    info->invSampleRate = float(1.0 / sampleRate);
    info->sampleRateD = sampleRate;
    info->invSampleRateD = 1.0 / sampleRate;
    info->intSampleRate = int32_t(sampleRate);

    // The main loop has no parent to route it here, so its record is filled by hand. It must be
    // complete before refreshActiveList passes it to prepareRun.
    mainRecord = ZT_RoutingRecord{};
    mainRecord.module = mainLoop;
    mainRecord.dataBlock = mainLoop->getDataBlock(0);
    mainRecord.stateBlock = mainLoop->getStateBlock();
    mainRecord.process = mainLoop->getProcessFunction(info);
    mainRecord.flags = ZT_ROUTE_Active;
    refreshActiveList();
}

void TestEngine::processParameters(int32_t blocks) {
    ZT_AudioThreadScope audio;
    for (int32_t i = 0; i < blocks; ++i) core->processBlock();
}

void TestEngine::refreshActiveList() {
    ZT_AudioThreadScope audio;
    mainLoop->prepareRun(&mainRecord, info);
}

void TestEngine::renderSlice(int32_t firstUnit, int32_t unitCount) {
    ZT_AudioThreadScope audio;
    mainRecord.process(firstUnit, unitCount, &mainRecord, info);
    // Advanced only after the call, so modules see the slice's starting count: from 8, a slice of
    // 4 units runs with 8 and leaves 12.
    info->unitCounter += unitCount;
}

}  // namespace ZT_Test
