// The segment envelope editor's painting: the background (cut to an
// eight-sided outline by "hexagonClip"), the segments' separator lines,
// each segment's curve (ZT_SegmentCurve: unit pieces, mapping, connectors,
// clipping to the inset hexagon) and the level handles and tools of the
// hovered segment. Nothing is cached: every paint rebuilds the outline and
// the curves; the piece lists keep their room between paints.
#include "ZT_View/Controls/Curves/ZT_View_SegmentEnvelope.h"

#include "ZT_View/Controls/Curves/ZT_SegmentCurve.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_PathGeometry.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>

// Paints back to front: background, border, graphic, then curves, so the curves lie over the
// graphic. The clip and colours set here last until restoreState, so no path may return between
// the two calls.
void ZT_View_SegmentEnvelope::draw(ZT_Context* context) {
    // A linked magnifier without a step falls back to step 0 here, so a paint can change the
    // selection of the main envelope as well. The main envelope is redrawn to show it, and both
    // controls refresh their shape buttons.
    if (m_main != nullptr && m_magnifyStep < 0) {
        ZT_STD::printv("magnifier opened and drawing without selection");
        m_main->m_selected = 0;
        setMagnifyStep(this, m_main, 0);
        m_main->redraw();
        updateShapeButtons();
        m_main->updateShapeButtons();
    }
    const ZT_Rect B = m_bounds;
    context->saveState();
    ZT_Rect clip = B;
    context->setClipRect(&clip);
    // Filled only when m_hexagonClip is above zero, so it may be read only under that same test.
    vec2 outline[8];
    if (m_hexagonClip > 0.0f) ZT_SegmentCurve::backgroundOutline(B, m_hexagonClip, outline);
    if (ZT_Colour* background = getColour(kBackground)) {
        context->setColour(background);
        if (m_hexagonClip > 0.0f) {
            context->fillPath(outline, 8);
        } else {
            ZT_Rect r = B;
            context->fillRect(&r);
        }
    }
    if (ZT_Colour* border = getColour(kBorder)) {
        // The half-unit inset keeps a centred one-unit stroke inside the clip: with B.x = 10 and
        // B.w = 100 it runs from 10.5 to 109.5 and covers 10 to 110.
        ZT_Rect r = {B.x + 0.5f, B.y + 0.5f, B.w - 1.0f, B.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&r, 1.0f);
    }
    if (ZT_Graphic* graphic = getGraphic(0)) {
        ZT_Rect r = B;
        graphic->paintSimple(context, &r, 1.0f);
    }
    if (m_magnifyStep < 0) {
        for (int32_t k = 0; k < ZT_SegmentEnvelopeBlock::kSteps; ++k)
            if (m_envelope->segmentActive(k)) drawSegment(context, k);
    } else {
        const int32_t m = m_magnifyStep;
        // The range test must come before segmentActive: for m = 0 the left neighbour is -4 and is
        // dropped. For m = 4 the candidates are 0 and 8, each drawn only if a segment starts
        // there.
        const auto neighbour = [&](int32_t k) {
            if (k >= 0 && k < ZT_SegmentEnvelopeBlock::kSteps && m_envelope->segmentActive(k))
                drawSegment(context, k);
        };
        neighbour(m - 4);
        if (m < ZT_SegmentEnvelopeBlock::kSteps) drawSegment(context, m);
        neighbour(m + 4);
    }
    if (isInEditMode() && m_hexagonClip > 0.0f) {
        context->setColourRGBA32(0xFF8800AAu);
        m_outline.clear();
        if (ZT_Graphics::makeHexagonClipPath(m_outline, B, m_hexagonClip) > 0) {
            context->setColourRGBA32(0xCC00CCAAu);
            size_t start = 0;
            // The point (-10000, -10000) separates contours. Counting up to and including size()
            // ends the last contour without a marker, and the size test comes first so that
            // nothing is read past the end. With nine entries and a marker at index 4, points 0 to
            // 3 and 5 to 8 are stroked separately.
            for (size_t i = 0; i <= m_outline.size(); ++i) {
                const bool end = i == m_outline.size() ||
                                 (m_outline[i].x == -10000.0f && m_outline[i].y == -10000.0f);
                if (!end) continue;
                if (i > start) context->strokePath(&m_outline[start], int(i - start), true, 2.0f);
                start = i + 1;
            }
        }
    }
    context->restoreState();
}

