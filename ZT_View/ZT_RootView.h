// ZT_RootView: the root view of the built-in GUI editor, the container
// "root" under "editRootControl" whose descendants are the controls of the
// editable GUI script. So far it is only that container; the GUI editor's
// grid, transform settings, panes and menu extend it.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ZT_ViewControl.h"

class ZT_RootView : public ZT_ViewControl {
public:
    ZT_RootView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
};
