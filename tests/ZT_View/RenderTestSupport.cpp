#include "tests/ZT_View/RenderTestSupport.h"

#include <cstring>

namespace ZT_Test {

std::vector<uint8_t> TestContext::bytes() {
    const uint8_t* p = getPixels();
    if (p == nullptr) return {};
    return std::vector<uint8_t>(p, p + static_cast<size_t>(getStride()) * getHeight() * 4);
}

int TestContext::coveredPixels() {
    int n = 0;
    for (int y = 0; y < getHeight(); ++y)
        for (int x = 0; x < getWidth(); ++x) n += alpha(x, y) > 0;
    return n;
}

std::vector<vec2> rectPath(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

void RecordingContext::fillPath(vec2* points, int count, const PixelShader* shader) {
    fills.emplace_back(points, points + count);
    TestContext::fillPath(points, count, shader);
}

std::string toPam(ZT_Context& context) {
    std::string out = "P7\nWIDTH " + std::to_string(context.getWidth()) + "\nHEIGHT " +
                      std::to_string(context.getHeight()) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const uint8_t* p = context.getPixels();
    for (int y = 0; y < context.getHeight(); ++y)
        out.append(
            reinterpret_cast<const char*>(p + static_cast<size_t>(y) * context.getStride() * 4),
            static_cast<size_t>(context.getWidth()) * 4);
    return out;
}

bool isPremultiplied(ZT_Context& context) {
    const uint8_t* p = context.getPixels();
    size_t n = static_cast<size_t>(context.getStride()) * context.getHeight();
    for (size_t i = 0; i < n; ++i, p += 4)
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) return false;
    return true;
}

}  // namespace ZT_Test