void ZT_View_SegmentEnvelope::drawSegment(ZT_Context* context, int32_t k) {
    const ZT_Rect B = m_bounds;
    const ZT_Rect R = segmentRect(k);
    // Segments wholly outside the control are skipped before m_pieces is touched; one that only
    // touches an edge is still drawn.
    if (R.x > B.x + B.w || R.x + R.w < B.x || R.y > B.y + B.h || R.y + R.h < B.y) return;
    if (ZT_Colour* left = getColour(kSeglineLeft)) {
        vec2 a = {R.x + 0.5f, R.y}, b = {R.x + 0.5f, R.y + R.h};
        context->setColour(left);
        context->drawLine(&a, &b, 1.0f);
    }
    if (ZT_Colour* right = getColour(kSeglineRight)) {
        vec2 a = {R.x + R.w - 0.5f, R.y}, b = {R.x + R.w - 0.5f, R.y + R.h};
        context->setColour(right);
        context->drawLine(&a, &b, 1.0f);
    }
    // While the pointer is on a handle or tool, that part takes the highlight and a merely hovered
    // line keeps its normal colour.
    const bool highlighted = k == m_selected || (gestures().highlightHover && k == m_hovered &&
                                                 m_hoveredPart == kNothing);
    if (ZT_Colour* line = getColour(kLine)) context->setColour(line);
    if (ZT_Colour* selected = getColour(kLineSelected); highlighted && selected != nullptr)
        context->setColour(selected);

    const ZT_SegmentEnvelopeBlock& e = *m_envelope;
    const float S = e.startLevel[k], E = e.endLevel[k];
    vec2 unit[4 * ZT_SegmentCurve::kMaxPieces];
    const int32_t count =
        ZT_SegmentCurve::unitPieces(e.shape[k], S, E, e.curve[k], e.ratchet[k], unit);
    m_pieces.clear();
    ZT_SegmentCurve::mapIntoRect(unit, count, R, m_pieces);
    // The outline comes from the control's bounds, not from R, so curves are cut at the edge of
    // the whole control. Clipping can leave no pieces, hence the empty test before stroking.
    if (m_hexagonClip > 0.0f) {
        m_outline.clear();
        if (ZT_Graphics::makeHexagonClipPath(m_outline, B, m_hexagonClip) > 0)
            ZT_SegmentCurve::clipToOutline(m_pieces, m_outline);
    }
    if (!m_pieces.empty()) context->strokeBezier(m_pieces, false, 2.0f);

    // In a magnifier only the enlarged segment gets handles and tools: with step 8 shown, hovering
    // neighbour 4 ends here.
    if (k != m_hovered || !(m_main == nullptr || k == m_magnifyStep)) return;
    ZT_Colour* tool = getColour(kTool);
    ZT_Colour* toolSelected = getColour(kToolSelected);
    // Returns false when the needed colour is missing, and the caller then leaves that part out.
    const auto pick = [&](int32_t part) {
        ZT_Colour* c = m_hoveredPart == part ? toolSelected : tool;
        if (c != nullptr) context->setColour(c);
        return c != nullptr;
    };
    if (gestures().handles) {
        const float hw = m_handleWidth, hh = m_handleHeight;
        // The tip follows the level over the full height, while the body moves over R.h - hh and
        // so stays inside the segment. With R.h = 100, hh = 10 and level 0.25, the tip is at 75
        // and the body spans 67.5 to 77.5. The sign turns the body inward from either edge.
        const auto handle = [&](float level, float edge, float sign) {
            const float ly = R.y + (1.0f - level) * R.h;
            const float ty = R.y + (1.0f - level) * (R.h - hh);
            vec2 shape[5] = {{edge, ly},
                             {edge + sign * hh, ty + hh},
                             {edge + sign * hw, ty + hh},
                             {edge + sign * hw, ty},
                             {edge + sign * hh, ty}};
            context->fillPath(shape, 5);
        };
        if (pick(kStartHandle)) handle(S, R.x, 1.0f);
        if (pick(kEndHandle)) handle(E, R.x + R.w, -1.0f);
    }
    if (gestures().tools) {
        const float T = m_toolSize;
        // Three tools leave four equal gaps: R.h = 70 and T = 10 give a = 10 and tops at 10, 30
        // and 50 below R.y.
        const float a = (R.h - 3.0f * T) / 4.0f, tx = R.x + (R.w - T) / 2.0f;
        const float tops[3] = {R.y + a, R.y + 2.0f * a + T, R.y + 3.0f * a + 2.0f * T};
        for (int32_t i = 0; i < 3; ++i) {
            // Relies on the shape, curve and ratchet parts having consecutive values, in
            // top-to-bottom order.
            if (!pick(kShapeTool + i)) continue;
            ZT_Rect r = {tx, tops[i], T, T};
            context->fillRect(&r);
        }
    }
}
