// The data graph's painting: the draw pipeline (direct or a copy of the
// offscreen surface), the offscreen render with its trail effect and
// alpha mask, curves with the On/Off highlight, bands clipped to the
// bounds or the hexagon outline, and the spectrum and curve labels.
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"

#include "ZT_View/Controls/Graph/ZT_GraphSurfaces.h"
#include "ZT_View/Controls/Graph/ZT_GraphTrails.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The band polygon clipped to a convex outline (screen y down, either
// winding): the part of the band inside the outline, edge by edge.
std::vector<vec2> dataGraphClipToConvex(const std::vector<vec2>& polygon,
                                        const std::vector<vec2>& outline) {
    float area = 0.0f;
    for (size_t k = 0; k < outline.size(); ++k) {
        const vec2 a = outline[k], b = outline[(k + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const float sign = area < 0.0f ? -1.0f : 1.0f;
    std::vector<vec2> current = polygon, next;
    for (size_t k = 0; k < outline.size() && !current.empty(); ++k) {
        const vec2 a = outline[k], b = outline[(k + 1) % outline.size()];
        const auto side = [&](vec2 p) {
            return sign * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x));
        };
        next.clear();
        for (size_t i = 0; i < current.size(); ++i) {
            const vec2 p = current[i], q = current[(i + 1) % current.size()];
            const float sp = side(p), sq = side(q);
            if (sp >= 0.0f) next.push_back(p);
            if ((sp >= 0.0f) != (sq >= 0.0f)) {
                const float t = sp / (sp - sq);
                next.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        current.swap(next);
    }
    return current;
}

}  // namespace

// --- Drawing ---

void ZT_View_DataGraph::draw(ZT_Context* context) {
    const ZT_Rect b = m_bounds;
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    const bool direct = drawsDirectly();
    ZT_Context* target = !direct && m_surface != nullptr ? m_surface : context;
    const ZT_Rect area = target == m_surface ? ZT_Rect{0, 0, b.w, b.h} : b;
    if (ZT_Colour* background = getColour(kBackground)) {
        ZT_Rect r = b;
        context->setColour(background);
        context->fillRect(&r);
    }
    if (ZT_Graphic* graphic = getGraphic(0)) {
        ZT_Rect r = b;
        graphic->paintSimple(context, &r, 1.0f);
    }
    if (ZT_Colour* border = getColour(kBorder)) {
        ZT_Rect r = {area.x + 0.5f, area.y + 0.5f, area.w - 1.0f, area.h - 1.0f};
        target->setColour(border);
        target->strokeRect(&r, 1.0f);
    }
    if (direct) computeGraphData();
    drawLabels(context);
    if (direct) {
        if (m_drawStyle == 1) {
            context->saveState();
            ZT_Rect clip = b;
            context->setClipRect(&clip);
            drawCurves(context);
            context->restoreState();
        } else if (m_drawStyle == 2) {
            drawBands(context);
        }
    } else if (m_surface != nullptr) {
        ZT_OffscreenArea::drawInto(m_surface, b, context, context->getBlendMode());
    }
    if (isInEditMode() && m_hexagonClip > 0.0f) {
        std::vector<vec2> outline;
        ZT_Graphics::makeHexagonClipPath(outline, b, m_hexagonClip);
        if (!outline.empty()) {
            context->setColourRGBA32(0xcc00ccaa);
            context->strokePolyline(outline, true, 2.0f);
        }
    }
}

// --- Offscreen rendering ---

void ZT_View_DataGraph::renderOffscreen(bool compute) {
    if (!compute) return;
    for (Curve& c : m_curves) c.count = c.first = 0;
    computeGraphData();
    bool any = false;
    for (int32_t c = 0; c < m_curveCount; ++c) any = any || m_curves[c].count > 0;
    if (!any) {
        m_refresh = true;
        return;
    }
    m_refresh = false;
    if (m_surface == nullptr) {
        m_surface = ZT_GraphSurfaces::makeSurface(m_viewMan, m_bounds.w, m_bounds.h);
        if (m_surface == nullptr) return;
    }
    ZT_Rect clip = {0, 0, m_bounds.w, m_bounds.h};
    m_surface->setClipRectDirect(&clip);
    readGraphModePreference();
    applyTrail();
    m_surface->setOrigin(0, 0);
    if (ZT_Colour* value = getColour(kValue)) m_surface->setColour(value);
    if (m_drawStyle == 1) {
        drawCurves(m_surface);
    } else if (m_drawStyle == 2) {
        drawBands(m_surface);
    } else if (uint8_t* bytes = m_surface->getPixels()) {
        auto* pixels = reinterpret_cast<uint32_t*>(bytes);
        const int32_t w = m_surface->getPixelWidth(), h = m_surface->getPixelHeight();
        const int32_t stride = m_surface->getPixelStride();
        // The points are in the control's units, the pixels at the GUI scale.
        const float scale = m_surface->getScaleFactor();
        const Curve& c = m_curves[0];
        for (int32_t i = 0; i < c.count; ++i) {
            const vec2 p = {m_points[c.first + i].x * scale, m_points[c.first + i].y * scale};
            if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < float(w) && p.y < float(h))) continue;
            pixels[static_cast<int64_t>(static_cast<int32_t>(p.y)) * stride +
                   static_cast<int32_t>(p.x)] = 0xff64ff64u;
        }
    }
    applyAlphaMask();
    ++m_renders;
}

