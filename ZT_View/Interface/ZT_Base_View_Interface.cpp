/*
 * Connects a view to the audio engine through local copies of the engine's module and parameter
 * records. Initialization copies the records, builds a map from published numbers to parameter
 * indices and picks the parameter behind the modulator list; lookups then read the copies, while
 * values are still read from and written to the engine. Preset code packs the engine's state into
 * a preset and keeps the \"Presets\" list in step with names coming from outside. Before
 * initialization the record lookups return null, and the value calls that rely on them do nothing.
 */
#include "ZT_View/Interface/ZT_Base_View_Interface.h"

#include "ZT_Files/Presets/ZT_PresetContainerWriters.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZT_Base_View_Interface::ZT_Base_View_Interface() {
    ZT_STD::printv("ZT_Base_View_Interface::ZT_Base_View_Interface()");
    m_presetExtension = "fxp";
}

ZT_Base_View_Interface::~ZT_Base_View_Interface() {
    ZT_STD::printv("ZT_Base_View_Interface::~ZT_Base_View_Interface()");
}

// With `published` set, the index is first translated through the map. An unclaimed slot holds -1,
// which the final range test turns into null. The pointer refers to the local copy, so writing
// through it does not reach the engine.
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

// Without an engine the tables stay null, so a later initialize() tries again. An engine with no
// parameters still leaves a non-null empty array, which counts as copied.
void ZT_Base_View_Interface::copyTables() {
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr) return;
    m_numModules = engine->getNumModules();
    m_modules = std::make_unique<ZT_parameterModuleInfo[]>(
        static_cast<size_t>(m_numModules > 0 ? m_numModules : 0));
    // A record the engine does not deliver leaves its default entry in place, so the later indices
    // still match the engine's.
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
            // This count sizes the published map. It includes flagged complex parameters, which
            // initialize() does not enter, so their slots can stay at -1.
            if ((p->flags & ZT_ParamFlag_Automatable) != 0) ++m_numPublished;
        }
}

