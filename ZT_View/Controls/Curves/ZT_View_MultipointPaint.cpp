// The multipoint wave editor's painting: the backdrop and caption, the
// curve's fill, the morph preview of the two waves around the select
// position, the curve and its dots, or in mode 2 the preview and the
// sample stems, and the rubber band. A point or tension drag in progress
// is applied again (without sending) at the pointer's latest position, so
// the curve follows the pointer between drag events. Every point list
// lives in the control's fixed buffer: a paint allocates nothing.
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"

#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/Curves/ZT_MultipointWaves.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Returns how many points it wrote, and the callers add that to a running total so the segments of
// a wave lie end to end in one buffer. The caller must leave room at `out` for the result.
int32_t ZT_View_Multipoint::sampleSegment(const ZT_MultipointCurveBlock& c, int32_t wave, int32_t i,
                                          int32_t limit, vec2* out) const {
    const ZT_Rect a = waveArea();
    const float x0 = c.x[wave][i], x1 = ZT_MultipointWaves::segmentEndX(c, wave, i);
    const auto at = [&](float t) -> vec2 {
        const float v = ZT_MultipointWaves::segmentValue(c, wave, i, m_mode, t);
        // A value of -1 lands on area.y and +1 on area.y + area.h, the reverse of the rows in
        // paintRows. With area.y = 5 and a height of 100, +1 gives 105 here but 5 there.
        return {a.x + 0.5f + (x0 + (x1 - x0) * t) * a.w, a.y + (v + 1.0f) * a.h / 2.0f};
    };
    const vec2 first = at(0.0f), last = at(1.0f);
    // A segment whose two ends coincide adds no points. One with equal x but different values is
    // kept, so a vertical step still shows.
    if (first.x == last.x && first.y == last.y) return 0;
    vec2 points[32];
    for (int32_t k = 0; k < 32; ++k) points[k] = at(float(k) / 31.0f);
    // Thins the samples in place; only the first n entries count afterwards.
    const int32_t n = ZT_Graphics::optimizePath(points, 32, 0.5f, 0.2f);
    // Reaching the limit exactly also collapses the segment to its end point, so a nearly full
    // buffer still gets the shape's last position. With no room left nothing is written.
    if (n >= limit) {
        if (limit <= 0) return 0;
        out[0] = points[n - 1];
        return 1;
    }
    std::copy(points, points + n, out);
    return n;
}

void ZT_View_Multipoint::paintCurves(ZT_Context* context, int32_t a, float f) {
    const ZT_Rect area = waveArea();
    const int32_t m = pointCount();
    const int32_t w = m_current;
    const float centre = area.y + area.h / 2.0f;
    // The fill: the display samples of every segment between two points
    // on the centre line, 1000 points at most.
    if (ZT_Colour* fill = getColour(kCurveFill)) {
        // Slot 0 is reserved for the opening centre point, so n starts at 1 and the limit passed
        // is 1001 - n. At n = 1000 the limit is 1 and a segment adds one point; at n = 1001 it is
        // 0 and adds none. The closing point then goes to index 1001 at most, the last of the
        // 1002.
        constexpr int32_t kFillPoints = 1000;
        vec2 polygon[kFillPoints + 2];
        int32_t n = 1;
        for (int32_t i = 0; i < m; ++i)
            n += sampleSegment(m_curve, w, i, kFillPoints + 1 - n, polygon + n);
        // n is still 1 when every segment was empty, and then polygon[1] holds nothing to close
        // against.
        if (n > 1) {
            polygon[0] = {polygon[1].x, centre};
            polygon[n] = {polygon[n - 1].x, centre};
            context->setColour(fill);
            context->fillPath(polygon, n + 1);
        }
    }
    // The morph preview: waves a and a + 1 (16 wraps to 0) blended by f.
    const int32_t b = (a + 1) % kWaves;
    float(ZT_MultipointCurveBlock::*arrays[4])[kWaves][kSlots] = {
        &ZT_MultipointCurveBlock::x, &ZT_MultipointCurveBlock::value,
        &ZT_MultipointCurveBlock::tensionIn, &ZT_MultipointCurveBlock::tensionOut};
    // Blends whole arrays, slots beyond the point count included. At position 15.25, a is 15, b is
    // 0 and f is 0.25, so the preview is three quarters wave 15 and one quarter wave 0.
    for (auto array : arrays)
        for (int32_t i = 0; i < kSlots; ++i)
            (m_blend.*array)[0][i] =
                (m_curve.*array)[a][i] + ((m_curve.*array)[b][i] - (m_curve.*array)[a][i]) * f;
    m_blend.count = m;
    ZT_Colour* morph = getColour(kMorphCurve);
    for (int32_t i = 0; i < m; ++i) {
        if (morph != nullptr) context->setColour(morph);
        const float x0 = m_blend.x[0][i], x1 = ZT_MultipointWaves::segmentEndX(m_blend, 0, i);
        const auto at = [&](float t) -> vec2 {
            const float v = ZT_MultipointWaves::segmentValue(m_blend, 0, i, m_mode, t);
            return {area.x + 0.5f + (x0 + (x1 - x0) * t) * area.w,
                    area.y + (v + 1.0f) * area.h / 2.0f};
        };
        vec2 previous = at(0.0f);
        // Ten straight lines per segment, without thinning.
        for (int32_t k = 1; k <= 10; ++k) {
            vec2 next = at(float(k) / 10.0f);
            context->drawLine(&previous, &next, 1.0f);
            previous = next;
        }
    }
    // The curve, 100 points per segment at most, thinned once more.
    int32_t n = 0;
    // A segment yields 32 points at most, so the limit of 100 is never reached here and m_path,
    // with 32 places per slot, cannot overflow.
    for (int32_t i = 0; i < m; ++i) n += sampleSegment(m_curve, w, i, 100, m_path + n);
    if (n > 1) {
        if (ZT_Colour* line = getColour(kLine)) context->setColour(line);
        // This pass sees the whole wave at once, so it can also thin across the joins between
        // segments.
        n = ZT_Graphics::optimizePath(m_path, n, 0.5f, 0.2f);
        context->strokePath(m_path, n, false, m_style.lineWidth);
    }
}

