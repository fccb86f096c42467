// The whole editor painted afresh into its graphics context, as a PNG: the
// pictures the controls' look tests hold against their goldens.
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
    const uint8_t* pixels = c->getPixels();
    const int stride = c->getPixelStride();
    return ZT_Test::encodePng({c->getPixelWidth(), c->getPixelHeight(), ZT_Test::kPngRGBA, 8, false},
                              [&](int x, int y, int ch) -> uint32_t {
                                  return pixels[(static_cast<size_t>(y) * stride + x) * 4 + ch];
                              });
}

}  // namespace ZT_ControlsTest
