// The poll of a display-only value on the editor's timer: meters, fader
// banks, displays and sliders read the engine's current value through the
// view interface instead of being notified, and never from the audio
// thread.
//
// Thread contract: main (GUI) thread, in a control's timer.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

namespace ZT_ControlPolling {

// The current value of `parameter` (a float value) through `control`'s
// view interface; false without a parameter, an interface or a value, or
// (with `visibleOnly`) while the control is hidden.
inline bool currentValue(ZT_ViewControl& control, const ZT_parameter* parameter, float& value,
                         bool visibleOnly = true) {
    ZT_ViewMan* vm = control.getViewMan();
    ZT_View_Interface* door = vm != nullptr ? vm->getViewInterface() : nullptr;
    if (parameter == nullptr || door == nullptr || (visibleOnly && !control.isVisible(false)))
        return false;
    const void* current = door->getParameterValue(parameter->ParamID);
    if (current == nullptr) return false;
    std::memcpy(&value, current, sizeof value);
    return true;
}

}  // namespace ZT_ControlPolling
