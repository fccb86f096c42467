// Turned and faded drawing of a pixel context. The straight case (angle 0,
// alpha 1) is the pane compositor's own (blendInto); this file adds only the
// inverse mapping for the rest. Positive angles turn counter-clockwise on
// screen, as the platform context turns images and as the in-between
// frames of knob strips expect (their angles are negative for a knob that
// turns clockwise): each target pixel centre is turned back into
// the source rectangle and sampled bilinearly from its four neighbours, with
// transparent black outside the source, so that the turned edges fade over
// one source pixel instead of stair-stepping. Weights are 8-bit fixed point,
// so the result is the same on every machine (the goldens compare bytes).
#include "ZT_View/Graphics/ZT_ImageDraw.h"

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_ImageCache.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZT_Graphics {

void drawTransformed(ZT_Context& source, ZT_Context& target, const ZT_Rect& rect,
                     float angleDegrees, float alpha) {
    const uint8_t* src = source.getPixels();
    uint8_t* dst = target.getPixels();
    if (src == nullptr || dst == nullptr || !(alpha > 0.0f)) return;
    const float scale = target.getScaleFactor();
    if (angleDegrees == 0.0f && alpha >= 1.0f) {
        ZT_Rect destination = {rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale};
        source.blendInto(&target, &destination, 0);
        return;
    }

    const vec2 origin = target.getOrigin();
    const double w = static_cast<double>(rect.w) * scale, h = static_cast<double>(rect.h) * scale;
    const double cx = static_cast<double>(rect.x) * scale + origin.x + w / 2;
    const double cy = static_cast<double>(rect.y) * scale + origin.y + h / 2;
    const int sw = source.getPixelWidth(), sh = source.getPixelHeight();
    const int sourceStride = source.getPixelStride();
    if (!(w > 0.0 && h > 0.0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) ||
        !std::isfinite(h) || !std::isfinite(angleDegrees) || sw <= 0 || sh <= 0)
        return;

    const double radians = static_cast<double>(angleDegrees) * (std::numbers::pi / 180.0);
    const double c = std::cos(radians), s = std::sin(radians);
    // Bounding box of the turned rectangle, one pixel wider for the fade.
    const double ex = std::fabs(c) * w / 2 + std::fabs(s) * h / 2 + 1.0;
    const double ey = std::fabs(s) * w / 2 + std::fabs(c) * h / 2 + 1.0;
    const ZT_Rect clip = target.getClipRect();
    const int x0 = std::max({floorToInt(cx - ex), floorToInt(clip.x * scale), 0});
    const int x1 = std::min(
        {ceilToInt(cx + ex), ceilToInt((clip.x + clip.w) * scale), target.getPixelWidth()});
    const int y0 = std::max({floorToInt(cy - ey), floorToInt(clip.y * scale), 0});
    const int y1 = std::min(
        {ceilToInt(cy + ey), ceilToInt((clip.y + clip.h) * scale), target.getPixelHeight()});

    const double kx = sw / w, ky = sh / h;
    const int fade = truncToInt(std::min(alpha, 1.0f) * 256.0f);
    const int mode = target.getBlendMode();
    const int targetStride = target.getPixelStride();
    auto sample = [&](int x, int y) -> const uint8_t* {
        static const uint8_t kClear[4] = {0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= sw || y >= sh) return kClear;
        return src + (static_cast<size_t>(y) * sourceStride + x) * 4;
    };
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            // Turn the pixel centre back by the angle: a positive angle turns
            // the image counter-clockwise on screen (y grows downward).
            const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
            const double u = dx * c - dy * s, v = dx * s + dy * c;
            const double fx = (u + w / 2) * kx - 0.5, fy = (v + h / 2) * ky - 0.5;
            if (!(fx > -1.0 && fy > -1.0 && fx < sw && fy < sh)) continue;
            const int ix = floorToInt(fx), iy = floorToInt(fy);
            const int wx = truncToInt((fx - ix) * 256.0), wy = truncToInt((fy - iy) * 256.0);
            const uint8_t* n[4] = {sample(ix, iy), sample(ix + 1, iy), sample(ix, iy + 1),
                                   sample(ix + 1, iy + 1)};
            const int weight[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy,
                                   wx * wy};
            uint8_t pixel[4];
            for (int k = 0; k < 4; ++k) {
                int sum = 0;
                for (int j = 0; j < 4; ++j) sum += n[j][k] * weight[j];
                pixel[k] = static_cast<uint8_t>((((sum + 32768) >> 16) * fade + 128) >> 8);
            }
            if (pixel[3] == 0) continue;
            blendPixel(dst + (static_cast<size_t>(py) * targetStride + px) * 4, pixel, mode);
        }
    }
}

}  // namespace ZT_Graphics

void ZT_Context::drawImage(const ZT_DecodedImage& image, const ZT_Rect& rect, float angleDegrees,
                           float alpha) {
    ZT_Graphics::drawTransformed(image.pixels(), *this, rect, angleDegrees, alpha);
}
