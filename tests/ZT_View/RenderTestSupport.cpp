/*
 * Turns what a context drew into something a test can compare: pixel bytes, a count of touched
 * pixels, the points of each filled path, or a PAM image. Pixels are read straight from the
 * context's buffer, 4 bytes each, in rows one stride (counted in pixels) apart. Text areas can be
 * greyed in a plain RGBA buffer before that is turned into a PAM.
 */
#include "tests/ZT_View/RenderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZT_Test {

// Includes any padding between width and stride; empty when there is no pixel buffer.
std::vector<uint8_t> TestContext::bytes() {
    const uint8_t* p = getPixels();
    if (p == nullptr) return {};
    return std::vector<uint8_t>(p, p + static_cast<size_t>(getStride()) * getHeight() * 4);
}

// Any alpha above 0 counts as a whole pixel, however faint the edge.
int TestContext::coveredPixels() {
    int n = 0;
    for (int y = 0; y < getHeight(); ++y)
        for (int x = 0; x < getWidth(); ++x) n += alpha(x, y) > 0;
    return n;
}

// The corner order fixes the winding; callers reverse it to cut holes.
std::vector<vec2> rectPath(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

void RecordingContext::fillPath(vec2* points, int count, const PixelShader* shader) {
    // Copied before the base call, which gets the points through a writable pointer.
    fills.emplace_back(points, points + count);
    TestContext::fillPath(points, count, shader);
}

std::string toPam(ZT_Context& context) {
    std::string out = "P7\nWIDTH " + std::to_string(context.getWidth()) + "\nHEIGHT " +
                      std::to_string(context.getHeight()) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const uint8_t* p = context.getPixels();
    // Row by row, because a PAM has no room for stride padding.
    for (int y = 0; y < context.getHeight(); ++y)
        out.append(
            reinterpret_cast<const char*>(p + static_cast<size_t>(y) * context.getStride() * 4),
            static_cast<size_t>(context.getWidth()) * 4);
    return out;
}

// Expects rows without padding, width * height * 4 bytes; the size is not checked.
std::string toPam(int width, int height, const std::vector<uint8_t>& rgba) {
    std::string out = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.append(reinterpret_cast<const char*>(rgba.data()), rgba.size());
    return out;
}

void maskTextRects(std::vector<uint8_t>& rgba, int width, int height,
                   const std::vector<ZT_Rect>& rects) {
    for (const ZT_Rect& r : rects) {
        // One pixel of margin on each side, cut to the image: x = 10.3 and w = 5.2 grey columns 9
        // to 16. A rectangle outside the image leaves an empty loop.
        const int x0 = std::max(0, static_cast<int>(std::floor(r.x)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(r.y)) - 1);
        const int x1 = std::min(width, static_cast<int>(std::ceil(r.x + r.w)) + 1);
        const int y1 = std::min(height, static_cast<int>(std::ceil(r.y + r.h)) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = p[1] = p[2] = 0x80;
                p[3] = 0xFF;
            }
    }
}

bool isPremultiplied(ZT_Context& context) {
    const uint8_t* p = context.getPixels();
    size_t n = static_cast<size_t>(context.getStride()) * context.getHeight();
    for (size_t i = 0; i < n; ++i, p += 4)
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) return false;
    return true;
}

}  // namespace ZT_Test
