// PNG encoding of the renderer's pixels, through libpng: the screenshot
// tool's output (which ZT_WholeFile.h writes).
//
// Input: 8-bit RGBA, red, green, blue, alpha, premultiplied by alpha, rows
// top to bottom without padding (the drawing context's layout). Output: an
// 8-bit RGBA PNG with straight alpha (colour = round(premultiplied * 255 /
// alpha); a fully transparent pixel is stored as 0, 0, 0, 0), which the
// decoder (ZT_PngDecoder.h) reads back to the same premultiplied bytes for
// every opaque pixel.
//
// Thread contract: any thread; calls share no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZT_Platform {

// The PNG file's bytes; false (and a reason) when libpng refuses.
bool encodePng(int width, int height, const uint8_t* premultipliedRgba, std::vector<uint8_t>& png,
               std::string& error);

}  // namespace ZT_Platform
