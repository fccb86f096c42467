// ZT_UnorderedSplineEditor ("UnoSplineWave"): a curve through up to 256
// free points. The points stay in the order they were added; the curve is
// drawn through them sorted by x, each pair of x-neighbours joined by a
// cubic Bezier segment whose inner control points are kept with the points
// as fractions of the box between the two neighbours. The list's first and
// last points keep their x; every other point moves anywhere between them,
// past its neighbours.
//
// Segments are shaped with tools (cut, vertical, L, S, quadric, cubic,
// handles) from the Control-click menu or from a tool palette
// (iPaletteClient); points are selected by click (Shift adds and removes)
// or by a rubber band (Option deselects, Shift+Option toggles); the wheel
// or a range slider (iRangeSliderClient) shows a part of the curve. A
// zoom-in never takes the visible span below kMinimumSpan, the smallest
// window the range slider is told.
//
// The curve lives in the control only: the ports "Spline" and "ZoomX"
// carry bindings for the GUI script, but nothing is sent or read.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_SplineContainer.h"
#include "ZT_View/Controls/Curves/ZT_View_Palette.h"
#include "ZT_View/Controls/Sliders/ZT_View_RangeSlider.h"

#include <cstdint>

struct SplinePoint {
    float x = 0.0f, y = 0.0f;
    // Fractions of the segment's box: the segment from the left neighbour
    // L to this point has P2 = L + inHandle x (this - L); the segment to
    // the right neighbour R has P1 = this + outHandle x (R - this).
    vec2 inHandle = {0.5f, 0.5f};
    vec2 outHandle = {0.5f, 0.5f};
    uint8_t selected = 0;
    uint16_t id = 0;  // the point's index in its list
};

struct SplinePointList {
    static constexpr int32_t kCapacity = 256;

    int32_t count = 0;
    SplinePoint points[kCapacity];

    // Appends the point when its x is above the last point's; otherwise it
    // takes the last point's place and the last point moves up one, so the
    // list's last point stays last. A full list takes nothing.
    void addPoint(const SplinePoint& point);
};

