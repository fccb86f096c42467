// The multi-stage envelope editor's painting: backdrop and loop strip, the
// phase line, the edit-mode buttons, the fill under the curve, the unit
// grid with its labels, the curve and the dots. Every colour slot left
// empty skips what it would paint. While a drag is active the paint first
// applies the pointer's latest position without sending, so the curve
// follows the pointer even between drag events.
#include "ZT_View/Controls/Curves/ZT_View_MultiStage.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void ZT_View_MultiStage::paintLoopStrip(ZT_Context* context) {
    const ZT_Rect& b = m_bounds;
    const ZT_MSEGEnvelope& e = m_env[m_current];
    ZT_Colour* background = getColour(kBackground);
    ZT_Colour* loop = getColour(kLoopRegion);
    if (loop == nullptr) {
        ZT_Rect r = b;
        context->setColour(background);
        context->fillRect(&r);
        return;
    }
    const bool draggingLoop = m_dragMode == kLoopStartDrag || m_dragMode == kLoopEndDrag;
    if (draggingLoop && getColour(kSelectLoop) != nullptr) loop = getColour(kSelectLoop);
    const float xs = timeToX(e.points[e.loopStart].time);
    const auto fill = [context](ZT_Colour* c, float x0, float x1, float y, float h) {
        if (x1 <= x0) return;
        ZT_Rect r = {x0, y, x1 - x0, h};
        context->setColour(c);
        context->fillRect(&r);
    };
    if (e.loopStart == e.loopEnd) {
        fill(background, b.x, b.x + b.w, b.y, 12.0f);
        if (xs > b.x - 8.0f && xs < b.x + b.w + 8.0f) {
            vec2 triangle[3] = {
                {xs - 8.0f, b.y + 2.0f}, {xs, b.y + 11.0f}, {xs + 8.0f, b.y + 2.0f}};
            context->setColour(loop);
            context->fillPath(triangle, 3);
        }
        return;
    }
    const float xe = timeToX(e.points[e.loopEnd].time);
    fill(background, b.x, std::min(xs, b.x + b.w), b.y, 12.0f);
    const float from = std::max(b.x, xs), to = std::min(b.x + b.w, xe);
    if (to > b.x && from < b.x + b.w) fill(loop, from, std::max(to, from + 2.0f), b.y, 12.0f);
    fill(background, std::max(b.x, xe), b.x + b.w, b.y, 12.0f);
}

void ZT_View_MultiStage::paintGrid(ZT_Context* context) {
    const ZT_Rect a = envelopeArea();
    context->setFontSize(9.0f);
    const int32_t first = int32_t(m_drawOffset), last = int32_t(m_drawOffset + m_drawSpan);
    const int32_t n = last - first;
    const int32_t mask = n < 25 ? 0 : n < 50 ? 1 : n < 100 ? 3 : 7;
    ZT_Colour* grid = getColour(kGrid);
    ZT_Colour* text = getColour(kText);
    for (int32_t u = first; u <= last; ++u) {
        const float px = timeToX(float(u));
        const bool labelled = (u & mask) == 0;
        if (grid != nullptr) {
            vec2 from = {px + 0.5f, a.y + a.h + 0.5f};
            vec2 to = {px + 0.5f, labelled ? a.y - 11.5f : a.y + 0.5f};
            context->setColour(grid);
            context->drawLine(&from, &to, 0.5f);
        }
        if (labelled && text != nullptr && px <= a.x + a.w - 16.0f) {
            char label[16];
            std::snprintf(label, sizeof label, "%d", u + 1);
            ZT_Rect r = {px + 3.5f, a.y - 12.0f, 32.0f, 12.0f};
            context->setColour(text);
            context->drawText(label, &r, 0, 0);
        }
    }
}

