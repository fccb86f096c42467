// ZT_View_Multipoint ("MultiPoint"): the editor of 16 waves that the
// engine morphs between. In modes 0 and 1 each wave is a curve through
// 4 to 32 points (all waves share the point count, so point n of one wave
// corresponds to point n of every other); in mode 2 each wave is a row of
// 128 samples drawn freehand. The curves and the rows travel as two
// complex parameters (ZT_MultipointBlock.h); "Select" picks the current
// wave (its fraction blends the morph preview), "Mode" the editing mode.
//
// Points: a press near a dot drags the selection (Option: tension in,
// Command: tension out, both: both), Shift toggles a dot, a press on empty
// space draws a rubber band; Control/right press opens the point menu, or
// with Command inserts or removes a point at once. Rows: freehand, Option
// straight lines from the press point, Command draws zeros. Every drag
// step sends the whole block it changed; the press holds the gesture's
// "Change Parameter" undo step.
//
// An order strip (ZT_View_MultiOrder) may attach itself: the editor marks
// its thumbnails when waves change and tells it the current wave; the
// strip asks the editor to select, move, copy and blend waves. One strip
// at a time: a second strip that attaches replaces the first, which is
// told and stays unattached.
//
// Blocks from patches and engines are copied as at most the parameter's
// size (8196 and 8192 bytes at most); the point count is used within
// 4..32 wherever it is read.
//
// Process-wide (every editor of the process, main thread only, no lock):
// the waveset clipboard, the rendering and summary buffers, and the list
// of live editors (an order strip's menu checks its choice against it).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/Curves/ZT_MultipointBlock.h"

#include <cstdint>
#include <vector>

class ZT_View_MultiOrder;

class ZT_View_Multipoint : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiPoint";
    static constexpr int32_t kWaves = ZT_MultipointCurveBlock::kWaves;
    static constexpr int32_t kSlots = ZT_MultipointCurveBlock::kSlots;
    static constexpr int32_t kSamples = ZT_MultipointWaveBlock::kSamples;
    static constexpr int32_t kRendered = 256;

    enum Port : int32_t { kCurve = 0, kWavetables, kSelect, kMode, kPorts };
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kMorphCurve,
        kCurveFill,
        kColours
    };
    // Drag kinds of the points (modes 0 and 1) and of the rows (mode 2).
    enum Drag : int32_t { kMovePoints = 0, kTensionIn = 1, kTensionOut = 2, kTensionBoth = 3 };
    enum RowDrag : int32_t { kFreehand = 0, kStraight = 1, kZeros = 2 };
    // Menu argument codes (command Action).
    enum Command : int32_t {
        kCopyWaveset = 32,
        kPasteWaveset = 33,
        kInsertPoint = 35,
        kRemovePoint = 36,
        kSmooth = 40,
        kLinear = 41,
        kPeaks = 42,
        kDistribute = 45,
        kLineUp = 46,
        kBlur = 50,
        kSharpen = 51,
        kMaximize = 52
    };

    struct Clipboard {
        ZT_MultipointCurveBlock curve = ZT_MultipointCurveBlock::makeDefault();
        ZT_MultipointWaveBlock rows = {};
        bool filled = false;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Multipoint(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Multipoint() override;

    static Clipboard& clipboard();
    // True while `editor` is a live editor of this process.
    static bool isLive(const void* editor);

    // --- Own operations (the order strip calls the second to the eighth) ---
    virtual int32_t getCurrentWave() { return m_current; }
    virtual void selectWave(int32_t n);
    virtual void moveWave(int32_t a, int32_t b);
    virtual void copyWave(int32_t a, int32_t b);
    virtual void morphWaves(int32_t a, int32_t b);
    // The editor keeps one strip: a strip that is replaced is told first
    // (ZT_View_MultiOrder::editorGone), so that it never calls an editor
    // that no longer knows it.
    virtual void setOrderStrip(ZT_View_MultiOrder* strip);
    // Wave n reduced to `count` values (1..256) in a buffer shared by all
    // editors, valid until the next call.
    virtual const float* getWaveSummary(int32_t n, int32_t count);
    // Wave n as 256 samples (+1 at the top) in the shared buffer.
    virtual const float* renderWave(int32_t n);
    // Applies one drag position; sends the changed block when `send`.
    virtual void dragTo(const vec2& q, bool send);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // Runs menu operation `argument` as a chosen entry does.
    void runCommand(int32_t argument);

    // --- State (tests, benchmarks) ---
    const ZT_MultipointCurveBlock& curve() const { return m_curve; }
    const ZT_MultipointWaveBlock& rows() const { return m_rows; }
    int32_t mode() const { return m_mode; }
    float selectPosition() const { return m_selectPosition; }
    bool isSelected(int32_t slot) const { return slot >= 0 && slot < kSlots && m_selected[slot]; }
    int32_t selectedCount() const;
    bool rubberBandActive() const { return m_rubberBand; }
    ZT_Rect rubberBand() const { return m_limit; }
    ZT_View_MultiOrder* orderStrip() const { return m_strip; }
    // The bounds inset by 5 on every side.
    ZT_Rect waveArea() const;
    // The dot of point i of the current wave (i = count: the end dot).
    vec2 dotPosition(int32_t i) const;

private:
    int32_t pointCount() const;
    int32_t hitPoint(const vec2& p) const;
    void invalidateAll();
    void invalidate(int32_t wave);
    void sendCurve();
    void sendRows();
    void sendWave();
    void showPointMenu(const vec2& point, int32_t hit);
    void showRowMenu(const vec2& point);
    bool pressRows(const vec2& point, uint32_t modifiers);
    void dragPoints(const vec2& q);
    void lineUpSelected();
    // Display samples of segment i of `wave` in `c` into `out` (32 at
    // most); when the thinned count reaches `limit` only the last point.
    int32_t sampleSegment(const ZT_MultipointCurveBlock& c, int32_t wave, int32_t i, int32_t limit,
                          vec2* out) const;
    void paintCurves(ZT_Context* context, int32_t a, float f);
    void paintRows(ZT_Context* context, int32_t a, float f);
    void paintDots(ZT_Context* context);

    ZT_MultipointCurveBlock m_curve = ZT_MultipointCurveBlock::makeDefault();
    ZT_MultipointWaveBlock m_rows = {};
    int32_t m_current = 0;
    float m_selectPosition = 0.0f;
    int32_t m_mode = 0;
    bool m_selected[kSlots] = {};

    vec2 m_pressPoint = {0, 0};
    vec2 m_last = {0, 0};
    vec2 m_previousDrag = {0, 0};
    vec2 m_pressPointer = {0, 0};
    int32_t m_drag = kMovePoints;
    ZT_Rect m_limit = {0, 0, 0, 0};
    bool m_rubberBand = false;
    bool m_dragHappened = false;
    int32_t m_lastSample = -1;
    float m_pendingX = 0.0f, m_pendingValue = 0.0f;
    int32_t m_pendingRemove = -1;
    ZT_View_MultiOrder* m_strip = nullptr;
    ZT_CurveEditorLooks::DotStyle m_style;

    // One paint's points, sized once: painting allocates nothing.
    static constexpr int32_t kPathPoints = kSlots * 32 + 2;
    vec2 m_path[kPathPoints] = {};
    // The morph preview's blended wave (wave 0 of this block).
    ZT_MultipointCurveBlock m_blend = {};
};
