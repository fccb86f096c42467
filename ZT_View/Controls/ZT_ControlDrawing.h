// Drawing steps several controls share.
//
// Thread contract: main (GUI) thread, inside painting.
#pragma once

#include "ZT_View/Graphics/ZT_Context.h"

namespace ZT_ControlDrawing {

// `fill` over the bounds and `frame` around them, inset by half a point
// with a line of 1; a missing colour is left out.
inline void fillAndFrame(ZT_Context* context, const ZT_Rect& bounds, ZT_Colour* fill,
                         ZT_Colour* frame) {
    if (fill != nullptr) {
        ZT_Rect r = bounds;
        context->setColour(fill);
        context->fillRect(&r);
    }
    if (frame != nullptr) {
        ZT_Rect r = {bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->setColour(frame);
        context->strokeRect(&r, 1.0f);
    }
}

}  // namespace ZT_ControlDrawing
