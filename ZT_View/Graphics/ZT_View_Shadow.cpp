// All steps run over the whole surface in integers and single precision on
// byte buffers; nothing is allocated while the surface keeps its size. The
// highlight colour is sampled once per paint into a table of its 256
// possible strengths instead of once per pixel.
//
// The steps, in order: the highlight edge (the alpha smeared toward the
// light; where the smear falls short of 255, colour bytes are lifted toward
// the alpha by the highlight colour), the shade edge (the same from the
// other side, darkening), and the shadow (the alpha read from `distance`
// pixels against the shadow's direction, blurred by four one-pole passes
// that each scale by the shadow's alpha, and added under the content's
// alpha).
#include "ZT_View/Graphics/ZT_View_Shadow.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_LineSweep.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

using namespace ZT_Graphics;

namespace {}  // namespace

ZT_View_Shadow::ZT_View_Shadow(ZT_ViewMan* viewMan, const ZT_Rect& bounds)
    : ZT_View_GraphicFilter(viewMan, bounds, "Shadow"),
      m_highlight(viewManColour("defaultHighlight")) {}

ZT_View_Shadow::~ZT_View_Shadow() {
    freeBuffers();
}

int ZT_View_Shadow::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    list[0] = D::makeFloat("angle", &angle, 0, 360, 45, 5);
    list[1] = D::makeFloat("distance", &distance, 0, 20, 3, 1);
    list[2] = D::makeFloat("blur", &blur, 0, 1, 0.5f, 0.01f);
    list[3] = D::makeFloat("alpha", &alpha, 0, 1, 0.8f, 0.01f);
    list[4] = D::makeBoolean("inside", &inside, true);
    list[5] = D::makeBoolean("ParentBounds", &parentBounds, true);
    list[6] = D::makeFloat("highLight", &highLight, 0, 4, 0, 0.01f);
    list[7] = D::makeFloat("shade", &shade, 0, 4, 0, 0.01f);
    list[8] = D::makeFloat("depth", &depth, 0, 1, 0.5f, 0.01f);
    list[9] = D::makeFloat("softness", &softness, 0, 1, 0.5f, 0.01f);
    return 10;
}

ZT_Rect ZT_View_Shadow::getDrawBounds(const ZT_FilterSite& site) const {
    return boundsOrParent(parentBounds, site);
}

ZT_Rect ZT_View_Shadow::gateBounds(const ZT_FilterSite& site) const {
    return boundsOrParent(true, site);
}

void ZT_View_Shadow::applyEffect(ZT_Context* target, const ZT_Rect& dirty, const ZT_FilterSite&) {
    paintShadow(target, dirty);
}

void ZT_View_Shadow::freeBuffers() {
    if (m_maskBuffer != nullptr) ZT_TRACKED_FREE(m_maskBuffer);
    if (m_workBuffer != nullptr) ZT_TRACKED_FREE(m_workBuffer);
    m_maskBuffer = m_workBuffer = nullptr;
    m_bufferWidth = m_bufferHeight = 0;
}

void ZT_View_Shadow::ensureBuffers(int width, int height) {
    if (m_workBuffer != nullptr && width == m_bufferWidth && height == m_bufferHeight) return;
    freeBuffers();
    const size_t bytes = static_cast<size_t>(width) * height;
    if (bytes == 0) return;
    m_maskBuffer = static_cast<uint8_t*>(ZT_TRACKED_ALLOC(bytes));
    m_workBuffer = static_cast<uint8_t*>(ZT_TRACKED_ALLOC(bytes));
    std::memset(m_maskBuffer, 0, bytes);
    std::memset(m_workBuffer, 0, bytes);
    m_bufferWidth = width;
    m_bufferHeight = height;
}

void ZT_View_Shadow::smearAlpha(ZT_Context* context, float, float, float turn) {
    const uint8_t* pixels = context != nullptr ? context->getPixels() : nullptr;
    if (pixels == nullptr) return;
    ensureBuffers(context->getPixelWidth(), context->getPixelHeight());
    const int w = m_bufferWidth, h = m_bufferHeight, stride = context->getPixelStride();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m_workBuffer[static_cast<size_t>(y) * w + x] =
                pixels[(static_cast<size_t>(y) * stride + x) * 4 + 3];
    const float horizontal = 2.0f * std::sin(turn * (2.0f * std::numbers::pi_v<float>));
    const float vertical = 2.0f * std::cos(turn * (2.0f * std::numbers::pi_v<float>));
    ZT_STD::printv("h/v %f %f", static_cast<double>(horizontal), static_cast<double>(vertical));
    // Along the light: a rising alpha is followed at k, a falling one at
    // softness * k, and a transparent byte starts the trail again.
    const float soft = softness;
    auto smearPass = [&](SweepDirection d, float k) {
        const float falling = soft * k;
        sweep(m_workBuffer, w, h, 1, w, d, [k, falling](int, int) {
            return [k, falling](float& acc, uint8_t& byte) {
                const float x = byte;
                acc = byte == 0 ? 0.0f : acc + (x - acc) * (acc <= x ? k : falling);
                byte = truncToByte(acc);
            };
        });
    };
    if (horizontal > 0.0f) smearPass(kRowsForward, 1.0f - depth * std::min(1.0f, horizontal));
    if (horizontal < 0.0f) smearPass(kRowsBackward, 1.0f + depth * std::max(-1.0f, horizontal));
    if (vertical > 0.0f) smearPass(kColumnsDown, 1.0f - depth * std::min(1.0f, vertical));
    if (vertical < 0.0f) smearPass(kColumnsUp, 1.0f + depth * std::max(-1.0f, vertical));
}

