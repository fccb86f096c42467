// The unordered spline editor: its points, the mouse, the tools, the
// palette and range-slider sides, the menus and the painting. The rules of
// the module:
// - the list is never reordered and never shrinks, so a point's id stays
//   its index; whatever needs x order (segments, neighbours, painting,
//   hit tests) works on a sorted copy on the stack;
// - every drag step starts again from the points as they were at the
//   press, so a gesture is the pointer's total offset, not a sum of steps;
// - nothing allocates while editing or painting: the curve is stroked in
//   pieces of at most kPathPoints points, whatever the area's width.
#include "ZT_View/Controls/Curves/ZT_UnorderedSplineEditor.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const ZT_PortDescriptor* unoSplinePorts() {
    static const int32_t kSplineKind[] = {k_complex};
    static const int32_t kZoomKind[] = {k_integer};
    static const ZT_PortDescriptor ports[2] = {{0, "Spline", 1, kSplineKind},
                                               {1, "ZoomX", 1, kZoomKind}};
    return ports;
}

constexpr char kUnoSplineColourNames[ZT_UnorderedSplineEditor::kColours][32] = {
    "Background", "Border",     "Grid",       "Loop",  "Dot",       "DotSelect",
    "Line",       "LineSelect", "LineHilite", "Knots", "SelectRect"};
constexpr char kUnoSplineGraphicNames[1][32] = {"GSwitchBackground"};

// A polyline piece: 2048 points hold an area of 2046 columns and its two
// ends; wider areas are stroked in several pieces that share their joints.
constexpr int32_t kPathPoints = 2048;

float unoSplineDistance(vec2 a, vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

vec2 unoSplineLerp(vec2 a, vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// (v - from) / (to - from) per component, 0.5 where the side has no
// length, clamped to 0..1.
vec2 unoSplineFraction(vec2 v, vec2 from, vec2 to) {
    const auto f = [](float v, float a, float b) {
        return b - a != 0.0f ? std::clamp((v - a) / (b - a), 0.0f, 1.0f) : 0.5f;
    };
    return {f(v.x, from.x, to.x), f(v.y, from.y, to.y)};
}

bool unoSplineInside(const ZT_Rect& r, vec2 p, float grow) {
    return p.x >= r.x - grow && p.x <= r.x + r.w + grow && p.y >= r.y - grow &&
           p.y <= r.y + r.h + grow;
}

}  // namespace

void SplinePointList::addPoint(const SplinePoint& point) {
    if (count <= 0) {
        points[0] = point;
        points[0].id = 0;
        count = 1;
        return;
    }
    if (count >= kCapacity) return;
    SplinePoint& last = points[count - 1];
    if (point.x > last.x) {
        points[count] = point;
        points[count].id = uint16_t(count);
    } else {
        points[count] = last;
        points[count].id = uint16_t(count);
        last = point;
        last.id = uint16_t(count - 1);
    }
    ++count;
}

ZT_ViewControl* ZT_UnorderedSplineEditor::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_UnorderedSplineEditor(viewMan, bounds);
    view->setFactory(&ZT_UnorderedSplineEditor::create);
    return view;
}

ZT_UnorderedSplineEditor::ZT_UnorderedSplineEditor(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType("SplineWave");
    declareSlots(0, 2, unoSplinePorts(), 0, nullptr, kColours, kUnoSplineColourNames, 1,
                 kUnoSplineGraphicNames, false);
    // The solver's self-test, as the ordered editor logs it.
    SplineSegment unit;
    unit.p0 = {0, 0}, unit.p1 = unit.p2 = {0, 1}, unit.p3 = {1, 0};
    unit.flags = SplineSegment::kCubic;
    for (float x : {0.0f, 0.1f, 0.5f, 0.7f, 0.99f})
        ZT_STD::printv("testT %f in %d", unit.at(unit.findTForX(x)).y, 666);
    float t = 0.0f;
    for (int32_t i = 0; i < 100; ++i) {
        const float from = t;
        t = unit.findTForX(float(i) / 99.0f, from);
        ZT_STD::printv("X %f -> %f in %d, from %f", float(i) / 99.0f, t, 666, from);
    }
    for (vec2 p : {vec2{0, 0}, vec2{0.5f, 1}, vec2{1, 0}}) {
        SplinePoint point;
        point.x = p.x, point.y = p.y;
        point.inHandle = point.outHandle = {0.1f, 0.7f};
        m_points.addPoint(point);
    }
    const char* const labels[5] = {"Cut", "L", "S", "Q", "HS"};
    const int32_t codes[5] = {kCodeCut, kCodeL, kCodeS, kCodeQ, kCodeHandles};
    for (int32_t k = 0; k < 5; ++k) {
        ZT_PaletteItem& item = m_paletteItems[k];
        item.code = codes[k];
        std::strncpy(item.label, labels[k], sizeof item.label - 1);
        item.kind = codes[k] == kCodeHandles ? ZT_PaletteItem::kToggle : ZT_PaletteItem::kTool;
    }
    m_paletteItems[5] = {};
}

