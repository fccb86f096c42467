// ZT_SplineWaveEditor ("SplineWave"): draws a curve y = f(x) of cubic
// Bezier segments whose knots stay ordered along x (ZT_SplineContainer).
// Knots and handles are dragged; several selected knots move together
// (Shift adds and removes); a knot dragged past a neighbour is re-inserted
// where its new x falls (splitting the segment there), one dragged beyond
// the curve's ends is removed; Control-click offers "delete selected".
// The curve's first knot stays at x = 0 and its last keeps the curve's
// length.
//
// The curve lives in the control only: the ports "Spline" and "ZoomX"
// carry bindings for the GUI script, but nothing is sent or read.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_SplineContainer.h"

#include <cstdint>
#include <vector>

class ZT_SplineWaveEditor : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "SplineWave";
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kGrid,
        kLoop,
        kLine,
        kDot,
        kLineSelect,
        kDotSelect,
        kColours
    };
    enum Mode : int32_t { kNone = 0, kStartKnot, kEndKnot, kFirstHandle, kSecondHandle };
    static constexpr int32_t kDeleteSelected = 1;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_SplineWaveEditor(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- Own operations ---
    virtual void moveSelectedPoints(float dx, float dy);
    // The drag mode at a view point; sets the selected segment.
    virtual int32_t hitTest(const vec2& point);
    // The bounds less 10 on every side and `bottomBand` more below.
    virtual ZT_Rect getCurveRect() const;
    // Curve and view coordinates; a length of 0 means the current curve's.
    virtual vec2 curveToView(const vec2& p, float length) const;
    virtual vec2 viewToCurve(const vec2& p, float length) const;
    virtual void drawCurve(int32_t n, ZT_Context* context);
    virtual void drawPoints(int32_t n, ZT_Context* context);
    virtual void drawSegment(const SplineSegment& segment, const ZT_Rect& rect,
                             ZT_Context* context);
    virtual void drawSegmentHandles(const SplineSegment& segment, const ZT_Rect& rect,
                                    ZT_Context* context);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {}
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override {}
    void mouseWheel(float delta, uint32_t modifiers) override {}
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;

    // Removes the selected knots of the current curve as far as the rules
    // allow (a refused knot ends the scan).
    void deleteSelected();

    // --- State (tests, benchmarks) ---
    SplineContainer& splines() { return m_splines; }
    const SplineContainer& splines() const { return m_splines; }
    int32_t draggingMode() const { return m_draggingMode; }
    int32_t selectedSegment() const { return m_selectedSegment; }
    int32_t currentCurve() const { return m_currentCurve; }

private:
    // The current curve's first record and segment count.
    int32_t first() const;
    int32_t count() const;
    void clearSelection();
    void reinsertLeft(int32_t i, vec2 knot, vec2 in, vec2 out);
    void reinsertRight(int32_t j, vec2 knot, vec2 in, vec2 out);

    SplineContainer m_splines;
    SplineContainer m_dragStartSplines;
    float m_lineWidth = 3.0f;
    float m_dotRadius = 4.0f;
    float m_bottomBand = 20.0f;
    float m_viewStart = 0.0f, m_viewEnd = 1.0f;
    int32_t m_currentCurve = 0;
    vec2 m_dragStartPoint = {0, 0};
    int32_t m_draggingMode = kNone;
    int32_t m_selectedSegment = 0;
    // One point per pixel column of the curve area (and the two knots):
    // grown, never shrunk, when the area grows.
    std::vector<vec2> m_path;
};
