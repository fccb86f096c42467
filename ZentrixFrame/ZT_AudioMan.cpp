// The audio manager's construction, configuration, engage and teardown.
//
// Design rules:
// - All per-block memory of an engine (render record, module data and
//   state) is one tracked allocation made once in engage; rendering never
//   allocates. State blocks come first, then data blocks, each module's
//   block on a 16-byte boundary, so one module tree's blocks are contiguous
//   and vector-aligned.
// - Engage follows a fixed order (numbering before sizing, sizing before
//   the arena, the arena before the parameter tables) because later steps
//   read what earlier ones wrote into the objects; the order is the
//   numbered list in engage below.
// - Destruction is the reverse and never touches the run loop twice.
// Parameter and module access are in ZT_AudioManParams.cpp.
#include "ZentrixFrame/ZT_AudioMan.h"

#include <fmt/format.h>

#include <cstring>
#include <set>
#include <string>

#include "Platform/ZT_HostTime.h"
#include "Platform/ZT_SystemInfo.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_CircuitObject.h"
#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_MidiCCNames.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_StandAloneParams.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

template <class T>
T* alignUp16(T* p) {
    return reinterpret_cast<T*>((uintptr_t(p) + 15) & ~uintptr_t(15));
}

void logSystem() {
    const ZT_Platform::SystemInfo s = ZT_Platform::querySystemInfo();
    constexpr double kGiga = 1e9;
    ZT_STD::printv("%s", fmt::format("MacOS: {}", s.osVersion).c_str());
    ZT_STD::printv("%s", fmt::format("CPU Vendor: '{}'\nCPU Type: '{}'\nCPU Architecture: '{}'\n"
                                     "Binary: '{} {}'\nMachine Model: '{}'\n",
                                     s.cpuVendor, s.cpuBrand, s.machine, "x86", "64 bit", s.model)
                             .c_str());
    ZT_STD::printv(
        "%s", fmt::format("Logical Cores: {}/{} Physical Cores: {}/{} Frequency: {}GHz (Range: {} "
                          "to {}Ghz) RAM: {}GB\n",
                          s.logicalCores, s.logicalCoresMax, s.physicalCores, s.physicalCoresMax,
                          double(s.frequencyHz) / kGiga, double(s.frequencyMinHz) / kGiga,
                          double(s.frequencyMaxHz) / kGiga, s.memoryBytes >> 30)
                  .c_str());
}

}  // namespace

ZT_AudioMan::ZT_AudioMan(ZT_ObjectHost* host, int32_t mainLoopChannels)
    : ZT_Object(host), m_mainLoopChannels(mainLoopChannels) {
    ZT_AssertNotInRender();
    m_lastTickTime = ZT_Platform::hostTimeNow();
    ZT_copyTextField(m_hostName, sizeof m_hostName, "unknown");
    ZT_copyTextField(m_pluginAPI, sizeof m_pluginAPI, "unknown");
    logSystem();
    m_typeMask = ZT_TYPE_AudioMan;
    if (!host) {
        m_ownHost = std::make_unique<ZT_ObjectHost>();
        setHost(m_ownHost.get());
        m_ownHost->setName("AudioHost");
    }
    m_processDescription.setDefaults();
}

ZT_AudioMan::~ZT_AudioMan() {
    ZT_AssertNotInRender();
    stopTimer();
    m_stopWatch.reset();
    delete m_mainLoop;  // the whole module tree, the parameter manager and iCom included
    m_mainLoop = nullptr;
    m_paraMan = nullptr;
    m_parameters = nullptr;
    m_interCom = nullptr;
    ZT_TRACKED_FREE_IF_ANY(m_moduleInfos);
    ZT_TRACKED_FREE_IF_ANY(m_moduleTable);
    ZT_TRACKED_FREE_IF_ANY(m_arena);
    ZT_TRACKED_FREE_IF_ANY(m_stateCache);
    m_renderInfo = nullptr;
    ZT_InstanceRecs::release(ZT_InstanceRecs::find(m_pluginID));
    for (ZT_Object*& object : m_namedObjects) {
        delete object;
        object = nullptr;
    }
    if (m_ownHost) {
        if (m_host) m_host->unregisterObject(this);
        m_ownHost.reset();
    }
}

// receiveMessage and the text messages: ZT_AudioManSetup.cpp.

// ---------------------------------------------------------------- configuration

