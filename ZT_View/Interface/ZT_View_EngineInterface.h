// ZT_View_EngineInterface: a view interface over one engine with no host
// in between. An edit goes straight to the engine (which clamps and
// stores it), the values the controls read are the engine's, and a state
// is loaded into the engine. The screenshot tool and the tests open the
// editor over a real engine with it; the plug-in formats have their own
// view interfaces.
//
// Thread contract: the editor's main thread, with the exceptions of
// ZT_View_Interface (extern_setParameter and presentPresetChanged from any
// thread).
#pragma once

#include "ZT_View/Interface/ZT_View_Interface.h"

#include <memory>

class ZT_View_EngineInterface : public ZT_View_Interface {
public:
    // The engine must be engaged and outlive this object.
    explicit ZT_View_EngineInterface(ZT_AudioMan* engine);

    // Copies the engine's module records (all marked in use) and published
    // map, runs the base, and builds the modulation-source list from the
    // source selector with the largest range.
    void initialize(ZT_ViewMan* viewMan) override;
    ZT_AudioMan* getAudioMan() override { return m_engine; }
    // To the engine (a complex parameter's block, else the plain value),
    // then to the bound controls.
    void view_setParameter(int32_t index, void* value) override;
    // A complex parameter's block, else the engine's value in this door's
    // slot for the parameter (valid until the parameter's next read).
    void* getParameterValue(int32_t index) override;
    using ZT_View_Interface::getParameterValue;
    // An integer parameter with value names shows the name.
    void getParameterValue(int32_t index, void* value, char* text, size_t size = 32) override;
    void getProcessDescription(ZT_ProcessDescription* description) override;
    void* getNativeView() override { return nullptr; }
    // The controls follow at the next tick.
    void nativePresetChanged(const char* name) override;
    void setStateInfo(const void* data, int32_t size, const char* moduleName,
                      int32_t flags = 0) override;
    // The patch text of the current state.
    std::vector<uint8_t> createNativePreset() override;

private:
    ZT_AudioMan* m_engine;
    std::unique_ptr<float[]> m_values;
    int32_t m_numValues = 0;
};
