#include "tests/support/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace ZT_Test {

namespace {

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// One (sub-)image's rows of packed samples, each behind its filter byte.
void appendRows(std::string& raw, const PngSpec& f,
                const std::function<uint32_t(int, int, int)>& sample, int x0, int y0, int dx,
                int dy) {
    const int n = pngChannels(f.colourType);
    const int bpp = std::max(1, n * f.depth / 8);
    std::vector<uint8_t> previous;
    int rowIndex = 0;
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
                    row.back() |= static_cast<uint8_t>(v << (8 - f.depth - bit % 8));
                    bit += f.depth;
                }
            }
        if (row.empty()) continue;  // an Adam7 pass without a pixel in this row
        if (previous.empty()) previous.assign(row.size(), 0);
        const int type = rowIndex++ % 5;
        raw.push_back(static_cast<char>(type));
        for (size_t i = 0; i < row.size(); ++i) {
            const bool left = i >= static_cast<size_t>(bpp);
            const int a = left ? row[i - bpp] : 0, b = previous[i],
                      c = left ? previous[i - bpp] : 0;
            const int predictor[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
            raw.push_back(static_cast<char>((row[i] - predictor[type]) & 0xFF));
        }
        previous = row;
    }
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
    const std::string body = std::string(type, 4) + data;
    png += body;
    appendBigEndian32(png,
                      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

std::string encodePng(const PngSpec& spec, const std::function<uint32_t(int, int, int)>& sample,
                      const std::string& plte, const std::string& trns) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    appendBigEndian32(ihdr, static_cast<uint32_t>(spec.width));
    appendBigEndian32(ihdr, static_cast<uint32_t>(spec.height));
    ihdr += {static_cast<char>(spec.depth), static_cast<char>(spec.colourType), 0, 0,
             static_cast<char>(spec.interlaced ? 1 : 0)};
    appendPngChunk(png, "IHDR", ihdr);
    if (!plte.empty()) appendPngChunk(png, "PLTE", plte);
    if (!trns.empty()) appendPngChunk(png, "tRNS", trns);
    std::string raw;
    if (spec.interlaced) {
        const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass) appendRows(raw, spec, sample, p[0], p[1], p[2], p[3]);
    } else {
        appendRows(raw, spec, sample, 0, 0, 1, 1);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(size);
    appendPngChunk(png, "IDAT", z);
    appendPngChunk(png, "IEND", "");
    return png;
}

std::string encodePngRgba8(int width, int height, const std::vector<uint8_t>& rgba) {
    return encodePng({width, height, kPngRGBA, 8, false}, [&](int x, int y, int c) -> uint32_t {
        return rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
    });
}

}  // namespace ZT_Test
