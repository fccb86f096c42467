// The ordered spline editor: its curve, the mouse, the menus and the
// painting. The rules of the module:
// - every drag step of knots starts again from the curve as it was at the
//   press, so all selected knots move by the pointer's total offset;
// - a knot that passes a neighbour is taken out and put back where its x
//   falls (the segment there split by de Casteljau), so x stays ordered
//   and the knot count stays the same;
// - the curve's first knot keeps x = 0 and its last knot the curve's
//   length.
#include "ZT_View/Controls/Curves/ZT_SplineWaveEditor.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>

namespace {

const ZT_PortDescriptor* splineWavePorts() {
    static const int32_t kSplineKind[] = {k_complex};
    static const int32_t kZoomKind[] = {k_integer};
    static const ZT_PortDescriptor ports[2] = {{0, "Spline", 1, kSplineKind},
                                               {1, "ZoomX", 1, kZoomKind}};
    return ports;
}

constexpr char kSplineWaveColourNames[ZT_SplineWaveEditor::kColours][32] = {
    "Background", "Border", "Grid", "Loop", "Line", "Dot", "LineSelect", "DotSelect"};
constexpr char kSplineWaveGraphicNames[1][32] = {"GSwitchBackground"};

float splineWaveDistance(vec2 a, vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

vec2 splineWaveAdd(vec2 a, vec2 d) {
    return {a.x + d.x, a.y + d.y};
}

// A moved knot put back into `host` where its x falls: the host split
// there, the knot's own handles inside, the knot selected on both sides.
// `host` is read before `left` and `right` are written (they may alias it).
void splineWaveSplitAt(SplineSegment host, vec2 knot, vec2 in, vec2 out, SplineSegment& left,
                       SplineSegment& right) {
    SplineSegment l, r;
    host.split(host.findTForX(knot.x), l, r);
    l.p2 = in, l.p3 = knot;
    l.flags = uint8_t(host.flags & ~SplineSegment::kEndOfCurve);
    l.selection =
        uint8_t((host.selection & SplineSegment::kStartSelected) | SplineSegment::kEndSelected);
    r.p0 = knot, r.p1 = out;
    r.flags = host.flags;
    r.selection =
        uint8_t(SplineSegment::kStartSelected | (host.selection & SplineSegment::kEndSelected));
    l.normalize();
    r.normalize();
    left = l;
    right = r;
}

}  // namespace

ZT_ViewControl* ZT_SplineWaveEditor::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_SplineWaveEditor(viewMan, bounds);
    view->setFactory(&ZT_SplineWaveEditor::create);
    return view;
}

ZT_SplineWaveEditor::ZT_SplineWaveEditor(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 2, splineWavePorts(), 0, nullptr, kColours, kSplineWaveColourNames, 1,
                 kSplineWaveGraphicNames, false);
    SplineSegment unit;
    unit.p0 = {0, 0}, unit.p1 = unit.p2 = {0, 1}, unit.p3 = {1, 0};
    unit.flags = SplineSegment::kCubic;
    // The solver's self-test on the segment the curve starts from.
    int32_t steps = 0;
    for (float x : {0.0f, 0.1f, 0.5f, 0.7f, 0.99f}) {
        const float t = unit.findTForX(x, 0.0f, &steps);
        ZT_STD::printv("testT %f in %d", unit.at(t).y, steps);
    }
    float t = 0.0f;
    for (int32_t i = 0; i < 100; ++i) {
        const float from = t;
        t = unit.findTForX(float(i) / 99.0f, from, &steps);
        ZT_STD::printv("X %f -> %f in %d, from %f", float(i) / 99.0f, t, steps, from);
    }
    m_splines.clear();
    m_splines.insertCurve(unit);
    for (int32_t k = 0; k < 3; ++k) m_splines.insertSegments(unit);
    m_dragStartSplines.clear();
}

// --- Geometry ---

int32_t ZT_SplineWaveEditor::first() const {
    return std::max(m_splines.getCurve(m_currentCurve), 0);
}
int32_t ZT_SplineWaveEditor::count() const {
    return m_splines.getNumSegments(m_currentCurve);
}

