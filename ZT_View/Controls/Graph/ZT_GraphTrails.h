// The trail effects of the data graphs' offscreen pictures, on the raw
// pixels of a drawing context: premultiplied RGBA8, one 32-bit word per
// pixel with red in the low byte and alpha in the high byte (the
// renderer's own order, not cairo's ARGB32).
//
// Recolouring with a factor k keeps only a green glow of a pixel's alpha A:
// red a/2, green a, blue a/2, alpha a, with a = (A k) >> 8 and
// a/2 = (A k) >> 9 (k below 256 fades the trail on every render).
//
// Thread contract: any thread; the pixels belong to the caller.
#pragma once

#include <cstdint>

namespace ZT_GraphTrails {

inline uint32_t recolour(uint32_t pixel, uint32_t factor) {
    const uint32_t alpha = pixel >> 24;
    const uint32_t a = ((alpha * factor) >> 8) & 0xFF, half = ((alpha * factor) >> 9) & 0xFF;
    return half | (a << 8) | (half << 16) | (a << 24);
}

// Every pixel of the `width` x `height` words (rows `stride` words apart).
void recolourAll(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, uint32_t factor);

// The wind drift: pixel (x, y) takes pixel (x - 2, y + 2) recoloured with
// 220 for x from width - 2 down to 2, and 0 at x = 1, for rows 0 to
// height - 3; the last column and the row height - 2 keep their pixels;
// then the bottom row and the left column become 0. Nothing for a surface
// narrower than 3 pixels; no row moves on one lower than 3.
void windDrift(uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

// The multi data graph's tint with the "Blur" colour (channels 0 to 1):
// alpha a' = a x A, each colour c' = min(c x 2C, a'), truncated.
uint32_t tint(uint32_t pixel, const float rgba[4]);
void tintAll(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const float rgba[4]);

// The multi data graph's wind: pixel (x, y) takes pixel (x - 2, y - 2)
// tinted (0 where that lies outside) for x from width - 2 down to 1 and y
// from 0 to height - 3; the last column and the row height - 2 keep their
// pixels; then the bottom row and the left column become 0. Nothing for a
// surface smaller than 3 x 3.
void windDriftTinted(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                     const float rgba[4]);

}  // namespace ZT_GraphTrails
