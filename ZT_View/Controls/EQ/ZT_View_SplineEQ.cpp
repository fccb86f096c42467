#include "ZT_View/Controls/EQ/ZT_View_SplineEQ.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct SplineEQTables {
    ZT_PortDescriptor ports[ZT_View_SplineEQ::kPorts];
};

const SplineEQTables& splineEQTables() {
    static const SplineEQTables tables = [] {
        static const int32_t kFloatType[] = {k_float};
        SplineEQTables t{};
        static const char* const kPrefixes[] = {"Freq", "Gain", "Q"};
        static const char* const kSingles[] = {"Global Gain", "Snapshot Morph", "Morph Gain 1"};
        for (int32_t i = 0; i < ZT_View_SplineEQ::kPorts; ++i) {
            ZT_PortDescriptor& d = t.ports[i];
            d.portId = i;
            d.numTypes = 1;
            d.types = kFloatType;
            if (i < 24)
                std::snprintf(d.name, sizeof d.name, "%s Band %d", kPrefixes[i / 8], i % 8 + 1);
            else
                std::snprintf(d.name, sizeof d.name, "%s", kSingles[i - 24]);
        }
        return t;
    }();
    return tables;
}

const char kSplineEQColours[][32] = {
    "Background",     "Zero Line",      "Mixed Curve",    "Handle1",        "Handle2",
    "Handle3",        "Handle4",        "Curve1",         "Curve2",         "Curve3",
    "Curve4",         "Fill1",          "Fill2",          "Fill3",          "Fill4",
    "HoveredHandle1", "HoveredHandle2", "HoveredHandle3", "HoveredHandle4", "HoveredCurve1",
    "HoveredCurve2",  "HoveredCurve3",  "HoveredCurve4",  "HoveredFill1",   "HoveredFill2",
    "HoveredFill3",   "HoveredFill4"};
const char kSplineEQGraphics[][32] = {"Background"};

}  // namespace

ZT_ViewControl* ZT_View_SplineEQ::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_SplineEQ(viewMan, bounds);
    view->setFactory(&ZT_View_SplineEQ::create);
    return view;
}

ZT_View_SplineEQ::ZT_View_SplineEQ(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType("EQ_Spline_View");
    declareSlots(0, kPorts, splineEQTables().ports, 0, nullptr, 27, kSplineEQColours, 1,
                 kSplineEQGraphics, false);
    const Band start[kBands] = {{ZT_SplineEQMath::kLowShelf, 100, 0, 0, 1, 0, 0},
                                {ZT_SplineEQMath::kPeak, 500, 0, 0, 1, 0, 1},
                                {ZT_SplineEQMath::kPeak, 2000, 0, 0, 1, 0, 2},
                                {ZT_SplineEQMath::kHighShelf, 10000, 0, 0, 1, 0, 3}};
    std::copy(start, start + kBands, m_bands);
    m_curves.resize(kBands);
    m_handles.reserve(kBands);
    updateInner();
}

void ZT_View_SplineEQ::updateInner() {
    m_inner = {m_bounds.x + kMargin, m_bounds.y + kMargin, m_bounds.w - 2.0f * kMargin,
               m_bounds.h - 2.0f * kMargin};
}

float ZT_View_SplineEQ::frequencyToX(float frequency) const {
    return ZT_SplineEQMath::frequencyToX(frequency, m_inner.w);
}

float ZT_View_SplineEQ::gainToY(float gain) const {
    return m_inner.h - (gain - kGainMin) / (kGainMax - kGainMin) * m_inner.h;
}

float ZT_View_SplineEQ::yToGain(float y) const {
    return m_inner.h != 0.0f ? kGainMin + (1.0f - y / m_inner.h) * (kGainMax - kGainMin) : 0.0f;
}

// --- Port values ---

void ZT_View_SplineEQ::setParameterValue(int32_t n, void* value) {
    if (n < 0 || n >= kPorts) return;
    if (m_dragging || m_hovering) {
        // Kept, not dropped: the pointer may rest on a handle for long.
        if (value != nullptr) {
            std::memcpy(&m_pendingValue[n], value, sizeof(float));
            m_pending[n] = true;
        }
        return;
    }
    ZT_FontControl::setParameterValue(n, value);
    if (value == nullptr) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    applyPortValue(n, v);
    redraw();
}

