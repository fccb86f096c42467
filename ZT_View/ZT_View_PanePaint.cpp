// ZT_View_Pane: painting, the offscreen buffer and compositing.
//
// A pane with useOffscreen paints its picture and children into a buffer
// of its own size and draws the buffer into the target; with
// keepOffscreenCached the buffer is only drawn again on later paints until
// the pane is un-cached, repainted in GUI-edit mode, or its buffer is made
// anew. That spares a complex pane (many children, filters, lit objects)
// its repaint on every dirty rectangle: a cached pane costs one copy.
//
// Among the children, surfaces switch the blend mode, paint into buffers
// of their own (composited with their blend mode at the next surface or at
// the end) or paint live onto the target; image filters (flag 0x8000) and
// lights and lit primitives (0x10000) work on what was painted before
// them, after the last one the buffer is flushed and the remaining
// children paint straight onto the target.
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZT_View/Graphics/ZT_PaintClients.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZT_View/ZT_View_Surface.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr uint32_t kFilterFlag = 0x8000;
// GUI-edit mode's caption size, in points.
constexpr float kEditCaptionSize = 12.0f;
constexpr uint32_t kLightFlag = 0x10000;
constexpr int kOutlineCapacity = 256;

// The outline of the rounded highlight frame, reused by every pane.
vec2 s_outline[kOutlineCapacity];

// A rounded rectangle's outline: at most 63 points per corner; a radius
// below 2 gives the four corners. Returns the number of points.
int roundedOutline(vec2* points, const ZT_Rect& r, float radius) {
    if (radius < 2.0f) {
        points[0] = {r.x, r.y};
        points[1] = {r.x + r.w, r.y};
        points[2] = {r.x + r.w, r.y + r.h};
        points[3] = {r.x, r.y + r.h};
        return 4;
    }
    radius = std::fmin(radius, std::fmin(r.w, r.h) * 0.5f);
    const int steps = static_cast<int>(std::fmin(63.0f, std::fmax(2.0f, radius)));
    const vec2 centres[4] = {{r.x + r.w - radius, r.y + radius},
                             {r.x + r.w - radius, r.y + r.h - radius},
                             {r.x + radius, r.y + r.h - radius},
                             {r.x + radius, r.y + radius}};
    int n = 0;
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
    for (int corner = 0; corner < 4; ++corner) {
        const float start = -kHalfPi + static_cast<float>(corner) * kHalfPi;
        for (int i = 0; i < steps; ++i) {
            const float a = start + kHalfPi * static_cast<float>(i) / static_cast<float>(steps - 1);
            points[n++] = {centres[corner].x + radius * std::cos(a),
                           centres[corner].y + radius * std::sin(a)};
        }
    }
    return n;
}

bool isSurface(const ZT_ViewControl* c) {
    return (c->getFlags() & ZT_View_Surface::kSurfaceFlag) != 0;
}

bool isEffect(const ZT_ViewControl* c) {
    return (c->getFlags() & (kFilterFlag | kLightFlag)) != 0;
}

}  // namespace

// --- The buffer ---

void ZT_View_Pane::addOffScreenContext() {
    ZT_STD::printv("%s adding OffscreenContext", m_name);
    if (m_offscreen != nullptr) {
        ZT_STD::printv("ALERT! - There's a context already");
        delete m_offscreen;
        m_offscreen = nullptr;
    }
    fitBuffer(m_viewMan != nullptr ? m_viewMan->getGuiScale() : 1.0f);
    if (m_offscreen != nullptr) m_offscreen->setName(m_name);
    m_cacheValid = false;
}

void ZT_View_Pane::fitBuffer(float scale) {
    m_offscreen = ZT_OffscreenArea::fit(m_viewMan, m_offscreen, m_bounds, scale);
}

void ZT_View_Pane::boundsChanged() {
    if (!m_useOffscreen || m_offscreen == nullptr) return;
    const int w = m_offscreen->getWidth(), h = m_offscreen->getHeight();
    fitBuffer(m_viewMan != nullptr ? m_viewMan->getGuiScale() : m_offscreen->getScaleFactor());
    // A buffer of another size holds no picture of the pane.
    if (m_offscreen->getWidth() != w || m_offscreen->getHeight() != h) m_cacheValid = false;
}

// --- The pane's picture ---

