// ZT_Base_View_Interface: the VST3 editor's door to the engine, the part
// that answers from copies. It copies the engine's module and parameter
// records once per object (at the first editor opening; a reopened editor
// keeps them) and answers the parameter-provider questions from them, the
// process description, the host-format preset (a VST 2 program file of
// the current state: hosts and the preset views take ".fxp") and the
// preset name a host hands over. ZT_VST3_ViewInterface adds what reaches
// the engine and the host.
//
// Indices outside the copied tables answer null (records) or nothing.
//
// Thread contract: the editor's main thread, with ZT_View_Interface's
// exceptions (extern_setParameter and presentPresetChanged from any
// thread).
#pragma once

#include "ZT_View/ZT_View_Interface.h"

#include <memory>
#include <vector>

struct ZT_parameter;

class ZT_Base_View_Interface : public ZT_View_Interface {
public:
    ZT_Base_View_Interface();
    ~ZT_Base_View_Interface() override;

    // --- ZT_IParameterProvider, from the copies ---
    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    int32_t getNumParameters() override { return m_numParams; }
    int32_t getNumParameters(bool published) override {
        return published ? m_numPublished : m_numParams;
    }
    int32_t getNumModules() override { return m_numModules; }
    // By position in the copies.
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override;

    // Copies the tables (the first time), runs the base, builds the
    // modulation-source list from the widest source selector and shows the
    // preset name.
    void initialize(ZT_ViewMan* viewMan) override;
    void getProcessDescription(ZT_ProcessDescription* description) override;
    // The current state as a VST 2 program file named after the "Presets"
    // list's current preset; empty without a state text.
    std::vector<uint8_t> createNativePreset() override;
    // The host named the preset: the "Presets" list selects it by name
    // (".fxp"), without loading it.
    virtual void externSetPresetName(const char* name);

protected:
    int32_t m_numParams = 0;
    std::unique_ptr<ZT_parameter[]> m_paramInfos;
    float m_valueScratch = 0.0f;

private:
    void copyTables();
};
