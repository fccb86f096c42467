// A small PNG encoder for test fixtures, over zlib: any colour type and bit
// depth, palettes and transparency chunks as given, Adam7 interlacing, and
// rows filtered with each of the five filter types in turn, so that a
// decoder has to undo all of them. Fixtures stay a few bytes each and can
// be cut or corrupted chunk by chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZT_Test {

enum PngColourType { kPngGrey = 0, kPngRGB = 2, kPngPalette = 3, kPngGreyAlpha = 4, kPngRGBA = 6 };

struct PngSpec {
    int width, height, colourType, depth;
    bool interlaced;
};

// Samples per pixel of a colour type.
int pngChannels(int colourType);

// A whole PNG file. `sample` gives the stored sample c of pixel (x, y) at the
// file's bit depth (palette images: the index); `plte` and `trns` are the
// payloads of those chunks, left out when empty.
std::string encodePng(const PngSpec& spec, const std::function<uint32_t(int, int, int)>& sample,
                      const std::string& plte = {}, const std::string& trns = {});

// An 8-bit RGBA file from straight RGBA bytes, row by row (the same file
// encodePng makes of them), from rows `stride` bytes apart.
std::string encodePngRgba8(int width, int height, const uint8_t* rgba, size_t stride);
std::string encodePngRgba8(int width, int height, const std::vector<uint8_t>& rgba);

// Appends a chunk with its length and CRC.
void appendPngChunk(std::string& png, const char* type, const std::string& data);
// Appends a 32-bit big-endian value.
void appendBigEndian32(std::string& s, uint32_t v);

}  // namespace ZT_Test