int ZT_UnorderedSplineEditor::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_ViewControl::getPropertyList(list);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("Line Width", &m_lineWidth, 1.0f, 5.0f, 3.0f, 0.1f);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("Dot Radius", &m_dotRadius, 2.0f, 6.0f, 4.0f, 0.1f);
    return n;
}

// --- Geometry ---

float ZT_UnorderedSplineEditor::curveLength() const {
    if (m_points.count <= 0) return 0.0f;
    float largest = m_points.points[0].x;
    for (int32_t i = 1; i < m_points.count; ++i) largest = std::max(largest, m_points.points[i].x);
    return largest - m_points.points[0].x;
}

ZT_Rect ZT_UnorderedSplineEditor::getCurveRect() const {
    const ZT_Rect& b = m_bounds;
    return {b.x + 10.0f, b.y + 10.0f, b.w - 20.0f, b.h - 20.0f};
}

vec2 ZT_UnorderedSplineEditor::curveToView(const vec2& p, float length) const {
    const ZT_Rect r = getCurveRect();
    if (length == 0.0f) length = curveLength();
    const float span = m_viewEnd - m_viewStart;
    const float fx = length != 0.0f ? p.x / length : 0.0f;
    return {r.x + (span != 0.0f ? r.w * (fx - m_viewStart) / span : 0.0f),
            r.y + r.h * (1.0f - p.y)};
}

vec2 ZT_UnorderedSplineEditor::viewToCurve(const vec2& p, float length) const {
    const ZT_Rect r = getCurveRect();
    if (length == 0.0f) length = curveLength();
    const float fx = r.w != 0.0f ? (p.x - r.x) / r.w : 0.0f;
    return {(fx * (m_viewEnd - m_viewStart) + m_viewStart) * length,
            r.h != 0.0f ? 1.0f - (p.y - r.y) / r.h : 0.0f};
}

// Insertion sort: stable (equal x keep list order) and allocation-free.
int32_t ZT_UnorderedSplineEditor::sortedPoints(SplinePoint* out) const {
    const int32_t n = std::clamp(m_points.count, 0, SplinePointList::kCapacity);
    for (int32_t i = 0; i < n; ++i) {
        const SplinePoint p = m_points.points[i];
        int32_t k = i;
        for (; k > 0 && p.x < out[k - 1].x; --k) out[k] = out[k - 1];
        out[k] = p;
    }
    return n;
}

int32_t ZT_UnorderedSplineEditor::neighbour(const SplinePoint* sorted, int32_t n, int32_t id,
                                            bool right) const {
    int32_t at = 0;
    while (at < n && sorted[at].id != id) ++at;
    if (right) return at + 1 < n ? sorted[at + 1].id : std::max(m_points.count - 1, 0);
    return at > 0 && at < n ? sorted[at - 1].id : 0;
}