void ZT_View_Shadow::blurShadow(float coefficient, float scale) {
    if (m_workBuffer == nullptr) return;
    for (SweepDirection d : {kRowsForward, kRowsBackward, kColumnsDown, kColumnsUp})
        sweep(m_workBuffer, m_bufferWidth, m_bufferHeight, 1, m_bufferWidth, d,
              [coefficient, scale](int, int) {
                  return [coefficient, scale](float& acc, uint8_t& byte) {
                      acc += (static_cast<float>(byte) - acc) * coefficient;
                      byte = truncToByte(acc * scale);
                  };
              });
}

void ZT_View_Shadow::paintEdge(ZT_Context* context, float strength, const ZT_Colour* highlight) {
    uint8_t* pixels = context->getPixels();
    const int w = m_bufferWidth, h = m_bufferHeight, stride = context->getPixelStride();
    // Only the whole part of the strength counts: below 1 there is no edge.
    const int k = truncToInt(strength) * 255;
    const bool lighten = highlight != nullptr;
    // The highlight's gradient at each strength l / 255, scaled by l.
    uint8_t colourAt[256][4];
    if (lighten)
        for (int l = 0; l < 256; ++l) {
            highlight->getGradientPixel(static_cast<float>(l) / 255.0f, colourAt[l]);
            for (int c = 0; c < 4; ++c)
                colourAt[l][c] = static_cast<uint8_t>((colourAt[l][c] * l + 127) >> 8);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int s = m_workBuffer[static_cast<size_t>(y) * w + x];
            if (s == 255) continue;
            uint8_t* p = pixels + (static_cast<size_t>(y) * stride + x) * 4;
            const int a = p[3];
            int64_t l = static_cast<int64_t>(((255 - s) * a) >> 8) * k;
            l = l > 65535 ? 255 : l >> 8;
            if (lighten) {
                for (int c = 0; c < 3; ++c)
                    p[c] =
                        static_cast<uint8_t>((255 * p[c] + colourAt[l][c] * (a - p[c]) + 127) >> 8);
            } else {
                const int o = 255 - static_cast<int>(l);
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * o + 127) >> 8);
            }
            p[3] = static_cast<uint8_t>((255 * a + 127) >> 8);
        }
    ZT_STD::printv("done painting Highlight %d %d", w, h);
}

void ZT_View_Shadow::paintShadow(ZT_Context* context, const ZT_Rect&) {
    uint8_t* pixels = context != nullptr ? context->getPixels() : nullptr;
    if (pixels == nullptr) {
        ZT_STD::printv("ZT_View_Shadow::paintShadow without OffScreenContext");
        return;
    }
    ensureBuffers(context->getPixelWidth(), context->getPixelHeight());
    if (m_workBuffer == nullptr) return;
    const int w = m_bufferWidth, h = m_bufferHeight, stride = context->getPixelStride();

    if (highLight > 0.0f) {
        smearAlpha(context, 1.0f, 1.0f, angle / 360.0f);
        ZT_Colour white;
        white.setRGBA(1, 1, 1, 1);
        ZT_Colour* colour = m_highlight != nullptr ? m_highlight : viewManColour("white");
        paintEdge(context, highLight, colour != nullptr ? colour : &white);
    }
    if (shade > 0.0f) {
        smearAlpha(context, 1.0f, 1.0f, angle / 360.0f + 0.5f);
        paintEdge(context, shade, nullptr);
    }
    if (alpha > 0.0f) {
        const float t = angle / 360.0f * (2.0f * std::numbers::pi_v<float>);
        const int dx = truncToInt(-distance * std::sin(t));
        const int dy = truncToInt(-distance * std::cos(t));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = x + dx, sy = y + dy;
                m_workBuffer[static_cast<size_t>(y) * w + x] =
                    (sx >= 0 && sy >= 0 && sx < w && sy < h)
                        ? pixels[(static_cast<size_t>(sy) * stride + sx) * 4 + 3]
                        : 0;
            }
        ZT_STD::printv("painting Shadow %d %d", dx, dy);
        blurShadow(1.0f - blur, alpha);
        // Black laid behind the content: only the alpha grows.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (m_maskBuffer[i] == 255) continue;
                uint8_t* p = pixels + (static_cast<size_t>(y) * stride + x) * 4;
                p[3] = static_cast<uint8_t>(p[3] + (((255 - p[3]) * m_workBuffer[i] + 127) >> 8));
            }
        ZT_STD::printv("done painting Shadow %d %d", w, h);
    }
}