ZT_Rect ZT_SplineWaveEditor::getCurveRect() const {
    const ZT_Rect& b = m_bounds;
    return {b.x + 10.0f, b.y + 10.0f, b.w - 20.0f, b.h - 20.0f - m_bottomBand};
}

vec2 ZT_SplineWaveEditor::curveToView(const vec2& p, float length) const {
    const ZT_Rect r = getCurveRect();
    if (length == 0.0f) length = m_splines.getCurveLength(m_currentCurve);
    const float span = m_viewEnd - m_viewStart;
    const float fx = length != 0.0f ? p.x / length : 0.0f;
    return {r.x + (span != 0.0f ? r.w * (fx - m_viewStart) / span : 0.0f),
            r.y + r.h * (1.0f - p.y)};
}

vec2 ZT_SplineWaveEditor::viewToCurve(const vec2& p, float length) const {
    const ZT_Rect r = getCurveRect();
    if (length == 0.0f) length = m_splines.getCurveLength(m_currentCurve);
    const float fx = r.w != 0.0f ? (p.x - r.x) / r.w : 0.0f;
    return {(fx * (m_viewEnd - m_viewStart) + m_viewStart) * length,
            r.h != 0.0f ? 1.0f - (p.y - r.y) / r.h : 0.0f};
}

int32_t ZT_SplineWaveEditor::hitTest(const vec2& point) {
    const ZT_Rect r = getCurveRect();
    if (point.x < r.x - 5.0f || point.x > r.x + r.w + 5.0f || point.y < r.y - 5.0f ||
        point.y > r.y + r.h + 5.0f)
        return kNone;
    ZT_STD::printv("rectWithPoints.pointInside(inPoint)");
    float best = 10.0f;
    int32_t mode = kNone;
    const int32_t c = first(), n = count();
    for (int32_t i = c; i < c + n; ++i) {
        const SplineSegment& s = m_splines.segments[i];
        const float d0 = splineWaveDistance(point, curveToView(s.p0, 0));
        if (d0 < best) best = d0, mode = kStartKnot, m_selectedSegment = i;
        const float d3 = splineWaveDistance(point, curveToView(s.p3, 0));
        if (d3 < best) best = d3, mode = kEndKnot, m_selectedSegment = i;
        if (s.kind() != SplineSegment::kCubic) continue;
        const float d1 = splineWaveDistance(point, curveToView(s.p1, 0));
        if (d1 <= best) best = d1, mode = kFirstHandle, m_selectedSegment = i;
        const float d2 = splineWaveDistance(point, curveToView(s.p2, 0));
        if (d2 <= best) best = d2, mode = kSecondHandle, m_selectedSegment = i;
    }
    // Every knot but the first is the end of the segment before it.
    if (mode == kStartKnot && m_selectedSegment > c) {
        mode = kEndKnot;
        --m_selectedSegment;
    }
    ZT_STD::printv("nextDraggingMode %d", mode);
    return mode;
}

// --- Mouse ---

void ZT_SplineWaveEditor::clearSelection() {
    for (SplineSegment& s : m_splines.segments) s.selection = 0;
}

