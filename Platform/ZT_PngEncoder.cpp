#include "Platform/ZT_PngEncoder.h"

#include <png.h>

#include <cstring>
#include <limits>

namespace ZT_Platform {

bool encodePng(int width, int height, const uint8_t* premultipliedRgba, std::vector<uint8_t>& png,
               std::string& error) {
    png.clear();
    if (width <= 0 || height <= 0 || premultipliedRgba == nullptr) {
        error = "no pixels to write";
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> straight(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = premultipliedRgba + i * 4;
        uint8_t* s = straight.data() + i * 4;
        const int a = p[3];
        s[3] = static_cast<uint8_t>(a);
        for (int c = 0; c < 3; ++c) {
            const int v = a == 0 ? 0 : (p[c] * 255 + a / 2) / a;
            s[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr)) {
        error = image.message[0] != '\0' ? image.message : "libpng could not size the image";
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, straight.data(), 0, nullptr)) {
        error = image.message[0] != '\0' ? image.message : "libpng could not write the image";
        png_image_free(&image);
        png.clear();
        return false;
    }
    png.resize(size);
    png_image_free(&image);
    return true;
}

}  // namespace ZT_Platform
