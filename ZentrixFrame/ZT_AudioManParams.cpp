// The audio manager's parameter and module access: the two index spaces
// (internal ids and published numbers), bounds checks, integer rounding,
// refusal of display-only and non-finite values, and the name lookups. The
// values themselves live in the parameter manager.
//
// setParameterValue runs per automation point and per MIDI controller
// message on the audio thread: it allocates nothing, and an unchanged value
// costs one record read and one value read.
#include <cmath>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_NameFields.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

bool parameterMatches(const ZT_parameter& r, const char* shortName) {
    return ZT_nameFieldMatches(r.shortName, sizeof r.shortName, r.hasAlternativeNames != 0,
                               shortName);
}

bool moduleMatches(const ZT_parameterModuleInfo& m, const char* shortName) {
    return ZT_nameFieldMatches(m.shortName, sizeof m.shortName, m.aliasFlag != 0, shortName);
}

}  // namespace

// ---------------------------------------------------------------- counts

int32_t ZT_AudioMan::getNumParameters() {
    return getTotalParameterCount();
}

int32_t ZT_AudioMan::getNumParameters(bool published) {
    if (!m_paraMan) return 0;
    return published ? m_paraMan->getPublishedCount() : m_paraMan->getParameterCount();
}

int32_t ZT_AudioMan::getTotalParameterCount() {
    return m_paraMan ? m_paraMan->getParameterCount() : 0;
}

int32_t ZT_AudioMan::getNumModules() {
    return m_moduleInfos ? m_audioObjectCount : 0;
}

void ZT_AudioMan::getControllerLayout(int32_t, int32_t,
                                      std::vector<ZT_ControllerLayoutPage>& pages) {
    pages.clear();
}

ZT_parameterModuleInfo* ZT_AudioMan::getModuleInfo(int32_t index) {
    return m_moduleInfos && index >= 0 && index < m_audioObjectCount ? &m_moduleInfos[index]
                                                                     : nullptr;
}