void ZT_View_MultiStage::paintCurve(ZT_Context* context) {
    const ZT_MSEGEnvelope& e = m_env[m_current];
    const ZT_Rect a = envelopeArea();
    // Blocks are clamped where they are read; this holds the loops to the
    // 33 points whatever reaches the block.
    const int32_t segments = std::clamp(e.numSegments, 0, ZT_MSEGEnvelope::kMaxSegments);
    const int32_t dots = segments;
    const auto bezier = [&](int32_t k) {
        vec2 c[4];
        segmentBezier(e, k, c);
        for (vec2& q : c) m_path.push_back({timeToX(q.x), levelToY(q.y)});
    };
    const auto straight = [&](vec2 from, vec2 to) {
        m_path.push_back(from);
        m_path.push_back({from.x + (to.x - from.x) / 3.0f, from.y + (to.y - from.y) / 3.0f});
        m_path.push_back(
            {from.x + 2.0f * (to.x - from.x) / 3.0f, from.y + 2.0f * (to.y - from.y) / 3.0f});
        m_path.push_back(to);
    };
    // The fill under the curve.
    ZT_Colour* fill = getColour(kFill);
    if (fill != nullptr && segments > 0 && e.points[segments].time > e.points[0].time) {
        m_path.clear();
        for (int32_t k = 0; k < segments; ++k) bezier(k);
        const float bottom = a.y + a.h;
        const vec2 end = {timeToX(e.points[segments].time), levelToY(e.points[segments].level)};
        const vec2 start = {timeToX(e.points[0].time), levelToY(e.points[0].level)};
        if (end.y != bottom) straight(end, {end.x, bottom});
        straight({end.x, bottom}, {start.x, bottom});
        if (start.y != bottom) straight({start.x, bottom}, start);
        context->setColour(fill);
        context->fillBezier(m_path);
    }
    paintGrid(context);
    // The curve.
    ZT_Colour* line = m_inUse[m_current] ? getColour(kLine) : getColour(kOffLine);
    if (line == nullptr) line = getColour(kLine);
    ZT_Colour* selected = getColour(kSelectDot);
    for (int32_t k = 0; k < segments; ++k) {
        ZT_Colour* c = k == m_grabbedSegment && selected != nullptr ? selected : line;
        if (c == nullptr) continue;
        m_path.clear();
        bezier(k);
        context->setColour(c);
        context->strokeBezier(m_path, false, m_style.lineWidth);
    }
    // The dots.
    const float size = m_style.dotSize;
    for (int32_t i = 0; i <= dots; ++i) {
        const float px = timeToX(e.points[i].time), py = levelToY(e.points[i].level);
        ZT_Rect r = {px - size / 2.0f, py - size / 2.0f, size, size};
        if (r.x + r.w < a.x || r.x > a.x + a.w || r.y + r.h < a.y || r.y > a.y + a.h) continue;
        ZT_Colour* c = getColour(kDot);
        if ((i == e.loopStart || i == e.loopEnd) && getColour(kLoopPoint) != nullptr)
            c = getColour(kLoopPoint);
        if (i == m_grabbed && selected != nullptr) c = selected;
        if (c == nullptr) continue;
        context->setColour(c);
        if (m_style.dotShape == 1) {
            vec2 centre = {px, py};
            context->fillCircle(&centre, size / 2.0f);
        } else {
            context->fillRect(&r);
        }
    }
}

void ZT_View_MultiStage::draw(ZT_Context* context) {
    const ZT_Rect& b = m_bounds;
    align();
    if (m_dragMode != kDragNone && m_viewMan != nullptr) {
        const vec2 now = m_viewMan->getLastMousePosition();
        dragTo(
            {m_pressPoint.x + now.x - m_pressPointer.x, m_pressPoint.y + now.y - m_pressPointer.y},
            false);
    }
    context->saveState();
    ZT_Rect clip = b;
    context->setClipRect(&clip);
    if (ZT_Graphic* g = getGraphic(0)) {
        ZT_Rect r = b;
        g->paintSimple(context, &r, 0.0f);
    }
    const ZT_Rect a = envelopeArea();
    const auto button = [&](int32_t k, float alpha) {
        ZT_Graphic* g = getGraphic(1 + k);
        if (g == nullptr) return;
        const float gw = g->getWidth(), gh = g->getHeight();
        ZT_Rect r = {b.x + 10.0f + float(k) * gw, b.y + b.h - gh - 3.0f, gw, gh};
        g->paint(context, &r, nullptr, nullptr, 0.0f, 0.0f, alpha);
        m_buttons[k] = r;
        m_buttonKnown[k] = true;
    };
    if (ZT_Colour* background = getColour(kBackground)) {
        paintLoopStrip(context);
        ZT_Colour* grid = getColour(kGrid);
        if (grid != nullptr) {
            vec2 from = {b.x + 1.5f, b.y + 11.5f}, to = {b.x + b.w - 0.5f, b.y + 11.5f};
            context->setColour(grid);
            context->drawLine(&from, &to, 0.5f);
        }
        ZT_Rect r = {b.x, b.y + 12.0f, b.w, b.h - 12.0f};
        context->setColour(background);
        context->fillRect(&r);
        if (grid != nullptr) {
            vec2 from = {b.x + 1.5f, b.y + b.h - 15.5f}, to = {b.x + b.w - 0.5f, b.y + b.h - 15.5f};
            context->setColour(grid);
            context->drawLine(&from, &to, 0.5f);
        }
    }
    // The buttons of the other edit modes go over the background fill:
    // painted before it (as the fill once came after them) they stayed
    // clickable but could not be seen.
    for (int32_t k = 0; k < 3; ++k)
        if (k != m_editMode) button(k, m_alphaIconOff / 100.0f);
    if (m_pointerMode != 0 && m_lastPhase >= 0.0f) {
        if (ZT_Colour* phase = getColour(kPhaseLine)) {
            const float px = std::floor(timeToX(m_lastPhase)) + 0.5f;
            vec2 from = {px, a.y + 1.5f}, to = {px, b.y + b.h - 19.0f};
            context->setColour(phase);
            context->drawLine(&from, &to, 1.0f);
        }
    }
    if (ZT_Colour* border = getColour(kBorder)) {
        ZT_Rect r = {b.x + 0.5f, b.y + 0.5f, b.w - 1.0f, b.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&r, 0.8f);
    }
    button(m_editMode, 1.0f);
    paintCurve(context);
    context->restoreState();
}
