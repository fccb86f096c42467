// ZT_View_Pane: the editor's general container of child controls, and the
// class of the editor's root control "editRootControl".
//
// So far the pane is a plain container: one layer, the port "LayerMem",
// the colour slots "Background", "Border", "BackHighlight" and "Tint" and
// the graphic slot "PaneBackground"; it paints nothing of its own and its
// children paint inside it. Named layers and their switching, collapsing,
// the offscreen buffer, compositing and the pane's menus extend this class
// with the pane's own part of the editor.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ZT_ViewControl.h"

class ZT_View_Pane : public ZT_ViewControl {
public:
    // The registry's factory for "Pane": named "Pane %d".
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    ZT_View_Pane(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return "Pane"; }
};
