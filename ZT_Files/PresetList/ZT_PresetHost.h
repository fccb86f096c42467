// The preset list's door to the engine: the operations of the running plug-in
// format's view interface that the preset list model, the preset loader and
// the preset folders call. The editor's view interface (ZT_View_Interface)
// implements it; tests implement it over a real engine.
//
// It lives in the file layer, below the editor, so that the list model and
// the folder tree run without an editor: everything they ask of the engine
// goes through these operations and nothing else.
//
// Thread contract: main (GUI) thread for every operation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"

struct ZT_ProcessDescription;

class ZT_PresetHost : public ZT_IParameterProvider {
public:
    // Hands a patch text to the engine. With the name of a module preset
    // list the text is that module's state; any other name ("Presets")
    // applies it to the whole patch. `mode` is 0.
    virtual void setStateInfo(const char* bytes, int32_t length, const char* moduleName,
                              int32_t mode) = 0;
    // The engine's state text: with "Presets" the whole instance's, with a
    // module's name that module's.
    virtual std::vector<uint8_t> getStateInfo(const char* moduleName) = 0;

    // (module short name, parameter short name) -> the record, or null.
    virtual ZT_parameter* findParameter(const char* moduleName, const char* parameterName) = 0;
    // A pointer to the parameter's current value; for the complex text
    // parameters of "PCore" ("PFile", "PFold", "DFold") a zero-terminated
    // text.
    virtual void* getParameterValue(int32_t index) = 0;
    using ZT_IParameterProvider::getParameterValue;
    // Sets a parameter as if a control had changed it; for a text parameter
    // `value` points to its text block.
    virtual void view_setParameter(int32_t index, void* value) = 0;
    // Copies `text` into a zeroed block of the parameter's size (cut to fit,
    // always terminated) and sends it through view_setParameter.
    virtual void setComplexParameterText(ZT_parameter* parameter, const char* text);
    // The module whose long name is `name`, or null.
    virtual ZT_parameterModuleInfo* findModuleByLongName(const char* name) = 0;
    // Re-reads a module's values into its controls.
    virtual void updateModuleControls(int32_t moduleIndex) = 0;

    // An InterCom text message to the engine ("AudioMan",
    // "PRESET_CHANGED_VIA_GUI", "").
    virtual void sendInterComMessage(const char* addressee, const char* subject,
                                     const char* body) = 0;
    virtual void getProcessDescription(ZT_ProcessDescription& description) = 0;

    // The format presets are saved in: 0 the host's native format, 3 NKS,
    // 45 ".repatch", anything else ".vpt"; and the native format's extension
    // as the front end gives it (perhaps without its dot).
    virtual int32_t getPresetFormat() = 0;
    virtual std::string getPresetExtension() = 0;

    // The current state as a preset file of the host's native format for
    // `path`, the ".repatch" document, and the engine's controller pages
    // (none where the engine or the format gives none).
    virtual std::vector<uint8_t> createNativePreset(const std::string& path) {
        (void)path;
        return {};
    }
    virtual std::vector<uint8_t> createJukeboxPatch() { return {}; }
    virtual void getControllerLayout(std::vector<ZT_ControllerLayoutPage>& pages) { pages.clear(); }

    // Opens an undo step of the whole sound state (and the main list's
    // current preset) labelled `label` ("preset") in the open undo group.
    virtual void addStateUndoStep(const char* label) = 0;

protected:
    ~ZT_PresetHost() override = default;
};
