// ZT_View_GenericEQ_View ("GenericEQ_View"): the editor of a parametric EQ
// of up to eight bands whose layout follows an EQ Mode parameter. Each
// band gets a numbered round handle at its frequency and gain, a filled
// and outlined shape, and adds into the summed curve of the set values
// ("Value"); the summed curve of the values the engine reports back
// ("Meter"), a neutral line and an output-gain triangle at the right edge
// complete it. The drawing scales with the control (reference size
// 221 x 117); the band shapes are ZT_EQBandShapes with the generic grid.
//
// Layouts: on the first draw the EQ Mode parameter's value texts (at most
// ten values) are matched with the six filter configurations ("4 Peaks",
// "LS-Peak-Peak-HS", "LS-P-P-P-P-HS", "LP-BP-BP-HP", "4 Bandpasses",
// "Panned Bandpasses"); a value without one draws the fallback (low
// shelf, four peaks, high shelf). A mode value that arrives before that
// first draw is not applied: the draw applies the parameter's default.
//
// Input: a press on a handle grabs it (the grab offset is kept), a drag
// sets frequency (0..100) and gain (-24..24), with Control the width
// (0..100) from the vertical movement; the output-gain handle drags within
// -36..36 (drawn within -24..24); a double click on a handle resets its
// gain as one undo step; Command-click sends every cached value again;
// Control-click on empty space opens copy, paste, clear and the modes.
//
// Ports: "Freq band1".."Freq band8" 0..7, "Gain band1".. 8..15, "Q band1"..
// 16..23, "Output Gain" 24 (floats), the same 25 names + " M" 25..49
// (display-only, polled on the frame tick, a change redraws) and "EQ Mode"
// 50 (an integer).
//
// The clipboard of 25 values is shared by every generic EQ view of the
// process: main-thread state, checked in debug builds.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/Controls/EQ/ZT_EQBandShapes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZT_View_GenericEQ_View : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "GenericEQ_View";
    static constexpr int32_t kMaxBands = 8;
    static constexpr int32_t kEditablePorts = 25;
    static constexpr int32_t kOutputGainPort = 24;
    static constexpr int32_t kMeterBase = 25;
    static constexpr int32_t kModePort = 50;
    // Value texts of the EQ Mode parameter that are read (ten buffers).
    static constexpr int32_t kMaxModeTexts = 10;

    struct FilterConfiguration {
        virtual ~FilterConfiguration() = default;
        int32_t id = 0;
        std::vector<int32_t> codes;
        int32_t bandCount() const { return static_cast<int32_t>(codes.size()); }
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_GenericEQ_View(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_GenericEQ_View() override;

    // The clipboard every generic EQ view shares.
    static std::vector<float>& clipboard();

    // --- Own operations ---
    virtual void addPeakShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addLowShelfShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addHighShelfShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addLowPassShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addHighPassShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addBandPassShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addBandShape(vec2* points, int32_t count, int32_t code, float p, float G, float w);
    virtual void setEQMode(int32_t mode);

    // --- Overrides ---
    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void* getParameterValue(int32_t n) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    void draw(ZT_Context* context) override;
    void changeBounds(bool withSelection, float growLeft, float growTop, float growRight,
                      float growBottom) override;
    void scaleBounds(bool withSiblings, bool withSelection, float sx, float sy) override;

    // --- State (tests, benchmarks) ---
    int32_t getCurrentMode() const { return m_currentMode; }
    int32_t getBandCount() const { return m_bandCount; }
    int32_t getBandCode(int32_t band) const { return m_codes[band]; }
    int32_t getSelected() const { return m_selected; }
    bool configurationsBuilt() const { return m_built; }
    const std::vector<std::unique_ptr<FilterConfiguration>>& configurations() const {
        return m_configurations;
    }
    float cached(int32_t port) const { return m_values[port]; }
    int32_t pointCount() const { return m_pointCount; }
    vec2 handleSize(int32_t band) const { return m_handleSize[band]; }
    const vec2* valueCurve() const { return m_points; }
    // The hit box of band t and of the output-gain handle.
    ZT_Rect handleBox(int32_t band) const;
    ZT_Rect gainBox() const;

private:
    void updateScale();
    void buildConfigurations();
    void ensureBuffers();
    void send(int32_t port, float v);
    void drawBand(ZT_Context* context, int32_t t, float zeroLine);
    bool runMenu(const vec2& point);

    float m_values[2 * kEditablePorts] = {};
    int32_t m_codes[kMaxBands] = {};
    int32_t m_bandCount = 6;
    int32_t m_currentMode = -1;
    bool m_built = false;
    std::vector<std::unique_ptr<FilterConfiguration>> m_configurations;
    int32_t m_selected = -1;
    bool m_qDrag = false;
    vec2 m_grab = {0, 0};
    float m_lastY = 0.0f;
    float m_sx = 1.0f, m_sy = 1.0f;
    vec2 m_handleSize[kMaxBands] = {};
    // The point buffer (N points) and the band buffer (N + 2), allocated
    // on the first draw and again only when N changes.
    vec2* m_points = nullptr;
    vec2* m_band = nullptr;
    int32_t m_pointCount = 0;

    float m_meterLineWidth = 1.0f;
    float m_neutralLineWidth = 0.1f;
    float m_handleSizeProperty = 10.0f;
    float m_bandOutlineWidth = 0.1f;
    float m_handleInactiveAlpha = 0.5f;
    float m_bandOutlineAlpha = 0.5f;
    float m_handleHighlightAlpha = 0.1f;
    bool m_bandOutlineCompleteEQ = false;
};
