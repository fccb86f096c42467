/*
 * Prepares decoded PNG pixels for painting and answers the script and loader messages of a PNG
 * graphic. A load request passes through receiveMessage to queueLoad, which here loads at once.
 * Colour work is split in two: captureAdjustments copies the summed values into a plain struct,
 * and the static applyAdjustments works from that copy alone, so it needs no access to the
 * graphic. adjustPixels joins both steps and keeps the resulting transparency flag. Pixels arrive
 * and leave premultiplied, but the tone and HSV steps work on straight colour.
 */
#include "ZT_View/Graphics/ZT_PngGraphic.h"

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZT_View/Graphics/ZT_ImageLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ZT_Graphics;

namespace {

constexpr int kPngWriteDefinitions = 39;
constexpr int kMessageCollectImageLoads = 127;

// The added 0.5 turns truncation into rounding: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
// results outside 0 to 255 from wrapping in the cast.
uint8_t toByte(float x) {
    return static_cast<uint8_t>(std::clamp(truncToInt(x * 255.0f + 0.5f), 0, 255));
}

// Hue, saturation and value changes of one straight pixel (bytes in
// place), through the colour's own HSV conversions. The turn is first
// brought onto the circle, so that a negative hue adjustment turns the other
// way round instead of leaving the sector table.
void adjustHsv(ZT_Colour& colour, uint8_t* p, float hueShift, float saturationChange,
               float valueChange) {
    colour.setRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
    colour.updateHSV();
    colour.shiftHSV(std::fmod(hueShift, 360.0f), saturationChange * 0.01f, valueChange * 0.01f);
    colour.updateRGB();
    p[0] = toByte(clampUnit(colour.getRed()));
    p[1] = toByte(clampUnit(colour.getGreen()));
    p[2] = toByte(clampUnit(colour.getBlue()));
}

}  // namespace

ZT_PngGraphic::ZT_PngGraphic(ZT_ViewMan* viewMan, int setupId) : ZT_Graphic(viewMan, setupId) {
    m_kind = kKindPng;
}

void ZT_PngGraphic::setFileName(const char* fileName) {
    // Longer names are cut to fit and still terminated; null becomes an empty name.
    std::snprintf(m_fileName, sizeof m_fileName, "%s", fileName != nullptr ? fileName : "");
}

ZT_PngGraphic* ZT_PngGraphic::findByFileName(const char* file) {
    if (file == nullptr) return nullptr;
    for (ZT_Graphic* g = this; g != nullptr; g = g->getNextGraphic()) {
        // Graphics of other kinds in the sibling chain fail the cast and are passed over.
        auto* png = dynamic_cast<ZT_PngGraphic*>(g);
        if (png != nullptr && std::strcmp(png->m_fileName, file) == 0) return png;
    }
    return nullptr;
}

void ZT_PngGraphic::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == kPngWriteDefinitions) {
        if (m_loadCount != 0) ZT_Graphic::receiveMessage(sender, id, argument, data);
        return;
    }
    if (id == kMessageCollectImageLoads) {
        auto* requests = static_cast<ZT_ImageLoadRequests*>(data);
        // The cheap conditions guard queueLoad, so an image already in memory takes no place in
        // the round. Null data is ignored.
        if (requests != nullptr && m_loadCount > 0 && !isLoaded() && !requests->isFull())
            queueLoad(*requests);
        return;
    }
    ZT_Graphic::receiveMessage(sender, id, argument, data);
}

void ZT_PngGraphic::queueLoad(ZT_ImageLoadRequests& requests) {
    // Counted before loading, and the count stays whatever ensureLoaded returns.
    ++requests.count;
    ensureLoaded();
}

void ZT_PngGraphic::adjustPixels(uint8_t* rgba, int pixelCount, float gamma) {
    if (rgba == nullptr || pixelCount <= 0) return;
    m_hasTransparentPixels = applyAdjustments(rgba, pixelCount, captureAdjustments(gamma));
}

ZT_PngAdjustments ZT_PngGraphic::captureAdjustments(float gamma) const {
    ZT_PngAdjustments a;
    a.gamma = gamma;
    a.needed = std::fabs(gamma - 1.0f) > 0.001f || hasAdjustments();
    for (int i = 0; i < kNumAdjustments; ++i) a.values[i] = getAdjustment(i);
    return a;
}

bool ZT_PngGraphic::applyAdjustments(uint8_t* rgba, int pixelCount,
                                     const ZT_PngAdjustments& adjustments) {
    if (rgba == nullptr || pixelCount <= 0) return false;
    const size_t n = static_cast<size_t>(pixelCount);
    bool transparent = false;
    // The scan stops at the first pixel that is not opaque. It runs before the early return
    // because callers need the answer even when no colour changes.
    for (size_t i = 0; i < n && !transparent; ++i) transparent = rgba[i * 4 + 3] != 255;
    if (!adjustments.needed) return transparent;

    const float* a = adjustments.values;
    const float gamma = adjustments.gamma;

    // The tone curve must see straight colour, otherwise the same colour would be altered
    // differently at different alphas. Opaque images skip this, since both forms are equal there.
    if (transparent)
        for (size_t i = 0; i < n; ++i) {
            uint8_t* p = rgba + i * 4;
            for (int c = 0; c < 3; ++c) p[c] = unpremultiplyByte(p[c], p[3]);
        }

    // Tone table: exposure scales, offset shifts, then the gamma curve.
    uint8_t tone[256];
    // Three units of exposure double the level. With exposure 3 and offset 10, level 100 becomes
    // 210 before the gamma curve.
    const double exposure = std::pow(2.0f, a[kExposure] / 3.0f);  // single precision, as stored
    // The two gammas add up, and the floor of 0.001 prevents a division by zero or a negative
    // exponent. A sum of 2 gives exponent 0.5, which lifts level 64 to 128.
    const double exponent = 1.0 / std::max(0.001f, a[kGamma] + gamma);
    for (int j = 0; j < 256; ++j) {
        const double v = (j * exposure + a[kOffset]) / 255.0;
        tone[j] = static_cast<uint8_t>(
            std::clamp(truncToInt(std::pow(v, exponent) * 255.0 + 0.5), 0, 255));
    }
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = rgba + i * 4;
        for (int c = 0; c < 3; ++c) p[c] = tone[p[c]];
    }

    if (a[kHue] != 0.0f || a[kSaturation] != 0.0f || a[kValue] != 0.0f) {
        ZT_Colour colour;
        for (size_t i = 0; i < n; ++i)
            adjustHsv(colour, rgba + i * 4, a[kHue], a[kSaturation], a[kValue]);
    }

    // Back to premultiplied form with the alpha left untouched: 200 at alpha 128 becomes (25600 +
    // 127) >> 8 = 100.
    if (transparent)
        for (size_t i = 0; i < n; ++i) {
            uint8_t* p = rgba + i * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) >> 8);
        }
    return transparent;
}
