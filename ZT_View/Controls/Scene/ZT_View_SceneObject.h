// ZT_View_SceneObject: what lights and lit primitives share as controls.
// Both are scene objects (flag 0x10000: the GUI editor prints their name
// over them, a pane painting its children registers them in its buffer's
// lists), draw over their parent's bounds, and consume their own GUI-edit
// commands (command Action from the context menu, and command Action with an
// argument of 50 or more from menu 0) without effect.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_SceneObject : public ZT_ViewControl {
public:
    static constexpr uint32_t kSceneFlag = 0x10000;

    ZT_View_SceneObject(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
        : ZT_ViewControl(viewMan, bounds) {}

    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    // The parent's bounds, or its own without a parent.
    ZT_Rect getDrawBounds() override;
};