bool ZT_SplineWaveEditor::mouseDown(const vec2& point, uint32_t modifiers) {
    SplineSegment* S = m_splines.segments;
    const int32_t c = first(), n = count();
    if ((modifiers & ZT_Modifier::Control) != 0) {
        int32_t selected = n > 0 && (S[c].selection & SplineSegment::kStartSelected) ? 1 : 0;
        for (int32_t i = c; i < c + n; ++i)
            selected += (S[i].selection & SplineSegment::kEndSelected) ? 1 : 0;
        if (m_viewMan == nullptr) return false;
        m_viewMan->beginMenu(this, &point, 0);
        if (selected > 0)
            m_viewMan->addMenuItem(0,
                                   ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kDeleteSelected),
                                   "delete selected", nullptr, 0, nullptr);
        m_viewMan->showPopupMenu(0, 0);
        return false;
    }
    m_draggingMode = hitTest(point);
    if (m_draggingMode == kNone) return true;
    const bool shift = (modifiers & ZT_Modifier::Shift) != 0;
    const int32_t i = m_selectedSegment;
    if (m_draggingMode == kEndKnot || m_draggingMode == kStartKnot) {
        const bool end = m_draggingMode == kEndKnot;
        const uint8_t own = end ? SplineSegment::kEndSelected : SplineSegment::kStartSelected;
        const uint8_t other = end ? SplineSegment::kStartSelected : SplineSegment::kEndSelected;
        // The other side of the knot: the next segment's start, or the
        // previous segment's end, when that belongs to the same curve.
        SplineSegment* neighbour = nullptr;
        if (end && !S[i].endsCurve() && i + 1 < SplineContainer::kCapacity) neighbour = &S[i + 1];
        if (!end && i > 0 && !S[i - 1].endsCurve()) neighbour = &S[i - 1];
        if (S[i].selection & own) {
            if (shift) {
                S[i].selection &= uint8_t(~own);
                if (neighbour != nullptr) neighbour->selection &= uint8_t(~other);
            }
        } else {
            if (!shift) clearSelection();
            S[i].selection |= own;
            if (neighbour != nullptr) neighbour->selection |= other;
        }
    } else if (!shift) {
        clearSelection();
    }
    for (int32_t k = c; k < c + n; ++k) {
        if (S[k].selection & SplineSegment::kStartSelected) ZT_STD::printv("Seg %d - start", k - c);
        if (S[k].selection & SplineSegment::kEndSelected) ZT_STD::printv("Seg %d - end", k - c);
    }
    m_dragStartPoint = viewToCurve(point, 0);
    m_dragStartSplines = m_splines;
    redraw();
    return true;
}

void ZT_SplineWaveEditor::mouseDrag(const vec2& point, uint32_t modifiers) {
    const int32_t i = m_selectedSegment;
    if (i < 0 || i >= SplineContainer::kCapacity) return;
    switch (m_draggingMode) {
        case kFirstHandle:
        case kSecondHandle: {
            SplineSegment& s = m_splines.segments[i];
            vec2 q = viewToCurve(point, 0);
            q.y = std::clamp(q.y, 0.0f, 1.0f);
            q.x = std::clamp(q.x, s.p0.x, std::max(s.p0.x, s.p3.x));
            (m_draggingMode == kFirstHandle ? s.p1 : s.p2) = q;
            break;
        }
        case kEndKnot: {
            m_splines = m_dragStartSplines;
            const vec2 q = viewToCurve(point, 0);
            const vec2 d = {q.x - m_dragStartPoint.x, q.y - m_dragStartPoint.y};
            if (d.x != 0.0f || d.y != 0.0f) moveSelectedPoints(d.x, d.y);
            break;
        }
        case kStartKnot: {
            SplineSegment s = m_dragStartSplines.segments[i];
            if (s.p0.x != 0.0f) ZT_STD::printv("dragStartPoint work.x != 0.f");
            vec2 q = viewToCurve(point, 0);
            ZT_STD::printv("inCurve.y %f", q.y);
            q.x = 0.0f;
            q.y = std::clamp(q.y, 0.0f, 1.0f);
            const float shift = -s.p0.x;
            for (vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3}) p->x += shift;
            if (q.y != s.p0.y) {
                s.p1.y += q.y - s.p0.y;
                s.p0.y = q.y;
                s.normalize();
            }
            m_splines.segments[i] = s;
            break;
        }
        default:
            return;
    }
    redraw();
}

// A selected end knot of segment i (which does not end the curve) moved
// left past its left neighbour: segment i + 1 covers i's old span, and
// the knot goes back in where `knot.x` falls.
void ZT_SplineWaveEditor::reinsertLeft(int32_t i, vec2 knot, vec2 in, vec2 out) {
    SplineSegment* S = m_splines.segments;
    const int32_t c = first();
    S[i + 1].p0 = S[i].p0;
    S[i + 1].p1 = S[i].p1;
    S[i + 1].selection = uint8_t((S[i].selection & SplineSegment::kStartSelected) |
                                 (S[i + 1].selection & SplineSegment::kEndSelected));
    S[i + 1].normalize();
    int32_t k = i - 1;
    while (k > c && S[k].p0.x > knot.x) {
        S[k + 1] = S[k];
        --k;
    }
    if (k < c) k = c;
    splineWaveSplitAt(S[k], knot, in, out, S[k], S[k + 1]);
}