SplineSegment ZT_UnorderedSplineEditor::getSegment(int32_t a, int32_t b, bool inView) const {
    SplineSegment s;
    s.flags = SplineSegment::kCubic;
    if (a < 0 || b < 0 || a >= m_points.count || b >= m_points.count) return s;
    const SplinePoint& A = m_points.points[a];
    const SplinePoint& B = m_points.points[b];
    s.p0 = {A.x, A.y};
    s.p3 = {B.x, B.y};
    const vec2 d = s.p3 - s.p0;
    s.p1 = {s.p0.x + A.outHandle.x * d.x, s.p0.y + A.outHandle.y * d.y};
    s.p2 = {s.p0.x + B.inHandle.x * d.x, s.p0.y + B.inHandle.y * d.y};
    if (inView)
        for (vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3}) *p = curveToView(*p);
    return s;
}

vec2 ZT_UnorderedSplineEditor::getHandlePosition(int32_t id, bool out) const {
    SplinePoint sorted[SplinePointList::kCapacity];
    const int32_t n = sortedPoints(sorted);
    const int32_t other = neighbour(sorted, n, id, out);
    return out ? getSegment(id, other, true).p1 : getSegment(other, id, true).p2;
}

void ZT_UnorderedSplineEditor::dragHandle(int32_t id, bool out, const vec2& viewPoint) {
    if (id < 0 || id >= m_points.count) return;
    SplinePoint sorted[SplinePointList::kCapacity];
    const int32_t n = sortedPoints(sorted);
    const int32_t other = neighbour(sorted, n, id, out);
    const SplineSegment s = out ? getSegment(id, other, true) : getSegment(other, id, true);
    (out ? m_points.points[id].outHandle : m_points.points[id].inHandle) =
        unoSplineFraction(viewPoint, s.p0, s.p3);
}

int32_t ZT_UnorderedSplineEditor::hitTest(const vec2& point) {
    if (!unoSplineInside(getCurveRect(), point, 5.0f)) return kNone;
    const vec2 inCurve = viewToCurve(point);
    const int32_t count = m_points.count;
    SplinePoint sorted[SplinePointList::kCapacity];
    const int32_t n = sortedPoints(sorted);
    const auto handleAt = [&](int32_t id, bool out) {
        const int32_t other = neighbour(sorted, n, id, out);
        return out ? getSegment(id, other, true).p1 : getSegment(other, id, true).p2;
    };
    if (m_showHandles && m_handleMode != 2 && count >= 2) {
        float best = 10.0f;
        int32_t found = -1;
        bool foundOut = false;
        for (bool out : {false, true})
            for (int32_t i = out ? 0 : 1; i < (out ? count - 1 : count); ++i) {
                if (m_handleMode == 1 && !m_points.points[i].selected) continue;
                const float d = unoSplineDistance(point, handleAt(i, out));
                if (d < best) best = d, found = i, foundOut = out;
            }
        if (found >= 0) {
            m_hitPoint = found;
            ZT_STD::printv("found knot %d - %f %f = %f %f", found, point.x, point.y, inCurve.x,
                           inCurve.y);
            return foundOut ? kOutHandle : kInHandle;
        }
        ZT_STD::printv("no hit at %f %f", point.x, point.y);
    }
    ZT_STD::printv("rectWithPoints.pointInside(inPoint)");
    float best = 10.0f;
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        const SplinePoint& p = m_points.points[i];
        const float d = unoSplineDistance(point, curveToView({p.x, p.y}));
        if (d < best) best = d, found = i;
    }
    if (found >= 0) {
        m_hitPoint = found;
        ZT_STD::printv("found point %d - %f %f = %f %f", found, point.x, point.y, inCurve.x,
                       inCurve.y);
        return kPoint;
    }
    ZT_STD::printv("no hit at %f %f", point.x, point.y);
    // Segments: the curve point in the pointer's column, and for steep
    // segments (and the 3 px beside their ends) 64 samples along them.
    best = 5.0f;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int32_t a = sorted[k].id, b = sorted[k + 1].id;
        const SplineSegment s = getSegment(a, b, true);
        const float x0 = std::min(s.p0.x, s.p3.x), x1 = std::max(s.p0.x, s.p3.x);
        const float y0 = std::min(s.p0.y, s.p3.y) - 5.0f,
                    y1 = y0 + std::fabs(s.p3.y - s.p0.y) + 10.0f;
        if (point.y < y0 || point.y > y1) continue;
        if (point.x >= x0 && point.x <= x1) {
            ZT_STD::printv("SplineBounds.pointInside( inPoint ) %d", k);
            ZT_STD::printv("Indices: %d %d", a, b);
            const float t = s.findTForX(point.x);
            if (unoSplineDistance(point, s.at(t)) < best) {
                best = unoSplineDistance(point, s.at(t));
                ZT_STD::printv("dist < 5.f %d", k);
                m_hitSegmentLeft = a, m_hitSegmentRight = b, m_hitT = t;
            }
        }
        if (point.x >= x0 - 3.0f && point.x <= x1 + 3.0f) {
            ZT_STD::printv("Vertical SplineBounds.pointInside( inPoint ) %d", k);
            ZT_STD::printv("Indices: %d %d", a, b);
            for (int32_t j = 0; j <= 63; ++j) {
                const float t = float(j) / 63.0f;
                const float d = unoSplineDistance(point, s.at(t));
                if (d < best) {
                    best = d;
                    ZT_STD::printv("vertical dist < 5.f %d t = %f", k, t);
                    m_hitSegmentLeft = a, m_hitSegmentRight = b, m_hitT = t;
                }
            }
        }
    }
    return best < 5.0f ? kSegment : kNone;
}

