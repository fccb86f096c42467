// The whole editor painted afresh into its graphics context, as a PNG: the
// pictures the controls' look tests hold against their goldens; and where
// a context holds paint.
#pragma once

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/support/PngWriter.h"

#include <cstdint>
#include <string>

namespace ZT_ControlsTest {

inline std::string editorPicture(ZT_ViewMan& vm) {
    ZT_Context* c = vm.getGraphicsContext();
    c->clear();
    vm.redrawAll();
    return ZT_Test::encodePngRgba8(c->getPixelWidth(), c->getPixelHeight(), c->getPixels(),
                                   static_cast<size_t>(c->getPixelStride()) * 4);
}

// Whether any pixel of columns x0 .. x1 - 1 (of rows y0 .. y1 - 1; all
// rows when y1 is 0) of the context is painted (alpha above 0).
inline bool paintedIn(ZT_Context& c, int x0, int x1, int y0 = 0, int y1 = 0) {
    const uint8_t* pixels = c.getPixels();
    if (y1 <= 0) y1 = c.getPixelHeight();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixels[(static_cast<size_t>(y) * c.getPixelStride() + x) * 4 + 3] != 0) return true;
    return false;
}

}  // namespace ZT_ControlsTest
