// ZT_View_DataGraph ("DataGraph"): engine data as a graph — the
// oscilloscope's 8-bit trace, a magnitude spectrum on a logarithmic
// frequency axis, up to four value curves (lines or min-max bands), or a
// cloud of XY points. The first bound source port, in the order scope,
// spectrum, value curves, points, fixes what a control shows.
//
// Two ways to paint: in the process-wide graph modes "eco" and "fast" a
// control bound to value curves paints straight into the editor; every
// other control renders on the timer into its own offscreen surface, on
// which "glow", "fire" and "wind" leave fading, smeared or drifting
// trails of earlier frames (ZT_GraphTrails), and its draw only copies the
// surface. The mode is one for the process, chosen from the Control-click
// menu and kept in the preference DataGraph:"Graph Mode".
//
// Update and standby: with "DoUpdate" bound a change of it keeps the graph
// rendering for "Redraws before Standby" ticks; after that only the On and
// Off meters redraw it. "eco" renders on every second tick.
//
// Engine blocks are checked before they are read: a spectrum block must
// hold its 8200 bytes and an FFT size from 1 to 2048 (else the flat
// fallback of a bad sample rate is shown), value curves are cut to four
// and to what the parameter's block and the point buffer hold.
//
// Process-wide state (graph mode, its preference descriptor, the sample
// rate warning counter) assumes one editor thread per process.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/Controls/Graph/ZT_SpectrumAxis.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

class ZT_Context;
class ZT_Graphic;

class ZT_View_DataGraph : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "DataGraph";
    enum Port : int32_t {
        kValuePort = 0,
        kScopePort,
        kDoUpdate,
        kSpectrumPort,
        kBlur,
        kMeterOn,
        kPointsPort,
        kMeterOff,
        kScopeSource1,
        kWheelPort = 12,
        kPorts
    };
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kValue,
        kValue2,
        kMarks,
        kGrid,
        kValue3,
        kValue4,
        kColours
    };
    static constexpr int32_t kCurveColour[4] = {kValue, kValue2, kValue3, kValue4};
    enum Mode : int32_t { kEco = 0, kFast, kGlow, kFire, kWind, kModes };
    enum Source : int32_t { kSourceScope = 0, kSourceSpectrum, kSourceValues, kSourcePoints };
    static constexpr int32_t kMaxPoints = 16384;
    static constexpr int32_t kMaxCurves = 4;
    static constexpr int32_t kSpectrumBytes = 8200;
    static constexpr float kSeparator = -10000.0f;
    static const char kModeNames[kModes + 1][32];

    struct Curve {
        int32_t count = 0;
        int32_t first = 0;
        float level = 0.0f;
        char name[32] = {};
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_DataGraph(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_DataGraph() override;

    // The process-wide graph mode (tests and the screenshot tool set it).
    static int32_t graphMode();
    static void setGraphMode(int32_t mode);

    // --- Own operations ---
    virtual void assignScopeSource(int32_t entry);
    virtual void computeGraphData();
    virtual void renderOffscreen(bool compute);
    virtual void drawBands(ZT_Context* context);
    virtual void drawCurves(ZT_Context* context);
    virtual void drawLabels(ZT_Context* context);
    virtual void readGraphModePreference();
    // True in "eco" and "fast" with the value-curve port bound.
    bool drawsDirectly() const;

    // --- Overrides ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void* getParameterValue(int32_t n) override { return &m_private; }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool acceptsModulationSource(int32_t kind, const char* sourceName,
                                 const int32_t* sourceIndex) override;
    void applyModulationSource(int32_t kind, const char* sourceName,
                               const int32_t* sourceIndex) override;
    void draw(ZT_Context* context) override;
    void boundsChanged() override;
    void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) override;
    void notifyPreferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override { return true; }

    // --- State (tests, benchmarks) ---
    int32_t curveCount() const { return m_curveCount; }
    const Curve& curve(int32_t c) const { return m_curves[c]; }
    const vec2* points() const { return m_points; }
    int32_t drawStyle() const { return m_drawStyle; }
    const ZT_SpectrumAxis::Columns& columns() const { return m_columns; }
    float highestFrequency() const { return m_highestHz; }
    bool needsRefresh() const { return m_refresh; }
    int32_t sourceKind() const { return m_source; }
    ZT_Context* surface() const { return m_surface; }
    int32_t renders() const { return m_renders; }
    // The timer's renders after the last update are done and shown: the
    // graph rests until the next update (or refresh).
    bool isStandingBy() const { return m_countdown == 0 && !m_active && !m_refresh; }
    const float* byteToY() const { return m_byteToY; }

private:
    friend struct ZT_DataGraphSourcesAccess;
    bool isBound(int32_t port) { return getParamInfo(port) != nullptr; }
    const void* blockOf(int32_t port);
    float normalisedMeter(int32_t port, bool& valid);
    void resetDivider();
    void renderIfOffscreen();
    void applyTrail();
    void applyAlphaMask();
    void showModeMenu(const vec2& point);
    // Curve k's colour on `context`; true (and the refresh flag cleared)
    // when it has a line to draw.
    bool takeCurveColour(ZT_Context* context, int32_t k);
    void strokeRun(ZT_Context* context, int32_t first, int32_t count, float width);
    // Sources (ZT_DataGraphSources.cpp).
    void convertScope(const uint8_t* samples);
    void analyseSpectrum();
    void convertValueCurves();
    void convertPoints();
    void valueLines(const float* values, int32_t n, int32_t c, float xs, float W1, float H1,
                    float ys);
    void valueBand(const float* values, int32_t n, int32_t c, float xs, float W1, float H1,
                   float ys);
    void brushBand(const float* values, int32_t n, int32_t c, float xs, float W1, float H1,
                   float ys);
    void endCurve(int32_t c, int32_t& index);

    // Properties.
    float m_minDb = -24.0f, m_rangeDb = 48.0f;
    float m_lineGraph = 1.0f, m_lineNormal = 1.0f, m_lineThick = 1.0f;
    int32_t m_redrawsBeforeStandby = 5;
    int32_t m_polygonLine = 0;
    float m_polyXoff = 0.0f, m_polyYoff = 1.2f, m_averageFactor = 7.0f, m_xResolution = 0.1f;
    int32_t m_labelPosition = 0;
    float m_hexagonClip = 0.0f;

    // The graph buffer.
    int32_t m_curveCount = 1;
    Curve m_curves[kMaxCurves];
    vec2 m_points[kMaxPoints];
    int32_t m_drawStyle = 1;
    float m_byteToY[256] = {};
    float m_power[ZT_SpectrumAxis::kBins] = {};
    ZT_SpectrumAxis::Columns m_columns;
    float m_highestHz = 21000.0f;
    int32_t m_source = kSourceScope;

    bool m_refresh = true;
    float m_on = 0.0f, m_off = 0.0f;
    int32_t m_onIndex = 0, m_offIndex = 0;
    float m_lastDoUpdate = 0.0f;
    int32_t m_countdown = 0;
    bool m_active = false;
    int32_t m_divider = 0;
    ZT_Context* m_surface = nullptr;
    ZT_Context* m_mask = nullptr;
    ZT_Graphic* m_maskGraphic = nullptr;
    int32_t m_rotation = 0;
    std::vector<std::string> m_scopeEntries;
    bool m_haveScopeEntries = false;
    float m_private = 0.0f;
    std::vector<float> m_curveValues;
    int32_t m_renders = 0;
};
