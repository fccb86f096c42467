/*
 * Carries changes between the open editor's view, the engine and the host. The effect and its
 * engine are reached through the editor on each call instead of being stored here, so either may
 * be absent. A parameter change goes to the engine first, then to the host, then to the base
 * class; a preset or state change also updates what the host shows.
 */
#include "ZT_VST/common/ZT_VST_View_Interface.h"

#include "ZT_VST/common/ZT_VST_Editor.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

ZT_VST_View_Interface::ZT_VST_View_Interface(ZT_VST_Editor* editor) : m_editor(editor) {}

ZT_VST_View_Interface::~ZT_VST_View_Interface() {
    ZT_STD::printv("ZT_VST_View_Interface::~ZT_VST_View_Interface()");
}

// Null when the editor, its effect or the engine is absent, so callers test the result.
ZT_AudioMan* ZT_VST_View_Interface::getAudioMan() {
    ZT_VST_base* effect = m_editor != nullptr ? m_editor->getVSTBase() : nullptr;
    return effect != nullptr ? effect->getAudioMan() : nullptr;
}

void ZT_VST_View_Interface::setSize(int32_t width, int32_t height) {
    if (m_editor != nullptr && m_editor->isOpen()) m_editor->setSize(width, height);
}

void ZT_VST_View_Interface::view_setParameter(int32_t index, void* value) {
    if (getParamInfo(index, false) == nullptr || value == nullptr) return;
    float normalized = 0.0f;
    // Gives both the host's parameter number and the normalized value; a negative number means the
    // host is not told, but the base class still gets the change.
    const int32_t number = setEngineValue(index, value, &normalized);
    // setParameterAutomated sets the effect's parameter (the same value)
    // and tells the host (audioMasterAutomate).
    if (number >= 0) m_editor->getVSTBase()->setParameterAutomated(number, normalized);
    ZT_Base_View_Interface::view_setParameter(index, value);
}

void ZT_VST_View_Interface::setParameterGesture(int32_t index, bool begin) {
    const int32_t number = automatableNumber(index);
    ZT_VST_base* effect = m_editor != nullptr ? m_editor->getVSTBase() : nullptr;
    // A parameter without an automatable number opens no gesture at the host, and its end is
    // dropped by the same test, so begin and end stay paired.
    if (number < 0 || effect == nullptr) return;
    if (begin)
        effect->beginEdit(number);
    else
        effect->endEdit(number);
}

void ZT_VST_View_Interface::nativePresetChanged(const char* name) {
    if (m_viewMan != nullptr) {
        m_viewMan->requestParameterRefresh();
        m_viewMan->handlePresetNameChanged();
    }
    // A null name refreshes the view but leaves the effect's program name as it is.
    if (ZT_VST_base* effect = m_editor != nullptr ? m_editor->getVSTBase() : nullptr)
        if (name != nullptr) effect->setProgramNameInternal(name);
}

void ZT_VST_View_Interface::setStateInfo(const void* data, int32_t size, const char* moduleName,
                                         int32_t) {
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr || data == nullptr || size < 0) return;
    ModulePresetList* list =
        moduleName != nullptr && moduleName[0] != 0 ? findModulePresetList(moduleName) : nullptr;
    // Set only once the arguments have passed the checks, so a rejected call does not count as a
    // change.
    m_stateChangedByEditor = true;
    // Only a module whose preset list is of kind 2 needs the selection; an empty module name finds
    // no list.
    ZT_parameter* select = list != nullptr && ZT_PresetLists::kind(list) == 2
                               ? findParameter("PCore", "SelMod")
                               : nullptr;
    if (select != nullptr)
        if (const ZT_parameterModuleInfo* m = findModuleByLongName(moduleName)) {
            // The engine must know the target module before the state arrives. For module index 3,
            // SelMod becomes 3, the state is set, and SelMod goes back to 0 below.
            float index = static_cast<float>(m->moduleIndex);
            view_setParameter(select->ParamID, &index);
        }
    engine->setStateInfo(static_cast<const char*>(data), size, 0);
    if (ZT_VST_base* effect = m_editor->getVSTBase()) effect->updateDisplay();
    if (select != nullptr) {
        // Reset even when the module name was not found, so no selection stays behind for the next
        // state.
        float zero = 0.0f;
        view_setParameter(select->ParamID, &zero);
    }
}