// The mirror image: a selected start knot of segment j (not the curve's
// last) moved right past its right neighbour; the curve's last knot, at
// the curve's length, is never passed.
void ZT_SplineWaveEditor::reinsertRight(int32_t j, vec2 knot, vec2 in, vec2 out) {
    SplineSegment* S = m_splines.segments;
    const int32_t last = first() + count() - 1;
    S[j - 1].p2 = S[j].p2;
    S[j - 1].p3 = S[j].p3;
    S[j - 1].selection = uint8_t((S[j - 1].selection & SplineSegment::kStartSelected) |
                                 (S[j].selection & SplineSegment::kEndSelected));
    S[j - 1].normalize();
    int32_t k = j + 1;
    while (k < last && S[k].p3.x < knot.x) {
        S[k - 1] = S[k];
        ++k;
    }
    splineWaveSplitAt(S[k], knot, in, out, S[k - 1], S[k]);
}

void ZT_SplineWaveEditor::moveSelectedPoints(float dx, float dy) {
    SplineSegment* S = m_splines.segments;
    const int32_t c = first();
    int32_t n = count();
    if (n <= 0) return;
    const float length = S[c + n - 1].p3.x;
    const vec2 d = {dx, dy};
    // The curve's ends keep their x (0 and the length) and follow the
    // pointer's height in either direction, their handles along.
    if (S[c].selection & SplineSegment::kStartSelected) {
        const float y = std::clamp(S[c].p0.y + dy, 0.0f, 1.0f);
        S[c].p1.y += y - S[c].p0.y;
        S[c].p0 = {0.0f, y};
        S[c].normalize();
    }
    if (S[c + n - 1].selection & SplineSegment::kEndSelected) {
        SplineSegment& e = S[c + n - 1];
        const float y = std::clamp(e.p3.y + dy, 0.0f, 1.0f);
        e.p2.y += y - e.p3.y;
        e.p3.y = y;
        e.normalize();
    }
    if (dx <= 0.0f) {
        for (int32_t i = c; i < c + n - 1; ++i) {
            if (!(S[i].selection & SplineSegment::kEndSelected)) continue;
            const float newX = S[i].p3.x + dx;
            if (newX >= S[i].p0.x) {
                S[i].move(d, false);
                S[i].normalize();
                S[i + 1].p0 = S[i].p3;
                S[i + 1].p1 = splineWaveAdd(S[i + 1].p1, d);
                S[i + 1].normalize();
            } else if (newX < 0.0f) {
                ZT_STD::printv("newX < 0.f %f", newX);
                S[i + 1].p0 = S[i].p0;
                S[i + 1].p1 = S[i].p1;
                S[i + 1].selection = uint8_t((S[i].selection & SplineSegment::kStartSelected) |
                                             (S[i + 1].selection & SplineSegment::kEndSelected));
                S[i + 1].normalize();
                m_splines.removeRecord(i);
                --n;
                --i;
            } else {
                const vec2 knot = {newX, std::clamp(S[i].p3.y + dy, 0.0f, 1.0f)};
                reinsertLeft(i, knot, splineWaveAdd(S[i].p2, d), splineWaveAdd(S[i + 1].p1, d));
            }
        }
        return;
    }
    for (int32_t j = c + n - 1; j > c; --j) {
        if (!(S[j].selection & SplineSegment::kStartSelected)) continue;
        const float newX = S[j].p0.x + dx;
        if (newX <= S[j].p3.x) {
            S[j].move(d, true);
            S[j].normalize();
            S[j - 1].p3 = S[j].p0;
            S[j - 1].p2 = splineWaveAdd(S[j - 1].p2, d);
            S[j - 1].normalize();
        } else if (newX > length) {
            S[j - 1].p2 = S[j].p2;
            S[j - 1].p3 = S[j].p3;
            S[j - 1].selection = uint8_t((S[j - 1].selection & SplineSegment::kStartSelected) |
                                         (S[j].selection & SplineSegment::kEndSelected));
            if (S[j].endsCurve()) S[j - 1].flags |= SplineSegment::kEndOfCurve;
            S[j - 1].normalize();
            m_splines.removeRecord(j);
            S[SplineContainer::kCapacity - 1].flags = SplineSegment::kEndOfContainer;
            --n;
        } else {
            const vec2 knot = {newX, std::clamp(S[j].p0.y + dy, 0.0f, 1.0f)};
            reinsertRight(j, knot, splineWaveAdd(S[j - 1].p2, d), splineWaveAdd(S[j].p1, d));
        }
    }
}

