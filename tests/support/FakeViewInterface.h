// A view interface for the editor's tests: a small table of modules and
// parameters with their values, and a record of every call the editor
// makes through its door to the engine.
#pragma once

#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ZT_Test {

class FakeViewInterface : public ZT_View_Interface {
public:
    // Adds a module (short name, e.g. "PCore"); its index.
    int32_t addModule(const char* shortName);
    // Adds a parameter of `module` (added when missing); its index. Skew
    // 0.5. A complex parameter (type low byte 4) gets a zeroed block of
    // `max` bytes as its value.
    int32_t addParameter(const char* module, const char* shortName, int32_t type, float min,
                         float max, float value, uint32_t flags = 0);
    void setValue(int32_t index, float value);
    float value(int32_t index);
    // The texts of the values minimum, minimum + 1, ... of an integer
    // parameter (an enumeration), as the engine names them.
    void setValueNames(int32_t index, std::vector<std::string> names);

    // Every call, one line each, e.g. "view_setParameter 3 0.25",
    // "connect 3 1", "sendInterComMessage AudioMan COM_VIEW_INITIALIZED".
    std::vector<std::string> calls;
    // Calls whose line starts with `prefix`.
    int32_t count(const std::string& prefix) const;
    bool connected = true;
    // The engine's change count the door answers; without one every look
    // counts as a change (as for a door without the engine at hand).
    std::optional<uint64_t> engineChanges;
    uint64_t getEngineChangeCount() override {
        return engineChanges ? *engineChanges : ZT_View_Interface::getEngineChangeCount();
    }

    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    int32_t getNumParameters() override { return static_cast<int32_t>(m_parameters.size()); }
    int32_t getNumModules() override { return static_cast<int32_t>(m_modules.size()); }
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override;
    // The module of that short name in the door's own table.
    ZT_parameterModuleInfo* findModule(const char* shortName) override;
    void initialize(ZT_ViewMan* viewMan) override;
    bool isConnected() override { return connected; }
    void setSize(int32_t width, int32_t height) override;
    void editorWillClose() override { calls.push_back("editorWillClose"); }
    void checkAutomatableConnections() override { calls.push_back("checkAutomatableConnections"); }
    ZT_parameter* findParameter(const char* moduleName, const char* parameterName) override;
    void* getParameterValue(int32_t index) override;
    // A named value's name; else the base's text.
    void getParameterValue(int32_t index, void* value, char* text, size_t size = 32) override;
    using ZT_View_Interface::getParameterValue;
    // Stores the value and shows it on the parameter's bound controls.
    void view_setParameter(int32_t index, void* value) override;
    void extern_setParameter(int32_t index, void* value, bool published) override;
    bool connect(ZT_ViewControl_PortInstance* port, int32_t index, bool connectFlag) override;
    void updateAllControls() override { calls.push_back("updateAllControls"); }
    void setParameterGesture(int32_t index, bool begin) override;
    void updateModulatorUsage(bool all) override;
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override;
    void processInterComMessages() override { calls.push_back("processInterComMessages"); }
    void addModulePresetList(const char* listName, const char* moduleName, int32_t kind,
                             int32_t number) override;

    void* getNativeView() override { return nullptr; }
    void nativePresetChanged(const char* name) override;
    void setStateInfo(const void* data, int32_t size, const char* moduleName,
                      int32_t flags = 0) override;
    std::vector<uint8_t> createNativePreset() override { return {}; }

    // The list model of "Presets" (tests set it), and the sound's state:
    // setStateInfo keeps what it was given, and with keepsState
    // getStateInfo answers it (the state undo steps read it).
    ZT_View_PresetListModel* presetListModel = nullptr;
    // presetListModel for "Presets" when a test gave one, else the real
    // model of a list the door keeps.
    ZT_View_PresetListModel* findPresetListModel(const char* listName) override;
    // The door keeps (and at the end releases) a list a test made.
    void adoptModulePresetList(ModulePresetList* list) { m_modulePresetLists.push_back(list); }
    bool keepsState = false;
    std::vector<uint8_t> state;
    std::vector<uint8_t> getStateInfo(const char* moduleName) override;
    std::string lastInterComBody;

    // The ports connected to each parameter, as the editor left them.
    std::vector<ZT_ViewControl_PortInstance*> portsOf(int32_t index) const;

private:
    std::deque<ZT_parameterModuleInfo> m_modules;
    std::deque<ZT_parameter> m_parameters;
    std::deque<std::vector<uint8_t>> m_values;
    std::vector<std::pair<int32_t, std::vector<std::string>>> m_valueNames;
    std::vector<std::pair<int32_t, ZT_ViewControl_PortInstance*>> m_connections;
};

}  // namespace ZT_Test