const ZT_PluginDefinition* ZT_AudioMan::findPluginDefinition(int32_t pluginID) {
    return ZT_PluginDefinitions::findByCode(pluginID);
}

void ZT_AudioMan::setPluginID(int32_t pluginID) {
    ZT_AssertNotInRender();
    m_pluginID = pluginID;
    ZT_InstanceRecs::bind(pluginID);
    if (const ZT_PluginDefinition* d = findPluginDefinition(pluginID)) {
        m_processDescription.inputBusses = uint32_t(d->inputBuses);
        m_processDescription.outputBusses = uint32_t(d->outputBuses);
        m_processDescription.channelsPerBus = uint32_t(d->channelsPerBus);
    } else {
        ZT_STD::printv("ALERT! No plug-in definition for Plug-In ID %X", uint32_t(pluginID));
    }
}

ZT_InstanceRec* ZT_AudioMan::getInstanceRecord() const {
    return ZT_InstanceRecs::find(m_pluginID);
}

int32_t ZT_AudioMan::getInstanceCount() const {
    const ZT_InstanceRec* record = getInstanceRecord();
    return record ? record->instanceCount : 0;
}

void ZT_AudioMan::setHostCallback(HostCallback callback, void* user) {
    m_hostCallback = callback;
    m_hostCallbackUser = user;
}

void ZT_AudioMan::setParameterChangeListener(ZT_ParameterChangeListener* listener) {
    m_changeListener = listener;
    if (m_paraMan) m_paraMan->setChangeListener(listener);
}

void ZT_AudioMan::setHostName(const char* name) {
    ZT_STD::printv("Hostname: '%s'", name ? name : "");
    ZT_copyTextField(m_hostName, sizeof m_hostName, name ? name : "");
    m_standardHost = std::strcmp(m_hostName, "Bitwig Studio") != 0;
}

void ZT_AudioMan::setPluginAPI(const char* name) {
    ZT_STD::printv("Plugin API: '%s'", name ? name : "");
    ZT_copyTextField(m_pluginAPI, sizeof m_pluginAPI, name ? name : "");
}

void ZT_AudioMan::setXYLayout(int32_t axes, int32_t targetsPerAxis) {
    ZT_AssertNotInRender();
    m_xyAxes = axes;
    m_metaTargets = targetsPerAxis;
}

void ZT_AudioMan::setMatrixSlots(int32_t slots) {
    ZT_AssertNotInRender();
    // The count sizes the parameter manager and the render record at engage.
    if (m_engageState != kConstructed) {
        ZT_STD::printv("ALERT: matrix slots set after engage are ignored");
        return;
    }
    m_matrixSlots = std::clamp(slots, 0, ZT_ParaMan::kMaxMatrixSlots);
}

void ZT_AudioMan::callHostCallback(int32_t code, int32_t value) {
    if (m_hostCallback && m_engageState == kEngaged)
        m_hostCallback(code, value, m_hostCallbackUser);
}

// ---------------------------------------------------------------- module tree

void ZT_AudioMan::createMainLoop(ZT_AudioObject* object) {
    ZT_AssertNotInRender();
    if (!m_mainLoop) {
        m_mainLoop = new ZT_MainLoopCircuit(this, m_mainLoopChannels);
        m_mainLoop->setHost(m_host);
    }
    if (object) m_mainLoop->add(object);
}

void ZT_AudioMan::createModules() {
    ZT_STD::printv("void ZT_AudioMan::createModules()");
}

// ---------------------------------------------------------------- engage

void ZT_AudioMan::engage() {
    ZT_AssertNotInRender();
    // 1.
    m_engageState = kEngaging;
    engageProductKind();
    ZT_ParaMan* paraMan = engageParameterManager();

    // 7. The product's modules.
    createModules();

    engageRenderArena();
    engageModuleTables();

    // 17, 18. Shared audio preferences and their files.
    attachAudioPreferences();

    // 19. The parameter tables.
    paraMan->createParameterTables(m_renderInfo);

    // 20, 21.
    m_mainLoop->prepareAll();
    onModulesPrepared();

    // 22, 23.
    loadPreferences();
    paraMan->resetPatchName();

    // 24.
    std::memset(m_renderInfo->outputs, 0, sizeof m_renderInfo->outputs);
    std::memset(m_renderInfo->inputs, 0, sizeof m_renderInfo->inputs);
    std::memset(m_renderInfo->sideChains, 0, sizeof m_renderInfo->sideChains);

    engageTimer();

    // 28.
    checkParameterNames(m_mainLoop);
}