// --- Menus ---

void ZT_SplineWaveEditor::deleteSelected() {
    SplineSegment* S = m_splines.segments;
    const int32_t c = first();
    for (int32_t knot = 0; knot <= count();) {
        const int32_t n = count();
        const bool last = knot == n;
        const bool selected = last ? (S[c + n - 1].selection & SplineSegment::kEndSelected) != 0
                                   : (S[c + knot].selection & SplineSegment::kStartSelected) != 0;
        if (!selected) {
            ++knot;
            continue;
        }
        if (knot == 0) {
            if (n == 1) {
                ZT_STD::printv("Trying to remove start point from very last segment");
                break;
            }
            if (S[c].p3.x != S[c].p0.x) {
                ZT_STD::printv("Trying to remove Point 0 of curve");
                break;
            }
            m_splines.removeRecord(c);
        } else if (last) {
            ZT_STD::printv("Trying to remove last point...");
            if (n == 1) {
                ZT_STD::printv("Trying to remove end point from very last segment");
                break;
            }
            if (S[c + n - 1].p0.x != S[c + n - 1].p3.x) {
                ZT_STD::printv("Trying to remove last Point of curve with fixed length");
                break;
            }
            m_splines.removeRecord(c + n - 1);
            S[c + n - 2].flags |= SplineSegment::kEndOfCurve;
            ZT_STD::printv("Done trying to remove last point...");
            break;
        } else {
            const int32_t j = c + knot;
            S[j].p0 = S[j - 1].p0;
            S[j].p1 = S[j - 1].p1;
            S[j].selection = uint8_t((S[j - 1].selection & SplineSegment::kStartSelected) |
                                     (S[j].selection & SplineSegment::kEndSelected));
            m_splines.removeRecord(j - 1);
        }
    }
    redraw();
}

bool ZT_SplineWaveEditor::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    if (item != nullptr && value == 0 &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        deleteSelected();
        return true;
    }
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Object)
        return true;
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_SplineWaveEditor::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Painting ---

void ZT_SplineWaveEditor::drawCurve(int32_t n, ZT_Context* context) {
    const ZT_Rect r = getCurveRect();
    const int32_t c = m_splines.getCurve(n), count = m_splines.getNumSegments(n);
    if (c < 0) return;
    const float length = m_splines.getCurveLength(n);
    const size_t columns = size_t(std::clamp(r.w, 0.0f, 65536.0f)) + 4;
    if (m_path.size() < columns) m_path.resize(columns);
    for (int32_t i = c; i < c + count; ++i) {
        SplineSegment s = m_splines.segments[i];
        for (vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3}) *p = curveToView(*p, length);
        if (s.p3.x < r.x || s.p0.x > r.x + r.w) continue;
        if (splineWaveDistance(s.p0, s.p3) < 2.0f) {
            context->drawLine(&s.p0, &s.p3, m_lineWidth);
            continue;
        }
        size_t k = 0;
        const auto inside = [&](vec2 p) { return p.x >= r.x && p.x <= r.x + r.w; };
        if (inside(s.p0)) m_path[k++] = s.p0;
        for (float x = s.p0.x + 1.0f; x < s.p3.x && k + 1 < m_path.size(); x += 1.0f)
            if (inside({x, 0})) m_path[k++] = s.at(s.findTForX(x));
        if (inside(s.p3) && k < m_path.size()) m_path[k++] = s.p3;
        if (k >= 2) context->strokePath(m_path.data(), int(k), false, m_lineWidth);
    }
}