void ZT_View_SplineEQ::applyPortValue(int32_t n, float v) {
    const int32_t band = n % kPortBands;
    if (n < 24 && band < kBands) {
        Band& b = m_bands[band];
        if (n < 8) {
            b.pitch = v;
            b.frequency = ZT_SplineEQMath::frequencyFromPitch(v);
        } else if (n < 16) {
            b.gain = v;
        } else {
            b.q = ZT_SplineEQMath::qFromPortValue(v);
        }
    } else if (n == kGlobalGainPort) {
        m_globalOffset = m_inner.h * (0.5f - (v - kGainMin) / (kGainMax - kGainMin));
    } else if (n == kMorphPort) {
        ZT_STD::printv("MORPH: %f", static_cast<double>(v));
    }
}

void ZT_View_SplineEQ::applyPending() {
    if (m_dragging || m_hovering) return;
    for (int32_t n = 0; n < kPorts; ++n) {
        if (!m_pending[n]) continue;
        m_pending[n] = false;
        float v = m_pendingValue[n];
        setParameterValue(n, &v);
    }
}

// --- Curves ---

void ZT_View_SplineEQ::computeBandCurve(Band band, std::vector<vec2>& points, vec2& handle) {
    const float w = m_inner.w;
    const float hx = frequencyToX(band.frequency), hy = gainToY(band.gain);
    handle = {m_inner.x + hx, m_inner.y + hy + m_globalOffset};
    m_handles.push_back(handle);
    const ZT_SplineEQMath::Biquad section =
        ZT_SplineEQMath::bandBiquad(band.type, band.frequency, band.gain, band.q);
    m_knots.clear();
    m_knots.push_back({hx, 0.0f});
    m_knots.push_back({w, 0.0f});
    for (int32_t i = 0; i < 200; ++i) m_knots.push_back({static_cast<float>(i) * w / 200.0f, 0.0f});
    std::sort(m_knots.begin(), m_knots.end(),
              [](const vec2& a, const vec2& b) { return a.x < b.x; });
    for (vec2& k : m_knots)
        k.y = gainToY(ZT_SplineEQMath::responseDb(section, ZT_SplineEQMath::xToFrequency(k.x, w)));
    points.clear();
    if (m_knots.size() >= 3) {
        m_spline.build(m_knots);
        const vec2 first = m_knots.front(), last = m_knots.back();
        points.push_back(first);
        for (float X = std::trunc(first.x); X < last.x; X += 1.0f)
            points.push_back({X, m_spline.evaluate(X)});
        points.push_back(last);
    }
    points.erase(std::remove_if(points.begin(), points.end(),
                                [w](const vec2& p) { return p.x < 0.0f || p.x > w; }),
                 points.end());
}

void ZT_View_SplineEQ::sumBandCurves(const std::vector<std::vector<vec2>>& curves,
                                     std::vector<vec2>& out) const {
    out.clear();
    const float mid = m_inner.h / 2.0f;
    size_t cursor[kBands] = {};
    for (float X = 0.0f; X < m_inner.w; X += 1.0f) {
        float y = mid;
        for (size_t b = 0; b < curves.size() && b < kBands; ++b) {
            const std::vector<vec2>& curve = curves[b];
            size_t& k = cursor[b];
            while (k < curve.size() && curve[k].x < X) ++k;
            if (k < curve.size()) y -= mid - curve[k].y;
        }
        out.push_back({X, y});
    }
}

// --- Drawing ---

