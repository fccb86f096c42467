// The GUI editor's deletion as the link tests need it: a control deleted
// with the Delete key stays alive, detached and marked disposed, while its
// deletion can be undone, and is freed when that step leaves the history
// of ten. Only then does it announce its removal (message 38), so a
// control that kept a pointer to it and did not listen reads freed memory
// at its next tick, paint, click or save (AddressSanitizer reports it).
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

namespace ZT_Test {

// Deletes `control` as the Delete key does, then records ten more steps
// (moves of `mover`, a control that stays), after which the deletion has
// left the history and the control is freed.
inline void deleteThroughHistory(ZT_ViewMan& vm, ZT_ViewControl* control, ZT_ViewControl* mover) {
    control->deleteWithUndo();
    vm.closeUndoGroup();
    for (int i = 0; i < 10; ++i) {
        mover->recordUndo("move", 1, false, false);
        mover->moveBy(false, false, i % 2 == 0 ? 1.0f : -1.0f, 0.0f);
        vm.closeUndoGroup();
    }
}

}  // namespace ZT_Test
