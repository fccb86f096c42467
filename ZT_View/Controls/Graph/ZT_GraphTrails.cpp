// The trail effects' pixel passes (see the header for the pixel words).
#include "ZT_View/Controls/Graph/ZT_GraphTrails.h"

#include <algorithm>

namespace ZT_GraphTrails {

void recolourAll(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, uint32_t factor) {
    if (pixels == nullptr) return;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) row[x] = recolour(row[x], factor);
    }
}

void windDrift(uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (pixels == nullptr || width < 3) return;
    const auto at = [&](int32_t x, int32_t y) -> uint32_t& {
        return pixels[static_cast<int64_t>(y) * stride + x];
    };
    if (height >= 3)
        for (int32_t x = width - 2; x >= 1; --x)
            for (int32_t y = 0; y <= height - 3; ++y)
                at(x, y) = x == 1 ? 0u : recolour(at(x - 2, y + 2), 220);
    for (int32_t x = 0; x < width && height > 0; ++x) at(x, height - 1) = 0;
    for (int32_t y = 0; y < height; ++y) at(0, y) = 0;
}

uint32_t tint(uint32_t pixel, const float rgba[4]) {
    const float a = static_cast<float>(pixel >> 24) * rgba[3];
    uint32_t out = static_cast<uint32_t>(a) << 24;
    for (int32_t c = 0; c < 3; ++c) {
        const float v = std::min(static_cast<float>((pixel >> (8 * c)) & 0xFF) * 2.0f * rgba[c], a);
        out |= (static_cast<uint32_t>(v) & 0xFF) << (8 * c);
    }
    return out;
}

void tintAll(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const float rgba[4]) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<int64_t>(y) * stride + x] =
                tint(pixels[static_cast<int64_t>(y) * stride + x], rgba);
}

void windDriftTinted(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                     const float rgba[4]) {
    if (width < 3 || height < 3) return;
    auto at = [&](int32_t x, int32_t y) -> uint32_t& {
        return pixels[static_cast<int64_t>(y) * stride + x];
    };
    for (int32_t x = width - 2; x >= 1; --x)
        for (int32_t y = 0; y <= height - 3; ++y)
            at(x, y) = x >= 2 && y >= 2 ? tint(at(x - 2, y - 2), rgba) : 0u;
    for (int32_t x = 0; x < width; ++x) at(x, height - 1) = 0;
    for (int32_t y = 0; y < height; ++y) at(0, y) = 0;
}

}  // namespace ZT_GraphTrails