class ZT_UnorderedSplineEditor : public ZT_ViewControl,
                                 public iRangeSliderClient,
                                 public iPaletteClient {
public:
    static constexpr const char* kTypeName = "UnoSplineWave";
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kGrid,
        kLoop,
        kDot,
        kDotSelect,
        kLine,
        kLineSelect,
        kLineHilite,
        kKnots,
        kSelectRect,
        kColours
    };
    enum Tool : int32_t { kCut = 5, kVertical, kToolL, kToolS, kQuadric, kCubic, kHandles };
    enum RubberBand : int32_t { kSelect = 12, kToggle, kDeselect };
    enum Mode : int32_t { kNone = 0, kPoint, kInHandle, kOutHandle, kSegment, kRubberBand };
    // Menu arguments of command Action besides the tools.
    enum : int32_t { kNewPoint = 0, kDeleteSelected = 1 };
    // Palette codes.
    static constexpr int32_t kCodeCut = 0x43757420;  // 'Cut '
    static constexpr int32_t kCodeL = 'L', kCodeS = 'S', kCodeQ = 'Q';
    static constexpr int32_t kCodeHandles = 0x48532020;  // 'HS  '
    // The smallest visible part of the curve, as a fraction of its length.
    static constexpr float kMinimumSpan = 0.01f;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_UnorderedSplineEditor(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- Own operations ---
    virtual void moveSelectedPoints(float dx, float dy);
    // The press and drag actions of the current tool on the segment from
    // point `a` to point `b` (list indices); `d` is the pointer's view
    // offset since the press times 0.01.
    virtual void toolPress(int32_t a, int32_t b);
    virtual void toolDrag(int32_t a, int32_t b, vec2 d);
    // iRangeSliderClient: the whole curve is 0..1, the smallest window 0.01.
    float getRangePosition() override { return 0.0f; }
    float getRangeMaximum() override { return 1.0f; }
    float getRangeMinimum() override { return kMinimumSpan; }
    void setRange(float start, float end) override;
    // iPaletteClient.
    void paletteItemSelected(int32_t code, bool on) override;
    ZT_PaletteItem* getPaletteItems() override;
    virtual void updatePaletteItems();
    // The drag mode at a view point; sets the hit point, segment and t.
    virtual int32_t hitTest(const vec2& point);
    // The bounds less 10 on every side.
    virtual ZT_Rect getCurveRect() const;
    // The segment from point `a` to point `b` in curve coordinates, or in
    // view coordinates with `inView`.
    virtual SplineSegment getSegment(int32_t a, int32_t b, bool inView) const;
    // The view position of a point's out-handle (P1 of the segment to its
    // right neighbour) or in-handle (P2 of the segment from its left one).
    virtual vec2 getHandlePosition(int32_t id, bool out) const;
    // The point's handle becomes the fractions of `viewPoint` in its
    // segment's view box (0.5 for a side of no length), clamped to 0..1.
    virtual void dragHandle(int32_t id, bool out, const vec2& viewPoint);
    // Curve and view coordinates; a length of 0 means the curve's length.
    virtual vec2 curveToView(const vec2& p, float length = 0.0f) const;
    virtual vec2 viewToCurve(const vec2& p, float length = 0.0f) const;
    virtual void drawCurve(ZT_Context* context);
    virtual void drawPoints(ZT_Context* context);
    virtual void drawContent(ZT_Context* context);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    bool acceptsDoubleClick() override { return false; }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {}
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override { drawContent(context); }

    // --- State (tests, benchmarks) ---
    SplinePointList& points() { return m_points; }
    const SplinePointList& points() const { return m_points; }
    int32_t curveTool() const { return m_curveTool; }
    bool showsHandles() const { return m_showHandles; }
    void setHandleMode(int32_t mode) { m_handleMode = mode; }
    int32_t draggingMode() const { return m_draggingMode; }
    int32_t rubberBandMode() const { return m_rubberBandMode; }
    int32_t hitPoint() const { return m_hitPoint; }
    int32_t hitSegmentLeft() const { return m_hitSegmentLeft; }
    int32_t hitSegmentRight() const { return m_hitSegmentRight; }
    float hitT() const { return m_hitT; }
    float viewStart() const { return m_viewStart; }
    float viewEnd() const { return m_viewEnd; }
    // The curve's length: the largest x less list point 0's x.
    float curveLength() const;

private:
    // The list's points sorted by x (equal x in list order); returns the
    // count. No allocation: the caller's array.
    int32_t sortedPoints(SplinePoint* out) const;
    // A point's x-neighbour in `sorted`: the next (right) or the previous.
    int32_t neighbour(const SplinePoint* sorted, int32_t n, int32_t id, bool right) const;
    void deselectAll();
    // The colour of `slot`, or the view manager's named `fallback`.
    ZT_Colour* colourOr(int32_t slot, const char* fallback) const;
    void strokeSegment(const SplineSegment& view, const ZT_Rect& area, ZT_Context* context);

    SplinePointList m_points;
    SplinePointList m_dragStartPoints;
    float m_lineWidth = 3.0f;
    float m_dotRadius = 4.0f;
    float m_viewStart = 0.0f, m_viewEnd = 1.0f;
    bool m_showHandles = false;
    int32_t m_curveTool = kToolL;
    int32_t m_rubberBandMode = kSelect;
    int32_t m_handleMode = 1;
    vec2 m_pressPoint = {0, 0}, m_pressCurvePoint = {0, 0}, m_dragPoint = {0, 0};
    int32_t m_draggingMode = kNone;
    int32_t m_hitPoint = 0;
    int32_t m_hitSegmentLeft = 0, m_hitSegmentRight = 0;
    float m_hitT = 0.0f;
    ZT_PaletteItem m_paletteItems[6];
};
