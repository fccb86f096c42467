// ZT_View_PNoise: replaces the colours of what the parent pane has painted
// with a Perlin-noise texture, keeping the content's alpha as the mask. A
// gradient colour maps the noise to colours; without one the noise becomes
// grey levels. The surface's longer side spans one unit of noise at zoom 1;
// each further octave has `beta` times the frequency and 1 / `alpha` times
// the amplitude of the one before.
//
// Thread contract: main (GUI) thread, during painting. The noise tables are
// shared by every instance (ZT_PerlinNoise.h).
#pragma once

#include "ZT_View/Graphics/ZT_View_GraphicFilter.h"

#include <cstdint>
#include <vector>

class ZT_View_PNoise : public ZT_View_GraphicFilter {
public:
    // Octaves beyond the property's range (from a script) are not summed:
    // each octave doubles nothing but the time.
    static constexpr int kMaxOctaves = 9;

    // The gradient slot starts with the view manager's "defaultNoiseGradient".
    ZT_View_PNoise(ZT_ViewMan* viewMan, const ZT_Rect& bounds);

    const char* getTypeName() const override { return "PNoise"; }
    // Octaves, Alpha, Beta, zoomX, zoomY, ParentBounds.
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // The parent's bounds when ParentBounds is set and there is a parent,
    // else the own bounds.
    ZT_Rect getDrawBounds(const ZT_FilterSite& site) const override;

    // The colour slot "NoiseGradient"; null: grey levels.
    ZT_Colour* getGradient() const { return m_gradient; }
    void setGradient(ZT_Colour* gradient) { m_gradient = gradient; }

    // The texture on the context's pixels. The first render of a size and
    // set of properties sums the octaves of every pixel (about 70 ms over
    // 1000 x 700 at 8 octaves); later ones with the same reuse the sums
    // and only map them to colours.
    void renderNoise(ZT_Context* context);
    // The octave sum of the noise at (x, y).
    double octaveSum(double x, double y) const;

    int32_t octaves = 8;       // 1..9
    float alpha = 2.0f;        // divisor of each further octave's amplitude, 0..9
    bool parentBounds = true;  // draw bounds are the parent's bounds
    float beta = 2.0f;         // factor of each further octave's frequency, 0..9
    float zoomX = 1.0f;        // horizontal frequency, 0..100
    float zoomY = 1.0f;        // vertical frequency, 0..100

protected:
    bool acceptsPassedContext() const override { return false; }
    void applyEffect(ZT_Context* target, const ZT_Rect& dirty, const ZT_FilterSite& site) override;

private:
    // What the octave sums depend on.
    struct SumsKey {
        int width, height, octaves;
        float alpha, beta, zoomX, zoomY;
        bool operator==(const SumsKey& o) const {
            return width == o.width && height == o.height && octaves == o.octaves &&
                   alpha == o.alpha && beta == o.beta && zoomX == o.zoomX && zoomY == o.zoomY;
        }
    };

    ZT_Colour* m_gradient = nullptr;
    // The octave sums of the last render and their range: the colour pass
    // reads them back instead of summing every pixel's octaves a second
    // time, and a repaint with the same size and properties sums nothing.
    std::vector<double> m_sums;
    double m_low = 1.0, m_high = 0.0;
    SumsKey m_sumsKey = {};
};
