// ZT_View_MultiStage ("MultiStage"): the editor of the engine's multi-stage
// envelopes. It holds a copy of all eight envelope blocks (ZT_MSEGBlock.h)
// and shows one: points are moved, added (Command-click) and deleted
// (Command-click or a Command sweep), segments bent by a vertical drag,
// the loop markers moved in the top strip, the time axis zoomed and panned
// by a drag on empty space; a double click fits the view. The three
// buttons at the bottom pick the edit mode (0 points keep their order, 1
// later points follow a moved point, 2 a drag draws levels). Control-click
// opens the point menu on a point and the envelope menu elsewhere
// (ZT_View_MultiStageMenu.cpp). While the engine plays an envelope, a
// phase line follows its position.
//
// Ports: "MSEG1".."MSEG4" 0-3 and "MSEG5".."MSEG8" 8-11 (type 0x504),
// "Phase1".."Phase4" 4-7 and "Phase5".."Phase8" 12-15 (meters, time units).
//
// Every edit sends the whole 560-byte block of the current envelope
// through the view interface. On the frame tick the editor reads each
// connected envelope's block through the view interface and takes a
// changed one as a copy. Nothing here runs on the audio thread.
//
// Blocks from patches and engines are taken as at most 560 bytes (a
// shorter parameter keeps the rest of the editor's block), and their
// counts are clamped where they are read: `numSegments` to 1..32, the
// loop indices to 0..`numSegments` with the start not after the end.
//
// Process-wide (every envelope editor of the process, main thread only,
// no lock): the envelope clipboard.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/Curves/ZT_MSEGBlock.h"

#include <cstdint>
#include <vector>

class ZT_View_Interface;

class ZT_View_MultiStage : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiStage";
    static constexpr int32_t kEnvelopes = 8;
    static constexpr int32_t kPorts = 16;

    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kGrid,
        kSelectLoop,
        kLoopRegion,
        kShadeEnv,
        kLoopPoint,
        kPhaseLine,
        kOffLine,
        kFill,
        kColours
    };
    enum DragMode : int32_t {
        kDragNone = 0,
        kMovePoint,
        kDrawLevels,
        kDeleteSweep,
        kBendSegment,
        kPanZoom,
        kLoopStartDrag,
        kLoopEndDrag
    };
    // Menu argument codes (command Action).
    enum Command : int32_t {
        kCopy = 1,
        kPaste = 2,
        kHalfSize = 10,
        kDoubleSize = 11,
        kUpsideDown = 12,
        kUnitSnap = 20,
        kValueSnap = 21,
        kQuantiseToSnap = 22,
        kUnitSpacing = 23,
        kEvenSpacing = 24,
        kPointer = 25,
        kRemovePoint = 30,
        kLoopStart = 31,
        kLoopEnd = 32
    };

    struct Clipboard {
        ZT_MSEGEnvelope block = {};
        bool filled = false;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MultiStage(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    static Clipboard& clipboard();
    static int32_t dataPort(int32_t envelope);
    static int32_t phasePort(int32_t envelope);
    // The envelope of a data port; -1 for any other port.
    static int32_t envelopeOfPort(int32_t port);
    // Segment `k`'s four Bezier points in (time, level).
    static void segmentBezier(const ZT_MSEGEnvelope& e, int32_t k, vec2 out[4]);

    // --- Own operation ---
    // Applies one drag position in the current drag mode; sends when `send`.
    virtual void dragTo(const vec2& q, bool send);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void sendParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    // Runs envelope or point menu command `argument` (with `value` for the
    // snap and pointer entries) as a chosen entry does.
    void runCommand(int32_t argument, float value = 0.0f);

    // --- State (tests, benchmarks) ---
    const ZT_MSEGEnvelope& envelope(int32_t i) const { return m_env[i]; }
    int32_t currentEnvelope() const { return m_current; }
    int32_t editMode() const { return m_editMode; }
    int32_t unitSnap() const { return m_unitSnap; }
    int32_t valueSnap() const { return m_valueSnap; }
    int32_t pointerMode() const { return m_pointerMode; }
    float lastPhase() const { return m_lastPhase; }
    int32_t dragMode() const { return m_dragMode; }
    int32_t grabbedPoint() const { return m_grabbed; }
    float viewSpan() const { return m_span; }
    float viewOffset() const { return m_offset; }
    float drawingSpan() const { return m_drawSpan; }
    float drawingOffset() const { return m_drawOffset; }
    bool inUse(int32_t i) const { return m_inUse[i]; }
    ZT_Rect envelopeArea() const;
    float timeToX(float t) const;
    float levelToY(float v) const;
    float xToTime(float x) const;
    float yToLevel(float y) const;

private:
    ZT_MSEGEnvelope& cur() { return m_env[m_current]; }
    void loadModes();
    void align();
    void send();
    void takeBlock(int32_t envelope, const void* block, int32_t bytes);
    int32_t blockBytes(int32_t envelope);
    void readEngineBlocks();
    int32_t nearestPoint(const vec2& p);
    bool hitsSegment(int32_t k, const vec2& p);
    void deletePoint(int32_t f);
    void showPointMenu(const vec2& point);
    void showEnvelopeMenu(const vec2& point);
    void paintLoopStrip(ZT_Context* context);
    void paintGrid(ZT_Context* context);
    void paintCurve(ZT_Context* context);

    ZT_MSEGEnvelope m_env[kEnvelopes];
    // The engine's blocks as last read or sent (the tick's comparison).
    ZT_MSEGEnvelope m_engineCopy[kEnvelopes];
    int32_t m_current = 0;
    int32_t m_editMode = 0, m_unitSnap = 0, m_valueSnap = 0;
    bool m_inUse[kEnvelopes] = {};
    int32_t m_pointerMode = 0;
    float m_lastPhase = 0.0f;

    float m_span = 16.0f, m_offset = 0.0f;
    float m_drawSpan = 16.0f, m_drawOffset = 0.0f;

    int32_t m_dragMode = kDragNone;
    int32_t m_grabbed = -1;
    vec2 m_grabOffset = {0, 0};
    int32_t m_grabbedSegment = -1;
    vec2 m_reference = {0, 0};
    vec2 m_pressPoint = {0, 0};
    vec2 m_pressPointer = {0, 0};
    vec2 m_previousDrag = {0, 0};
    bool m_havePreviousDrag = false;
    bool m_shiftAtPress = false, m_optionAtPress = false;
    float m_startSCurve = 0.0f, m_startBend = 0.0f;
    bool m_moved = false;

    ZT_Rect m_buttons[3] = {};
    bool m_buttonKnown[3] = {};

    int32_t m_layerOffset = 0;
    float m_alphaIconOff = 100.0f;
    ZT_CurveEditorLooks::DotStyle m_style;
    // Bezier points of one paint, sized once (33 segments and the fill's
    // closing pieces): a paint allocates nothing after the first.
    std::vector<vec2> m_path;
};