void ZT_Base_View_Interface::initialize(ZT_ViewMan* viewMan) {
    // The tables are copied once per object: the engine's records do not
    // change while it lives.
    if (m_paramInfos == nullptr) copyTables();
    // The selector is the integer modulation source with the widest range. The comparison is
    // strict, so the first of equals wins and a range of 0 is not taken: with 0..15, 0..31 and
    // 0..31 the second is chosen.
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
        // Marks each slot as unclaimed, since published numbers may have gaps.
        for (int32_t k = 0; k < m_numPublished; ++k) m_publishedToIndex[k] = -1;
        for (int32_t i = 0; i < m_numParams; ++i) {
            const ZT_parameter& p = m_paramInfos[i];
            if (p.isComplex() || (p.flags & ZT_ParamFlag_Automatable) == 0) continue;
            // The range test keeps a record's number from writing outside the map. If two
            // parameters carry the same number, the later one takes the slot.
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

// A complex parameter yields the engine's own pointer, a plain one the address of a member that
// the next plain read overwrites. Use or copy the value before calling again.
void* ZT_Base_View_Interface::getParameterValue(int32_t index) {
    ZT_AudioMan* engine = getAudioMan();
    const ZT_parameter* p = getParamInfo(index, false);
    if (engine == nullptr || p == nullptr) return nullptr;
    if (p->isComplex()) return engine->getParameterValueComplex(index);
    m_valueScratch = engine->getParameterValue(index, false);
    // Halves round upward: 2.5 becomes 3 and -2.5 becomes -2.
    if (m_roundIntegers && p->type == k_integer) m_valueScratch = std::floor(m_valueScratch + 0.5f);
    return &m_valueScratch;
}

void ZT_Base_View_Interface::getParameterValue(int32_t index, void* value, char* text,
                                               size_t size) {
    engineValueText(index, value, text, size, m_roundIntegers);
}

int32_t ZT_Base_View_Interface::automatableNumber(int32_t index) {
    const ZT_parameter* p = getParamInfo(index, false);
    return p != nullptr && (p->flags & ZT_ParamFlag_Automatable) != 0 ? p->publishedIndex : -1;
}

// Returns the published number if the parameter is automatable, else -1. A result of -1 does not
// mean that nothing was set: complex values and plain parameters that are not automatable are
// written too. `normalized` is filled only along with a number of 0 or more.
int32_t ZT_Base_View_Interface::setEngineValue(int32_t index, void* value, float* normalized) {
    ZT_AudioMan* engine = getAudioMan();
    const ZT_parameter* p = getParamInfo(index, false);
    if (engine == nullptr || p == nullptr || value == nullptr) return -1;
    if (p->isComplex()) {
        // For a complex parameter maxValue serves as the size handed to the engine, so 256.0
        // passes 256; anything below 1 passes 0. The size is not measured from `value`.
        const int32_t size = p->maxValue >= 1.0f ? static_cast<int32_t>(p->maxValue) : 0;
        engine->setParameterValueComplex(index, static_cast<const char*>(value), size);
        return -1;
    }
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    engine->setParameterValue(index, false, v);
    const int32_t number = automatableNumber(index);
    if (number >= 0 && normalized != nullptr) {
        // What the engine kept, so that host and engine agree.
        const float kept = engine->getParameterValue(index, false);
        // With limits 20 and 220 a kept value of 70 gives (70 - 20) / 200 = 0.25. Equal limits
        // give 0 instead of a division by zero.
        const float range = p->maxValue - p->minValue;
        *normalized = range != 0.0f ? std::clamp((kept - p->minValue) / range, 0.0f, 1.0f) : 0.0f;
    }
    return number;
}

// Returns an empty vector when there is no engine or no state text. The text is taken by its
// reported length, not by a terminator.
std::vector<uint8_t> ZT_Base_View_Interface::createNativePreset() {
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr) return {};
    int32_t length = 0;
    const char* text = engine->getStateInfo(&length, 0, nullptr);
    if (text == nullptr || length <= 0) return {};
    std::string name = ZT_PresetLists::currentPresetName(findModulePresetList("Presets"));
    if (name.empty()) name = "init";
    return ZT_PresetContainers::makeFxpProgram(engine->getPluginID(), 1, name,
                                               std::string_view(text, static_cast<size_t>(length)),
                                               engine->getNumParameters(true));
}

bool ZT_Base_View_Interface::splitPresetFile(const char* text, std::string& name,
                                             std::string& extension) {
    const std::string file = text != nullptr ? std::string(text, strnlen(text, 255)) : "";
    // Names of up to four characters, no longer than \".fxp\" alone, are refused, and both outputs
    // keep their old contents. Null text ends here too.
    if (file.size() <= 4) return false;
    // The last dot splits the name: \"Warm.Pad.fxp\" gives \"Warm.Pad\" and \"fxp\". Without a
    // dot, or with its only dot in front, the whole text is the name.
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        name = file;
        extension.clear();
    } else {
        name = file.substr(0, dot);
        extension = file.substr(dot + 1);
    }
    return true;
}

void ZT_Base_View_Interface::applyPresentPresetChanged() {
    ZT_parameter* file = findParameter("PCore", "PFile");
    ModulePresetList* list = findModulePresetList("Presets");
    if (file == nullptr || list == nullptr) return;
    // A null parameter value needs no test of its own, because splitPresetFile() treats it as
    // empty and returns false.
    std::string name, extension;
    if (!splitPresetFile(static_cast<const char*>(getParameterValue(file->ParamID)), name,
                         extension))
        return;
    ZT_STD::printv("ZT_VST3_ViewInterface::presentPresetChanged %s %s", name.c_str(),
                   extension.c_str());
    ZT_PresetLists::setPendingSelection(list, name.c_str(), extension.c_str());
}

void ZT_Base_View_Interface::externSetPresetName(const char* name) {
    ModulePresetList* list = findModulePresetList("Presets");
    // Selecting only when the name differs avoids choosing the current preset again. The view
    // manager is notified either way, even for a null name.
    if (list != nullptr && name != nullptr && ZT_PresetLists::currentPresetName(list) != name)
        ZT_PresetLists::selectPreset(list, name, ".fxp", 0, false);
    if (m_viewMan != nullptr) m_viewMan->handlePresetNameChanged();
    ZT_STD::printv("externSetPresetName");
}