// --- Mouse ---

void ZT_UnorderedSplineEditor::deselectAll() {
    for (int32_t i = 0; i < m_points.count; ++i) m_points.points[i].selected = 0;
}

bool ZT_UnorderedSplineEditor::mouseDown(const vec2& point, uint32_t modifiers) {
    m_pressPoint = point;
    m_dragPoint = point;
    m_pressCurvePoint = viewToCurve(point);
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (m_viewMan == nullptr) return false;
        using ZT_ControlMenus::itemId;
        constexpr int32_t c = ZT_MenuCommand::Action;
        ZT_ViewMan* vm = m_viewMan;
        const auto separator = [vm] {
            vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        };
        vm->beginMenu(this, &point, 0);
        vm->addMenuItem(0, itemId(c, kNewPoint), "new Point", nullptr, 0, nullptr);
        separator();
        bool anySelected = false;
        for (int32_t i = 0; i < m_points.count; ++i)
            anySelected = anySelected || m_points.points[i].selected;
        if (anySelected) {
            vm->addMenuItem(0, itemId(c, kDeleteSelected), "delete selected", nullptr, 0, nullptr);
            separator();
        }
        const char* const tools[] = {"cut curve",    "edit Vertical", "edit L",      "edit S",
                                     "edit Quadric", "edit Cubic",    "edit Handles"};
        for (int32_t k = 0; k < 7; ++k)
            vm->addMenuItem(0, itemId(c, kCut + k), tools[k], nullptr, 0, nullptr);
        vm->showPopupMenu(0, 0);
        return false;
    }
    m_draggingMode = hitTest(point);
    const bool shift = (modifiers & ZT_Modifier::Shift) != 0;
    const bool option = (modifiers & ZT_Modifier::Option) != 0;
    if (m_draggingMode == kSegment) toolPress(m_hitSegmentLeft, m_hitSegmentRight);
    if (m_draggingMode == kPoint) {
        SplinePoint& p = m_points.points[m_hitPoint];
        if (!p.selected) {
            if (!shift) deselectAll();
            p.selected = 1;
        } else if (shift) {
            p.selected = 0;
        }
    }
    if (m_draggingMode != kNone) {
        m_dragStartPoints = m_points;
        redraw();
        return true;
    }
    if (unoSplineInside(getCurveRect(), point, 8.0f)) {
        m_rubberBandMode = shift && option ? kToggle : (option ? kDeselect : kSelect);
        if (!shift && !option) deselectAll();
        m_dragStartPoints = m_points;
        m_draggingMode = kRubberBand;
        redraw();
        return true;
    }
    deselectAll();
    redraw();
    return false;
}

