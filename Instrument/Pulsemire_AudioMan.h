// Pulsemire_AudioMan: the instrument's engine, the product's audio manager.
//
// Every front end creates one per plug-in instance with the plug-in id it
// was built for and then speaks to it only through ZT_AudioMan's virtual
// operations. For the product's own id, 'VrPm', it names the product in the
// process description, builds the module tree at engage, finishes the
// parameter records once the parameter manager has its table, and loads the
// built-in default patch. With any other id it is a bare engine without
// sound modules.
//
// The module tree, in the order the modules join the engine (which is the
// order in which they receive their modulation-source numbers):
//   main loop  "VCC: VoiceCircuit" (8 voices, 2 channels), and under it per
//              voice the envelopes "ENV1", "ENV2", the LFO "LFO1", the
//              mapper "MMap1", the voice engine "PhsIV" with its parameter
//              modules "Osc1", "Osc2", "Multi1", "Multi2", "Filt1", "Lag1",
//              the voice mixers "VCA1", "VCA2";
//   main loop  "Seq1: Sequencer1", "Scope1: Scope1", "Delay1: Delay".
//
// Thread contract: construction, engage (createModules, configureProduct,
// reloadState) and destruction on the thread that opens the instance (the
// host's main thread); afterwards as ZT_AudioMan.
#pragma once

#include <cstdint>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"

class Pulsemire_AudioMan : public ZT_AudioMan {
public:
    // The version the description and the VST3 factory report.
    static constexpr int32_t kMajor = 1, kMinor = 0, kPatch = 2;

    // setPluginID may throw; the base part is then destroyed and the
    // exception passes on to the front end.
    explicit Pulsemire_AudioMan(int32_t pluginID);
    ~Pulsemire_AudioMan() override;

    void createModules() override;
    void configureProduct() override;
    // The product's id: the built-in default patch (Pulsemire_DefaultPatch.h)
    // through setStateInfo; any other id: nothing.
    void reloadState() override;
    // Engage's last step before the timer: the preferences (none yet), then
    // the default patch, so that a new instance plays it before a host
    // restores any state.
    void loadPreferences() override;

    // The NKS controller pages: the parameter groups the VST3 front end
    // shows as units, one per module. Each module with published parameters
    // gets pages of `slotsPerPage` places (at most 8) named after its long
    // name ("Env1", then "Env1 2", ...), each page one section of that name,
    // the places its published parameters in published order under their
    // long names. Any other id: none. Main thread.
    void getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                             std::vector<ZT_ControllerLayoutPage>& pages) override;

    // "1.0.2", filled by every product-id constructor.
    static const char* versionText();
    bool isProduct() const { return m_pluginID == kProductID; }

    static constexpr int32_t kProductID = ZT_PluginDefinitions::kProductCode;  // 'VrPm'
};
