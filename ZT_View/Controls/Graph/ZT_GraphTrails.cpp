// The trail effects' pixel passes (see the header for the pixel words).
#include "ZT_View/Controls/Graph/ZT_GraphTrails.h"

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

}  // namespace ZT_GraphTrails
