/*
 * Builds a PNG file in memory: samples are packed into rows, each row is filtered behind its
 * filter byte, and the result is compressed and wrapped in chunks. encodePng asks its callback for
 * the samples and appends one set of rows, or up to seven when interlaced, to a single buffer.
 * encodePngRgba8 skips the packing and reads the caller's bytes in place. Both end in pngFile,
 * which puts the chunks in order. The PngSpec values are not validated but go into the header as
 * given.
 */
#include "tests/support/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace ZT_Test {

namespace {

// Picks the neighbour closest to a + b - c. For a=10, b=20, c=12 the estimate is 18, the distances
// are 8, 2 and 6, and b wins. Ties go to a, then b; a decoder breaks them the same way, so another
// order would restore wrong bytes.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Filters the packed rows (each of `rowBytes`, read through `rowAt`) behind
// their filter bytes, the filter types in turn from the first row on.
template <class RowAt>
void appendFilteredRows(std::string& raw, int rows, size_t rowBytes, int bpp, RowAt rowAt) {
    if (rows <= 0 || rowBytes == 0) return;
    const size_t start = raw.size();
    // Sized once for all rows, each with one extra filter byte, so that `out` stays valid
    // throughout.
    raw.resize(start + static_cast<size_t>(rows) * (rowBytes + 1));
    char* out = raw.data() + start;
    // The row above the first one counts as zeros.
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    const size_t left = static_cast<size_t>(bpp);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = rowAt(r);
        // r starts at 0 in each call, so every interlace pass begins again with type 0, and a
        // decoder meets all five types only in a set of at least five rows.
        const int type = r % 5;
        *out++ = static_cast<char>(type);
        for (size_t i = 0; i < rowBytes; ++i) {
            // Both neighbours are unfiltered bytes, which the decoder has restored by then. The
            // difference wraps modulo 256: with type 1, a byte 3 after a 5 is stored as 254, and
            // 254 + 5 gives 3 again.
            const int a = i >= left ? row[i - left] : 0, b = previous[i];
            int predictor = 0;
            switch (type) {
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4:
                    predictor = paeth(a, b, i >= left ? previous[i - left] : 0);
                    break;
                default:
                    break;
            }
            *out++ = static_cast<char>((row[i] - predictor) & 0xFF);
        }
        // Only the pointer is kept, so what rowAt returned must stay valid and unchanged while the
        // next row is filtered.
        previous = row;
    }
}

// One (sub-)image's rows of packed samples, each behind its filter byte.
void appendRows(std::string& raw, const PngSpec& f,
                const std::function<uint32_t(int, int, int)>& sample, int x0, int y0, int dx,
                int dy) {
    const int n = pngChannels(f.colourType);
    // The distance in bytes to the pixel on the left: 6 for 16-bit RGB. Pixels smaller than a byte
    // round down to 0 and are raised to 1, as filters work on whole bytes.
    const int bpp = std::max(1, n * f.depth / 8);
    std::vector<std::vector<uint8_t>> rows;
    for (int y = y0; y < f.height; y += dy) {
        std::vector<uint8_t> row;
        int bit = 0;
        for (int x = x0; x < f.width; x += dx)
            for (int c = 0; c < n; ++c) {
                const uint32_t v = sample(x, y, c);
                if (f.depth == 16) {
                    row.push_back(static_cast<uint8_t>(v >> 8));
                    row.push_back(static_cast<uint8_t>(v));
                } else if (f.depth == 8) {
                    row.push_back(static_cast<uint8_t>(v));
                } else {
                    if (bit % 8 == 0) row.push_back(0);
                    // Packs from the high bit down. At depth 2 the samples 1, 2, 3, 0 are shifted
                    // by 6, 4, 2 and 0 and give 0x6C. A sample must fit its depth, or its upper
                    // bits spill into the one before it. Unused bits at the row's end stay zero.
                    row.back() |= static_cast<uint8_t>(v << (8 - f.depth - bit % 8));
                    bit += f.depth;
                }
            }
        if (row.empty()) break;  // an Adam7 pass without a pixel in its rows
        rows.push_back(std::move(row));
    }
    // A pass without pixels adds nothing, not even filter bytes; a 1x1 image has data from the
    // first pass only.
    if (rows.empty()) return;
    appendFilteredRows(raw, static_cast<int>(rows.size()), rows[0].size(), bpp,
                       [&](int r) { return rows[static_cast<size_t>(r)].data(); });
}

}  // namespace

int pngChannels(int colourType) {
    switch (colourType) {
        case kPngGrey:
        case kPngPalette:
            return 1;
        case kPngGreyAlpha:
            return 2;
        case kPngRGB:
            return 3;
        default:
            return 4;
    }
}

void appendBigEndian32(std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

void appendPngChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian32(png, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length, hence the joined body. `type` must have at
    // least four characters.
    const std::string body = std::string(type, 4) + data;
    png += body;
    appendBigEndian32(png,
                      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

namespace {

std::string pngFile(const PngSpec& spec, const std::string& raw, const std::string& plte,
                    const std::string& trns) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    appendBigEndian32(ihdr, static_cast<uint32_t>(spec.width));
    appendBigEndian32(ihdr, static_cast<uint32_t>(spec.height));
    // The braced list keeps the zero bytes, where a C string would end at the first. The two zeros
    // are the compression and filter methods.
    ihdr += {static_cast<char>(spec.depth), static_cast<char>(spec.colourType), 0, 0,
             static_cast<char>(spec.interlaced ? 1 : 0)};
    appendPngChunk(png, "IHDR", ihdr);
    // A palette has to precede its transparency, and both the image data.
    if (!plte.empty()) appendPngChunk(png, "PLTE", plte);
    if (!trns.empty()) appendPngChunk(png, "tRNS", trns);
    // compressBound gives the worst case, so the output fits. compress then sets `size` to the
    // length used, and the resize cuts off the rest.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(size);
    appendPngChunk(png, "IDAT", z);
    appendPngChunk(png, "IEND", "");
    return png;
}

}  // namespace

std::string encodePng(const PngSpec& spec, const std::function<uint32_t(int, int, int)>& sample,
                      const std::string& plte, const std::string& trns) {
    std::string raw;
    if (spec.interlaced) {
        // First column, first row, column step and row step of each Adam7 pass. In an 8x8 image
        // the first pass holds one pixel and the last one rows 1, 3, 5 and 7 in full.
        const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass) appendRows(raw, spec, sample, p[0], p[1], p[2], p[3]);
    } else {
        appendRows(raw, spec, sample, 0, 0, 1, 1);
    }
    return pngFile(spec, raw, plte, trns);
}

// Only the first width * 4 bytes of a row are read: with width 3 and stride 16, the last 4 bytes
// are skipped.
std::string encodePngRgba8(int width, int height, const uint8_t* rgba, size_t stride) {
    const PngSpec spec{width, height, kPngRGBA, 8, false};
    std::string raw;
    if (width > 0)
        appendFilteredRows(raw, height, static_cast<size_t>(width) * 4, 4,
                           [&](int y) { return rgba + static_cast<size_t>(y) * stride; });
    return pngFile(spec, raw, {}, {});
}

// Rows lie without gaps here, so the vector must hold width * height * 4 bytes.
std::string encodePngRgba8(int width, int height, const std::vector<uint8_t>& rgba) {
    return encodePngRgba8(width, height, rgba.data(), static_cast<size_t>(width) * 4);
}

}  // namespace ZT_Test
