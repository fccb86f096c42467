#include "tests/ZentrixFrame/support/TestEngine.h"

#include <cstring>

#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Test {

// ---------------------------------------------------------------- TestAudioMan

int32_t TestAudioMan::addParameter(int32_t moduleIndex, int32_t indexInModule,
                                   const ZT_parameter& record, float value) {
    params.push_back({moduleIndex, indexInModule, record, value});
    return int32_t(params.size()) - 1;
}

int32_t TestAudioMan::findParameterIndex(int32_t moduleIndex, int32_t indexInModule) {
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].moduleIndex == moduleIndex && params[i].indexInModule == indexInModule) {
            return int32_t(i);
        }
    }
    return -1;
}

ZT_parameter* TestAudioMan::getParamInfo(int32_t index, bool published) {
    return index >= 0 && index < int32_t(params.size()) ? &params[size_t(index)].record : nullptr;
}

float TestAudioMan::getParameterValue(int32_t index, bool published) {
    return index >= 0 && index < int32_t(params.size()) ? params[size_t(index)].value : 0.0f;
}

void TestAudioMan::setParameterValue(int32_t index, bool published, float value) {
    sets.push_back({index, published, value});
    if (index >= 0 && index < int32_t(params.size())) params[size_t(index)].value = value;
}

ZT_StopWatch* TestAudioMan::createStopWatch() {
    m_stopWatch = std::make_unique<ZT_StopWatch>(this);
    return m_stopWatch.get();
}

void TestAudioMan::callHostCallback(int32_t code, int32_t value) {
    hostCallbacks.emplace_back(code, value);
}

void TestAudioMan::routingChanged(ZT_CircuitObject* circuit, int32_t value) {
    routingChanges.emplace_back(circuit, value);
}

void TestAudioMan::mainLoopNotice(int32_t argument, void* data) {
    notices.push_back(argument);
}

void TestAudioMan::deliverToPreferences(const char* subject, const char* body) {
    preferenceMessages.push_back({subject, body});
}

