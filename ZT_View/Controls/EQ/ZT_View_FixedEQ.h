// ZT_View_FixedEQ: what the fixed-size EQ editors share, the six-band view
// ("EQ6_View", ZT_View_EQ6_View) and the four-band view ("EQView",
// ZT_View_EQView). Each draws, on a fixed 101-point grid 2 pixels apart,
// the curve of the set values ("Value") and of the values the engine
// reports back ("Meter", polled on the frame tick), one image handle per
// band and an output-gain handle. Dragging a handle sets the band's
// frequency (0..100) and gain (-24..24), a Control-drag its width
// (0..100); a Command-click takes the reported values over as the set
// values; a Control-click on empty space opens the menu (copy, paste,
// clear and the EQ Mode). The band shapes are ZT_EQBandShapes with the
// fixed grid; the control does not scale its drawing with its size.
//
// Ports, with B bands: frequencies 0..B-1, gains B..2B-1, widths
// 2B..3B-1, "Output Gain" 3B, the reported copies 3B+1..6B+1 (names + " M",
// display-only parameters) and "EQ Mode" 6B+2 (an integer).
//
// Each class has one clipboard of its set values that all its views in the
// process share: main-thread state, checked in debug builds.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/EQ/ZT_EQBandShapes.h"

#include <cstdint>
#include <vector>

class ZT_View_FixedEQ : public ZT_ViewControl {
public:
    static constexpr int32_t kMaxBands = 6;
    static constexpr int32_t kMaxPorts = 6 * kMaxBands + 3;
    static constexpr int32_t kGridPoints = 101;

    // What tells the two views apart.
    struct Layout {
        const char* typeName;
        int32_t bands;
        const ZT_PortDescriptor* ports;
        const char (*graphics)[32];  // background, handles 1..B, gain handle
        ZT_EQBandShapes::Grid grid;
        const float* startValues;     // ports 0..6B+1
        const float* clipboardStart;  // 3B+1 values
        // The six-band view lifts the meter curve by the reported output
        // gain in modes 0 and 1 only; the four-band view in every mode but
        // the filter modes 2..4.
        bool liftInFilterlessModesOnly;
        // The four-band view's menu switches the mode by name; the
        // six-band view's offers only "EQ".
        bool namedModes;
    };

    // The port table of `bands` bands from the names of ports 0..3B (the
    // set values and "Output Gain"): the " M" copies and "EQ Mode" follow.
    static std::vector<ZT_PortDescriptor> makePorts(const char* const* setValueNames,
                                                    int32_t bands);

    ZT_View_FixedEQ(ZT_ViewMan* viewMan, const ZT_Rect* bounds, const Layout& layout,
                    std::vector<float>& clipboard);
    ~ZT_View_FixedEQ() override = default;

    const char* getTypeName() const override { return m_layout.typeName; }

    // --- The shapes with the fixed grid (points, count, p, G, w) ---
    virtual void addPeakShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addLowShelfShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addHighShelfShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addLowPassShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addHighPassShape(vec2* points, int32_t count, float p, float G, float w);
    virtual void addBandPassShape(vec2* points, int32_t count, float p, float G, float w);

    // --- Overrides ---
    void* getParameterValue(int32_t n) override;
    void setParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    void draw(ZT_Context* context) override;

    // --- State (tests) ---
    int32_t getMode() const { return m_mode; }
    int32_t getSelected() const { return m_selected; }
    float cached(int32_t port) const { return m_values[port]; }
    int32_t outputGainPort() const { return 3 * m_layout.bands; }
    int32_t meterPort(int32_t port) const { return port + 3 * m_layout.bands + 1; }
    int32_t modePort() const { return 6 * m_layout.bands + 2; }
    // The band shapes of `mode` for bands 1..B (-1: none).
    void layoutForMode(int32_t mode, int32_t (&codes)[kMaxBands]) const;
    // A band handle's rectangle for painting, and for hit tests.
    ZT_Rect handleRect(int32_t band, bool forHit);
    ZT_Rect gainHandleRect();

protected:
    void send(int32_t port, float v);
    // The curve at the zero line, then the shapes from ports f/g/w base.
    void buildCurve(float zeroLine, int32_t firstPort, float gainOffset);
    // The Control-click menu; true when an entry was chosen.
    bool runMenu(const vec2& point);

    Layout m_layout;
    std::vector<float>& m_clipboard;
    float m_values[kMaxPorts] = {};
    int32_t m_mode = 0;
    int32_t m_selected = -1;
    bool m_qDrag = false;
    float m_lastY = 0.0f;
    vec2 m_curve[kGridPoints] = {};
};
