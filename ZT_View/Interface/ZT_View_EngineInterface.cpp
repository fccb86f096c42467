/*
 * Joins an editor to an engine with no host between them. An edit is written to the engine first
 * and then handed to the base class, which shows it on the bound controls. Plain values are read
 * back through one float per parameter, in an array that initialize creates, so initialize has to
 * run before such a read yields a pointer. Loading a state or naming a preset pushes no values
 * itself; it asks the view manager for a refresh.
 */
#include "ZT_View/Interface/ZT_View_EngineInterface.h"

#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstdio>
#include <cstring>

ZT_View_EngineInterface::ZT_View_EngineInterface(ZT_AudioMan* engine) : m_engine(engine) {}

void ZT_View_EngineInterface::initialize(ZT_ViewMan* viewMan) {
    // The module copies must exist before the base initialize runs: the base sizes its
    // first-parameter table from m_numModules and resolves module names through m_modules.
    m_numModules = m_engine != nullptr ? m_engine->getNumModules() : 0;
    m_modules = std::make_unique<ZT_parameterModuleInfo[]>(static_cast<size_t>(m_numModules));
    for (int32_t i = 0; i < m_numModules; ++i)
        if (const ZT_parameterModuleInfo* m = m_engine->getModuleInfo(i)) {
            m_modules[i] = *m;
            // The bit is set on the copy only; the engine's own record stays as it was.
            m_modules[i].moduleFlags |= 0x100;
        }
    const int32_t n = getNumParameters();
    m_numValues = n;
    m_values = std::make_unique<float[]>(static_cast<size_t>(n > 0 ? n : 0));
    ZT_parameter* selector = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        ZT_parameter* p = getParamInfo(i, false);
        if (p == nullptr || p->type != k_integer || (p->flags & ZT_ParamFlag_ModSource) == 0)
            continue;
        // The strict comparison keeps the earlier selector on a tie. With ranges 0..20, 0..35 and
        // 5..40, the second is chosen.
        if (selector == nullptr ||
            p->maxValue - p->minValue > selector->maxValue - selector->minValue)
            selector = p;
    }
    ZT_View_Interface::initialize(viewMan);
    m_numPublished = m_engine != nullptr ? m_engine->getNumParameters(true) : 0;
    m_publishedToIndex = std::make_unique<int32_t[]>(static_cast<size_t>(m_numPublished));
    for (int32_t k = 0; k < m_numPublished; ++k)
        m_publishedToIndex[k] = m_engine->getInternalIndex(k);
    if (selector != nullptr) createModulatorList(selector);
}

void ZT_View_EngineInterface::view_setParameter(int32_t index, void* value) {
    const ZT_parameter* p = getParamInfo(index, false);
    if (p == nullptr || value == nullptr || m_engine == nullptr) return;
    if (p->isComplex()) {
        // For a complex parameter maxValue is the block size in bytes: 256.0 passes 256, and
        // anything below 1 passes 0.
        const int32_t size = p->maxValue >= 1.0f ? static_cast<int32_t>(p->maxValue) : 0;
        m_engine->setParameterValueComplex(index, static_cast<const char*>(value), size);
    } else {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        m_engine->setParameterValue(index, false, v);
    }
    ZT_View_Interface::view_setParameter(index, value);
}

void* ZT_View_EngineInterface::getParameterValue(int32_t index) {
    const ZT_parameter* p = getParamInfo(index, false);
    if (p == nullptr || m_engine == nullptr) return nullptr;
    if (p->isComplex()) return m_engine->getParameterValueComplex(index);
    // m_numValues is the size fixed by initialize, so a parameter beyond it has no slot to be read
    // into.
    if (index >= m_numValues) return nullptr;
    m_values[index] = m_engine->getParameterValue(index, false);
    return &m_values[index];
}

void ZT_View_EngineInterface::getParameterValue(int32_t index, void* value, char* text,
                                                size_t size) {
    // The last argument turns rounding off: an integer parameter at 2.7 shows the name or number
    // of 2.
    engineValueText(index, value, text, size, false);
}

void ZT_View_EngineInterface::getProcessDescription(ZT_ProcessDescription* description) {
    if (description != nullptr && m_engine != nullptr)
        std::memcpy(description, m_engine->getProcessDescription(), sizeof *description);
}

void ZT_View_EngineInterface::nativePresetChanged(const char*) {
    if (m_viewMan != nullptr) m_viewMan->requestParameterRefresh();
}

void ZT_View_EngineInterface::setStateInfo(const void* data, int32_t size, const char*, int32_t) {
    if (m_engine == nullptr || data == nullptr || size < 0) return;
    m_engine->setStateInfo(static_cast<const char*>(data), size, 0);
    if (m_viewMan != nullptr) m_viewMan->requestParameterRefresh();
}

std::vector<uint8_t> ZT_View_EngineInterface::createNativePreset() {
    std::vector<uint8_t> preset;
    if (m_engine == nullptr) return preset;
    int32_t length = 0;
    // The vector receives exactly the reported length, with no terminator added; a null text or a
    // length of 0 leaves it empty.
    if (const char* text = m_engine->getStateInfo(&length, 0, nullptr))
        if (length > 0) preset.assign(text, text + length);
    return preset;
}
