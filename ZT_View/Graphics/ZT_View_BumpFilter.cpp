/*
 * Turns the alpha channel of a painted surface into a lit relief. paintFilter of the base class
 * reaches applyEffect, which runs bumpPixels between log lines. For each pixel, the normals of
 * eight small triangles around it are averaged into one, and its tilt towards the light decides
 * how much white or black is laid over the pixel.
 */
#include "ZT_View/Graphics/ZT_View_BumpFilter.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>

using namespace ZT_Graphics;

namespace {

struct Vec3 {
    float x, y, z;
};

// A zero or NaN length yields the normal of a flat surface instead of a division by zero.
Vec3 normalised(Vec3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return {0.0f, 0.0f, 1.0f};
    return {v.x / length, v.y / length, v.z / length};
}

// The eight triangles of the 3 x 3 neighbourhood (points numbered row by
// row from the top left).
constexpr int kTriangles[8][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2},
                                  {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}};

}  // namespace

ZT_View_BumpFilter::ZT_View_BumpFilter(ZT_ViewMan* viewMan, const ZT_Rect& bounds)
    : ZT_View_GraphicFilter(viewMan, bounds, "BumpFilter") {}

// The caller's list needs room for two descriptors, and the return value tells how many were
// written.
int ZT_View_BumpFilter::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("highLight", &highLight, 0, 10, 0.5f, 0.01f);
    list[1] = ZT_PropertyDescriptor::makeFloat("shade", &shade, 0, 10, 0.5f, 0.01f);
    return 2;
}

// The dirty rectangle is ignored: each call processes the target's whole pixel area.
void ZT_View_BumpFilter::applyEffect(ZT_Context* target, const ZT_Rect&, const ZT_FilterSite&) {
    runLogged(target, "Bump on NULL", "start bump", "finish bump", [&] { bumpPixels(target); });
}

void ZT_View_BumpFilter::bumpPixels(ZT_Context* context) {
    uint8_t* pixels = context != nullptr ? context->getPixels() : nullptr;
    if (pixels == nullptr) return;
    const int w = context->getPixelWidth(), h = context->getPixelHeight();
    const int stride = context->getPixelStride();
    // Positions outside the image have height 0, so opaque pixels along the border get a slope as
    // if the shape ended there.
    auto alphaAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return pixels[(static_cast<size_t>(y) * stride + x) * 4 + 3] / 255.0f;
    };
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            Vec3 point[9];
            for (int k = 0; k < 9; ++k) {
                const int dx = k % 3 - 1, dy = k / 3 - 1;
                point[k] = {static_cast<float>(dx), static_cast<float>(dy),
                            alphaAt(j + dx, i + dy)};
            }
            Vec3 sum = {0.0f, 0.0f, 0.0f};
            for (const auto& t : kTriangles) {
                const Vec3 a = point[t[0]], b = point[t[1]], c = point[t[2]];
                const Vec3 u = {b.x - c.x, b.y - c.y, b.z - c.z};
                const Vec3 v = {a.x - b.x, a.y - b.y, a.z - b.z};
                const Vec3 n = normalised(
                    {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
                // Each normal has unit length before it is added, so a steep triangle weighs no
                // more than a flat one.
                sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
            }
            const Vec3 n = normalised(sum);
            // Light from the top left, level with the surface.
            const float s = -0.70710677f * (n.x + n.y);
            const bool lit = s >= 0.0f;
            const float t = std::min(1.0f, lit ? s * highLight : -s * shade);
            // The cap on t above limits strong settings to full cover. For t = 0.5, over is 127
            // and keep 128: a colour of 100 becomes 127 + 50 = 177 when lit and 50 when shaded.
            const int over = std::clamp(truncToInt(t * 255.0f), 0, 255), keep = 255 - over;
            uint8_t* p = pixels + (static_cast<size_t>(i) * stride + j) * 4;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((lit ? over : 0) + ((p[c] * keep + 127) >> 8));
            // Alpha gains the overlay's cover in both cases, because black is as opaque as white.
            p[3] = static_cast<uint8_t>(over + ((p[3] * keep + 127) >> 8));
        }
    }
}
