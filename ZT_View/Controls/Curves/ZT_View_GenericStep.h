// ZT_View_GenericStep ("GenericStep"): the step editor. It edits a row of
// up to 128 step values (-1..1) that the engine keeps in one complex
// parameter (ZT_StepBlock): freehand painting, Option-drag lines between
// two steps, the Command-drag tools (erase, scale, shift, warp, fine) on a
// range or on the selected steps, Shift-drag selections, and the step the
// engine plays. Driven by "WaveMode" at 0 it shows a moving value with a
// fading trail instead. The Control-click menu (copy, paste, shapes,
// spectral resynthesis, tool choice, selection operations, transforms,
// quantisation, step count) is in ZT_View_GenericStepMenu.cpp.
//
// Ports: "Steps" 0 (the block, type 0x904), "Meter" 1 (the played step, or
// the wave position 0..1), "NumSteps" 2 (the count; a list parameter of 18
// entries, maximum strictly between 16 and 32, picks from ZT_StepCounts),
// "StepMode" 3 (0 stairs, 1 line, 2 bars), "WaveMode" 4 and "WaveVal" 5
// (meters).
//
// Every edit sends the whole 128-value block through the view interface
// (at most the parameter's byte size reaches the engine). The editor keeps
// its own copy; on the frame tick it compares the engine's block (read
// through the view interface) with the last one it saw and takes a changed
// one as a copy. Nothing here runs on the audio thread.
//
// Counts from patches and engines are clamped where they are read: the
// step count to 1..128, the table index to 0..17, a block to 512 bytes;
// a step value that is not a number reads as 0. An area narrower than one
// pixel per step keeps fractional step widths, so that every step still
// draws and can be hit, and no width divides by zero.
//
// Process-wide (every step editor of the process, main thread only, no
// lock): the step clipboard and the Command-drag tool, which every
// construction resets to "Erase".
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/Curves/ZT_StepBlock.h"
#include "ZentrixFrame/ZT_StepCounts.h"

#include <cstdint>

class ZT_View_Interface;

class ZT_View_GenericStep : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "GenericStep";
    static constexpr int32_t kMaxSteps = ZT_StepBlock::kMaxSteps;
    static constexpr int32_t kTableEntries = ZT_StepCounts::kEntries;

    enum Port : int32_t { kSteps = 0, kMeter, kNumSteps, kStepMode, kWaveMode, kWaveVal, kPorts };
    enum DrawTool : int32_t { kErase = 0, kScale, kShift, kWarp, kFine };
    enum DragMode : int32_t { kDragNone = 0, kFreehand, kLine, kTool, kSelect, kDeselect };
    enum StepMode : int32_t { kStairs = 0, kLineMode = 1, kBars = 2 };
    // Menu argument codes (command Action).
    enum Command : int32_t {
        kCopy = 1,
        kPaste = 2,
        kRandomize = 10,
        kSoften,
        kNormalize,
        kStraighten,
        kReset,
        kReverse,
        kInvert,
        kUnipolar,
        kQuantise4 = 20,
        kRamp = 50,
        kTriangle,
        kSine,
        kCosine,
        kRoot,
        kQuadric,
        kSpectralize,
        kToolErase = 60,
        kDeselectAll = 70,
        kInvertSelection,
        kShiftLeft,
        kShiftRight,
        kEvery2nd,
        kEvery3rd,
        kEvery4th,
        kStepCount2 = 100,
    };

    struct Clipboard {
        float values[kMaxSteps] = {};
        bool filled = false;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_GenericStep(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_GenericStep() override = default;

    // The process-wide step clipboard and Command-drag tool.
    static Clipboard& clipboard();
    static int32_t& drawTool();

    // --- Own operations ---
    // Step `index`'s left edge and the height of its value; stores the
    // step width.
    virtual void stepGeometry(int32_t index, float* x, float* y);
    // The step and value under `point`, unclamped; stores the step width.
    virtual void pointToStep(const vec2& point, int32_t* index, float* value);
    // The workbench from the backup: the selected steps among 0..n - 1 in
    // order, or all n.
    virtual void prepareWorkbench();
    virtual void commitWorkbench();
    // While a selection is active, every unselected step takes its backup.
    virtual void restoreUnselected();
    virtual void drawStepDot(ZT_Context* context, int32_t index);
    virtual void drawLineMode(ZT_Context* context);
    virtual void drawStairMode(ZT_Context* context);
    virtual void drawBarMode(ZT_Context* context);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void sendParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseOver(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // Runs menu command `argument` as a chosen entry of the context menu
    // does (the backup refreshed first).
    void runCommand(int32_t argument);

    // --- State (tests, benchmarks) ---
    const float* steps() const { return m_steps; }
    const float* backup() const { return m_backup; }
    int32_t stepCount() const { return m_count; }
    bool usesTable() const { return m_table; }
    int32_t stepMode() const { return m_stepMode; }
    bool displaysSteps() const { return m_display != 0; }
    bool selectionActive() const { return m_selectionActive; }
    const uint8_t* selection() const { return m_selected; }
    int32_t playedStep() const { return m_played; }
    int32_t hoverIndex() const { return m_hover; }
    int32_t dragMode() const { return m_dragMode; }
    float stepWidth() const { return m_stepWidth; }
    ZT_Rect stepArea() const;
    float wavePosition() const { return m_wavePosition; }
    // The menu's state for a step-count table in use.
    bool offersStepCounts();

private:
    // The step area and step width of the current bounds and count.
    void updateGeometry();
    void sendSteps();
    // Records a "Change Parameter" step of "Steps" (old value: the engine's
    // block) and sends the steps.
    void recordAndSend();
    void setSteps(const void* block, int32_t bytes);
    int32_t clampedIndex(int32_t index) const;
    void fillStepInfo(int32_t index);
    void applyDrag(const vec2& point);
    void applyTool(int32_t index, float value, int32_t from, int32_t to);
    void showMenu(const vec2& point);
    void runShape(int32_t argument);
    void runSpectralize();
    void runValueCommand(int32_t argument);
    bool runSelectionCommand(int32_t argument);
    void readEngineBlock();
    ZT_View_Interface* door() const;

    float m_steps[kMaxSteps] = {};
    float m_backup[kMaxSteps] = {};
    uint8_t m_selected[kMaxSteps] = {};
    bool m_selectionActive = false;
    float m_work[kMaxSteps] = {};
    float m_untouched[kMaxSteps] = {};
    int32_t m_workCount = 0;
    // The engine's block as last read or sent (the tick's comparison).
    uint8_t m_engineCopy[sizeof(ZT_StepBlock)] = {};
    int32_t m_engineBytes = 0;

    int32_t m_count = 16;
    bool m_table = false;
    int32_t m_stepMode = kBars;
    int32_t m_display = 1;
    int32_t m_played = 0;
    float m_wavePosition = 0.0f;
    float m_waveValue = 0.0f;
    vec2 m_trail[8] = {};

    int32_t m_pressIndex = 0;
    float m_pressValue = 0.0f;
    int32_t m_editIndex = 0;
    int32_t m_previousIndex = 0;
    float m_previousValue = 0.0f;
    int32_t m_lockIndex = -1;
    int32_t m_hover = -1;
    int32_t m_dragMode = kDragNone;
    bool m_clickOutside = false;
    float m_stepWidth = 1.0f;
    ZT_Rect m_area = {0, 0, 0, 0};

    ZT_CurveEditorLooks::DotStyle m_style;
};