void ZT_AudioMan::engageProductKind() {
    // 2. The plug-in definition of the product name decides synth and sources.
    const ZT_PluginDefinition* definitions = ZT_PluginDefinitions::table();
    for (int i = 0; i < ZT_PluginDefinitions::kTableSize && definitions[i].pluginCode != 0; ++i) {
        if (definitions[i].name &&
            std::strcmp(definitions[i].name, m_processDescription.sub) == 0) {
            m_processDescription.isSynth = definitions[i].flags == 0;
            if (definitions[i].flags == 0) m_processDescription.hasModSources = 1;
            break;
        }
    }
}

ZT_ParaMan* ZT_AudioMan::engageParameterManager() {
    // 3, 4. The parameter manager, first child of the main loop circuit.
    auto* paraMan = new ZT_ParaMan(this, m_xyAxes, m_metaTargets, m_matrixSlots);
    paraMan->setPluginFormat(m_pluginAPI);
    paraMan->setArchitecture("Mac x64");
    {
        ZT_ValueName names[ZT_MidiCCNames::kCount + 1] = {};
        ZT_copyTextField(names[0], sizeof names[0], "None");
        const ZT_MidiCCName* cc = ZT_MidiCCNames::table();
        for (int32_t i = 0; i < ZT_MidiCCNames::kCount; ++i) {
            ZT_copyTextField(names[i + 1], sizeof names[i + 1], cc[i].name);
        }
        paraMan->setControllerNames(names, ZT_MidiCCNames::kCount + 1);
    }
    createMainLoop(paraMan);
    paraMan->setChangeListener(m_changeListener);
    m_paraMan = paraMan;
    m_parameters = paraMan;

    // 5, 6. The message object and, for a stand-alone host, its parameters.
    m_interCom = new ZT_InterComObject(this);
    paraMan->add(m_interCom);
    if (m_standAloneHost) {
        auto* standAlone = new ZT_StandAloneParams(this);
        standAlone->addTypeBits(0x10);
        standAlone->setStandAloneHost(m_standAloneHost);
        paraMan->add(standAlone);
    }
    return paraMan;
}

void ZT_AudioMan::engageRenderArena() {
    // 8. Numbering.
    int32_t blockRecords = 1, sources = 1, circuits = 0;
    sendMessage(0, ZT_Message_AssignBlockRecords, blockRecords, &blockRecords);
    sendMessage(0, ZT_Message_AssignModSources, sources, &sources);
    sendMessage(0, ZT_Message_AssignCircuitIndex, circuits, &circuits);
    m_modSourceCount = sources;
    m_circuitCount = circuits;

    // 9. One arena: the render record's part, the state and the data region.
    ZT_RenderLayout layout;
    layout.blockRecords = blockRecords;
    layout.channelsPerBus = int32_t(m_processDescription.channelsPerBus);
    layout.busChannels = m_mainLoopChannels;
    layout.matrixSlots = m_matrixSlots;
    layout.circuits = m_circuitCount;
    const size_t part = ZT_RenderInfo::arenaPartSize(layout);
    m_stateSum = ZT_AudioObject::sumStateSizes(m_mainLoop);
    m_dataSum = ZT_AudioObject::sumDataSizes(m_mainLoop);
    m_arenaSize = part + size_t(m_stateSum + m_dataSum) + 256;
    m_arena = static_cast<uint8_t*>(ZT_TRACKED_ALLOC(m_arenaSize));
    std::memset(m_arena, 0, m_arenaSize);
    m_renderInfo = reinterpret_cast<ZT_RenderInfo*>(alignUp16(m_arena));

    // 10. The render record's areas.
    uint8_t* areasEnd = m_renderInfo->placeAreas(layout);
    m_renderInfo->engineVersion = int32_t(m_processDescription.Version);
    m_renderInfo->controllerSmoothing = 2;
    m_renderInfo->modSourceCount = m_modSourceCount;
    m_renderInfo->cpuLevel = ZT_Platform::querySystemInfo().hasSSE3 ? 7 : 3;

    // 11. State and data blocks, depth first; circuits finish their routing.
    m_stateRegion = alignUp16(areasEnd);
    m_dataRegion = m_stateRegion + (m_stateSum & ~int64_t(3));
    uint8_t* stateCursor = m_stateRegion;
    uint8_t* dataCursor = m_dataRegion;
    m_mainLoop->assignMemory(dataCursor, stateCursor, m_renderInfo);
    m_mainLoop->finishSetupAll();
}

