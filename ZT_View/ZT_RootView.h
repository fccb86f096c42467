// ZT_RootView: the root view of the built-in GUI editor, the container
// "root" under "editRootControl" whose descendants are the controls of the
// editable GUI script. So far it is that container and its grid snap; the
// GUI editor's transform settings, panes and menu extend it.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_RootView : public ZT_ViewControl {
public:
    ZT_RootView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // The GUI editor's grid (off at first).
    void setGrid(bool on, float spacing);
    bool isGridOn() const { return m_gridOn; }
    // With the grid on, each coordinate of `point` within 8 units of a
    // whole multiple of the spacing (the quotient truncated toward zero)
    // snaps: its correction goes into that component of `offset` and the
    // answer is true. Components that do not snap are left as they were.
    bool gridSnap(const vec2& point, vec2* offset) const;

private:
    bool m_gridOn = false;
    float m_gridSpacing = 10.0f;
};
