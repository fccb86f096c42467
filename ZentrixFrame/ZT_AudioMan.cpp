#include "ZentrixFrame/ZT_AudioMan.h"

#include <cstring>

#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

ZT_AudioMan::ZT_AudioMan(ZT_ObjectHost* host, int32_t mainLoopChannels)
    : ZT_Object(host), m_mainLoopChannels(mainLoopChannels) {
    ZT_AssertMainThread();
    m_typeMask = ZT_TYPE_AudioMan;
    if (!host) {
        m_ownHost = std::make_unique<ZT_ObjectHost>();
        setHost(m_ownHost.get());
        m_ownHost->setName("AudioHost");
    }
    m_processDescription.setDefaults();
}

ZT_AudioMan::~ZT_AudioMan() {
    ZT_AssertMainThread();
    m_stopWatch.reset();
    delete m_mainLoop;  // the whole module tree, the iCom object included
    m_mainLoop = nullptr;
    m_interCom = nullptr;
    ZT_InstanceRecs::release(ZT_InstanceRecs::find(m_pluginID));
    if (m_ownHost) {
        if (m_host) m_host->unregisterObject(this);
        m_ownHost.reset();
    }
}

void ZT_AudioMan::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_Message_CountReply:
            ++m_audioObjectCount;
            break;
        case ZT_Message_MainLoopNotice:
            mainLoopNotice(argument, data);
            break;
        default:
            ZT_Object::receiveMessage(sender, id, argument, data);
            break;
    }
}

// ---------------------------------------------------------------- plug-in records

const ZT_PluginDefinition* ZT_AudioMan::findPluginDefinition(int32_t pluginID) {
    return ZT_PluginDefinitions::findByCode(pluginID);
}

void ZT_AudioMan::setPluginID(int32_t pluginID) {
    ZT_AssertMainThread();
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

// ---------------------------------------------------------------- module tree

void ZT_AudioMan::createMainLoop(ZT_AudioObject* object) {
    ZT_AssertMainThread();
    if (!m_mainLoop) {
        m_mainLoop = new ZT_MainLoopCircuit(this, m_mainLoopChannels);
        m_mainLoop->setHost(m_host);
    }
    if (object) m_mainLoop->add(object);
}

ZT_AudioObject* ZT_AudioMan::findModule(const char* name) {
    struct Search {
        static ZT_AudioObject* run(ZT_AudioObject* o, const char* name) {
            for (; o; o = o->nextSiblingObject()) {
                char longName[24];
                o->getLongName(longName);
                if (std::strcmp(longName, name) == 0 || std::strcmp(o->getShortName(), name) == 0) {
                    return o;
                }
                if (ZT_AudioObject* found = run(o->firstChildObject(), name)) return found;
            }
            return nullptr;
        }
    };
    return Search::run(m_mainLoop, name);
}

// ---------------------------------------------------------------- parameters

int32_t ZT_AudioMan::findParameterIndex(int32_t moduleIndex, int32_t indexInModule) {
    return -1;
}

ZT_parameter* ZT_AudioMan::getParamInfo(int32_t index, bool published) {
    return nullptr;
}

float ZT_AudioMan::getParameterValue(int32_t index, bool published) {
    return 0.0f;
}

void ZT_AudioMan::setParameterValue(int32_t index, bool published, float value) {}

void ZT_AudioMan::messageToInterCom(const char* addressee, const char* subject, const char* body) {
    if (!m_interCom) {
        ZT_STD::printv("ZT_AudioMan::messageToInterCom can't send InterCom is NULL");
        return;
    }
    m_interCom->postMessage(addressee, subject, body);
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