void ZT_View_DataGraph::applyTrail() {
    ZT_Context* s = m_surface;
    auto* pixels = reinterpret_cast<uint32_t*>(s->getPixels());
    const int32_t w = s->getPixelWidth(), h = s->getPixelHeight(), stride = s->getPixelStride();
    const int32_t mode = graphMode();
    if (mode == kEco || mode == kFast) {
        s->clear();
        return;
    }
    if (!isBound(kScopePort)) {
        s->applyOpacity(0.75f);
        s->blurRecursive(0.5f, 0.5f, 0.5f, 0.5f);
        return;
    }
    if (mode == kGlow) {
        ZT_GraphTrails::recolourAll(pixels, w, h, stride, 220);
        s->smearGradient(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
    } else if (mode == kFire) {
        ZT_GraphTrails::recolourAll(pixels, w, h, stride, 240);
        s->smearGradient(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
    } else if (mode == kWind) {
        ZT_GraphTrails::windDrift(pixels, w, h, stride);
        s->smearGradient(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
    }
}

void ZT_View_DataGraph::applyAlphaMask() {
    ZT_GraphSurfaces::applyAlphaMask(m_viewMan, m_surface, getGraphic(1), m_bounds.w, m_bounds.h,
                                     m_mask, m_maskGraphic);
}

// --- Curves ---

bool ZT_View_DataGraph::takeCurveColour(ZT_Context* context, int32_t k) {
    if (ZT_Colour* colour = getColour(kCurveColour[k])) context->setColour(colour);
    if (m_curves[k].count < 2) return false;
    m_refresh = false;
    return true;
}

void ZT_View_DataGraph::strokeRun(ZT_Context* context, int32_t first, int32_t count, float width) {
    if (count < 2) return;
    context->strokePath(&m_points[first], count, false, width);
}

void ZT_View_DataGraph::drawCurves(ZT_Context* context) {
    ZT_Colour* value = getColour(kValue);
    ZT_Colour* value2 = getColour(kValue2);
    if (value2 != nullptr && isBound(kMeterOn)) {
        const Curve& c = m_curves[0];
        const int32_t n = c.count;
        int32_t off = m_offIndex, on = m_onIndex;
        if (off < 0) off = 0;
        if (on < 0) {
            on = 0;
            if (off > 0) off = 0;
        }
        if (off > on) off = on;
        if (on >= n) on = n - 1;
        m_offIndex = off;
        m_onIndex = on;
        if (off >= on) off = on = 0;
        if (off > 0) {
            context->setColour(value2);
            strokeRun(context, c.first, std::min(off, n) + 1, 1.0f);
            if (on > off) {
                if (value != nullptr) context->setColour(value);
                strokeRun(context, c.first + off, std::min(on, n) - off, m_lineGraph);
            }
        } else if (on > 0) {
            strokeRun(context, c.first, on, m_lineGraph);
        }
        if (on < n - 2) {
            context->setColour(value2);
            if (on > 0)
                strokeRun(context, c.first + on - 1, n - on + 1, 1.0f);
            else
                strokeRun(context, c.first, n, m_lineGraph);
        }
        return;
    }
    const float x0 = context == m_surface ? 0.0f : m_bounds.x;
    m_refresh = true;
    for (int32_t k = m_curveCount - 1; k >= 0; --k) {
        const Curve& c = m_curves[k];
        if (!takeCurveColour(context, k)) continue;
        if (c.level >= 0.0f) {
            vec2 line[2] = {{x0, c.level}, {x0 + m_bounds.w, c.level}};
            context->strokePath(line, 2, false, 0.5f);
        }
        strokeRun(context, c.first, c.count, m_lineGraph);
    }
}

// --- Bands ---

void ZT_View_DataGraph::drawBands(ZT_Context* context) {
    const bool offscreen = context == m_surface;
    const ZT_Rect b = m_bounds;
    m_refresh = true;
    for (int32_t k = m_curveCount - 1; k >= 0; --k) {
        const Curve& c = m_curves[k];
        if (!takeCurveColour(context, k)) continue;
        if (offscreen) {
            if (c.level >= 0.0f) {
                vec2 line[2] = {{0, c.level}, {b.w, c.level}};
                context->strokePath(line, 2, false, 0.5f);
            }
            std::vector<vec2> band(&m_points[c.first], &m_points[c.first] + c.count);
            const int kept =
                ZT_Graphics::optimizePath(band.data(), static_cast<int>(band.size()), 0.3f, 0.005f);
            context->fillPath(band.data(), kept);
            continue;
        }
        std::vector<vec2> outline;
        if (m_hexagonClip <= 0.0f)
            outline = {{b.x, b.y + b.h}, {b.x + b.w, b.y + b.h}, {b.x + b.w, b.y}, {b.x, b.y}};
        else
            ZT_Graphics::makeHexagonClipPath(outline, b, m_hexagonClip);
        if (c.level >= 0.0f) {
            // The reference line ends where it meets the outline.
            vec2 line[2] = {{b.x, c.level}, {b.x + b.w, c.level}};
            const std::vector<vec2> clipped =
                dataGraphClipToConvex({line[0], line[1], line[0]}, outline);
            if (!clipped.empty()) {
                float lo = line[1].x, hi = line[0].x;
                for (vec2 p : clipped) {
                    lo = std::min(lo, p.x);
                    hi = std::max(hi, p.x);
                }
                line[0].x = lo;
                line[1].x = hi;
            }
            context->strokePath(line, 2, false, 0.5f);
        }
        std::vector<vec2> band(&m_points[c.first], &m_points[c.first] + c.count);
        band.push_back(band.front());
        int kept = 0;
        ZT_Graphics::simplifyPathRange(band, 0, static_cast<int>(band.size()) - 1, &kept,
                                       graphMode() == kEco ? 0.5f : 0.2f);
        // The count is of chords: the last chord's end point follows them.
        band.resize(static_cast<size_t>(std::max(kept + 1, 0)));
        if (band.size() < 2) {
            ZT_STD::printv("Path to small to clip");
            continue;
        }
        if (outline.size() < 2) {
            ZT_STD::printv("Path to small to be clipping path");
            continue;
        }
        const std::vector<vec2> inside = dataGraphClipToConvex(band, outline);
        if (inside.size() >= 3) context->fillPolyline(inside);
    }
}

// --- Labels ---

void ZT_View_DataGraph::drawLabels(ZT_Context* context) {
    const ZT_Rect b = m_bounds;
    const float fs = m_fontSize;
    ZT_Colour* marks = getColour(kMarks);
    ZT_Colour* grid = getColour(kGrid);
    if (marks != nullptr && isBound(kSpectrumPort)) {
        context->setFontSize(fs);
        const float bottom = b.y + b.h - static_cast<float>(static_cast<int32_t>(fs / 2.0f));
        const float top = bottom - fs;
        for (int32_t i = 0; i < m_columns.labels; ++i) {
            const float f = m_columns.labelHz[i];
            char text[32];
            if (f > 0.0f && f < 1000.0f) {
                std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(f));
            } else if (f >= 1000.0f && f < 20000.0f) {
                const int32_t k = static_cast<int32_t>(f / 1000.0f);
                std::snprintf(text, sizeof text, "%d.%dk", k,
                              static_cast<int32_t>(f * 10.0f - float(k * 10000)) / 1000);
            } else {
                continue;
            }
            context->setColour(marks);
            const float tw = context->getTextWidth(text);
            const float x = b.x + static_cast<float>(m_columns.labelX[i]);
            ZT_Rect r = {x - tw / 2.0f, top + 2.0f, tw, fs};
            context->drawTextNative(text, &r, 0, 1);
            if (grid != nullptr && b.y < top) {
                const float gx = std::floor(x + 0.5f) + 0.5f;
                vec2 a = {gx, b.y}, e = {gx, top};
                context->setColour(grid);
                context->drawLine(&a, &e, 1.0f);
            }
        }
        char texts[9][16];
        float mw = 1.0f;
        for (int32_t k = 0; k < 9; ++k) {
            const int32_t v =
                static_cast<int32_t>(m_rangeDb / 2.0f - static_cast<float>(k) * m_rangeDb / 8.0f);
            std::snprintf(texts[k], sizeof texts[k], v > 0 ? "+%d" : "%d", v);
            mw = std::max(mw, context->getTextWidth(texts[k]));
        }
        const int32_t rowHeight = static_cast<int32_t>(
            (b.h - static_cast<float>(static_cast<int32_t>(fs / 2.0f))) / 9.0f);
        int32_t lastBottom = -1000000;
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t y = static_cast<int32_t>(b.y) + k * rowHeight;
            if (grid != nullptr) {
                const float ly = static_cast<float>(y + static_cast<int32_t>(0.75f * fs));
                vec2 a = {b.x + 2.0f, ly}, e = {b.x + b.w - 2.0f, ly};
                context->setColour(grid);
                context->drawLine(&a, &e, 1.0f);
            }
            if (y > lastBottom) {
                context->setColour(marks);
                ZT_Rect r = {static_cast<float>(static_cast<int32_t>(b.x + b.w)) - mw - 2.0f,
                             static_cast<float>(y), mw, fs};
                context->drawTextNative(texts[k], &r, 2, 1);
                lastBottom = static_cast<int32_t>(static_cast<float>(y) + fs);
            }
        }
    }
    if (isBound(kValuePort)) {
        const bool offscreen = !drawsDirectly();
        for (int32_t k = m_curveCount - 1; k >= 0; --k) {
            const Curve& c = m_curves[k];
            if (c.count < 2 || c.name[0] == '\0') continue;
            if (ZT_Colour* colour = getColour(kCurveColour[k])) context->setColour(colour);
            context->setFontSize(fs);
            ZT_Rect r = {b.x + 20.0f, c.level - 16.0f + (offscreen ? b.y : 0.0f), b.w - 40.0f,
                         12.0f};
            context->drawTextNative(c.name, &r, m_labelPosition, 0);
        }
    }
}
