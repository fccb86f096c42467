// ZT_View_PresetHost: the editor's door (ZT_View_Interface) as the preset
// layer sees it (ZT_PresetHost). The preset list model, the loader and the
// folders reach the engine only through ZT_PresetHost; this adapter passes
// every call on to the running format's view interface, so a preset loads,
// saves and exports the same way in every format.
//
// The view manager owns one (through its ZT_View_PresetEditor) for the
// door it was made with; the door must outlive it.
//
// Thread contract: main (GUI) thread, as the door.
#pragma once

#include "ZT_Files/PresetList/ZT_PresetHost.h"

class ZT_View_Interface;
class ZT_ViewMan;

class ZT_View_PresetHost final : public ZT_PresetHost {
public:
    ZT_View_PresetHost(ZT_View_Interface& door, ZT_ViewMan& viewMan);
    ~ZT_View_PresetHost() override = default;

    // ZT_IParameterProvider: the door's.
    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    int32_t getNumParameters() override;
    int32_t getNumParameters(bool published) override;
    int32_t getNumModules() override;
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override;
    ZT_parameterModuleInfo* findModuleInfo(const char* shortName) override;
    bool hasBypassParameter() override;
    float getParameterValue(int32_t index, bool published) override;
    void setParameterValue(int32_t index, bool published, float value) override;

    // ZT_PresetHost.
    void setStateInfo(const char* bytes, int32_t length, const char* moduleName,
                      int32_t mode) override;
    std::vector<uint8_t> getStateInfo(const char* moduleName) override;
    ZT_parameter* findParameter(const char* moduleName, const char* parameterName) override;
    void* getParameterValue(int32_t index) override;
    using ZT_IParameterProvider::getParameterValue;
    void view_setParameter(int32_t index, void* value) override;
    ZT_parameterModuleInfo* findModuleByLongName(const char* name) override;
    void updateModuleControls(int32_t moduleIndex) override;
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override;
    void getProcessDescription(ZT_ProcessDescription& description) override;
    int32_t getPresetFormat() override;
    std::string getPresetExtension() override;
    // The door makes the host's document for the current state (the path
    // names the file it goes to; the formats' documents do not carry it).
    std::vector<uint8_t> createNativePreset(const std::string& path) override;
    std::vector<uint8_t> createJukeboxPatch() override;
    // The engine's NKS controller pages (5, 8) where the door reaches the
    // engine directly; none where it does not (the Audio Unit's door).
    void getControllerLayout(std::vector<ZT_ControllerLayoutPage>& pages) override;
    // A whole-state undo step in the view manager's open group.
    void addStateUndoStep(const char* label) override;

private:
    ZT_View_Interface& m_door;
    ZT_ViewMan& m_viewMan;
};