void ZT_View_SplineEQ::draw(ZT_Context* context) {
    updateInner();
    m_handles.clear();
    for (std::vector<vec2>& c : m_curves) c.clear();
    const ZT_Rect in = m_inner;
    const float mid = in.y + in.h / 2.0f + m_globalOffset;
    for (int32_t i = 0; i < kBands; ++i) {
        vec2 handle;
        std::vector<vec2>& curve = m_curves[size_t(i)];
        computeBandCurve(m_bands[i], curve, handle);
        m_moved.clear();
        for (const vec2& p : curve) m_moved.push_back({p.x + in.x, p.y + in.y + m_globalOffset});
        const bool hovered = m_bands[i].id == m_hovered;
        m_polygon.clear();
        m_polygon.push_back({in.x, mid});
        m_polygon.insert(m_polygon.end(), m_moved.begin(), m_moved.end());
        m_polygon.push_back({in.x + in.w, mid});
        if (ZT_Colour* fill = getColour(hovered ? 23 + i : 11 + i)) {
            context->setColour(fill);
            context->fillPolyline(m_polygon);
        }
        if (ZT_Colour* line = getColour(hovered ? 19 + i : 7 + i)) {
            context->setColour(line);
            context->strokePolyline(m_moved, false, 1.0f);
        }
    }
    for (int32_t i = 0; i < kBands; ++i) {
        const bool hovered = m_bands[i].id == m_hovered;
        vec2 centre = {in.x + frequencyToX(m_bands[i].frequency),
                       in.y + gainToY(m_bands[i].gain) + m_globalOffset};
        ZT_Colour* colour = getColour(hovered ? 15 + i : 3 + i);
        context->setColour(colour);
        if (hovered) {
            char text[32];
            std::snprintf(text, sizeof text, "%d Hz",
                          static_cast<int32_t>(m_bands[i].frequency + 0.5f));
            const float lx = centre.x + 40.0f > in.x + in.w ? centre.x - 20.0f : centre.x + 20.0f;
            const float ly0 = centre.y > in.y + in.h / 2.0f ? centre.y + 5.0f : centre.y - 20.0f;
            const float ly = ly0 - 10.0f < in.y          ? ly0 + 10.0f
                             : ly0 + 10.0f > in.y + in.h ? ly0 - 20.0f
                                                         : ly0;
            ZT_Rect label = {lx, ly, 20.0f, 10.0f};
            context->drawText(text, &label, 1, 1);
        }
        context->fillCircle(&centre, kHandleRadius - 4.0f);
        context->strokeCircle(&centre, kHandleRadius, 2.0f);
    }
    vec2 a = {in.x, mid}, b = {in.x + in.w, mid};
    context->setColour(getColour(1));
    context->drawLine(&a, &b, 2.0f);
    sumBandCurves(m_curves, m_mixed);
    m_moved.clear();
    for (const vec2& p : m_mixed)
        if (p.x >= 0.0f && p.x <= in.w)
            m_moved.push_back({p.x + in.x, p.y + in.y + m_globalOffset});
    context->setColour(getColour(2));
    context->strokePolyline(m_moved, false, 2.0f);
}

// --- Mouse ---

int32_t ZT_View_SplineEQ::hitHandle(const vec2& point) const {
    for (size_t k = 0; k < m_handles.size(); ++k)
        if (std::fabs(point.x - m_handles[k].x) <= kHandleRadius &&
            std::fabs(point.y - m_handles[k].y) <= kHandleRadius)
            return static_cast<int32_t>(k);
    return -1;
}

bool ZT_View_SplineEQ::mouseDown(const vec2& point, uint32_t modifiers) {
    const int32_t k = hitHandle(point);
    if (k < 0) return false;
    m_selected = k;
    m_dragging = true;
    return true;
}

void ZT_View_SplineEQ::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (!m_dragging || m_selected < 0 || m_selected >= kBands) return;
    const float dx = std::clamp(point.x - m_inner.x, 0.0f, m_inner.w);
    const float dy = std::clamp(point.y - m_inner.y, 0.0f, m_inner.h);
    Band& b = m_bands[m_selected];
    b.frequency = ZT_SplineEQMath::xToFrequency(dx, m_inner.w);
    b.pitch = ZT_SplineEQMath::pitchFromFrequency(b.frequency);
    b.gain = yToGain(dy);
    redraw();
    float pitch = b.pitch, gain = b.gain;
    changeParameterValue(m_selected, &pitch);
    changeParameterValue(8 + m_selected, &gain);
}

void ZT_View_SplineEQ::mouseUp(const vec2& point, uint32_t modifiers) {
    m_dragging = false;
    applyPending();
}

void ZT_View_SplineEQ::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    for (size_t k = 0; k < m_handles.size() && k < size_t(kBands); ++k) {
        if (std::fabs(point.x - m_handles[k].x) > kHandleRadius ||
            std::fabs(point.y - m_handles[k].y) > kHandleRadius)
            continue;
        m_bands[k].gain = 0.0f;
        redraw();
        float zero = 0.0f;
        changeParameterValue(8 + static_cast<int32_t>(k), &zero);
    }
}

void ZT_View_SplineEQ::mouseWheel(float delta, uint32_t modifiers) {
    if (m_hovered < 0 || m_hovered >= kBands) return;
    Band& b = m_bands[m_hovered];
    const float v = std::clamp(ZT_SplineEQMath::portValueFromQ(b.q) + delta, 0.0f, 100.0f);
    b.q = ZT_SplineEQMath::qFromPortValue(v);
    b.qValue = v;
    redraw();
    float sent = v;
    changeParameterValue(16 + m_hovered, &sent);
}

void ZT_View_SplineEQ::mouseOver(const vec2& previous, const vec2& point) {
    const int32_t k = hitHandle(point);
    m_hovered = k;
    m_hovering = k >= 0;
    redraw();
    applyPending();
}

void ZT_View_SplineEQ::mouseExit() {
    m_hovering = false;
    redraw();
    applyPending();
}