void ZT_View_Pane::draw(ZT_Context* context) {
    if (m_collapsed) return;
    ZT_Graphic* graphic =
        m_graphics[m_currentLayer] != nullptr ? m_graphics[m_currentLayer] : m_graphics[0];
    ZT_Rect r = m_bounds;
    if (m_inset > 0.0f) r = {r.x + m_inset, r.y + m_inset, r.w - 2 * m_inset, r.h - 2 * m_inset};
    ZT_Colour* background = getColour(0);
    ZT_Colour* border = getColour(1);
    ZT_Colour* highlight = getColour(2);
    const bool highlighted = highlight != nullptr && m_highlightLayer <= kMaxLayers - 1;
    if (highlighted && m_radius == 0.0f) {
        context->setColour(highlight);
        context->fillRect(&r);
    } else if (graphic == nullptr && background != nullptr) {
        context->setColour(background);
        context->fillRect(&r);
    }
    if (graphic != nullptr) {
        graphic->paint(context, &r, background, border, 1.0f, 0.0f, 1.0f);
    } else if (border != nullptr) {
        ZT_Rect frame = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&frame, 0.8f);
    }
    if (highlighted && m_radius > 0.0f) {
        const ZT_Rect inner = {r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f};
        const int n = roundedOutline(s_outline, inner, m_radius);
        context->setColour(highlight);
        context->strokePath(s_outline, n, true, 2.0f);
    }
}

std::string ZT_View_Pane::editCaption() const {
    char text[48];
    std::snprintf(text, sizeof text, "%s - Layer %d", m_name, m_currentLayer + 1);
    return text;
}

void ZT_View_Pane::drawOverlay(ZT_Context* context) {
    ZT_ViewControl::drawOverlay(context);
    if (!isInEditMode()) return;
    context->setFontSize(kEditCaptionSize);
    context->setColourRGBA(0, 0, 0.4f, 0.2f);
    ZT_Rect r = m_bounds;
    context->drawTextNative(editCaption().c_str(), &r, 1, 0);
}

ZT_Rect ZT_View_Pane::editCaptionBounds() {
    // Measured as it is drawn: the default face (a paint sets it before
    // each control, so it is left set) at the caption's size, centred on
    // the pane. Vertically
    // the line box lies within half a size above the top and a size and a
    // half below it (ascent and descent are each under one size), and a
    // point either side covers the glyphs' overhang and the rounding of
    // the centre to whole pixels.
    ZT_Context* context = m_viewMan != nullptr ? m_viewMan->getGraphicsContext() : nullptr;
    if (context == nullptr) return m_bounds;
    const float size = context->getFontSizePoints();
    context->setFont(nullptr);
    context->setFontSize(kEditCaptionSize);
    const float width = context->getTextWidthUnscaled(editCaption());
    context->setFontSize(size);
    return {m_bounds.x + (m_bounds.w - width) * 0.5f - 1.0f, m_bounds.y - kEditCaptionSize * 0.5f,
            width + 2.0f, kEditCaptionSize * 2.0f};
}

ZT_Rect ZT_View_Pane::getVisibleBounds() {
    ZT_Rect r = ZT_ViewControl::getVisibleBounds();
    if (!isInEditMode()) return r;
    return rectUnion(r, editCaptionBounds());
}

bool ZT_View_Pane::coversRect(const ZT_Rect* rect) {
    if (rect == nullptr || m_topLayerLevel == 0 || !m_visible) return false;
    if (rect->x < m_bounds.x || rect->y < m_bounds.y ||
        rect->x + rect->w > m_bounds.x + m_bounds.w || rect->y + rect->h > m_bounds.y + m_bounds.h)
        return false;
    ZT_Graphic* graphic =
        m_graphics[m_currentLayer] != nullptr ? m_graphics[m_currentLayer] : m_graphics[0];
    if (graphic != nullptr) return !graphic->hasTransparentPixels();
    ZT_Colour* background = getColour(0);
    return background != nullptr && !background->hasTransparency(false);
}

// --- Painting ---

void ZT_View_Pane::paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) {
    m_paintingTopLayer = true;
    if (isInEditMode()) {
        paintTree(context, &m_bounds, true, true, true);
        if (ZT_ViewControl* child = getFirstChildControl())
            child->paintTree(context, dirty, true, true, true);
    } else {
        paintTree(context, dirty, true, true, false);
    }
    m_paintingTopLayer = false;
}

void ZT_View_Pane::paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf,
                             bool drawOverlays, bool withSiblings) {
    if (m_topLayerLevel != m_lastTopLayerLevel && m_viewMan != nullptr) {
        if (m_topLayerLevel > 0) {
            m_viewMan->addTopLayerControl(this, true, false);
        } else {
            m_viewMan->removeTopLayerControl(this);
            m_viewMan->redrawRect(&m_bounds);
        }
        m_lastTopLayerLevel = static_cast<uint8_t>(m_topLayerLevel);
    }
    if (m_topLayerLevel == 0 || m_paintingTopLayer) {
        const int savedMode = context->getBlendMode();
        if (m_blendMode >= 1 && m_blendMode <= 12) context->setBlendMode(m_blendMode);
        if (m_offscreen == nullptr && m_useOffscreen) {
            addOffScreenContext();
            boundsChanged();
            m_cacheValid = false;
        }
        if (m_offscreen == nullptr || isInEditMode()) {
            m_cacheValid = false;
            ZT_ViewControl::paintTree(context, dirty, drawSelf, drawOverlays, false);
        } else if ((dirty == nullptr || rectsMeet(m_bounds, *dirty)) && isVisible(true)) {
            composite(context, drawOverlays);
        }
        context->setBlendMode(savedMode);
    }
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl())
            next->paintTree(context, dirty, drawSelf, drawOverlays, true);
}

