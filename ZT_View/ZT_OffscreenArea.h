// An offscreen buffer that covers a rectangle of the view: the buffers of
// panes and surfaces, which their children paint into with their view
// coordinates and which are then drawn into the window.
//
// The buffer holds device pixels at the GUI scale (a pane cached at 200 %
// is as sharp as one painted straight into the window): its size is the
// rectangle's times the scale, truncated, and its origin the rectangle's
// corner times minus the scale.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

class ZT_Context;
class ZT_ViewMan;

namespace ZT_OffscreenArea {

// `buffer` (made through the view manager when null) sized and placed over
// `area` at `scale`; null when the view manager makes none.
ZT_Context* fit(ZT_ViewMan* viewMan, ZT_Context* buffer, const ZT_Rect& area, float scale);
// Draws the buffer over `area` into `target` with `mode` (0: the target's).
void drawInto(ZT_Context* buffer, const ZT_Rect& area, ZT_Context* target, int mode);

}  // namespace ZT_OffscreenArea