void ZT_SplineWaveEditor::drawPoints(int32_t n, ZT_Context* context) {
    const ZT_Rect r = getCurveRect();
    const int32_t c = m_splines.getCurve(n), count = m_splines.getNumSegments(n);
    if (c < 0) return;
    const float length = m_splines.getCurveLength(n);
    ZT_Colour* dot = getColour(kDot);
    if (dot == nullptr && m_viewMan != nullptr) dot = m_viewMan->getColour("green");
    ZT_Colour* selected = getColour(kDotSelect);
    if (selected == nullptr && m_viewMan != nullptr) selected = m_viewMan->getColour("orange");
    for (int32_t i = c; i < c + count; ++i) {
        const SplineSegment& source = m_splines.segments[i];
        SplineSegment s = source;
        for (vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3}) *p = curveToView(*p, length);
        if (s.p3.x < r.x || s.p0.x > r.x + r.w) continue;
        if (s.kind() == SplineSegment::kCubic) {
            vec2 a[2] = {s.p0, s.p1}, b[2] = {s.p2, s.p3};
            context->strokePath(a, 2, false, m_lineWidth / 2.0f);
            context->strokePath(b, 2, false, m_lineWidth / 2.0f);
            context->strokeCircle(&s.p1, m_dotRadius, 1.0f);
            context->strokeCircle(&s.p2, m_dotRadius, 1.0f);
        }
        ZT_Colour* start = (source.selection & SplineSegment::kStartSelected) ? selected : dot;
        if (start != nullptr) context->setColour(start);
        context->fillCircle(&s.p0, m_dotRadius);
        if (source.endsCurve()) {
            ZT_Colour* end = (source.selection & SplineSegment::kEndSelected) ? selected : dot;
            if (end != nullptr) context->setColour(end);
            context->fillCircle(&s.p3, m_dotRadius);
        }
    }
}

void ZT_SplineWaveEditor::drawSegment(const SplineSegment& segment, const ZT_Rect& rect,
                                      ZT_Context* context) {
    SplineSegment s = segment;
    for (vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3})
        *p = {rect.x + p->x * rect.w, rect.y + rect.h - p->y * rect.h};
    if (splineWaveDistance(s.p0, s.p3) < 1.0f) {
        context->drawLine(&s.p0, &s.p3, m_lineWidth);
        return;
    }
    const size_t columns = size_t(std::clamp(rect.w, 0.0f, 65536.0f)) + 4;
    if (m_path.size() < columns) m_path.resize(columns);
    size_t k = 0;
    m_path[k++] = s.p0;
    for (float x = s.p0.x + 1.0f; x < s.p3.x && k + 1 < m_path.size(); x += 1.0f)
        m_path[k++] = s.at(s.findTForX(x));
    m_path[k++] = s.p3;
    context->strokePath(m_path.data(), int(k), false, m_lineWidth);
}

void ZT_SplineWaveEditor::drawSegmentHandles(const SplineSegment& segment, const ZT_Rect& rect,
                                             ZT_Context* context) {
    vec2 p[4] = {segment.p0, segment.p1, segment.p2, segment.p3};
    for (vec2& q : p) q = {rect.x + q.x * rect.w, rect.y + rect.h - q.y * rect.h};
    context->fillCircle(&p[0], m_dotRadius);
    context->strokeCircle(&p[1], m_dotRadius, 1.0f);
    context->strokeCircle(&p[2], m_dotRadius, 1.0f);
    context->fillCircle(&p[3], m_dotRadius);
}

void ZT_SplineWaveEditor::draw(ZT_Context* context) {
    // The slots "Background" and "Border" are the curve editors' first two.
    ZT_CurveEditorLooks::paintBackdrop(*this, context, 1.0f, 0.0f, true);
    if (ZT_Colour* line = getColour(kLine))
        context->setColour(line);
    else
        context->setColourRGBA(0, 0, 0, 1);
    drawCurve(0, context);
    if (ZT_Colour* dot = getColour(kDot))
        context->setColour(dot);
    else
        context->setColourRGBA(0, 1, 0, 1);
    drawPoints(0, context);
}
