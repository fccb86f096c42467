// PNG images: the editor's decoder over bytes in memory. A decoded image
// must be as the decoder promises: width x height premultiplied RGBA
// pixels, no colour byte above its alpha.
//
// Bounded work: the decoder accepts images of up to 2^24 pixels, and a few
// hundred bytes of PNG can claim that many. Inputs whose header claims more
// than kFuzzPngPixels pixels while staying within the decoder's limits are
// skipped before it sees them (decoding them is slow, not wrong); those
// beyond the limits go in, since refusing them is the decoder's work.
#include "Platform/ZT_PngDecoder.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <cstring>

namespace fuzz_png {

constexpr int64_t kFuzzPngPixels = int64_t{1} << 16;

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The size the first chunk claims when it is an IHDR at the usual place.
bool tooCostly(const uint8_t* data, size_t size) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const int64_t width = bigEndian(data + 16), height = bigEndian(data + 20);
    const bool withinLimits = width <= ZT_Platform::kPngMaxSide &&
                              height <= ZT_Platform::kPngMaxSide &&
                              width * height <= ZT_Platform::kPngMaxPixels;
    return withinLimits && width * height > kFuzzPngPixels;
}

}  // namespace fuzz_png

ZT_FUZZ_TARGET(png) {
    if (fuzz_png::tooCostly(data, size)) return 0;
    ZT_Platform::PngImage image;
    const ZT_Platform::PngResult result = ZT_Platform::decodePng(data, size, image);
    if (!result.ok()) {
        if (!image.pixels.empty()) __builtin_trap();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        __builtin_trap();
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const uint8_t alpha = image.pixels[i + 3];
        if (image.pixels[i] > alpha || image.pixels[i + 1] > alpha || image.pixels[i + 2] > alpha)
            __builtin_trap();
    }
    return 0;
}
