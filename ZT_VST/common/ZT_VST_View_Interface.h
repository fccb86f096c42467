// What the VST 2.4 effect asks of its editor's view interface: the three
// calls through which values, preset names and preset changes that did not
// come from the editor reach the controls.
//
// The effect reaches a view interface only while an editor is open
// (ZT_VST_base::getViewInterface). The editor itself is not part of the
// effect yet: the effect reports no editor, so no view interface exists and
// these calls are never made. The editor's view interface implements them.
//
// Thread contract: the host's main thread, like the editor.
#pragma once

#include <cstdint>

class ZT_VST_View_Interface {
public:
    virtual ~ZT_VST_View_Interface() = default;

    // A value changed outside the editor: `value` points at the plain value
    // (a float) or, for a complex parameter, at its block. With `published`
    // the index is a published number, else an internal index.
    virtual void extern_setParameter(int32_t index, const void* value, bool published) = 0;
    // The host named the program.
    virtual void externSetPresetName(const char* name) = 0;
    // A state or a MIDI program replaced the preset.
    virtual void presentPresetChanged() = 0;
};