ZT_parameterModuleInfo* ZT_AudioMan::findModuleInfo(const char* shortName) {
    if (!shortName) return nullptr;
    for (int32_t i = 0; i < getNumModules(); ++i) {
        if (moduleMatches(m_moduleInfos[i], shortName)) return &m_moduleInfos[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------- values

ZT_parameter* ZT_AudioMan::getParamInfo(int32_t index, bool published) {
    if (index < 0 || index >= getNumParameters(published)) {
        ZT_STD::printv("ALERT! Something is requesting unknown ParamInfo %d (773)", index);
        ZT_STD::printCallStack();
        return nullptr;
    }
    const int32_t id = published ? m_paraMan->getPublishedMap()[index] : index;
    return m_paraMan->getRecord(id);
}

void ZT_AudioMan::setParameterValue(int32_t index, bool published, float value) {
    if (index < 0 || index >= getNumParameters(published)) {
        ZT_STD::printv(
            "ALERT! ZT_AudioMan::setParameterValue - Something is requesting unknown ParamInfo %d",
            index);
        return;
    }
    const int32_t id = published ? m_paraMan->getPublishedMap()[index] : index;
    const ZT_parameter* r = m_paraMan->getRecord(id);
    if (!r) return;
    // A check that comes before the NaN guard (ZT_ParaMan::setParam): a
    // value that is not a number must not count as the last touched
    // parameter, and the manager may be another ZT_ParameterInterface.
    if (!std::isfinite(value)) {
        ZT_STD::printv(
            "ALERT! ZT_AudioMan::setParameterValue refuses a value that is not a "
            "number for %d %s",
            id, r->longName);
        return;
    }
    if (r->type == k_integer || r->type == k_target) {
        value = std::floor(value + 0.5f);
        m_activeListCountdown = 0;
    } else if (r->type == k_meter) {
        ZT_STD::printv("type = k_meter!");
        return;
    }
    m_lastTouchedParameter = id;
    if (m_paraMan->getValue(id, false) == value) return;
    const float sampleRate = m_renderInfo ? m_renderInfo->sampleRate : 44100.0f;
    if (m_parameters) m_parameters->queueParameterChange(id, false, value, sampleRate);
    noteEditorChange();
}

void ZT_AudioMan::setParameterValueNormalized(int32_t index, bool published, float normalized) {
    const ZT_parameter* r = getParamInfo(index, published);
    if (!r) return;
    const float value = r->maxValue == r->minValue
                            ? r->minValue
                            : r->minValue + (r->maxValue - r->minValue) * normalized;
    setParameterValue(index, published, value);
}

float ZT_AudioMan::getParameterValue(int32_t index, bool published) {
    if (index < 0 || index >= getNumParameters(published)) {
        ZT_STD::printv(
            "ALERT! ZT_AudioMan::getParameterValue - Something is requesting unknown ParamInfo %d",
            index);
        return 0.0f;
    }
    return m_paraMan->getValue(index, published);
}

void* ZT_AudioMan::getParameterValueComplex(int32_t index) {
    if (index < 0 || index >= getTotalParameterCount()) {
        ZT_STD::printv(
            "ALERT! ZT_AudioMan::getParameterValueComplex - Something is requesting unknown "
            "ParamInfo %d",
            index);
        return nullptr;
    }
    const ZT_parameter* r = m_paraMan->getRecord(index);
    if (!r || !r->isComplex()) return nullptr;
    ZT_AudioObject* module = getModule(r->moduleIndex);
    if (!module) return nullptr;
    if (void* address = module->getParameterAddress(int32_t(r->indexInModule))) return address;
    return module->getParameterData(int32_t(r->indexInModule));
}

void ZT_AudioMan::setParameterValueComplex(int32_t index, const char* bytes, int32_t size) {
    if (index < 0 || index >= getTotalParameterCount()) {
        ZT_STD::printv(
            "ALERT! ZT_AudioMan::setParameterValueComplex - Something is requesting unknown "
            "ParamInfo %d",
            index);
        return;
    }
    if (m_parameters) m_parameters->setParameterValueComplex(index, bytes, size);
    m_activeListCountdown = 0;
    noteEditorChange();
}

int32_t ZT_AudioMan::getParameterValueStrings(int32_t index, const ZT_ValueName*& names,
                                              bool published) {
    names = nullptr;
    if (!m_paraMan || index < 0 || index >= getNumParameters(published)) return 0;
    const int32_t id = published ? m_paraMan->getPublishedMap()[index] : index;
    return m_paraMan->getValueStrings(id, names);
}

int32_t ZT_AudioMan::getPublishedIndex(int32_t internalIndex) {
    const ZT_parameter* r = m_paraMan ? m_paraMan->getRecord(internalIndex) : nullptr;
    return r ? r->publishedIndex : -1;
}

int32_t ZT_AudioMan::getInternalIndex(int32_t publishedIndex) {
    if (!m_paraMan || publishedIndex < 0 || publishedIndex >= m_paraMan->getPublishedCount()) {
        return -1;
    }
    return m_paraMan->getPublishedMap()[publishedIndex];
}

// ---------------------------------------------------------------- lookups

ZT_parameter* ZT_AudioMan::findParameter(int32_t moduleIndex, const char* shortName) {
    if (moduleIndex < 0 || !shortName) return nullptr;
    const int32_t n = getTotalParameterCount();
    for (int32_t id = 0; id < n; ++id) {
        ZT_parameter* r = m_paraMan->getRecord(id);
        if (r->moduleIndex == moduleIndex && parameterMatches(*r, shortName)) return r;
    }
    ZT_STD::printv("ALERT! ZT_AudioMan::findParameter can't find Module ID %d:%s", moduleIndex,
                   shortName);
    return nullptr;
}

ZT_parameter* ZT_AudioMan::findParameter(const char* module, const char* shortName) {
    const int32_t moduleIndex = getModuleIndex(module);
    if (moduleIndex < 0 || !shortName) return nullptr;
    const int32_t n = getTotalParameterCount();
    for (int32_t id = 0; id < n; ++id) {
        ZT_parameter* r = m_paraMan->getRecord(id);
        if (r->moduleIndex == moduleIndex && parameterMatches(*r, shortName)) return r;
    }
    ZT_STD::printv("ALERT! ZT_AudioMan::findParameter can't find %s:%s", module, shortName);
    return nullptr;
}

ZT_parameter* ZT_AudioMan::findParameterByName(const char* shortName) {
    if (!shortName) return nullptr;
    const int32_t n = getTotalParameterCount();
    for (int32_t id = 0; id < n; ++id) {
        ZT_parameter* r = m_paraMan->getRecord(id);
        if (parameterMatches(*r, shortName)) return r;
    }
    return nullptr;
}

int32_t ZT_AudioMan::findParameterIndex(int32_t moduleIndex, int32_t indexInModule) {
    const int32_t n = getTotalParameterCount();
    if (n == 0) return -1;
    // A module's parameters are consecutive from its first id.
    if (ZT_AudioObject* module = getModule(moduleIndex)) {
        const int32_t id = module->getFirstParameterID() + indexInModule;
        const ZT_parameter* r = m_paraMan->getRecord(id);
        if (r && r->moduleIndex == moduleIndex && int32_t(r->indexInModule) == indexInModule) {
            return id;
        }
    }
    for (int32_t id = 0; id < n; ++id) {
        const ZT_parameter* r = m_paraMan->getRecord(id);
        if (r->moduleIndex == moduleIndex && int32_t(r->indexInModule) == indexInModule) return id;
    }
    return -1;
}

int32_t ZT_AudioMan::getParameterID(const char* module, const char* parameter) {
    const ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("ALERT: can't find param %s %s", module ? module : "",
                       parameter ? parameter : "");
        return -1;
    }
    return r->ParamID;
}

int32_t ZT_AudioMan::getModuleIndex(const char* name) {
    const ZT_parameterModuleInfo* info = findModuleInfo(name);
    return info ? info->moduleIndex : -1;
}

const char* ZT_AudioMan::getModuleName(int32_t moduleIndex) {
    ZT_AudioObject* module = getModule(moduleIndex);
    return module ? module->getName() : nullptr;
}

ZT_AudioObject* ZT_AudioMan::findModule(const char* name) {
    if (!name) return nullptr;
    if (!m_moduleInfos || !m_moduleTable) {
        // Before engage numbered the modules: the tree itself.
        struct Search {
            static ZT_AudioObject* run(ZT_AudioObject* o, const char* name) {
                for (; o; o = o->nextSiblingObject()) {
                    char longName[24];
                    o->getLongName(longName);
                    if (std::strcmp(longName, name) == 0 ||
                        std::strcmp(o->getShortName(), name) == 0) {
                        return o;
                    }
                    if (ZT_AudioObject* found = run(o->firstChildObject(), name)) return found;
                }
                return nullptr;
            }
        };
        return Search::run(m_mainLoop, name);
    }
    for (int32_t i = 0; i < m_audioObjectCount; ++i) {
        const ZT_parameterModuleInfo& info = m_moduleInfos[i];
        if (std::strcmp(info.longName, name) == 0 || moduleMatches(info, name)) {
            return getModule(info.moduleIndex);
        }
    }
    return nullptr;
}

ZT_AudioObject* ZT_AudioMan::getModule(int32_t moduleIndex) {
    return m_moduleTable && moduleIndex >= 0 && moduleIndex < m_moduleCount
               ? m_moduleTable[moduleIndex]
               : nullptr;
}
