// ZT_View_SegmentEnvelope ("SegmentEnvelope"): the editor of one segment
// envelope of the engine (ZT_SegmentEnvelopeBlock, 904 bytes): a strip of
// 32 steps in groups of four, divided into segments of one to four steps,
// each with a shape (Saw, Square, Triangle), a start and an end level, a
// curve amount and a ratchet (repeats within the segment). Level handles,
// three small tools (shape, curve, ratchet), double clicks, the wheel and
// a shape menu edit it; which of these exist is chosen by the script
// property "usage profile". Three listener ports light three shape
// buttons as a radio group and let them set the selected segment's shape.
//
// A second segment envelope named by the property "magnifier" shows the
// selected segment enlarged with its neighbours; it edits the main
// envelope's block in place, and a press on the main strip picks the
// segment it shows. Every control of this class is on one process-wide
// list (main thread only, no lock), so that a control that dies clears
// every link to it: a magnifier whose main envelope dies goes back to its
// own block.
//
// Port 0 "Envelope" (complex, type 4). A value that arrives is copied as
// at most the parameter's size (at most 904 bytes); the rest of the
// editor's block stays. Every edit sends the whole block.
//
// Painting: ZT_View_SegmentEnvelopePaint.cpp; the curve pieces and their
// clipping to the hexagon outline: ZT_SegmentCurve.h.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_SegmentEnvelopeBlock.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class ZT_View_SegmentEnvelope : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "SegmentEnvelope";
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kSeglineLeft,
        kSeglineRight,
        kLine,
        kLineSelected,
        kFill,
        kTool,
        kToolSelected,
        kColours
    };
    enum Profile : int32_t { kSelectOnly = 0, kLevelSelect, kHoverTools, kMouseAll, kMouseMenu };
    // Hit-test parts and drag modes.
    enum Part : int32_t {
        kNothing = 0,
        kStartHandle = 1,
        kEndHandle = 2,
        kShapeTool = 4,
        kCurveTool = 5,
        kRatchetTool = 6,
        kSelectDrag = 7
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_SegmentEnvelope(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_SegmentEnvelope() override;

    // --- Own operations ---
    // Links `magnifier` to `main` showing the segment at `step` (-1: none).
    static void setMagnifyStep(ZT_View_SegmentEnvelope* magnifier, ZT_View_SegmentEnvelope* main,
                               int32_t step);
    // The rectangle of the segment starting at step k.
    ZT_Rect segmentRect(int32_t k) const;
    // The part of segment k under p (Part).
    int32_t hitTest(const vec2& p, int32_t k) const;
    // The segment start whose step holds p, or -1; `xOnly`: by x alone,
    // right edges excluded (sweeping drags).
    int32_t segmentAt(const vec2& p, bool xOnly = false) const;

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setParameterValue(int32_t n, void* value) override;
    void sendParameterValue(int32_t n, void* value) override;
    void listenerValueChanged(int32_t i, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseOver(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    void timer() override {}
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State (tests, benchmarks) ---
    const ZT_SegmentEnvelopeBlock& block() const { return *m_envelope; }
    int32_t selectedSegment() const { return m_selected; }
    int32_t hoveredSegment() const { return m_hovered; }
    int32_t hoveredPart() const { return m_hoveredPart; }
    int32_t magnifyStep() const { return m_magnifyStep; }
    int32_t profile() const { return m_profile; }
    ZT_View_SegmentEnvelope* magnifier() const { return m_magnifier; }
    ZT_View_SegmentEnvelope* mainEnvelope() const { return m_main; }
    float stepWidth() const;
    float stripLeft() const;
    // The view-coordinate Bezier pieces of segment k as the last paint
    // stroked them (tests).
    const std::vector<vec2>& lastPieces() const { return m_pieces; }

private:
    struct Gestures {
        bool highlightHover = false, handles = false, tools = false, sweep = false;
        bool pressCurves = false;
    };
    static Gestures gesturesOf(int32_t profile);
    // Derived from the profile where they are used, so that a profile
    // changed in the GUI editor takes effect at once.
    Gestures gestures() const { return gesturesOf(m_profile); }
    bool bound() { return getParamInfo(0) != nullptr; }
    void recordParameterUndo();  // a value step (the base's records bounds)
    void sendAndRedraw();
    void redrawLinked();
    void updateShapeButtons();
    void selectAndMagnify(int32_t k);
    void dragStep(const vec2& p);
    bool showShapeMenu(const vec2& point);
    void setMagnifier(ZT_View_SegmentEnvelope* magnifier);
    void drawSegment(ZT_Context* context, int32_t k);
    static std::vector<ZT_View_SegmentEnvelope*>& liveControls();

    ZT_SegmentEnvelopeBlock m_own;
    ZT_SegmentEnvelopeBlock* m_envelope = &m_own;
    bool m_updating = false;
    int32_t m_hovered = -1, m_selected = -1, m_hoveredPart = 0;
    int32_t m_dragMode = 0, m_dragSegment = -1;
    bool m_sweep = false, m_rising = false;
    float m_dragStart = 0.0f;
    vec2 m_press = {0, 0};
    int32_t m_magnifyStep = -1;
    ZT_View_SegmentEnvelope* m_magnifier = nullptr;
    ZT_View_SegmentEnvelope* m_main = nullptr;

    int32_t m_profile = kHoverTools;
    float m_handleWidth = 20.0f, m_handleHeight = 10.0f, m_toolSize = 10.0f;
    float m_magnifyInset = 40.0f, m_hexagonClip = 0.0f;

    // One paint's pieces and outline, kept to allocate nothing after the
    // first paints.
    std::vector<vec2> m_pieces;
    std::vector<vec2> m_outline;
};