void ZT_AudioMan::engageModuleTables() {
    // 12. Module indices and the module table.
    int32_t moduleCounter = 0;
    sendMessage(0, ZT_Message_AssignModuleIndex, moduleCounter, &moduleCounter);
    m_moduleCount = moduleCounter;
    m_renderInfo->moduleCount = moduleCounter;
    m_moduleTable = static_cast<ZT_AudioObject**>(
        ZT_TRACKED_ALLOC(sizeof(ZT_AudioObject*) * size_t(std::max(moduleCounter, 1))));
    std::memset(m_moduleTable, 0, sizeof(ZT_AudioObject*) * size_t(std::max(moduleCounter, 1)));
    m_renderInfo->modules = m_moduleTable;
    sendMessage(0, ZT_Message_CollectModules, 0, m_moduleTable);

    // 13. The event chains, headed by the audio manager.
    m_mainLoop->linkMidiChain(this);
    m_mainLoop->linkGateChain(this);
    m_renderInfo->midiChain = getNextMidiLink();
    m_renderInfo->gateChain = getNextGateLink();

    // 14. The module records.
    m_audioObjectCount = 0;
    sendMessage(ZT_TYPE_AudioObject, ZT_Message_Reply, ZT_Message_CountReply, nullptr);
    const size_t infoBytes =
        sizeof(ZT_parameterModuleInfo) * size_t(std::max(m_audioObjectCount, 1));
    m_moduleInfos = static_cast<ZT_parameterModuleInfo*>(ZT_TRACKED_ALLOC(infoBytes));
    std::memset(m_moduleInfos, 0, infoBytes);
    sendMessage(ZT_TYPE_AudioObject, ZT_Message_WriteModuleInfo, 0, m_moduleInfos);

    // 15, 16. Transport defaults and the circuits' module indices.
    m_renderInfo->quartersPerBar = 4.0f;
    m_renderInfo->tempo = 120.0;
    m_renderInfo->currentQuarter = 0.0;
    m_renderInfo->lastQuarter = 0.0;
    m_renderInfo->barStart = 0.0;
    sendMessage(ZT_TYPE_AudioObject, ZT_Message_CollectCircuits, 0, m_renderInfo->circuitModules);
}

void ZT_AudioMan::engageTimer() {
    // 25. The stop watch, outside the module tree.
    m_stopWatch = std::make_unique<ZT_StopWatch>(this);
    m_stopWatch->addTypeBits(0x10);

    // 26, 27. The 50 ms timer, first firing now.
    if (!m_runLoop) m_runLoop = &ZT_Platform::RunLoop::main();
    m_timerStopped = false;
    m_timerId = m_runLoop->addTimer(0.0, kTimerInterval, [this] { onTimer(); });
    m_lastTickTime = ZT_Platform::hostTimeNow();
    m_engageState = kEngaged;
}

void ZT_AudioMan::stopTimer() {
    ZT_AssertNotInRender();
    if (m_timerStopped) return;
    m_timerStopped = true;
    std::lock_guard<std::recursive_mutex> lock(m_instanceMutex);
    if (m_runLoop && m_timerId != 0) m_runLoop->removeTimer(m_timerId);
    m_timerId = 0;
}

void ZT_AudioMan::onTimer() {
    const uint64_t now = ZT_Platform::hostTimeNow();
    const double milliseconds = double(now - m_lastTickTime) * 1e-6;
    m_lastTickTime = now;
    constexpr int32_t restTicks = static_cast<int32_t>(kRestInterval / kTimerInterval + 0.5);
    if (m_timerResting) m_tickCountdown -= restTicks - 1;
    m_idleActivity = false;
    timerTick(milliseconds);
    idle();
    if (m_idleActivity) {
        m_quietTicks = 0;
        if (m_timerResting && m_runLoop) m_runLoop->setTimerInterval(m_timerId, kTimerInterval);
        m_timerResting = false;
    } else if (!m_timerResting && ++m_quietTicks >= kTicksBeforeRest) {
        if (m_runLoop) m_runLoop->setTimerInterval(m_timerId, kRestInterval);
        m_timerResting = true;
    }
}

