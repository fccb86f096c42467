#include "ZT_VST3/ZT_Base_View_Interface.h"

#include "ZT_Files/Presets/ZT_PresetContainers.h"
#include "ZT_View/ZT_ViewMan.h"
#include "ZT_View/ZT_View_PresetLists.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

ZT_Base_View_Interface::ZT_Base_View_Interface() {
    ZT_STD::printv("ZT_Base_View_Interface::ZT_Base_View_Interface()");
    m_presetExtension = "fxp";
}

ZT_Base_View_Interface::~ZT_Base_View_Interface() {
    ZT_STD::printv("ZT_Base_View_Interface::~ZT_Base_View_Interface()");
}

ZT_parameter* ZT_Base_View_Interface::getParamInfo(int32_t index, bool published) {
    if (m_paramInfos == nullptr || index < 0) return nullptr;
    if (published) {
        if (m_publishedToIndex == nullptr || index >= m_numPublished) return nullptr;
        index = m_publishedToIndex[index];
    }
    return index >= 0 && index < m_numParams ? &m_paramInfos[index] : nullptr;
}

ZT_parameterModuleInfo* ZT_Base_View_Interface::getModuleInfo(int32_t index) {
    return m_modules != nullptr && index >= 0 && index < m_numModules ? &m_modules[index] : nullptr;
}

void ZT_Base_View_Interface::copyTables() {
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr) return;
    m_numModules = engine->getNumModules();
    m_modules = std::make_unique<ZT_parameterModuleInfo[]>(
        static_cast<size_t>(m_numModules > 0 ? m_numModules : 0));
    for (int32_t i = 0; i < m_numModules; ++i)
        if (const ZT_parameterModuleInfo* m = engine->getModuleInfo(i)) {
            m_modules[i] = *m;
            m_modules[i].moduleFlags |= 0x100;
        }
    m_numParams = engine->getNumParameters(false);
    m_paramInfos =
        std::make_unique<ZT_parameter[]>(static_cast<size_t>(m_numParams > 0 ? m_numParams : 0));
    m_numPublished = 0;
    for (int32_t i = 0; i < m_numParams; ++i)
        if (const ZT_parameter* p = engine->getParamInfo(i, false)) {
            m_paramInfos[i] = *p;
            if ((p->flags & ZT_ParamFlag_Automatable) != 0) ++m_numPublished;
        }
}

void ZT_Base_View_Interface::initialize(ZT_ViewMan* viewMan) {
    // The tables are copied once per object: the engine's records do not
    // change while it lives.
    if (m_paramInfos == nullptr) copyTables();
    ZT_parameter* selector = nullptr;
    for (int32_t i = 0; i < m_numParams; ++i) {
        ZT_parameter* p = &m_paramInfos[i];
        if (p->type != k_integer || (p->flags & ZT_ParamFlag_ModSource) == 0) continue;
        const float range = p->maxValue - p->minValue;
        if (range > (selector != nullptr ? selector->maxValue - selector->minValue : 0.0f))
            selector = p;
    }
    ZT_View_Interface::initialize(viewMan);
    if (m_numPublished > 0) {
        m_publishedToIndex = std::make_unique<int32_t[]>(static_cast<size_t>(m_numPublished));
        for (int32_t k = 0; k < m_numPublished; ++k) m_publishedToIndex[k] = -1;
        for (int32_t i = 0; i < m_numParams; ++i) {
            const ZT_parameter& p = m_paramInfos[i];
            if (p.isComplex() || (p.flags & ZT_ParamFlag_Automatable) == 0) continue;
            if (p.publishedIndex >= 0 && p.publishedIndex < m_numPublished)
                m_publishedToIndex[p.publishedIndex] = i;
        }
    }
    if (selector != nullptr) createModulatorList(selector);
    if (m_viewMan != nullptr) m_viewMan->handlePresetNameChanged();
}

void ZT_Base_View_Interface::getProcessDescription(ZT_ProcessDescription* description) {
    ZT_AudioMan* engine = getAudioMan();
    if (description != nullptr && engine != nullptr)
        std::memcpy(description, engine->getProcessDescription(), sizeof *description);
}

std::vector<uint8_t> ZT_Base_View_Interface::createNativePreset() {
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr) return {};
    int32_t length = 0;
    const char* text = engine->getStateInfo(&length, 0, nullptr);
    if (text == nullptr || length <= 0) return {};
    const std::string name =
        ZT_PresetLists::currentPresetName(findModulePresetList("Presets"));
    return ZT_PresetContainers::fxpProgram(engine->getPluginID(), engine->getNumParameters(true),
                                           name, text, static_cast<size_t>(length));
}

void ZT_Base_View_Interface::externSetPresetName(const char* name) {
    if (ModulePresetList* list = findModulePresetList("Presets"))
        ZT_PresetLists::selectPreset(list, name, ".fxp", 0, false);
    if (m_viewMan != nullptr) m_viewMan->handlePresetNameChanged();
    ZT_STD::printv("externSetPresetName");
}