void ZT_UnorderedSplineEditor::mouseDrag(const vec2& point, uint32_t modifiers) {
    m_dragPoint = point;
    switch (m_draggingMode) {
        case kPoint: {
            m_points = m_dragStartPoints;
            const vec2 d = viewToCurve(point) - m_pressCurvePoint;
            if (d.x != 0.0f || d.y != 0.0f) moveSelectedPoints(d.x, d.y);
            break;
        }
        case kInHandle:
        case kOutHandle:
            dragHandle(m_hitPoint, m_draggingMode == kOutHandle, point);
            break;
        case kSegment: {
            m_points = m_dragStartPoints;
            const vec2 d = (point - m_pressPoint) * 0.01f;
            if (d.x != 0.0f || d.y != 0.0f) {
                ZT_STD::printv("yay! %f %f", d.x, d.y);
                toolDrag(m_hitSegmentLeft, m_hitSegmentRight, d);
            }
            break;
        }
        case kRubberBand: {
            m_points = m_dragStartPoints;
            const ZT_Rect r = getCurveRect();
            const auto limit = [&](vec2 p) {
                return vec2{std::clamp(p.x, r.x, r.x + r.w), std::clamp(p.y, r.y, r.y + r.h)};
            };
            const vec2 a = viewToCurve(limit(m_pressPoint)), b = viewToCurve(limit(point));
            const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
            const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            for (int32_t i = 0; i < m_points.count; ++i) {
                SplinePoint& p = m_points.points[i];
                if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
                p.selected = m_rubberBandMode == kSelect
                                 ? 1
                                 : (m_rubberBandMode == kToggle ? !p.selected : 0);
            }
            break;
        }
        default:
            return;
    }
    redraw();
}

void ZT_UnorderedSplineEditor::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_draggingMode == kSegment) m_hitSegmentLeft = m_hitSegmentRight = 0;
    m_draggingMode = kNone;
    redraw();
}

void ZT_UnorderedSplineEditor::moveSelectedPoints(float dx, float dy) {
    const int32_t n = m_points.count;
    if (n <= 0) return;
    const float x0 = m_points.points[0].x, x1 = m_points.points[n - 1].x;
    for (int32_t i = 0; i < n; ++i) {
        SplinePoint& p = m_points.points[i];
        if (!p.selected) continue;
        p.y = std::clamp(p.y + dy, 0.0f, 1.0f);
        // The list's ends keep their x.
        if (i != 0 && i != n - 1) p.x = std::clamp(p.x + dx, std::min(x0, x1), std::max(x0, x1));
    }
}

// --- Tools ---

void ZT_UnorderedSplineEditor::toolPress(int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= m_points.count || b >= m_points.count) return;
    SplinePoint& A = m_points.points[a];
    SplinePoint& B = m_points.points[b];
    switch (m_curveTool) {
        case kCut: {
            // A full list takes no new point, so the two halves could not
            // both be kept: the segment stays as it is.
            if (m_points.count >= SplinePointList::kCapacity) {
                ZT_STD::printv("cut curve: the list is full");
                break;
            }
            // de Casteljau at hitT: the two halves trace the segment.
            const SplineSegment s = getSegment(a, b, true);
            const float t = m_hitT;
            const vec2 q0 = unoSplineLerp(s.p0, s.p1, t), q1 = unoSplineLerp(s.p1, s.p2, t);
            const vec2 q2 = unoSplineLerp(s.p2, s.p3, t);
            const vec2 r0 = unoSplineLerp(q0, q1, t), r1 = unoSplineLerp(q1, q2, t);
            const vec2 m = unoSplineLerp(r0, r1, t);
            SplinePoint cut;
            const vec2 at = viewToCurve(m);
            cut.x = at.x, cut.y = at.y;
            cut.inHandle = unoSplineFraction(r0, s.p0, m);
            cut.outHandle = unoSplineFraction(r1, m, s.p3);
            A.outHandle = unoSplineFraction(q0, s.p0, m);
            B.inHandle = unoSplineFraction(q2, m, s.p3);
            m_points.addPoint(cut);
            break;
        }
        case kToolL: {
            const float o = (A.outHandle.y + B.inHandle.y) / 2.0f;
            const float m = ((A.outHandle.x + B.inHandle.x) / 2.0f + 1.0f - o) / 2.0f;
            A.outHandle = B.inHandle = {m, 1.0f - m};
            break;
        }
        case kToolS: {
            const float m = (A.outHandle.x + B.inHandle.y) / 2.0f,
                        o = (A.outHandle.y + B.inHandle.x) / 2.0f;
            A.outHandle = {m, o};
            B.inHandle = {o, m};
            break;
        }
        case kQuadric:
            A.outHandle = B.inHandle = {(A.outHandle.x + B.inHandle.x) / 2.0f,
                                        (A.outHandle.y + B.inHandle.y) / 2.0f};
            break;
        default:
            break;
    }
    redraw();
}