void TestAudioMan::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_Message_InterCom) {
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
    auto* self = static_cast<FakeModule*>(record->module);
    self->calls.push_back(
        {firstUnit, unitCount, record->stateBlock, record->dataBlock, record->sliceTag});
    const float gain = self->stateSize >= int32_t(sizeof(State))
                           ? static_cast<const State*>(record->stateBlock)->gain
                           : 1.0f;
    const int32_t from = firstUnit * ZT_UNIT_FRAMES, to = from + unitCount * ZT_UNIT_FRAMES;
    for (int32_t c = 0; c < self->getNumChannels(); ++c) {
        const float* in = info->busChannel(record->inputChannel + c);
        float* out = info->busChannel(record->outputChannel + c);
        for (int32_t j = from; j < to; ++j) out[j] = in[j] * gain;
    }
    for (int32_t i = 0; i < self->getModSourceCount(); ++i) {
        float* lane = info->lane(self->getFirstModSource() + i);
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
    modules = linked.data();
    return int32_t(linked.size());
}

void FakeModule::handleEvent(int32_t type, int32_t id, float value, float value2,
                             int32_t frameOffset) {
    midiTypes.push_back(type);
}

// ---------------------------------------------------------------- TestEngine

TestEngine::TestEngine(int32_t busChannels) : audioMan(busChannels) {
    core = new FakeModule(&audioMan, "PCore: Core");
    audioMan.createMainLoop(core);
    mainLoop = audioMan.getMainLoop();
    interCom = new ZT_InterComObject(&audioMan);
    core->add(interCom);
    audioMan.setInterCom(interCom);
}

TestEngine::~TestEngine() {
    ZT_STD::trackedFree(moduleInfos);
    ZT_STD::trackedFree(moduleTable);
    ZT_STD::trackedFree(arena);
    // The audio manager destroys the module tree.
}

void TestEngine::engage(double sampleRate) {
    audioMan.sendMessage(0, ZT_Message_AssignBlockRecords, 0, &blockRecordCounter);
    audioMan.sendMessage(0, ZT_Message_AssignModSources, 0, &modSourceCounter);
    audioMan.sendMessage(0, ZT_Message_AssignCircuitIndex, 0, &circuitCounter);

    ZT_RenderLayout layout;
    layout.blockRecords = blockRecordCounter;
    layout.channelsPerBus = int32_t(audioMan.getProcessDescription()->channelsPerBus);
    layout.busChannels = audioMan.getMainLoopChannels();
    layout.circuits = circuitCounter;
    arenaPart = ZT_RenderInfo::arenaPartSize(layout);
    stateSum = ZT_AudioObject::sumStateSizes(mainLoop);
    dataSum = ZT_AudioObject::sumDataSizes(mainLoop);
    const size_t total = arenaPart + size_t(stateSum + dataSum) + 256;
    arena = static_cast<uint8_t*>(ZT_TRACKED_ALLOC(total));
    std::memset(arena, 0, total);
    info = reinterpret_cast<ZT_RenderInfo*>((uintptr_t(arena) + 15) & ~uintptr_t(15));
    uint8_t* end = info->placeAreas(layout);
    info->modSourceCount = modSourceCounter;
    info->controllerSmoothing = 2;
    audioMan.setRenderInfo(info);

    stateStart = reinterpret_cast<uint8_t*>((uintptr_t(end) + 15) & ~uintptr_t(15));
    dataStart = stateStart + (stateSum & ~int64_t(3));
    uint8_t* stateCursor = stateStart;
    uint8_t* dataCursor = dataStart;
    mainLoop->assignMemory(dataCursor, stateCursor, info);
    mainLoop->finishSetupAll();

    int32_t moduleCounter = 0;
    audioMan.sendMessage(0, ZT_Message_AssignModuleIndex, 0, &moduleCounter);
    info->moduleCount = moduleCounter;
    moduleTable = static_cast<ZT_AudioObject**>(
        ZT_TRACKED_ALLOC(sizeof(ZT_AudioObject*) * size_t(moduleCounter)));
    info->modules = moduleTable;
    audioMan.sendMessage(0, ZT_Message_CollectModules, 0, moduleTable);

    mainLoop->linkMidiChain(&audioMan);
    mainLoop->linkGateChain(&audioMan);
    info->midiChain = audioMan.getNextMidiLink();
    info->gateChain = audioMan.getNextGateLink();

    audioMan.sendMessage(ZT_TYPE_AudioObject, ZT_Message_Reply, ZT_Message_CountReply, nullptr);
    const size_t infos = sizeof(ZT_parameterModuleInfo) * size_t(audioMan.getAudioObjectCount());
    moduleInfos = static_cast<ZT_parameterModuleInfo*>(ZT_TRACKED_ALLOC(infos));
    std::memset(moduleInfos, 0, infos);
    audioMan.sendMessage(ZT_TYPE_AudioObject, ZT_Message_WriteModuleInfo, 0, moduleInfos);

    info->quartersPerBar = 4.0f;
    info->tempo = 120.0;
    audioMan.sendMessage(ZT_TYPE_AudioObject, ZT_Message_CollectCircuits, 0, info->circuitModules);

    info->sampleRate = float(sampleRate);
    info->invSampleRate = float(1.0 / sampleRate);
    info->sampleRateD = sampleRate;
    info->invSampleRateD = 1.0 / sampleRate;
    info->intSampleRate = int32_t(sampleRate);

    mainRecord = ZT_RoutingRecord{};
    mainRecord.module = mainLoop;
    mainRecord.dataBlock = mainLoop->getDataBlock(0);
    mainRecord.stateBlock = mainLoop->getStateBlock();
    mainRecord.process = mainLoop->getProcessFunction(info);
    mainRecord.flags = ZT_ROUTE_Active;
    refreshActiveList();
}

void TestEngine::refreshActiveList() {
    ZT_AudioThreadScope audio;
    mainLoop->prepareRun(&mainRecord, info);
}

void TestEngine::renderSlice(int32_t firstUnit, int32_t unitCount) {
    ZT_AudioThreadScope audio;
    mainRecord.process(firstUnit, unitCount, &mainRecord, info);
    info->unitCounter += unitCount;
}

}  // namespace ZT_Test
