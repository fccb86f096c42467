#include "ZT_View/Presets/ZT_View_PresetHost.h"

#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

ZT_View_PresetHost::ZT_View_PresetHost(ZT_View_Interface& door, ZT_ViewMan& viewMan)
    : m_door(door), m_viewMan(viewMan) {}

ZT_parameter* ZT_View_PresetHost::getParamInfo(int32_t index, bool published) {
    return m_door.getParamInfo(index, published);
}
int32_t ZT_View_PresetHost::getNumParameters() {
    return m_door.getNumParameters();
}
int32_t ZT_View_PresetHost::getNumParameters(bool published) {
    return m_door.getNumParameters(published);
}
int32_t ZT_View_PresetHost::getNumModules() {
    return m_door.getNumModules();
}
ZT_parameterModuleInfo* ZT_View_PresetHost::getModuleInfo(int32_t index) {
    return m_door.getModuleInfo(index);
}
ZT_parameterModuleInfo* ZT_View_PresetHost::findModuleInfo(const char* shortName) {
    return m_door.findModuleInfo(shortName);
}
bool ZT_View_PresetHost::hasBypassParameter() {
    return m_door.hasBypassParameter();
}
float ZT_View_PresetHost::getParameterValue(int32_t index, bool published) {
    return m_door.getParameterValue(index, published);
}
void ZT_View_PresetHost::setParameterValue(int32_t index, bool published, float value) {
    m_door.setParameterValue(index, published, value);
}

void ZT_View_PresetHost::setStateInfo(const char* bytes, int32_t length, const char* moduleName,
                                      int32_t mode) {
    m_door.setStateInfo(bytes, length, moduleName, mode);
}
std::vector<uint8_t> ZT_View_PresetHost::getStateInfo(const char* moduleName) {
    return m_door.getStateInfo(moduleName);
}
ZT_parameter* ZT_View_PresetHost::findParameter(const char* moduleName, const char* parameterName) {
    return m_door.findParameter(moduleName, parameterName);
}
void* ZT_View_PresetHost::getParameterValue(int32_t index) {
    return m_door.getParameterValue(index);
}
void ZT_View_PresetHost::view_setParameter(int32_t index, void* value) {
    m_door.view_setParameter(index, value);
}
ZT_parameterModuleInfo* ZT_View_PresetHost::findModuleByLongName(const char* name) {
    return m_door.findModuleByLongName(name);
}
void ZT_View_PresetHost::updateModuleControls(int32_t moduleIndex) {
    m_door.updateModuleControls(moduleIndex);
}
void ZT_View_PresetHost::sendInterComMessage(const char* addressee, const char* subject,
                                             const char* body) {
    m_door.sendInterComMessage(addressee, subject, body);
}
void ZT_View_PresetHost::getProcessDescription(ZT_ProcessDescription& description) {
    m_door.getProcessDescription(&description);
}
int32_t ZT_View_PresetHost::getPresetFormat() {
    return m_door.getPresetFormat();
}
std::string ZT_View_PresetHost::getPresetExtension() {
    const char* extension = m_door.getPresetExtension();
    return extension != nullptr ? extension : "";
}
std::vector<uint8_t> ZT_View_PresetHost::createNativePreset(const std::string&) {
    return m_door.createNativePreset();
}
std::vector<uint8_t> ZT_View_PresetHost::createJukeboxPatch() {
    return m_door.createJukeboxPatch();
}

void ZT_View_PresetHost::getControllerLayout(std::vector<ZT_ControllerLayoutPage>& pages) {
    pages.clear();
    if (ZT_AudioMan* engine = m_door.getAudioMan()) engine->getControllerLayout(5, 8, pages);
}

void ZT_View_PresetHost::addStateUndoStep(const char* label) {
    m_viewMan.addUndoObject(new ZT_ViewControl_StateUndo(&m_viewMan, label, nullptr));
}