void ZT_UnorderedSplineEditor::toolDrag(int32_t a, int32_t b, vec2 d) {
    if (a < 0 || b < 0 || a >= m_points.count || b >= m_points.count) return;
    SplinePoint& A = m_points.points[a];
    SplinePoint& B = m_points.points[b];
    switch (m_curveTool) {
        case kVertical: {
            const float m = viewToCurve(m_dragPoint).y - m_pressCurvePoint.y;
            A.y = std::clamp(A.y + m, 0.0f, 1.0f);
            B.y = std::clamp(B.y + m, 0.0f, 1.0f);
            break;
        }
        case kToolL: {
            const float o =
                std::clamp(B.y < A.y ? A.outHandle.x - d.y : A.outHandle.x + d.y, 0.0f, 1.0f);
            ZT_STD::printv("curve_Tool_Simple_L %f -> %d %d", o, a, b);
            A.outHandle = B.inHandle = {o, 1.0f - o};
            break;
        }
        case kToolS: {
            const float m = std::clamp(A.outHandle.x + d.y, 0.0f, 1.0f);
            A.outHandle = {m, 1.0f - m};
            B.inHandle = {1.0f - m, m};
            break;
        }
        case kQuadric: {
            const SplineSegment s = getSegment(a, b, true);
            const vec2 q = (m_dragPoint - m_pressPoint) + (s.p1 + s.p2) * 0.5f - s.p0;
            A.outHandle = B.inHandle = unoSplineFraction(s.p0 + q, s.p0, s.p3);
            break;
        }
        case kCubic: {
            const SplineSegment s = getSegment(a, b, true);
            const vec2 f = unoSplineFraction(m_dragPoint, s.p0, s.p3);
            const float t = m_hitT;
            const auto mix = [](float from, float to, float w) {
                return std::clamp(from + (to - from) * w, 0.0f, 1.0f);
            };
            A.outHandle = {mix(A.outHandle.x, f.x, 1.0f - t), mix(A.outHandle.y, f.y, 1.0f - t)};
            B.inHandle = {mix(B.inHandle.x, f.x, t), mix(B.inHandle.y, f.y, t)};
            break;
        }
        case kHandles:
            ZT_STD::printv("handles not implemented yet");
            break;
        default:
            break;
    }
}

// --- Range slider and palette ---

void ZT_UnorderedSplineEditor::setRange(float start, float end) {
    m_viewStart = start;
    m_viewEnd = end;
    redraw();
}

void ZT_UnorderedSplineEditor::updatePaletteItems() {
    const bool states[5] = {m_curveTool == kCut, m_curveTool == kToolL, m_curveTool == kToolS,
                            m_curveTool == kQuadric, m_showHandles};
    for (int32_t k = 0; k < 5; ++k) {
        m_paletteItems[k].shown = m_paletteItems[k].alsoShown = 1;
        m_paletteItems[k].state = states[k] ? 1 : 0;
    }
}

ZT_PaletteItem* ZT_UnorderedSplineEditor::getPaletteItems() {
    updatePaletteItems();
    return m_paletteItems;
}

void ZT_UnorderedSplineEditor::paletteItemSelected(int32_t code, bool on) {
    if (code == kCodeHandles) {
        m_showHandles = on;
        redraw();
    } else if (on) {
        // A tool pressed again (turning it off) stays selected.
        if (code == kCodeCut) m_curveTool = kCut;
        if (code == kCodeL) m_curveTool = kToolL;
        if (code == kCodeS) m_curveTool = kToolS;
        if (code == kCodeQ) m_curveTool = kQuadric;
    }
    if (palette != nullptr) palette->updateButtons();
}

