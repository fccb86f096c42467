/*
 * Blends one premultiplied RGBA pixel into another by mode number, and holds the mode names and
 * the table that turns premultiplied colour bytes back into straight ones. blendPixel takes both
 * pixels into local integers, with each colour limited to its alpha, works out a new colour and
 * alpha in the branch of the mode, and writes the destination in one place at the end. A branch
 * that returns early therefore leaves the destination bytes as they were. The table is filled at
 * compile time and shares no state with the blending.
 */
#include "ZT_View/Graphics/ZT_Blend.h"

#include <algorithm>

// The row index is the mode number, so the order must follow ZT_BlendModeId. A name has at most 31
// characters, as its row also holds the terminator.
const char ZT_BlendMode[kNumBlendModes + 1][32] = {
    "selected",    "normal",     "multiply",   "screen", "overlay", "darken", "lighten",
    "colourdodge", "colourburn", "difference", "colour", "alpha",   "erase",  ""};

namespace ZT_Graphics {

namespace {

constexpr UnpremultiplyTable makeUnpremultiplyTable() {
    UnpremultiplyTable t{};
    int next = 1;  // entry 0 is alpha 0's single entry, 0
    for (int a = 1; a < 256; ++a) {
        // Alpha a takes a + 1 entries, so alpha 1 starts at 1, alpha 2 at 3 and alpha 255 at
        // 32640, which still fits int16_t. The last row ends exactly at entry 32896.
        t.offset[a] = static_cast<int16_t>(next);
        for (int c = 0; c <= a; ++c)
            t.value[next + c] = static_cast<uint8_t>((255 * c + c / 2) / a);
        next += a + 1;
    }
    return t;
}

// Union of two alphas: sa + da - sa * da, rounded, at most 255.
inline int unionAlpha(int sa, int da) {
    // Two opaque alphas give 510 - 254 = 256, which is why the minimum is needed. Two of 128 give
    // 256 - 64 = 192.
    return std::min(255, sa + da - ((sa * da + 127) >> 8));
}

}  // namespace

// Built at compile time: no start-up order to get wrong.
constexpr UnpremultiplyTable unpremultiplyTable = makeUnpremultiplyTable();

void blendPixel(uint8_t* D, const uint8_t* S, int mode) {
    const int sa = S[3];
    const int da = D[3];
    int s[3], d[3];
    for (int c = 0; c < 3; ++c) {
        s[c] = std::min<int>(S[c], sa);
        d[c] = std::min<int>(D[c], da);
    }
    int out[3];
    int outAlpha = da;
    switch (mode) {
        case kBlendSelected:
        case kBlendNormal: {
            int k = 255 - sa;
            for (int c = 0; c < 3; ++c) out[c] = ((d[c] * k + 127) >> 8) + s[c];
            outAlpha = ((da * k + 127) >> 8) + sa;
            break;
        }
        case kBlendMultiply:
            // An opaque source of 128 over 200 gives (25600 + 127) >> 8 = 100. The alpha below
            // takes the largest possible factor, 255, so no colour can end above it.
            for (int c = 0; c < 3; ++c) out[c] = ((s[c] + 255 - sa) * d[c] + 127) >> 8;
            outAlpha = (255 * da + 127) >> 8;
            break;
        case kBlendScreen:
            for (int c = 0; c < 3; ++c)
                out[c] = (da * sa + d[c] * (255 - sa) + 127 - (sa - s[c]) * (da - d[c])) >> 8;
            // The two products add up to 255 * da, so the source adds no coverage and an empty
            // destination stays empty.
            outAlpha = (da * sa + (255 - sa) * da + 127) >> 8;
            break;
        case kBlendOverlay: {
            if (sa == 0) return;
            int k = sa * da + 127;
            for (int c = 0; c < 3; ++c) {
                // The destination picks the half. With both pixels opaque and a source of 100, a
                // destination of 50 is multiplied down to 39, and one of 200 is screened to 187.
                if (2 * d[c] < da)
                    out[c] = (d[c] * (255 - sa) + (2 * d[c] + 255 - da) * s[c]) >> 8;
                else
                    out[c] = (2 * (d[c] - da) * (sa - s[c]) + d[c] * (255 - sa) +
                              s[c] * (255 - da) + k) >>
                             8;
            }
            outAlpha = unionAlpha(sa, da);
            break;
        }
        case kBlendDarken:
        case kBlendLighten: {
            if (sa == 0) return;
            for (int c = 0; c < 3; ++c) {
                // Cross-multiplying brings both colours to the scale sa * da, so pixels of
                // different alpha can be compared without a division.
                int a = s[c] * da, b = d[c] * sa;
                int pick = mode == kBlendDarken ? std::min(a, b) : std::max(a, b);
                out[c] = (pick + s[c] * (255 - da) + d[c] * (255 - sa) + 127) >> 8;
            }
            outAlpha = unionAlpha(sa, da);
            break;
        }
        case kBlendColourDodge: {
            if (sa == 0) return;
            for (int c = 0; c < 3; ++c) {
                int rest = (s[c] * (255 - da) + d[c] * (255 - sa) + 127) >> 8;
                // The inner division is taken on 16 bits. With s <= sa the
                // divisor here is at least 1 (s == sa never takes this branch).
                int divisor = static_cast<int16_t>(255 - (s[c] * 256) / sa);
                // Below saturation the destination is divided by the inverted source: opaque 64
                // under a source of 128 gives 16320 / 127 = 128. Otherwise the overlap counts as
                // full, sa * da.
                if (d[c] * sa + s[c] * da < sa * da && divisor > 0)
                    out[c] = (d[c] * sa) / divisor + rest;
                else
                    out[c] = (s[c] * (255 - da) + d[c] * (255 - sa) + sa * da + 127) >> 8;
            }
            outAlpha = unionAlpha(sa, da);
            break;
        }
        case kBlendColourBurn: {
            if (sa == 0) return;
            for (int c = 0; c < 3; ++c) {
                // Burn leaves the overlap black unless m passes sa * da. Opaque 128 over 200 does,
                // and gives 145.
                int m = d[c] * sa + s[c] * da;
                // m > sa * da implies s > 0 while d <= da: no division by zero.
                if (m > sa * da && s[c] > 0)
                    out[c] =
                        ((m - sa * da) * sa / s[c] + s[c] * (255 - da) + d[c] * (255 - sa) + 127) >>
                        8;
                else
                    out[c] = (s[c] * (255 - da) + d[c] * (255 - sa)) >> 8;
            }
            outAlpha = unionAlpha(sa, da);
            break;
        }
        case kBlendDifference:
            if (sa == 0) return;
            for (int c = 0; c < 3; ++c)
                out[c] = s[c] + d[c] - ((2 * std::min(s[c] * da, d[c] * sa) + 127) >> 8);
            outAlpha = unionAlpha(sa, da);
            break;
        case kBlendColour: {
            if (sa == 0) return;
            // The brightness of the destination weighs green twice: (40, 100, 80) gives 320 >> 2 =
            // 80. The alpha keeps its starting value da.
            int L = (d[0] + d[2] + 2 * d[1]) >> 2;
            for (int c = 0; c < 3; ++c) out[c] = (d[c] * (255 - sa) + s[c] * L) >> 8;
            break;
        }
        case kBlendAlpha:
            for (int c = 0; c < 3; ++c) out[c] = (d[c] * sa + 127) >> 8;
            outAlpha = (da * sa + 127) >> 8;
            break;
        case kBlendErase:
            for (int c = 0; c < 3; ++c) out[c] = (d[c] * (255 - sa) + 127) >> 8;
            outAlpha = (da * (255 - sa) + 127) >> 8;
            break;
        default:
            return;
    }
    // For premultiplied inputs every rule already lands in 0..alpha (checked
    // exhaustively over all byte combinations); the clamp only matters for
    // a corrupt destination alpha.
    outAlpha = std::clamp(outAlpha, 0, 255);
    for (int c = 0; c < 3; ++c) D[c] = static_cast<uint8_t>(std::clamp(out[c], 0, outAlpha));
    D[3] = static_cast<uint8_t>(outAlpha);
}

}  // namespace ZT_Graphics
