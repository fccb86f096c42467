// ZT_VST_View_Interface: the VST 2.4 editor's door to the engine. It
// reaches the engine directly through the effect, turns editor edits into
// engine values plus VST automation (setParameterAutomated with the
// normalised value, which the host hears as audioMasterAutomate), gestures
// into audioMasterBeginEdit / audioMasterEndEdit, and host preset names
// into selections of the "Presets" list. The tables and the FXP program
// file come from ZT_Base_View_Interface.
//
// The effect calls three operations while an editor is open
// (ZT_VST_base::getViewInterface): extern_setParameter for values that did
// not come from the editor, externSetPresetName when the host names the
// program, presentPresetChanged when a state or a MIDI program replaced
// the preset. The object lives as long as the editor object (the
// effect's), so a host's audio thread that still holds it while the editor
// closes never reaches freed memory; what it posts then waits in the
// door's queue for the next opening.
//
// Thread contract: the host's main thread, with ZT_View_Interface's
// exceptions (extern_setParameter and presentPresetChanged from any
// thread, queued).
#pragma once

#include "ZT_View/Interface/ZT_Base_View_Interface.h"

class ZT_VST_Editor;

class ZT_VST_View_Interface : public ZT_Base_View_Interface {
public:
    explicit ZT_VST_View_Interface(ZT_VST_Editor* editor);
    ~ZT_VST_View_Interface() override;

    ZT_AudioMan* getAudioMan() override;
    // Asks the host for the new size (pixels) through the editor.
    void setSize(int32_t width, int32_t height) override;
    void view_setParameter(int32_t index, void* value) override;
    void setParameterGesture(int32_t index, bool begin) override;
    void* getNativeView() override { return nullptr; }
    // The controls refresh, the name shows, and the effect takes it as its
    // program name.
    void nativePresetChanged(const char* name) override;
    void setStateInfo(const void* data, int32_t size, const char* moduleName,
                      int32_t flags = 0) override;

    bool stateChangedByEditor() const { return m_stateChangedByEditor; }
    void clearStateChangedByEditor() { m_stateChangedByEditor = false; }

private:
    ZT_VST_Editor* m_editor;
    bool m_stateChangedByEditor = false;
};
