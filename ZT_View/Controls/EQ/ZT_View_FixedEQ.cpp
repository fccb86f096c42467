/*
 * Runs a fixed-size EQ editor in which one array, m_values, indexed by port number, feeds both the
 * curves and the handles. Incoming values reach it through setParameterValue, and timer polls the
 * reported ones into it. Mouse and menu actions go out through send. draw builds the reported
 * curve and then the set curve in the same point buffer, so each must be stroked before the next
 * is built. A press chooses the handle that later drag events move, and the release clears that
 * choice.
 */
#include "ZT_View/Controls/EQ/ZT_View_FixedEQ.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_Menu.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kMargin = 10.0f;
// The order must match the enum below, whose values are the indices passed to getColour.
const char kFixedEQColours[][32] = {"Background", "Border", "Value", "Meter"};
enum FixedEQColour { kFixedEQBackground, kFixedEQBorder, kFixedEQValue, kFixedEQMeter };

}  // namespace

// For 4 bands set is 13, so ports 0..12 are floats, 13..25 their reported copies and 26 the mode.
// The type arrays are static because each descriptor stores only a pointer to them.
std::vector<ZT_PortDescriptor> ZT_View_FixedEQ::makePorts(const char* const* setValueNames,
                                                          int32_t bands) {
    static const int32_t kFloatType[] = {k_float};
    static const int32_t kMeterType[] = {k_meter};
    static const int32_t kIntegerType[] = {k_integer};
    const int32_t set = 3 * bands + 1;
    std::vector<ZT_PortDescriptor> ports(size_t(2 * set + 1));
    for (int32_t i = 0; i < 2 * set + 1; ++i) {
        ZT_PortDescriptor& d = ports[size_t(i)];
        d.portId = i;
        d.numTypes = 1;
        if (i < set) {
            std::snprintf(d.name, sizeof d.name, "%s", setValueNames[i]);
            d.types = kFloatType;
        } else if (i < 2 * set) {
            std::snprintf(d.name, sizeof d.name, "%s M", setValueNames[i - set]);
            d.types = kMeterType;
        } else {
            std::snprintf(d.name, sizeof d.name, "EQ Mode");
            d.types = kIntegerType;
        }
    }
    return ports;
}

ZT_View_FixedEQ::ZT_View_FixedEQ(ZT_ViewMan* viewMan, const ZT_Rect* bounds, const Layout& layout,
                                 std::vector<float>& clipboard)
    : ZT_ViewControl(viewMan, bounds), m_layout(layout), m_clipboard(clipboard) {
    const int32_t b = layout.bands;
    nameAfterType(layout.typeName);
    declareSlots(0, 6 * b + 3, layout.ports, 0, nullptr, 4, kFixedEQColours, b + 2, layout.graphics,
                 true);
    // Copies one value for each port below the mode port. The mode is kept in m_mode, which starts
    // at 0.
    std::copy(layout.startValues, layout.startValues + 6 * b + 2, m_values);
}

// --- Shapes ---

void ZT_View_FixedEQ::addPeakShape(vec2* points, int32_t count, float p, float G, float w) {
    // This and the five wrappers below pass on the layout's grid; being virtual, they let a
    // subclass replace a single shape.
    ZT_EQBandShapes::addPeak(points, count, m_layout.grid, p, G, w);
}
void ZT_View_FixedEQ::addLowShelfShape(vec2* points, int32_t count, float p, float G, float w) {
    ZT_EQBandShapes::addLowShelf(points, count, m_layout.grid, p, G, w);
}
void ZT_View_FixedEQ::addHighShelfShape(vec2* points, int32_t count, float p, float G, float w) {
    ZT_EQBandShapes::addHighShelf(points, count, m_layout.grid, p, G, w);
}
void ZT_View_FixedEQ::addLowPassShape(vec2* points, int32_t count, float p, float G, float w) {
    ZT_EQBandShapes::addLowPass(points, count, m_layout.grid, p, G, w);
}
void ZT_View_FixedEQ::addHighPassShape(vec2* points, int32_t count, float p, float G, float w) {
    ZT_EQBandShapes::addHighPass(points, count, m_layout.grid, p, G, w);
}
void ZT_View_FixedEQ::addBandPassShape(vec2* points, int32_t count, float p, float G, float w) {
    ZT_EQBandShapes::addBandPass(points, count, m_layout.grid, p, G, w);
}

