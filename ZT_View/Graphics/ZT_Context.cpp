// Drawing state, pixel buffer, clip stack and paint of ZT_Context. The
// software renderer is in ZT_ContextFill.cpp (fills), ZT_ContextShapes.cpp
// (strokes and shapes) and ZT_ContextCompositing.cpp (blending contexts).
#include "ZT_View/Graphics/ZT_Context.h"

#include "ZT_View/Graphics/ZT_PaintClients.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keeps the state that drawing calls work from (paint, tint, blend mode, origin, scale, clip,
// lights and primitives) beside an optional pixel buffer. The colour setters run through
// setColourRGBA, which fills the context's own colour and makes it the paint; setColour then
// points the paint at the caller's object. Clip changes act on one current rectangle, which
// saveState and restoreState copy to and from a stack, so the two calls belong in pairs. Sizing
// the buffer also resets that rectangle, so a clip must be set after setSize.
ZT_Context::ZT_Context() : m_clipStack(kClipStackSize, ZT_Rect{0, 0, 0, 0}) {
    ZT_STD::copyName(m_name, "Context");
    setScaleFactor(1.0f);
}

ZT_Context::~ZT_Context() {
    if (m_pixels != nullptr) ZT_STD::trackedFree(m_pixels);
}

void ZT_Context::setName(const char* name) {
    ZT_STD::copyName(m_name, name != nullptr ? name : "");
}

void ZT_Context::setSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    m_clip = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    // Taken from the old height and stride, so it must be read before they are overwritten. It
    // reflects the last size, not the largest: after 100 x 100 and then 50 x 50 it is 2500, and 60
    // x 60 (3600) allocates again.
    int64_t capacity = static_cast<int64_t>(m_height) * m_stride;
    m_width = width;
    m_stride = width;
    m_height = height;
    // Widened to 64 bits before multiplying, since the product of two ints can overflow.
    int64_t pixels = static_cast<int64_t>(width) * height;
    if (pixels > capacity) {
        if (m_pixels != nullptr) ZT_STD::trackedFree(m_pixels);
        m_pixels = nullptr;
        size_t bytes = static_cast<size_t>(pixels) * 4;
        // Cleared by the allocation: a fresh surface's pages stay untouched
        // until something is drawn (an editor made without painting, as in
        // the GUI-script fuzz target, spent 3 % of its time clearing them).
        m_pixels = static_cast<uint8_t*>(ZT_TRACKED_ALLOC_ZEROED(bytes));
        if (m_pixels == nullptr)
            m_width = m_stride = m_height = 0;  // no buffer: nothing to describe
    }
}

void ZT_Context::clear() {
    if (m_pixels != nullptr) std::memset(m_pixels, 0, static_cast<size_t>(m_stride) * m_height * 4);
}

void ZT_Context::setOrigin(float x, float y) {
    m_origin = {x, y};
}

// A new pixel size goes through setSize and therefore resets the clip too.
void ZT_Context::setScaleFactor(float scale, int pixelWidth, int pixelHeight) {
    m_scaleFactor = scale;
    if (pixelWidth > 0 && pixelHeight > 0) setSize(pixelWidth, pixelHeight);
}

void ZT_Context::setBlendMode(int mode) {
    if (mode != 0) m_blendMode = mode;
}

