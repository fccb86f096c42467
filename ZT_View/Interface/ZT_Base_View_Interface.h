// ZT_Base_View_Interface: the part of the VST doors to the engine (VST3's
// ZT_VST3_ViewInterface, VST 2.4's ZT_VST_View_Interface) that answers
// from copies. It copies the engine's module and parameter records once
// per object (at the first editor opening; a reopened editor keeps them)
// and answers the parameter-provider questions from them, the process
// description, the host-format preset (a VST 2 program file of the
// current state: both formats' hosts and the preset views take ".fxp")
// and the preset name a host hands over. Each format adds what reaches
// the engine (getAudioMan) and the host.
//
// Indices outside the copied tables answer null (records) or nothing.
//
// Thread contract: the editor's main thread, with ZT_View_Interface's
// exceptions (extern_setParameter and presentPresetChanged from any
// thread).
#pragma once

#include "ZT_View/Interface/ZT_View_Interface.h"

#include <memory>
#include <string>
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
    // A complex parameter's block, else the engine's value in this door's
    // scratch value (valid until the next call); integers rounded where
    // the format asks (m_roundIntegers).
    void* getParameterValue(int32_t index) override;
    // An integer parameter shows the engine's value name.
    void getParameterValue(int32_t index, void* value, char* text, size_t size = 32) override;
    // The current state as a VST 2 program file named after the "Presets"
    // list's current preset; empty without a state text.
    std::vector<uint8_t> createNativePreset() override;
    // A preset file name ("PCore" "PFile") cut at its last '.' that is not
    // its first character: the name before, the extension after (empty
    // without such a dot). False for a text of 4 characters or fewer.
    static bool splitPresetFile(const char* text, std::string& name, std::string& extension);
    // The host named the preset: the "Presets" list selects it by name
    // (".fxp") when it is another than its current one, without loading
    // it; the editor shows the name in any case.
    virtual void externSetPresetName(const char* name);

protected:
    // A state or a program change replaced the preset (on the main thread:
    // off it the door only notes it, ZT_View_Interface::presentPresetChanged):
    // the preset file's name and extension go to the "Presets" list as its
    // pending selection, which it applies at its next tick.
    void applyPresentPresetChanged() override;
    // The host's number of an automatable parameter (its published
    // number), -1 for any other.
    int32_t automatableNumber(int32_t index);
    // An edit to the engine: a complex parameter's block, else the plain
    // value (the engine clamps it). For an automatable parameter answers
    // its host number and, in `normalized`, the value the engine kept as
    // the host sees it (0..1; 0 for a parameter without range); else -1.
    int32_t setEngineValue(int32_t index, void* value, float* normalized);

    bool m_roundIntegers = false;
    int32_t m_numParams = 0;
    std::unique_ptr<ZT_parameter[]> m_paramInfos;
    float m_valueScratch = 0.0f;

private:
    void copyTables();
};