// ---------------------------------------------------------------- checks

void ZT_AudioMan::checkParameterNames(ZT_AudioObject* module) {
    for (; module; module = module->nextSiblingObject()) {
        std::set<std::string> longNames, shortNames;
        for (int32_t i = 0; i < module->getParamCount(); ++i) {
            const ZT_parameter* r = module->getParameterInfo(i);
            if (!r) continue;
            const std::string longName(r->longName, strnlen(r->longName, sizeof r->longName));
            const std::string shortName(r->shortName, strnlen(r->shortName, sizeof r->shortName));
            if (!longNames.insert(longName).second) {
                ZT_STD::printv("ERROR! parameter name %s in module %s is not unique ",
                               longName.c_str(), module->getName());
            }
            if (!shortNames.insert(shortName).second) {
                ZT_STD::printv("ERROR! parameter short name %s in module %s is not unique",
                               shortName.c_str(), module->getName());
            }
        }
        if (!module->hasTypeBits(ZT_TYPE_Circuit)) {
            ZT_AudioObject* parent = module->parentObject();
            if (!parent) {
                ZT_STD::printv("ALERT! Object %s is not a circuit and has no parent",
                               module->getName());
            } else {
                // The owner of the parameter block: the object right below
                // the nearest circuit above the module.
                ZT_AudioObject* owner = module;
                while (owner->parentObject() &&
                       !owner->parentObject()->hasTypeBits(ZT_TYPE_Circuit)) {
                    owner = owner->parentObject();
                }
                if (owner != module && !module->hasTypeBits(ZT_TYPE_AudioProxy)) {
                    ZT_STD::printv(
                        "ALERT! Object %s has parameter struct in %s but isn't a "
                        "ZT_TYPE_AudioProxy",
                        module->getName(), owner->getName());
                }
                const uint8_t* start = static_cast<const uint8_t*>(owner->getStateBlock());
                const int64_t size = owner->getStateSize();
                for (int32_t i = 0; i < module->getParamCount(); ++i) {
                    const ZT_parameter* r = module->getParameterInfo(i);
                    if (!r || r->type != k_float || !(r->flags & ZT_ParamFlag_Modulatable))
                        continue;
                    const auto* at = static_cast<const uint8_t*>(module->getParameterAddress(i));
                    if (at < start) {
                        ZT_STD::printv("ALERT! Parameter %s:%s points below Param Struct",
                                       module->getName(), r->longName);
                    } else if (at - start > size - 4) {
                        ZT_STD::printv("ALERT! Parameter %s:%s points beyond Param Struct",
                                       module->getName(), r->longName);
                    }
                }
            }
        }
        if (ZT_AudioObject* child = module->firstChildObject()) checkParameterNames(child);
    }
}

// ---------------------------------------------------------------- editor

void ZT_AudioMan::messageToInterCom(const char* addressee, const char* subject, const char* body) {
    if (!m_interCom) {
        ZT_STD::printv("ZT_AudioMan::messageToInterCom can't send InterCom is NULL");
        return;
    }
    m_interCom->postMessage(addressee, subject, body);
}

void ZT_AudioMan::addNamedObject(ZT_Object* object) {
    for (ZT_Object*& slot : m_namedObjects) {
        if (!slot) {
            slot = object;
            return;
        }
    }
}

ZT_Object* ZT_AudioMan::findNamedObject(const char* name) {
    for (ZT_Object* object : m_namedObjects) {
        if (!object) break;
        if (name && std::strcmp(object->getClassName(), name) == 0) return object;
    }
    return nullptr;
}

float ZT_AudioMan::nextRandom() {
    // Two multiply-with-carry generators in signed 32-bit arithmetic with
    // arithmetic right shifts (wrapping), combined into 23 mantissa bits.
    const int32_t z = int32_t(m_randomZ), w = int32_t(m_randomW);
    m_randomZ = 36969u * (uint32_t(z) & 0xFFFFu) + uint32_t(z >> 16);
    m_randomW = 18000u * (uint32_t(w) & 0xFFFFu) + uint32_t(w >> 16);
    const uint32_t u = (m_randomZ << 16) + m_randomW;
    const uint32_t bits = 0x3F800000u | (u & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}
