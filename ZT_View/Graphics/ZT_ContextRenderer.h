// Internal to the software renderer: the pieces of ZT_Context's drawing
// that more than one of its source files use. Not for callers of the
// context.
#pragma once

#include "ZT_View/Graphics/ZT_Context.h"

struct ZT_ContextRenderer {
    // The paint the fillers use: a missing one is logged and replaced by the
    // context's own colour.
    static ZT_Colour* requirePaint(ZT_Context& context);
};
