// PNG decoding into the renderer's pixel layout, through libpng.
//
// The editor's images (skins, knob strips, user images) are PNG files from
// outside the program, so every file is treated as hostile: a broken or
// crafted file gives a failure result with a readable reason, never a crash,
// and the image's size is checked against fixed limits before its pixel
// buffer is allocated (a few hundred bytes of PNG can claim gigabytes); so
// is every chunk's length against the bytes after it, before libpng sizes
// a buffer by it.
//
// Output: 8-bit RGBA in the order red, green, blue, alpha, premultiplied by
// alpha (colour byte = round(straight * alpha / 255), so opaque pixels keep
// their exact colour), rows top to bottom without padding. Every PNG colour
// type, bit depth, palette, transparency key and Adam7 interlacing is
// expanded to that; 16-bit samples are scaled to 8 bits with rounding
// (round(v / 257)). Gamma and colour-profile chunks are not applied: the
// samples are taken as they are stored, as the editor's images are drawn in
// the screen's space without conversion.
//
// Thread contract: any thread; calls share no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZT_Platform {

// Largest accepted image: each side at most 16384 pixels and at most 2^24
// pixels in all (a 64 MB buffer; a 4096 x 4096 image fits). Files larger
// than 128 MB are not read.
constexpr int kPngMaxSide = 16384;
constexpr int64_t kPngMaxPixels = int64_t{1} << 24;
constexpr int64_t kPngMaxFileBytes = int64_t{128} << 20;

enum class PngStatus {
    ok,
    unreadable,  // the file could not be opened or read, or is too large a file
    notPng,      // no PNG signature
    corrupt,     // libpng refused the data (bad chunk, CRC, truncated stream, ...)
    tooLarge,    // dimensions beyond the limits above
};

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, premultiplied RGBA
};

struct PngResult {
    PngStatus status = PngStatus::ok;
    std::string message;  // why it failed (libpng's text where it has one); empty on success
    bool ok() const { return status == PngStatus::ok; }
};

// Decodes a PNG held in memory. On failure `image` is left empty.
PngResult decodePng(const uint8_t* data, size_t size, PngImage& image);

// Reads the file (a regular file, at most kPngMaxFileBytes) and decodes it.
PngResult decodePngFile(const std::string& path, PngImage& image);

}  // namespace ZT_Platform
