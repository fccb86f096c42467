// Blend modes, the per-pixel blend and the un-premultiply table.
//
// Pixels are premultiplied RGBA bytes, red first, each colour byte at most
// the alpha byte. All arithmetic is in integers; ">> 8" is a shift, not a
// division by 255, and products are rounded as (a * b + 127) >> 8.
//
// Any thread (pure functions and constant tables).
#pragma once

#include <algorithm>
#include <cstdint>

// Blend modes by number. Mode 0 ("selected") blends as normal; where a
// context composites into another, 0 stands for the target's own mode.
// Values above 12 leave the destination unchanged.
enum ZT_BlendModeId : int {
    kBlendSelected = 0,
    kBlendNormal = 1,
    kBlendMultiply = 2,
    kBlendScreen = 3,
    kBlendOverlay = 4,
    kBlendDarken = 5,
    kBlendLighten = 6,
    kBlendColourDodge = 7,
    kBlendColourBurn = 8,
    kBlendDifference = 9,
    kBlendColour = 10,
    kBlendAlpha = 11,  // keeps the destination where the source covers it
    kBlendErase = 12,  // removes the destination where the source covers it
    kNumBlendModes = 13
};

// The names that GUI scripts and layer properties use: ZT_BlendMode[n] is
// the name of mode n; an empty row ends the table.
extern const char ZT_BlendMode[kNumBlendModes + 1][32];

namespace ZT_Graphics {

// Blends the source pixel into the destination pixel in place. A colour byte
// above its alpha (only foreign or corrupt data has one) is taken as equal
// to the alpha first, so every mode keeps the destination premultiplied and
// colour dodge and colour burn never divide by zero.
void blendPixel(uint8_t* destination, const uint8_t* source, int mode);

// Normal blending of a row of `n` pixels, the source over the destination:
// D = ((D * (255 - sa) + 127) >> 8) + S. A source colour byte above its
// alpha (a corrupt buffer) counts as equal to it, so the sum cannot pass
// 255. The same bytes as blendPixel in mode 1 for premultiplied pixels.
inline void sourceOverRow(uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        const int sa = s[3];
        const int k = 255 - sa;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(((d[c] * k + 127) >> 8) + std::min<int>(s[c], sa));
        d[3] = static_cast<uint8_t>(((d[3] * k + 127) >> 8) + sa);
    }
}

// For alpha a = 1..255 and colour byte c <= a, the entry
// value[offset[a] + c] is floor((255 * c + floor(c / 2)) / a): the straight
// colour byte of a premultiplied one. Alpha 0 has the one entry 0. Any
// c <= 255 indexes inside the table, so a corrupt pixel reads a wrong value
// but never out of bounds.
struct UnpremultiplyTable {
    int16_t offset[256];
    uint8_t value[32896];
};

extern const UnpremultiplyTable unpremultiplyTable;

inline uint8_t unpremultiplyByte(uint8_t colour, uint8_t alpha) {
    return unpremultiplyTable.value[unpremultiplyTable.offset[alpha] + colour];
}

}  // namespace ZT_Graphics