void ZT_View_Multipoint::paintDots(ZT_Context* context) {
    const ZT_Rect area = waveArea();
    const int32_t m = pointCount();
    ZT_Colour* dot = getColour(kDot);
    ZT_Colour* selected = getColour(kSelectDot);
    // Runs one past the last point, because the end dot is drawn too.
    for (int32_t i = 0; i <= m; ++i) {
        vec2 c = dotPosition(i);
        if (i == m && m_mode == 1) c.y = area.y + area.h;
        if (dot != nullptr) context->setColour(dot);
        // The end dot shows the selection of point 0; index m itself could lie outside m_selected
        // when every slot is in use.
        if (selected != nullptr && m_selected[i == m ? 0 : i]) context->setColour(selected);
        const float size = m_style.dotSize;
        if (m_style.dotShape == 1) {
            context->fillCircle(&c, size / 2.0f);
        } else {
            ZT_Rect r = {c.x - size / 2.0f, c.y - size / 2.0f, size, size};
            context->fillRect(&r);
        }
    }
}

void ZT_View_Multipoint::paintRows(ZT_Context* context, int32_t a, float f) {
    const ZT_Rect area = waveArea();
    // Unlike the curves, the rows do not wrap: from position 15 on, both rows are the last one and
    // the preview stays on it.
    const int32_t b = std::min(a + 1, kWaves - 1);
    const float* lower = m_rows.samples[a];
    const float* upper = m_rows.samples[b];
    const float centre = area.y + area.h / 2.0f;
    ZT_Colour* morph = getColour(kMorphCurve);
    if (morph != nullptr) context->setColour(morph);
    const auto previewAt = [&](int32_t k) -> vec2 {
        const float s = lower[k] + (upper[k] - lower[k]) * f;
        // 128 samples span 127 gaps, so sample 0 sits at the left edge and sample 127 at the
        // right.
        return {area.x + 0.5f + float(k) * area.w / 127.0f, centre + 0.5f - s * area.h / 2.0f};
    };
    vec2 previous = previewAt(0);
    for (int32_t k = 1; k < kSamples; ++k) {
        vec2 next = previewAt(k);
        context->drawLine(&previous, &next, 1.0f);
        previous = next;
    }
    if (ZT_Colour* line = getColour(kLine)) context->setColour(line);
    const float* row = m_rows.samples[m_current];
    for (int32_t k = 0; k < kSamples; ++k) {
        vec2 from = {area.x + 0.5f + float(k) * area.w / 127.0f, centre};
        vec2 to = {from.x, centre - row[k] * area.h / 2.0f};
        context->drawLine(&from, &to, 1.0f);
    }
}

void ZT_View_Multipoint::draw(ZT_Context* context) {
    // Must run before anything is painted, since it changes the points drawn below. The pointer's
    // travel since the press is added to the press point: pressed at x = 40 with the pointer at
    // 300, a pointer now at 312 gives 52.
    if (m_dragHappened && !m_rubberBand && m_viewMan != nullptr) {
        const vec2 now = m_viewMan->getLastMousePosition();
        dragTo(
            {m_pressPoint.x + now.x - m_pressPointer.x, m_pressPoint.y + now.y - m_pressPointer.y},
            false);
    }
    context->saveState();
    ZT_Rect clip = m_bounds;
    context->setClipRect(&clip);
    ZT_CurveEditorLooks::paintBackdrop(*this, context, 0.8f);
    ZT_Rect area = waveArea();
    if (ZT_Colour* text = getColour(kText)) {
        char caption[24];  // "Wave " and any int
        std::snprintf(caption, sizeof caption, "Wave %d", m_current + 1);
        context->setColour(text);
        context->setFontSize(32.0f);
        context->drawText(caption, &area, 1, 2);
    }
    // The two waves the select position lies between.
    const float position = std::clamp(m_selectPosition, 0.0f, float(kWaves - 1) + 0.999f);
    const int32_t a = int32_t(position);
    const float f = position - float(a);
    if (m_mode == 2) {
        paintRows(context, a, f);
    } else {
        paintCurves(context, a, f);
        paintDots(context);
    }
    if (m_rubberBand) {
        if (ZT_Colour* band = getColour(kSelectDot)) context->setColour(band);
        ZT_Rect r = m_limit;
        context->strokeRect(&r, 1.0f);
    }
    context->restoreState();
}