void ZT_Context::setColour(ZT_Colour* colour) {
    if (colour == nullptr) {
        setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float r, g, b, a;
    colour->getRGBA(r, g, b, a);
    m_ownColour.setRGBA(r, g, b, a);
    setColourRGBA(r, g, b, a);
    // Must come last, because setColourRGBA has just pointed the paint at m_ownColour. The pointer
    // is kept, so the colour has to outlive its use as paint.
    m_paint = colour;
}

void ZT_Context::setColourFromGradient(ZT_Colour* gradient, float position) {
    if (gradient == nullptr) {
        setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    m_ownColour.setFromGradient(gradient, position);
    // The sampled channels go through the virtual setter, so an overriding subclass receives them
    // as well.
    setColourRGBA(m_ownColour.getRed(), m_ownColour.getGreen(), m_ownColour.getBlue(),
                  m_ownColour.getAlpha());
    m_paint = &m_ownColour;
}

void ZT_Context::setColourRGBA32(uint32_t v) {
    setColourRGBA(
        static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 0xFF) / 255.0f,
        static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f);
}

void ZT_Context::setColourRGBA(float r, float g, float b, float a) {
    m_ownColour.setRGBA(r, g, b, a);
    m_paint = &m_ownColour;
}

ZT_Colour* ZT_Context::getTintedColour(ZT_Colour* colour) {
    if (colour == nullptr) return nullptr;
    // Works on a copy, so the caller's colour stays unchanged; without a tint the plain copy is
    // returned.
    m_tintedColour.copyRGBA(colour);
    if (m_tint != nullptr) m_tintedColour.applyTint(m_tint);
    return &m_tintedColour;
}

void ZT_Context::setClipRectDirect(ZT_Rect* rect) {
    if (rect != nullptr) m_clip = *rect;
}

void ZT_Context::setClipRect(ZT_Rect* r) {
    if (r == nullptr) return;
    ZT_Rect& c = m_clip;
    bool overlap =
        r->y <= c.y + c.h && r->x <= c.x + c.w && c.x <= r->x + r->w && c.y <= r->y + r->h;
    if (!overlap) {
        c.w = 0.0f;
        c.h = 0.0f;
        return;
    }
    // Right and bottom are worked out before c.x and c.y move, as they need the old corner. Clip
    // (0, 0, 100, 100) with (50, 20, 100, 30) gives right 100 and bottom 50, hence (50, 20, 50,
    // 30).
    float right = std::min(r->x + r->w, c.x + c.w);
    float bottom = std::min(r->y + r->h, c.y + c.h);
    c.x = std::max(c.x, r->x);
    c.y = std::max(c.y, r->y);
    c.w = right - c.x;
    c.h = bottom - c.y;
}

void ZT_Context::saveState() {
    // Incremented before storing, so the first save lands in entry 1 and entry 0 stays empty for
    // an unmatched restore.
    ++m_clipDepth;
    // Depth grows by one per save, so one push_back is always enough to make the index valid.
    if (m_clipDepth >= static_cast<int>(m_clipStack.size())) m_clipStack.push_back(m_clip);
    m_clipStack[m_clipDepth] = m_clip;
}

void ZT_Context::restoreState() {
    m_clip = m_clipStack[m_clipDepth];
    if (m_clipDepth > 0) --m_clipDepth;
}

float ZT_Context::getFontSize() {
    // Scale 1.5 with size 9 gives 13.5, so 13.
    return std::floor(m_scaleFactor * m_fontSize);
}

void ZT_Context::addPaintClient(ZT_ViewLight* light) {
    if (light == nullptr) return;
    if (m_numLights >= kMaxLights) {
        ZT_STD::printv("light list full (%d lights): light refused", kMaxLights);
        return;
    }
    m_lights[m_numLights++] = light;
    // The client gets the count after insertion: the first light receives 1 but is fetched with
    // index 0.
    light->prepareForPaint(m_numLights);
}

ZT_ViewLight* ZT_Context::getPaintClient(int index) {
    return (index >= 0 && index < m_numLights) ? m_lights[index] : nullptr;
}

void ZT_Context::addPaintClient2(ZT_ViewPrimitive* primitive) {
    if (primitive == nullptr) return;
    if (m_numPrimitives >= kMaxPrimitives) {
        ZT_STD::printv("primitive list full (%d primitives): primitive refused", kMaxPrimitives);
        return;
    }
    m_primitives[m_numPrimitives++] = primitive;
    primitive->prepareForPaint(m_numPrimitives);
}

ZT_ViewPrimitive* ZT_Context::getPaintClient2(int index) {
    return (index >= 0 && index < m_numPrimitives) ? m_primitives[index] : nullptr;
}
