// ZT_View_SplineEQ ("SplineEQ_View"): the magnitude response of a small
// parametric EQ (a low shelf, two peaks, a high shelf), computed here as
// one biquad per band at a fixed 48 kHz, sampled at 202 positions,
// smoothed with a natural cubic spline and drawn per band as a filled
// curve with a round handle, with a zero line and the summed response
// (ZT_SplineEQMath has the numbers). The axes: 20 Hz to 20 kHz on
// fastLog2, -12 to +12 dB.
//
// Ports (27, continuous parameters): "Freq Band 1".."8" (semitones above
// 55 Hz), "Gain Band 1".."8" (dB), "Q Band 1".."8" (0..100, 50 = Q 4),
// "Global Gain" (moves the whole display), "Snapshot Morph" (logged) and
// "Morph Gain 1"; only bands 1..4 have records, the others are cached.
//
// Input: a press on a handle grabs it and drags frequency and gain; the
// wheel over a handle changes its Q port by one per step; a double click
// resets the gain of every handle under the pointer. While a handle is
// hovered or dragged, values from the host do not move it under the
// pointer: they are kept and applied when the pointer leaves the handle
// or the drag ends, so the display never stays stale.
//
// Every draw recomputes the curves into member buffers that keep their
// capacity, so drawing allocates nothing after the first draw.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/Controls/EQ/ZT_SplineEQMath.h"

#include <cstdint>
#include <vector>

class ZT_View_SplineEQ : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "SplineEQ_View";
    static constexpr int32_t kPortBands = 8;
    static constexpr int32_t kBands = 4;
    static constexpr int32_t kPorts = 27;
    static constexpr int32_t kGlobalGainPort = 24;
    static constexpr int32_t kMorphPort = 25;
    static constexpr float kHandleRadius = 8.0f;
    static constexpr float kMargin = 8.0f;
    static constexpr float kGainMin = -12.0f, kGainMax = 12.0f;

    struct Band {
        int32_t type = 0;
        float frequency = 0;
        float pitch = 0;
        float gain = 0;
        float q = 1;
        float qValue = 0;
        int32_t id = 0;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_SplineEQ(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_SplineEQ() override = default;

    // The band's curve (relative to the inner rectangle) into `points`, its
    // handle (view coordinates) into `handle` and the handle list.
    virtual void computeBandCurve(Band band, std::vector<vec2>& points, vec2& handle);

    const char* getTypeName() const override { return kTypeName; }
    void* getParameterValue(int32_t n) override { return nullptr; }
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override { return true; }
    void mouseOver(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    void draw(ZT_Context* context) override;

    // The x of a frequency in the inner rectangle.
    float frequencyToX(float frequency) const;
    // The sum of the band curves, one point per column of the inner width.
    void sumBandCurves(const std::vector<std::vector<vec2>>& curves, std::vector<vec2>& out) const;

    // --- State (tests, benchmarks) ---
    const Band& band(int32_t i) const { return m_bands[i]; }
    const std::vector<vec2>& bandCurve(int32_t i) const { return m_curves[size_t(i)]; }
    const std::vector<vec2>& handlePoints() const { return m_handles; }
    const std::vector<vec2>& mixedCurve() const { return m_mixed; }
    float globalOffset() const { return m_globalOffset; }
    int32_t hoveredBand() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    bool isHovering() const { return m_hovering; }
    float cachedPort(int32_t port) const { return m_ports[port].cachedValue; }
    ZT_Rect innerRect() const { return m_inner; }

private:
    void updateInner();
    // What a port value does to the bands (steps 3..7 of a value).
    void applyPortValue(int32_t n, float v);
    // Host values that arrived under the pointer, once it has left.
    void applyPending();
    int32_t hitHandle(const vec2& point) const;
    float gainToY(float gain) const;
    float yToGain(float y) const;

    Band m_bands[kBands];
    float m_globalOffset = 0.0f;
    std::vector<std::vector<vec2>> m_curves;
    std::vector<vec2> m_handles;
    int32_t m_selected = -1;
    int32_t m_hovered = -1;
    ZT_Rect m_inner = {0, 0, 0, 0};
    bool m_dragging = false;
    bool m_hovering = false;
    bool m_pending[kPorts] = {};
    float m_pendingValue[kPorts] = {};
    // Scratch of the draw, kept between draws.
    std::vector<vec2> m_knots, m_polygon, m_moved, m_mixed;
    ZT_SplineEQMath::Spline m_spline;
};