void ZT_View_Pane::composite(ZT_Context* C, bool drawOverlays) {
    const ZT_Rect B = m_bounds;
    const bool wasValid = m_cacheValid;
    // The buffer follows the target's scale (the GUI scale).
    const int w = m_offscreen->getWidth(), h = m_offscreen->getHeight();
    fitBuffer(C->getScaleFactor());
    ZT_Context* O = m_offscreen;
    if (O == nullptr) return;
    const bool resized = O->getWidth() != w || O->getHeight() != h;
    O->clearPaintClients();
    O->clearPaintClients2();
    for (int i = 0; i < C->getNumPaintClients(); ++i) O->addPaintClient(C->getPaintClient(i));

    int effects = 0;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl()) {
        if (!isEffect(c)) continue;
        ++effects;
        if ((c->getFlags() & kLightFlag) == 0) continue;
        const char* type = c->getTypeName() != nullptr ? c->getTypeName() : "";
        // The scene's lights and primitives join this buffer's lists, so
        // every primitive painted here sees every light and occluder.
        if (std::strcmp(type, "ViewLight") == 0) {
            ZT_STD::printv("%s adds Light %s", m_name, c->getName());
            O->addPaintClient(dynamic_cast<ZT_ViewLight*>(c));
        } else if (std::strcmp(type, "ViewPrimitive") == 0) {
            ZT_STD::printv("%s adds Primitive %s", m_name, c->getName());
            O->addPaintClient2(dynamic_cast<ZT_ViewPrimitive*>(c));
        }
    }

    if (!m_filtersOnBackground) draw(C);
    ZT_Context* T = nullptr;
    if (!wasValid || resized) {
        O->clear();
        T = O;
        if (m_filtersOnBackground) draw(O);
    }
    ZT_Context* M = T;
    bool flushed = false;
    ZT_View_Surface* pending = nullptr;
    ZT_Rect paintArea = B;

    auto flush = [&] {
        ZT_OffscreenArea::drawInto(O, B, C, 0);
        flushed = true;
    };
    auto compositePending = [&] {
        ZT_Context* target = M != nullptr ? M : C;
        const int mode = target->getBlendMode();
        if (pending->blendMode >= 1 && pending->blendMode <= 12)
            target->setBlendMode(pending->blendMode);
        ZT_OffscreenArea::drawInto(pending->getOffScreenContext(), B, target, 0);
        target->setBlendMode(mode);
        if (pending->keepOffscreenCached) pending->cacheValid = true;
        pending = nullptr;
    };

    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl()) {
        if (pending != nullptr && isSurface(c) && pending->getOffScreenContext() != nullptr)
            compositePending();
        if (auto* surface = isSurface(c) ? dynamic_cast<ZT_View_Surface*>(c) : nullptr) {
            switch (surface->compositing) {
                case ZT_View_Surface::kLiveDrawing:
                    if (!flushed) flush();
                    if (surface->blendMode >= 1 && surface->blendMode <= 12)
                        C->setBlendMode(surface->blendMode);
                    T = C;
                    M = C;
                    pending = nullptr;
                    c->paintTree(C, &paintArea, true, drawOverlays, false);
                    break;
                case ZT_View_Surface::kOffscreenBuffer: {
                    if (surface->getOffScreenContext() == nullptr) {
                        surface->addOffScreenContext();
                        surface->cacheValid = false;
                    }
                    ZT_Context* S = surface->getOffScreenContext();
                    if (S == nullptr) break;
                    if (surface->keepOffscreenCached && surface->cacheValid && wasValid) {
                        pending = surface;
                        T = nullptr;
                    } else {
                        ZT_OffscreenArea::fit(m_viewMan, S, B, C->getScaleFactor());
                        S->clear();
                        S->setBlendMode(1);
                        pending = surface;
                        T = S;
                        c->paintTree(S, &paintArea, true, drawOverlays, false);
                    }
                    break;
                }
                default:
                    pending = nullptr;
                    if (M != nullptr) {
                        if (surface->blendMode >= 1 && surface->blendMode <= 12)
                            M->setBlendMode(surface->blendMode);
                        T = M;
                        c->paintTree(M, &paintArea, true, drawOverlays, false);
                    }
                    break;
            }
        } else if (T != nullptr) {
            c->paintTree(T, &paintArea, true, drawOverlays, false);
        }
        if (isEffect(c) && --effects == 0 && !flushed && T == M) {
            flush();
            M = C;
            T = C;
        }
    }
    if (pending != nullptr && pending->getOffScreenContext() != nullptr) compositePending();
    if (!flushed) flush();
    if (m_keepOffscreenCached) m_cacheValid = true;
    if (drawOverlays) drawAfterChildren(C);
}
