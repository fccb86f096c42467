// Helpers for the renderer's tests: a concrete context, one that records
// the polygons it fills, pixel access and a golden image format.
#pragma once

#include "ZT_View/Graphics/ZT_Context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZT_Test {

// A software-only context (no platform behind it).
class TestContext : public ZT_Context {
public:
    TestContext() = default;
    TestContext(int width, int height) { setSize(width, height); }
    bool hasNativeContext() override { return false; }

    const uint8_t* pixel(int x, int y) { return getPixels() + (y * getStride() + x) * 4; }
    uint8_t alpha(int x, int y) { return pixel(x, y)[3]; }
    // Every byte of the buffer, for whole-image comparisons.
    std::vector<uint8_t> bytes();
    // Pixels with any alpha.
    int coveredPixels();
};

// The four corners of an axis-aligned rectangle, wound down the left side.
std::vector<vec2> rectPath(float x0, float y0, float x1, float y1);

// Records each polygon that reaches fillPath, then fills it.
class RecordingContext : public TestContext {
public:
    using TestContext::TestContext;
    void fillPath(vec2* points, int count, const PixelShader* shader = nullptr) override;
    std::vector<std::vector<vec2>> fills;
};

// The buffer as a binary PAM image (RGBA, 8 bits): goldens open in image
// viewers and diff byte for byte.
std::string toPam(ZT_Context& context);

// RGBA bytes of a width x height image as a PAM image.
std::string toPam(int width, int height, const std::vector<uint8_t>& rgba);

// Whole-window comparisons leave text out: the pixels of every rectangle
// (device pixels, grown to whole pixels and one more on each side for
// antialiasing) become one flat grey, so a golden of a window does not
// depend on the fonts' rasterisation, which has goldens of its own.
void maskTextRects(std::vector<uint8_t>& rgba, int width, int height,
                   const std::vector<ZT_Rect>& rects);

// True when no colour byte of the buffer exceeds its alpha.
bool isPremultiplied(ZT_Context& context);

}  // namespace ZT_Test