void ZT_View_FixedEQ::layoutForMode(int32_t mode, int32_t (&codes)[kMaxBands]) const {
    using namespace ZT_EQBandShapes;
    // Bands left at -1 are skipped by buildCurve. In a six-band view that applies to bands 5 and 6
    // in any mode but 0.
    std::fill(codes, codes + kMaxBands, -1);
    if (mode == 0 && m_layout.bands == 6) {
        const int32_t six[6] = {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf};
        std::copy(six, six + 6, codes);
        return;
    }
    int32_t four[4] = {kLowShelf, kPeak, kPeak, kHighShelf};
    if (mode == 1) {
        std::fill(four, four + 4, kPeak);
    } else if (mode == 2) {
        four[0] = kLowPass;
        four[1] = four[2] = kBandPass;
        four[3] = kHighPass;
    } else if (mode == 3 || mode == 4) {
        std::fill(four, four + 4, kBandPass);
    }
    std::copy(four, four + 4, codes);
}

// --- Values ---

void* ZT_View_FixedEQ::getParameterValue(int32_t n) {
    // Hands out a pointer into the live array, not a copy. Reported ports and the mode port give
    // nullptr.
    return n >= 0 && n <= outputGainPort() ? &m_values[n] : nullptr;
}

// The range check keeps writes inside m_values. The base class is called even when the value is
// null or the port is out of range.
void ZT_View_FixedEQ::setParameterValue(int32_t n, void* value) {
    if (value != nullptr && n >= 0 && n <= 6 * m_layout.bands + 2) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        // The mode arrives as a float and is rounded, so 1.6 selects mode 2.
        if (n == modePort())
            m_mode = static_cast<int32_t>(std::lround(v));
        else
            m_values[n] = v;
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_FixedEQ::send(int32_t port, float v) {
    // The pointer refers to this call's own parameter and is valid only until send returns.
    changeParameterValue(port, &v);
}

void ZT_View_FixedEQ::timer() {
    // Only a changed reported value redraws: an idle editor stays idle.
    for (int32_t port = meterPort(0); port < modePort(); ++port) {
        float v = 0.0f;
        // A port without a readable value keeps its last one.
        if (!ZT_ControlPolling::currentValue(*this, getParamInfo(port), v)) continue;
        if (v != m_values[port]) setParameterValue(port, &v);
    }
}

// --- Geometry ---

ZT_Rect ZT_View_FixedEQ::handleRect(int32_t band, bool forHit) {
    // Without an image the rectangle has zero size; mouseDown and draw both test for the image
    // before using it.
    ZT_Graphic* g = getGraphic(1 + band);
    const float gw = g != nullptr ? g->getWidth() : 0.0f, gh = g != nullptr ? g->getHeight() : 0.0f;
    const ZT_Rect& r = m_bounds;
    const float f = m_values[band], gain = m_values[m_layout.bands + band];
    // The hit centre works out as r.y + r.h / 2, half a pixel below the painted centre.
    const float centreY = forHit ? r.y + kMargin + (r.h - 20.0f) / 2.0f : r.y + (r.h - 1.0f) / 2.0f;
    // Two pixels per unit on both axes, matching the curve grid: frequency 50 lies 100 pixels
    // right of the margin, and a gain of +12 lies 24 pixels above the centre.
    return {r.x + kMargin + 2.0f * f - gw / 2.0f, centreY - gh / 2.0f - 2.0f * gain, gw, gh};
}

ZT_Rect ZT_View_FixedEQ::gainHandleRect() {
    ZT_Graphic* g = getGraphic(1 + m_layout.bands);
    const float gw = g != nullptr ? g->getWidth() : 0.0f, gh = g != nullptr ? g->getHeight() : 0.0f;
    const float og = m_values[outputGainPort()];
    // Within -24..24 the handle moves 2 pixels per unit, reaching 48. Beyond that it parks at 56
    // pixels, so 24.5 and 36 look alike.
    const float off = og > 24.0f ? 56.0f : og < -24.0f ? -56.0f : 2.0f * og;
    const ZT_Rect& r = m_bounds;
    return {r.x + r.w - gw, r.y + (r.h - 1.0f) / 2.0f - gh / 2.0f - off, gw, gh};
}

namespace {

bool fixedEQContains(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

// --- Mouse ---

bool ZT_View_FixedEQ::mouseDown(const vec2& point, uint32_t modifiers) {
    const int32_t b = m_layout.bands;
    // Each set port takes the value of its reported copy; with 4 bands, port 12 takes port 25. No
    // handle is selected and the press returns false.
    if ((modifiers & ZT_Modifier::Command) != 0) {
        for (int32_t port = 0; port <= outputGainPort(); ++port)
            send(port, m_values[meterPort(port)]);
        return false;
    }
    // Decided at the press, so changing the modifier during a drag does not switch between width
    // and frequency/gain.
    m_qDrag = (modifiers & ZT_Modifier::Control) != 0;
    m_lastY = point.y;
    // Tested from the first band up, so the lowest band wins where handles overlap. All bands are
    // tried, even those without a shape in the current mode.
    for (int32_t k = 0; k < b; ++k) {
        if (getGraphic(1 + k) == nullptr || !fixedEQContains(handleRect(k, true), point)) continue;
        m_selected = k;
        return true;
    }
    if (getGraphic(1 + b) != nullptr && fixedEQContains(gainHandleRect(), point)) {
        m_selected = b;
        return true;
    }
    // Empty space: later drag events find no selection and do nothing. Only a Control press goes
    // on to the menu, and its return value tells whether an entry was chosen.
    m_selected = -1;
    if ((modifiers & ZT_Modifier::Control) == 0) return true;
    return runMenu(point);
}

void ZT_View_FixedEQ::mouseDrag(const vec2& point, uint32_t modifiers) {
    const int32_t b = m_layout.bands;
    if (m_selected < 0) return;
    const float dy = point.y - m_lastY;
    if (m_selected == b) {
        if (dy == 0.0f) return;
        // Half a unit per pixel, upwards positive: moving up 10 pixels adds 5. The result is
        // stored before sending so that the next relative step starts from it.
        const float og = std::clamp(m_values[outputGainPort()] - 0.5f * dy, -36.0f, 36.0f);
        m_values[outputGainPort()] = og;
        send(outputGainPort(), og);
        m_lastY = point.y;
        return;
    }
    const int32_t k = m_selected;
    if (m_qDrag) {
        if (dy == 0.0f) return;
        // One unit per pixel, relative to the cached width. This branch does not write the cache,
        // so the next step builds on what setParameterValue has stored by then.
        send(2 * b + k, std::clamp(m_values[2 * b + k] - dy, 0.0f, 100.0f));
        m_lastY = point.y;
        return;
    }
    const float x0 = m_bounds.x + kMargin, y0 = m_bounds.y + kMargin;
    // Absolute, the inverse of handleRect: 120 pixels right of the margin gives 60. The handle
    // centres on the pointer, wherever it was grabbed.
    send(k, std::clamp((point.x - x0) * 0.5f, 0.0f, 100.0f));
    // The top margin is +24, 48 pixels below it is 0 and 96 pixels below it is -24. Zero meets the
    // hit centre of handleRect when the view is 116 pixels high.
    send(b + k, std::clamp(24.0f - (point.y - y0) * 0.5f, -24.0f, 24.0f));
}

void ZT_View_FixedEQ::mouseUp(const vec2& point, uint32_t modifiers) {
    // The release point counts as a last drag step, so a plain click on a band handle also sends
    // its frequency and gain. The selection must be cleared afterwards, or mouseDrag would return
    // early.
    mouseDrag(point, modifiers);
    m_selected = -1;
}

// --- Menu ---

bool ZT_View_FixedEQ::runMenu(const vec2& point) {
    if (m_viewMan == nullptr) return false;
    ZT_Menu::Menu menu;
    const int32_t last = outputGainPort();
    menu.addAction("Copy", [this, last] {
        ZT_AssertNotInRender();
        // Writes 3 * bands + 1 values over existing entries, so the clipboard must already have
        // that size.
        std::copy(m_values, m_values + last + 1, m_clipboard.begin());
    });
    menu.addAction("Paste", [this, last] {
        ZT_AssertNotInRender();
        const std::vector<float> values = m_clipboard;  // a paste into a copying view stays whole
        for (int32_t port = 0; port <= last; ++port) send(port, values[size_t(port)]);
    });
    menu.addSeparator();
    // Resets each set port to its parameter's own default. Ports without a parameter, or whose low
    // type byte is 3 or more, are left alone.
    menu.addAction("Clear", [this, last] {
        for (int32_t port = 0; port <= last; ++port) {
            const ZT_parameter* p = getParamInfo(port);
            if (p != nullptr && (p->type & 0xFF) < 3) send(port, p->defaultValue);
        }
    });
    const ZT_parameter* mode = getParamInfo(modePort());
    if (mode != nullptr) {
        menu.addSeparator();
        if (!m_layout.namedModes) {
            menu.addAction("EQ", [this] { send(modePort(), 0.0f); });
        } else {
            static const char* const kModeNames[] = {"EQ", "Peaks", "Filter LP-BP-BP-HP",
                                                     "Bandpasses", "Panned BPs"};
            // The fifth name appears only if the parameter can reach 4; otherwise the menu stops
            // at mode 3.
            const int32_t modes = mode->maxValue >= 4.0f ? 5 : 4;
            for (int32_t m = 0; m < modes; ++m) {
                ZT_Menu::Action* a = menu.addAction(
                    kModeNames[m], [this, m] { send(modePort(), static_cast<float>(m)); });
                // The second bit goes only to the entry equal to m_mode, so no entry has it when
                // the mode lies beyond the list.
                a->flags = 0x20000u | (m == m_mode ? 0x40000u : 0u);
            }
        }
    }
    return m_viewMan->popupMenu(&point, 0, menu) != 0;
}

// --- Drawing ---

void ZT_View_FixedEQ::buildCurve(float zeroLine, int32_t firstPort, float gainOffset) {
    const int32_t b = m_layout.bands;
    const float x0 = m_bounds.x + kMargin;
    for (int32_t i = 0; i < kGridPoints; ++i)
        m_curve[i] = {x0 + 2.0f * static_cast<float>(i), zeroLine};
    int32_t codes[kMaxBands];
    layoutForMode(m_mode, codes);
    for (int32_t k = 0; k < b; ++k) {
        if (codes[k] < 0) continue;
        const float p = m_values[firstPort + k];
        // Converts gain to pixels at the handles' scale: +6 with no offset gives 12.
        const float G = 2.0f * (m_values[firstPort + b + k] + gainOffset);
        const float w = m_values[firstPort + 2 * b + k];
        switch (codes[k]) {
            case ZT_EQBandShapes::kPeak:
                addPeakShape(m_curve, kGridPoints, p, G, w);
                break;
            case ZT_EQBandShapes::kLowShelf:
                addLowShelfShape(m_curve, kGridPoints, p, G, w);
                break;
            case ZT_EQBandShapes::kHighShelf:
                addHighShelfShape(m_curve, kGridPoints, p, G, w);
                break;
            case ZT_EQBandShapes::kLowPass:
                addLowPassShape(m_curve, kGridPoints, p, G, w);
                break;
            case ZT_EQBandShapes::kHighPass:
                addHighPassShape(m_curve, kGridPoints, p, G, w);
                break;
            default:
                addBandPassShape(m_curve, kGridPoints, p, G, w);
                break;
        }
    }
}

void ZT_View_FixedEQ::draw(ZT_Context* context) {
    const ZT_Rect r = m_bounds;
    // Must be paired with the restoreState at the end, so that the clip does not outlast this
    // draw.
    context->saveState();
    ZT_Rect clip = r;
    context->setClipRect(&clip);
    if (ZT_Graphic* background = getGraphic(0)) {
        ZT_Rect area = r;
        background->paintSimple(context, &area, 0.0f);
    }
    ZT_ControlDrawing::fillAndFrame(context, r, getColour(kFixedEQBackground),
                                    getColour(kFixedEQBorder));
    const bool filterMode = m_mode >= 2 && m_mode <= 4;
    const bool centred = m_mode == 0 || m_mode == 1;
    // Modes 0 and 1 can rise or fall from the middle. Other modes start 10 pixels above the bottom
    // edge.
    const float zero = centred ? r.y + (r.h - 1.0f) / 2.0f : r.y + r.h - 10.0f;
    const auto stroke = [&](ZT_Colour* colour) {
        context->setColour(colour);
        for (int32_t i = 0; i + 1 < kGridPoints; ++i)
            context->drawLine(&m_curve[i], &m_curve[i + 1], 1.0f);
    };
    if (ZT_Colour* meter = getColour(kFixedEQMeter)) {
        const float ogm = m_values[meterPort(outputGainPort())];
        const bool lift = m_layout.liftInFilterlessModesOnly ? centred : !filterMode;
        // In filter modes the reported output gain is added to each band's gain instead of moving
        // the base line. With a gain of 6, a lifted curve starts 12 pixels higher, while a filter
        // mode adds 12 pixels to each band's G.
        buildCurve(lift ? zero - 2.0f * ogm : zero, meterPort(0), filterMode ? ogm : 0.0f);
        stroke(meter);
    }
    // Drawn after the reported curve, so it lies on top where they cross. A missing colour drops
    // only its own curve.
    if (ZT_Colour* value = getColour(kFixedEQValue)) {
        buildCurve(zero, 0, 0.0f);
        stroke(value);
    }
    // The extra pass, k equal to the band count, paints the output-gain handle. Handles come last
    // and cover the curves.
    for (int32_t k = 0; k <= m_layout.bands; ++k) {
        ZT_Graphic* g = getGraphic(1 + k);
        if (g == nullptr) continue;
        ZT_Rect area = k < m_layout.bands ? handleRect(k, false) : gainHandleRect();
        g->paintSimple(context, &area, 0.0f);
    }
    context->restoreState();
}
