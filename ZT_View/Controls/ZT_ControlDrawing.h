// Drawing steps several controls share.
//
// Thread contract: main (GUI) thread, inside painting.
#pragma once

#include "ZT_View/Graphics/ZT_Context.h"

#include <cmath>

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

// The bar of a slider, fader or meter inside `inner`: from the zero line
// (where the value 0 lies for a range starting at `minimum`) to `value`;
// vertical bars grow up for positive values, horizontal ones right for
// values of 0 and more. `range` must not be 0.
inline ZT_Rect valueBar(const ZT_Rect& inner, float value, float minimum, float range,
                        bool vertical) {
    if (vertical) {
        const float zero = inner.y + inner.h + minimum * inner.h / range;
        const float length = std::fabs(value / range) * inner.h;
        return {inner.x, value > 0.0f ? zero - length : zero, inner.w, length};
    }
    const float zero = inner.x - minimum * inner.w / range;
    const float length = std::fabs(value / range) * inner.w;
    return {value >= 0.0f ? zero : zero - length, inner.y, length, inner.h};
}

}  // namespace ZT_ControlDrawing
