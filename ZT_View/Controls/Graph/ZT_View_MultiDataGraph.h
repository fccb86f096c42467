// ZT_View_MultiDataGraph ("MultiDataGraph"): several curves the engine
// delivers as one render block, each with its own colour slot and style
// (open line, closed line, filled shape, vertical or horizontal bars),
// mapped through linear or logarithmic axes into an offscreen surface that
// the process-wide graph mode of this control type ("eco" .. "wind") lets
// fade and smear between renders, over a background colour and graphic
// (blurred by "Blur").
//
// The render block is measured before it is read: the header must lie in
// the parameter's block, curve entries are taken only while their
// offset, stride and count keep them inside it, and a curve's points only
// when its point array lies inside it too. A logarithmic axis with a
// minimum at or below 0 starts at 1e-13; points whose logarithm is not a
// number are left out. An unchanged valid serial keeps the last picture in
// every mode (in "eco" and "fast" the surface is then not cleared).
//
// Process-wide state (the mode and its preference descriptor) assumes one
// editor thread per process.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"

#include <cstdint>
#include <vector>

class ZT_Context;
class ZT_Graphic;

class ZT_View_MultiDataGraph : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "MultiDataGraph";
    enum Port : int32_t { kRenderData = 0, kRenderConfig, kDoUpdate, kBlur, kPorts };
    enum Colour : int32_t {
        kBackground = 10,
        kBorder = 11,
        kMarks = 12,
        kGrid = 13,
        kBlurColour = 14,
        kColours = 15
    };
    enum Mode : int32_t { kEco = 0, kFast, kGlow, kFire, kWind, kModes };
    // Block layout (bytes).
    static constexpr size_t kHeaderBytes = 68;
    static constexpr size_t kEntryBytes = 36;
    static constexpr float kBlurMaximum = 8200.0f;

    struct Axes {
        float yMin = 0, yMax = 1, xMin = 0, xMax = 1;
        bool xLog = false, yLog = false;
    };
    // One curve entry as read from the block, already checked.
    struct Curve {
        const float* points = nullptr;  // x, y pairs
        uint32_t count = 0;
        bool active = false;
        uint32_t colour = 0;
        uint32_t style = 0;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MultiDataGraph(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_MultiDataGraph() override;

    static int32_t graphMode();
    static void setGraphMode(int32_t mode);

    // --- Own operations ---
    virtual int32_t mapCurvePoints(const Curve& curve, std::vector<vec2>& list);
    virtual void renderOffscreen();
    virtual void drawBackground(ZT_Context* context);
    virtual void drawExtras(ZT_Context* context) {}
    virtual bool drawCurves(ZT_Context* surface);

    // --- Overrides ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override {}
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void boundsChanged() override;
    void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) override;
    void notifyPreferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override { return true; }

    // --- State (tests) ---
    // The checked curves of the current block (empty without one).
    const std::vector<Curve>& curves() const { return m_curves; }
    const Axes& axes() const { return m_axes; }
    ZT_Context* surface() const { return m_surface; }
    int32_t renders() const { return m_renders; }

private:
    // Reads and checks the block of port 0; false without a usable one.
    bool readBlock();
    bool isBound(int32_t port);
    const void* blockOf(int32_t port, size_t* size = nullptr);
    float portValue(int32_t port);
    void applyTrail(bool drawing);

    float m_lineNormal = 1.0f, m_lineThick = 1.0f;
    std::vector<Curve> m_curves;
    Axes m_axes;
    uint32_t m_serial = 0;
    bool m_serialValid = false;
    uint32_t m_blockSerial = 0;
    bool m_blockSerialValid = false;
    bool m_haveBlock = false;
    int32_t m_redrawCountdown = 0;
    int32_t m_divider = 0;
    int32_t m_renders = 0;
    ZT_Context* m_surface = nullptr;
    ZT_Context* m_background = nullptr;
    ZT_Context* m_backgroundGraphic = nullptr;
    ZT_Context* m_mask = nullptr;
    ZT_Graphic* m_maskGraphic = nullptr;
};
