// Compositing one context's pixels into another's: pane caches into the
// window, layers into their workbench.
//
// The equal-size normal-mode path is the one a pane cache takes every
// frame: a plain row loop, no per-pixel calls. The other paths (any other
// mode, or a scaled copy) go through blendPixel per pixel.
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ZT_Graphics;

// Resolves the mode and checks both pixel buffers, then leaves the work to blendInto, which
// repeats these checks because it can also be called directly. Mode 0 stands for the target's own
// blend mode.
void ZT_Context::drawInto(ZT_Context* target, ZT_Rect* destination, int mode) {
    if (target == nullptr || destination == nullptr) return;
    if (mode == 0) mode = target->getBlendMode();
    if (m_pixels != nullptr && target->getPixels() != nullptr) blendInto(target, destination, mode);
}

// Finds the target area covered by both destination and clip, then takes one of three paths: a row
// copy, nearest pixel or bilinear. The destination is already in target pixels relative to the
// target's origin, so only the clip is multiplied by the scale factor.
void ZT_Context::blendInto(ZT_Context* target, ZT_Rect* destination, int mode) {
    if (target == nullptr || destination == nullptr) return;
    if (mode == 0) mode = target->getBlendMode();
    uint8_t* dst = target->getPixels();
    if (m_pixels == nullptr || dst == nullptr) return;
    if (mode < 0 || mode >= kNumBlendModes) return;
    const ZT_Rect R = *destination;
    const float s = target->getScaleFactor();
    const ZT_Rect clip = target->getClipRect();
    const vec2 origin = target->getOrigin();
    const float Px = origin.x + R.x, Py = origin.y + R.y;
    // NaN or infinite values must stop here, before the conversions to int below.
    if (!std::isfinite(Px) || !std::isfinite(Py) || !std::isfinite(R.w) || !std::isfinite(R.h))
        return;
    // Starts round down and ends round up, so partly touched pixels count. With a wide clip, Px =
    // 10.5 and R.w = 20 give columns 10 to 30 (endX = 31).
    int startX = floorToInt(std::max(clip.x * s, Px));
    int endX = ceilToInt(std::min((clip.x + clip.w) * s, Px + R.w));
    int startY = floorToInt(std::max(clip.y * s, Py));
    int endY = ceilToInt(std::min((clip.y + clip.h) * s, Py + R.h));
    if (endX <= startX || endY <= startY) return;

    const int targetWidth = target->getPixelWidth(), targetHeight = target->getPixelHeight();
    const int targetStride = target->getPixelStride();
    // Destination pixels outside the target are neither read nor written.
    const int baseX = truncToInt(Px), baseY = truncToInt(Py);
    // Offset of the first visible pixel from the destination's corner. A clip that cuts off the
    // left 5 pixels gives ox = 5, so reading starts at source column 5 instead of 0.
    const int ox = startX - baseX, oy = startY - baseY;
    const int areaW = endX - startX, areaH = endY - startY;
    // Source pixels per destination pixel: a source 200 wide drawn 100 wide gives 2.
    const float scaleX = static_cast<float>(m_width) / R.w;
    const float scaleY = static_cast<float>(m_height) / R.h;
    // Strides count pixels, so the factor 4 for bytes comes last. Callers must skip a null result.
    auto targetPixel = [&](int x, int y) -> uint8_t* {
        int tx = baseX + x, ty = baseY + y;
        if (tx < 0 || ty < 0 || tx >= targetWidth || ty >= targetHeight) return nullptr;
        return dst + (static_cast<size_t>(ty) * targetStride + tx) * 4;
    };
    // Reads outside the source give transparent black, so bilinear neighbours past the last row or
    // column fade out the edge.
    auto sourcePixel = [&](int x, int y, uint8_t out[4]) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
            std::memset(out, 0, 4);
            return;
        }
        std::memcpy(out, m_pixels + (static_cast<size_t>(y) * m_stride + x) * 4, 4);
    };

    const bool sameSize = std::fabs(R.w - m_width) <= 0.2f && std::fabs(R.h - m_height) <= 0.2f;
    // The ratio test matters for small sources: 5 pixels drawn 5.1 wide pass the size test, but 5
    // / 5.1 = 0.98 sends them to the nearest-pixel path.
    if (sameSize && std::fabs(scaleX - 1.0f) <= 0.01f && std::fabs(scaleY - 1.0f) <= 0.01f &&
        mode == kBlendNormal) {
        // Source pixel (x, y) onto target pixel (baseX + x, baseY + y),
        // limited to both buffers.
        int x0 = std::max({ox, 0, -baseX});
        int x1 = std::min({ox + areaW, m_width, targetWidth - baseX});
        int y0 = std::max({oy, 0, -baseY});
        int y1 = std::min({oy + areaH, m_height, targetHeight - baseY});
        // The x1 > x0 test keeps an empty or negative pixel count from reaching sourceOverRow.
        for (int y = y0; y < y1 && x1 > x0; ++y)
            ZT_Graphics::sourceOverRow(
                dst + (static_cast<size_t>(baseY + y) * targetStride + baseX + x0) * 4,
                m_pixels + (static_cast<size_t>(y) * m_stride + x0) * 4, x1 - x0);
        return;
    }
    if (sameSize) {
        // Nearest source pixel.
        for (int y = oy; y < oy + areaH; ++y) {
            for (int x = ox; x < ox + areaW; ++x) {
                uint8_t* d = targetPixel(x, y);
                if (d == nullptr) continue;
                uint8_t src[4];
                // Adding 0.5 rounds to the nearest pixel: x = 4 at scale 0.98 gives 3.92, which
                // would otherwise truncate to column 3.
                sourcePixel(truncToInt(static_cast<float>(x) * scaleX + 0.5f),
                            truncToInt(static_cast<float>(y) * scaleY + 0.5f), src);
                blendPixel(d, src, mode);
            }
        }
        return;
    }
    // Bilinear: four neighbours weighted by the fractions (8 bits each).
    for (int y = oy; y < oy + areaH; ++y) {
        float sy = static_cast<float>(y) * scaleY;
        int iy = floorToInt(sy);
        int fy = truncToInt((sy - static_cast<float>(iy)) * 255.0f);
        for (int x = ox; x < ox + areaW; ++x) {
            uint8_t* d = targetPixel(x, y);
            if (d == nullptr) continue;
            float sx = static_cast<float>(x) * scaleX;
            int ix = floorToInt(sx);
            int fx = truncToInt((sx - static_cast<float>(ix)) * 255.0f);
            // Order: upper left, upper right, lower left, lower right. fx = 127 and fy = 0 give
            // 127, 126, 0, 0.
            const int w[4] = {((255 - fx) * (255 - fy)) >> 8, (fx * (255 - fy)) >> 8,
                              ((255 - fx) * fy) >> 8, (fx * fy) >> 8};
            uint8_t n[4][4];
            sourcePixel(ix, iy, n[0]);
            sourcePixel(ix + 1, iy, n[1]);
            sourcePixel(ix, iy + 1, n[2]);
            sourcePixel(ix + 1, iy + 1, n[3]);
            uint8_t src[4];
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                // Adding 127 rounds each product before the shift. With those weights, 100 and 200
                // give 50 + 98 = 148.
                for (int k = 0; k < 4; ++k) sum += (n[k][c] * w[k] + 127) >> 8;
                src[c] = static_cast<uint8_t>(std::min(sum, 255));
            }
            blendPixel(d, src, mode);
        }
    }
}
