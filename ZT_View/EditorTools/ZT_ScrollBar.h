// ZT_ScrollBar: the scroll bar a list view embeds to scroll its content
// along one axis. A plain record and three functions, called from the
// owner's mouse and draw operations: a press on the thumb starts a drag, a
// press on the track jumps by the pointer's distance from the track's
// centre, a drag moves the position in whole steps (content / visible units
// per pixel, so the thumb follows the pointer), and drawing paints track
// and thumb only while the content does not fit.
//
// The owner sets orientation, step, content size, viewport and track, and
// sets `thumbStale` whenever it changes any of them.
//
// Thread contract: main (GUI) thread, like its owner.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

class ZT_Colour;
class ZT_Context;

struct ZT_ScrollBar {
    enum Orientation : int { kVertical = 0, kHorizontal = 1 };

    int orientation = kVertical;
    float position = 0;  // 0 .. max(0, content - visible), a whole multiple of step
    float step = 1;
    float contentSize = 0;            // along the axis
    ZT_Rect viewport = {0, 0, 0, 0};  // its size along the axis is the visible size
    ZT_Rect track = {0, 0, 0, 0};
    ZT_Rect thumb = {0, 0, 0, 0};
    vec2 dragStart = {0, 0};
    bool dragging = false;
    float positionAtDragStart = 0;
    bool tracking = false;
    bool thumbStale = true;

    float visibleSize() const { return orientation == kVertical ? viewport.h : viewport.w; }

    // A press: true when it moved the position (a jump on the track);
    // `onThumb` tells whether it started a thumb drag.
    static bool mouseDown(ZT_ScrollBar& bar, const vec2& point, bool* onThumb);
    // A drag step: true when the position changed.
    static bool dragTo(ZT_ScrollBar& bar, const vec2& point);
    // Track (and its frame) and thumb, clipped to the viewport; nothing
    // without a thumb colour or while the content fits.
    static void draw(ZT_ScrollBar& bar, ZT_Context* context, ZT_Colour* trackColour,
                     ZT_Colour* frameColour, ZT_Colour* thumbColour);
    static void updateThumb(ZT_ScrollBar& bar);
};
