/*
 * Paints Perlin noise over a surface's colours in two passes. The first sums the octaves of each
 * pixel into a buffer and tracks the lowest and highest sum; the second stretches that range to
 * 0..1 and turns it into gradient colours or grey, weighted by the pixel's alpha. The first pass
 * is skipped while size and properties match the stored key, so a new property that affects the
 * sums must also enter that key.
 */
#include "ZT_View/Graphics/ZT_View_PNoise.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PerlinNoise.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>

using namespace ZT_Graphics;

ZT_View_PNoise::ZT_View_PNoise(ZT_ViewMan* viewMan, const ZT_Rect& bounds)
    : ZT_View_GraphicFilter(viewMan, bounds, "PNoise"),
      m_gradient(viewManColour("defaultNoiseGradient")) {}

int ZT_View_PNoise::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    list[0] = D::makeInteger("Octaves", &octaves, 1, 9, 8, 1);
    list[1] = D::makeFloat("Alpha", &alpha, 0, 9, 2, 0.1f);
    list[2] = D::makeFloat("Beta", &beta, 0, 9, 2, 0.1f);
    list[3] = D::makeFloat("zoomX", &zoomX, 0, 100, 1, 0.1f);
    list[4] = D::makeFloat("zoomY", &zoomY, 0, 100, 1, 0.1f);
    list[5] = D::makeBoolean("ParentBounds", &parentBounds, true);
    return 6;
}

ZT_Rect ZT_View_PNoise::getDrawBounds(const ZT_FilterSite& site) const {
    return boundsOrParent(parentBounds, site);
}

void ZT_View_PNoise::applyEffect(ZT_Context* target, const ZT_Rect&, const ZT_FilterSite&) {
    runLogged(target, "Perlin on NULL", "start perlin", "finish perlin",
              [&] { renderNoise(target); });
}

double ZT_View_PNoise::octaveSum(double x, double y) const {
    // Only the upper end is capped: 12 octaves are summed as 9, while 0 or a negative count is
    // passed on unchanged.
    return ZT_PerlinNoise::octaveSum(x, y, std::min(octaves, kMaxOctaves), alpha, beta);
}

void ZT_View_PNoise::renderNoise(ZT_Context* context) {
    uint8_t* pixels = context != nullptr ? context->getPixels() : nullptr;
    if (pixels == nullptr) return;
    const int w = context->getPixelWidth(), h = context->getPixelHeight();
    const int stride = context->getPixelStride();
    if (w <= 0 || h <= 0) return;
    // The sums depend only on the size and the properties: a repaint with
    // both unchanged maps the sums of the last render to the new content.
    const SumsKey key = {w, h, octaves, alpha, beta, zoomX, zoomY};
    if (!(key == m_sumsKey) || m_sums.size() != static_cast<size_t>(w) * h) {
        // Both axes share one step, so the noise is not stretched: at 1000 x 700 and zoom 1, x
        // runs to 0.999 and y to 0.699.
        const double step = 1.0 / std::max(w, h);
        m_sums.resize(static_cast<size_t>(w) * h);
        // The range starts inverted so that sums within 0..1 replace both ends: sums from 0.2 to
        // 0.7 leave 0.2 and 0.7.
        m_low = 1.0;
        m_high = 0.0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const double s = octaveSum(c * step * zoomX, r * step * zoomY);
                m_sums[static_cast<size_t>(r) * w + c] = s;
                m_low = std::min(m_low, s);
                m_high = std::max(m_high, s);
            }
        m_sumsKey = key;
    }
    const double low = m_low;
    // A flat field (no octaves, or a zoom of 0) maps every pixel to the
    // start of the range instead of dividing 0 by 0.
    const double range = m_high > m_low ? m_high - m_low : 0.0;
    ZT_Colour sample;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const double s = m_sums[static_cast<size_t>(r) * w + c];
            double t = range > 0.0 ? (s - low) / range : 0.0;
            // Written as a negated test so that a NaN, such as infinity divided by infinity, also
            // becomes 0 before the integer conversions.
            t = !(t > 0.0) ? 0.0 : (t > 1.0 ? 1.0 : t);
            // The stride counts pixels and may exceed w, whereas the sums are packed w to a row;
            // the two indices are not interchangeable.
            uint8_t* p = pixels + (static_cast<size_t>(r) * stride + c) * 4;
            const int e = p[3];
            if (m_gradient != nullptr) {
                sample.setFromGradient(m_gradient, static_cast<float>(t));
                const float y =
                    static_cast<float>(truncToInt(clampUnit(sample.getAlpha()) * 255.0f));
                const float channel[3] = {sample.getRed(), sample.getGreen(), sample.getBlue()};
                // Each channel is scaled by the gradient's alpha, then by the content's: full red
                // at y = 255 over e = 128 gives (255 * 128 + 127) >> 8 = 127.
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(
                        ((truncToInt(clampUnit(channel[k]) * y) & 255) * e + 127) >> 8);
                p[3] = static_cast<uint8_t>((static_cast<int>(y) * e + 127) >> 8);
            } else {
                // Scaling by e keeps the grey from exceeding the pixel's alpha, which stays
                // unchanged here: e = 200 and t = 0.5 give 100.
                const uint8_t grey = static_cast<uint8_t>(truncToInt(e * t) & 255);
                p[0] = p[1] = p[2] = grey;
            }
        }
}