// --- Wheel and menus ---

void ZT_UnorderedSplineEditor::mouseWheel(float delta, uint32_t modifiers) {
    const float s = m_viewEnd - m_viewStart;
    if (delta < 0.0f) {
        m_viewEnd = std::min(1.0f, m_viewEnd + s / 2.0f);
        m_viewStart = std::max(0.0f, m_viewStart - s / 2.0f);
    } else {
        // Zoom in about the pointer; the ends of the control zoom about the
        // curve's ends. A step takes a quarter of the span, never going
        // below kMinimumSpan (at that span the step does nothing).
        const vec2 at = m_viewMan != nullptr ? m_viewMan->getLastMousePosition() : vec2{0, 0};
        float p = m_bounds.w != 0.0f ? (at.x - m_bounds.x) / m_bounds.w : 0.5f;
        if (p < 0.1f) p = 0.0f;
        if (p > 0.9f) p = 1.0f;
        const float e = p < 0.5f ? 2.0f * p * p : 1.0f - 2.0f * (1.0f - p) * (1.0f - p);
        const float w = (e + p) / 2.0f;
        const float cut = std::min(s / 4.0f, std::max(s - kMinimumSpan, 0.0f));
        m_viewEnd -= (1.0f - w) * cut;
        m_viewStart += w * cut;
    }
    if (ZT_View_RangeSlider* slider = getRangeSlider())
        slider->setRange(this, m_viewStart, m_viewEnd);
    redraw();
}

bool ZT_UnorderedSplineEditor::menuCommand(const vec2& point, int32_t value, int32_t index,
                                           ZT_MenuItem* item) {
    if (item != nullptr && value == 0 &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        const int32_t argument = ZT_ControlMenus::itemArgument(item);
        if (argument == kNewPoint) {
            if (m_points.count >= SplinePointList::kCapacity)
                ZT_STD::printv("new Point: the list is full");
            SplinePoint p;
            p.x = std::clamp(m_pressCurvePoint.x, 0.0f, std::max(curveLength(), 0.0f));
            p.y = std::clamp(m_pressCurvePoint.y, 0.0f, 1.0f);
            m_points.addPoint(p);
        } else if (argument >= kCut && argument <= kHandles) {
            m_curveTool = argument;
            m_showHandles = argument == kHandles;
        } else if (argument != kDeleteSelected) {
            return ZT_ViewControl::menuCommand(point, value, index, item);
        }
        // "delete selected" deletes nothing: points stay, so ids stay.
        redraw();
        return true;
    }
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Object)
        return true;
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_UnorderedSplineEditor::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Painting ---

void ZT_UnorderedSplineEditor::strokeSegment(const SplineSegment& s, const ZT_Rect& r,
                                             ZT_Context* context) {
    if (s.p3.x - s.p0.x < 2.0f) {
        vec2 a = s.p0, b = s.p3;
        context->drawLine(&a, &b, m_lineWidth);
        return;
    }
    vec2 path[kPathPoints];
    int32_t k = 0;
    const auto inside = [&](float x) { return x >= r.x && x <= r.x + r.w; };
    const auto add = [&](vec2 p) {
        if (k == kPathPoints) {
            // A full piece is stroked; the next starts at its last point.
            context->strokePath(path, k, false, m_lineWidth);
            path[0] = path[k - 1];
            k = 1;
        }
        path[k++] = p;
    };
    if (inside(s.p0.x)) add(s.p0);
    const float first = std::max(std::floor(s.p0.x) + 1.0f, std::ceil(r.x));
    const float last = std::min(s.p3.x, r.x + r.w);
    float t = 0.0f;
    for (float x = first; x < last; x += 1.0f) {
        t = s.findTForX(x, t);
        add(s.at(t));
    }
    if (inside(s.p3.x)) add(s.p3);
    if (k >= 2) context->strokePath(path, k, false, m_lineWidth);
}

