// ZT_View_Interface: the editor's one door to the engine. Controls and the
// view manager reach parameters, modules, messages and presets only
// through it; each plug-in format derives its own.
//
// This is the least the editor core needs of it: parameter access, the
// value path in both directions, gestures, the port connection call, text
// messages, the editor's size and the editor's life-cycle notices. The
// base answers "nothing there" (no parameters, no values) and does
// nothing; the connection table, the parameter lookup, the value flow to
// the bound controls and the preset lists come with the engine door and
// extend this class.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZentrixFrame/ZT_IParameterProvider.h"

#include <cstdint>

class ModulePresetList;
class ZT_AudioMan;
class ZT_ViewMan;
struct ZT_ViewControl_PortInstance;

class ZT_View_Interface : public ZT_IParameterProvider {
public:
    ZT_View_Interface() = default;
    ~ZT_View_Interface() override = default;
    ZT_View_Interface(const ZT_View_Interface&) = delete;
    ZT_View_Interface& operator=(const ZT_View_Interface&) = delete;

    // --- ZT_IParameterProvider ---
    ZT_parameter* getParamInfo(int32_t index, bool published) override { return nullptr; }
    int32_t getNumParameters() override { return 0; }
    int32_t getNumParameters(bool published) override { return getNumParameters(); }
    int32_t getNumModules() override { return 0; }
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override { return nullptr; }
    ZT_parameterModuleInfo* findModuleInfo(const char* shortName) override { return nullptr; }
    bool hasBypassParameter() override { return false; }
    // Controls set values through view_setParameter.
    void setParameterValue(int32_t index, bool published, float value) override {}
    using ZT_IParameterProvider::getParameterValue;

    // --- Life cycle ---
    // Called by the view manager's constructor: stores the view manager.
    virtual void initialize(ZT_ViewMan* viewMan) { m_viewMan = viewMan; }
    ZT_ViewMan* getViewMan() const { return m_viewMan; }
    // The frame timer does nothing while this is false.
    virtual bool isConnected() { return true; }
    // The engine for direct calls, or null.
    virtual ZT_AudioMan* getAudioMan() { return nullptr; }
    // Resizes the native view (pixels).
    virtual void setSize(int32_t width, int32_t height) {}
    // Called before the editor is torn down.
    virtual void editorWillClose() {}
    // Logs published parameters without a control (end of initialize).
    virtual void checkAutomatableConnections() {}

    // --- Parameters ---
    // (module short name, parameter short name) -> record or null.
    virtual ZT_parameter* findParameter(const char* moduleName, const char* parameterName) {
        return nullptr;
    }
    // Pointer to the current value (a float, or a complex parameter's
    // bytes), or null.
    virtual void* getParameterValue(int32_t index) { return nullptr; }
    // An edit from the editor: to the engine and the host, then to the
    // parameter's other bound controls.
    virtual void view_setParameter(int32_t index, void* value) {}
    // A change from outside the editor: to every bound control.
    virtual void extern_setParameter(int32_t index, void* value, bool published) {}
    // Puts the port into (connect) or takes it out of the parameter's 8
    // places; false when all 8 are taken.
    virtual bool connect(ZT_ViewControl_PortInstance* port, int32_t index, bool connectFlag) {
        return true;
    }
    // Refreshes every bound control from the current values.
    virtual void updateAllControls() {}
    virtual void setParameterGesture(int32_t index, bool begin) {}
    // True when the front end takes the press itself.
    virtual bool handleParameterClick(int32_t index, uint32_t modifiers) { return false; }
    virtual void updateModulatorUsage(bool all) {}
    virtual void setSelectedModule(const char* moduleName, uint64_t value) {}

    // --- Messages ---
    virtual void sendInterComMessage(const char* addressee, const char* subject, const char* body) {
    }
    // Polled once per tick: delivers the queued engine messages.
    virtual void processInterComMessages() {}

    // --- Presets ---
    virtual void addModulePresetList(const char* listName, const char* moduleName, int32_t kind,
                                     int32_t number) {}
    virtual ModulePresetList* findModulePresetList(const char* listName) { return nullptr; }

protected:
    ZT_ViewMan* m_viewMan = nullptr;
};