ZT_Colour* ZT_UnorderedSplineEditor::colourOr(int32_t slot, const char* fallback) const {
    ZT_Colour* c = getColour(slot);
    return c != nullptr || m_viewMan == nullptr ? c : m_viewMan->getColour(fallback);
}

void ZT_UnorderedSplineEditor::drawCurve(ZT_Context* context) {
    const ZT_Rect r = getCurveRect();
    SplinePoint sorted[SplinePointList::kCapacity];
    const int32_t n = sortedPoints(sorted);
    ZT_Colour* hilite = colourOr(kLineHilite, "white");
    ZT_Colour* selected = colourOr(kLineSelect, "orange");
    ZT_Colour* line = colourOr(kLine, "green");
    for (int32_t k = 0; k + 1 < n; ++k) {
        const SplinePoint& A = sorted[k];
        const SplinePoint& B = sorted[k + 1];
        const SplineSegment s = getSegment(A.id, B.id, true);
        if (s.p3.x < r.x || s.p0.x > r.x + r.w) continue;
        ZT_Colour* paint = A.id == m_hitSegmentLeft && B.id == m_hitSegmentRight ? hilite
                           : A.selected && B.selected                            ? selected
                                                                                 : line;
        if (paint != nullptr) context->setColour(paint);
        strokeSegment(s, r, context);
    }
}

void ZT_UnorderedSplineEditor::drawPoints(ZT_Context* context) {
    const ZT_Rect r = getCurveRect();
    SplinePoint sorted[SplinePointList::kCapacity];
    const int32_t n = sortedPoints(sorted);
    ZT_Colour* dot = colourOr(kDot, "green");
    ZT_Colour* selected = colourOr(kDotSelect, "orange");
    ZT_Colour* knots = colourOr(kKnots, "trans white");
    for (int32_t k = 0; k < n; ++k) {
        const SplinePoint& p = sorted[k];
        vec2 at = curveToView({p.x, p.y});
        if (at.x < r.x || at.x > r.x + r.w) continue;
        const bool handles =
            m_showHandles && (m_handleMode == 0 || (m_handleMode == 1 && p.selected));
        if (handles) {
            if (knots != nullptr) context->setColour(knots);
            for (bool out : {false, true}) {
                if (out ? k == n - 1 : k == 0) continue;
                const SplineSegment s = out ? getSegment(p.id, sorted[k + 1].id, true)
                                            : getSegment(sorted[k - 1].id, p.id, true);
                if (s.p3.x - s.p0.x == 0.0f || s.p3.y - s.p0.y == 0.0f) continue;
                vec2 handle = out ? s.p1 : s.p2;
                vec2 stroke[2] = {at, handle};
                context->strokePath(stroke, 2, false, m_lineWidth / 2.0f);
                context->strokeCircle(&handle, m_dotRadius, 1.0f);
            }
        }
        ZT_Colour* paint = p.selected ? selected : dot;
        if (paint != nullptr) context->setColour(paint);
        context->fillCircle(&at, m_dotRadius);
    }
}

void ZT_UnorderedSplineEditor::drawContent(ZT_Context* context) {
    // The slots "Background" and "Border" are the curve editors' first two.
    ZT_CurveEditorLooks::paintBackdrop(*this, context, 1.0f, 0.0f, true);
    drawCurve(context);
    drawPoints(context);
    if (m_draggingMode != kRubberBand) return;
    const ZT_Rect& b = m_bounds;
    const float x0 = std::clamp(std::min(m_pressPoint.x, m_dragPoint.x), b.x, b.x + b.w);
    const float x1 = std::clamp(std::max(m_pressPoint.x, m_dragPoint.x), b.x, b.x + b.w);
    const float y0 = std::clamp(std::min(m_pressPoint.y, m_dragPoint.y), b.y, b.y + b.h);
    const float y1 = std::clamp(std::max(m_pressPoint.y, m_dragPoint.y), b.y, b.y + b.h);
    ZT_Rect band = {x0, y0, x1 - x0, y1 - y0};
    if (ZT_Colour* c = getColour(kSelectRect))
        context->setColour(c);
    else
        context->setColourRGBA(0.0f, 0.7f, 0.3f, 0.2f);
    context->fillRect(&band);
}
